#!/usr/bin/env bash
# A teaching exercise typed as a new user types it, with the mistakes such a user makes: each
# mistake gets the hint that names its fix, UNDO takes back what it made, and the answers after
# SAVE, EXIT and OPEN in a new run are the answers before. EXIT and Ctrl-D with unsaved work
# warn once and leave on the second.
# Usage: tmux_forgive.sh RELSH TMUX
set -euo pipefail
relsh=$1
tmux=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

start() { start_program 400; }  # a window wide enough for every hint on one line
undo=$'\nhint: UNDO ; takes the statement back'
# Runs the statement and checks that its output ends with HINT, its only hint, and the line that
# says how UNDO takes it back when the hint ends with $undo.
hinted() {  # STATEMENT HINT
  run "$1" "$1"
  [[ "$(output | sed -n '/^hint: /,$p')" == "$2" ]] || fail "no hint '$2' after '$1'"
  [[ "$(output | grep '^hint: ' | grep -vc '^hint: UNDO')" -eq 1 ]] ||
    fail "more hints than one after '$1'"
}
# Runs the statement and checks that no hint follows it.
clean() {  # STATEMENT
  run "$1" "$1"
  if output | grep -q '^hint: '; then fail "a hint after the well-formed '$1'"; fi
}
taken_back() {  # STATEMENT: UNDO ; takes it back, saying so
  run 'UNDO ;' 'UNDO ;'
  [[ "$(output)" == "Taken back: $1" ]] || fail "UNDO did not take back '$1': $(output)"
}

start
run 'TRACE OFF ;' 'TRACE OFF ;'
run 'UNDO ;' 'UNDO ;'
[[ "$(output)" == 'Nothing to take back: no statement of this run is kept.' ]] ||
  fail "UNDO with nothing kept: $(output)"

students='CREATE TABLE Students ( Sid INTEGER , Name VARCHAR(20) , Year INTEGER ) PRIMARY KEY ( Sid ) ;'
hinted 'CREATE TABLE Tmp (Id INTEGER, Name VARCHAR(20)) ;' \
  'hint: commas, parentheses and operators are tokens of their own, with a blank on each side: write CREATE TABLE Tmp ( Id INTEGER , Name VARCHAR(20) ) ;'
clean "$students"
clean 'INSERT INTO Students VALUES FROM ( 1 , "Ann" , 1 ) ;'
clean 'INSERT INTO Students VALUES FROM ( 2 , "Bob" , 2 ) ;'
# Accepted, with 3, in an INTEGER column: the hint says so, and UNDO takes it back.
cat3='INSERT INTO Students VALUES FROM ( 3, "Cat" , 1 ) ;'
hinted "$cat3" "hint: commas, parentheses and operators are tokens of their own, with a blank on each side: write INSERT INTO Students VALUES FROM ( 3 , \"Cat\" , 1 ) ;$undo"
taken_back "$cat3"
clean 'INSERT INTO Students VALUES FROM ( 3 , "Cat" , 1 ) ;'
hinted 'INSERT INTO Students VALUES FROM ( 4 , "Dan Lee" , 2 ) ;' \
  'hint: a value holds no blank: "Dan Lee" are two tokens, read as two values; write INSERT INTO Students VALUES FROM ( 4 , "DanLee" , 2 ) ;'
clean 'INSERT INTO Students VALUES FROM ( 4 , "Dan" , 2 ) ;'
clean 'CREATE TABLE Enrol ( Sid INTEGER , Cid INTEGER , Grade INTEGER ) PRIMARY KEY ( Sid , Cid ) ;'
for row in '1 , 10 , 8' '1 , 11 , 6' '2 , 10 , 9' '3 , 11 , 7' '4 , 10 , 5'; do
  clean "INSERT INTO Enrol VALUES FROM ( $row ) ;"
done

# Words of other programs, HELP of one statement, an arrow glued to its name.
hinted 'quit' 'hint: quit is no statement here: EXIT ; leaves, as Ctrl-D does'
hinted '.tables' 'hint: .tables is no statement here: HELP ; lists the stored relations, SHOW R ; shows one'
run 'HELP SHOW ;' 'HELP SHOW ;'
[[ "$(output)" == '  SHOW R ;   SHOW expression ;   CLOSE R ;       CLOSE drops every R' ]] ||
  fail "HELP SHOW ; does not show the forms of SHOW: $(output)"
