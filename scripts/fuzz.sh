#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while over its seed corpus.
#   scripts/fuzz.sh            about a minute per target (part of scripts/test.sh)
#   scripts/fuzz.sh 3600       an hour per target
# New inputs go to build/fuzz/found/<target>; a crash leaves its input in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc 2>/dev/null || echo 2)"

for source in fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" .cpp)
  corpus=fuzz/corpus/${name%_fuzzer}
  found=build/fuzz/found/${name%_fuzzer}
  mkdir -p "$found"
  echo "== fuzzing $name for ${seconds}s"
  (cd build/fuzz && "./fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "../../$found" "../../$corpus" 2>&1 | tail -n 12)
done
