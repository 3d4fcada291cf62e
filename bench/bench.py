#!/usr/bin/env python3
"""Runs the workloads of gen.py through relsh and sqlite3 side by side and prints the table.

Both programs read the statements on standard input and write to /dev/null. Each workload runs
RUNS times, the two programs taking turns, and the medians are reported. An operation's own time
is the time of load + operation less the time of the load alone.

    python3 bench/bench.py --relsh build/bench-release/app/relsh --sizes 100000,1000000 --runs 3
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing of a run is left in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen  # noqa: E402

ROWS = ["load", "select", "setops", "product", "show", "replay"]
OPERATIONS = ["select", "setops", "product", "show"]
# Messages of ours that mean a workload statement did not do what it should.
GNU_TIME = "/usr/bin/time"
NOISE_SECONDS = 0.005
COMPLAINTS = ("Failure", "ERROR", "Syntax error", "Not a valid", "Incorrect type", "Too many")


class Run:
    def __init__(self, seconds, max_rss_kb, status, stderr):
        self.seconds = seconds
        self.max_rss_kb = max_rss_kb
        self.status = status
        self.stderr = stderr


def run(command, stdin_path, cwd):
    """One timed run. The peak memory comes from GNU time: a child forked from this process
    would carry this interpreter's resident pages into its own high-water mark."""
    with open(stdin_path, "rb") as stdin, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as rss:
        start = time.perf_counter()
        status = subprocess.call([GNU_TIME, "-q", "-f", "%M", "-o", rss.name] + command,
                                 stdin=stdin, stdout=subprocess.DEVNULL, stderr=err, cwd=cwd)
        seconds = time.perf_counter() - start
        err.seek(0)
        return Run(seconds, int(rss.read().split()[-1]), status,
                   err.read().decode(errors="replace"))


def checked(result, what):
    if result.status != 0 or result.stderr:
        sys.exit("%s: exit status %d, stderr: %s" % (what, result.status, result.stderr[:500]))
    return result


class Programs:
    def __init__(self, relsh, sqlite):
        self.ours = [relsh]
        self.sql = [sqlite, ":memory:"]


def prepare(folder):
    """The working folder of the runs; ours saves and opens its save file there."""
    work = os.path.join(folder, "work")
    os.makedirs(work, exist_ok=True)
    return work


def make_save_file(programs, folder, work):
    """Runs our load + SAVE once; checks that the save file is the load, line for line."""
    result = checked(run(programs.ours, os.path.join(folder, "replay_save.txt"), work),
                     "relsh replay_save")
    saved = os.path.join(work, gen.SAVE_NAME + ".txt")
    with open(saved, "rb") as a, open(os.path.join(folder, "load.txt"), "rb") as b:
        if a.read() != b.read():
            sys.exit("the save file %s differs from the load it was saved from" % saved)
    return result


# The check: small N, every result counted in both programs.

def relation_size(display, name):
    """Tuple count of the last display of `name` in our output: the first column's values."""
    lines = display.split("\n")
    start = None
    for i in range(len(lines) - 1):
        if lines[i] == "-" * 26 and lines[i + 1] == name:
            start = i
    if start is None:
        return None
    i = start + 2
    if lines[i] != "-" * 13:
        return 0
    i += 4  # column rule, name, type, blank line
    count = 0
    while lines[i] != "-" * 13:
        count += 1
        i += 1
    return count


def check(programs, n, root):
    folder = os.path.join(root, "check")
    facts = gen.generate(n, folder)
    work = prepare(folder)
    make_save_file(programs, folder, work)
    for workload in ROWS:
        expected = facts["expected"][workload]
        base = os.path.join(folder, workload)
        with open(base + ".txt") as f:
            ours_in = f.read() + "".join("SHOW %s ;\n" % r for r in expected)
        with open(base + ".sql") as f:
            sql_in = f.read() + "".join(
                "SELECT 'count', '%s', count(*) FROM %s;\n" % (r, r) for r in expected)
        ours = subprocess.run(programs.ours, input=ours_in, capture_output=True, text=True, cwd=work)
        sql = subprocess.run(programs.sql, input=sql_in, capture_output=True, text=True, cwd=work)
        if ours.returncode != 0 or ours.stderr or sql.returncode != 0 or sql.stderr:
            sys.exit("check %s: relsh status %d %s; sqlite3 status %d %s" % (
                workload, ours.returncode, ours.stderr[:300], sql.returncode, sql.stderr[:300]))
        # The start-up block holds no complaint, so any complaint comes from the workload.
        for complaint in COMPLAINTS:
            if complaint in ours.stdout:
                sys.exit("check %s: relsh printed %r" % (workload, complaint))
        counts = dict(line.split("|")[1:] for line in sql.stdout.split("\n")
                      if line.startswith("count|"))
        for relation, size in expected.items():
            got = (relation_size(ours.stdout, relation), int(counts.get(relation, -1)))
            if got != (size, size):
                sys.exit("check %s: %s holds %s tuples in relsh and %s in sqlite3, expected %d" % (
                    workload, relation, got[0], got[1], size))
    print("check at N=%d: every workload yields the expected results in both programs" % n)


