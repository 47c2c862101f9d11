#!/usr/bin/env bash
# Builds and runs every test: the release build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
extra=()
if [ -n "${CI:-}" ]; then extra+=(-DTOLVANE_WERROR=ON); fi

for preset in release sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j"$jobs"
done
