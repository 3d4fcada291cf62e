#!/usr/bin/env bash
# One session of relsh in a detached tmux pane of fixed size: the keys a person would press,
# each step waiting (with a timeout) until the screen shows its effect.
# Usage: tmux_session.sh RELSH TMUX
set -euo pipefail
relsh=$1
tmux=$2

root=$(mktemp -d)
work=$root/work  # the program's working directory and its HOME
mkdir "$work"
tm() { "$tmux" -S "$root/tmux.sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$root"' EXIT

# Read, this would make Tab insert a tab: the program must not read any settings file.
printf 'bind ^I ed-insert\nrelsh:bind ^I ed-insert\n' >"$work/.editrc"
# Replayed by OPEN: the lower-case line must stop the replay there and only there.
printf '%s\n' 'CREATE TABLE Early ( a INTEGER ) PRIMARY KEY ( a ) ;' 'show Early ;' \
  'CREATE TABLE Late ( a INTEGER ) PRIMARY KEY ( a ) ;' >"$work/replay.txt"

# sh stands in for a person's shell: it waits for the program and writes down its exit status,
# and like an interactive shell it is not ended by the Ctrl-C meant for the program. (tmux
# itself may never collect the status of a program that ends under LeakSanitizer.)
printf '%s\n' 'set -g status off' 'set -g history-limit 100000' 'set -g remain-on-exit on' \
  >"$root/tmux.conf"
tm -f "$root/tmux.conf" new-session -d -x 120 -y 40 -c "$work" \
  env HOME="$work" EDITRC="$work/.editrc" \
  sh -c 'trap : INT; "$0"; echo "$?" >"$1"' "$relsh" "$root/status"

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

wait_until "the first prompt" prompts_are 1

# History: Up recalls the statement, Enter runs it again (Food gets a second Tacos tuple).
insert='INSERT INTO Food VALUES FROM ( "Tacos" , "Soup" , "Pie" ) ;'
run "$insert" "$insert"
tm send-keys Up
wait_until "Up recalls the INSERT" last_is "$prompt $insert"
press Enter

# Completion: statement words, algebra words and stored relation names, also one stored in
# this session; no candidate leaves the word alone; several are listed when Tab cannot add.
run $'Picks <- pro\t( Breakfast ) Fo\t;' 'Picks <- project ( Breakfast ) Food ;'
for case in $'sel\t|select' $'SHOW Pi\t;|SHOW Picks ;' $'Moar\t|MoarFood' \
  $'SHOW Zz\t ;|SHOW Zz ;'; do
  type_line "${case%|*}" "${case#*|}"
  press C-c
done
type_line $'S\t' 'S'
wait_until "Tab lists SAVE SET SHOW select" before_last_is 'SAVE  SET  SHOW  select'
press C-c

# Ctrl-C with the cursor inside a whole statement: none of it runs, the program goes on.
type_line 'CLOSE Food ;' 'CLOSE Food ;'
tm send-keys Left Left Left
press C-c
before_last_is "$prompt CLOSE Food ;^C" || fail "the dropped line does not read 'CLOSE Food ;^C'"

# A statement that ends a piped run ends only itself at a terminal, also inside OPEN, which
# stops at that line and can be run again.
for attempt in 1 2; do
  run 'show Food ;' 'show Food ;'
  before_last_is 'Not a valid command or query.' || fail "lower-case show, $attempt: no message"
  run 'OPEN replay ;' 'OPEN replay ;'
  before_last_is 'Not a valid command or query.' || fail "OPEN $attempt ran past 'show Early ;'"
done
type_line $'SHOW Ea\t;' 'SHOW Early ;'
press C-c
type_line $'SHOW La\t ;' 'SHOW La ;'
press C-c

# Food is still there, with the INSERT run twice.
run $'SH\tFo\t;' 'SHOW Food ;'
tacos=$(lines | awk -v at="$prompt SHOW Food ;" '$0 == at {n = 0; next} /^Tacos$/ {n++} END {print n}')
[[ $tacos -eq 2 ]] || fail "SHOW Food shows Tacos $tacos times, not twice"

# Ctrl-D on the empty line ends the run as the end of input does.
tm send-keys C-d
wait_until "the program has ended" test -s "$root/status"
[[ "$(cat "$root/status")" == 0 ]] || fail "Ctrl-D: exit status $(cat "$root/status")"
[[ "$(lines | grep "^$prompt" | tail -n 1)" == "$prompt ^D" ]] || fail "no '$prompt ^D' at the end"

# Its only files are save files: no history or settings file was written.
files=$(cd "$work" && ls -A | tr '\n' ' ')
[[ $files == '.editrc replay.txt ' ]] || fail "files in the working directory: $files"

echo "terminal.tmux: passed"