# The measurement.

def median(runs, field):
    return statistics.median(getattr(r, field) for r in runs)


def measure(programs, n, runs, root):
    folder = os.path.join(root, str(n))
    print("N=%d: generating the workloads" % n, flush=True)
    facts = gen.generate(n, folder)
    work = prepare(folder)
    save = make_save_file(programs, folder, work)
    saved = os.path.join(work, gen.SAVE_NAME + ".txt")

    inputs = {w: os.path.join(folder, w + ".txt") for w in ROWS + ["setops_load", "product_load"]}
    # The replay's input is the save file it opens.
    lower_bound_files = dict(inputs, replay=saved)
    for path in list(lower_bound_files.values()):
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache

    # Round by round through every workload, so that an operation and the load it is measured
    # against see the same spells of other work on the machine.
    samples = {w: {"ours": [], "sqlite3": [], "cat": []} for w in inputs}
    wc = []
    for r in range(runs):
        print("N=%d: run %d of %d" % (n, r + 1, runs), flush=True)
        for workload in inputs:
            taken = samples[workload]
            taken["ours"].append(checked(run(programs.ours, inputs[workload], work),
                                         "relsh " + workload))
            taken["sqlite3"].append(checked(run(programs.sql,
                                                os.path.join(folder, workload + ".sql"), work),
                                            "sqlite3 " + workload))
            taken["cat"].append(checked(run(["cat", lower_bound_files[workload]], "/dev/null",
                                            work), "cat"))
        wc.append(checked(run(["wc", "-w"], inputs["load"], work), "wc -w"))
    results = {}
    for workload, taken in samples.items():
        results[workload] = {
            "ours": median(taken["ours"], "seconds"),
            "sqlite3": median(taken["sqlite3"], "seconds"),
            "ours_rss_mb": median(taken["ours"], "max_rss_kb") / 1024,
            "sqlite3_rss_mb": median(taken["sqlite3"], "max_rss_kb") / 1024,
            "cat": median(taken["cat"], "seconds"),
        }
    for workload, baseline in gen.BASELINE.items():
        row = results[workload]
        row["ours_op"] = row["ours"] - results[baseline]["ours"]
        row["sqlite3_op"] = row["sqlite3"] - results[baseline]["sqlite3"]
    return {
        "n": n, "k": facts["k"], "rows": results,
        "wc_w": median(wc, "seconds"),
        "load_bytes": os.path.getsize(inputs["load"]),
        "cell_bytes": facts["cell_bytes"],
        "save_seconds": save.seconds,
    }


# The report.

def ratio(a, b):
    """None where the denominator is lost in the noise of the runs."""
    return a / b if b > 0 else None


def show_ratio(a, b):
    r = ratio(a, b)
    return "-" if r is None else "%.3f" % r


def print_table(measured):
    head = ("workload", "N", "ours s", "sqlite3 s", "ours/sqlite3", "ours MB", "sqlite3 MB",
            "cat s")
    form = "%-14s %8s %9s %10s %13s %8s %11s %7s"
    print(form % head)
    for m in measured:
        for workload in ROWS:
            row = m["rows"][workload]
            n = m["n"] if workload != "product" else "%d^2" % m["k"]
            print(form % (workload, n, "%.3f" % row["ours"], "%.3f" % row["sqlite3"],
                          show_ratio(row["ours"], row["sqlite3"]),
                          "%.1f" % row["ours_rss_mb"], "%.1f" % row["sqlite3_rss_mb"],
                          "%.3f" % row["cat"]))
            if workload in OPERATIONS:
                print(form % ("  operation", "", "%.3f" % row["ours_op"], "%.3f" % row["sqlite3_op"],
                              show_ratio(row["ours_op"], row["sqlite3_op"]), "", "", ""))
        print("%-14s %8d %9.3f   (wc -w of the load file, %.1f MB; the load's cells hold %.1f MB;"
              " SAVE run: load + SAVE %.3f s)" % (
                  "wc -w", m["n"], m["wc_w"], m["load_bytes"] / 1e6, m["cell_bytes"] / 1e6,
                  m["save_seconds"]))


