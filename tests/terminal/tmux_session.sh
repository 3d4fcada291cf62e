#!/usr/bin/env bash
# One session of relsh in a detached tmux pane of fixed size: the keys a person would press,
# each step waiting (with a timeout) until the screen shows its effect.
# Usage: tmux_session.sh RELSH TMUX
set -euo pipefail
relsh=$1
tmux=$2

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

# Read, this would make Tab insert a tab: the program must not read any settings file.
printf 'bind ^I ed-insert\nrelsh:bind ^I ed-insert\n' >"$work/.editrc"
# Replayed by OPEN: the lower-case line must stop the replay there and only there.
printf '%s\n' 'CREATE TABLE Early ( a INTEGER ) PRIMARY KEY ( a ) ;' 'show Early ;' \
  'CREATE TABLE Late ( a INTEGER ) PRIMARY KEY ( a ) ;' >"$work/replay.txt"

# Large enough that an operator on them runs for a second or more on every core (B * B is 81
# million tuples): A of 3000 tuples, Few of 400, Three of 3, and Long, a replay of 300000 lines.
{
  echo 'CREATE TABLE A ( x INTEGER ) PRIMARY KEY ( x ) ;'
  echo 'CREATE TABLE Few ( y INTEGER ) PRIMARY KEY ( y ) ;'
  echo 'CREATE TABLE Three ( z INTEGER ) PRIMARY KEY ( z ) ;'
  seq 0 2999 | sed 's/.*/INSERT INTO A VALUES FROM ( & ) ;/'
  seq 0 399 | sed 's/.*/INSERT INTO Few VALUES FROM ( & ) ;/'
  seq 0 2 | sed 's/.*/INSERT INTO Three VALUES FROM ( & ) ;/'
} >"$work/big.txt"
{
  echo 'CREATE TABLE Long ( x INTEGER ) PRIMARY KEY ( x ) ;'
  seq 0 299999 | sed 's/.*/INSERT INTO Long VALUES FROM ( & ) ;/'
} >"$work/long.txt"

# sh stands in for a person's shell: it waits for the program and writes down its exit status,
# and like an interactive shell it is not ended by the Ctrl-C meant for the program. (tmux
# itself may never collect the status of a program that ends under LeakSanitizer.)
printf '%s\n' 'set -g status off' 'set -g history-limit 100000' 'set -g remain-on-exit on' \
  >"$root/tmux.conf"
tm -f "$root/tmux.conf" new-session -d -x 120 -y 40 -c "$work" \
  env -u LANG -u LC_CTYPE LC_ALL=C HOME="$work" EDITRC="$work/.editrc" RELSH_HISTORY="$root/history" \
  sh -c 'trap : INT; "$0"; echo "$?" >"$1"' "$relsh" "$root/status"


wait_until "the first prompt" prompts_are 1
banner='Type HELP ; for the statements and the stored relations; EXIT ; or Ctrl-D leaves.'
before_last_is "$banner" || fail "no banner before the first prompt"

# An empty or blank line gets a fresh prompt and nothing else.
press Enter
tm send-keys -l '   '
press Enter
[[ "$(lines | tail -n 3 | head -n 2 | tr '\n' '|')" == "$prompt|$prompt|" ]] ||
  fail "a blank line printed something"

# History: Up recalls the statement, Enter runs it again (Food gets a second Tacos tuple).
insert='INSERT INTO Food VALUES FROM ( "Tacos" , "Soup" , "Pie" ) ;'
run "$insert" "$insert"
tm send-keys Up
wait_until "Up recalls the INSERT" last_is "$prompt $insert"
press Enter

# Completion: statement words, algebra words and stored relation names, also one stored in
# this session; no candidate leaves the word alone; several are listed when Tab cannot add.
run $'Picks <- pro\t( Breakfast ) Fo\t;' 'Picks <- project ( Breakfast ) Food ;'
for case in $'X <- sel\t|X <- select' $'SHOW Pi\t;|SHOW Picks ;' $'Moar\t|MoarFood' \
  $'SHOW Zz\t ;|SHOW Zz ;' $'sh\tFo\t;|SHOW Food ;' \
  $'Q <- project ( brea\t|Q <- project ( brea' $'Q <- project ( Brea\t) Food ;|Q <- project ( Breakfast ) Food ;'; do
  type_line "${case%|*}" "${case#*|}"
  press C-c
done
type_line $'S\t' 'S'
wait_until "Tab lists SAVE SHOW SQL STRICT" before_last_is 'SAVE    SHOW    SQL     STRICT'
press C-c
# Where only a relation name may stand, Tab offers the relation names alone.
type_line $'INSERT INTO \t' 'INSERT INTO'
wait_until "Tab lists the relations" before_last_is 'Food      MoarFood  Picks'
press C-c

