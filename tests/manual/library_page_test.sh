#!/bin/sh
# The manual page libkwx(3) is clean roff for mandoc and the page of this version; its SYNOPSIS
# holds every declaration of the headers as installed, word for word, and THE TEN OBJECTS every
# function that the header's object-build block asks a program to supply; each function is
# described after the SYNOPSIS, and each conversion character of either build has its entry.
set -eu
page=$1
version=$2
build=$3
source=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() {
  echo "library page: $*" >&2
  failed=1
}

mandoc -Tlint -Wstyle "$page" || failed=1
grep -Eq "^\.TH LIBKWX 3 [0-9-]+ \"libkwx $version\" " "$page" ||
  fail "not the page of libkwx $version"

DESTDIR=$root cmake --install "$build" --prefix /usr --component library >/dev/null
headers=$(find "$root/usr/include/libkwx" -name '*.h' | LC_ALL=C sort)
[ -n "$headers" ] || fail "no header installed"

# Each declaration of the headers on one line, "object " before those of the object-build block,
# "library " before the others; the attribute macro is the compiler's, not the reader's.
# shellcheck disable=SC2086 # the headers are words
declarations=$(awk '
  /^#ifdef KWX_OBJECT_BUILD/ { object = 1; next }
  /^#(else|endif)/ { object = 0; next }
  /^[a-z_].*[a-z_0-9]\(.*\)[^()]*;$/ && !/^typedef/ {
    sub(/ KWX_PRINTF_FORMAT\([^)]*\)/, "")
    print (object ? "object " : "library ") $0
  }' $headers)
[ -n "$declarations" ] || fail "no declaration found in the headers"

# The page as a reader sees it, without the overstrike of bold and underlined text.
text=$(mandoc -Tascii "$page" | sed 's/.\x08//g')
section() {
  printf '%s\n' "$text" | awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name) } inside'
}
synopsis=$(section SYNOPSIS)
objects=$(section "THE TEN OBJECTS")
described=$(printf '%s\n' "$text" | awk '/^[A-Z]/ { after = ($0 != "NAME" && $0 != "SYNOPSIS") } after')

printf '%s\n' "$declarations" | {
  missing=0
  while read -r where declaration; do
    name=$(printf '%s\n' "$declaration" | sed 's/(.*//; s/.*[ *]//')
    if [ "$where" = object ]; then shown=$objects; else shown=$synopsis; fi
    if ! printf '%s\n' "$shown" | grep -Fqx "       $declaration"; then
      echo "library page: not shown as declared: $declaration" >&2
      missing=1
    fi
    if ! printf '%s\n' "$described" | grep -Fq "$name("; then
      echo "library page: $name is not described" >&2
      missing=1
    fi
  done
  exit $missing
} || failed=1

# The conversion characters of both builds, as the formatted-output units define them.
sets=$(sed -n 's/.*kw_conversion_set\[\] = "\(.*\)";/\1/p' "$source/libkwx/printf/kw_writer.h")
[ -n "$sets" ] || fail "no conversion set found"
conversions=$(section "FORMATTED OUTPUT" |
              awk '/^   [A-Z]/ { inside = ($0 == "   Conversions") } inside')
for c in $(printf '%s' "$sets" | fold -w1 | LC_ALL=C sort -u); do
  printf '%s\n' "$conversions" | grep -Eq "^       %$c( |\$)" || fail "no entry for %$c"
done
exit $failed
