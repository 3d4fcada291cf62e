#!/usr/bin/env bash
# Runs one transcript case in a fresh working directory and compares
# everything it can see: the start-up block, the rest of standard output,
# the exit status and the files the session leaves behind.
#
#   run_case.sh PROGRAM CASE      (CASE is the path without its extension)
#
# Files of a case: CASE.in (first line a comment, the rest fed on standard
# input), CASE.out, and optionally CASE.status, CASE.sh (setup, run in the
# working directory) and CASE.files/ (files expected afterwards).
set -u

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PROGRAM CASE" >&2
  exit 2
fi
program=$(realpath "$1")
case_path=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name=$(basename "$case_path")

scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
work=$scratch/work
mkdir "$work"

failed=0
fail() {
  echo "transcript $name: $*"
  failed=1
}

# cmp gives the byte-exact verdict; the diff is there to be read.
compare() {
  local what=$1 expected=$2 actual=$3
  if ! cmp -s "$expected" "$actual"; then
    fail "$what differs (--- expected, +++ actual)"
    diff -u --text --label expected --label actual "$expected" "$actual" | head -n 200
    echo
  fi
}

if [[ -f $case_path.sh ]]; then
  if ! (cd "$work" && bash "$case_path.sh") >"$scratch/setup.log" 2>&1; then
    fail "setup script failed"
    cat "$scratch/setup.log"
    exit 1
  fi
fi

tail -n +2 "$case_path.in" >"$scratch/input"
(cd "$work" && exec timeout 60 "$program") <"$scratch/input" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
if [[ $status -eq 124 ]]; then
  fail "timed out after 60 s"
fi

startup=$here/startup.block
startup_bytes=$(stat -c %s "$startup")
head -c "$startup_bytes" "$scratch/stdout" >"$scratch/startup"
tail -c +"$((startup_bytes + 1))" "$scratch/stdout" >"$scratch/rest"
compare "start-up block" "$startup" "$scratch/startup"
compare "output" "$case_path.out" "$scratch/rest"

expected_status=0
if [[ -f $case_path.status ]]; then
  expected_status=$(tr -d '[:space:]' <"$case_path.status")
fi
if [[ $status -ne $expected_status ]]; then
  fail "exit status $status, expected $expected_status"
fi

if [[ -d $case_path.files ]]; then
  while IFS= read -r -d '' expected_file; do
    relative=${expected_file#"$case_path.files/"}
    if [[ ! -f $work/$relative ]]; then
      fail "file $relative was not left behind"
    else
      compare "file $relative" "$expected_file" "$work/$relative"
    fi
  done < <(find "$case_path.files" -type f -print0 | sort -z)
fi

# The program writes nothing to standard error; anything there (a sanitizer
# report, say) is a fault.
if [[ -s $scratch/stderr ]]; then
  fail "standard error is not empty:"
  head -n 40 "$scratch/stderr"
fi

exit "$failed"
