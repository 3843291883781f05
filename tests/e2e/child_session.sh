#!/usr/bin/env bash
# Child programs in tmux: the terminal is handed to them (the normal screen,
# cooked mode), CTRL+C ends the child and not kiro, keys typed while the
# child ran do not answer "任意のキーを押して下さい", and kiro's screen comes
# back as it was. Exec from the title list, a user command (Alt+A) and the
# editor (Alt+Enter) from the viewer; the ish decoder (F8), which keeps the
# screen as it is, still ends with CTRL+C.
set -euo pipefail

kiro=$1
sample=$2
command -v iconv >/dev/null || exit 77
sock_name=kiro-child-e2e
source "$(dirname "$0")/tmux_session.sh"

# A first run makes KIRO.CFG; user command A (offset 278) is then set to
# write the message shown to a file.
start_kiro
wait_for "$list_labels"
quit_kiro
end_session
printf 'cat $C > c.txt' | dd of="$work/home/KIRO.CFG" bs=1 seek=278 conv=notrunc status=none

# The editor is a stub that shows its argument and reads a line.
mkdir "$work/bin"
cat >"$work/bin/stubedit" <<'EOF'
#!/bin/sh
echo "EDITING $1"
read answer
echo "$answer" > edited.txt
EOF
chmod +x "$work/bin/stubedit"
# A decoder that would hold kiro for longer than any wait here.
printf '#!/bin/sh\nsleep 60\n' >"$work/bin/stubish"
chmod +x "$work/bin/stubish"

start_kiro SHELL=/bin/sh "EDITOR=$work/bin/stubedit" "PATH=$work/bin:$PATH" "KIRO_ISH=$work/bin/stubish"
pause='任意のキーを押して下さい'
# The pauses stay on the normal screen: one is new when there are more of
# them than before the command.
pauses() { screen | grep -c "$pause" || true; }
wait_new_pause() {
  local before=$1 deadline=$((SECONDS + 10))
  while (($(pauses) <= before)) && ((SECONDS < deadline)); do sleep 0.1; done
  (($(pauses) > before)) || fail "no new pause"
}
wait_for "$list_labels"
list=$(text_rows)

# Exec: the command runs on the normal screen in cooked mode.
key F2
wait_for 'コマンドを入力して下さい'
key -l 'stty -a >st; echo HANDED'
key Enter
wait_for '^HANDED$'
wait_new_pause 0
screen | grep -Eq "$list_labels" && fail "kiro's screen still shown during the child"
grep -Eq '(^| )icanon' "$work/st" || fail "the child did not get cooked mode"
grep -Eq '(^| )echo( |$)' "$work/st" || fail "the child did not get echo"
key x
wait_for "$list_labels"
[[ "$(text_rows)" == "$list" ]] || fail "the list did not come back as it was"

# CTRL+C belongs to the child; a key typed while it ran does not answer the
# pause.
key F2
wait_for 'コマンドを入力して下さい'
key C-y
key -l 'sleep 30; echo NOT'
key Enter
sleep 0.5
before=$(pauses)
key C-c
wait_new_pause "$before"
screen | grep -q '^NOT' && fail "the command went on after CTRL+C"
key x
wait_for "$list_labels"
key F2
wait_for 'コマンドを入力して下さい'
key C-y
key -l 'sleep 1; echo SLEPT'
before=$(pauses)
key Enter
key q  # typed while the child runs: the terminal echoes it, the pause drops it
wait_for 'SLEPT$'
wait_new_pause "$before"
before=$(pauses)
sleep 0.5
screen | grep -Eq "$list_labels" && fail "a key typed ahead answered the pause"
key x
wait_for "$list_labels"
[[ ! -s "$work/exit" ]] || fail "kiro ended"

# An empty line: the interactive shell, left with exit, and no pause after.
key F2
wait_for 'コマンドを入力して下さい'
key C-y Enter
wait_for -n "$list_labels"
key -l 'echo INSIDE; exit'
key Enter
wait_for "$list_labels"
[[ "$(text_rows)" == "$list" ]] || fail "the list did not come back after the shell"

# The viewer: Alt+A writes the message shown; the viewer comes back.
open_second_title
viewer=$(text_rows)
key M-a
wait_new_pause "$before"
key x
wait_for "$viewer_labels"
[[ "$(text_rows)" == "$viewer" ]] || fail "the viewer did not come back as it was"
iconv -f CP932 -t UTF-8 "$work/c.txt" | head -n 1 | grep -q '^#1225/1230' || fail "\$C did not hold the message"

# The editor on a response file in the log's directory: it owns the terminal
# and reads a line. The dialog proposes a name there: End clears the line.
key M-Enter
wait_for '編集するファイル名を指定して下さい'
key End
key -l 'reply.txt'
key Enter
wait_for "^EDITING $work/reply.txt\$"
key -l 'typed in the editor'
key Enter
wait_for "$viewer_labels"
[[ "$(text_rows)" == "$viewer" ]] || fail "the viewer did not come back after the editor"
[[ "$(cat "$work/edited.txt")" == 'typed in the editor' ]] || fail "the editor did not read its line"
iconv -f CP932 -t UTF-8 "$work/reply.txt" | head -n 1 | grep -q '^RE:#1225/1230' || fail "no RE: line"
tail -c 4 "$work/reply.txt" | od -An -c | grep -q '\.   \.  \\r  \\n' || fail "no closing .."

# The decoder keeps kiro's screen, yet CTRL+C ends it and not kiro.
key F8
sleep 0.5
key C-c
wait_for 'ish ファイルの解凍に失敗しました'
key x
wait_for "$viewer_labels"
[[ ! -s "$work/exit" ]] || fail "kiro ended"

quit_kiro
echo "ok"
