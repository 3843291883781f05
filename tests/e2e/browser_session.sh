#!/usr/bin/env bash
# Runs kiro on a copy of the sample log in tmux: list, open a message, page
# to its end, delete one title with DEL and one through a mark and Delete,
# quit with the rewrite, and check both the screens and the rewritten log.
set -euo pipefail

kiro=$1
sample=$2
command -v iconv >/dev/null || exit 77
sock_name=kiro-e2e
source "$(dirname "$0")/tmux_session.sh"

start_kiro

# The list: header, titles, labels.
wait_for "$list_labels"
wait_for '^ \[ sample\.log \] +\[ Normal \] +1/ +[0-9]+ Titles'
wait_for '^  ＰＣ９８   1225 ＥＭＳメモリの設定について'

# Open the second title, page to the end of the message.
open_second_title
for _ in 1 2 3 4 5 6 7 8; do
  if screen | grep -q -- '----- \[ End Of Message \] -----'; then break; fi
  before=$(screen)
  key PageDown
  deadline=$((SECONDS + 10))
  while [[ "$(screen)" == "$before" ]] && ((SECONDS < deadline)); do sleep 0.1; done
done
wait_for '----- \[ End Of Message \] -----'

# Back to the list; DEL on the message just read, then mark the next one and
# delete it with f5.
key Escape
wait_for 'Filer +Exec'
key Delete
wait_for '^ DＰＣ９８   1225'
wait_for '\] +3/ +[0-9]+ Titles'
key Space
wait_for '^ \*ＰＣ９８   1226'
key F5
wait_for 'マークされたメッセージを削除します'
key y
wait_for '^ DＰＣ９８   1226'

# Quit, and let the log be rewritten.
quit_kiro rewrite

# The two deleted messages are gone from the log, everything else is there.
text=$(iconv -f CP932 -t UTF-8 "$work/sample.log")
orig=$(iconv -f CP932 -t UTF-8 "$sample")
grep -q '^#1225/1230' <<<"$orig" || fail "the sample log changed: no #1225"
grep -q '^#1225/' <<<"$text" && fail "message 1225 still in the log"
grep -q '^#1226/' <<<"$text" && fail "message 1226 still in the log"
grep -q '^#1227/' <<<"$text" || fail "message 1227 lost"
grep -q '^#512/' <<<"$text" || fail "message 512 lost"
(($(wc -c <"$work/sample.log") < $(wc -c <"$sample"))) || fail "the log did not shrink"
[[ ! -e "$work/KIRO.TMP" ]] || fail "KIRO.TMP left behind"
echo "ok"
