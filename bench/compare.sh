#!/usr/bin/env bash
# Runs the same workloads through vorn and the other shells installed here, each fed from a
# file and through a pipe, and prints the median wall time of every shell, vorn's ratio to the
# fastest of its peers, peak memory on long inputs and memory at rest. Writes every median to a
# CSV file and draws vorn's ratio to each peer as an SVG bar chart (with gnuplot).
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/compare.sh [-r ROUNDS] [-o CSV] [-c SVG] [-w WORKLOADS] [-t SECONDS]
                        [--no-chart] [--no-memory] [--redraw]

  -r ROUNDS     samples per shell, workload and feed (default 5); the median is kept
  -o CSV        where the medians go (default build/bench/compare.csv)
  -c SVG        the chart (default doc/bench.svg)
  -w WORKLOADS  only these workloads, comma-separated (default: all; -w list names them)
  --redraw      measure nothing: draw the chart again from the CSV of an earlier run (give
                its -r for the title)
  -t SECONDS    a shell whose warm-up run of a workload takes longer is not timed on it
                (default 10; shown as over the limit)

Builds nothing: build vorn first (make build). The script runs build/vorn, or the program
named by $VORN; with $BASE naming another build of vorn, that one runs too, as "base", in the
same rounds (its ratio in the CSV is vorn's time over the base's), but it is no peer. Peers: bash, dash, busybox sh, mksh, zsh and yash, each when installed
(make bench-deps installs them and gnuplot); a missing one is skipped with a note.

What is compared: every shell reads the same input, as `shell < file` and as
`cat file | shell`, with standard output and error thrown away; one sample is one start of the
shell running the whole input (start-up: 20 starts), after one warm-up run that is not
counted. The workloads of the feed "args" give the shell its lines as arguments instead:
`shell -c STRING` (200 starts a sample) and `shell FILE`. The peers run plainly: off a terminal
they print no prompt. vorn prints its prompt and echoes each line off a terminal, as it is
meant to, so its figures include writing those. In each round the shells take turns, the
first one changing from round to round.
EOF
}

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=5
CSV=$ROOT/build/bench/compare.csv
CHART=$ROOT/doc/bench.svg
DRAW=1
MEMORY=1
REDRAW=0
ONLY=
LIMIT=10

# The workloads, in the order they are shown: name, then what it is.
WORKLOADS=(
  true "500 lines of /bin/true"
  pipeline "150 lines of /bin/true | /bin/true | /bin/true"
  echo_words "5000 lines of echo some words here > /dev/null"
  echo_hello "20,000 lines of echo hello > /dev/null"
  pwd_lines "20,000 lines of pwd > /dev/null"
  long_line "one 1 MB echo line (131,072 words) > /dev/null"
  plain_10mb "one echo of a 10 MB word, with no quote or operator"
  plain_1mb "one echo of a 1 MB word, with no quote or operator"
  heredoc_out "cat << EOF > out, a 5.1 MB body"
  heredoc_10mb "cat << EOF > /dev/null, a 10 MB body"
  echo_pipe "echo \"<1 MB word>\" | cat > out"
  startup "the input exit (20 starts a sample)"
  env_10k "50 lines of /bin/true, 10,000 variables in the environment"
)
# Workloads given as arguments rather than on standard input (the feed "args"): how sshd, git
# and su start a shell.
ARG_WORKLOADS=(
  c_true "shell -c /bin/true (200 starts a sample)"
  c_echo "shell -c 'echo hi > /dev/null' (200 starts a sample)"
  script_hello "the 20,000 lines of echo_hello as a script file: shell FILE"
)
FEEDS=(file pipe args)

