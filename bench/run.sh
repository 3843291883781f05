#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: the scan benchmark, then `kiro --list` against
# grep on a 100 MB log, then the store sort against a text sort (each where
# it is built).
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