hinted 'X <-Students ;' 'hint: commas, parentheses and operators are tokens of their own, with a blank on each side: write X <- Students ;'

# The first question: = for ==, taken back at once.
q1='Q1 <- select ( Year = "1" ) Students ;'
hinted "$q1" "hint: = is no comparison operator, so it filtered nothing; write Q1 <- select ( Year == \"1\" ) Students ;$undo"
taken_back "$q1"
clean 'Q1 <- select ( Year == "1" ) Students ;'
# The second: an operator glued to its operands, retyped before it is taken back: the hint for
# the name stored already offers UNDO for both, never CLOSE.
q2='Q2 <- select ( Grade>="7" ) Enrol ;'
hinted "$q2" "hint: commas, parentheses and operators are tokens of their own, with a blank on each side: write Q2 <- select ( Grade >= \"7\" ) Enrol ;$undo"
q2ok='Q2 <- select ( Grade >= "7" ) Enrol ;'
hinted "$q2ok" 'hint: a relation named Q2 was stored already: the new one is stored after it, and SHOW Q2 ; and OPEN of a save file find the older one; UNDO ; twice takes back this statement and the one that made the older Q2, then type this one again'"$undo"
taken_back "$q2ok"
taken_back "$q2"
clean "$q2ok"
# The third: a misspelt column, on the right of the comparison.
q3='Q3 <- select ( Sid == Sidd ) Enrol ;'
hinted "$q3" "hint: Enrol has no column Sidd; the closest: Sid$undo"
taken_back "$q3"
clean 'Q3 <- select ( Grade > "5" && Cid == "10" ) Enrol ;'
# The fourth: a parenthesis glued to a name keeps nothing, and the CLOSE a user reaches for
# leaves the older statements in the save file, which SAVE points out.
q4='Q4 <- select (Name == "Ann" ) Students ;'
run "$q4" "$q4"
[[ "$(output | tail -n 3 | tr '\n' '|')" == "hint: commas, parentheses and operators are tokens of their own, with a blank on each side: write Q4 <- select ( Name == \"Ann\" ) Students ;|hint: the form is select ( a == \"1\" ) R, with a blank on each side of every parenthesis and comma|hint: UNDO ; takes the statement back|" ]] ||
  fail "no hints for the glued parenthesis"
clean 'CLOSE Q4 ;'
hinted 'CLOSE Q33 ;' 'hint: no relation named Q33 is stored; the closest: Q3'
clean 'Q4 <- select ( Name == "Ann" ) Students ;'
run 'SAVE school.txt ;' 'SAVE school.txt ;'
[[ "$(output | tail -n 1)" == 'hint: SAVE adds .txt to the name: SAVE school ; writes school.txt, and this one wrote school.txt.txt' ]] ||
  fail "SAVE school.txt ; is not told that .txt is added"
run 'SAVE school ;' 'SAVE school ;'
[[ "$(output | tr '\n' '|')" == '16 statements were written to school.txt.|hint: Q4 was closed in this run, but school.txt holds the statements that made it, so OPEN school ; brings it back; UNDO ; of those statements, then SAVE, leaves it out|' ]] ||
  fail "SAVE does not say what it wrote and what it brings back: $(output)"
# Taken back instead: the new Q4, the CLOSE and the mistaken Q4.
taken_back 'Q4 <- select ( Name == "Ann" ) Students ;'
taken_back 'CLOSE Q4 ;'
taken_back "$q4"
clean 'Q4 <- select ( Name == "Ann" ) Students ;'
for statement in 'SHOW Q1 ;' 'SHOW Q2 ;' 'SHOW Q3 ;' 'SHOW Q4 ;' 'SHOW Students ;'; do
  clean "$statement"
  answers+=("$(output)")