main() {
  parse_options "$@"
  if ((REDRAW)); then
    redraw
    return
  fi
  local vorn=${VORN:-$ROOT/build/vorn}
  [[ -x $vorn ]] || die "no vorn at $vorn: build it first (make build), or set VORN"
  vorn=$(cd "$(dirname "$vorn")" && pwd)/$(basename "$vorn")
  find_shells "$vorn"

  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  cd "$WORK"
  echo "vorn: $vorn; $ROUNDS rounds; inputs in $WORK" >&2
  make_inputs

  mkdir -p "$(dirname "$CSV")"
  echo "workload,feed,shell,median_seconds,vorn_ratio" >"$CSV"
  local feed
  for feed in "${FEEDS[@]}"; do
    local -a workloads
    workloads_of "$feed"
    any_selected || continue
    print_header "$feed"
    local i
    for ((i = 0; i < ${#workloads[@]}; i += 2)); do
      if selected "${workloads[i]}"; then measure_row "${workloads[i]}" "$feed"; fi
    done
  done
  print_legend
  MEMORY_CSV=${CSV%.csv}-memory.csv
  rm -f "$MEMORY_CSV"
  if ((MEMORY)); then print_memory; fi
  write_markdown
  echo "medians in $CSV, the tables as Markdown in ${CSV%.csv}.md" >&2
  if ((DRAW)); then draw_chart; fi
}

parse_options() {
  while (($#)); do
    case $1 in
      -r) ROUNDS=${2:?}; shift 2 ;;
      -o) CSV=$(absolute "${2:?}"); shift 2 ;;
      -c) CHART=$(absolute "${2:?}"); shift 2 ;;
      -w) ONLY=${2:?}; shift 2 ;;
      -t) LIMIT=${2:?}; shift 2 ;;
      --no-chart) DRAW=0; shift ;;
      --no-memory) MEMORY=0; shift ;;
      --redraw) REDRAW=1; shift ;;
      -h | --help) usage; exit 0 ;;
      [1-9]*) ROUNDS=$1; shift ;;  # the rounds alone, as before
      *) usage >&2; exit 2 ;;
    esac
  done
  [[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
  if [[ $ONLY == list ]]; then
    local i all=("${WORKLOADS[@]}" "${ARG_WORKLOADS[@]}")
    for ((i = 0; i < ${#all[@]}; i += 2)); do
      printf '%-13s %s\n' "${all[i]}" "${all[i + 1]}"
    done
    exit 0
  fi
}

absolute() {
  [[ $1 == /* ]] && echo "$1" || echo "$PWD/$1"
}

die() {
  echo "compare.sh: $*" >&2
  exit 1
}

selected() {
  [[ -z $ONLY || ,$ONLY, == *,$1,* ]]
}

# The caller's workloads: those of the feed.
workloads_of() {
  if [[ $1 == args ]]; then workloads=("${ARG_WORKLOADS[@]}"); else workloads=("${WORKLOADS[@]}"); fi
}

any_selected() {
  local i
  for ((i = 0; i < ${#workloads[@]}; i += 2)); do
    if selected "${workloads[i]}"; then return 0; fi
  done
  return 1
}

# NAMES and COMMANDS: vorn first, then the base build when asked for, then every peer found
# (from FIRST_PEER on); a command is split at spaces.
find_shells() {
  NAMES=(vorn)
  COMMANDS=("$1")
  if [[ -n ${BASE:-} ]]; then
    [[ -x $BASE ]] || die "no program at BASE=$BASE"
    NAMES+=(base)
    COMMANDS+=("$(cd "$(dirname "$BASE")" && pwd)/$(basename "$BASE")")
  fi
  FIRST_PEER=${#NAMES[@]}
  local peer
  for peer in bash dash "busybox sh" mksh zsh yash; do
    if command -v "${peer%% *}" >/dev/null; then
      NAMES+=("${peer%% *}")
      COMMANDS+=("$(command -v "${peer%% *}")${peer#"${peer%% *}"}")
    else
      echo "note: ${peer%% *} is not installed, skipped (make bench-deps installs it)" >&2
    fi
  done
  ((${#NAMES[@]} > FIRST_PEER)) || die "no peer shell installed"
}

# ---- inputs

make_inputs() {
  repeat_line 500 '/bin/true' >true
  repeat_line 150 '/bin/true | /bin/true | /bin/true' >pipeline
  repeat_line 5000 'echo some words here > /dev/null' >echo_words
  repeat_line 20000 'echo hello > /dev/null' >echo_hello
  repeat_line 20000 'pwd > /dev/null' >pwd_lines
  printf 'echo %s > /dev/null\n' "$(repeat_text 1048576 'wordsix ')" >long_line
  printf 'echo %s\n' "$(repeat_text 10485760 w)" >plain_10mb
  printf 'echo %s\n' "$(repeat_text 1048576 w)" >plain_1mb
  # 52,000 lines of 98 characters and a newline: 5.1 MB
  heredoc_input 52000 98 y out >heredoc_out
  repeat_line 52000 "$(repeat_text 98 y)" >heredoc_out.expected
  # 104,858 lines of 99 characters and a newline: 10 MB
  heredoc_input 104858 99 x /dev/null >heredoc_10mb
  printf 'echo "%s" | cat > out\n' "$(repeat_text 1048576 z)" >echo_pipe
  printf '%s\n' "$(repeat_text 1048576 z)" >echo_pipe.expected
  printf 'exit\n' >startup
  repeat_line 50 '/bin/true' >env_10k
  awk 'BEGIN { for (i = 0; i < 10000; i++) printf "export BENCH_VARIABLE_%d=value_%d\n", i, i }' \
    >env_10k.variables
}

# cat << EOF > target, with a body of lines of width times the character.
heredoc_input() {
  local lines=$1 width=$2 char=$3 target=$4
  printf 'cat << EOF > %s\n' "$target"
  repeat_line "$lines" "$(repeat_text "$width" "$char")"
  printf 'EOF\n'
}

repeat_line() {
  awk -v n="$1" -v line="$2" 'BEGIN { for (i = 0; i < n; i++) print line }'
}

repeat_text() {
  awk -v n="$1" -v text="$2" 'BEGIN { s = text; while (length(s) < n) s = s s; printf "%s", substr(s, 1, n) }'
}

# ---- timing

# One row: a warm-up run of each shell, then every round runs each shell once, in turn; then
# the medians and vorn's ratio. A shell slower than the limit in its warm-up is not run again
# for this row: its figure is shown as over the limit and left out of the ratios.
measure_row() {
  local workload=$1 feed=$2
  local count=${#NAMES[@]} round k i
  local -a samples=() over=()
  for ((i = 0; i < count; i++)); do
    over[i]=0
    in_environment "$workload" warm_up "$feed" "${COMMANDS[i]}" "$workload" || over[i]=1
    check_output "$workload" "${NAMES[i]}"
  done
  for ((round = 0; round < ROUNDS; round++)); do
    for ((k = 0; k < count; k++)); do
      i=$(((k + round) % count))
      if ((over[i])); then continue; fi
      samples[i]+="$(in_environment "$workload" timed "$feed" "${COMMANDS[i]}" "$workload") "
    done
  done
  local -a medians=()
  for ((i = 0; i < count; i++)); do
    if ((over[i])); then medians[i]=-; else medians[i]=$(median ${samples[i]}); fi
  done
  print_row "$workload" "$feed" "${medians[@]}"
}

# Runs the rest of the words, in the environment the workload asks for.
in_environment() {
  local workload=$1
  shift
  if [[ $workload == env_10k ]]; then
    (
      # shellcheck disable=SC1091
      source env_10k.variables
      "$@"
    )
  else
    "$@"
  fi
}

# One run under the time limit, which also fills the page cache; false when over the limit.
warm_up() {
  local feed=$1 command=$2 input=$3 status=0
  rm -f out
  run_input "$feed" "timeout -k 1 $LIMIT $command" "$input" || status=$?
  ((status != 124 && status != 137))
}

# Microseconds for one sample: one run of the input (20 for start-up, 200 for a -c string).
timed() {
  local feed=$1 command=$2 input=$3 repeat=1 n start end
  [[ $input == startup ]] && repeat=20
  [[ $input == c_* ]] && repeat=200
  rm -f out
  start=${EPOCHREALTIME/[.,]/}
  for ((n = 0; n < repeat; n++)); do
    run_input "$feed" "$command" "$input" || true
  done
  end=${EPOCHREALTIME/[.,]/}
  echo $((end - start))
}

# One run of the input as the feed gives it, output thrown away.
run_input() {
  local feed=$1 command=$2 input=$3
  case $feed in
    file) $command <"$input" >/dev/null 2>&1 ;;
    pipe) cat "$input" | $command >/dev/null 2>&1 ;;
    args)
      case $input in
        c_true) $command -c /bin/true </dev/null >/dev/null 2>&1 ;;
        c_echo) $command -c 'echo hi > /dev/null' </dev/null >/dev/null 2>&1 ;;
        script_hello) $command echo_hello </dev/null >/dev/null 2>&1 ;;
      esac
      ;;
  esac
}

# A shell that refused the input would look fast: the file it writes is checked once.
check_output() {
  local workload=$1 name=$2
  [[ -f $workload.expected ]] || return 0
  cmp -s out "$workload.expected" || echo "note: $name wrote a wrong out for $workload" >&2
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[++n] = $1 } END {
    if (n % 2) print v[(n + 1) / 2]; else print int((v[n / 2] + v[n / 2 + 1]) / 2) }'
}

# ---- report

print_header() {
  local -A feeds=([file]='a file: shell < file' [pipe]='a pipe: cat file | shell'
    [args]='arguments: shell -c STRING, shell FILE')
  printf '\nfed from %s (median ms)\n' "${feeds[$1]}"
  printf '%-13s' workload
  local name
  for name in "${NAMES[@]}"; do printf '%9s' "$name"; done
  printf '%12s  %s\n' 'vorn/best' 'best peer'
}

# The row on screen and the shell's lines in the CSV; the first median is vorn's. A shell over
# the limit ("-") has an empty median and ratio in the CSV.
print_row() {
  local workload=$1 feed=$2
  shift 2
  local -a medians=("$@")
  local vorn=${medians[0]} best=0 i seconds shown
  for ((i = FIRST_PEER; i < ${#medians[@]}; i++)); do
    if [[ ${medians[i]} == - ]]; then continue; fi
    if ((best == 0)) || ((medians[i] < medians[best])); then best=$i; fi
  done
  printf '%-13s' "$workload"
  for ((i = 0; i < ${#medians[@]}; i++)); do
    if [[ ${medians[i]} == - || $vorn == - ]]; then
      [[ ${medians[i]} == - ]] && shown=">${LIMIT}s" || shown=$(awk -v u="${medians[i]}" 'BEGIN { printf "%.2f", u / 1000 }')
      printf '%9s' "$shown"
      seconds=
      [[ ${medians[i]} == - ]] || seconds=$(awk -v u="${medians[i]}" 'BEGIN { printf "%.6f", u / 1e6 }')
      printf '%s,%s,%s,%s,\n' "$workload" "$feed" "${NAMES[i]}" "$seconds" >>"$CSV"
      continue
    fi
    printf '%9s' "$(awk -v u="${medians[i]}" 'BEGIN { printf "%.2f", u / 1000 }')"
    printf '%s,%s,%s,%s,%s\n' "$workload" "$feed" "${NAMES[i]}" \
      "$(awk -v u="${medians[i]}" 'BEGIN { printf "%.6f", u / 1e6 }')" \
      "$(ratio "$vorn" "${medians[i]}")" >>"$CSV"
  done
  if ((best == 0)) || [[ $vorn == - ]]; then
    printf '%12s\n' -
  else
    printf '%12s  %s\n' "$(ratio "$vorn" "${medians[best]}")" "${NAMES[best]}"
  fi
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

print_legend() {
  printf '\nEach figure: the median wall time of %s runs of the whole input by one shell, output\n' "$ROUNDS"
  printf 'to /dev/null; vorn also writes its prompt and the echo of each line, the peers write\n'
  printf 'no prompt. vorn/best: vorn median / fastest peer median (below 1: vorn is faster).\n'
  local i all=("${WORKLOADS[@]}" "${ARG_WORKLOADS[@]}")
  for ((i = 0; i < ${#all[@]}; i += 2)); do
    if selected "${all[i]}"; then printf '  %-13s %s\n' "${all[i]}" "${all[i + 1]}"; fi
  done
}

# ---- memory

# Peak resident memory (kB) of each shell at the end of a 50 MB script and of a 50 MB
# here-document, both read from a file, and resident memory at rest, waiting for input.
print_memory() {
  command -v /usr/bin/time >/dev/null || [[ -x /usr/bin/time ]] ||
    { echo "note: /usr/bin/time missing, no memory figures (make bench-deps)" >&2; return 0; }
  # 50,000 lines of 1 KB (a 1000-character word) and a 50 MB document of 1 KB lines
  repeat_line 50000 "echo $(repeat_text 1000 m) > /dev/null" >script_50mb
  heredoc_input 51200 1023 d /dev/null >heredoc_50mb
  printf '\nresident memory (kB): peak at the end of a 50 MB script and of a 50 MB here-document, and at rest\n'
  printf '%-13s' ''
  local name i
  for name in "${NAMES[@]}"; do printf '%9s' "$name"; done
  printf '\n'
  echo "figure,shell,kB" >"$MEMORY_CSV"
  local input kb
  for input in script_50mb heredoc_50mb at_rest; do
    printf '%-13s' "$input"
    for ((i = 0; i < ${#NAMES[@]}; i++)); do
      if [[ $input == at_rest ]]; then kb=$(rest_kb "${COMMANDS[i]}"); else kb=$(peak_kb "${COMMANDS[i]}" "$input"); fi
      printf '%9s' "$kb"
      echo "$input,${NAMES[i]},$kb" >>"$MEMORY_CSV"
    done
    printf '\n'
  done
  rm -f script_50mb heredoc_50mb
}

peak_kb() {
  local command=$1 input=$2
  # shellcheck disable=SC2086
  /usr/bin/time -f %M -o peak $command <"$input" >/dev/null 2>&1 || true
  tail -n 1 peak
}

# VmRSS of a shell that has run one line and waits for the next: its input is a FIFO held
# open, and the answer of that line on its output says when it is there.
rest_kb() {
  local command=$1 pid rss=- tries
  rm -f rest_in rest_out
  mkfifo rest_in
  $command <rest_in >rest_out 2>&1 &
  pid=$!
  exec 3>rest_in
  echo 'echo ready' >&3
  for ((tries = 0; tries < 500; tries++)); do
    if grep -qx ready rest_out 2>/dev/null; then break; fi
    sleep 0.01
  done
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo -)
  exec 3>&-
  wait "$pid" 2>/dev/null || true
  echo "${rss:--}"
}

# The tables of the run in Markdown, for bench/README.md: medians in ms, then memory.
write_markdown() {
  {
    printf '| workload | feed |'
    local name
    for name in "${NAMES[@]}"; do printf ' %s |' "$name"; done
    printf ' vorn/best |\n|---|---|'
    for name in "${NAMES[@]}"; do printf -- '---:|'; done
    printf -- '---:|\n'
    awk -F, -v shells="${NAMES[*]}" -v first="$FIRST_PEER" -v limit="$LIMIT" '
      NR == 1 { next }
      {
        row = $1 " | " $2
        if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
        median[row, $3] = $4
      }
      END {
        n = split(shells, shell, " ")
        for (i = 1; i <= rows; i++) {
          line = "| " order[i]; best = ""
          for (j = 1; j <= n; j++) {
            v = median[order[i], shell[j]]
            line = line " | " (v == "" ? ">" limit " s" : sprintf("%.1f", v * 1000))
            if (j > first && v != "" && (best == "" || v + 0 < best + 0)) best = v
          }
          v = median[order[i], "vorn"]
          print line " | " (v == "" || best == "" ? "-" : sprintf("%.2f", v / best)) " |"
        }
      }' "$CSV"
    [[ -f $MEMORY_CSV ]] || return 0
    printf '\n| resident memory (kB) |'
    for name in "${NAMES[@]}"; do printf ' %s |' "$name"; done
    printf '\n|---|'
    for name in "${NAMES[@]}"; do printf -- '---:|'; done
    printf '\n'
    awk -F, 'NR > 1 { if ($1 != last) { if (last != "") print line " |"; line = "| " $1; last = $1 }
      line = line " | " $3 } END { if (last != "") print line " |" }' "$MEMORY_CSV"
  } >"${CSV%.csv}.md"
}

# ---- chart

# The shells of an earlier run, in its order, read back from its CSV.
redraw() {
  [[ -f $CSV ]] || die "no CSV at $CSV"
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  mapfile -t NAMES < <(awk -F, 'NR > 1 && !seen[$3]++ { print $3 }' "$CSV")
  FIRST_PEER=1
  [[ ${NAMES[1]:-} == base ]] && FIRST_PEER=2
  draw_chart
}

# Clusters of bars, one cluster per workload and feed, one bar per peer: vorn's median divided
# by the peer's, on a log scale, each bar drawn from 1: up where vorn is slower, down where it
# is faster.
draw_chart() {
  command -v gnuplot >/dev/null || { echo "note: gnuplot missing, no chart (make bench-deps)" >&2; return 0; }
  local data=$WORK/chart.dat
  # One line a bar: cluster number, bar number in the cluster, ratio, cluster label.
  awk -F, -v peers="${NAMES[*]:FIRST_PEER}" '
    NR == 1 || $3 == "vorn" || $3 == "base" { next }
    {
      row = $1 " (" $2 ")"
      if (!(row in cluster)) cluster[row] = ++rows
      n = split(peers, name, " ")
      for (j = 1; j <= n; j++) if (name[j] == $3) printf "%d\t%d\t%s\t%s\n", cluster[row], j, $5, row
    }' "$CSV" >"$data"
  local peers=$((${#NAMES[@]} - FIRST_PEER)) plots="" j
  for ((j = 1; j <= peers; j++)); do
    plots+="${plots:+, }\"$data\" using (bar_x(\$1, \$2)):(\$2 == $j ? \$3 : NaN):(bar_x(\$1, \$2) - bar_w / 2):(bar_x(\$1, \$2) + bar_w / 2):(1):(\$3) with boxxyerror fs solid 0.85 border lc rgb \"black\" lc $j title \"${NAMES[j + FIRST_PEER - 1]}\""
  done
  local labels
  labels=$(awk -F'\t' '!seen[$1]++ { printf "%s\"%s\" %d", n++ ? ", " : "", $4, $1 }' "$data")
  mkdir -p "$(dirname "$CHART")"
  gnuplot <<GNUPLOT
set terminal svg size 1400,640 dynamic noenhanced font "sans,11" background rgb "white"
set output "$CHART"
set title "vorn's median time divided by each peer's: below 1 vorn is faster ($ROUNDS rounds)"
set datafile separator "\t"
bar_w = 0.8 / $peers
bar_x(cluster, bar) = cluster - 0.4 + (bar - 0.5) * bar_w
set logscale y 2
set yrange [1.0/64:64]
set ytics ("1/64" 1.0/64, "1/32" 1.0/32, "1/16" 0.0625, "1/8" 0.125, "1/4" 0.25, "1/2" 0.5, "1" 1, "2" 2, "4" 4, "8" 8, "16" 16, "32" 32, "64" 64)
set grid ytics
set xrange [0.4:*]
set xtics rotate by 35 right scale 0 font ",10" nomirror ($labels)
set key outside right top
set bmargin 10
set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 lc rgb "black" front
plot $plots
GNUPLOT
  echo "chart in $CHART" >&2
}

main "$@"
