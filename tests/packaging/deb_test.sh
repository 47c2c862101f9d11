#!/usr/bin/env bash
# cpack -G DEB makes tolvane_<version>-<release>_<arch>.deb of the install rules' files,
# with dependencies that fit how the program is linked, and lintian finds no error in it.
#
#   deb_test.sh SOURCE_DIR BUILD_DIR
#
# BUILD_DIR must be built (all targets). Exit status: 0 passed, 1 failed, 77 skipped (no
# cpack, dpkg-deb or lintian).
set -uo pipefail
source_dir=${1:?usage: deb_test.sh SOURCE_DIR BUILD_DIR}
build_dir=${2:?usage: deb_test.sh SOURCE_DIR BUILD_DIR}

for tool in cpack dpkg-deb dpkg lintian file; do
  if ! command -v $tool >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! output=$(cd "$build_dir" && cpack -G DEB -B "$work" 2>&1); then
  printf '%s\n' "$output"
  echo "FAILED: cpack -G DEB"
  exit 1
fi

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

version=$(sed -n '1s/^tolvane (\([^)]*\)).*/\1/p' "$source_dir/packaging/changelog")
name=tolvane_${version}_$(dpkg --print-architecture).deb
deb=$work/$name
if [ ! -f "$deb" ]; then
  echo "FAILED: no $name; cpack made: $(cd "$work" && ls -- *.deb 2>/dev/null)"
  exit 1
fi
[ "$(dpkg-deb -f "$deb" Package)" = tolvane ] || fail "the package is not named tolvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the version is not $version"

# The program decides the dependencies: none when it is one static executable, the
# shared libraries' packages when it is linked with them.
dpkg-deb -x "$deb" "$work/root"
depends=$(dpkg-deb -f "$deb" Depends)
if [[ $(file -L "$work/root/usr/bin/tolvane") == *static* ]]; then
  [ -z "$depends" ] || fail "the static program's package depends on: $depends"
else
  [[ $depends == *libc6* ]] || fail "the dynamically linked program's package depends on: '$depends'"
fi

files=$(cd "$work/root" && find . -type f | sed 's|^\./||' | sort)
expected="usr/bin/tolvane
usr/share/doc/tolvane/changelog.Debian.gz
usr/share/doc/tolvane/copyright
usr/share/doc/tolvane/examples/TOLVANE.CFG
usr/share/doc/tolvane/examples/tolvane.crontab
usr/share/doc/tolvane/examples/tolvane.service
usr/share/doc/tolvane/examples/tolvane.timer
usr/share/doc/tolvane/json.md
usr/share/doc/tolvane/tolvane-queue.schema.json
usr/share/lintian/overrides/tolvane
usr/share/man/man1/tolvane.1.gz"
[ "$files" = "$expected" ] || fail "the package holds other files (< expected, > packaged):
$(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$files"))"

cmp -s "$work/root/usr/share/lintian/overrides/tolvane" "$source_dir/packaging/lintian-overrides" ||
  fail "the package's lintian overrides are not packaging/lintian-overrides"

lintian_output=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges')
# A here-string: grep -q stops at the first match, and a writer piped into it could die
# of SIGPIPE and, under pipefail, turn the match into a miss.
if grep -q '^E: ' <<<"$lintian_output"; then
  fail "lintian reports errors:
$lintian_output"
fi

[ $failed -eq 0 ] && echo "PASSED: $name${lintian_output:+ (lintian: $(printf '%s\n' "$lintian_output" | wc -l) other notes)}"
exit $failed
