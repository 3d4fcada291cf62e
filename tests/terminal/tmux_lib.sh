# Shared by the tmux tests, sourced with $relsh and $tmux set: a scratch root with the
# program's working directory (also its HOME) in it, a tmux server of its own, and the steps a
# person takes, each waiting (with a timeout) until the screen shows its effect.
root=$(mktemp -d)
work=$root/work
mkdir "$work"
# Whatever a test's own environment says, no run keeps its history in the person's file.
export RELSH_HISTORY=$root/history
tm() { "$tmux" -S "$root/tmux.sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$root"' EXIT

# The screen from the first line of its history, wrapped lines joined, without blanks at the
# ends of lines and without empty lines.
lines() { tm capture-pane -p -J -S - | sed 's/ *$//; /^$/d'; }
fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  tm capture-pane -p -J -S - || true
  exit 1
}
wait_until() {  # DESCRIPTION COMMAND...
  local what=$1 deadline=$((SECONDS + 30))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting until $what"
    sleep 0.05
  done
}
last_is() { [[ "$(lines | tail -n 1)" == "$1" ]]; }
before_last_is() { [[ "$(lines | tail -n 2 | head -n 1)" == "$1" ]]; }
prompts() { lines | grep -c '^Enter DBMS Commands:' || true; }
# The output of the statement run last: the lines between the last two prompts.
output() {
  lines | awk -v p="$prompt" 'index($0, p) == 1 {last = out; out = ""; next} {out = out $0 "\n"} END {printf "%s", last}'
}
# The visible screen only: a long display leaves more history than is worth reading each time.
screen_last_is() { [[ "$(tm capture-pane -p | sed 's/ *$//; /^$/d' | tail -n 1)" == "$1" ]]; }
now_ms() { date +%s%3N; }
prompts_are() { [[ "$(prompts)" -eq "$1" ]]; }

prompt='Enter DBMS Commands:'
# Types TEXT, where each tab stands for the Tab key, and waits until the line reads SHOWN.
type_line() {  # TEXT SHOWN
  local text=$1 piece
  while [[ -n $text ]]; do
    piece=${text%%$'\t'*}
    # tmux takes an argument that ends in ";" for the end of its command unless escaped.
    [[ $piece == *';' ]] && piece="${piece%;}\\;"
    [[ -z $piece ]] || tm send-keys -l -- "$piece"
    [[ $text == *$'\t'* ]] || break
    tm send-keys Tab
    text=${text#*$'\t'}
  done
  wait_until "the line reads '$2'" last_is "$prompt $2"
}
# Presses KEY and waits for the next, empty prompt.
press() {  # KEY
  local count
  count=$(prompts)
  tm send-keys "$1"
  wait_until "a fresh prompt follows $1" prompts_are $((count + 1))
  wait_until "the prompt is empty" last_is "$prompt"
}
run() {  # TEXT SHOWN: types a statement and executes it
  type_line "$1" "$2"
  press Enter
}

# A run of the program in a window WIDTH columns wide, in the UTF-8 C locale, its exit status
# written to $root/status when it ends; a Ctrl-C reaches the program alone.
start_program() {  # WIDTH
  printf '%s\n' 'set -g status off' 'set -g history-limit 100000' 'set -g remain-on-exit on' \
    >"$root/tmux.conf"
  rm -f "$root/status"
  tm kill-server 2>/dev/null || true
  tm -f "$root/tmux.conf" new-session -d -x "$1" -y 50 -c "$work" \
    env -u LANG -u LC_CTYPE LC_ALL=C.UTF-8 HOME="$work" \
    sh -c 'trap : INT; "$0"; echo "$?" >"$1"' "$relsh" "$root/status"
  wait_until "the first prompt" prompts_are 1
}
left() { test -s "$root/status"; }
status_is() {  # STATUS: waits until the program has ended with it
  wait_until "the program has ended" left
  [[ "$(cat "$root/status")" == "$1" ]] || fail "exit status $(cat "$root/status"), not $1"
}
