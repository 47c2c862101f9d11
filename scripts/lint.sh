#!/usr/bin/env bash
# Checks formatting and runs clang-tidy over the sources (needs the release build's
# compile_commands.json: cmake --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'bench/*.cpp')
clang-format --dry-run --Werror $files
clang-tidy -p build/release --quiet --extra-arg=-Wno-unknown-warning-option $(git ls-files 'src/*.cpp') 2>&1 | { ! grep -E 'warning:|error:' -A3; }
