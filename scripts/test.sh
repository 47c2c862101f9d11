#!/usr/bin/env bash
# Builds and runs every test: the release build; the end-to-end tests once more under
# valgrind memcheck; the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer;
# then a short run of each fuzz target (scripts/fuzz.sh; FUZZ_SECONDS, default 60).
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
  if [ "$preset" = release ]; then
    echo "== end-to-end tests under valgrind memcheck"
    TOLVANE_TEST_WRAPPER="$(command -v valgrind) --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite -q --log-file=/dev/null" \
      ctest --preset release -j"$jobs" -R '^(Program|EndToEnd|Demo)Test'
  fi
done

echo "== fuzzing"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