# Ctrl and Alt with Left and Right, Alt-b and Alt-f move by a word and insert nothing.
for keys in 'C-Left|C-Right' 'M-Left|M-Right' 'Escape b|Escape f'; do
  type_line 'SHOW Food' 'SHOW Food'
  tm send-keys ${keys%|*}
  tm send-keys ${keys%|*}
  type_line '_' '_SHOW Food'
  tm send-keys ${keys#*|}
  type_line '_' '_SHOW_ Food'
  press C-c
done

# Ctrl-C with the cursor inside a whole statement: none of it runs, the program goes on.
type_line 'CLOSE Food ;' 'CLOSE Food ;'
tm send-keys Left Left Left
press C-c
before_last_is "$prompt CLOSE Food ;^C" || fail "the dropped line does not read 'CLOSE Food ;^C'"

# A statement that ends a piped run ends only itself at a terminal, also inside OPEN, which
# stops at that line, says so, and can be run again.
for attempt in 1 2; do
  run 'show Food ;' 'show Food ;'
  [[ "$(output)" == *$'Not a valid command or query.\nhint: command words are upper case: write SHOW Food ;' ]] ||
    fail "lower-case show, $attempt: no message and hint"
  run 'OPEN replay ;' 'OPEN replay ;'
  [[ "$(output | tail -n 4 | tr '\n' '|')" == "Not a valid command or query.|hint: command words are upper case: write SHOW Early ;|  at line 2 of replay.txt|hint: the replay of replay.txt stopped at its line 2; 1 line after it was not replayed.|" ]] ||
    fail "OPEN $attempt: not stopped at 'show Early ;' with its hints: $(output | tail -n 4)"
done
type_line $'SHOW Ea\t;' 'SHOW Early ;'
press C-c
type_line $'SHOW La\t ;' 'SHOW La ;'
press C-c

# Food is still there, with the INSERT run twice.
run $'SH\tFo\t;' 'SHOW Food ;'
tacos=$(lines | awk -v at="$prompt SHOW Food ;" '$0 == at {n = 0; next} /^Tacos$/ {n++} END {print n}')
[[ $tacos -eq 2 ]] || fail "SHOW Food shows Tacos $tacos times, not twice"

# After a message without an end of line the prompt starts a line of its own, and editing keys
# act on the line as shown.
run 'INSERT INTO Food VALUES FROM RELATION MoarFood ;' 'INSERT INTO Food VALUES FROM RELATION MoarFood ;'
before_last_is 'Failure to insert: the sizes do not match.Failure to insert: the sizes do not match.' ||
  fail "the sizes message is not on a line of its own before the prompt"
type_line 'SHOW Food ;' 'SHOW Food ;'
tm send-keys C-a
type_line 'X' 'XSHOW Food ;'
tm send-keys End BSpace
type_line ' ;' 'XSHOW Food  ;'
press Enter
[[ "$(output)" == *$'Not a valid command or query.\nhint: XSHOW begins no statement'* ]] ||
  fail "the line run is not the line shown"

# Each mistake gets its hint, on a line of its own after the statement's own messages; a
# well-formed statement gets none.
hint_cases=(
  'show Food ;|hint: command words are upper case: write SHOW Food ;'
  'SHOW Food;|hint: the final ; is a token of its own, with a blank before it: write SHOW Food ;'
  'SHOW Food|hint: a statement is one line and ends with a ; of its own, after a blank: write SHOW Food ;'
  'quit ;|hint: quit is no statement here: EXIT ; leaves, as Ctrl-D does'
  'hlp ;|hint: hlp begins no statement: a statement begins with a command word (CREATE, INSERT, SHOW, SAVE, OPEN, CLOSE, EXIT ...) or reads NAME <- expression ; HELP ; shows them'
  'SHOW Fod ;|hint: no relation named Fod is stored; the closest: Food'
  'Q1 <- ( Fod + Food ) ;|hint: no relation named Fod is stored; the closest: Food hint: UNDO ; takes the statement back'
  'Q2 <- project ( Brekfast ) Food ;|hint: Food has no column Brekfast; the closest: Breakfast hint: UNDO ; takes the statement back'
  'Q3 <- select ( Brekfast == "Waffles" ) Food ;|hint: Food has no column Brekfast; the closest: Breakfast hint: UNDO ; takes the statement back'
  'Q3a <- project ( Sup ) Food ;|hint: Food has no column Sup; its columns: Breakfast, Lunch, Dinner hint: UNDO ; takes the statement back'
  'Q4 <- select ( Breakfast == Waffles ) Food ;|hint: Waffles is neither a column nor a quoted value, so nothing was filtered from there on; write Q4 <- select ( Breakfast == "Waffles" ) Food ; hint: UNDO ; takes the statement back'
  'Q5 <- select ( Breakfast = "Waffles" ) Food ;|hint: = is no comparison operator, so it filtered nothing; write Q5 <- select ( Breakfast == "Waffles" ) Food ; hint: UNDO ; takes the statement back'
  'Q6 <- select ( Breakfast <> "Waffles" ) Food ;|hint: <> is no comparison operator, so it filtered nothing; write Q6 <- select ( Breakfast != "Waffles" ) Food ; hint: UNDO ; takes the statement back'
  'Q7 <- select ( Breakfast == "Waffles" and Dinner == "Ribs" ) Food ;|hint: and is no connective, so the condition ended before it; write Q7 <- select ( Breakfast == "Waffles" && Dinner == "Ribs" ) Food ; hint: UNDO ; takes the statement back'
  'Q8 <- select ( Lunch == "Caesar Salad" ) Food ;|hint: a value holds no blank: "Caesar Salad" are two tokens, so the value is Caesar and the condition ended at Salad" hint: UNDO ; takes the statement back'
  'Q1 <- Food ;|hint: a relation named Q1 was stored already: the new one is stored after it, and SHOW Q1 ; and OPEN of a save file find the older one; store the new one under another name hint: UNDO ; takes the statement back'
  'Q9 <- Food + Food - Food ;|hint: - Food was not read: one operator is applied at each level; write Q9 <- Food + ( Food - Food ) ; hint: UNDO ; takes the statement back'
  'Q10 <- SELECT ( Breakfast == "Waffles" ) Food ;|hint: select, project and rename are lower case: write Q10 <- select ( Breakfast == "Waffles" ) Food ; hint: UNDO ; takes the statement back'
  'Q11 <- project ( Breakfast ) ( select ( Breakfast == "Waffles" ) Food ) ;|hint: only NAME op operand is read after this (, so select was looked up as a relation name; store the inner result first (T <- select ... ;) and use its name here hint: UNDO ; takes the statement back'
  'UPDATE Food SET ( Lunch = "Soup" ) ;|hint: UPDATE only checks its syntax: it changes no data'
  'DELETE FROM Food ;|hint: DELETE FROM only checks its syntax: it changes no data'
  'INSERT INTO Food VALUES FROM ( Tacos , "Soup" , "Pie" ) ;|hint: column Breakfast is VARCHAR(20): its values are written in double quotes, "Tacos"'
)
# A hint is wrapped to the window at its blanks, each line after the first indented by two.
hint_shown() { output | sed -n '/^hint: /,$p' | sed 's/^  //' | paste -sd ' '; }
for case in "${hint_cases[@]}"; do
  run "${case%%|*}" "${case%%|*}"
  [[ "$(hint_shown)" == "${case#*|}" ]] || fail "no hint '${case#*|}' after '${case%%|*}'"
  output | awk 'length($0) > 120 { exit 1 }' || fail "a hint line is wider than the window"
  [[ "$(output | grep '^hint: ' | grep -vc '^hint: UNDO')" -eq 1 ]] ||
    fail "more hints than one after '${case%%|*}'"
done
for statement in 'SHOW Food ;' 'W1 <- select ( Breakfast == "Waffles" || Dinner != "Ribs" ) Food ;' \
  'W2 <- project ( Breakfast , Lunch ) Food ;' 'W3 <- Food + ( Food - Food ) ;' \
  'W4 <- rename ( a , b ) MoarFood ;' 'W5 <- ( Food * MoarFood ) ;'; do
  run "$statement" "$statement"
  output | grep -q '^hint: ' && fail "a hint after the well-formed '$statement'"
done

# HELP ; lists the statements and each stored relation, none of which it changes.
run 'HELP ;' 'HELP ;'
[[ "$(output)" == *$'Stored relations:\n  Food, 5 tuples: Breakfast VARCHAR(20) key, Lunch VARCHAR(20), Dinner VARCHAR(20)\n  MoarFood, 2 tuples: Dessert VARCHAR(20) key, MidnightSnack VARCHAR(20)\n'* ]] ||
  fail "HELP does not list Food and MoarFood"
[[ "$(output | head -n 1)" == 'Statements, one a line;'* ]] || fail "HELP does not begin with the statements"

# Every byte typed is kept, in the C locale too: UTF-8 as it was typed and a Latin-1 byte, which
# the editor shows by its stand-in character.
run 'CREATE TABLE café→x ( a INTEGER ) PRIMARY KEY ( a ) ;' 'CREATE TABLE café→x ( a INTEGER ) PRIMARY KEY ( a ) ;'
tm send-keys -l 'CREATE TABLE caf'
tm send-keys -H e9
type_line '! ( a INTEGER ) PRIMARY KEY ( a ) ;' 'CREATE TABLE caf\U+DCE9! ( a INTEGER ) PRIMARY KEY ( a ) ;'
press Enter

# A typo that a piped run would end at is not kept, so a save file replays whole.
run 'CREATE TABLE Kept ( a INTEGER ) PRIMARY KEY ( a ) ;' 'CREATE TABLE Kept ( a INTEGER ) PRIMARY KEY ( a ) ;'
run 'insert INTO Kept VALUES FROM ( 8 ) ;' 'insert INTO Kept VALUES FROM ( 8 ) ;'
run 'INSERT INTO Kept VALUES FROM ( 7 ) ;' 'INSERT INTO Kept VALUES FROM ( 7 ) ;'

# Ctrl-C while a statement runs cancels it: a fresh prompt within a second, nothing of it kept.
run 'OPEN big ;' 'OPEN big ;'
run 'B <- A * Three ;' 'B <- A * Three ;'
run 'M <- A * Few ;' 'M <- A * Few ;'
run 'HELP ;' 'HELP ;'
catalogue=$(output | sed -n '/^Stored relations:/,$p')
cancel() {  # STATEMENT DELAY: runs the statement and presses Ctrl-C DELAY seconds later
  type_line "$1" "$1"
  tm send-keys Enter
  sleep "$2"
  local pressed
  pressed=$(now_ms)
  tm send-keys C-c
  wait_until "'$1' is cancelled" screen_last_is "$prompt"
  local took=$(($(now_ms) - pressed))
  ((took < 1000)) || fail "'$1': the prompt came back ${took} ms after Ctrl-C"
  # ^C on a line of its own, then the one line that says so.
  tm capture-pane -p | grep -A1 -x '\^C' | grep -q '^Cancelled: nothing of the statement was kept' ||
    fail "'$1' was not cancelled"
  echo "terminal.tmux: '$1' cancelled in ${took} ms"
}
# The display of a million tuples is more history than is worth reading each time.
clear() { tm clear-history; }
cancel 'P <- B * B ;' 0.2
clear
cancel 'SHOW M ;' 0.3
clear
# A chain of comparisons shows a screenful of each intermediate result, and TRACE FULL ; all of
# it: a long display inside a selection.
run 'S <- select ( x >= "5" && x != "7" ) M ;' 'S <- select ( x >= "5" && x != "7" ) M ;'
output | grep -q '^\.\.\. and [0-9]* tuples more; TRACE FULL ; shows every one$' ||
  fail "the trace of a large selection is not cut to a screenful"
run 'UNDO ;' 'UNDO ;'
run 'TRACE FULL ;' 'TRACE FULL ;'
cancel 'S <- select ( x >= "5" && x != "7" ) M ;' 0.3
run 'TRACE ON ;' 'TRACE ON ;'
clear
cancel 'OPEN long ;' 0.5
tm capture-pane -p | grep -q '^Cancelled: nothing of the statement was kept; the replay was stopped at line [0-9]* of long.txt.$' ||
  fail "the cancelled OPEN does not say where it stopped"
tm capture-pane -p | grep -q 'hint: the replay' && fail "the cancelled OPEN says where it stopped twice"
clear
run 'HELP ;' 'HELP ;'
[[ "$(output | sed -n '/^Stored relations:/,$p')" == "$catalogue" ]] || fail "the catalogue changed"

# The save file holds what the database is made of, and a piped run replays it with status 0.
run 'SAVE work ;' 'SAVE work ;'
if grep -E '^(insert|show|quit|HELP|XSHOW|P <-|CREATE TABLE Long)' "$work/work.txt"; then
  fail "work.txt keeps a line the database is not made of"
fi
LC_ALL=C grep -qF $'CREATE TABLE caf\xc3\xa9\xe2\x86\x92x (' "$work/work.txt" || fail "café→x was not kept as typed"
LC_ALL=C grep -qF $'CREATE TABLE caf\xe9! (' "$work/work.txt" || fail "the Latin-1 byte was not kept"
replayed=$(cd "$work" && printf 'OPEN work ;\nSHOW Kept ;\n' | "$relsh") ||
  fail "the piped replay of work.txt ended with status $?"
[[ $replayed == *$'\nKept\n-------------\na\nINTEGER\n\n7\n-------------\n'* ]] ||
  fail "the replay does not give Kept its one tuple 7"

# Ctrl-D on the empty line ends the run as the end of input does.
tm send-keys C-d
wait_until "the program has ended" test -s "$root/status"
[[ "$(cat "$root/status")" == 0 ]] || fail "Ctrl-D: exit status $(cat "$root/status")"
[[ "$(lines | grep "^$prompt" | tail -n 1)" == "$prompt ^D" ]] || fail "no '$prompt ^D' at the end"

# Its only files are save files: no settings file was written, and the history went where
# RELSH_HISTORY said.
files=$(cd "$work" && ls -A | tr '\n' ' ')
[[ $files == '.editrc big.txt long.txt replay.txt work.txt ' ]] ||
  fail "files in the working directory: $files"

echo "terminal.tmux: passed"
