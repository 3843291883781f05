#!/usr/bin/env bash
# Prints a message of the sample log from the viewer in tmux, with
# KIRO_PRINTER naming a file in a directory that is missing at first: the
# not-ready notice comes and ESC leaves it with the viewer still working;
# once the directory is there the settings are changed in the window (ESC/P,
# B5 landscape, condensed, two columns, 20 lines, margin 5 after a refused
# 25) and the job printed. The file must hold exactly the job builder's
# bytes for that message and the settings saved in KIRO.CFG.
set -euo pipefail

kiro=$1
sample=$2
job_of=$3
sock_name=kiro-print-e2e
source "$(dirname "$0")/tmux_session.sh"

printer="$work/printer/out.prn"

start_kiro "KIRO_PRINTER=$printer"

wait_for "$list_labels"
open_second_title
viewer=$(text_rows)

# No printer yet: the notice, ESC, and the viewer is back and pages on.
key F9
wait_for '印刷を開始します\( Y or N \) --> \[Y\]'
wait_for '機    種  PC-PR 系  ESC/P 系'
wait_for '左ﾏｰｼﾞﾝ    20 mm   \[ MAX = 20 mm \]'
key y
wait_for 'プリンタの準備ができていません'
key Escape
wait_for -n '機    種'
[[ "$(text_rows)" == "$viewer" ]] || fail "the viewer did not come back as it was"
key PageDown
wait_for -n '^ ★'  # the next page is shown
key Home
wait_for '^ ★'
[[ ! -e "$printer" ]] || fail "something was printed without a printer"

# The printer is there: change the settings and print.
mkdir "$work/printer"
key F9
wait_for '印刷を開始します'
key n Right Down        # ESC/P
key Right Down          # B5
key Right Down          # landscape
key Right Down          # condensed: two columns fit
key Right Down          # two columns
key 2 0 Enter           # 20 lines a page
key 2 5 Enter           # refused
wait_for '左ﾏｰｼﾞﾝ    25 mm'
key 5 Enter
wait_for '１Ｐ行数   20 行'
wait_for '左ﾏｰｼﾞﾝ     5 mm'
key y
wait_for -n '機    種'
[[ -s "$printer" ]] || fail "nothing was printed"

quit_kiro

# The settings chosen reached KIRO.CFG (bytes 271 to 277), and the printer
# got the job of title 2 with them, byte for byte.
stored=$(od -An -tu1 -j271 -N7 "$work/home/KIRO.CFG" | tr -s ' ' | sed 's/^ //')
[[ "$stored" == "1 1 1 1 1 20 5" ]] || fail "KIRO.CFG print settings: $stored"
"$job_of" "$work/sample.log" 1 "$work/home/KIRO.CFG" >"$work/expected.prn"
cmp "$work/expected.prn" "$printer" || fail "the printed bytes differ from the job"
grep -q $'\x1c\x26' "$printer" || fail "not an ESC/P job"
echo "ok"
