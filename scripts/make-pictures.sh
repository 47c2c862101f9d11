#!/usr/bin/env bash
# Makes the README's pictures from the program's own output, into docs/pictures/:
#
#   bulletin.png   the example system's Tolvane.Ans (scripts/demo.sh), rendered by ansilove
#   page.png       the same system's web page (--html), shown by headless Chromium
#   terminal.png   the terminal-mode screen of a real run on the same system in an 80 x 25
#                  tmux pane: the windows with the message window's last progress line
#   bso-bulletin.png  the Tolvane.Ans of the binkd/husky example system, whose outbounds
#                  are BinkleyTerm-style (scripts/demo.sh bso)
#
#   scripts/make-pictures.sh [--at TEXT]
#
# The terminal picture is taken this way: every byte the program writes to its pane is
# recorded; the recording is cut at the end of the last frame after which the screen shows
# TEXT (default "Tolvane.A?? Files", the line that names the bulletins being written, the
# last progress line of a run); that prefix is replayed into a fresh 80 x 25 pane, whose
# contents with their colours are converted to code page 437 and rendered by ansilove like
# the bulletin. It fails when no frame shows TEXT.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

at='Tolvane.A?? Files'
case ${1:-} in
  --at) at=${2:?--at needs a text} ;;
  '') ;;
  *) echo "usage: scripts/make-pictures.sh [--at TEXT]" >&2; exit 64 ;;
esac

scripts/setup.sh pictures
out=$root/docs/pictures
mkdir -p "$out"

# The bulletin: the demo writes it, ansilove renders it as a BBS caller's terminal shows it.
if ! demo_output=$(scripts/demo.sh 2>&1); then
  printf '%s\n' "$demo_output" >&2
  echo "make-pictures: scripts/demo.sh failed" >&2
  exit 1
fi
ansilove -q -o "$out/bulletin.png" build/demo/drive-c/BBS/Tolvane.Ans
echo "made $out/bulletin.png"
if ! demo_output=$(scripts/demo.sh bso 2>&1); then
  printf '%s\n' "$demo_output" >&2
  echo "make-pictures: scripts/demo.sh bso failed" >&2
  exit 1
fi
ansilove -q -o "$out/bso-bulletin.png" build/demo-bso/drive-c/BBS/Tolvane.Ans
echo "made $out/bso-bulletin.png"

