#!/usr/bin/env bash
# Configuring a build without one of its Debian packages stops at configure time with a
# message that names the package, for each dependency of each preset: the tools, the
# libraries, the test frameworks, the benchmark library and clang's parts for the fuzz
# preset. A missing package is played by hiding what is installed from CMake: a package
# search switched off, a folder left out of the search, a compiler or a program that is
# not there, a copy of a package's files without the missing part.
#
#   build_dependencies_test.sh SOURCE_DIR
#
# Exit status: 0 passed, 1 failed.
set -uo pipefail
source_dir=${1:?usage: build_dependencies_test.sh SOURCE_DIR}
cd "$source_dir" || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)

# GoogleTest's CMake files as they are without libgmock-dev: GoogleMock's targets left out.
gtest_dir=/usr/lib/$multiarch/cmake/GTest
mkdir -p "$work/gtest-only"
printf '%s\n' 'include(CMakeFindDependencyMacro)' 'find_dependency(Threads)' \
  "include(\"$gtest_dir/GTestTargets.cmake\")" >"$work/gtest-only/GTestConfig.cmake"

# clang's resource folder without its runtime libraries (libclang-rt-<version>-dev): the
# headers alone.
clang_major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1)
mkdir -p "$work/clang-resource"
if [ -n "$clang_major" ]; then
  ln -s "$(clang++ -print-resource-dir)/include" "$work/clang-resource/include"
fi

# A PATH with the compilers but no make.
mkdir -p "$work/no-make"
for tool in cc c++ gcc g++; do ln -s "$(command -v $tool)" "$work/no-make/$tool"; done

# name | the package the message must name | environment | cmake's arguments (after --preset)
cases=(
  "rapidjson|rapidjson-dev||release -DTOLVANE_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_RapidJSON=ON"
  "json|nlohmann-json3-dev||release -DTOLVANE_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON"
  "term.h|libncurses-dev||release -DTOLVANE_TESTS=OFF -DCMAKE_IGNORE_PATH=/usr/include"
  "ncursesw|libncurses-dev||memcheck -DTOLVANE_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_IGNORE_PATH=/usr/lib/$multiarch;/lib/$multiarch"
  "gtest|libgtest-dev||release -DTOLVANE_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
  "gmock|libgmock-dev||release -DTOLVANE_TESTS=ON -DGTest_DIR=$work/gtest-only"
  "fuse3|libfuse3-dev|PKG_CONFIG_LIBDIR=$work/no-pc|release -DTOLVANE_TESTS=ON"
  "benchmark|libbenchmark-dev||release -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
  "g++|g++|CXX=g++-absent|release -DTOLVANE_TESTS=OFF"
  "make|make|PATH=$work/no-make|release -DTOLVANE_TESTS=OFF"
  "clang|clang||fuzz -DCMAKE_C_COMPILER=clang-absent -DCMAKE_CXX_COMPILER=clang++-absent"
)
if [ -n "$clang_major" ]; then
  cases+=("libFuzzer|libclang-rt-$clang_major-dev||fuzz -DCMAKE_CXX_FLAGS=-resource-dir=$work/clang-resource")
else
  echo "clang is not installed: the fuzz preset's libFuzzer case is left out"
fi

# Each case configures a build folder of its own, two at a time.
cmake=$(command -v cmake)
configure() {
  local name=$1 environment=$2 arguments=$3
  local -a words
  read -r -a words <<<"$arguments"
  # shellcheck disable=SC2086 # the environment is one NAME=value word or none
  env $environment "$cmake" --preset "${words[@]:0:1}" -B "$work/build-$name" "${words[@]:1}" \
    >"$work/$name.log" 2>&1
  echo $? >"$work/$name.status"
}
running=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name package environment arguments <<<"$entry"
  configure "$name" "$environment" "$arguments" &
  running=$((running + 1))
  if [ $running -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name package environment arguments <<<"$entry"
  status=$(cat "$work/$name.status")
  # The message's own line, which CMake never folds: the package and nothing after it.
  if [ "$status" -eq 0 ] || ! grep -qxE " *apt-get install ${package//+/\\+}" "$work/$name.log"; then
    echo "FAILED: without $name, cmake --preset $arguments ended with $status" \
      "and did not name $package:"
    sed 's/^/    /' "$work/$name.log" | tail -n 15
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "PASSED: a missing build dependency is named by its Debian package" \
  "(${#cases[@]} cases)"
exit $failed
