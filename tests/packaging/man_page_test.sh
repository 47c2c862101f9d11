#!/usr/bin/env bash
# The manual page passes mandoc's lint, man shows it without a warning, and it documents
# every exit status, environment variable and configuration keyword the README lists.
#
#   man_page_test.sh SOURCE_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (no mandoc or no man).
set -uo pipefail
source_dir=${1:?usage: man_page_test.sh SOURCE_DIR}
page=$source_dir/man/tolvane.1
readme=$source_dir/README.md

for tool in mandoc man; do
  if ! command -v $tool >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Whether another manual that the page refers to (crontab(5), say) is installed, and
# mandoc's database of them, depend on the machine, not on the page: those two kinds of
# message are left out.
lint=$(mandoc -T lint "$page" 2>&1 | grep -v -e 'referenced manual not found' -e 'mandoc\.db')
[ -z "$lint" ] || fail "mandoc -T lint: $lint"

rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"${TMPDIR:-/tmp}/man_page_test.$$")
status=$?
warnings=$(cat "${TMPDIR:-/tmp}/man_page_test.$$")
rm -f "${TMPDIR:-/tmp}/man_page_test.$$"
[ $status -eq 0 ] || fail "man -l ended with exit status $status"
[ -z "$warnings" ] || fail "man -l warned: $warnings"
plain=$(printf '%s\n' "$rendered" | sed 's/.\x08//g')
# Texts are searched as here-strings, never piped into grep -q: grep stops at the first
# match, and under pipefail the writer that it leaves behind (killed by SIGPIPE) would
# fail the check.
grep -q '^NAME' <<<"$plain" || fail "man -l shows no NAME section"

# The lines of one section of the page as man shows it.
section() { printf '%s\n' "$plain" | sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p"; }
# The indentation of a section's text and of a list's tags: 5 columns with groff 1.22
# (Debian 12), 7 with groff 1.23 (Debian 13); taken from the NAME line.
indent=$(sed -n '/^NAME$/{n;s/[^ ].*//;p;q;}' <<<"$plain")
[ -n "$indent" ] || fail "man -l shows the NAME line unindented"

# A column of one of the README's tables, found by its heading row.
readme_column() {
  sed -n "/^| $1 |/,/^\$/p" "$readme" | tail -n +3 | cut -d'|' -f2
}

exit_section=$(section 'EXIT STATUS')
while read -r cell; do
  # Cells of numbers only; "the DOS error number" is a row of its own.
  [[ $cell =~ ^[0-9]+(,\ [0-9]+)*$ ]] || continue
  for code in ${cell//,/ }; do
    grep -qE "^$indent([0-9]+, )*$code(,|\$| )" <<<"$exit_section" ||
      fail "exit status $code of the README is not in EXIT STATUS"
  done
done < <(readme_column 'exit code')
grep -qE "^${indent}64( |\$)" <<<"$exit_section" || fail "exit status 64 is not in EXIT STATUS"

environment_section=$(section 'ENVIRONMENT')
for variable in $(readme_column 'variable' | grep -o '[A-Z_]\+[A-Z]' | sort -u) NO_COLOR; do
  grep -qw -- "$variable" <<<"$environment_section" ||
    fail "environment variable $variable is not in ENVIRONMENT"
done

for keyword in $(readme_column 'keyword' | grep -o '[A-Z]\{4,\}' | sort -u); do
  grep -qE "^$indent([A-Z]+, )*$keyword(,|\$| )" <<<"$plain" ||
    fail "configuration keyword $keyword is not described"
done

[ $failed -eq 0 ] && echo "PASSED: the manual page"
exit $failed
