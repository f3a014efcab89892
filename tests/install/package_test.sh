#!/bin/sh
# Builds the Debian package into a temporary directory and checks it as Debian would: lintian
# shows no tag, the control fields, the contents, the changelog of this version, a copyright file
# that names every library linked into the program, the shells.d file through which debianutils
# lists the shell in /etc/shells, and a prerm that names the accounts whose login shell it is and
# never stops a removal; a changelog entry alone makes a release of its version; as root, dpkg
# installs, upgrades, downgrades, removes and purges it in scratch roots, with /etc/shells missing
# or as an administrator changed it and with failing steps; and two builds of the sources' last
# commit, from two folders, give the same file. Installing it on this system is left to people.
# Usage: package_test.sh BUILD_DIR VERSION MANUAL_PAGE SOURCE_DIR
set -eu
build=$1
version=$2
page=$3
source=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# lintian and dpkg-shlibdeps leave files in the temporary directory: this one goes with $out.
export TMPDIR="$out/tmp"
mkdir "$TMPDIR"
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

# Every tag, the pedantic, informational and experimental ones too; overrides hide only the tags
# they name.
if tags=$(lintian --pedantic -I -E --fail-on none "$deb" 2>"$out/lintian.err"); then
  [ -z "$tags" ] || fail "lintian:
