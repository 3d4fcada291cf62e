#!/usr/bin/env bash
# Builds the libFuzzer harness with clang and fuzzes the statement intake for the given number of
# seconds (default 60). Exits non-zero when it finds a crash, a sanitizer report, a hang or a
# memory blow-up, and prints the path of each input that shows it.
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
cmake --build "$build" --target relsh_fuzz

# Seeds: our own sessions and every transcript case's input (less its first line, a comment).
# The corpus itself grows from run to run; the findings are those of this run only.
seeds=$build/seeds
findings=$build/findings
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$findings" "$build/corpus"
cp fuzz/seeds/* "$seeds/"
if [ -d tests/transcripts ]; then
  find tests/transcripts -name '*.in' -size -64k | while read -r case; do
    tail -n +2 "$case" >"$seeds/transcript-$(echo "${case#tests/transcripts/}" | tr / _)"
  done
fi
echo "fuzz/run.sh: $(ls "$seeds" | wc -l) seeds, $(ls "$build/corpus" | wc -l) inputs in the corpus, ${duration}s"

log=$build/fuzz.log
# The harness makes its scratch directory under TMPDIR; one that a crash leaves behind goes here.
scratch=$build/scratch
rm -rf "$scratch"
mkdir -p "$scratch"
status=0
TMPDIR=$scratch "$build/fuzz/relsh_fuzz" -max_total_time="$duration" -max_len=16384 -timeout=5 \
  -rss_limit_mb=2048 -dict="$PWD/fuzz/relsh.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  "$build/corpus" "$seeds" >"$log" 2>&1 || status=$?
grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || tail -n 5 "$log"

found=$(find "$findings" -type f | sort)
if [ -n "$found" ] || [ "$status" -ne 0 ]; then
  echo "fuzz/run.sh: FINDING (libFuzzer exit status $status); the report:"
  grep -m1 -A40 -E '==[0-9]+==ERROR|runtime error|ERROR: libFuzzer|relsh_fuzz:' "$log" || tail -n 40 "$log"
  for input in $found; do
    echo "fuzz/run.sh: input: $input"
    echo "  reproduce: $build/fuzz/relsh_fuzz $input"
    echo "  or as a session: build/asan/app/relsh < $input"
  done
  exit 1
fi
echo "fuzz/run.sh: no findings"
