#!/bin/sh
# Fails when the shell binds a name of the line editor that is not its public interface: one of
# its own (a leading underscore), or one its installed headers do not declare. A later build of
# the library need not export such a name, and every user of that build would lose the editor.
# Usage: editor_public_names.sh EDITOR_LIBRARY_HEADER INCLUDE_DIR
set -eu
table=${1:?usage: editor_public_names.sh EDITOR_LIBRARY_HEADER INCLUDE_DIR}
include=${2:?usage: editor_public_names.sh EDITOR_LIBRARY_HEADER INCLUDE_DIR}
headers="$include/readline/readline.h $include/readline/history.h $include/readline/keymaps.h"

names=$(sed -n '/^#define KW_EDITOR_SYMBOLS/,/^\/\/ clang-format on/p' "$table" |
  grep -o 'X([A-Za-z_][A-Za-z0-9_]*)' | sed 's/^X(\(.*\))$/\1/')
[ -n "$names" ] || { echo "no names found in $table"; exit 1; }

failed=0
for name in $names; do
  case $name in
    _*) echo "private name bound: $name"; failed=1; continue ;;
  esac
  # A declaration: the name after a type, a comma or a "(*", followed by "(", "[", ";", "," or " ".
  # shellcheck disable=SC2086
  if ! grep -Eq "(^|[^A-Za-z0-9_])\\(?\\*?$name( |\\(|\\)|;|,|\\[)" $headers; then
    echo "not declared by the editor's headers: $name"
    failed=1
  fi
done
# Nor may the shell declare a name of the editor's itself.
if grep -n 'extern.*rl_' "$table"; then
  echo "the table declares an editor name of its own"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "$(printf '%s\n' $names | wc -l) names, all the editor's public ones"
exit "$failed"
