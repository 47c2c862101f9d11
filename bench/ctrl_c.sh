#!/usr/bin/env bash
# How long Ctrl-C takes to end a run on a slow disk: a FUSE file system that takes
# DELAY_MS over every request (tests/support/slow_fs/slow_fs.c), in each phase of a run
# that would go on for a minute or more. SIGINT comes two seconds into the run; the time
# from it to the end of the process is measured RUNS times a phase (the JSON's phase:
# two seconds after its temporary file appears).
#
#   sudo bench/ctrl_c.sh [BUILD_DIR] [RUNS] [DELAY_MS] [PHASE...]
#
# PHASE: dbridge, flow_files, references, json, bulletins, configuration (default: all).
# BUILD_DIR is a build with the tests (cmake --preset release -DTOLVANE_TESTS=ON;
# default build/release): its program and its slow file system are used. Mounting needs
# root, or fusermount3 (Debian's fuse3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
runs=${2:-5}
delay=${3:-200}
program=$build/src/tolvane
slow_fs=$build/tests/support/tolvane_slow_fs
if [ ! -x "$program" ] || [ ! -x "$slow_fs" ]; then
  echo "no $program or $slow_fs: build with cmake --preset release -DTOLVANE_TESTS=ON" >&2
  exit 1
fi

work=$(mktemp -d)
fs_pid=
stop_fs() {
  if [ -n "$fs_pid" ]; then
    kill "$fs_pid" 2>/dev/null || true
    wait "$fs_pid" 2>/dev/null || true
    fs_pid=
  fi
}
trap 'stop_fs; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# A fresh system: fast/ on the disk, source/ shown slowly at slow/.
fresh() {
  stop_fs
  rm -rf "$work/sys"
  mkdir -p "$work/sys/fast/BBS" "$work/sys/fast/PKT" "$work/sys/fast/files" \
    "$work/sys/source/files" "$work/sys/slow"
  fast=$work/sys/fast
  source=$work/sys/source
  slow=$work/sys/slow
}
# The configuration: the outbound lines $1, the bulletins in $2 (default fast/BBS).
configure() {
  printf 'MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\n%sOUTDIR %s\r\n' "$1" \
    "${2:-$fast/BBS}" >"$fast/TOLVANE.CFG"
}
mount_slow() {
  "$slow_fs" "$source" "$slow" "$delay" >"$work/fs.log" 2>&1 &
  fs_pid=$!
  for _ in $(seq 500); do
    grep -q " $slow " /proc/self/mountinfo && return 0
    sleep 0.01
  done
  echo "the slow disk did not mount:" >&2
  cat "$work/fs.log" >&2
  exit 1
}

# 36,000 names of 240 bytes: a request of the kernel's for a listing holds about a hundred.
fill_with_long_names() {
  (cd "$1" && seq -f "f%05g$(printf '%0230d' 0).log" 1 36000 | xargs touch)
}
lay_dbridge() {
  mkdir -p "$source/OUT"
  fill_with_long_names "$source/OUT"
  configure "$(printf 'TOLX %s\r\nTOLP %s\r\n' "$slow/OUT" "$fast/PKT")"
}
lay_flow_files() {
  mkdir -p "$source/outbound"
  for node in $(seq 1 300); do
    echo /nowhere/mail.zip >"$source/outbound/$(printf '00fa%04x.flo' "$node")"
  done
  configure "$(printf 'BSO 2 %s\r\n' "$slow/outbound")"
}
lay_references() {
  mkdir -p "$fast/outbound"
  for i in $(seq 1 300); do
    echo x >"$source/files/f$i.zip"
    echo "$slow/files/f$i.zip"
  done >"$fast/outbound/00fa0002.flo"
  configure "$(printf 'BSO 2 %s\r\n' "$fast/outbound")"
}
lay_bulletins() {
  mkdir -p "$source/BBS" "$fast/outbound"
  fill_with_long_names "$source/BBS"
  echo /nowhere/mail.zip >"$fast/outbound/00fa0002.flo"
  configure "$(printf 'BSO 2 %s\r\n' "$fast/outbound")" "$slow/BBS"
}
# The configuration named in other capitals than its own, among the long names: found
# through the folder's listing.
lay_configuration() {
  mkdir -p "$source/cfg"
  fill_with_long_names "$source/cfg"
  configure "$(printf 'TOLX %s\r\nTOLP %s\r\n' "$fast/PKT" "$fast/PKT")"
  cp "$fast/TOLVANE.CFG" "$source/cfg/TOLVANE.CFG"
  configuration=$slow/cfg/tolvane.cfg
}
lay_json() {
  mkdir -p "$fast/outbound"
  echo x >"$fast/files/mail.zip"
  awk -v path="$fast/files/mail.zip" 'BEGIN { for (i = 0; i < 150000; ++i) print path }' \
    >"$fast/outbound/00fa0002.flo"
  configure "$(printf 'BSO 2 %s\r\n' "$fast/outbound")"
  options=(--json "$slow/queue.json")
  wait_for_output=1
}

# One run: SIGINT two seconds in; prints the seconds from it to the end.
measure() {
  (cd "$fast" && exec env -i TOL="$configuration" TZ=UTC0 TERM=dumb TMPDIR="$fast" \
    "$program" "${options[@]}" >"$work/out" 2>"$work/err") &
  local pid=$! status=0
  # The JSON is the last thing made: Ctrl-C waits for its temporary file.
  if [ -n "$wait_for_output" ]; then
    for _ in $(seq 3000); do
      compgen -G "$source/.*.tmp" >/dev/null && break
      sleep 0.01
    done
  fi
  sleep 2
  local start
  start=$(date +%s.%N)
  kill -INT "$pid"
  wait "$pid" || status=$?
  local end
  end=$(date +%s.%N)
  if [ "$status" -ne 255 ]; then
    echo "a run ended with $status, not 255" >&2
    exit 1
  fi
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f\n", end - start }'
}

printf '%-34s %8s %8s   (%s runs, %s ms a request)\n' phase median max "$runs" "$delay"
declare -A titles=([dbridge]="D'Bridge listing" [flow_files]="BSO flow files"
  [references]="statuses of files sent" [json]="JSON made and written"
  [bulletins]="bulletins' folder looked through" [configuration]="configuration looked for")
phases=("${@:4}")
[ ${#phases[@]} -gt 0 ] || phases=(dbridge flow_files references json bulletins configuration)
for name in "${phases[@]}"; do
  [ -n "${titles[$name]:-}" ] || {
    echo "no phase $name" >&2
    exit 64
  }
  times=()
  for _ in $(seq "$runs"); do
    fresh
    options=()
    wait_for_output=
    configuration=$fast/TOLVANE.CFG
    "lay_$name"
    mount_slow
    times+=("$(measure)")
  done
  stop_fs
  printf '%s\n' "${times[@]}" | sort -g | awk -v name="${titles[$name]}" '
    { t[NR] = $1 }
    END {
      median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%-34s %7.2fs %7.2fs\n", name, median, t[NR]
    }'
done
