#!/usr/bin/env bash
# Builds and runs every test: the release build; the end-to-end tests once more under
# valgrind memcheck (memcheck preset); the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; then a short run of each fuzz target (scripts/fuzz.sh;
# FUZZ_SECONDS, default 60). Missing Debian packages are installed first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test

jobs=$(nproc 2>/dev/null || echo 2)
# The tests are on, also in a build folder that scripts/demo.sh configured without them.
extra=(-DTOLVANE_TESTS=ON)
if [ -n "${CI:-}" ]; then extra+=(-DTOLVANE_WERROR=ON); fi

build_and_test() {
  local preset=$1
  echo "== $preset build"
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j"$jobs" --no-tests=error
}

build_and_test release
# The shipped program carries its C library in, whose allocator valgrind cannot see; the
# memcheck preset is the same program linked with shared libraries, and its test preset
# runs the end-to-end tests under valgrind.
build_and_test memcheck
build_and_test sanitize

echo "== fuzzing"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
