#!/usr/bin/env bash
# Builds tolvane and runs it on an example system: drive C: of the configuration is made
# afresh each time. Missing Debian packages are installed first (scripts/setup.sh).
#
#   scripts/demo.sh        the D'Bridge system in examples/demo, drive C: build/demo/drive-c
#   scripts/demo.sh bso    the binkd/husky system in examples/bso-demo, whose outbounds are
#                          BinkleyTerm-style; drive C: build/demo-bso/drive-c
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  '') example=demo demo_dir=demo ;;
  bso) example=bso-demo demo_dir=demo-bso ;;
  *) echo "usage: scripts/demo.sh [bso]" >&2; exit 64 ;;
esac
scripts/setup.sh run
root=$PWD

# Building the program needs no test framework: a first configuration leaves the tests
# out; scripts/test.sh turns them on.
configure=()
[ -e build/release/CMakeCache.txt ] || configure+=(-DTOLVANE_TESTS=OFF)
cmake --preset release "${configure[@]}" >/dev/null
cmake --build --preset release -j"$(nproc 2>/dev/null || echo 2)" --target tolvane >/dev/null

demo=$root/build/$demo_dir
rm -rf "$demo"
mkdir -p "$demo/drive-c/BBS"
if [ "$example" = demo ]; then
  mkdir -p "$demo/drive-c/DB/OUT" "$demo/drive-c/DB/PKT"
  if [ -x examples/demo/make-outbound.sh ]; then examples/demo/make-outbound.sh "$demo/drive-c/DB"; fi
else
  examples/bso-demo/make-outbound.sh "$demo/drive-c"
fi

status=0
TOL=$root/examples/$example/TOLVANE.CFG TOLVANE_DRIVE_C=$demo/drive-c \
  "$root/build/release/src/tolvane" || status=$?
echo "tolvane ended with exit code $status"
for f in "$demo"/drive-c/BBS/Tolvane.*; do
  [ -e "$f" ] && echo "bulletin: $f ($(wc -c <"$f") bytes)"
done
# The plain bulletin as a BBS caller sees it (code page 437 shown as UTF-8).
plain=$demo/drive-c/BBS/Tolvane.Asc
if [ -e "$plain" ] && command -v iconv >/dev/null; then
  echo
  iconv -f CP437 -t UTF-8 "$plain" | tr -d '\r\001'
  echo
fi
exit "$status"
