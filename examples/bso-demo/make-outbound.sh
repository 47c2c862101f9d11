#!/usr/bin/env bash
# Fills the example binkd/husky system's BinkleyTerm-style outbounds and file boxes under
# drive C: with mail queued the way binkd, hpt and htick leave it, and puts binkd's
# configuration beside them. Names, sizes and file times are fixed, so every run shows
# the same bulletins; times are local time, as the mailer writes them.
#
#   make-outbound.sh <drive C: directory>
#
# The example system is 2:250/1 in FidoNet, whose outbound is C:\FIDO\OUTBOUND (zone 2;
# zone 1 in C:\FIDO\OUTBOUND.001); it is also in a second network, zone 21, whose outbound
# is C:\FIDO\FSXNET. binkd's configuration, C:\FIDO\BINKD.CFG (binkd.cfg here), names
# both and the file boxes in C:\FIDO\BOXES. The files that flow files send lie in the
# outbound (the echomail bundles), C:\FIDO\FILES (file attaches) and C:\FIDO\FILEBOX.
# On the disk the names are in lower case, as Linux tools make them; the configurations'
# DOS paths find them all the same.
set -euo pipefail
drive=${1:?usage: make-outbound.sh <drive C: directory>}
fido=$drive/fido
out=$fido/outbound
mkdir -p "$out" "$out.001" "$fido/fsxnet" "$fido/files" "$fido/filebox"
cp "$(dirname "$0")/binkd.cfg" "$fido/binkd.cfg"

# The eight hex digits of a node (net, node) or of a point.
node_name() { printf '%04x%04x' "$1" "$2"; }
point_name() { printf '%08x' "$1"; }

# put PATH SIZE "LOCAL TIME": a file of SIZE bytes.
put() {
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/zero >"$1"
  touch -d "$3" "$1"
}

# flow PATH "LOCAL TIME" LINE...: a flow file, its lines ended by CR LF as DOS tools write
# them (binkd and hpt read LF and CR LF alike).
flow() {
  local path=$1 when=$2
  shift 2
  mkdir -p "$(dirname "$path")"
  printf '%s\r\n' "$@" >"$path"
  touch -d "$when" "$path"
}

# The net's hub 2:250/0: a normal netmail packet, and a flow file with two echomail
# bundles to truncate after sending (as hpt marks them), one already sent, and a nodelist
# diff to send and leave, named by a DOS path through drive C:.
hub=$out/$(node_name 250 0)
put "$hub.out" 2431 "2024-11-18 06:02:44"
put "$out/0000fa00.mo3" 18944 "2024-11-18 02:14:08"
put "$out/0000fa00.tu4" 20992 "2024-11-19 02:10:51"
put "$out/0000fa00.mo2" 0 "2024-11-17 02:15:40"
put "$fido/files/nodediff.a22" 24576 "2024-11-17 23:40:00"
flow "$hub.flo" "2024-11-19 02:10:52" \
  "~$out/0000fa00.mo2" "#$out/0000fa00.mo3" "#$out/0000fa00.tu4" \
  'C:\FIDO\FILES\NODEDIFF.A22'

# 2:250/12 polls by crash mail; the last calls failed, as binkd counts them in its .try.
n12=$out/$(node_name 250 12)
put "$n12.cut" 1022 "2024-11-18 05:58:40"
put "$out/0000fa0c.we1" 5632 "2024-11-18 05:31:12"
flow "$n12.clo" "2024-11-18 05:31:13" "^$out/0000fa0c.we1"
printf '\003\000\002\000\022Connection refused' >"$n12.try"
touch -d "2024-11-19 08:00:05" "$n12.try"

# 2:250/100 collects its mail: packets, bundles and a file attach, all on hold; a second
# bundle and last week's news were already sent. The attach is named relative to the flow
# file's folder.
n100=$out/$(node_name 250 100)
put "$n100.hut" 3310 "2024-11-17 19:12:06"
put "$out/0000fa64.sa0" 44032 "2024-11-16 21:05:00"
put "$out/0000fa64.su0" 12800 "2024-11-17 21:05:00"
put "$fido/files/fidonews.zip" 312000 "2024-11-16 21:05:30"
flow "$n100.hlo" "2024-11-17 21:05:01" \
  "~$out/0000fa64.su0" "!$fido/files/fidonews.old" "^$out/0000fa64.sa0" \
  '../files/fidonews.zip'

