#!/usr/bin/env bash
# Runs kiro on a copy of the sample log in tmux: copies the first message
# (a notice) into a new file, cuts the next two into another, writes the Tag
# list, and quits with the rewrite. The files must hold the messages, the
# Tag list must be `kiro --list --tag` without the cut ones, and the cut
# messages must be gone from the log and nothing else.
set -euo pipefail

kiro=$1
sample=$2
command -v iconv >/dev/null || exit 77
sock_name=kiro-e2e-copy
source "$(dirname "$0")/tmux_session.sh"

"$kiro" --list --tag "$work/sample.log" >"$work/all.tags" || fail "kiro --list --tag"
start_kiro
wait_for "$list_labels"

# Copy the notice: the dialog opens on the log's directory; End (CLR)
# empties the line and a relative name is taken there.
key Space
wait_for '^ \*お知らせ'
key F3
wait_for 'コピー先ファイル名を指定して下さい'
key End
key -l notice.txt
key Enter
wait_for '^  お知らせ'

# Cut 1225 and 1226.
key Space Space
wait_for '^ \*ＰＣ９８   1226'
key F4
wait_for 'カット先ファイル名を指定して下さい'
key End
key -l cut.txt
key Enter
wait_for '^ CＰＣ９８   1225'
wait_for '^ CＰＣ９８   1226'

# The Tag list (Shift+F5) leaves the cut messages out.
key S-F5
wait_for '出力先ファイル名を指定して下さい'
key End
key -l tags.txt
key Enter
wait_for 'タイトル出力は正常に終了しました'
key Space
wait_for -n 'タイトル出力は正常に終了しました'

quit_kiro rewrite

notice=$(iconv -f CP932 -t UTF-8 "$work/notice.txt")
cut=$(iconv -f CP932 -t UTF-8 "$work/cut.txt")
text=$(iconv -f CP932 -t UTF-8 "$work/sample.log")
[[ -n $notice ]] || fail "the notice was not copied"
grep -q 'リターンキーを押して下さい\|お知らせを表示しますか' <<<"$notice" && fail "page prompts in the copied notice"
(($(grep -c $'\r$' "$work/notice.txt") == $(wc -l <"$work/notice.txt"))) || fail "a notice line without CR LF"
grep -q '^#1225/' <<<"$cut" || fail "1225 not in the cut file"
grep -q '^#1226/' <<<"$cut" || fail "1226 not in the cut file"
grep -q '^#1227/' <<<"$cut" && fail "1227 in the cut file"
grep -q '^#1225/' <<<"$text" && fail "1225 still in the log"
grep -q '^#1226/' <<<"$text" && fail "1226 still in the log"
grep -q '^#1227/' <<<"$text" || fail "1227 lost from the log"
grep -q 'お知らせ' <<<"$text" || fail "the copied notice lost from the log"
sed '2,3d' "$work/all.tags" | cmp -s - "$work/tags.txt" || fail "the Tag list is not kiro --list --tag without the cut messages"
echo "ok"
