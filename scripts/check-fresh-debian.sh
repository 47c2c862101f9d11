#!/usr/bin/env bash
# Tries the repository as a new user would, on a fresh minimal Debian 12 with nothing
# installed: makes such a root with debootstrap (minbase) in a temporary folder, copies
# the repository in (the files git knows, so no build folder), and runs the README's two
# commands there under chroot: scripts/demo.sh must end with both bulletins, and
# scripts/test.sh must pass. Then it builds the Debian package there, installs it with
# dpkg in a second fresh root and runs the installed program there: tolvane --version,
# man tolvane, and a run on the example configuration.
#
#   scripts/check-fresh-debian.sh [--keep]
#
# Runs as root (debootstrap, chroot and mount need it; through sudo where available) and
# needs the Debian package archive, whose mirror it takes from this machine's apt sources
# (MIRROR and SECURITY_MIRROR override them). It takes about half an hour: the test command
# builds the program four times and fuzzes each target for a minute. Each step's output
# goes to build/fresh-debian/<step>.log. --keep leaves the roots in place afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

keep=
case ${1:-} in
  --keep) keep=1 ;;
  '') ;;
  *) echo "usage: scripts/check-fresh-debian.sh [--keep]" >&2; exit 64 ;;
esac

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
mirror=${MIRROR:-$(apt_source_uri bookworm)}
mirror=${mirror:-http://deb.debian.org/debian}
security=${SECURITY_MIRROR:-$(apt_source_uri bookworm-security)}

logs=$repo/build/fresh-debian
rm -rf "$logs"
mkdir -p "$logs"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tolvane-fresh-debian.XXXXXX")
build_root=$work/build-root
install_root=$work/install-root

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

results=()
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
    results+=("FAILED  $name (exit status $status; build/fresh-debian/$name.log)")
    failures=$((failures + 1))
    tail -n 30 "$logs/$name.log" | sed 's/^/    /'
  fi
  return $status
}

summary() {
  echo
  echo "check-fresh-debian: Debian 12 from $mirror${security:+ and $security}"
  printf '  %s\n' "${results[@]}"
}

make_roots() {
  debootstrap --variant=minbase bookworm "$build_root" "$mirror" || return
  {
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    if [ -n "$security" ]; then echo "deb $security bookworm-security main"; fi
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
  in_root "$install_root" 'MANWIDTH=80 man tolvane' >"$work/man.txt" || return
  head -n 20 "$work/man.txt"
  grep -q 'TOLVANE(1)' "$work/man.txt"
}

run_installed_program() {
  in_root "$install_root" 'mkdir -p /tmp/c/DB/OUT /tmp/c/DB/PKT /tmp/c/BBS &&
    : >/tmp/c/DB/OUT/N-00206Y.001 &&
    cd /tmp && TOL=/usr/share/doc/tolvane/examples/TOLVANE.CFG TOLVANE_DRIVE_C=/tmp/c tolvane &&
    ls -l /tmp/c/BBS/Tolvane.Asc /tmp/c/BBS/Tolvane.Ans'
}

if ! step debootstrap make_roots || ! step copy copy_repository; then
  summary
  exit 1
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
summary
[ $failures -eq 0 ]
