#!/usr/bin/env bash
# Runs transcript cases, each in a fresh working directory, and compares everything a case can
# see: the start-up block, the rest of standard output, the exit status and the files the
# session leaves behind.
#
#   run_case.sh [--update] PROGRAM CASE...
#
# CASE is the path of a case with or without its .in. Files of a case: CASE.in (first line a
# comment saying what the case shows, the rest fed on standard input), CASE.out, and optionally
# CASE.status, CASE.sh (setup, run in the working directory) and CASE.files/ (files expected
# afterwards).
#
# CASE.out is the output after the start-up block with each line of input shown after the
# prompt that read it (echo_statements.py), as the session would look at a terminal; nobody
# writes it by hand. --update writes it from this run instead of comparing; everything else is
# still checked. To regenerate every case after a deliberate change of output:
#
#   tests/transcripts/run_case.sh --update build/release/app/relsh tests/transcripts/*.in
#
# and read the diff before committing it.
set -u

update=0
if [[ ${1-} == --update ]]; then
  update=1
  shift
fi
if [[ $# -lt 2 ]]; then
  echo "usage: $0 [--update] PROGRAM CASE..." >&2
  exit 2
fi
program=$(realpath "$1")
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=${PYTHON:-python3}
startup=$here/startup.block
startup_bytes=$(stat -c %s "$startup")

scratch=""
trap '[[ -n $scratch ]] && { chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"; }' EXIT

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

run_case() {
  local case_path=$1
  name=$(basename "$case_path")
  scratch=$(mktemp -d)
  local work=$scratch/work
  mkdir "$work"

  if [[ ! -f $case_path.in ]]; then
    fail "no $case_path.in"
    return
  fi
  if [[ $(head -c 2 "$case_path.in") != "# " ]]; then
    fail "the first line of $name.in is no comment saying what the case shows"
  fi
  if [[ -f $case_path.sh ]]; then
    if ! (cd "$work" && bash "$case_path.sh") >"$scratch/setup.log" 2>&1; then
      fail "setup script failed"
      cat "$scratch/setup.log"
      return
    fi
  fi

  tail -n +2 "$case_path.in" >"$scratch/input"
  (cd "$work" && exec timeout 60 "$program") <"$scratch/input" >"$scratch/stdout" 2>"$scratch/stderr"
  local status=$?
  if [[ $status -eq 124 ]]; then
    fail "timed out after 60 s"
  fi

  head -c "$startup_bytes" "$scratch/stdout" >"$scratch/startup"
  compare "start-up block" "$startup" "$scratch/startup"
  # The first line is read at the prompt that ends the start-up block, so its echo opens the rest.
  if "$python" "$here/echo_statements.py" "$scratch/input" "$scratch/stdout" >"$scratch/session" \
      2>"$scratch/echo.log"; then
    tail -c +"$((startup_bytes + 1))" "$scratch/session" >"$scratch/rest"
    if ((update)); then
      cp "$scratch/rest" "$case_path.out"
    else
      compare "output" "$case_path.out" "$scratch/rest"
    fi
  else
    fail "the output does not line up with the input: $(cat "$scratch/echo.log")"
  fi

  local expected_status=0
  if [[ -f $case_path.status ]]; then
    expected_status=$(tr -d '[:space:]' <"$case_path.status")
  fi
  if [[ $status -ne $expected_status ]]; then
    fail "exit status $status, expected $expected_status"
  fi

  if [[ -d $case_path.files ]]; then
    local expected_file relative
    while IFS= read -r -d '' expected_file; do
      relative=${expected_file#"$case_path.files/"}
      if [[ ! -f $work/$relative ]]; then
        fail "file $relative was not left behind"
      else
        compare "file $relative" "$expected_file" "$work/$relative"
      fi
    done < <(find "$case_path.files" -type f -print0 | sort -z)
  fi

  # The program writes nothing to standard error; anything there (a sanitizer report, say) is
  # a fault.
  if [[ -s $scratch/stderr ]]; then
    fail "standard error is not empty:"
    head -n 40 "$scratch/stderr"
  fi

  chmod -R u+rwx "$scratch" 2>/dev/null
  rm -rf "$scratch"
  scratch=""
}

for case_path in "$@"; do
  run_case "$(realpath "${case_path%.in}")"
done
exit "$failed"
