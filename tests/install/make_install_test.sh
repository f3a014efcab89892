#!/bin/sh
# make install and make uninstall as people run them, on a copy of the sources that a user
# builds: as root into a DESTDIR (sudo make install), then as that user into a prefix of their
# own. Each install is a stripped program and a list of what it installed; the root install
# leaves no file of the user's build tree to root; each uninstall, given the DESTDIR and PREFIX
# of its install, removes exactly what that install put there, the folders it made included, and
# one given others says so.
# Run by a normal user, the root install is left out.
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  printf 'make install: %s\n' "$*" >&2
  failed=1
}

# The user: a uid of its own, without a home or a group on this system, when the suite is root.
if [ "$(id -u)" -eq 0 ]; then
  user=$((100000 + $$))
else
  user=$(id -u)
  echo "make install: not root, so no root install beside the user's is tried"
fi
chmod 755 "$work"
mkdir "$work/src" "$work/user"
tar -C "$source" --exclude='./build*' --exclude=./b --exclude=./.git -cf - . |
  tar -C "$work/src" --no-same-owner -xf -
[ "$(id -u)" -ne 0 ] || chown -R "$user:$user" "$work/src" "$work/user"
tree=$work/src
# run root|user COMMAND...: with a plain environment, as root or as the user, output logged.
run() {
  who=$1
  shift
  set -- env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$work/user" "$@"
  if [ "$who" = user ] && [ "$(id -u)" -eq 0 ]; then
    set -- setpriv --reuid="$user" --regid="$user" --clear-groups -- "$@"
  fi
  "$@" >>"$work/make.log" 2>&1
}
run_make() {
  who=$1
  shift
  run "$who" make --no-print-directory -C "$tree" "$@"
}

# The user's build: only what the shell and libkwx need, quickly.
if ! run user cmake -S "$tree" -B "$tree/build" -G Ninja -DBUILD_TESTING=OFF \
       -DCMAKE_BUILD_TYPE=Debug || ! run_make user build; then
  cat "$work/make.log" >&2
  exit 1
fi

# Each installed tree: the files of a whole install, the list among them naming all of them,
# and a program without symbols, debugging sections or the compilers' notes.
expected=$(printf '%s\nshare/vorn/install_manifest.txt\n' "$(cat "$(dirname "$0")/installed_files.txt")")
check_tree() {
  root=$1 prefix=$2
  installed=$(cd "$root$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  [ "$installed" = "$expected" ] || fail "$root$prefix holds:
$installed"
  listed=$(grep -v '/$' "$root$prefix/share/vorn/install_manifest.txt" | sed "s|^$prefix/||" |
           LC_ALL=C sort)
  [ "$listed" = "$expected" ] || fail "the list of $root$prefix names:
$listed"
  if readelf -S "$root$prefix/bin/vorn" | grep -Eq '\.(symtab|debug_[a-z]+|comment) '; then
    fail "$root$prefix/bin/vorn is not stripped"
  fi
  "$root$prefix/bin/vorn" </dev/null >/dev/null || fail "$root$prefix/bin/vorn does not run"
}
# After an uninstall, what was in DIR before its install: check_left DIR [PATH...], each PATH
# relative to DIR.
check_left() {
  dir=$1
  shift
  left=$(cd "$dir" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
  was=$(for path in "$@"; do echo "$path"; done | LC_ALL=C sort)
  [ "$left" = "$was" ] || fail "uninstall left in $dir:
$left"
}

if [ "$(id -u)" -eq 0 ]; then
  run_make root install DESTDIR="$work/staged" || fail "root: make install DESTDIR=... failed"
  check_tree "$work/staged" /usr/local
  owned=$(find "$tree" ! -user "$user")
  [ -z "$owned" ] || fail "the root install left files of the build tree to root:
$owned"
fi

prefix=$work/user/.local
run_make user install PREFIX="$prefix" || fail "user: make install PREFIX=... failed"
check_tree "" "$prefix"

# An uninstall given another DESTDIR than its install's finds nothing, says so and removes
# nothing; given the same ones, it removes all of it.
if run_make user uninstall DESTDIR="$work/elsewhere" PREFIX="$prefix"; then
  fail "uninstall under the wrong DESTDIR succeeded"
fi
tr -s ' \n' '  ' <"$work/make.log" | grep -Fq "no vorn is installed under $work/elsewhere$prefix " ||
  fail "uninstall under the wrong DESTDIR did not say why"
[ -f "$prefix/bin/vorn" ] || fail "uninstall under the wrong DESTDIR removed the user's install"
run_make user uninstall PREFIX="$prefix" || fail "user: make uninstall PREFIX=... failed"
# The install made the prefix itself.
[ ! -e "$prefix" ] || fail "uninstall left $prefix:
$(cd "$prefix" && find .)"

# Into a prefix that holds one of the install's folders already and something of another program,
# installed twice: the second install keeps the folders that the first one made.
prefix=$work/user/opt
run user mkdir -p "$prefix/bin" "$prefix/share"
run user touch "$prefix/share/other"
for time in first second; do
  run_make user install PREFIX="$prefix" || fail "user: the $time make install PREFIX=... failed"
done
run_make user uninstall PREFIX="$prefix" || fail "user: make uninstall PREFIX=... failed"
check_left "$prefix" bin share share/other
if [ "$(id -u)" -eq 0 ]; then
  run_make root uninstall DESTDIR="$work/staged" || fail "root: make uninstall DESTDIR=... failed"
  check_left "$work/staged"
  owned=$(find "$tree" ! -user "$user")
  [ -z "$owned" ] || fail "the root uninstall left files of the build tree to root:
$owned"
fi
[ $failed -eq 0 ] || cat "$work/make.log" >&2
exit $failed
