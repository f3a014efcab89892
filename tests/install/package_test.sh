#!/bin/sh
# Builds the Debian package into a temporary directory and checks its control fields, its
# maintainer scripts and its contents; installing it is left to people.
set -eu
build=$1
version=$2
page=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
fail() {
  echo "package: $*" >&2
  failed=1
}

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$out/vorn_${version}_$arch.deb
[ -f "$deb" ] || { echo "package: no $deb" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vorn ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = shells ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# Computed from the program's shared libraries, whatever they are; the C library always.
field Depends | grep -q '^libc6 (>= ' || fail "Depends: $(field Depends)"
dpkg-deb --info "$deb" | grep -Eq '^ +[0-9]+ bytes, +[0-9]+ lines +\* +postinst ' ||
  fail "no executable postinst"
dpkg-deb --info "$deb" | grep -Eq '^ +[0-9]+ bytes, +[0-9]+ lines +\* +postrm ' ||
  fail "no executable postrm"

control=$out/control
dpkg-deb --control "$deb" "$control"
grep -q '^  configure) add-shell /usr/bin/vorn ;;$' "$control/postinst" || fail "postinst: no add-shell"
grep -q 'remove | purge | abort-install) remove-shell /usr/bin/vorn ;;$' "$control/postrm" ||
  fail "postrm: no remove-shell"
for script in postinst postrm; do sh -n "$control/$script" || fail "$script: not sh"; done

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
want="./usr/bin/vorn
./usr/share/doc/vorn/copyright
./usr/share/man/man1/vorn.1.gz"
[ "$files" = "$want" ] || fail "contents differ:
$files"

tree=$out/tree
dpkg-deb --extract "$deb" "$tree"
gzip -dc "$tree/usr/share/man/man1/vorn.1.gz" | cmp -s - "$page" || fail "vorn.1.gz is not the page"
grep -q '^License: GPL-3.0-or-later$' "$tree/usr/share/doc/vorn/copyright" ||
  fail "copyright: no GPL-3.0-or-later"
# Stripped, as Debian wants a program.
if readelf -S "$tree/usr/bin/vorn" | grep -q '\.debug_info'; then fail "vorn is not stripped"; fi
exit $failed
