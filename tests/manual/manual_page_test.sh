#!/bin/sh
# The manual page is clean roff for mandoc, it is the page of this version, and it names each of
# the seven built-ins in its BUILT-IN COMMANDS section and each status of the table in its EXIT
# STATUS section.
set -eu
page=$1
version=$2
failed=0

mandoc -Tlint -Wstyle "$page" || failed=1
grep -Eq "^\.TH VORN 1 [0-9-]+ \"vorn $version\" " "$page" || {
  echo "manual page: not the page of vorn $version" >&2
  failed=1
}

# The page as a reader sees it, without the overstrike of bold and underlined text.
text=$(mandoc -Tascii "$page" | sed 's/.\x08//g')
section() {
  printf '%s\n' "$text" | awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name) } inside'
}
# Each entry starts a line of its section, indented, followed by a space or the end of the line.
expect_entries() {
  body=$(section "$1")
  shift
  for entry in "$@"; do
    if ! printf '%s\n' "$body" | grep -Eq "^ +$entry( |\$)"; then
      echo "manual page: no entry for $entry" >&2
      failed=1
    fi
  done
}
expect_entries "BUILT-IN COMMANDS" echo pwd cd export unset env exit
expect_entries "EXIT STATUS" 0 0-255 1 2 126 127 130 131
exit $failed
