#!/usr/bin/env bash
# fuzz/run.sh [-j N] BUILD_DIR SECONDS [TARGET ...]
#
# Runs each fuzz target (all of them when none is named: log, scan, walker,
# key, line_editor, config, file_entry, fold) for SECONDS, N at a time (1 by
# default), on a corpus kept in BUILD_DIR/corpus/TARGET. Each corpus is
# seeded on every run: small hand-made inputs and, for the log targets,
# generated logs of 2 to 12 KB, placed at the start of the file or right
# before the end of the reader's first 64512-byte chunk, so that chunk ends
# and long lines are there from the first input; their lengths may grow to
# 20,000 bytes. Prints one line per target (inputs run, inputs a second,
# corpus, largest input) and exits non-zero when a target found a fault;
# the input that shows it is left as BUILD_DIR/TARGET-crash-* (or -leak-,
# -timeout-, -oom-), the output in BUILD_DIR/TARGET.log.
set -euo pipefail
usage() { echo "usage: fuzz/run.sh [-j N] BUILD_DIR SECONDS [TARGET ...]" >&2; exit 2; }
jobs=1
if [[ ${1:-} == -j ]]; then
  jobs=${2:?$(usage)}
  shift 2
fi
[[ $# -ge 2 ]] || usage
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
[[ $jobs =~ ^[1-9][0-9]*$ && $seconds =~ ^[1-9][0-9]*$ ]] || usage

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(log scan walker key line_editor config file_entry fold)
fi
for t in "${targets[@]}"; do
  [[ -x $build/${t}_fuzzer ]] || { echo "fuzz/run.sh: $build/${t}_fuzzer not built" >&2; exit 2; }
done
[[ -x $build/gen_log ]] || { echo "fuzz/run.sh: $build/gen_log not built" >&2; exit 2; }

# ---------------------------------------------------------------- seeds

# seed CORPUS NAME PRINTF-FORMAT: a small input written with printf.
seed() { printf "$3" >"$1/seed-$2"; }

# Log lines of every kind (Shift JIS bytes).
tm='\x81\x9a\x83\x5e\x83\x43\x83\x67\x83\x8b  PCA12345   89/12/24\r\n'
prompt='\x94\xd4\x8d\x86\x82\xdc\x82\xbd\x82\xcd\x83\x52\x83\x7d\x83\x93\x83\x68(N:\x8e\x9f)=\r\n'
declare -A logs=(
  [board]="#12/34\x81\x40PC98\r\n${tm}RE:123 title\r\nbody\r\n  1/  2\r\n----\r\n${prompt}\r\nmore\r\n  2/  2\r\n----\r\n${prompt}"
  [board-edge]="#12/34\x81\x40PC98\r\n${tm}Re #45\x88\r\n\x1a"
  [library]="\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8a\x83\x42\r\n#12 game\r\n#3 \x81\x40news\r\n${prompt}"
  [libfile]="#3/12  PC98\r\ntitle:      soft\r\n\x93\x6f\x98\x5e\x8e\xd2\x81\x46PCA00001\r\ndate:   90/01/02\r\n"
  [mail]="#00000012         a/b\r\ndate              90/02/03\r\n\x94\xad\x90\x4d\x8e\xd2\x81\x46PCA00009      name\r\n\r\n\r\nsubj:   hello\r\nbody\r\n\x83\x52\x83\x7d\x83\x93\x83\x68=Q\r\n"
  [osl]="\x82\x6e\x82\x72\x82\x6b\r\n\x94\xd4\x8d\x86\x82\xdc\x82\xbd\x82\xcd\x83\x52\x83\x7d\x83\x93\x83\x68>\r\n\r\nDIR\r\n\x81\x40\x81\x40\x20\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x81\x40\x81\x40\x93\x6f\x98\x5e\x8e\xd2\x82\x68\x82\x63\x81\x40\x93\x6f\x98\x5e\x93\xfa\x81\x40\x81\x40\x83\x54\x83\x43\x83\x59\x81\x40\x81\x40\x83\x41\x83\x4e\x83\x5a\x83\x58\r\n\r\n 001. FILE\r\n${prompt}\r\n 002. MORE\r\n${prompt}Q\r\n"
  [notice]="*\xcc\xdf\xdb\xcc\xa7\xb2\xd9 \xa6 \xbc\xad\xb3\xbe\xb2 \xbc\xcf\xbd\xb6\r\n\r\n\x83\x8a\x83\x5e\x81\x5b\x83\x93\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2\r\nx\r\nnotice\r\n\x82\xa8\x92\x6d\x82\xe7\x82\xb9\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\x82\xa9\r\n"
  [ends]="\x81line\rcr\r\n\x1a\x1atail"
)

# Generated logs: the first byte places each at the start (00) or right
# before the first chunk's end (85, C0); the walker's second byte picks the
# records to drop.
generated() {
  local dir=$1 prefix=$2
  for shape in 1:2048:00 2:4096:85 3:8192:00 4:12288:00 5:6144:C0 6:3072:9A; do
    IFS=: read -r s size place <<<"$shape"
    local out=$dir/seed-gen-$s
    "$build/gen_log" "$s" "$size" "$out.log"
    { printf "\x$place$prefix"; cat "$out.log"; } >"$out"
    rm -f "$out.log"
  done
}

seed_log() {
  for k in "${!logs[@]}"; do
    seed "$1" "$k" "\x00${logs[$k]}"
    seed "$1" "$k-edge" "\x85${logs[$k]}"
  done
  generated "$1" ""
}

# The scanner reads the log fuzzer's inputs.
seed_scan() { seed_log "$1"; }

seed_walker() {
  local modes=(00 01 06 0b)
  local i=0
  for k in "${!logs[@]}"; do
    seed "$1" "$k" "\x00\x${modes[i % 4]}${logs[$k]}"
    seed "$1" "$k-edge" "\x9c\x${modes[(i + 1) % 4]}${logs[$k]}"
    i=$((i + 1))
  done
  generated "$1" '\x01'
}

seed_key() {
  seed "$1" arrows '\x1b[A\x1b[1;5D\x1bOB\x1b[[A\x1b[5~'
  seed "$1" modified '\x1b[27;5;13~\x1b[97;5u\x1b[13;3u\x1b\x1b[A\x1bx'
  seed "$1" text 'abc\xe6\x97\xa5\xe6\x9c\xac\xef\xbd\xb1\r\x7f\t'
  seed "$1" broken '\x1b[1;2\x1b[12;34R\xf0\x9f\x1b\x1b'
}

# Width, column, row and mode, what the field holds past its width, the
# initial text's length, the text, then the keys.
seed_line_editor() {
  seed "$1" insert '\x13\x05\x2b\x00\x03abcx\x1b[D\xe6\xbc\xa2\x7f\x1b[3~\x0b\r'
  seed "$1" overwrite '\x09\x40\x06\x00\x04a\x82\xa0bzz\xe6\xbc\xa2\x1b[2~y\x19q\x1b\r'
  seed "$1" exits '\x05\x4b\xfc\x00\x05\x88\x9fabc\x1b[1;5C\x1b[A\x1b[23~\x1b[21~'
  seed "$1" kana '\x4d\x00\x31\x00\x00\xef\xbd\xb1\xef\xbd\xb2\x1b[H\x1b[F\x06\x01\x04\x13\r'
  seed "$1" scroll '\x05\x10\x23\x8a\x0ca\x82\xa0bcdefghij\x1b[H\x1b[C\x1b[C\xe6\xbc\xa2\x06\x7f\x01\x0b\r'
}

# Mode, ID length, ID, then the bytes of KIRO.CFG and KIRO.ID.
seed_config() {
  local dir=$1
  {
    printf '\x01\x08pcs12345'
    printf 'handle\0\0\0'
    head -c 1082 /dev/zero
  } >"$dir/seed-record"
  {
    printf '\x1a\x03pcs'
    head -c 226 /dev/zero
    printf 'PCS12345\0hanako'
    head -c 211 /dev/zero
    printf 'ABC00001\0taro'
    head -c 213 /dev/zero
  } >"$dir/seed-book"
  seed "$dir" short '\x2e\x00\x83\x60short file with no NUL at all'
}

# Attributes and sort, time, date, size, then names split at '/'.
seed_file_entry() {
  seed "$1" names '\x20\x47\x48\x65\x18\x00\x00\x00\x00\x00\x04\xd2\x00README/LOG.TXT/../.hidden/a.b.c/UPPER.LZH/capture-1994-03-05-evening.log/capture-1994-03-06-evening.log'
  seed "$1" long '\x50\x00\x00\x21\x00\xff\xff\xff\xff\xff\xff\xff\x00\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x81\xaa\xe3\x81\x8c\xe3\x81\x84.txt/\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab.log/\x01\x1b[31m/very-long-name-of-a-capture-log.log'
  seed "$1" sizes '\xa8\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00\x00a/b/c/d/e/f/g/h/i/j/k'
}

seed_fold() {
  seed "$1" kana '\x82\xa9\x82\xaa\x83\x4b\x83\x4a\xb6\xde\x00PC-VAN \x82\x6f\x82\x62\x81\x7c\x82\x75\x82\x60\x82\x6d'
  seed "$1" wide '\x81\x40\x81\x49\x85\x40\x85\x9f\x86\x40\x87\x40 abc\x00ABC'
}

# ---------------------------------------------------------------- runs

# Per target: the largest input, and the dictionary.
declare -A maxlen=([log]=20000 [scan]=20000 [walker]=20000 [key]=4096 [line_editor]=4096 [config]=8192 [file_entry]=4096 [fold]=16384)
declare -A dict=([log]=log.dict [scan]=log.dict [walker]=log.dict [key]=key.dict [line_editor]=key.dict [fold]=log.dict)

run_one() {
  local t=$1
  local corpus=$build/corpus/$t
  mkdir -p "$corpus"
  "seed_$t" "$corpus"
  # No rereading of the corpus while it runs (nothing else writes to it).
  local args=(-max_total_time="$seconds" -max_len="${maxlen[$t]}" -timeout=20 -rss_limit_mb=2048 -reload=0
    -artifact_prefix="$build/$t-" -print_final_stats=1)
  [[ -n ${dict[$t]:-} ]] && args+=(-dict="$here/${dict[$t]}")
  local status=0
  "$build/${t}_fuzzer" "${args[@]}" "$corpus" >"$build/$t.log" 2>&1 || status=$?
  local runs rate files largest
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/$t.log")
  files=$(find "$corpus" -type f | wc -l)
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
  if [[ $status -eq 0 ]]; then
    printf '%-12s %10s inputs, %6s a second, corpus %5s files (largest %s bytes): no finding\n' \
      "$t" "${runs:-?}" "${rate:-?}" "$files" "${largest:-0}"
  else
    printf '%-12s FINDING after %s inputs (exit %s): see %s\n' "$t" "${runs:-?}" "$status" "$build/$t.log"
    grep -m 3 -E 'check failed|ERROR: |SUMMARY: ' "$build/$t.log" | sed 's/^/    /' || true
  fi
  return "$status"
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [[ $running -ge $jobs ]]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
while [[ $running -gt 0 ]]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [[ $failed -ne 0 ]]; then
  echo "fuzz/run.sh: a fuzz target found a fault" >&2
  exit 1
fi
