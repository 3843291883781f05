#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS: runs the log fuzzer for SECONDS on a corpus
# kept in BUILD_DIR/corpus, seeded with small logs of every kind. Exits
# non-zero when the fuzzer finds a crash (the input is left in BUILD_DIR).
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$build/log_fuzzer
[ -x "$fuzzer" ] || { echo "fuzz/run.sh: $fuzzer not built" >&2; exit 2; }

corpus=$build/corpus
mkdir -p "$corpus"
seed() { printf "$2" >"$corpus/seed-$1"; }
# The first byte of an input places it at the start of the file (< 0x80)
# or just before the end of the first 64512-byte chunk (>= 0x80).
tm='\x81\x9a\x83\x5e\x83\x43\x83\x67\x83\x8b  PCA12345   89/12/24\r\n'
seed board "\x00#12/34\x81\x40PC98\r\n${tm}RE:123 title\r\nbody\r\n"
seed board-edge "\x85#12/34\x81\x40PC98\r\n${tm}Re #45\x88\r\n\x1a"
seed library "\x00\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8a\x83\x42\r\n#12 game\r\n#3 \x81\x40news\r\n"
seed libfile "\x00#3/12  PC98\r\ntitle:      soft\r\n\x93\x6f\x98\x5e\x8e\xd2\x81\x46PCA00001\r\ndate:   90/01/02\r\n"
seed mail "\x00#00000012         a/b\r\ndate              90/02/03\r\n\x94\xad\x90\x4d\x8e\xd2\x81\x46PCA00009      name\r\n\r\n\r\nsubj:   hello\r\n"
seed osl "\x00\x82\x6e\x82\x72\x82\x6b\r\n\x94\xd4\x8d\x86\x82\xdc\x82\xbd\x82\xcd\x83\x52\x83\x7d\x83\x93\x83\x68>\r\n\r\nDIR\r\n\x81\x40\x81\x40\x20\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x81\x40\x81\x40\x93\x6f\x98\x5e\x8e\xd2\x82\x68\x82\x63\x81\x40\x93\x6f\x98\x5e\x93\xfa\x81\x40\x81\x40\x83\x54\x83\x43\x83\x59\x81\x40\x81\x40\x83\x41\x83\x4e\x83\x5a\x83\x58\r\n\r\nFILE\r\n"
seed notice "\x00*\xcc\xdf\xdb\xcc\xa7\xb2\xd9 \xa6 \xbc\xad\xb3\xbe\xb2 \xbc\xcf\xbd\xb6\r\n\r\n\x83\x8a\x83\x5e\x81\x5b\x83\x93\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2\r\nx\r\nnotice\r\n"
seed ends "\x81line\rcr\r\n\x1a\x1atail"

status=0
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
  -dict="$here/log.dict" -artifact_prefix="$build/" -print_final_stats=1 "$corpus" \
  >"$build/fuzz.log" 2>&1 || status=$?
tail -n 12 "$build/fuzz.log"
if [ "$status" -ne 0 ]; then
  echo "fuzz/run.sh: the fuzzer failed (exit $status); see $build/fuzz.log" >&2
  exit "$status"
fi
