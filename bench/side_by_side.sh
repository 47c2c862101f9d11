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
# defaults to 3. Both programs must write the same bulletins first. Prints, per outbound,
# the median wall time and the mean CPU time (user + system, the mean of the rounds' means)
# of each, and each program's ratio to the floor.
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

time_kind() {
  local kind=$1 floor=$2 round
  rm -f "$out/$kind".*.json
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 3 --runs 10 --export-json "$out/$kind.$round.json" \
      -n floor "$floor" -n old "$old" -n new "$new" >/dev/null 2>&1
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
floor = times["floor"]
for name in ("floor", "old", "new"):
    wall = statistics.median(times[name]["wall"]) * 1000
    cpu = statistics.mean(times[name]["cpu"]) * 1000
    ratio = ""
    if name != "floor":
        ratio = " | %.2fx | %.2fx" % (wall / (statistics.median(floor["wall"]) * 1000),
                                      cpu / (statistics.mean(floor["cpu"]) * 1000))
    else:
        ratio = " | | "
    print("| %s | %s | %.1f ms | %.1f ms%s |" % (kind, name, wall, cpu, ratio))
EOF
}

huge=$out/huge
export TOL=$huge/TOLVANE.CFG TOLVANE_DRIVE_C=$huge/drive-c
same_bulletins huge "$huge/drive-c/BBS"
echo "| outbound | program | wall (median) | CPU (mean) | wall / floor | CPU / floor |"
echo "|---|---|---:|---:|---:|---:|"
time_kind huge "$out/floor $huge/drive-c/DB/OUT $huge/drive-c/DB/PKT"
export TOL=$out/bso/TOLVANE.CFG
unset TOLVANE_DRIVE_C
same_bulletins bso "$out/bso/bbs"
time_kind bso "$out/bso_floor $out/bso/outb"
