#!/usr/bin/env bash
# Tries the repository as a new user would, on a fresh minimal Debian 12 (bookworm) and
# Debian 13 (trixie) with nothing installed: makes such a root with debootstrap (minbase)
# in a temporary folder, copies the repository in (the files git knows, so no build
# folder), and runs the README's two commands there under chroot: scripts/demo.sh must
# end with both bulletins, and scripts/test.sh must pass. Then it builds the Debian
# package there, installs it with dpkg in a second fresh root of the same release and runs
# the installed program there: tolvane --version, man tolvane, and a run on the example
# configuration.
#
#   scripts/check-fresh-debian.sh [bookworm|trixie|all] [--keep]
#
# all, the default, checks bookworm and then trixie. Runs as root (debootstrap, chroot and
# mount need it; through sudo where available) and needs the Debian package archive, whose
# mirror it takes from this machine's apt sources (MIRROR and SECURITY_MIRROR override
# them). It takes about half an hour for each release: the test command builds the program
# four times and fuzzes each target for a minute. Each step's output goes to
# build/fresh-debian/<release>/<step>.log, its summary to summary.txt there. --keep leaves
# the roots in place afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

usage() {
  echo "usage: scripts/check-fresh-debian.sh [bookworm|trixie|all] [--keep]" >&2
  exit 64
}
keep=
suites=()
for argument in "$@"; do
  case $argument in
    --keep) keep=1 ;;
    bookworm | trixie) suites+=("$argument") ;;
    all) suites+=(bookworm trixie) ;;
    *) usage ;;
  esac
done
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie)

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then exec sudo -- "$0" "$@"; fi
  echo "check-fresh-debian: debootstrap, chroot and mount need root: run this as root" >&2
  exit 1
fi
scripts/setup.sh fresh-debian

