#!/usr/bin/env bash
# The settings screens and the ID book in tmux, kept across a restart: the
# KIRO.CFG screen (handle, ID, read directory), the option screen (no
# beeps) and a user command are confirmed with F9, the terminals' spare for
# F10; an ID-book entry for the writer of title 2 is stored. After quitting,
# KIRO.CFG and KIRO.ID hold them at their offsets, and a second start shows
# them again on the screens.
set -euo pipefail

kiro=$1
sample=$2
sock_name=kiro-settings-e2e
source "$(dirname "$0")/tmux_session.sh"

cfg="$work/home/KIRO.CFG"
book="$work/home/KIRO.ID"
# `count` bytes of a file from `offset`, NULs dropped.
field() { dd if="$1" bs=1 skip="$2" count="$3" 2>/dev/null | tr -d '\0'; }

start_kiro
wait_for "$list_labels"

key S-F2
wait_for '^ KIRO.CFG 設定'
key -l hakase
key Enter
key -l pcs123ab
key Enter
key -l logs
key F9
wait_for 'この設定内容で登録します\( Y or N \) --> \[Y\]'
key y
wait_for -n 'KIRO.CFG 設定'

key S-F1
wait_for '^ 起動オプション設定'
key Right F9
wait_for 'この設定内容で登録します'
key y
wait_for -n '起動オプション設定'

key S-F3
wait_for '^ ユーザ・コマンド定義'
key -l 'echo hi'
key F9
wait_for 'この設定内容で登録します'
key y
wait_for -n 'ユーザ・コマンド定義'

key Down Enter
wait_for "$viewer_labels"
key F7
wait_for 'PC-VAN ID : KTA20311'
key -l hakase
key F9
wait_for 'この設定で登録します'
key y
wait_for 'PC-VAN ID : +│'  # the form is empty again
key Escape
wait_for -n 'Ｉ  Ｄ  管  理'
quit_kiro

[[ "$(field "$cfg" 0 21)" == hakase ]] || fail "handle: $(field "$cfg" 0 21)"
[[ "$(field "$cfg" 21 9)" == PCS123AB ]] || fail "ID: $(field "$cfg" 21 9)"
[[ "$(field "$cfg" 30 31)" == logs/ ]] || fail "read directory: $(field "$cfg" 30 31)"
[[ "$(od -An -tu1 -j1084 -N1 "$cfg" | tr -d ' ')" == 1 ]] || fail "beep option not stored"
[[ "$(field "$cfg" 278 31)" == 'echo hi' ]] || fail "user command A: $(field "$cfg" 278 31)"
[[ "$(stat -c %s "$cfg")" == 1091 ]] || fail "KIRO.CFG is $(stat -c %s "$cfg") bytes"
[[ "$(stat -c %s "$book")" == 452 ]] || fail "KIRO.ID is $(stat -c %s "$book") bytes"
[[ "$(field "$book" 226 9)" == KTA20311 && "$(field "$book" 235 31)" == hakase ]] || fail "ID book entry"

# A second start shows them again.
end_session
start_kiro
wait_for "$list_labels"
key S-F2
wait_for 'ＰＣ－ＶＡＮハンドル  hakase'
wait_for 'ＰＣ－ＶＡＮ  Ｉ  Ｄ  PCS123AB'
key Escape
wait_for -n 'KIRO.CFG 設定'
key Down Enter
wait_for "$viewer_labels"
key F7
wait_for 'Handle  1 : hakase'
key Escape
wait_for -n 'Ｉ  Ｄ  管  理'
quit_kiro
echo "ok"