def targets(m):
    """The targets of the performance issue at one N: (text, measured, limit, met)."""
    rows = m["rows"]
    found = []
    for workload in ("load", "replay"):
        r = rows[workload]
        found.append(("%s: ours <= sqlite3 / 4" % workload, r["ours"], r["sqlite3"] / 4))
        found.append(("%s: ours <= 4 x wc -w" % workload, r["ours"], 4 * m["wc_w"]))
    r = rows["setops"]
    found.append(("setops: operation <= sqlite3's / 2", r["ours_op"], r["sqlite3_op"] / 2))
    for workload in ("select", "product", "show"):
        r = rows[workload]
        found.append(("%s: operation <= sqlite3's" % workload, r["ours_op"], r["sqlite3_op"]))
    floor = (m["load_bytes"] + m["cell_bytes"]) / (1 << 20)
    found.append(("load: peak memory <= 2 x (input + cells) MB", rows["load"]["ours_rss_mb"],
                  2 * floor))
    return [(text, value, limit, value <= limit if limit > 0 else None)
            for text, value, limit in found]


def scaling(small, large):
    """Our time of every workload at the larger N at most 1.2 x N-ratio x that at the smaller."""
    factor = 1.2 * large["n"] / small["n"]
    found = []
    for workload in ROWS:
        times = [("ours", workload)]
        if workload in OPERATIONS:
            times.append(("ours_op", workload + ", operation"))
        for field, text in times:
            a, b = small["rows"][workload][field], large["rows"][workload][field]
            # A few milliseconds are the jitter of starting a process; no ratio stands on them.
            r = ratio(b, a) if a >= NOISE_SECONDS else None
            found.append(("%s: %.3f s -> %.3f s" % (text, a, b), float("nan") if r is None else r,
                          factor, None if r is None else r <= factor))
    return found


def print_targets(title, found):
    print(title)
    for text, value, limit, met in found:
        verdict = "met" if met else "NOT MET" if met is not None else "unclear: below the noise"
        shown = "-" if value != value else "%.3f" % value  # NaN: no ratio to show
        print("  %-52s %10s  limit %10.3f  %s" % (text, shown, limit, verdict))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--relsh", required=True)
    parser.add_argument("--sqlite3", default=shutil.which("sqlite3") or "sqlite3")
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--check-n", type=int, default=1000, help="N of the check; 0 skips it")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--keep", action="store_true", help="keep the generated workloads")
    args = parser.parse_args()
    sizes = sorted(int(s) for s in args.sizes.split(","))
    programs = Programs(os.path.abspath(args.relsh), args.sqlite3)

    version = subprocess.run([args.sqlite3, "--version"], capture_output=True, text=True).stdout
    # Other work on the machine shows in the figures; the load average tells how much there was.
    load_before = os.getloadavg()[0]
    root = tempfile.mkdtemp(prefix="relsh-bench-")
    try:
        if args.check_n:
            check(programs, args.check_n, root)
        measured = [measure(programs, n, args.runs, root) for n in sizes]
    finally:
        if args.keep:
            print("workloads kept in", root)
        else:
            shutil.rmtree(root, ignore_errors=True)

    print()
    print("relsh against sqlite3 %s on %d cores; medians of %d runs; times in seconds; "
          "load average %.1f before, %.1f after" % (
              version.split(" ")[0], os.cpu_count(), args.runs, load_before, os.getloadavg()[0]))
    print()
    print_table(measured)
    report = {"sqlite3": version.strip(), "runs": args.runs, "measured": measured}
    for m in measured:
        print()
        found = targets(m)
        print_targets("targets at N=%d%s:" % (
            m["n"], "" if m["n"] == 1000000 else " (the issue sets them at N=1000000)"), found)
        report.setdefault("targets", {})[m["n"]] = found
    for small, large in zip(measured, measured[1:]):
        print()
        found = scaling(small, large)
        print_targets("linear scaling of ours, N=%d -> N=%d (time ratio, limit x%.1f):" % (
            small["n"], large["n"], 1.2 * large["n"] / small["n"]), found)
        report.setdefault("scaling", []).append(found)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
