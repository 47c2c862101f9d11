#!/usr/bin/env bash
# Peak memory of whole runs, and running out of memory: how much a run takes with and
# without the JSON and the page, on the BinkleyTerm-style outbound of the timing benchmark
# (10,000 destinations, 100,000 referenced files, bench/gen_bso.py) and on one flow file of
# 10^6 lines that name files that do not exist; then the same big run with too little
# address space (4, 24 and 512 MiB), which must end with exit code 203 and leave the previous
# outputs whole.
#
#   bench/memory.sh [PROGRAM...]
#
# Each PROGRAM (default: build/release/src/tolvane, built first) is measured on the same
# trees, side by side. Peak resident memory is GNU time's maximum RSS, the median of
# three runs. Trees and outputs go to build/bench/memory; the table is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/bench/memory
export TZ=UTC LC_ALL=C

[ -x /usr/bin/time ] || apt-get install -y time >/dev/null
if [ $# -eq 0 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc 2>/dev/null || echo 2)" --target tolvane >/dev/null
  set -- "$root/build/release/src/tolvane"
fi
mkdir -p "$out"

# The timing benchmark's outbound, made again only when its generator changed.
bso=$out/bso
stamp="$(sha256sum bench/gen_bso.py | cut -d' ' -f1) $bso"
if [ "$(cat "$bso/.stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$bso"
  python3 bench/gen_bso.py "$bso"
  echo "$stamp" >"$bso/.stamp"
fi

# One node's flow file of 10^6 lines (27 MB), every file it names missing: each line is an
# item the JSON and the page list, none of them a file that is looked up more than once.
flow=$out/flow
if [ ! -s "$flow/outb/00fa0064.flo" ]; then
  rm -rf "$flow"
  mkdir -p "$flow/outb" "$flow/bbs"
  python3 - "$flow/outb/00fa0064.flo" <<'EOF'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(1_000_000):
        f.write(f"^/srv/ftn/gone/{i:09d}.zip\n")
EOF
  printf 'MYZONE 2\r\nMYNET 250\r\nMYNODE 12\r\nMYPOINT 0\r\nBSO 2 %s/outb\r\nOUTDIR %s/bbs\r\n' \
    "$flow" "$flow" >"$flow/TOLVANE.CFG"
fi

# The median of three runs' peak RSS in KiB; the run must end with 0.
peak() {
  local tree=$1 program=$2
  shift 2
  local samples=() status
  for _ in 1 2 3; do
    status=0
    TOL=$tree/TOLVANE.CFG /usr/bin/time -f %M -o "$out/rss" "$program" "$@" \
      >/dev/null 2>"$out/err" || status=$?
    if [ "$status" -ne 0 ]; then
      echo "$program $* on $tree ended with $status:" >&2
      cat "$out/err" >&2
      exit 1
    fi
    samples+=("$(tail -n 1 "$out/rss")")
  done
  printf '%s\n' "${samples[@]}" | sort -n | sed -n 2p
}

mib() { awk -v k="$1" 'BEGIN { printf "%.2f MiB", k / 1024 }'; }

# With an address space of $2 KiB, too small for the run: exit 203, the previous outputs
# unchanged.
out_of_memory() {
  local program=$1 limit=$2 before after status=0
  TOL=$flow/TOLVANE.CFG "$program" --json "$out/q.json" --html "$out/q.html" \
    >/dev/null 2>&1 || true
  before=$(cat "$flow/bbs/Tolvane.Asc" "$flow/bbs/Tolvane.Ans" "$out/q.json" "$out/q.html" |
    sha256sum)
  (
    ulimit -v "$limit"
    TOL=$flow/TOLVANE.CFG exec "$program" --json "$out/q.json" --html "$out/q.html"
  ) >"$out/oom.out" 2>&1 || status=$?
  after=$(cat "$flow/bbs/Tolvane.Asc" "$flow/bbs/Tolvane.Ans" "$out/q.json" "$out/q.html" |
    sha256sum)
  if [ "$status" -eq 0 ]; then
    echo "exit 0: the run fits"
  elif [ "$before" = "$after" ]; then
    echo "exit $status, the previous outputs whole"
  else
    echo "exit $status, the previous outputs CHANGED"
  fi
}

echo "| program | outbound | outputs | peak RSS |"
echo "|---|---|---|---:|"
for program in "$@"; do
  for outputs in "" "--json $out/q.json" "--html $out/q.html" \
    "--json $out/q.json --html $out/q.html"; do
    # shellcheck disable=SC2086 # the options are words
    echo "| $program | 10,000 destinations, 100,000 files | ${outputs:-none} |" \
      "$(mib "$(peak "$bso" "$program" $outputs)") |"
    # shellcheck disable=SC2086
    echo "| $program | one flow file of 10^6 lines | ${outputs:-none} |" \
      "$(mib "$(peak "$flow" "$program" $outputs)") |"
  done
done
echo
for program in "$@"; do
  for limit in 4096 24576 524288; do
    echo "$program, $((limit / 1024)) MiB of address space, the flow file with --json --html:" \
      "$(out_of_memory "$program" "$limit")"
  done
done
