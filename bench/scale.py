#!/usr/bin/env python3
"""Our load and the operations that grow with it at sizes past the benchmark's, where sqlite3 and
DuckDB do not run: for each N, the load of T against `wc -w` of its file and its peak memory, and
SHOW, select and union timed inside the process as bench.py times them; then, from each size to
the next, the cost per tuple.

    python3 bench/scale.py --relsh build/bench-release/app/relsh --sizes 10000000,100000000

Only our statements are written: T's load, the same as the benchmark's, and S's apart (about
12 GB at 10^8), deleted at the end unless --dir names where they are kept. Each round runs
`wc -w`, the load and the operations at each size in turn.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
import gen  # noqa: E402

# The operations, each after the load it needs: (name, load files, statements).
OPERATIONS = [
    ("show", ["T"], ["SHOW T ;"]),
    ("select", ["T"], ['X <- select ( id > "%(half)d" ) T ;', 'X2 <- select ( city == "c3" ) T ;']),
    ("union", ["T", "S"], ["U <- T + S ;"]),
]
PER_TUPLE_LIMIT = 1.2


class Ours:
    """Writes our statements only, in gen.Pair's place."""

    def __init__(self, path):
        self.file = open(path, "w", buffering=1 << 20)

    def add(self, ours, sql):
        self.file.write(ours + "\n")

    def close(self):
        self.file.close()


def generate(n, folder):
    """T's load (the benchmark's load file) and S's, apart; their paths by name."""
    os.makedirs(folder, exist_ok=True)
    paths = {"T": os.path.join(folder, "T.txt"), "S": os.path.join(folder, "S.txt")}
    for name, first in (("T", 0), ("S", n // 2)):
        if not os.path.exists(paths[name]):
            pair = Ours(paths[name] + ".part")
            gen.create_t(pair, name)
            gen.fill_t(pair, name, first, n, None)
            pair.close()
            os.rename(paths[name] + ".part", paths[name])
    return paths


def operation_seconds(relsh, files, statements, work):
    """The statements' times as we time them ourselves after the load of `files`, summed."""
    feed = subprocess.Popen(["sh", "-c", 'cat "$@"; echo "TIMER ON ;"', "sh"] + files,
                            stdout=subprocess.PIPE)
    rest = subprocess.Popen(["sh", "-c", 'cat; printf "%s\\n" "$@"', "sh"] + statements,
                            stdin=feed.stdout, stdout=subprocess.PIPE)
    ours = subprocess.Popen([relsh, "-x"], stdin=rest.stdout, stdout=subprocess.PIPE, cwd=work)
    times = subprocess.Popen(["grep", "^Time: "], stdin=ours.stdout, stdout=subprocess.PIPE,
                             text=True)
    for pipe in (feed.stdout, rest.stdout, ours.stdout):
        pipe.close()
    lines = times.communicate()[0].split("\n")
    if feed.wait() != 0 or rest.wait() != 0 or ours.wait() != 0:
        sys.exit("relsh %s: exit status %d" % (statements, ours.returncode))
    units = {"ms": 1e-3, "s": 1.0}
    found = [float(f[1]) * units[f[2]] for f in (line.split() for line in lines) if len(f) == 3]
    return sum(found[1:])  # the first is TIMER ON's own


def prepare(n, folder):
    print("N=%d: generating the load files" % n, flush=True)
    paths = generate(n, folder)
    for path in paths.values():
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)
    return {"n": n, "paths": paths, "work": bench.prepare(folder), "rss": [],
            "samples": {name: [] for name in ["wc -w", "load"] + [op[0] for op in OPERATIONS]}}


def measure_round(relsh, size):
    """One round at one size: `wc -w`, the load, then each operation."""
    paths, work, samples = size["paths"], size["work"], size["samples"]
    samples["wc -w"].append(bench.checked(bench.run(["wc", "-w"], paths["T"], work),
                                          "wc -w").seconds)
    load = bench.checked(bench.run([relsh], paths["T"], work), "relsh load")
    samples["load"].append(load.seconds)
    size["rss"].append(load.max_rss_kb)
    for name, files, statements in OPERATIONS:
        statements = [s % {"half": size["n"] // 2} for s in statements]
        samples[name].append(operation_seconds(relsh, [paths[f] for f in files], statements,
                                               work))


def figures(size):
    return {"n": size["n"], "figures": {k: bench.Figures(v) for k, v in size["samples"].items()},
            "rss_mb": bench.Figures([1], size["rss"]).rss_mb,
            "bytes": os.path.getsize(size["paths"]["T"])}


def report(measured):
    print("%-10s %11s %13s %13s %9s %9s" % ("", "N", "relsh s", "wc -w s", "ratio", "peak MB"))
    for m in measured:
        f = m["figures"]
        print("%-10s %11d %13s %13s %9.3f %9.1f" % (
            "load", m["n"], bench.timed(f["load"]), bench.timed(f["wc -w"]),
            f["load"].seconds / f["wc -w"].seconds, m["rss_mb"]))
    for name, _, _ in OPERATIONS:
        for m in measured:
            f = m["figures"][name]
            print("%-10s %11d %13s %13s %9s %9s" % (
                name, m["n"], bench.timed(f), "%.1f ns" % (1e9 * f.seconds / m["n"]), "", ""))
    for small, large in zip(measured, measured[1:]):
        print()
        print("cost per tuple, N=%d -> N=%d (limit x%.1f):" % (small["n"], large["n"],
                                                               PER_TUPLE_LIMIT))
        for name in ["load"] + [op[0] for op in OPERATIONS]:
            a = small["figures"][name].seconds / small["n"]
            b = large["figures"][name].seconds / large["n"]
            print("  %-8s x%.3f  %s" % (name, b / a, "met" if b / a <= PER_TUPLE_LIMIT else
                                        "NOT MET"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--relsh", required=True)
    parser.add_argument("--sizes", default="10000000,100000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", help="where the load files are written (and kept, if there)")
    args = parser.parse_args()
    relsh = os.path.abspath(args.relsh)
    root = args.dir or tempfile.mkdtemp(prefix="relsh-scale-")
    load_before = os.getloadavg()[0]
    try:
        sizes = [prepare(int(n), os.path.join(root, n)) for n in args.sizes.split(",")]
        # The sizes take turns round by round, so that each sees the same spells of other work.
        for r in range(args.runs):
            for size in sizes:
                print("N=%d: run %d of %d" % (size["n"], r + 1, args.runs), flush=True)
                measure_round(relsh, size)
        measured = [figures(size) for size in sizes]
    finally:
        if not args.dir:
            shutil.rmtree(root, ignore_errors=True)
    print()
    print("relsh on %d cores; medians of %d runs, ± half the range; load average %.1f before, "
          "%.1f after" % (len(os.sched_getaffinity(0)), args.runs, load_before,
                          os.getloadavg()[0]))
    print()
    report(measured)


if __name__ == "__main__":
    main()
