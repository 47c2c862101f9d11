#!/usr/bin/env bash
# Installs the Debian packages a task needs, once: quiet when nothing is missing.
#
#   scripts/setup.sh run            building and running tolvane (scripts/demo.sh)
#   scripts/setup.sh test           that, and what the tests need (scripts/test.sh)
#   scripts/setup.sh pictures       that, and what scripts/make-pictures.sh needs
#   scripts/setup.sh fresh-debian   what scripts/check-fresh-debian.sh needs
#
# Several sets may be named at once. Packages are installed with apt-get as root, through
# sudo when run by another user; where neither is possible, it prints the one apt-get line
# to run and stops. SETUP_DRY_RUN=1 only prints what it would install.
set -euo pipefail

# Building and running: the compiler, CMake, ncurses (the release program links the static
# tinfo library from libncurses-dev and the static C library from libc6-dev), pkg-config for
# builds with shared libraries, and the JSON writer the program is built with.
run_set=(cmake make g++ libc6-dev libncurses-dev pkg-config rapidjson-dev)

# The tests: GoogleTest, and nlohmann-json to read the JSON back; valgrind for the memcheck
# run; the release's own clang (14 on Debian 12, 19 on Debian 13) with its libFuzzer and
# sanitizer runtime for the fuzz targets ("clang" gives the clang and clang++ commands the
# fuzz preset calls, "libclang-rt-dev" the runtime of that same version, which clang only
# recommends); tmux for the terminal tests; and the tools the packaging and document tests
# call: python3 with jsonschema, mandoc and man for the manual page, lintian and dpkg-dev
# for the Debian package, systemd-analyze, file, nm (binutils), iconv (libc-bin) and
# util-linux.
test_set=(libgtest-dev libgmock-dev nlohmann-json3-dev valgrind clang libclang-rt-dev tmux
  python3 python3-jsonschema mandoc man-db lintian dpkg-dev systemd file binutils libc-bin
  util-linux
  # The web page's tests: headless Chromium shows it (with a monospace font to show it in),
  # gumbo parses the document it built, libpng decodes its screenshots, pdftoppm
  # (poppler-utils) its print; tidy checks the HTML.
  chromium fonts-dejavu-core libgumbo-dev libpng-dev poppler-utils tidy)
# binkd, the BinkleyTerm-style outbound's mailer, for the loopback sessions and its queue
# listing in tests/bso.
test_set+=(binkd)
# The queue for monitoring: promtool (prometheus) checks the metrics text, and Debian's
# node exporter serves it from its textfile folder in tests/format.
test_set+=(prometheus prometheus-node-exporter)
# The slow disk of the Ctrl-C tests and benchmark: a FUSE file system (libfuse3), mounted
# with fusermount3 (fuse3) where the user is not root.
test_set+=(libfuse3-dev fuse3)

# The pictures in the README: ansilove renders ANSI text to PNG; the terminal screen is
# recorded in tmux and converted to code page 437 with iconv; headless Chromium shows the
# web page, in a monospace font.
pictures_set=(ansilove tmux libc-bin chromium fonts-dejavu-core)

fresh_debian_set=(debootstrap git)

usage() {
  echo "usage: scripts/setup.sh run|test|pictures|fresh-debian ..." >&2
  exit 64
}

[ $# -gt 0 ] || usage
wanted=()
for set in "$@"; do
  case $set in
    run) wanted+=("${run_set[@]}") ;;
    test) wanted+=("${run_set[@]}" "${test_set[@]}") ;;
    pictures) wanted+=("${run_set[@]}" "${pictures_set[@]}") ;;
    fresh-debian) wanted+=("${fresh_debian_set[@]}") ;;
    *) usage ;;
  esac
done

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "setup: no dpkg or apt-get here, so nothing is installed; this needs:" \
    "$(printf '%s\n' "${wanted[@]}" | sort -u | tr '\n' ' ')(Debian's names)" >&2
  exit 0
fi

installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
  [[ $status == ii* ]]
}

missing=()
while read -r package; do
  installed "$package" || missing+=("$package")
done < <(printf '%s\n' "${wanted[@]}" | sort -u)
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install --no-install-recommends ${missing[*]}"
if [ -n "${SETUP_DRY_RUN:-}" ]; then
  echo "setup: would run: $install_line"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: install them as root, then run this command again:" >&2
    echo "    apt-get update && $install_line" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0)
if ! "${apt[@]}" update -qq || ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  echo "setup: installing failed; run as root, then this command again:" >&2
  echo "    apt-get update && $install_line" >&2
  exit 1
fi

# Debian's binkd, prometheus and prometheus-node-exporter packages start and enable their
# own daemons. The tests start their own and need none: one that this script brought in is
# stopped and left disabled, so installing the test tools starts no service on the machine.
for daemon in binkd prometheus prometheus-node-exporter; do
  [[ " ${missing[*]} " == *" $daemon "* ]] || continue
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    "${as_root[@]}" systemctl disable --now "$daemon.service" >/dev/null 2>&1 || true
  elif command -v update-rc.d >/dev/null; then
    # No systemd running (a container): its unit is still not to start at the next boot.
    command -v systemctl >/dev/null &&
      { "${as_root[@]}" systemctl disable "$daemon.service" >/dev/null 2>&1 || true; }
    "${as_root[@]}" invoke-rc.d "$daemon" stop >/dev/null 2>&1 || true
    "${as_root[@]}" update-rc.d "$daemon" disable >/dev/null 2>&1 || true
  fi
  echo "setup: $daemon's own daemon is left stopped and disabled (the tests start their own)"
done
