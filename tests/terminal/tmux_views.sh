#!/usr/bin/env bash
# How relsh shows results at a terminal: MODE TABLE fitted to a 60-column window, the pager
# for a table taller than the window, TRACE OFF, TIMER ON, and a history that the next run
# brings back with Up.
# Usage: tmux_views.sh RELSH TMUX
set -euo pipefail
relsh=$1
tmux=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

history=$root/state/history
{
  echo 'CREATE TABLE Tall ( n INTEGER ) ;'
  seq 1 50 | sed 's/.*/INSERT INTO Tall VALUES FROM ( & ) ;/'
} >"$work/tall.txt"

printf '%s\n' 'set -g status off' 'set -g history-limit 10000' 'set -g remain-on-exit on' \
  >"$root/tmux.conf"
# A run of the program in a fresh 60 x 20 window; LOCALE is the environment's LC_ALL.
start() {  # LOCALE
  rm -f "$root/status"
  tm kill-server 2>/dev/null || true
  tm -f "$root/tmux.conf" new-session -d -x 60 -y 20 -c "$work" \
    env -u LANG -u LC_CTYPE -u PAGER -u LESS LC_ALL="$1" HOME="$work" RELSH_HISTORY="$history" \
    sh -c 'trap : INT; "$0"; echo "$?" >"$1"' "$relsh" "$root/status"
  wait_until "the first prompt" prompts_are 1
}
# The visible screen, without blanks at the ends of lines.
screen() { tm capture-pane -p | sed 's/ *$//'; }
# Columns a line takes on the screen.
width() { printf '%s' "$1" | LC_ALL=C.UTF-8 wc -L; }

start C.UTF-8
run 'MODE TABLE ;' 'MODE TABLE ;'
run 'TRACE OFF ;' 'TRACE OFF ;'
run 'CREATE TABLE W ( k INTEGER , name VARCHAR(20) , note VARCHAR(200) ) ;' \
  'CREATE TABLE W ( k INTEGER , name VARCHAR(20) , note VARCHAR(200) ) ;'
long=$(printf 'x%.0s' $(seq 1 90))
run "INSERT INTO W VALUES FROM ( 1 , \"猫猫\" , \"$long\" ) ;" \
  "INSERT INTO W VALUES FROM ( 1 , \"猫猫\" , \"$long\" ) ;"
run 'INSERT INTO W VALUES FROM ( 22 , "Zoé" , "short" ) ;' \
  'INSERT INTO W VALUES FROM ( 22 , "Zoé" , "short" ) ;'
tm clear-history
run 'SHOW W ;' 'SHOW W ;'
shown=$(output)
[[ $(head -n 1 <<<"$shown") == W ]] || fail "the table is not under its name"
rows=$(grep '^[│┌├└]' <<<"$shown") || fail "no box-drawing borders in a UTF-8 locale"
[[ $(wc -l <<<"$rows") -eq 7 ]] || fail "not 7 lines of table: $rows"
while IFS= read -r row; do
  [[ $(width "$row") -eq 60 ]] || fail "a line is not fitted to the 60 columns: '$row'"
done <<<"$rows"
grep -q '^│ *1 │ 猫猫 *│ xxxx*… │$' <<<"$shown" || fail "the row of the wide name is not aligned"
grep -q '^│ *22 │ Zoé *│ short *│$' <<<"$shown" || fail "the row of Zoé is not aligned"
[[ $(tail -n 2 <<<"$shown") == "… marks 1 value cut to fit the window's 60 columns."$'\n2 tuples' ]] ||
  fail "the cut and the count are not said after the table"

# TRACE OFF: an assignment says nothing, neither the echo nor the relations a && combines.
run 'Q <- select ( k > "1" && k < "50" ) W ;' 'Q <- select ( k > "1" && k < "50" ) W ;'
[[ -z $(output) ]] || fail "TRACE OFF still printed: $(output)"
run 'TRACE ON ;' 'TRACE ON ;'
run 'Q2 <- select ( k > "1" && k < "50" ) W ;' 'Q2 <- select ( k > "1" && k < "50" ) W ;'
[[ $(output) == *'Passing query to dbEngine.'*'"50"'*'1 tuple'* ]] || fail "TRACE ON brought nothing back"

