#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: every benchmark on logs generated as dense as real
# ones (about 2,800 titles per MB), then one table: metric, KIRO, reference,
# ratio, goal, met or not. Times are medians of paired runs, KIRO and its
# reference taking turns. A missed goal is reported and the run goes on.
#
# KIRO_BENCH_QUICK=1: the 100 MiB log only (sorts of 300 k titles), fewer
# rounds: a minute or so instead of a few.
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR}
quick=${KIRO_BENCH_QUICK:-0}

for tool in kiro tools/gen_log bench/command_bench bench/index_list bench/sort_bench bench/open_bench bench/rewrite_bench \
  bench/grep_bench bench/copy_bench; do
  if [[ ! -x $build/$tool ]]; then
    echo "bench/run.sh: $build/$tool is not built" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kiro-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
# The list goes to memory where there is a tmpfs for it, so that writing
# back one run's output does not land in the next run's time.
outdir=$work
if [[ -d /dev/shm && -w /dev/shm ]]; then
  outdir=$(mktemp -d /dev/shm/kiro-bench-XXXXXX)
  trap 'rm -rf "$work" "$outdir"' EXIT
fi
rows=$work/rows
: >"$rows"
say() { echo "bench: $*" >&2; }
load() { awk '{ printf "%s %s %s", $1, $2, $3 }' /proc/loadavg; }
loadStart=$(load)

# Each benchmark adds its rows (what else it prints goes to standard error);
# one that fails (exit 2) says so and the others go on.
bench() {
  local what=$1 rc=0
  shift
  say "$what"
  "$@" >"$work/said" || rc=$?
  grep -v '^row' "$work/said" >&2 || true
  grep '^row' "$work/said" >>"$rows" || true
  if ((rc >= 2)); then
    say "$what: FAILED"
    printf 'row\t%s\t-\t-\t-\t-\tfailed\n' "$what" >>"$rows"
  fi
}

logs=(100m)
if [[ $quick != 1 ]]; then logs+=(1g); fi
declare -A sizeOf=([100m]=100M [1g]=1G) label=([100m]="100 MiB" [1g]="1 GiB")
for l in "${logs[@]}"; do
  say "generating a ${label[$l]} log"
  "$build/tools/gen_log" 1 "${sizeOf[$l]}" "$work/$l.log"
done
biggest=${logs[-1]}

# `kiro --list` writes its lines while it scans and holds no index; the
# scan into the index that opening a log does, with the same lines written
# from the index after it (index_list), is measured beside it against the
# same reference, with its peak memory against the index it fills.
for l in "${logs[@]}"; do
  memory=()
  if [[ $l == "$biggest" ]]; then memory=(-i "peak memory of the scan into the index, ${label[$l]} log"); fi
  rounds=$([[ $l == 1g ]] && echo 5 || echo 7)
  bench "kiro --list against grep, ${label[$l]} log" \
    "$build/bench/command_bench" -m "kiro --list, ${label[$l]} log, against grep -c ^#" -g 2 \
    -r "$rounds" -o "$outdir/list.out" \
    -- "$build/kiro" --list "$work/$l.log" -- env LC_ALL=C grep -c '^#' "$work/$l.log"
  bench "the scan into the index against grep, ${label[$l]} log" \
    "$build/bench/command_bench" -m "scan into the index and its Title output, ${label[$l]} log, against grep -c ^#" \
    -g 2 -r "$rounds" -o "$outdir/list.out" "${memory[@]}" \
    -- "$build/bench/index_list" "$work/$l.log" -- env LC_ALL=C grep -c '^#' "$work/$l.log"
done

# The shell commands on the 100 MiB log: --grep for a word it does not hold
# (every message searched) against rg over the same file in Shift JIS, and
# the JSON export of every message against a plain conversion of the file.
absent=$'\xe3\x81\xbf\xe3\x81\xa4\xe3\x81\x8b\xe3\x82\x89\xe3\x81\xaa\xe3\x81\x84\xe8\xa8\x80\xe8\x91\x89'  # みつからない言葉
if command -v rg >/dev/null; then
  bench "kiro --grep against rg, 100 MiB log" \
    "$build/bench/command_bench" -m "kiro --grep of an absent word, 100 MiB log, against rg -c -F -i -E shift_jis" \
    -g 1 -x 1 -o "$outdir/grep.out" -- "$build/kiro" --grep "$absent" "$work/100m.log" \
    -- rg -c -F -i -E shift_jis "$absent" "$work/100m.log"
else
  printf 'row\t%s\t-\t-\t-\t%s\tnot measured\n' "kiro --grep against rg -c -F -i -E shift_jis" "rg not installed" >>"$rows"
fi
bench "kiro --export jsonl against iconv, 100 MiB log" \
  "$build/bench/command_bench" -m "kiro --export jsonl, 100 MiB log, against iconv -f CP932 -t UTF-8" -g 3 \
  -r 5 -o "$outdir/export.out" -- "$build/kiro" --export jsonl "$work/100m.log" \
  -- iconv -f CP932 -t UTF-8 "$work/100m.log"

if [[ $quick == 1 ]]; then
  bench "sort against LC_ALL=C sort" "$build/bench/sort_bench" "$work/100m.log" -n 300000 -r 3
else
  bench "sort against LC_ALL=C sort" "$build/bench/sort_bench" "$work/1g.log"
fi
bench "open to first page on a pty" "$build/bench/open_bench" "$build/kiro" "$work/100m.log"
bench "log rewrite against cp" "$build/bench/rewrite_bench" "$work/100m.log" "$([[ $quick == 1 ]] && echo 3 || echo 5)"
bench "Grep against rg, and the thread narrowing" "$build/bench/grep_bench" 100 "$([[ $quick == 1 ]] && echo 3 || echo 9)"
bench "Copy of marked messages, and the output-file dialog" "$build/bench/copy_bench" "$work/100m.log" \
  "$([[ $quick == 1 ]] && echo 3 || echo 5)"

echo
echo "KIRO benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average $loadStart at the start, $(load) at the end"
awk -F '\t' '
  { n++; for (c = 2; c <= 7; c++) { cell[n, c] = $c; if (length($c) > w[c]) w[c] = length($c) } if ($7 == "NO" || $7 == "failed") missed++ }
  END {
    split("metric|KIRO|reference|ratio|goal|met", head, "|")
    for (c = 2; c <= 7; c++) if (length(head[c - 1]) > w[c]) w[c] = length(head[c - 1])
    line = ""
    for (c = 2; c <= 7; c++) line = line sprintf(c == 2 ? "%-*s" : "  %*s", w[c], head[c - 1])
    print line
    rule = ""
    for (c = 2; c <= 7; c++) { r = sprintf("%*s", w[c], ""); gsub(/ /, "-", r); rule = rule (c == 2 ? "" : "  ") r }
    print rule
    for (i = 1; i <= n; i++) {
      line = ""
      for (c = 2; c <= 7; c++) line = line sprintf(c == 2 ? "%-*s" : "  %*s", w[c], cell[i, c])
      print line
    }
    printf "%d of %d rows missed their goal or failed\n", missed, n
  }' "$rows"