# tmux wants a short socket path.
work=$(mktemp -d /tmp/tolvane-pictures.XXXXXX)
tmux_cmd=(env -u TMUX tmux -S "$work/sock" -f "$work/tmux.conf")
cleanup() {
  "${tmux_cmd[@]}" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The page: the example system again, with --html, and a small made-up nodelist that names
# most of its destinations (none of them real), in a window as wide as its table. The
# threshold is set so that the files queued before 15-Nov-2024 12:00 are not collected,
# whatever the day the picture is made. The browser runs with a profile of its own in the
# work folder, for two minutes at most.
mkdir -p "$work/c/NL"
printf '%s\r\n' ';S Made-up nodelist of the example system' \
  'Zone,1,Zone_One,North_America,Zone_Coordinator,-Unpublished-,300,CM' \
  'Host,120,Lakeside_Net,Lakeside,Net_Host,-Unpublished-,300,CM' \
  ',302,Gateway_West,Lakeside,Gate_Keeper,-Unpublished-,300,CM,IBN' \
  'Zone,2,Zone_Two,Europe,Zone_Coordinator,-Unpublished-,300,CM' \
  'Region,25,Region_25,West_Coast,Region_Coordinator,-Unpublished-,300,CM' \
  'Host,250,Harbour_Net,Port_Town,Net_Host,-Unpublished-,300,CM' \
  ',1,Tolvane_Example,Port_Town,Example_Sysop,-Unpublished-,300,CM' \
  'Hub,12,Breakwater_Hub,Port_Town,Hub_Sysop,-Unpublished-,300,CM' \
  ',31,Quayside_BBS,Port_Town,Quay_Sysop,-Unpublished-,300,CM' \
  'Hold,100,Tidewater,Bay_Village,Tide_Sysop,-Unpublished-,300,CM' \
  'Pvt,404,Lantern_Point,Hill_Town,Lantern_Sysop,-Unpublished-,300,' \
  'Down,2107,Old_Mill_BBS,River_Town,Mill_Sysop,-Unpublished-,300,' \
  'Host,2432,Inland_Net,Inland,Inland_Host,-Unpublished-,300,CM' \
  'Hold,55,Far_Field,Inland,Field_Sysop,-Unpublished-,300,CM' \
  'Zone,4,Zone_Four,South_America,Zone_Coordinator,-Unpublished-,300,CM' \
  'Host,900,Southern_Net,Cape_Town,South_Host,-Unpublished-,300,CM' \
  ',101,Southern_Cross,Cape_Town,Cross_Sysop,-Unpublished-,300,CM' >"$work/c/NL/NODELIST.320"
stale=$((($(date +%s) - $(date -d '2024-11-15 12:00:01' +%s)) / 86400))
printf '%s\r\n' 'NODELIST C:\NL\NODELIST' "STALE $stale" |
  cat examples/demo/TOLVANE.CFG - >"$work/TOLVANE.CFG"
mkdir -p "$work/c/DB" "$work/c/BBS"
examples/demo/make-outbound.sh "$work/c/DB"
TOL=$work/TOLVANE.CFG TOLVANE_DRIVE_C=$work/c build/release/src/tolvane --html "$work/queue.html" \
  >/dev/null
HOME=$work timeout -k 5 120 chromium --headless --no-sandbox --disable-gpu \
  --disable-background-networking --disable-component-update --disable-sync --no-first-run \
  --user-data-dir="$work/profile" --force-device-scale-factor=1 --hide-scrollbars \
  --window-size=1280,900 --screenshot="$out/page.png" "file://$work/queue.html" >/dev/null 2>&1
rm -rf "$work/c" "$work/TOLVANE.CFG"
rm -rf "$work/profile"
echo "made $out/page.png"

term=screen-256color
printf '%s\n' 'set -g status off' 'set -g default-shell /bin/sh' \
  "set -g default-terminal $term" >"$work/tmux.conf"
# The example system again, with its configuration in the current directory, so that the
# screen shows the same short path on every machine.
mkdir -p "$work/c/DB" "$work/c/BBS"
examples/demo/make-outbound.sh "$work/c/DB"
cp examples/demo/TOLVANE.CFG "$work/"

# Waits until the pane's title is $2: the title is set after the last byte of interest,
# and tmux handles a pane's output in order, so everything before it is on the screen.
wait_for_title() {
  local session=$1 title=$2
  for _ in $(seq 600); do
    [ "$("${tmux_cmd[@]}" display-message -p -t "$session" '#{pane_title}')" = "$title" ] && return 0
    sleep 0.05
  done
  echo "make-pictures: the pane $session did not finish in time" >&2
  return 1
}

# Record: the pane waits until the recording has started, then runs the program.
cat >"$work/record.sh" <<EOF
#!/bin/sh
while [ ! -e '$work/go' ]; do sleep 0.05; done
cd '$work'
env -u NO_COLOR -u TOL TOLVANE_DRIVE_C='$work/c' '$root/build/release/src/tolvane'
echo \$? >'$work/status'
printf '\033]2;recorded\033\\\\'
exec sleep 600
EOF
chmod +x "$work/record.sh"
"${tmux_cmd[@]}" new-session -d -s record -x 80 -y 25 "$work/record.sh"
"${tmux_cmd[@]}" pipe-pane -t record -o "cat >'$work/bytes'"
touch "$work/go"
wait_for_title record recorded
# The recording ends with that title: wait until it has all reached the file.
for _ in $(seq 200); do
  [[ $(tail -c 20 "$work/bytes" 2>/dev/null) == *recorded* ]] && break
  sleep 0.05
done
"${tmux_cmd[@]}" pipe-pane -t record
status=$(cat "$work/status")
if [ "$status" != 0 ]; then
  echo "make-pictures: the recorded run ended with exit code $status" >&2
  exit 1
fi

# Frame ends: a frame hides the cursor while it draws and shows it again at its end.
civis=$(tput -T "$term" civis)
cnorm=$(tput -T "$term" cnorm)
size=$(stat -c %s "$work/bytes")
mapfile -t cuts < <({
  grep -obaF -e "$civis" "$work/bytes" | cut -d: -f1
  grep -obaF -e "$cnorm" "$work/bytes" | cut -d: -f1 | while read -r o; do echo $((o + ${#cnorm})); done
  echo "$size"
} | sort -nu -r)

replay() {
  local length=$1 session=replay$1
  head -c "$length" "$work/bytes" >"$work/prefix"
  # The recording holds the bytes as the pane got them, after the terminal's output
  # processing, so the replay sends them unchanged.
  "${tmux_cmd[@]}" new-session -d -s "$session" -x 80 -y 25 \
    "stty -opost -echo; cat '$work/prefix'; printf '\\033]2;replayed\\033\\\\'; exec sleep 600"
  wait_for_title "$session" replayed
  "${tmux_cmd[@]}" capture-pane -p -e -t "$session" >"$work/screen.txt"
  "${tmux_cmd[@]}" kill-session -t "$session"
}

found=
for cut in "${cuts[@]}"; do
  [ "$cut" -gt 0 ] || continue
  replay "$cut"
  # Not piped into grep -q, which stops at the first match: sed, cut off, would then fail
  # the pipeline under pipefail.
  if grep -qF -e "$at" <(sed 's/\x1b\[[0-9;]*m//g' "$work/screen.txt"); then
    found=$cut
    break
  fi
done
if [ -z "$found" ]; then
  echo "make-pictures: no frame of the run's $(wc -c <"$work/bytes") bytes shows \"$at\"" >&2
  echo "make-pictures: the terminal picture was not made" >&2
  exit 1
fi

# The captured rows carry tmux's colour changes; ansilove reads the escape sequences of
# ANSI.SYS, so each change is written as the whole attribute (bright as bold, a bright
# background as blink, which ansilove's iCE colours show as such), each row placed by a
# cursor address so that a full row does not wrap into the next one, and an empty last
# row is touched so that the picture keeps the screen's 25 rows.
awk -f - "$work/screen.txt" >"$work/screen.utf8" <<'EOF'
function colour(v, base) { return v >= base + 60 ? v - base - 60 + 8 : v - base }
function state(   fg, bg, s) {
  fg = bold && fgc < 8 ? fgc + 8 : fgc
  s = "\033[0"
  if (fg >= 8) s = s ";1"
  if (bgc >= 8) s = s ";5"
  return s ";" 30 + fg % 8 ";" 40 + bgc % 8 "m"
}
BEGIN { fgc = 7; bgc = 0; bold = 0 }
{
  line = $0; text = sprintf("\033[%d;1H", NR) state()
  while (match(line, /\033\[[0-9;]*m/)) {
    text = text substr(line, 1, RSTART - 1)
    n = split(substr(line, RSTART + 2, RLENGTH - 3), p, ";")
    line = substr(line, RSTART + RLENGTH)
    if (n == 0) { n = 1; p[1] = 0 }
    for (i = 1; i <= n; i++) {
      v = p[i] + 0
      if (v == 0) { fgc = 7; bgc = 0; bold = 0 }
      else if (v == 1) bold = 1
      else if (v == 22) bold = 0
      else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fgc = colour(v, 30)
      else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) bgc = colour(v, 40)
      else if (v == 39) fgc = 7
      else if (v == 49) bgc = 0
      else if ((v == 38 || v == 48) && p[i + 1] == 5) {
        c = p[i + 2] + 0; i += 2
        if (c < 16) { if (v == 38) fgc = c; else bgc = c }
      }
    }
    text = text state()
  }
  printf "%s%s", text, line
  shown = $0; gsub(/\033\[[0-9;]*m/, "", shown)
  last_empty = shown == ""
}
END { if (NR < 25 || last_empty) printf "\033[25;1H\033[0m " }
EOF
iconv -f UTF-8 -t CP437 "$work/screen.utf8" >"$work/screen.ans"
ansilove -q -i -o "$out/terminal.png" "$work/screen.ans"
echo "made $out/terminal.png (the screen after byte $found of $size, showing \"$at\")"
