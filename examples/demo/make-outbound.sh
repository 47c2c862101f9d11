#!/usr/bin/env bash
# Fills the example system's outbound directories, <DB>/OUT (Xmail) and <DB>/PKT
# (netmail packets), with mail queued the way D'Bridge leaves it. Names, sizes and
# file times are fixed, so every run shows the same bulletins. The times are local
# time, as the mailer writes them, and the bulletins show them in local time again.
#
# The example system is 2:250/1; ".N" below is its own point N.
set -euo pipefail
db=${1:?usage: make-outbound.sh <DB directory>}
mkdir -p "$db/OUT" "$db/PKT"

# The three base-36 digits of a number from 0 to 46655.
b36() {
  local n=$1 digits=0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ
  printf '%s%s%s' "${digits:n/1296%36:1}" "${digits:n/36%36:1}" "${digits:n%36:1}"
}

# queue DIRECTORY FLAVOUR ADDRESS SIZE "LOCAL TIME"
# FLAVOUR: N normal, C crash, H hold, I immediate, A file attach (Xmail only).
queue() {
  local dir=$1 flavour=$2 address=$3 size=$4 when=$5 name
  if [[ $address == .* ]]; then
    name="$flavour-POINT.$(b36 "${address#.}")"
  else
    local zone=${address%%:*} rest=${address#*:}
    name="$flavour-$(b36 "$zone")$(b36 "${rest%%/*}").$(b36 "${rest#*/}")"
  fi
  head -c "$size" /dev/zero >"$db/$dir/$name"
  touch -d "$when" "$db/$dir/$name"
}

# The net's host: the daily echomail bundle, a netmail packet and a nodelist diff.
queue OUT N 2:250/0 18944 "2024-11-18 02:14:08"
queue OUT A 2:250/0 1205760 "2024-11-17 23:40:00"
queue PKT N 2:250/0 2431 "2024-11-18 06:02:44"
# A node polling by crash mail, with both kinds of mail waiting.
queue OUT C 2:250/12 5632 "2024-11-18 05:31:12"
queue PKT C 2:250/12 1022 "2024-11-18 05:58:40"
# A node that collects its mail: everything on hold.
queue OUT H 2:250/100 44032 "2024-11-16 21:05:00"
queue OUT A 2:250/100 312000 "2024-11-16 21:05:30"
queue PKT H 2:250/100 3310 "2024-11-17 19:12:06"
queue OUT I 2:250/404 7168 "2024-11-18 07:45:20"
queue PKT N 2:250/404 640 "2024-11-18 07:46:02"
queue OUT N 2:250/2107 2048 "2024-11-15 12:00:00"
queue PKT I 2:250/31 1536 "2024-11-18 08:03:18"
# The region's hub and other nets of the zone.
queue OUT N 2:25/0 120320 "2024-11-18 03:00:00"
queue OUT C 2:25/0 9216 "2024-11-18 03:10:04"
queue PKT C 2:25/0 2890 "2024-11-18 03:10:30"
queue OUT N 2:2432/55 30720 "2024-11-17 04:20:10"
queue PKT H 2:2432/55 1210 "2024-11-14 16:48:52"
# Other zones, through their gateways.
queue OUT N 1:120/302 51200 "2024-11-18 01:00:00"
queue PKT N 1:120/302 4096 "2024-11-18 01:02:00"
queue OUT H 3:640/999 10240 "2024-11-12 10:15:00"
queue PKT N 4:900/101 768 "2024-11-18 06:30:36"
# This system's own points collect everything on hold.
queue OUT H .1 15872 "2024-11-18 06:10:00"
queue PKT H .1 886 "2024-11-18 06:10:02"
queue OUT A .1 2457600 "2024-11-17 22:00:00"
queue OUT H .2 4096 "2024-11-13 18:30:00"
queue PKT H .2 512 "2024-11-13 18:30:04"
queue PKT H .7 1302 "2024-11-18 07:00:00"
queue OUT A .7 98304 "2024-11-18 07:01:00"

# What else lies about in a real outbound and is not queued mail: the mailer's
# notes, a name of another kind, and a name that DOS cannot show.
printf 'Outbound cleaned 2024-11-10\r\n' >"$db/OUT/CLEANUP.LOG"
touch -d "2024-11-10 09:00:00" "$db/OUT/CLEANUP.LOG"
: >"$db/OUT/X-00206Y.001"
: >"$db/PKT/N-00206Y.001.tmp"
touch -d "2024-11-11 11:11:11" "$db/OUT/X-00206Y.001" "$db/PKT/N-00206Y.001.tmp"
