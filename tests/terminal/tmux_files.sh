#!/usr/bin/env bash
# Files a slip at the terminal cannot empty, and a terminal under STRICT ON: OPEN says what it
# made and counts as saved; a SAVE that would write fewer statements than its file holds, or
# others than a file this run opened, waits for its repeat; a replay whose hints are cut says
# how many more lines had them; a statement strict refuses is told on standard error, with its
# line, and kept nowhere.
# Usage: tmux_files.sh RELSH TMUX
set -euo pipefail
relsh=$1
tmux=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

start() {
  start_program 300
  run 'TRACE OFF ;' 'TRACE OFF ;'
}
says() {  # STATEMENT OUTPUT: runs it and checks its whole output
  run "$1" "$1"
  [[ "$(output)" == "$2" ]] || fail "after '$1': '$(output)', not '$2'"
}

t9=$'CREATE TABLE T ( a INTEGER , b VARCHAR(5) ) ;\nINSERT INTO T VALUES FROM ( 1 , "x" ) ;\nU <- project ( b ) T ;'
printf '%s\n' "$t9" >"$work/t9.txt"
# 25 lines, each with a hint: the replay shows those of its first 20.
for i in $(seq 1 25); do echo "CLOSE Nothing$i ;"; done >"$work/noisy.txt"

# OPEN ends with what it replayed and made; EXIT right after it leaves at once.
start
says 'OPEN t9 ;' '3 statements came from t9.txt, and made T, U.'
type_line 'EXIT ;' 'EXIT ;'
tm send-keys Enter
status_is 0

# The slip: the INSERT and the OPEN taken back, the SAVE would empty t9.txt. It waits, and
# another statement in between makes it wait again; repeated at once, it writes.
start
run 'OPEN t9 ;' 'OPEN t9 ;'
run 'INSERT INTO T VALUES FROM ( 3 , "z" ) ;' 'INSERT INTO T VALUES FROM ( 3 , "z" ) ;'
run 'UNDO ;' 'UNDO ;'
run 'UNDO ;' 'UNDO ;'
held='t9.txt, which this run opened, holds 3 statements, which make T, U, and SAVE t9 ; would put 0 in their place: SAVE t9 ; again does so.'
says 'SAVE t9 ;' "$held"
[[ "$(cat "$work/t9.txt")" == "$t9" ]] || fail "the held-back SAVE wrote t9.txt"
run 'HELP ;' 'HELP ;'
says 'SAVE t9 ;' "$held"
# Undone, nothing of memory is lost: EXIT would leave at once, so the count is none.
says 'SAVE t9 ;' '0 statements were written to t9.txt.'
[[ ! -s "$work/t9.txt" ]] || fail "the repeated SAVE did not write t9.txt"
printf '%s\n' "$t9" >"$work/t9.txt"

# Other statements in place of the opened file's: held back too; more statements after them
# are written at once.
run 'OPEN t9 ;' 'OPEN t9 ;'
run 'V <- select ( a == "1" ) T ;' 'V <- select ( a == "1" ) T ;'
says 'SAVE t9 ;' '4 statements were written to t9.txt.'
run 'UNDO ;' 'UNDO ;'
run 'W <- select ( a == "2" ) T ;' 'W <- select ( a == "2" ) T ;'
says 'SAVE t9 ;' 't9.txt, which this run opened, holds 4 statements, which make T, U, V, and SAVE t9 ; would put 4 others in their place: SAVE t9 ; again does so.'
says 'SAVE t9 ;' '4 statements were written to t9.txt.'
[[ "$(tail -n 1 "$work/t9.txt")" == 'W <- select ( a == "2" ) T ;' ]] || fail "t9.txt: $(cat "$work/t9.txt")"

# A replay's hints cut short, then the line that says how many more lines had them.
run 'OPEN noisy ;' 'OPEN noisy ;'
[[ "$(output | grep -c '^hint: ')" -eq 20 ]] || fail "not 20 hints: $(output)"
[[ "$(output | tail -n 2 | tr '\n' '|')" == '5 more lines of the replay had hints, not shown.|25 statements came from noisy.txt, and made no relation.|' ]] ||
  fail "no word of the hints left out: $(output)"

# STRICT ON: a mistake is refused on standard error with its line, and nothing of it is kept.
says 'STRICT ON ;' ''
run 'X <- select ( a = "1" ) T ;' 'X <- select ( a = "1" ) T ;'
refusal='relsh: line 19: refused: = is no comparison operator, so it filtered nothing; write =='
[[ "$(output)" == "$refusal" ]] || fail "no refusal of the = on standard error: $(output)"
run 'SHOW X ;' 'SHOW X ;'
[[ "$(output | tail -n 1)" == 'relsh: line 20: refused: no relation named X is stored; the closest: T, U, W' ]] ||
  fail "the refused X was stored: $(output)"
says 'UNDO ;' 'Taken back: OPEN noisy ;'
says 'STRICT ;' 'STRICT is ON.'
says 'STRICT OFF ;' ''
run 'X <- select ( a = "1" ) T ;' 'X <- select ( a = "1" ) T ;'
[[ "$(output)" == $'hint: = is no comparison operator, so it filtered nothing; write X <- select ( a == "1" ) T ;\nhint: UNDO ; takes the statement back' ]] ||
  fail "STRICT OFF still refuses: $(output)"
echo "terminal.files: passed"
