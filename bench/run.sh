#!/usr/bin/env bash
# Builds relsh in Release from this checkout and runs it side by side with sqlite3 and DuckDB.
# usage: bench/run.sh [N[,N...]] [RUNS] [bench.py options]   (defaults: 1000000,10000000 and 5)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sizes="${1:-1000000,10000000}"
runs="${2:-5}"

missing=()
for tool in cmake ninja c++ pkg-config python3 sqlite3 /usr/bin/time node taskset; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
pkg-config --exists libedit 2>/dev/null || missing+=(libedit)
pkg-config --exists libzstd 2>/dev/null || missing+=(libzstd)
[ -d "$root/bench/node/node_modules/@duckdb/node-api" ] || missing+=(@duckdb/node-api)
if ((${#missing[@]})); then
  echo "bench/run.sh: missing ${missing[*]} (bash .ci/install bench)" >&2
  exit 2
fi

# -g changes no code, and lets a profiler of this very binary name source lines.
build="$root/build/bench-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRELSH_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-g >/dev/null
cmake --build "$build" --target relsh

commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
[ -z "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] || commit="$commit+changes"
echo "relsh at $commit"
exec python3 "$root/bench/bench.py" --relsh "$build/app/relsh" --sizes "$sizes" --runs "$runs" \
  "${@:3}"
