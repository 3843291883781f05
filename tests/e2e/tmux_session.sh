# Sourced by the end-to-end scripts: a work directory with a copy of the
# sample log and a KIRO home, a private tmux server, and the helpers that
# drive the program in it and read its pane, with the steps the scripts
# share. Needs $sample and a name for the server in $sock_name; sets $work
# and $sock.
command -v tmux >/dev/null || exit 77

work=$(mktemp -d)
sock="$sock_name-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$sample" "$work/sample.log"
mkdir -p "$work/home"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tmux -L "$sock" capture-pane -p -t kiro >&2 2>/dev/null || true
  exit 1
}

screen() { tmux -L "$sock" capture-pane -p -t kiro; }

# Waits until the pane shows a line matching the extended regex $1; with -n
# first, until it no longer shows one.
wait_for() {
  local absent=0
  if [[ $1 == -n ]]; then
    absent=1
    shift
  fi
  local deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    if screen | grep -Eq -- "$1"; then
      ((absent)) || return 0
    elif ((absent)); then
      return 0
    fi
    sleep 0.1
  done
  if ((absent)); then fail "still there: $1"; fi
  fail "no match for: $1"
}

key() { tmux -L "$sock" send-keys -t kiro "$@"; }

# Starts kiro on the copy of the sample in an 80x25 pane, with the
# environment assignments given ("NAME=value" words); its exit code goes to
# $work/exit.
start_kiro() {
  local env="KIRO_HOME='$work/home' TERM=xterm-256color"
  local a
  for a in "$@"; do env+=" ${a%%=*}='${a#*=}'"; done
  tmux -L "$sock" -u new-session -d -s kiro -x 80 -y 25 \
    "cd '$work' && $env '$kiro' sample.log; echo \$? > '$work/exit'; sleep 30"
}

# Waits for kiro to end and checks its exit code is 0.
wait_exit_ok() {
  local deadline=$((SECONDS + 20))
  while [[ ! -s "$work/exit" ]] && ((SECONDS < deadline)); do sleep 0.1; done
  [[ -s "$work/exit" ]] || fail "kiro did not end"
  [[ "$(cat "$work/exit")" == 0 ]] || fail "exit code $(cat "$work/exit")"
}

# The function-key labels of the title list and of the viewer.
list_labels='Filer +Exec +Copy +Cut +Delete +Grep +Sort +Mode +Normal +Quit'
viewer_labels='ID +Ish +Print +Quit'

# The screen without the header row, whose clock goes on.
text_rows() { screen | sed 3d; }

# From the list's first title: opens the second one (message 1225 of the
# sample) in the viewer.
open_second_title() {
  key Down
  wait_for '\] +2/ +[0-9]+ Titles'
  key Enter
  wait_for '^  #1225/1230'
  wait_for "$viewer_labels"
}

# Quits (F10 in the list or the viewer) with Y, and with `rewrite` answers
# Y to the rewrite question too; then waits for the exit code 0.
quit_kiro() {
  key F10
  wait_for 'ＫＩＲＯを終了します'
  key y
  if [[ ${1:-} == rewrite ]]; then
    wait_for 'ログファイルを修正します'
    key y
  fi
  wait_exit_ok
}

# After kiro has ended: the pane and the exit file go, for a start_kiro again.
end_session() {
  tmux -L "$sock" kill-session -t kiro
  rm -f "$work/exit"
}
