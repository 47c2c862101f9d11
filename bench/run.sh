#!/usr/bin/env bash
# Whole-process benchmark: tolvane in line mode against the floor (bench/floor.c: list the
# directories, stat the entries whose second character is '-') and against the find/sort/awk
# pipeline a sysop would write (bench/pipeline.sh), side by side on generated outbounds;
# and on a BinkleyTerm-style outbound (bench/gen_bso.py) against its floor (bench/bso_floor.c:
# list the folders, read the flow files, stat each packet and each file they name once),
# also with binkd's file boxes beside it (the floor lists the boxes and stats their files).
#
#   bench/run.sh [--runs N] [--rounds R] [--kinds "typical full huge bso boxes"] [--micro]
#                [--no-terminal] [--diagnose]
#
#   --runs N      timed runs of each command per outbound and round (default 10)
#   --rounds R    rounds per outbound (default 3); each round times every command in turn,
#                 so that a change in the machine's load falls on all of them alike
#   --kinds LIST  which generated outbounds to measure (default all five; "bso" is the
#                 BinkleyTerm-style one of 10,000 destinations and 100,000 referenced files,
#                 "boxes" the same with 2,000 of its destinations' file boxes holding 50,000
#                 files, read through binkd's configuration, and "bigbox", not in the
#                 default, one destination with one box of 100,000 files; these three are
#                 timed against their floor alone, without the pipeline and terminal mode)
#   --micro       also build and run the Google Benchmark micro-benchmarks
#   --no-terminal leave out the runs in terminal mode (a pseudo-terminal of 80 x 25 from
#                 script(1), TERM=xterm-256color), which take about a second each
#   --diagnose    also time tolvane with fsync made a no-op (bench/nofsync.c, preloaded),
#                 to show what making the bulletins durable costs; preloading needs the
#                 build with shared libraries (memcheck preset), timed with and without;
#                 on the BSO outbound, also the floor with the work the reader adds to it
#                 (see bench/bso_floor.c)
#
# Run as root, the measurements run at nice -10, so that other work on a shared machine
# disturbs them less; it raises all commands alike.
#
# Everything goes to build/bench: the floor, the trees (regenerated when the generator
# changes), hyperfine's JSON, peak RSS samples, and results.md, which is also printed.
# Times are with warm caches: 3 warm-ups of each command read every directory first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/bench
runs=10
rounds=3
kinds="typical full huge bso boxes"
micro=0
terminal=1
diagnose=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --diagnose) diagnose=1; shift ;;
    --kinds) kinds=$2; shift 2 ;;
    --micro) micro=1; shift ;;
    --no-terminal) terminal=0; shift ;;
    *) echo "usage: $0 [--runs N] [--rounds R] [--kinds LIST] [--micro] [--no-terminal]" \
      "[--diagnose]" >&2; exit 2 ;;
  esac
done

prio=()
if [ "$(id -u)" = 0 ]; then prio=(nice -n -10); fi

# The generator's expected dates and both programs' local times agree in one zone.
export TZ=UTC LC_ALL=C

need_tools() {
  local missing=()
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v python3 >/dev/null || missing+=(python3)
  # The micro-benchmarks are built with Google Benchmark.
  if [ "$micro" = 1 ] &&
    [[ $(dpkg-query -W -f='${db:Status-Abbrev}' libbenchmark-dev 2>/dev/null) != ii* ]]; then
    missing+=(libbenchmark-dev)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing ${missing[*]}"
    apt-get install -y "${missing[@]}" >/dev/null
  fi
}

build() {
  echo "== building tolvane (release preset) and the floor"
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc 2>/dev/null || echo 2)" --target tolvane >/dev/null
  mkdir -p "$out"
  cc -O2 -o "$out/floor" bench/floor.c
  cc -O2 -o "$out/bso_floor" bench/bso_floor.c
  cc -O2 -shared -fPIC -o "$out/nofsync.so" bench/nofsync.c
  # The build with shared libraries is for the D'Bridge outbounds' runs without fsync.
  local kind dbridge=0
  for kind in $kinds; do is_bso "$kind" || dbridge=1; done
  if [ "$diagnose" = 1 ] && [ "$dbridge" = 1 ]; then
    cmake --preset memcheck >/dev/null
    cmake --build --preset memcheck -j"$(nproc 2>/dev/null || echo 2)" --target tolvane >/dev/null
  fi
}

# The kinds that are BinkleyTerm-style outbounds, with or without boxes, and what
# bench/gen_bso.py is given for each (after the tree's folder).
is_bso() { case $1 in bso | boxes | bigbox) return 0 ;; *) return 1 ;; esac; }
bso_generator_args() {
  case $1 in
    boxes) echo 10000 100000 2000 50000 ;;
    bigbox) echo 1 0 1 100000 ;;
  esac
}

