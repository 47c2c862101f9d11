#!/usr/bin/env bash
# cmake --install of a build puts each file in its place and nothing else: the program in
# bin/, the manual page in share/man/man1/ and the documentation and examples in
# share/doc/tolvane/, compressed the way Debian wants where Debian wants it. (The lintian
# overrides are the package's alone.)
#
#   install_test.sh SOURCE_DIR BUILD_DIR
#
# BUILD_DIR must be built (all targets). Exit status: 0 passed, 1 failed.
set -uo pipefail
source_dir=${1:?usage: install_test.sh SOURCE_DIR BUILD_DIR}
build_dir=${2:?usage: install_test.sh SOURCE_DIR BUILD_DIR}

stage=$(mktemp -d)
chmod 0755 "$stage"
trap 'rm -rf "$stage"' EXIT
if ! output=$(cmake --install "$build_dir" --prefix "$stage/usr" 2>&1); then
  printf '%s\n' "$output"
  echo "FAILED: cmake --install $build_dir"
  exit 1
fi

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

doc=usr/share/doc/tolvane
expected="usr/bin/tolvane
usr/share/man/man1/tolvane.1.gz
$doc/copyright
$doc/changelog.Debian.gz
$doc/json.md
$doc/tolvane-queue.schema.json
$doc/examples/TOLVANE.CFG
$doc/examples/tolvane.service
$doc/examples/tolvane.timer
$doc/examples/tolvane.crontab"
installed=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
differences=$(diff <(printf '%s\n' "$expected" | sort) <(printf '%s\n' "$installed"))
[ -z "$differences" ] || fail "installed files differ from the expected ones (< expected, > installed):
$differences"

# Modes: the program 0755, everything else 0644, directories 0755.
odd_modes=$(cd "$stage" && find . \( -type d ! -perm 0755 \) -o \
  \( -type f ! -path ./usr/bin/tolvane ! -perm 0644 \) -o \( -path ./usr/bin/tolvane ! -perm 0755 \))
[ -z "$odd_modes" ] || fail "unexpected modes: $odd_modes"

# The installed program is the program: a run with no configuration file says so, as a
# run does, and ends with DOS error 2.
empty=$(mktemp -d -p "$stage")
run_output=$(cd "$empty" && env -u TOL "$stage/usr/bin/tolvane" </dev/null 2>&1)
run_status=$?
if [ $run_status -ne 2 ] || [[ $run_output != *"Problem Locating/Using Config File"* ]]; then
  fail "the installed program, run without a configuration file, ended with $run_status: $run_output"
fi

# Compressed as gzip -9n does: the same bytes again from the same text. (cmp stops at the
# first difference; the decompressor is not in a pipeline, so that its SIGPIPE then cannot
# count under pipefail.)
check_gzip() {
  local installed=$1 source=$2
  if ! cmp -s <(zcat "$installed") "$source"; then
    fail "$installed does not hold $source"
  elif ! cmp -s <(gzip -9nc "$source") "$installed"; then
    fail "$installed is not compressed by gzip -9n"
  fi
}
check_gzip "$stage/usr/share/man/man1/tolvane.1.gz" "$source_dir/man/tolvane.1"
check_gzip "$stage/$doc/changelog.Debian.gz" "$source_dir/packaging/changelog"

for pair in TOLVANE.CFG:demo/TOLVANE.CFG tolvane.service:systemd/tolvane.service \
  tolvane.timer:systemd/tolvane.timer tolvane.crontab:cron/tolvane.crontab; do
  cmp -s "$stage/$doc/examples/${pair%%:*}" "$source_dir/examples/${pair#*:}" ||
    fail "$doc/examples/${pair%%:*} is not examples/${pair#*:}"
done

# The copyright file in Debian's format carries LICENSE: its holder, and its notice with
# the format's indentation taken off.
copyright=$stage/$doc/copyright
[ "$(head -n 1 "$copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  fail "the copyright file does not name Debian's format"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qx "Copyright: $holder" "$copyright" || fail "the copyright file does not name \"$holder\""
notice=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
diff <(printf '%s\n' "$notice") <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE") >/dev/null ||
  fail "the licence text of the copyright file is not the one of LICENSE"

[ $failed -eq 0 ] && echo "PASSED: cmake --install"
exit $failed