$tags"
else
  fail "lintian did not run: $(cat "$out/lintian.err")"
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vorn ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = shells ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ "$(field Multi-Arch)" = foreign ] || fail "Multi-Arch: $(field Multi-Arch)"
[ -z "$(field Homepage)" ] || fail "Homepage: $(field Homepage), though the project has none"
# Computed from the program's shared libraries, whatever they are; the C library always.
field Depends | grep -q 'libc6 (>= ' || fail "Depends: $(field Depends)"
# The line editor, loaded by name, is asked for by the package that holds it here.
editor=$(sed -n 's/^VORN_EDITOR_LIBRARY_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
owner=$(dpkg-query -S "$(basename "$(realpath "$editor")")" | grep -m 1 ":$arch: " | cut -d : -f 1)
field Depends | tr ',' '\n' | grep -Eq "^ *$owner \(>= [0-9.]+\)$" ||
  fail "Depends does not ask for $owner: $(field Depends)"
# update-shells lists the shell under both names from this debianutils on, and the /bin name is
# the shell only where /bin is /usr/bin.
for wanted in 'debianutils (>= 5.7-0.5~)' usr-is-merged; do
  field Depends | tr ',' '\n' | grep -Fqx " $wanted" || fail "Depends does not ask for $wanted"
done
# No script but prerm: debianutils' trigger lists and unlists the shell.
scripts=$(dpkg-deb --info "$deb" |
  awk '/^ +[0-9]+ bytes, +[0-9]+ lines/ { print ($5 == "*" ? "*" $6 : $5) }')
[ "$scripts" = "control
md5sums
*prerm" ] || fail "the control archive holds (* for executable):
$scripts"

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
want="./usr/bin/vorn
./usr/share/debianutils/shells.d/vorn
./usr/share/doc/vorn/changelog.gz
./usr/share/doc/vorn/copyright
./usr/share/man/man1/vorn.1.gz"
[ "$files" = "$want" ] || fail "contents differ:
$files"

tree=$out/tree
dpkg-deb --extract "$deb" "$tree"
gzip -dc "$tree/usr/share/man/man1/vorn.1.gz" | cmp -s - "$page" || fail "vorn.1.gz is not the page"
# Stripped, as Debian wants a program.
if readelf -S "$tree/usr/bin/vorn" | grep -Eq '\.(debug_info|symtab|comment) '; then
  fail "vorn is not stripped"
fi

# The C library that Depends asks for can start the program: it has every version node the
# program asks of libc.so.6, also one that no symbol uses (as packed relocations ask for one).
symbols=$(dpkg-query --control-path "libc6:$arch" symbols)
nodes=$(objdump -p "$tree/usr/bin/vorn" |
        awk '/required from libc.so.6:/ { f = 1; next } /required from/ { f = 0 } f && NF == 4 { print $4 }')
needed=0
for node in $nodes; do
  since=$(awk -v symbol="$node@$node" '$1 == symbol { print $2; exit }' "$symbols")
  if [ -z "$since" ]; then
    fail "libc6 has no version node $node"
  elif dpkg --compare-versions "$since" gt "$needed"; then
    needed=$since
  fi
done
asked=$(field Depends | tr ',' '\n' | sed -n 's/^ *libc6 (>= \(.*\))$/\1/p' | sort -V | tail -n 1)
dpkg --compare-versions "${asked:-0}" ge "$needed" ||
  fail "Depends asks for libc6 $asked, the program needs $needed"

gzip -dc "$tree/usr/share/doc/vorn/changelog.gz" >"$out/changelog"
[ "$(dpkg-parsechangelog -l "$out/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not version $version"

# The copyright file has a paragraph for each library linked into the program: the archives on
# its link line and the GCC runtime that -static-libstdc++ and -static-libgcc take in.
copyright=$tree/usr/share/doc/vorn/copyright
grep -q '^License: GPL-3.0-or-later$' "$copyright" || fail "copyright: no GPL-3.0-or-later"
if [ -f "$build/build.ninja" ]; then
  link=$(cmake --build "$build" -- -t commands vorn | tail -n 1)
else
  link=$(cat "$build/CMakeFiles/vorn.dir/link.txt")
fi
compiler=${link#*&& }
compiler=${compiler%% *}
linked=$(printf '%s\n' "$link" | tr ' ' '\n' | grep '^/.*\.a$' || true)
for flag in -static-libstdc++:libstdc++.a -static-libgcc:libgcc.a -static-libgcc:libgcc_eh.a; do
  case " $link " in
    *" ${flag%%:*} "*) linked="$linked
$(realpath "$("$compiler" -print-file-name="${flag#*:}")")" ;;
  esac
done
set -f
patterns=$(awk '
  /^Files:/ { files = 1; sub(/^Files: */, ""); print; next }
  files && /^ / { sub(/^ */, ""); print; next }
  { files = 0 }' "$copyright")
for archive in $linked; do
  named=0
  for pattern in $patterns; do
    # shellcheck disable=SC2254 # the pattern is a glob
    case "${archive#/}" in $pattern) [ "$pattern" = "*" ] || named=1 ;; esac
  done
  [ $named = 1 ] || fail "copyright: nothing names $archive"
done
set +f

# The shell is listed in /etc/shells by debianutils' update-shells, from the file the package
# puts in shells.d: run on a merged-/usr root, it lists the shell under both names.
listed=$(cat "$tree/usr/share/debianutils/shells.d/vorn")
[ "$listed" = /bin/vorn ] || fail "shells.d/vorn names: $listed"
merged_root() {
  mkdir -p "$1/usr/bin" "$1/usr/sbin" "$1/usr/lib" "$1/etc" "$1/var/lib"
  for dir in bin sbin lib; do ln -s "usr/$dir" "$1/$dir"; done
}
root=$out/root-update-shells
merged_root "$root"
mkdir -p "$root/usr/share/debianutils"
cp -R "$tree/usr/share/debianutils/shells.d" "$root/usr/share/debianutils/"
printf '/bin/sh\n/usr/bin/sh\n' >"$root/etc/shells"
PATH=/usr/sbin:/usr/bin:/sbin:/bin update-shells --root "$root" || fail "update-shells failed"
[ "$(cat "$root/etc/shells")" = '/bin/sh
/usr/bin/sh
/bin/vorn
/usr/bin/vorn' ] || fail "update-shells on shells.d/vorn gives:
$(cat "$root/etc/shells")"

# prerm: before a removal it names, on standard error, the accounts whose login shell is the
# shell under either name (doubled slashes and all), and says how to change it; an upgrade says
# nothing; the removal goes on, also when standard error cannot be written; an action it does not
# know fails. Below a DPKG_ROOT the accounts are that root's passwd file; otherwise getent's (a
# stand-in here), or /etc/passwd without getent.
control=$out/control
dpkg-deb --control "$deb" "$control"
sh -n "$control/prerm" || fail "prerm: not sh"
passwd='root:x:0:0:root:/root:/bin/bash
ann:x:1000:1000::/home/ann:/usr/bin/vorn
bob:x:1001:1001::/home/bob:/bin/sh
cy:x:1002:1002::/home/cy:/bin/vorn
vornish:x:1003:1003::/home/vornish:/usr/bin/vorn2
dee:x:1004:1004::/home/dee:/usr/bin//vorn
eve:x:1005:1005::/home/eve:/usr/local/bin/vorn'
# warning NAMES: what prerm says of those accounts.
warning() {
  printf 'vorn: the login shell of these accounts is vorn: %s\n%s' "$1" \
    'vorn: change it before they log in again: chsh -s /bin/bash NAME'
}
# prerm ACTION EXPECTED_STDERR ENV_ARGUMENTS...
prerm() {
  action=$1 expected=$2
  shift 2
  got=$(env "$@" sh "$control/prerm" "$action" 2>&1 >"$out/prerm.out") ||
    fail "prerm $action failed ($*)"
  [ ! -s "$out/prerm.out" ] ||
    fail "prerm $action wrote on standard output: $(cat "$out/prerm.out")"
  [ "$got" = "$expected" ] || fail "prerm $action ($*) wrote:
$got"
}
root=$out/root-accounts
mkdir -p "$root/etc" "$out/fake" "$out/no-getent"
# The root's file has one account more than the name service, on a last line without a newline
# (as an edited file may end), so that each case shows which one was read.
printf '%s\n%s' "$passwd" 'fay:x:1006:1006::/home/fay://bin/vorn' >"$root/etc/passwd"
printf '%s\n' "$passwd" >"$out/getent-passwd"
printf '#!/bin/sh\n[ "$*" = passwd ] && cat "%s"\n' "$out/getent-passwd" >"$out/fake/getent"
chmod 755 "$out/fake/getent"
for tool in sh cat tr; do ln -s "$(command -v $tool)" "$out/no-getent/$tool"; done
fake_path=$out/fake:/usr/sbin:/usr/bin:/sbin:/bin
prerm remove "$(warning 'ann cy dee fay')" DPKG_ROOT="$root" PATH="$fake_path"
prerm remove "$(warning 'ann cy dee')" -u DPKG_ROOT PATH="$fake_path"
prerm remove "$(warning 'ann cy dee fay')" DPKG_ROOT="$root" PATH="$out/no-getent"
# Without getent and below no root, the system's /etc/passwd, this one laid over it.
if unshare -rm true 2>/dev/null; then
  # shellcheck disable=SC2016 # the inner shell expands them
  laid='mount --bind "$1" /etc/passwd && exec env -u DPKG_ROOT PATH="$2" sh "$3" remove'
  got=$(unshare -rm sh -c "$laid" sh "$root/etc/passwd" "$out/no-getent" "$control/prerm" 2>&1) ||
    fail "prerm remove failed without getent"
  [ "$got" = "$(warning 'ann cy dee fay')" ] || fail "prerm remove without getent wrote:
$got"
else
  echo "package: no mount namespace here, so prerm is not run without getent on /etc/passwd"
fi
prerm upgrade "" DPKG_ROOT="$root"
prerm deconfigure "" DPKG_ROOT="$root"
prerm failed-upgrade "" DPKG_ROOT="$root"
if got=$(sh "$control/prerm" frobnicate 2>&1); then
  fail "prerm frobnicate succeeded"
elif [ "$got" != "prerm called with unknown argument 'frobnicate'" ]; then
  fail "prerm frobnicate wrote: $got"
fi
# with_stderr closed|full|pipe|FILE COMMAND...: the command with its standard error closed, full,
# a pipe nobody reads (its reader gone before the write: descriptor 8), or appended to FILE.
with_stderr() {
  how=$1
  shift
  case $how in
    closed) "$@" 2>&- ;;
    full) "$@" 2>/dev/full ;;
    pipe) "$@" 2>&8 ;;
    *) "$@" 2>>"$how" ;;
  esac
}
mkfifo "$out/fifo"
# shellcheck disable=SC2094 # both ends of the FIFO, so that the writer opens without waiting
exec 7<>"$out/fifo" 8>"$out/fifo" 7<&-
for how in closed full pipe; do
  with_stderr $how env DPKG_ROOT="$root" sh "$control/prerm" remove ||
    fail "prerm remove failed with standard error $how"
done
exec 8>&-
grep -v '/vorn$' "$root/etc/passwd" >"$out/passwd" && mv "$out/passwd" "$root/etc/passwd"
prerm remove "" DPKG_ROOT="$root"

# copy_sources DIR: the sources as they stand, without their builds; fresh_sources DIR: those of
# the last commit; make_package DIR: make package there, as a person runs it.
copy_sources() {
  mkdir -p "$1"
  tar -C "$source" --exclude='./build*' --exclude=./b --exclude=./.git -cf - . |
    tar -C "$1" --no-same-owner -xf -
}
fresh_sources() {
  if git -C "$source" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    git clone -q --no-hardlinks "$source" "$1"
  else
    copy_sources "$1"
  fi
}
make_package() {
  env -i PATH="$PATH" HOME="$HOME" TMPDIR="$TMPDIR" \
    make --no-print-directory -C "$1" package >"$out/make.log" 2>&1 ||
    { cat "$out/make.log" >&2; exit 1; }
}

# One version: a release is a new entry on top of the changelog and nothing else. Built from the
# sources with one entry more, the package, its changelog and the program say that entry's
# version. The installs below take this package as the upgrade.
next=$(echo "$version" | awk -F . '{ print $1 "." $2 "." $3 + 1 }')
bumped=$out/bumped
copy_sources "$bumped"
changelog=$bumped/cmake/deb/changelog
when=$(($(dpkg-parsechangelog -l "$changelog" -S Timestamp) + 86400))
{
  printf 'vorn (%s) unstable; urgency=medium\n\n  * A release with nothing new.\n\n' "$next"
  printf ' -- %s  %s\n\n' "$(dpkg-parsechangelog -l "$changelog" -S Maintainer)" \
    "$(date -R -u -d "@$when")"
  cat "$changelog"
} >"$out/changelog.next"
mv "$out/changelog.next" "$changelog"
make_package "$bumped"
upgrade=$bumped/build/vorn_${next}_$arch.deb
if [ -f "$upgrade" ]; then
  dpkg-deb --extract "$upgrade" "$out/tree-next"
  gzip -dc "$out/tree-next/usr/share/doc/vorn/changelog.gz" >"$out/changelog.next"
  for said in "Version: $(dpkg-deb --field "$upgrade" Version)" \
    "changelog: $(dpkg-parsechangelog -l "$out/changelog.next" -S Version)" \
    "--version: $("$out/tree-next/usr/bin/vorn" --version)"; do
    [ "${said##* }" = "$next" ] || fail "after a changelog entry for $next, the package's $said"
  done
else
  fail "a changelog entry for $next gave no vorn_${next}_$arch.deb: $(ls "$bumped/build")"
fi

# As an administrator would: dpkg installs, reinstalls, upgrades, downgrades, removes and purges
# the package in scratch roots, each a merged /usr with a dpkg database of its own that holds
# this system's debianutils (repacked from its installed files and scripts) and stand-ins for the
# other packages the shell depends on. The scripts run outside the root, with DPKG_ROOT naming
# it. Each case prints dpkg's status and /etc/shells before and after, for the record.
# repack PACKAGE DEB: the package as it is installed here.
repack() {
  dir=$out/repack-$1
  dpkg-query -L "$1" | grep '^/' | while IFS= read -r path; do
    if [ -d "$path" ]; then mkdir -p "$dir$path"; else cp -a "$path" "$dir$path"; fi
  done
  mkdir "$dir/DEBIAN"
  dpkg-query -W -f='Package: ${Package}\nVersion: ${Version}\nArchitecture: ${Architecture}
Maintainer: ${Maintainer}\nDescription: ${Description}\n' "$1" >"$dir/DEBIAN/control"
  for part in preinst postinst prerm postrm triggers; do
    file=$(dpkg-query --control-path "$1" "$part")
    [ -z "$file" ] || cp "$file" "$dir/DEBIAN/$part"
  done
  dpkg-deb --root-owner-group --build "$dir" "$2" >/dev/null
}
# stand_in NAME VERSION [FILE]: a package of that name and version, holding FILE (empty) if given.
stand_in() {
  dir=$out/stand-in-$1-$2
  mkdir -p "$dir/DEBIAN"
  printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: %s\nDescription: %s\n' \
    "$1" "$2" 'nobody <nobody@vorn.invalid>' "stands in for $1" >"$dir/DEBIAN/control"
  if [ -n "${3:-}" ]; then
    mkdir -p "$dir${3%/*}"
    : >"$dir$3"
  fi
  dpkg-deb --root-owner-group --build "$dir" "$dir.deb" >/dev/null
  echo "$dir.deb"
}
# in_root ROOT DPKG_ARGUMENTS...: dpkg on that root, its standard output to the log.
in_root() {
  root=$1
  shift
  PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$root" --log="$root/var/log/dpkg.log" \
    --force-script-chrootless "$@" >>"$out/dpkg.log"
}
# new_root ROOT DEBIANUTILS_DEB: the root, with the accounts of $passwd.
new_root() {
  merged_root "$1"
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates" "$1/var/log"
  : >"$1/var/lib/dpkg/status"
  printf '%s\n' "$passwd" >"$1/etc/passwd"
  # shellcheck disable=SC2086 # one package a word
  in_root "$1" --install $stand_ins "$2" 2>>"$out/dpkg.log" || fail "no root in $1"
}
shells() { if [ -e "$1/etc/shells" ]; then cat "$1/etc/shells"; else echo "(no /etc/shells)"; fi; }
# state ROOT: the package's state there (installed, unpacked, not-installed...).
state() {
  got=$(dpkg-query --admindir="$1/var/lib/dpkg" -W -f='${db:Status-Status}' vorn 2>/dev/null) ||
    true
  echo "${got:-not-installed}"
}
# step ROOT TITLE STDERR DPKG_ARGUMENTS...: dpkg on the root, its standard error as with_stderr
# has it, and the record of it printed; its status is dpkg's.
step() {
  root=$1 title=$2 stderr=$3
  shift 3
  before=$(shells "$root")
  status=0
  with_stderr "$stderr" in_root "$root" "$@" || status=$?
  printf '== %s: dpkg %s: status %s, vorn %s\n-- /etc/shells before:\n%s\n-- after:\n%s\n' \
    "$title" "$*" $status "$(state "$root")" "$before" "$(shells "$root")"
  return $status
}
# expect ROOT STATE SHELLS WHEN: the package's state and /etc/shells after WHEN.
expect() {
  [ "$(state "$1")" = "$2" ] || fail "after $4, vorn is $(state "$1")"
  [ "$(shells "$1")" = "$3" ] || fail "after $4, /etc/shells holds:
$(shells "$1")"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "package: not root, so dpkg installs the package into no scratch root"
elif [ ! -f "$upgrade" ]; then
  fail "no upgrade to install"
else
  log=$out/dpkg.log
  debianutils=$out/debianutils.deb
  repack debianutils "$debianutils"
  stand_ins=
  for name in $(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'); do
    [ "$name" = debianutils ] ||
      stand_ins="$stand_ins $(stand_in "$name" "$(dpkg-query -W -f='${Version}' "$name")")"
  done

  # The administrator's choice: the lines taken out or commented out stay so through a
  # reinstall, an upgrade and a downgrade; the removal takes out no line but the shell's own, a
  # comment stays. After a removal, an install is a first install again.
  root=$out/dpkg-choice
  new_root "$root" "$debianutils"
  system=$(shells "$root")
  step "$root" "first install" "$log" --install "$deb" || fail "the first install failed"
  expect "$root" installed "$system
/bin/vorn
/usr/bin/vorn" "the first install"
  sed -i 's|^/bin/vorn$|# /bin/vorn|; \|^/usr/bin/vorn$|d' "$root/etc/shells"
  chosen=$(shells "$root")
  echo "== the administrator comments out one line and deletes the other"
  for package in "$deb" "$upgrade" "$deb"; do
    was=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' vorn)
    step "$root" "$(dpkg-deb --field "$package" Version) over $was" "$log" --install "$package" ||
      fail "installing $package over an installed vorn failed"
    expect "$root" installed "$chosen" "installing $package again"
  done
  step "$root" remove "$log" --remove vorn || fail "the removal failed"
  expect "$root" not-installed "$system
# /bin/vorn" "the removal"
  step "$root" "install after a removal" "$log" --install "$deb" || fail "the install failed"
  step "$root" purge "$log" --purge vorn || fail "the purge failed"
  expect "$root" not-installed "$system
# /bin/vorn" "the purge"

  # No /etc/shells: the removal and the purge go through, and dpkg has nothing left to finish.
  root=$out/dpkg-no-shells
  new_root "$root" "$debianutils"
  for action in --remove --purge; do
    in_root "$root" --install "$deb" 2>>"$log" || fail "the install failed"
    rm "$root/etc/shells"
    step "$root" "$action without /etc/shells" "$log" "$action" vorn ||
      fail "$action without /etc/shells failed"
    [ "$(state "$root")" = not-installed ] || fail "after $action, vorn is $(state "$root")"
    ! grep -q vorn "$root/etc/shells" || fail "$action left vorn in /etc/shells"
  done
  in_root "$root" --configure --pending 2>>"$log" || fail "dpkg --configure --pending failed"
  audit=$(dpkg --root="$root" --audit 2>&1) || true
  [ -z "$audit" ] || fail "dpkg --audit: $audit"

  # A failed first unpack (another package holds the manual page's path, which comes after the
  # shells.d file) takes the package back out, and leaves alone a line the administrator added.
  root=$out/dpkg-abort
  new_root "$root" "$debianutils"
  in_root "$root" --install "$(stand_in vorn-page 1 /usr/share/man/man1/vorn.1.gz)" 2>>"$log" ||
    fail "no package for the manual page"
  echo /usr/bin/vorn >>"$root/etc/shells"
  added=$(shells "$root")
  ! step "$root" "first install, failing" "$log" --install "$deb" || fail "the unpack did not fail"
  expect "$root" not-installed "$added" "a failed first unpack"
  [ ! -e "$root/usr/share/debianutils/shells.d/vorn" ] || fail "a failed unpack left shells.d/vorn"

  # The warning of the removal, and a standard error closed or full, which stops no removal.
  root=$out/dpkg-stderr
  new_root "$root" "$debianutils"
  for stderr in "$out/remove.err" closed full; do
    in_root "$root" --install "$deb" 2>>"$log" || fail "the install failed"
    step "$root" "remove, standard error ${stderr##*/}" "$stderr" --remove vorn ||
      fail "the removal failed with standard error ${stderr##*/}"
    [ "$(state "$root")" = not-installed ] ||
      fail "with standard error ${stderr##*/}, vorn is $(state "$root")"
  done
  [ "$(cat "$out/remove.err")" = "$(warning 'ann cy dee')" ] ||
    fail "dpkg --remove wrote on standard error:
$(cat "$out/remove.err")"

  # A debianutils without the trigger: dpkg leaves the shell unconfigured and unlisted, and it
  # removes it; a debianutils with the trigger, installed then, lists it, and the shell configures.
  root=$out/dpkg-old-debianutils
  new_root "$root" "$(stand_in debianutils 5.5-1)"
  printf '/bin/sh\n/usr/bin/sh\n' >"$root/etc/shells"
  ! step "$root" "install with debianutils 5.5-1" "$log" --install "$deb" ||
    fail "vorn configured with debianutils 5.5-1"
  expect "$root" unpacked '/bin/sh
/usr/bin/sh' "an install with debianutils 5.5-1"
  step "$root" "remove with debianutils 5.5-1" "$log" --remove vorn || fail "the removal failed"
  expect "$root" not-installed '/bin/sh
/usr/bin/sh' "a removal with debianutils 5.5-1"
  ! in_root "$root" --install "$deb" 2>>"$log" || fail "vorn configured with debianutils 5.5-1"
  step "$root" "debianutils $(dpkg-deb --field "$debianutils" Version) over 5.5-1" "$log" \
    --install "$debianutils" || fail "the upgrade of debianutils failed"
  step "$root" "configure" "$log" --configure --pending || fail "vorn does not configure"
  expect "$root" installed '/bin/sh
/usr/bin/sh
/bin/vorn
/usr/bin/vorn' "the upgrade of debianutils"
fi

# Reproducible: two builds of the last commit (a copy of the sources outside git), from
# folders whose paths differ in length, one after the other, give the same file.
first=$out/a/vorn
second="$out/a folder with a longer name/vorn"
for folder in "$first" "$second"; do
  fresh_sources "$folder"
  make_package "$folder"
done
first=$first/build/vorn_${version}_$arch.deb
second=$second/build/vorn_${version}_$arch.deb
if [ "$(sha256sum <"$first")" != "$(sha256sum <"$second")" ]; then
  report=$(cmp "$first" "$second" 2>&1 || true)
  for deb in "$first" "$second"; do
    dpkg-deb --extract "$deb" "$deb.tree"
    report="$report
$deb:
$(dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time)
$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time)
$(readelf -n "$deb.tree/usr/bin/vorn" | grep 'Build ID')"
  done
  fail "two builds of the same sources differ: $report"
fi
exit $failed