done
# Unsaved work: EXIT warns once with the count, of what no file holds: the statements taken
# back are in school.txt still, the new Q4 alone is not.
run 'EXIT ;' 'EXIT ;'
[[ "$(output)" == '1 statement of this run would be lost: SAVE NAME ; keeps them in NAME.txt; EXIT ; or Ctrl-D again leaves without saving.' ]] ||
  fail "EXIT with unsaved work: $(output)"
left && fail "the first EXIT left"
# One statement fewer than school.txt holds: the SAVE waits for its repeat.
run 'SAVE school ;' 'SAVE school ;'
[[ "$(output)" == 'school.txt holds 16 statements, which make Students, Enrol, Q1, Q2, Q3, Q4, and SAVE school ; would put 15 in their place: SAVE school ; again does so.' ]] ||
  fail "the shorter SAVE was not held back: $(output)"
run 'SAVE school ;' 'SAVE school ;'
[[ "$(output)" == '15 statements were written to school.txt.' ]] || fail "the second SAVE: $(output)"
expected=$(printf '%s\n' "$students" \
  'INSERT INTO Students VALUES FROM ( 1 , "Ann" , 1 ) ;' \
  'INSERT INTO Students VALUES FROM ( 2 , "Bob" , 2 ) ;' \
  'INSERT INTO Students VALUES FROM ( 3 , "Cat" , 1 ) ;' \
  'INSERT INTO Students VALUES FROM ( 4 , "Dan" , 2 ) ;' \
  'CREATE TABLE Enrol ( Sid INTEGER , Cid INTEGER , Grade INTEGER ) PRIMARY KEY ( Sid , Cid ) ;')
for row in '1 , 10 , 8' '1 , 11 , 6' '2 , 10 , 9' '3 , 11 , 7' '4 , 10 , 5'; do
  expected+=$'\n'"INSERT INTO Enrol VALUES FROM ( $row ) ;"
done
expected+=$'\n''Q1 <- select ( Year == "1" ) Students ;'$'\n'"$q2ok"
expected+=$'\n''Q3 <- select ( Grade > "5" && Cid == "10" ) Enrol ;'
expected+=$'\n''Q4 <- select ( Name == "Ann" ) Students ;'
[[ "$(cat "$work/school.txt")" == "$expected" ]] ||
  fail "school.txt holds other statements than those kept: $(diff <(echo "$expected") "$work/school.txt")"
# Saved, EXIT leaves at once.
type_line 'EXIT ;' 'EXIT ;'
tm send-keys Enter
status_is 0

# A new run: OPEN gives the same answers; UNDO takes the OPEN back whole.
start
run 'TRACE OFF ;' 'TRACE OFF ;'
clean 'OPEN school ;'
i=0
for statement in 'SHOW Q1 ;' 'SHOW Q2 ;' 'SHOW Q3 ;' 'SHOW Q4 ;' 'SHOW Students ;'; do
  clean "$statement"
  [[ "$(output)" == "${answers[i]}" ]] || fail "'$statement' after OPEN: $(output), not ${answers[i]}"
  i=$((i + 1))
done
taken_back 'OPEN school ;'
run 'HELP ;' 'HELP ;'
[[ "$(output | sed -n '/^Stored relations:/,$p' | grep -c '^  ')" -eq 2 ]] ||
  fail "UNDO of the OPEN left relations behind: $(output)"
clean 'OPEN school ;'
[[ "$(output)" == '15 statements came from school.txt, and made Students, Enrol, Q1, Q2, Q3, Q4.' ]] ||
  fail "OPEN does not say what it made: $(output)"
# Ctrl-D with unsaved work warns once and leaves on the second in a row; what OPEN replayed is
# not unsaved.
clean 'Q5 <- select ( Year == "2" ) Students ;'
tm send-keys C-d
wait_until "the warning after Ctrl-D" eval '[[ "$(lines | tail -n 2 | head -n 1)" == "1 statement of this run would be lost: SAVE NAME ; keeps them in NAME.txt; EXIT ; or Ctrl-D again leaves without saving." ]]'
left && fail "the first Ctrl-D left"
tm send-keys C-d
status_is 0
echo "terminal.forgive: passed"
