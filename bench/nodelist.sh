#!/usr/bin/env bash
# What the nodelist adds to a whole run: tolvane --json on the BinkleyTerm-style benchmark
# outbound (bench/gen_bso.py: 10,000 destinations, 100,000 referenced files), without a
# nodelist and with one of 40,000 lines that lists nine in ten of them (bench/gen_nodelist.py),
# the two timed in turn in each round so that a change in the machine's load falls on
# both; and the peak resident memory of each.
#
#   bench/nodelist.sh [--runs N] [--rounds R] [--lines L] [--output json|metrics] [--to DIR]
#
#   --runs N     timed runs of each command per round (default 10)
#   --rounds R   rounds (default 3)
#   --lines L    the nodelist's lines (default 40000)
#   --output F   the output beside the bulletins that makes the run read the list: json
#                (default; 50 MB here, every item listed) or metrics (the figures only)
#   --to DIR     the folder the output is written into (default build/bench); a tmpfs
#                such as /dev/shm takes the disk's flush of that output out of the times
#
# Run as root, the measurements run at nice -10. Everything goes to build/bench: the
# outbound (shared with bench/run.sh, made anew when its generator changed), the
# nodelist, hyperfine's JSON (nodelist.round*.json), the peak RSS samples (nodelist.rss)
# and nodelist.md, which is also printed. Times are with warm caches.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/bench
runs=10
rounds=3
lines=40000
output=json
to=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --to) to=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--rounds R] [--lines L] [--output json|metrics] [--to DIR]" >&2
      exit 2 ;;
  esac
done

prio=()
if [ "$(id -u)" = 0 ]; then prio=(nice -n -10); fi
export TZ=UTC LC_ALL=C

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  apt-get install -y "${missing[@]}" >/dev/null
fi

echo "== building tolvane (release preset)"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc 2>/dev/null || echo 2)" --target tolvane >/dev/null
tolvane=$root/build/release/src/tolvane
mkdir -p "$out"
to=${to:-$out}
case $output in
  json) suffix=json ;;
  metrics) suffix=prom ;;
  *) echo "--output is json or metrics" >&2; exit 2 ;;
esac

# The outbound as bench/run.sh makes it, and the list made from it, each anew only when
# what it was made from changed.
dir=$out/trees/bso
stamp="$(sha256sum bench/gen_bso.py | cut -d' ' -f1) $dir"
if [ "$(cat "$dir/.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "== generating the bso outbound"
  rm -rf "$dir"
  python3 bench/gen_bso.py "$dir"
  echo "$stamp" >"$dir/.stamp"
fi
lists=$out/nodelist
list_stamp="$(cat bench/gen_nodelist.py "$dir/expected.json" | sha256sum | cut -d' ' -f1) $lines"
if [ "$(cat "$lists/.stamp" 2>/dev/null)" != "$list_stamp" ]; then
  echo "== generating a nodelist of $lines lines"
  rm -rf "$lists"
  python3 bench/gen_nodelist.py "$dir" "$lists" "$lines"
  echo "$list_stamp" >"$lists/.stamp"
fi
without=$dir/TOLVANE.CFG
with=$lists/TOLVANE.CFG
{ cat "$without"; printf 'NODELIST %s/NODELIST\r\n' "$lists"; } >"$with"

# One checked run of each: the same queue, and with the list, the names of as many
# destinations as the list has nodes of.
check() {
  local config=$1 json=$2 status=0
  TOL=$config "$tolvane" --json "$json" >/dev/null 2>"$out/nodelist.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$out/nodelist.err" ]; then
    echo "tolvane failed with $config (exit $status):" >&2
    cat "$out/nodelist.err" >&2
    exit 1
  fi
}
check "$without" "$out/nodelist.without.json"
check "$with" "$out/nodelist.with.json"
python3 - "$out/nodelist.without.json" "$out/nodelist.with.json" "$lists/listed.txt" <<'EOF'
import json, sys
without, with_list = (json.load(open(path)) for path in sys.argv[1:3])
listed = int(open(sys.argv[3]).read())
named = sum(1 for d in with_list["destinations"] if d["nodelistEntry"] is not None)
if [d["address"] for d in without["destinations"]] != [d["address"] for d in with_list["destinations"]]:
    sys.exit("the two runs read different queues")