# The floor's command for the BinkleyTerm-style tree in $1, with the list of its boxes
# where it has them, into the array floor_cmd.
set_bso_floor() {
  floor_cmd=("$out/bso_floor" "$1/outb")
  if [ -e "$1/boxes.txt" ]; then floor_cmd+=(--boxes "$1/boxes.txt"); fi
}

# Regenerates a tree only when the generator changed since it was made (or, for the
# BinkleyTerm-style ones, whose flow files and configuration name absolute paths, when it
# moved).
make_tree() {
  local kind=$1 dir=$out/trees/$1 stamp generator=bench/gen_outbound.py
  if is_bso "$kind"; then generator=bench/gen_bso.py; fi
  stamp="$(sha256sum "$generator" | cut -d' ' -f1) $dir"
  if [ "$(cat "$dir/.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "== generating the $kind outbound"
    rm -rf "$dir"
    if is_bso "$kind"; then
      # shellcheck disable=SC2046 # the numbers are words of their own
      python3 bench/gen_bso.py "$dir" $(bso_generator_args "$kind")
    else
      python3 bench/gen_outbound.py "$dir" "$kind"
    fi
    echo "$stamp" >"$dir/.stamp"
  fi
}

# A BinkleyTerm-style outbound: the floor must count what the generator queued, and
# tolvane's JSON (from a run of its own, not timed) must hold the generator's summary.
check_bso_tree() {
  local kind=$1 dir=$out/trees/$1 status=0
  set_bso_floor "$dir"
  "${floor_cmd[@]}" >"$out/$kind.floor.txt"
  cmp -s "$out/$kind.floor.txt" "$dir/queued.txt" || { echo "floor disagrees on $kind" >&2; exit 1; }
  TOL=$dir/TOLVANE.CFG "$root/build/release/src/tolvane" --json "$out/$kind.queue.json" \
    >"$out/$kind.tolvane.out" 2>"$out/$kind.tolvane.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$out/$kind.tolvane.err" ]; then
    echo "tolvane failed on $kind (exit $status):" >&2
    cat "$out/$kind.tolvane.err" >&2
    exit 1
  fi
  python3 bench/check_bso.py "$out/$kind.queue.json" "$dir/expected.json"
}

# One checked run of each command: the three must do the same job before they are timed.
check_tree() {
  local kind=$1 dir=$out/trees/$1 db=$out/trees/$1/drive-c/DB status=0
  if is_bso "$kind"; then check_bso_tree "$kind"; return; fi
  "$out/floor" "$db/OUT" "$db/PKT" >"$out/$kind.floor.txt"
  cmp -s "$out/$kind.floor.txt" "$dir/queued.txt" || { echo "floor disagrees on $kind" >&2; exit 1; }
  bench/pipeline.sh "$db/OUT" "$db/PKT" 2:250/12 >"$out/$kind.pipeline.txt"
  cmp -s "$out/$kind.pipeline.txt" "$dir/expected.txt" ||
    { echo "pipeline disagrees on $kind" >&2; exit 1; }
  rm -f "$dir"/drive-c/BBS/Tolvane.*
  TOL=$dir/TOLVANE.CFG TOLVANE_DRIVE_C=$dir/drive-c "$root/build/release/src/tolvane" \
    >"$out/$kind.tolvane.out" 2>"$out/$kind.tolvane.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$out/$kind.tolvane.err" ]; then
    echo "tolvane failed on $kind (exit $status):" >&2
    cat "$out/$kind.tolvane.err" >&2
    exit 1
  fi
  if [ -e "$dir/drive-c/BBS/Tolvane.Asc" ]; then
    python3 bench/check_report.py "$dir/drive-c/BBS/Tolvane.Asc" "$dir/expected.txt"
  else
    echo "   note: this tolvane writes no bulletins yet; it is timed for what it does"
  fi
}

time_tree() {
  local kind=$1 dir=$out/trees/$1 db=$out/trees/$1/drive-c/DB round extra=()
  if [ "$diagnose" = 1 ]; then
    # Both through env(1) and the same build, so that only fsync differs between them.
    extra=(-n tolvane-env "env LD_PRELOAD= $root/build/memcheck/src/tolvane"
      -n tolvane-nofsync "env LD_PRELOAD=$out/nofsync.so $root/build/memcheck/src/tolvane")
  fi
  echo "== timing $kind: $rounds rounds of $runs runs each"
  rm -f "$out/$kind".round*.json
  if is_bso "$kind"; then
    set_bso_floor "$dir"
    local floor=${floor_cmd[*]}
    if [ "$diagnose" = 1 ]; then
      # The floor with, one after the other, the pieces of work the reader adds to it.
      local variables=BSO_FLOOR_FULL_PATHS=1
      extra=(-n floor+full-paths "env $variables $floor")
      variables+=" BSO_FLOOR_STAT_FIRST=1"
      extra+=(-n floor+stat-first "env $variables $floor")
      variables+=" BSO_FLOOR_READ_TO_END=1"
      extra+=(-n floor+read-to-end "env $variables $floor")
    fi
    for round in $(seq "$rounds"); do
      TOL=$dir/TOLVANE.CFG "${prio[@]}" hyperfine -N --style none --warmup 3 --runs "$runs" \
        --output="$out/$kind.stdout" --export-json "$out/$kind.round$round.json" \
        -n tolvane "$root/build/release/src/tolvane" -n floor "$floor" "${extra[@]}"
    done
    return
  fi
  for round in $(seq "$rounds"); do
    TOL=$dir/TOLVANE.CFG TOLVANE_DRIVE_C=$dir/drive-c "${prio[@]}" hyperfine -N --style none \
      --warmup 3 --runs "$runs" --output="$out/$kind.stdout" \
      --export-json "$out/$kind.round$round.json" \
      -n tolvane "$root/build/release/src/tolvane" \
      -n floor "$out/floor $db/OUT $db/PKT" \
      -n pipeline "$root/bench/pipeline.sh $db/OUT $db/PKT 2:250/12" "${extra[@]}"
  done
}

