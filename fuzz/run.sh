#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and fuzzes for the given number of seconds in all
# (default 60), split between the statement intake (relsh_fuzz), --sql with its scripts run in
# sqlite3 (relsh_sql_fuzz), whole runs of the program (relsh_session_fuzz) and the history file
# (relsh_history_fuzz). Exits non-zero when any finds a crash, a sanitizer report, a hang, a
# memory blow-up or a script that runs what its file did not ask for, and prints the path of
# each input that shows it.
#   fuzz/run.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-60}
[[ $duration =~ ^[0-9]+$ ]] || { echo "usage: fuzz/run.sh SECONDS" >&2; exit 2; }

build=$PWD/build/fuzz  # absolute: the harness works in a scratch directory
command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is missing (bash .ci/install fuzz)" >&2; exit 2; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DRELSH_SANITIZE=ON -DRELSH_TESTS=OFF -DRELSH_FUZZ=ON >/dev/null
cmake --build "$build" --target relsh_fuzz relsh_sql_fuzz relsh_session_fuzz relsh_history_fuzz

# Seeds: our own sessions and every transcript case's input (less its first line, a comment).
# The corpus itself grows from run to run; the findings are those of this run only.
seeds=$build/seeds
findings=$build/findings
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$findings"
cp fuzz/seeds/* "$seeds/"
if [ -d tests/transcripts ]; then
  find tests/transcripts -name '*.in' -size -64k | while read -r case; do
    tail -n +2 "$case" >"$seeds/transcript-$(echo "${case#tests/transcripts/}" | tr / _)"
  done
fi
# The harnesses make their scratch directories under TMPDIR; one that a crash leaves behind goes
# here.
scratch=$build/scratch
rm -rf "$scratch"
mkdir -p "$scratch"
status=0
# target, its share of the time, its longest input, its -timeout: a whole run replays its
# files, and one that replays without end is caught by the timeout.
targets=("relsh_fuzz $((duration * 3 / 10)) 16384 5"
         "relsh_sql_fuzz $((duration / 4)) 16384 10"
         "relsh_session_fuzz $((duration * 3 / 10)) 65536 15"
         "relsh_history_fuzz $((duration - duration * 3 / 10 * 2 - duration / 4)) 262144 5")
for entry in "${targets[@]}"; do
  read -r target seconds max_len timeout <<<"$entry"
  [ "$seconds" -gt 0 ] || continue
  corpus=$build/corpus-$target
  mkdir -p "$corpus" "$findings/$target"
  echo "fuzz/run.sh: $target: $(ls "$seeds" | wc -l) seeds, $(ls "$corpus" | wc -l) inputs in the corpus, ${seconds}s"
  log=$build/$target.log
  target_status=0
  TMPDIR=$scratch "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout="$timeout" -rss_limit_mb=2048 -dict="$PWD/fuzz/relsh.dict" \
    -artifact_prefix="$findings/$target/" -print_final_stats=1 "$corpus" "$seeds" >"$log" 2>&1 ||
    target_status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" ||
    tail -n 5 "$log"
  if [ "$target_status" -ne 0 ]; then
    status=$target_status
    echo "fuzz/run.sh: $target: FINDING (libFuzzer exit status $target_status); the report:"
    grep -m1 -A40 -E '==[0-9]+==ERROR|runtime error|ERROR: libFuzzer|relsh_((session|history|sql)_)?fuzz:' "$log" ||
      tail -n 40 "$log"
  fi
done

found=$(find "$findings" -type f | sort)
if [ -n "$found" ] || [ "$status" -ne 0 ]; then
  for input in $found; do
    target=$(basename "$(dirname "$input")")
    echo "fuzz/run.sh: input: $input"
    echo "  reproduce: $build/fuzz/$target $input"
    if [ "$target" = relsh_sql_fuzz ]; then
      echo "  or as a save file: build/asan/app/relsh --sql $input"
    else
      echo "  or as a session: build/asan/app/relsh < $input"
    fi
  done
  exit 1
fi
echo "fuzz/run.sh: no findings"
