#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build side by side, each for the same time:
#   run.sh BUILD_DIR SECONDS [TARGET...]      (FUZZ_WORKERS=n: n processes per target)
# Each target grows its working corpus in BUILD_DIR/corpus/<target> from the seeds in
# tests/fuzz/corpus/<target>; an input that breaks it is kept in BUILD_DIR/artifacts.
set -uo pipefail
# Absolute paths: a target may change its working directory.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(syntax format expand split prepare parse heredoc gnl printf printf_objects)
workers=${FUZZ_WORKERS:-1}

mkdir -p "$build/logs" "$build/artifacts"
declare -A pid_of
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096
           -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-")
  [[ $workers -gt 1 ]] && options+=(-fork="$workers")
  [[ $target == gnl || $target == printf* ]] || options+=(-dict="$source_dir/tests/fuzz/line.dict")
  "$build/tests/fuzz/fuzz_$target" "${options[@]}" "$build/corpus/$target" \
    "$source_dir/tests/fuzz/corpus/$target" </dev/null >"$build/logs/$target.log" 2>&1 &
  pid_of[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pid_of[$target]}"; then
    summary=$(grep -E '^#[0-9]+' "$build/logs/$target.log" | tail -1)
    echo "fuzz_$target: ${summary:-no runs}"
  else
    failed=1
    echo "fuzz_$target FAILED (log: $build/logs/$target.log):"
    grep -E 'property broken|ERROR|SUMMARY|Test unit written' "$build/logs/$target.log" | head -8
  fi
done
exit $failed