# The first URI of an enabled apt source of this machine for the suite $1 (one-line
# sources.list files and deb822 .sources files).
apt_source_uri() {
  local suite=$1
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -E 's/\[[^]]*\]//' |
      awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }'
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -e "$file" ] || continue
      awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" } {
        types = uris = suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = " " substr($i, 7) " "
          else if ($i ~ /^URIs:/) uris = substr($i, 6)
          else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
          else if ($i ~ /^Enabled:/) enabled = substr($i, 9)
        }
        gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites)
        if (enabled !~ /no/ && types ~ / deb / && suites ~ " " suite " ") {
          split(uris, list, " "); for (j in list) if (list[j] != "") { print list[j]; break }
        }
      }' "$file"
    done
    # sed reads to the end: a writer that head cut off would fail the pipeline (pipefail).
  } | sed -n 1p
}
# One archive serves every release: the mirror of the checked release where this machine
# has one, else the one of any release it has.
archive_uri() {
  local suffix=$1 suite uri
  for suite in "${suites[@]}" bookworm trixie; do
    uri=$(apt_source_uri "$suite$suffix")
    if [ -n "$uri" ]; then
      echo "$uri"
      return
    fi
  done
}
mirror=${MIRROR:-$(archive_uri '')}
mirror=${mirror:-http://deb.debian.org/debian}
security=${SECURITY_MIRROR:-$(archive_uri -security)}

logs_top=$repo/build/fresh-debian
for suite in "${suites[@]}"; do rm -rf "${logs_top:?}/$suite"; done
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tolvane-fresh-debian.XXXXXX")

# Ends what still runs inside the roots (a test's leftover tmux server, say), takes every
# mount under the work folder down, and removes the folder only when nothing is mounted
# there any more.
mounts_under_work() {
  awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
cleanup() {
  local proc root mount
  for proc in /proc/[0-9]*; do
    root=$(readlink "$proc/root" 2>/dev/null) || continue
    if [[ $root == "$work"/* ]]; then kill -KILL "${proc#/proc/}" 2>/dev/null || true; fi
  done
  for mount in $(mounts_under_work); do
    umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
  if [ -n "$(mounts_under_work)" ]; then
    echo "check-fresh-debian: still mounted under $work, left in place:" >&2
    mounts_under_work >&2
  elif [ -n "$keep" ]; then
    echo "check-fresh-debian: the roots are kept in $work"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

mount_system() {
  local root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
}

# Runs a command line in a root, as a login of root there would: a clean environment,
# no terminal and no standard input.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "$*" </dev/null
}

failures=0
# step NAME COMMAND...: runs the command with its output in NAME.log; records the result.
# (The steps' functions run in a condition, where set -e does not act: they test each
# command themselves.)
step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    results+=("passed  $name ($((SECONDS - start)) s)")
  else
    results+=("FAILED  $name (exit status $status; build/fresh-debian/$suite/$name.log)")
    failures=$((failures + 1))
    tail -n 30 "$logs/$name.log" | sed 's/^/    /'
  fi
  return $status
}

release_name() {
  case $1 in
    bookworm) echo "Debian 12" ;;
    trixie) echo "Debian 13" ;;
  esac
}

summary() {
  echo
  echo "check-fresh-debian: $(release_name "$suite") ($suite) from $mirror${security:+ and $security}"
  printf '  %s\n' "${results[@]}"
}

make_roots() {
  debootstrap --variant=minbase "$suite" "$build_root" "$mirror" || return
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    if [ -n "$security" ]; then echo "deb $security $suite-security main"; fi
  } >"$build_root/etc/apt/sources.list" || return
  cp -L /etc/resolv.conf "$build_root/etc/resolv.conf" || return
  cp -a "$build_root" "$install_root"
}

copy_repository() {
  mkdir -p "$build_root/root/tolvane" || return
  git -C "$repo" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar -C "$repo" --null -T - -cf - | tar -C "$build_root/root/tolvane" -xf -
}

run_demo() {
  in_root "$build_root" 'cd /root/tolvane && scripts/demo.sh' || return
  for bulletin in Tolvane.Asc Tolvane.Ans; do
    if [ ! -s "$build_root/root/tolvane/build/demo/drive-c/BBS/$bulletin" ]; then
      echo "scripts/demo.sh left no $bulletin"
      return 1
    fi
  done
  echo "both bulletins written"
}

build_package() {
  in_root "$build_root" 'cd /root/tolvane && cmake --preset release >/dev/null &&
    cmake --build --preset release -j2 >/dev/null && rm -rf /root/deb &&
    cd build/release && cpack -G DEB -B /root/deb && ls /root/deb/*.deb &&
    lintian /root/deb/*.deb 2>&1 | grep -v "running with root privileges" | tee /root/lintian.txt &&
    ! grep -q "^E: " /root/lintian.txt'
}

install_package() {
  local deb
  deb=$(ls "$build_root"/root/deb/tolvane_*.deb) || return
  cp "$deb" "$install_root/root/" || return
  in_root "$install_root" 'apt-get -q update && DEBIAN_FRONTEND=noninteractive \
    apt-get -q install -y --no-install-recommends man-db && dpkg -i /root/tolvane_*.deb'
}

# Wants exit status 0 and the name and the package's upstream version in the output.
run_installed_version() {
  local output status=0 version
  version=$(sed -n '1s/^tolvane (\([^)-]*\).*/\1/p' packaging/changelog)
  output=$(in_root "$install_root" 'cd /tmp && tolvane --version' 2>&1) || status=$?
  printf '%s\n' "$output"
  echo "tolvane --version: exit status $status (wanted: 0, and \"tolvane\" and $version shown)"
  [ $status -eq 0 ] && grep -qi 'tolvane' <<<"$output" && grep -qF "$version" <<<"$output"
}

run_installed_man() {
  in_root "$install_root" 'MANWIDTH=80 man tolvane' >"$work/$suite/man.txt" || return
  head -n 20 "$work/$suite/man.txt"
  grep -q 'TOLVANE(1)' "$work/$suite/man.txt"
}

run_installed_program() {
  in_root "$install_root" 'mkdir -p /tmp/c/DB/OUT /tmp/c/DB/PKT /tmp/c/BBS &&
    : >/tmp/c/DB/OUT/N-00206Y.001 &&
    cd /tmp && TOL=/usr/share/doc/tolvane/examples/TOLVANE.CFG TOLVANE_DRIVE_C=/tmp/c tolvane &&
    ls -l /tmp/c/BBS/Tolvane.Asc /tmp/c/BBS/Tolvane.Ans'
}

# Every step on a fresh pair of roots of the release $suite.
check_suite() {
  echo "== $(release_name "$suite") ($suite)"
  build_root=$work/$suite/build-root
  install_root=$work/$suite/install-root
  logs=$logs_top/$suite
  mkdir -p "$logs" "$work/$suite"
  results=()
  if ! step debootstrap make_roots || ! step copy copy_repository; then
    return 0
  fi
  mount_system "$build_root"
  mount_system "$install_root"
  step demo run_demo || true
  step test in_root "$build_root" 'cd /root/tolvane && scripts/test.sh' || true
  if step package build_package; then
    if step install install_package; then
      step installed-version run_installed_version || true
      step installed-man run_installed_man || true
      step installed-run run_installed_program || true
    fi
  fi
}

for suite in "${suites[@]}"; do
  check_suite
  summary >"$logs_top/$suite/summary.txt"
done
for suite in "${suites[@]}"; do cat "$logs_top/$suite/summary.txt"; done
[ $failures -eq 0 ]
