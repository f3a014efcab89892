#!/usr/bin/env bash
# Runs the same inputs through vorn, bash and dash, each shell reading the input file as its
# standard input, and prints the median wall time of each shell per input and vorn's ratio to
# the fastest of them.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/compare.sh [rounds]

Builds nothing: build vorn first (make build), the script runs build/vorn (or the program
named by $VORN). rounds (default 5) is how many times each shell runs each input; the rounds
alternate between the shells. bash and dash are used when they are installed.
EOF
}

main() {
  if [[ $# -gt 1 || ${1:-} == -h || ${1:-} == --help ]]; then
    usage
    exit 2
  fi
  local rounds=${1:-5}
  [[ $rounds =~ ^[1-9][0-9]*$ ]] || { usage; exit 2; }
  local root
  root=$(cd "$(dirname "$0")/.." && pwd)
  local vorn=${VORN:-$root/build/vorn}
  [[ -x $vorn ]] || { echo "no vorn at $vorn: build it first (make build)" >&2; exit 1; }

  local shells=("$vorn")
  local names=(vorn)
  local peer
  for peer in bash dash; do
    if command -v "$peer" >/dev/null; then
      shells+=("$(command -v "$peer")")
      names+=("$peer")
    fi
  done

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  make_inputs "$work"

  print_header "${names[@]}"
  local input
  for input in true echo pipe long_line heredoc; do
    measure "$work/$input" "$rounds" "${shells[@]}"
  done
}

# The five inputs: many short lines of three kinds, one 1 MB line, one 10 MB here-document.
make_inputs() {
  local dir=$1
  repeat_line 2000 '/bin/true' >"$dir/true"
  repeat_line 20000 'echo hello > /dev/null' >"$dir/echo"
  repeat_line 1000 '/bin/true | /bin/true' >"$dir/pipe"
  {
    printf 'echo %s > /dev/null\n' "$(repeat_text 1048576 w)"
  } >"$dir/long_line"
  {
    printf 'cat << EOF > /dev/null\n'
    # 104858 lines of 99 characters and a newline: 10 MB
    repeat_line 104858 "$(repeat_text 99 x)"
    printf 'EOF\n'
  } >"$dir/heredoc"
}

repeat_line() {
  awk -v n="$1" -v line="$2" 'BEGIN { for (i = 0; i < n; i++) print line }'
}

repeat_text() {
  awk -v n="$1" -v text="$2" 'BEGIN { s = text; while (length(s) < n) s = s s; printf "%s", substr(s, 1, n) }'
}

print_header() {
  printf '%-12s' input
  local name
  for name in "$@"; do printf '%12s' "$name"; done
  printf '%16s\n' 'vorn/fastest'
}

# One row: every round runs each shell once, in turn; then the medians and the ratio.
measure() {
  local input=$1 rounds=$2
  shift 2
  local shells=("$@")
  local count=${#shells[@]}
  local -a times
  local round i
  for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < count; i++)); do
      times[i]+="$(time_one "${shells[i]}" "$input")"$'\n'
    done
  done
  local -a medians
  for ((i = 0; i < count; i++)); do
    medians[i]=$(median <<<"${times[i]}")
  done
  printf '%-12s' "$(basename "$input")"
  for ((i = 0; i < count; i++)); do printf '%11.3fs' "${medians[i]}"; done
  printf '%16s\n' "$(ratio_to_fastest "${medians[@]}")"
}

# Wall time in seconds of one shell reading input; its output is thrown away.
time_one() {
  local shell=$1 input=$2
  local start end
  start=$EPOCHREALTIME
  "$shell" <"$input" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }'
}

# Of the times on standard input, one a line.
median() {
  sort -g | awk 'NF { v[++n] = $1 } END {
    if (n % 2) print v[(n + 1) / 2]; else print (v[n / 2] + v[n / 2 + 1]) / 2 }'
}

# The first median is vorn's.
ratio_to_fastest() {
  printf '%s\n' "$@" | awk 'NR == 1 { vorn = $1 } NR == 1 || $1 < best { best = $1 }
    END { if (best > 0) printf "%.2f", vorn / best; else print "-" }'
}

main "$@"