# A table taller than the window goes through less, which q leaves for the prompt.
run 'TRACE OFF ;' 'TRACE OFF ;'
run 'OPEN tall ;' 'OPEN tall ;'
type_line 'SHOW Tall ;' 'SHOW Tall ;'
tm send-keys Enter
wait_until "the pager waits" eval '[[ "$(screen | tail -n 1)" == : ]]'
screen | grep -qx Tall || fail "the pager does not show the top of the table"
screen | grep -q '50 tuples' && fail "the pager shows all of the table at once"
tm send-keys q
wait_until "the prompt after the pager" eval '[[ "$(screen | grep -v "^$" | tail -n 1)" == "$prompt" ]]'
run 'PAGER OFF ;' 'PAGER OFF ;'
run 'SHOW Tall ;' 'SHOW Tall ;'
[[ $(output | tail -n 1) == '50 tuples' ]] || fail "PAGER OFF still paged"

run 'TIMER ON ;' 'TIMER ON ;'
run 'SHOW Q ;' 'SHOW Q ;'
output | tail -n 1 | grep -Eq '^Time: [0-9]+\.[0-9]{3} (ms|s)$' || fail "TIMER ON: no time"
# The time a person spends reading in the pager is not the statement's.
run 'PAGER ON ;' 'PAGER ON ;'
type_line 'SHOW Tall ;' 'SHOW Tall ;'
tm send-keys Enter
wait_until "the pager waits" eval '[[ "$(screen | tail -n 1)" == : ]]'
sleep 1.2
tm send-keys q
wait_until "the prompt after the pager" eval '[[ "$(screen | grep -v "^$" | tail -n 1)" == "$prompt" ]]'
# The display went to the pager, which the time leaves out and says so.
screen | grep -v '^$' | tail -n 2 | head -n 1 |
  grep -Eq '^Time: [0-9]{1,3}\.[0-9]{3} ms, the display through the pager left out$' ||
  fail "the time counts the pager being read, or does not say it leaves the display out"
run 'MODE ;' 'MODE ;'
[[ $(output | head -n 1) == 'The display mode is TABLE; the modes are columns, table, markdown, csv or latex.' ]] ||
  fail "MODE ; does not say the mode"
# HELP is wrapped at its blanks to the 60 columns.
run 'HELP ;' 'HELP ;'
[[ $(output | LC_ALL=C.UTF-8 wc -L) -le 60 ]] || fail "HELP is wider than the window"
output | grep -qx '  INSERT INTO R VALUES FROM ( 1 , "text" ) ;     numbers' ||
  fail "HELP is not wrapped at a blank"
run 'SHOW ( W * Q ) ;' 'SHOW ( W * Q ) ;'
# The statements kept are not saved: the first Ctrl-D is held back, the second leaves.
tm send-keys C-d
wait_until "Ctrl-D is held back" eval '[[ "$(screen | grep -v "^$" | tail -n 1)" == "$prompt" ]]'
tm send-keys C-d
wait_until "the first run has ended" test -s "$root/status"
[[ $(stat -c %a "$history") == 600 ]] || fail "the history file is not 0600"

# The next run, in the C locale: Up brings back the last lines typed before, and a table has
# ASCII borders.
start C
tm send-keys Up
wait_until "Up recalls the last line of the run before" last_is "$prompt SHOW ( W * Q ) ;"
tm send-keys Up
wait_until "Up recalls the line before it" last_is "$prompt HELP ;"
tm send-keys C-u
run 'MODE TABLE ;' 'MODE TABLE ;'
run 'SHOW Food ;' 'SHOW Food ;'
output | grep -q '^+-*+-*+-*+$' || fail "no ASCII borders in the C locale"
tm send-keys C-d
wait_until "the second run has ended" test -s "$root/status"
grep -qx 'MODE TABLE ;' "$history" || fail "the second run's lines are not kept"
echo "terminal.views: passed"