# Peak resident memory from /usr/bin/time -v, over a few runs of each command.
measure_rss() {
  local kind=$1 dir=$out/trees/$1 db=$out/trees/$1/drive-c/DB name
  local names=(tolvane floor pipeline)
  if is_bso "$kind"; then names=(tolvane floor); fi
  : >"$out/$kind.rss"
  for name in "${names[@]}"; do
    for _ in 1 2 3 4 5; do
      case $kind:$name in
        *:tolvane) set -- "$root/build/release/src/tolvane" ;;
        bso:floor | boxes:floor | bigbox:floor)
          set_bso_floor "$dir"
          set -- "${floor_cmd[@]}"
          ;;
        *:floor) set -- "$out/floor" "$db/OUT" "$db/PKT" ;;
        *:pipeline) set -- "$root/bench/pipeline.sh" "$db/OUT" "$db/PKT" 2:250/12 ;;
      esac
      TOL=$dir/TOLVANE.CFG TOLVANE_DRIVE_C=$dir/drive-c "${prio[@]}" /usr/bin/time -v "$@" \
        2>&1 >/dev/null | awk -v n="$name" '/Maximum resident set size/ { print n, $NF }' \
        >>"$out/$kind.rss"
    done
  done
}

# Terminal mode: a pseudo-terminal of 80 x 25 from script(1), set with stty before tolvane
# starts; the same wrapper around `true` is timed to take the wrapper's own cost off. The
# floor is timed once more after a pause as long as the logo: what the listing alone costs
# when it starts, as tolvane's does, after the machine sat idle for 0.9 s.
time_terminal() {
  local kind=$1 dir=$out/trees/$1 wrap="script -qec 'stty rows 25 cols 80; exec"
  echo "== timing terminal mode ($kind)"
  TERM=xterm-256color TOL=$dir/TOLVANE.CFG TOLVANE_DRIVE_C=$dir/drive-c "${prio[@]}" \
    hyperfine -N --style none --warmup 1 --runs 10 --export-json "$out/$kind.terminal.json" \
    -n terminal "$wrap $root/build/release/src/tolvane' /dev/null" \
    -n wrapper "$wrap true' /dev/null" \
    -n floor-after-pause "env FLOOR_PAUSE_MS=900 $out/floor $dir/drive-c/DB/OUT $dir/drive-c/DB/PKT"
  # Peak resident memory of the terminal-mode run itself, in KiB.
  : >"$out/$kind.terminal.rss"
  for _ in 1 2 3; do
    TERM=xterm-256color TOL=$dir/TOLVANE.CFG TOLVANE_DRIVE_C=$dir/drive-c \
      script -qec "stty rows 25 cols 80; exec /usr/bin/time -a -o $out/$kind.terminal.rss \
        -f %M $root/build/release/src/tolvane" /dev/null >/dev/null
  done
}

run_micro() {
  echo "== micro-benchmarks"
  cmake -S . -B build/bench-micro -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
    -DTOLVANE_BENCH=ON >/dev/null
  cmake --build build/bench-micro -j"$(nproc 2>/dev/null || echo 2)" --target tolvane_bench >/dev/null
  "${prio[@]}" build/bench-micro/bench/tolvane_bench --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/micro.json" \
    --benchmark_out_format=json
}

need_tools
build
rm -f "$out"/*.json "$out"/*.rss
uptime >"$out/load.txt"
for kind in $kinds; do
  make_tree "$kind"
  check_tree "$kind"
done
for kind in $kinds; do
  time_tree "$kind"
  measure_rss "$kind"
done
if [ "$terminal" = 1 ]; then
  for kind in $kinds; do
    if ! is_bso "$kind"; then time_terminal "$kind"; fi
  done
fi
if [ "$micro" = 1 ]; then run_micro; fi
uptime >>"$out/load.txt"
python3 bench/summarize.py "$out" $kinds | tee "$out/results.md"
