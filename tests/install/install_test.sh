#!/bin/sh
# Installs into a temporary DESTDIR under /usr/local and checks the tree, the installed shell on a
# short script, and two C programs: one built against libkwx through pkg-config, one linked with
# the installed formatted-output objects alone. Each part goes in as its own component, so the
# build's install_manifest.txt, which uninstall reads, stays as the last real install left it.
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/usr/local
failed=0
fail() {
  echo "install: $*" >&2
  failed=1
}

for component in shell manual library; do
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done

expected="bin/vorn
include/libkwx/extra/extra.h
include/libkwx/gnl/get_next_line.h
include/libkwx/libkw/libkw.h
include/libkwx/libkw/list.h
include/libkwx/printf/kw_printf.h
lib/libkwx.a
lib/libkwx/objects/kw_dprintX.o
lib/libkwx/objects/kw_dprintarg.o
lib/libkwx/objects/kw_dprintflag.o
lib/libkwx/objects/kw_dprintl_base.o
lib/libkwx/objects/kw_dprintptr.o
lib/libkwx/objects/kw_dprintul.o
lib/libkwx/objects/kw_dprintul_base.o
lib/libkwx/objects/kw_isarg.o
lib/libkwx/objects/kw_skipflag.o
lib/libkwx/objects/kw_vdprintf.o
lib/pkgconfig/libkwx.pc
share/man/man1/vorn.1"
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

cc -Wall -Wextra -Werror -I"$root$prefix/include" -I"$here/../objects" -o "$root/uses_objects" \
   "$here/uses_objects.c" "$root$prefix"/lib/libkwx/objects/*.o
got=$("$root/uses_objects") || fail "uses_objects failed"
[ "$got" = "text -42 42 ff FF c (nil) %" ] || fail "uses_objects printed: $got"

exit $failed