if with_list["nodelist"] is None or named != listed:
    sys.exit(f"{named} destinations named, the list has {listed}")
print(f"   {len(with_list['destinations'])} destinations, {named} named from the list")
EOF

echo "== timing --$output into $to: $rounds rounds of $runs runs each"
uptime >"$out/nodelist.load"
rm -f "$out"/nodelist.round*.json
for round in $(seq "$rounds"); do
  "${prio[@]}" hyperfine -N --style none --warmup 3 --runs "$runs" \
    --export-json "$out/nodelist.round$round.json" \
    -n without "env TOL=$without $tolvane --$output $to/nodelist.without.$suffix" \
    -n with-nodelist "env TOL=$with $tolvane --$output $to/nodelist.with.$suffix" >/dev/null
done
: >"$out/nodelist.rss"
for _ in 1 2 3 4 5; do
  for name in without with-nodelist; do
    config=$without file=$to/nodelist.without.$suffix
    if [ "$name" = with-nodelist ]; then config=$with file=$to/nodelist.with.$suffix; fi
    TOL=$config "${prio[@]}" /usr/bin/time -f "$name %M" -a -o "$out/nodelist.rss" \
      "$tolvane" "--$output" "$file" >/dev/null
  done
done
uptime >>"$out/nodelist.load"
rm -f "$to"/nodelist.with.* "$to"/nodelist.without.*

python3 - "$out" "$rounds" "$lines" "$output" "$to" <<'EOF' | tee "$out/nodelist.md"
import json, statistics, sys
out, rounds, lines, output, to = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
times = {"without": [], "with-nodelist": []}
cpu = {"without": [], "with-nodelist": []}
print(f"tolvane --{output} (into {to}) on the BSO outbound, without a nodelist and with one "
      f"of {lines} lines\n")
print("| round | wall, without (median) | wall, with (median) | with / without "
      "| CPU, without (mean) | CPU, with (mean) | with / without |")
print("|---|---:|---:|---:|---:|---:|---:|")
for r in range(1, rounds + 1):
    wall, used = {}, {}
    for result in json.load(open(f"{out}/nodelist.round{r}.json"))["results"]:
        name = result["command"]
        times[name] += result["times"]
        wall[name] = statistics.median(result["times"])
        used[name] = result["user"] + result["system"]  # hyperfine's means
        cpu[name].append(used[name])
    print(f"| {r} | {wall['without'] * 1000:.0f} ms | {wall['with-nodelist'] * 1000:.0f} ms "
          f"| {wall['with-nodelist'] / wall['without']:.3f}x | {used['without'] * 1000:.0f} ms "
          f"| {used['with-nodelist'] * 1000:.0f} ms | {used['with-nodelist'] / used['without']:.3f}x |")
w, n = statistics.median(times["without"]), statistics.median(times["with-nodelist"])
cw, cn = statistics.mean(cpu["without"]), statistics.mean(cpu["with-nodelist"])
print(f"| all | {w * 1000:.0f} ms | {n * 1000:.0f} ms | {n / w:.3f}x | {cw * 1000:.0f} ms "
      f"| {cn * 1000:.0f} ms | {cn / cw:.3f}x |")
rss = {"without": [], "with-nodelist": []}
for line in open(f"{out}/nodelist.rss"):
    name, kib = line.split()
    rss[name].append(int(kib))
mw, mn = statistics.median(rss["without"]), statistics.median(rss["with-nodelist"])
print(f"\nPeak RSS (median of {len(rss['without'])}, largest): without {mw / 1024:.2f} MiB "
      f"({max(rss['without']) / 1024:.2f}), with {mn / 1024:.2f} MiB "
      f"({max(rss['with-nodelist']) / 1024:.2f}): {(mn - mw) / 1024:+.2f} MiB")
print("\nLoad (before, after):")
for line in open(f"{out}/nodelist.load"):
    print("    " + line.strip())
EOF
