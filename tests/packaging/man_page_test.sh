#!/usr/bin/env bash
# The manual page passes mandoc's lint, man shows it without a warning, it documents
# every exit status, environment variable and configuration keyword the README lists, and
# every message it quotes is one the program prints.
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

# The program's texts: the contents of the string literals of its sources.
literals=$(find "$source_dir/src" \( -name '*.cpp' -o -name '*.h' \) -exec cat {} + |
  sed -e "s/'\\\\.'//g" -e "s/'[^'\\\\]'//g" | grep -oE '"([^"\\]|\\.)*"' |
  sed -e 's/^"//' -e 's/"$//' -e 's/\\\\/\\/g')
is_literal() { grep -qxF -- "$1" <<<"$literals"; }

# Messages the page shows with a value of its own in them: the pieces the program writes
# one after the other, a {value} among them. Every one must be on the page.
composed=(
  ' IO Error |{101}| Detected - ABORTING !!!!!'
  ' Error In Config File At Line No: |{3}| - Item : |MYNODE nn'
  ' Cannot Read |{/var/spool/ftn/outb/00fa0064.flo}| : |File Access Denied'
)
declare -A composed_seen=()
check_message() {
  local message=$1 entry pieces piece
  is_literal "$message" && return
  for entry in "${composed[@]}"; do
    pieces=${entry//|/}
    pieces=${pieces//[\{\}]/}
    [ "$pieces" = "$message" ] || continue
    composed_seen[$entry]=1
    IFS='|' read -r -a pieces <<<"$entry"
    for piece in "${pieces[@]}"; do
      [[ $piece == \{*\} ]] || is_literal "$piece" ||
        fail "the program has no text '$piece' of the quoted message '$message'"
    done
    return
  done
  fail "the program never prints the quoted message '$message'"
}

# The page as text on one line, the words of a quotation whole however it is broken.
text=$(mandoc -T ascii "$page" | sed 's/.\x08//g' | tr -s '\n ' '  ')
quoted=$(grep -oE '"[^"]*"' <<<"$text" | sed -e 's/^"//' -e 's/"$//')
[ -n "$quoted" ] || fail "no quoted message found on the page"
while read -r message; do check_message "$message"; done <<<"$quoted"
# The messages in its literal displays, each a line that begins with one blank, as the
# program's do.
displayed=$(sed -n '/^\.Bd -literal/,/^\.Ed/p' "$page" | grep -E '^ [^ ]' |
  sed -e 's/\\e/\\/g' -e 's/\\&//g' -e 's/\\-/-/g')
[ -n "$displayed" ] || fail "no message found in the page's displays"
while IFS= read -r message; do check_message "$message"; done <<<"$displayed"
for entry in "${composed[@]}"; do
  [ -n "${composed_seen[$entry]:-}" ] || fail "the page no longer shows '$entry'"
done
# The DOS errors that the exit status names, each with the program's text for it.
errors=$(grep -oE 'failed: ([0-9]+ [A-Z][A-Za-z ]+, )+[0-9]+ [A-Z][A-Za-z ]+\.' <<<"$text")
[ -n "$errors" ] || fail "no list of DOS errors found in EXIT STATUS"
while read -r code name; do
  grep -rqE "\{$code, \"$name\"\}" "$source_dir/src" ||
    fail "the program has no text '$name' for DOS error $code"
done < <(sed -e 's/^failed: //' -e 's/\.$//' <<<"$errors" | tr ',' '\n')

[ $failed -eq 0 ] && echo "PASSED: the manual page"
exit $failed
