#!/bin/sh
# Fails when the folders of src/ include each other in a circle, and prints each circle: the
# folders it joins and the include lines that close it. A folder is a room of the shell; one
# that reaches back into a room that uses it can no longer be read on its own.
# Usage: folder_circles.sh SRC_DIR
set -eu
src=${1:?usage: folder_circles.sh SRC_DIR}
cd "$src"

# "from to file:line" for every #include "folder/..." of one folder's file into another folder.
edges=$(grep -rn '^#include "[a-z_]*/' --include='*.h' --include='*.cpp' . |
  sed -n 's|^\./\([a-z_]*\)/[^:]*:\([0-9]*\):#include "\([a-z_]*\)/.*|\1 \3 &|p' |
  awk '$1 != $2 { sub(/^\.\//, "", $3); sub(/:#include.*/, "", $3); print $1, $2, $3 }')

[ -n "$edges" ] || { echo "no include between folders"; exit 0; }

printf '%s\n' "$edges" | awk '
  { from = $1; to = $2; node[from] = 1; node[to] = 1; reach[from, to] = 1
    if (!((from, to) in where)) where[from, to] = $3 }
  END {
    n = 0
    for (v in node) names[++n] = v
    # Which folder reaches which, through any chain of includes.
    for (k = 1; k <= n; k++)
      for (i = 1; i <= n; i++)
        if ((names[i], names[k]) in reach)
          for (j = 1; j <= n; j++)
            if ((names[k], names[j]) in reach) reach[names[i], names[j]] = 1
    circles = 0
    for (i = 1; i <= n; i++) {
      a = names[i]
      if (a in placed) continue
      members = a; size = 1
      for (j = 1; j <= n; j++) {
        b = names[j]
        if (b != a && ((a, b) in reach) && ((b, a) in reach)) { members = members " " b; placed[b] = 1; size++ }
      }
      placed[a] = 1
      if (size < 2) continue
      circles++
      print "circle of folders: " members
      split(members, m, " ")
      for (x = 1; x <= size; x++)
        for (y = 1; y <= size; y++)
          if ((m[x], m[y]) in where) print "  " m[x] " -> " m[y] "  (" where[m[x], m[y]] ")"
    }
    if (circles == 0) { print "no circle among " n " folders"; exit 0 }
    exit 1
  }'