# 2:250/404: immediate mail and a file request; 2:250/31: direct, never rerouted, with a
# file attach to delete after sending.
put "$out/$(node_name 250 404).iut" 640 "2024-11-18 07:46:02"
printf 'FILES\r\nNODELIST\r\n' >"$out/$(node_name 250 404).req"
touch -d "2024-11-18 07:46:30" "$out/$(node_name 250 404).req"
put "$out/$(node_name 250 31).dut" 1536 "2024-11-18 08:03:18"
put "$fido/filebox/setup.exe" 98304 "2024-11-18 08:00:00"
flow "$out/$(node_name 250 31).dlo" "2024-11-18 08:03:20" "-$fido/filebox/setup.exe"

# 2:250/2107 is polled: an empty flow file. 2:250/77 is in a session right now: binkd's
# busy flag holds its pid.
put "$out/$(node_name 250 2107).ilo" 0 "2024-11-19 07:30:00"
put "$out/$(node_name 250 77).out" 4096 "2024-11-19 08:12:00"
printf '12345\n' >"$out/$(node_name 250 77).bsy"
touch -d "2024-11-19 08:12:30" "$out/$(node_name 250 77).bsy"

# 2:2432/55 is held until 1 January 2030 (binkd's .hld: the time in seconds since 1970).
n55=$out/$(node_name 2432 55)
put "$n55.hut" 1210 "2024-11-14 16:48:52"
put "$out/00980037.fr1" 30720 "2024-11-17 04:20:10"
flow "$n55.flo" "2024-11-17 04:20:11" "^$out/00980037.fr1" "$fido/files/missing.zip"
printf '1893456000\n' >"$n55.hld"
touch -d "2024-11-17 04:30:00" "$n55.hld"

# This system's own points 2:250/1.1 and 2:250/1.7 collect everything on hold.
pnt=$out/$(node_name 250 1).pnt
put "$pnt/$(point_name 1).hut" 886 "2024-11-18 06:10:02"
put "$out/0000fa01.th1" 15872 "2024-11-18 06:10:00"
put "$fido/files/pointlst.zip" 2457600 "2024-11-17 22:00:00"
flow "$pnt/$(point_name 1).hlo" "2024-11-18 06:10:03" \
  "^$out/0000fa01.th1" "@$fido/files/pointlst.zip"
put "$pnt/$(point_name 7).hut" 1302 "2024-11-18 07:00:00"

# Zone 1 through its gateway 1:120/302, in the zone's own outbound folder.
z1=$out.001/$(node_name 120 302)
put "$z1.out" 4096 "2024-11-18 01:02:00"
put "$out.001/0078012e.mo1" 51200 "2024-11-18 01:00:00"
flow "$z1.flo" "2024-11-18 01:00:01" "^$out.001/0078012e.mo1"

# The second network: its hub 21:1/100 by crash, and 21:1/3 by a normal poll.
fsx=$fido/fsxnet
put "$fsx/$(node_name 1 100).cut" 2890 "2024-11-18 03:10:30"
put "$fsx/00010064.th0" 9216 "2024-11-18 03:10:04"
flow "$fsx/$(node_name 1 100).clo" "2024-11-18 03:10:05" "^$fsx/00010064.th0"
put "$fsx/$(node_name 1 3).flo" 0 "2024-11-12 10:15:00"

# File boxes, which binkd empties as it sends. 2:250/200 stopped collecting its mail
# weeks ago: its hold box (T-Mail's long name, as husky names it) still holds two echomail
# bundles and a nodelist with its TIC. The hub of the second network gets the news by
# crash, from the box its node line names.
box=$fido/boxes/2.250.200.0.H
put "$box/0000fac8.mo0" 8192 "2024-11-04 02:11:40"
put "$box/0000fac8.tu0" 9216 "2024-11-05 02:12:03"
put "$box/nodelist.z08" 61440 "2024-11-08 23:50:00"
put "$box/e4a1c070.tic" 412 "2024-11-08 23:50:01"
put "$fido/boxes/fsxhub/fsxnews.zip" 20480 "2024-11-18 03:15:00"

# What else lies about in an outbound and is not queued mail: a tosser's lock file and a
# name that looks like a packet but is no address.
put "$out/hpt.lck" 6 "2024-11-19 08:00:00"
put "$out/0fa0002.out" 100 "2024-11-11 11:11:11"
