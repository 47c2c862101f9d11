#!/usr/bin/env bash
# The outbound summary as a Linux sysop would script it with find, awk and sort: one line
# per destination with its address, netmail flavours, Xmail flavours, A flag, total size
# and latest file time, in address order.
#
#   pipeline.sh XMAIL_DIR NETMAIL_DIR OWN_ZONE:OWN_NET/OWN_NODE
#
# Output lines look like "2:250/100.0 N HC - 1234 2024-01-04 22:10" ("-" for no flavour).
# Names follow the two well-formed shapes, node form N-00Q01R.00A and point form
# H-POINT.01A; any other name is passed over.
set -euo pipefail
xmail=$1 netmail=$2 own=$3

find "$xmail" "$netmail" -maxdepth 1 -mindepth 1 -name '?-*' \( -type f -o -type d \) \
  -printf '%h %f %s %TY-%Tm-%Td %TT\n' |
  awk -v xmail="$xmail" -v own="$own" '
    function b36(text,   i, v) {
      v = 0
      for (i = 1; i <= 3; i++) v = v * 36 + index("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", substr(text, i, 1)) - 1
      return v
    }
    BEGIN { split(own, o, /[:\/]/) }
    {
      name = $2; flavour = substr(name, 1, 1)
      if (index("AINCH", flavour) == 0) next
      if (length(name) == 11 && substr(name, 3, 6) == "POINT.") {
        zone = o[1]; net = o[2]; node = o[3]; point = b36(substr(name, 9, 3))
      } else if (length(name) == 12 && substr(name, 9, 1) == ".") {
        zone = b36(substr(name, 3, 3)); net = b36(substr(name, 6, 3)); node = b36(substr(name, 10, 3)); point = 0
      } else next
      print zone, net, node, point, ($1 == xmail ? "X" : "N"), flavour, $3, $4 " " substr($5, 1, 8)
    }' |
  sort -k1,1n -k2,2n -k3,3n -k4,4n |
  awk '
    function letters(set,   out, i, c) {
      out = ""
      for (i = 1; i <= 4; i++) { c = substr("HNCI", i, 1); if (index(set, c)) out = out c }
      return out == "" ? "-" : out
    }
    function flush() {
      if (key != "") print key, letters(net), letters(xm), (a ? "A" : "-"), size, substr(latest, 1, 16)
    }
    {
      k = $1 ":" $2 "/" $3 "." $4
      if (k != key) { flush(); key = k; net = ""; xm = ""; a = 0; size = 0; latest = "" }
      if ($6 == "A") { if ($5 == "X") a = 1 }
      else if ($5 == "X") xm = xm $6
      else net = net $6
      size += $7
      when = $8 " " $9
      if (when > latest) latest = when
    }
    END { flush() }'
