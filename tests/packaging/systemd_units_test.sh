#!/usr/bin/env bash
# systemd-analyze verify accepts the example service and timer without a word, also with
# the service's commented lines for the metrics taken in, and rates the service's
# hardening no worse than "OK".
#
#   systemd_units_test.sh SOURCE_DIR TOLVANE_BINARY
#
# The service starts /usr/bin/tolvane, which verify wants to find executable, so a copy of
# the service that starts TOLVANE_BINARY (the built program) is verified; the units'
# Documentation=man:tolvane(1) is looked up in the source tree's manual page.
# Exit status: 0 passed, 1 failed, 77 skipped (no systemd-analyze).
set -uo pipefail
source_dir=${1:?usage: systemd_units_test.sh SOURCE_DIR TOLVANE_BINARY}
binary=${2:?usage: systemd_units_test.sh SOURCE_DIR TOLVANE_BINARY}

if ! command -v systemd-analyze >/dev/null; then
  echo "SKIPPED: systemd-analyze is not installed"
  exit 77
fi
[ -x "$binary" ] || { echo "FAILED: $binary is not an executable"; exit 1; }
binary=$(realpath "$binary")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/units" "$work/man/man1"
cp "$source_dir/man/tolvane.1" "$work/man/man1/"
cp "$source_dir/examples/systemd/tolvane.timer" "$work/units/"
sed "s|^ExecStart=/usr/bin/tolvane\$|ExecStart=$binary|" \
  "$source_dir/examples/systemd/tolvane.service" >"$work/units/tolvane.service"
if ! grep -qx "ExecStart=$binary" "$work/units/tolvane.service"; then
  echo "FAILED: the service does not start /usr/bin/tolvane"
  exit 1
fi

failed=0
# systemd-analyze verify of the units in folder $1, which $2 names: it reports most faults
# (unknown keys, bad values) as warnings with exit status 0, so any output at all is a
# failure.
verify() {
  local output status
  output=$(cd "$1" && MANPATH=$work/man systemd-analyze verify tolvane.service tolvane.timer 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ -n "$output" ]; then
    echo "FAILED: systemd-analyze verify of $2 (exit status $status):"
    printf '%s\n' "$output"
    failed=1
  fi
}
verify "$work/units" "the units"

# The service with its commented lines for the metrics taken in, as the unit tells.
metrics=$work/metrics/tolvane.service
mkdir -p "$work/metrics"
cp "$work/units/tolvane.timer" "$work/metrics/"
sed -e "/^ExecStart=/d" \
  -e "s|^#ExecStart=/usr/bin/tolvane \(--metrics .*\)\$|ExecStart=$binary \1|" \
  -e "s|^#\(ReadWritePaths=/var/lib/prometheus/node-exporter\)\$|\1|" \
  "$source_dir/examples/systemd/tolvane.service" >"$metrics"
if [ "$(grep -c -e "^ExecStart=$binary --metrics /var/lib/prometheus/node-exporter/" \
  -e '^ReadWritePaths=/var/lib/prometheus/node-exporter$' "$metrics")" != 2 ]; then
  echo "FAILED: the service has no commented lines that write the metrics"
  failed=1
fi
verify "$work/metrics" "the service that writes the metrics"

# The exposure score runs from 0 (locked down) to 10; up to 4.9 systemd calls it "OK".
output=$(systemd-analyze security --offline=true --threshold=49 \
  "$work/units/tolvane.service" 2>&1)
status=$?
if [ $status -ne 0 ]; then
  echo "FAILED: systemd-analyze security (exit status $status; more than 4.9 is too exposed):"
  printf '%s\n' "$output" | tail -n 25
  failed=1
fi

# A oneshot service waits for its start without end unless it is given a timeout.
if ! grep -Eq '^TimeoutStartSec=[1-9]' "$source_dir/examples/systemd/tolvane.service"; then
  echo "FAILED: tolvane.service has no start timeout"
  failed=1
fi

[ $failed -eq 0 ] && echo "PASSED: systemd-analyze accepts tolvane.service and tolvane.timer"
exit $failed
