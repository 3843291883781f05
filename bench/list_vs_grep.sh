#!/usr/bin/env bash
# list_vs_grep.sh BUILD_DIR [RUNS]
#
# Times `BUILD_DIR/kiro --list LOG >OUT` against `LC_ALL=C grep -c '^#' LOG
# >OUT` on the same generated 100 MB capture log, alternating the two (output
# to a file: with /dev/null grep stops at its first match), and prints both
# medians and the ratio of the medians. The goal is a ratio of at most 3.
set -euo pipefail

build=${1:?usage: list_vs_grep.sh BUILD_DIR [RUNS]}
runs=${2:-9}
here=$(cd "$(dirname "$0")/.." && pwd)
kiro=$build/kiro
gen=$build/tools/gen_log

if [[ ! -x $kiro ]]; then
  echo "list_vs_grep: $kiro is not built" >&2
  exit 1
fi
if [[ ! -x $gen ]]; then
  echo "list_vs_grep: $gen is not built (target gen_log)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! "$kiro" --list "$here/examples/sample.log" >"$tmp/probe" 2>/dev/null || [[ ! -s $tmp/probe ]]; then
  echo "list_vs_grep: $kiro has no --list yet; nothing to measure"
  exit 0
fi

log=$tmp/bench.log
"$gen" 1 100M "$log"
size=$(stat -c %s "$log")

now() { date +%s%N; }
declare -a kiro_ns grep_ns

# One untimed run of each puts the log in the page cache for both.
"$kiro" --list "$log" >"$tmp/kiro.out"
LC_ALL=C grep -c '^#' "$log" >"$tmp/grep.out" || true

for ((i = 0; i < runs; i++)); do
  t0=$(now)
  "$kiro" --list "$log" >"$tmp/kiro.out"
  t1=$(now)
  LC_ALL=C grep -c '^#' "$log" >"$tmp/grep.out" || true
  t2=$(now)
  kiro_ns+=($((t1 - t0)))
  grep_ns+=($((t2 - t1)))
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
km=$(median "${kiro_ns[@]}")
gm=$(median "${grep_ns[@]}")

awk -v k="$km" -v g="$gm" -v n="$runs" -v s="$size" -v lines="$(wc -l <"$tmp/kiro.out")" 'BEGIN {
  printf "log: %.1f MB, %d titles; %d runs each\n", s / 1e6, lines, n
  printf "kiro --list      median %8.1f ms  (%.0f MB/s)\n", k / 1e6, s / (k / 1e9) / 1e6
  printf "grep -c ^#       median %8.1f ms\n", g / 1e6
  printf "ratio kiro/grep  %.2f  (goal: at most 3)\n", k / g
}'
