#!/bin/sh
# Installs into a temporary DESTDIR under /usr/local and checks the tree, the installed shell on a
# short script, and C programs against the installed headers: one built against libkwx through
# pkg-config, one linked with the installed formatted-output objects alone, supplying exactly
# the functions the header's object-build block names, and calls whose arguments do not match
# their format, which the compiler must refuse. Each part goes in as its own component, as the
# package takes them (make_install_test.sh tries the whole install).
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/usr/local
failed=0
fail() {
  printf 'install: %s\n' "$*" >&2
  failed=1
}

for component in shell manual library; do
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done

# What an install puts in the tree, sorted as the C locale sorts.
expected=$(cat "$here/installed_files.txt")
installed=$(cd "$root$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "tree differs:
$installed"
[ -x "$root$prefix/bin/vorn" ] || fail "bin/vorn is not executable"

# The installed shell on a script, in a directory of its own.
work=$root/work
mkdir "$work"
got=$(cd "$work" && printf 'echo hello | cat\nexit 3\n' |
      env -i PATH=/usr/bin:/bin "$root$prefix/bin/vorn") && status=0 || status=$?
want="$work\$ echo hello | cat
hello
$work\$ exit 3
exit"
[ "$got" = "$want" ] || fail "the installed vorn printed:
$got"
[ "$status" = 3 ] || fail "the installed vorn ended with status $status"

# The pkg-config file names the prefix; the sysroot puts DESTDIR in front of its paths.
flags=$(PKG_CONFIG_PATH=$root$prefix/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root \
        pkg-config --cflags --libs libkwx)
grep -qx "prefix=$prefix" "$root$prefix/lib/pkgconfig/libkwx.pc" || fail "libkwx.pc: wrong prefix"
# shellcheck disable=SC2086 # the flags are words
cc -Wall -Wextra -Werror -o "$root/uses_libkwx" "$here/uses_libkwx.c" $flags
got=$("$root/uses_libkwx") || fail "uses_libkwx failed"
[ "$got" = "3 words, one+three, ff, no line" ] || fail "uses_libkwx printed: $got"

include=$root$prefix/include
objects=$root$prefix/lib/libkwx/objects
cc -Wall -Wextra -Werror -I"$include" -I"$here/../objects" -c -o "$root/uses_objects.o" \
   "$here/uses_objects.c"
cc -o "$root/uses_objects" "$root/uses_objects.o" "$objects"/*.o
got=$("$root/uses_objects") || fail "uses_objects failed"
[ "$got" = "text -42 42 ff FF c (nil) %" ] || fail "uses_objects printed: $got"

# What the objects leave to their program, what the header's object-build block declares, and
# what the program defines besides main: one and the same set of functions.
symbols() {
  kind=$1
  shift
  nm "$@" | awk -v kind="$kind" 'NF >= 2 && $(NF - 1) == kind { print $NF }' | LC_ALL=C sort -u
}
symbols T "$objects"/*.o >"$root/defined"
left=$(symbols U "$objects"/*.o | LC_ALL=C comm -23 - "$root/defined")
declared=$(awk '/^#ifdef KWX_OBJECT_BUILD/ { inside = 1; next } /^#(else|endif)/ { inside = 0 }
                inside && /^[a-z_].*\);$/ { sub(/\(.*/, ""); sub(/.*[ *]/, ""); print }' \
           "$include/libkwx/printf/kw_printf.h" | LC_ALL=C sort -u)
supplied=$(symbols T "$root/uses_objects.o" | grep -vx main)
[ "$left" = "$declared" ] || fail "the objects need:
$left
the header's object-build block declares:
$declared"
[ "$supplied" = "$declared" ] || fail "uses_objects supplies:
$supplied"

# The front ends carry printf's format attribute: a mismatched argument is an error under
# -Wall -Werror, with the compiler's format warning.
for call in 'kw_printf("%d\n", "text")' 'kw_dprintf(2, "%s\n", 42)' 'kw_eprintf("%c%u\n", "c", 1u)'; do
  printf '#include "libkwx/printf/kw_printf.h"\nint main(void) { return %s; }\n' "$call" \
    >"$root/mismatch.c"
  if cc -Wall -Werror -I"$include" -c -o "$root/mismatch.o" "$root/mismatch.c" \
       2>"$root/mismatch.err"; then
    fail "no warning for $call"
  elif ! grep -Eq '\[-W(error=)?format' "$root/mismatch.err"; then
    fail "$call: $(cat "$root/mismatch.err")"
  fi
done

exit $failed
