#!/bin/sh
# Fails when a C or C++ file of the tree is not laid out as .clang-format says, and names each
# one: `make format` puts them in line. Without a git checkout every such file below the root
# is looked at.
# Usage: formatted.sh ROOT
set -eu
root=${1:?usage: formatted.sh ROOT}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.c' '*.cpp' '*.h')
else
  files=$(find libkwx src tests bench -name '*.c' -o -name '*.cpp' -o -name '*.h')
fi
unformatted=$(for f in $files; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
[ -z "$unformatted" ] && exit 0
echo "not laid out as .clang-format says (make format):"
printf '  %s\n' $unformatted
exit 1
