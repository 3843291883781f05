#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: the scan benchmark, then `kiro --list` against
# grep on a 100 MB log, then the store sort against a text sort (each where
# it is built), opening a log to its first page, and the log rewrite
# against cp. A missed goal is reported; the run goes on.
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)

"$build/bench/scan_bench" --benchmark_counters_tabular=true

if [[ -f $here/list_vs_grep.sh ]]; then
  bash "$here/list_vs_grep.sh" "$build"
fi

if [[ -x $build/bench/sort_bench ]]; then
  "$build/bench/sort_bench" || echo "bench/run.sh: the store sort was slower than the text sort (exit $?)"
fi

if [[ -x $build/bench/open_bench ]]; then
  "$build/bench/open_bench" || echo "bench/run.sh: opening to the first page missed its goal (exit $?)"
fi

if [[ -f $here/rewrite_vs_cp.sh ]]; then
  bash "$here/rewrite_vs_cp.sh" "$build" || echo "bench/run.sh: the rewrite missed its goal (exit $?)"
fi

if [[ -x $build/bench/grep_bench ]]; then
  "$build/bench/grep_bench" || echo "bench/run.sh: grep or the thread narrowing missed its goal (exit $?)"
fi
