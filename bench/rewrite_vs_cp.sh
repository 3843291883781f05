#!/usr/bin/env bash
# bench/rewrite_vs_cp.sh BUILD_DIR [SIZE_MB]: the log rewrite of a generated
# log with one message deleted against cp of the file (goal: at most three
# times cp). Runs BUILD_DIR/bench/rewrite_bench when the build has it, else
# links bench/rewrite_bench.cpp against the build's libraries first.
set -euo pipefail
build=${1:?usage: bench/rewrite_vs_cp.sh BUILD_DIR [SIZE_MB]}
size=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

bench=$build/bench/rewrite_bench
if [[ ! -x $bench ]]; then
  bench=$build/rewrite_bench_adhoc
  mapfile -t libs < <(find "$build/src" -name 'libkiro_*.a' | sort)
  "${CXX:-c++}" -std=c++23 -O2 -I"$root/src" -I"$root/tools" "$here/rewrite_bench.cpp" \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group -o "$bench"
fi
"$bench" "$size"
