#!/usr/bin/env bash
# Two builds of tolvane timed side by side, against the floor, on the huge D'Bridge outbound
# (100,000 entries, bench/gen_outbound.py) and the BinkleyTerm-style one (10,000
# destinations, 100,000 referenced files, bench/gen_bso.py): what a change costs or saves.
#
#   bench/side_by_side.sh OLD NEW [ROUNDS]
#
# OLD and NEW are tolvane programs (build each with the release preset in a worktree of
# its commit). Each round times the floor, OLD and NEW in turn with hyperfine (10 runs after
# 3 warm-ups), so that a change in the machine's load falls on all three alike; ROUNDS
# defaults to 3. Both programs must write the same bulletins first. On the D'Bridge
# outbound a second floor is timed too: the listing, and then two files of the bulletins'
# sizes written and flushed to the disk and renamed into place, as any run that leaves
# durable bulletins must. Prints, per outbound, the median wall time and the mean CPU time
# (user + system, the mean of the rounds' means) of each, and each program's ratio to each
# floor.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$1 new=$2 rounds=${3:-3}
out=$PWD/build/bench/side-by-side
export TZ=UTC LC_ALL=C
command -v hyperfine >/dev/null || apt-get install -y hyperfine >/dev/null
mkdir -p "$out"
cc -O2 -o "$out/floor" bench/floor.c
cc -O2 -o "$out/bso_floor" bench/bso_floor.c

make_tree() {
  local kind=$1 generator=$2 dir=$out/$1 stamp
  stamp="$(sha256sum "$generator" | cut -d' ' -f1) $dir"
  if [ "$(cat "$dir/.stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$dir"
    if [ "$kind" = bso ]; then python3 "$generator" "$dir"; else python3 "$generator" "$dir" huge; fi
    echo "$stamp" >"$dir/.stamp"
  fi
}
make_tree huge bench/gen_outbound.py
make_tree bso bench/gen_bso.py

# The bulletins' rows: the date line is left out (the runs are a moment apart), and so is
# the totals line, whose blanks a build may set differently when a figure is wider than
# its column.
bulletins() {
  local bbs=$1
  cat "$bbs/Tolvane.Asc" "$bbs/Tolvane.Ans" | grep -av 'System Report At\|Total Entries'
}

same_bulletins() {
  local kind=$1 bbs=$2
  "$old" >/dev/null && bulletins "$bbs" >"$out/$kind.old"
  "$new" >/dev/null && bulletins "$bbs" >"$out/$kind.new"
  cmp -s "$out/$kind.old" "$out/$kind.new" || { echo "$kind: the bulletins differ" >&2; exit 1; }
}

# time_kind KIND FLOOR [FLOOR_WITH_WRITING]: the second floor, where given, also writes
# and flushes two files of the bulletins' sizes (bench/floor.c --write).
time_kind() {
  local kind=$1 floor=$2 written=${3:-} round
  local commands=(-n floor "$floor")
  [ -z "$written" ] || commands+=(-n "floor + writing" "$written")
  rm -f "$out/$kind".*.json
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 3 --runs 10 --export-json "$out/$kind.$round.json" \
      "${commands[@]}" -n old "$old" -n new "$new" >/dev/null 2>&1
  done
  python3 - "$kind" "$out"/"$kind".*.json <<'EOF'
import json, statistics, sys
kind, files = sys.argv[1], sys.argv[2:]
times = {}
for path in files:
    for result in json.load(open(path))["results"]:
        entry = times.setdefault(result["command"], {"wall": [], "cpu": []})
        entry["wall"] += result["times"]
        entry["cpu"].append(result["user"] + result["system"])  # a round's mean
floors = [name for name in ("floor", "floor + writing") if name in times]
def ratios(name, floor):
    return "%.2fx | %.2fx" % (
        statistics.median(times[name]["wall"]) / statistics.median(times[floor]["wall"]),
        statistics.mean(times[name]["cpu"]) / statistics.mean(times[floor]["cpu"]))
for name in floors + ["old", "new"]:
    wall = statistics.median(times[name]["wall"]) * 1000
    cpu = statistics.mean(times[name]["cpu"]) * 1000
    against = [ratios(name, floor) if name not in floors else " | " for floor in floors]
    against += [" | "] * (2 - len(floors))
    print("| %s | %s | %.1f ms | %.1f ms | %s |" % (kind, name, wall, cpu, " | ".join(against)))
EOF
}

huge=$out/huge
export TOL=$huge/TOLVANE.CFG TOLVANE_DRIVE_C=$huge/drive-c
same_bulletins huge "$huge/drive-c/BBS"
echo "| outbound | program | wall (median) | CPU (mean) | wall / floor | CPU / floor |" \
  "wall / floor + writing | CPU / floor + writing |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
sizes=$(stat -c %s "$huge/drive-c/BBS/Tolvane.Asc" "$huge/drive-c/BBS/Tolvane.Ans" | paste -sd,)
mkdir -p "$out/floor-outputs"
listed="$huge/drive-c/DB/OUT $huge/drive-c/DB/PKT"
time_kind huge "$out/floor $listed" "$out/floor --write=$out/floor-outputs:$sizes $listed"
export TOL=$out/bso/TOLVANE.CFG
unset TOLVANE_DRIVE_C
same_bulletins bso "$out/bso/bbs"
time_kind bso "$out/bso_floor $out/bso/outb"
