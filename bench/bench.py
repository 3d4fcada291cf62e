#!/usr/bin/env python3
"""Runs the workloads of gen.py through relsh and sqlite3 side by side and prints the table.

Both programs read the statements on standard input and write to /dev/null. Each workload runs
RUNS times, the two programs taking turns, and the medians are reported. An operation's own time
is the time of load + operation less the time of the load alone.

    python3 bench/bench.py --relsh build/bench-release/app/relsh --sizes 100000,1000000 --runs 3

Sizes above --full-up-to run only the load, show and replay workloads, which the scaling rows
need, and sqlite3 only the load, --sqlite-large-runs times (0 skips it), for the memory ratio. The
catalogue workload (ours alone) compares --catalogue INSERTs into one of as many relations with
the same INSERTs into one of three.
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
LARGE_ROWS = ["load", "show", "replay"]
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


def measure(programs, n, runs, root, full=True, sqlite_runs=None):
    """Every workload when `full`, else LARGE_ROWS, sqlite3 running only the load, in the first
    `sqlite_runs` rounds."""
    folder = os.path.join(root, str(n))
    rows = ROWS + ["setops_load", "product_load"] if full else LARGE_ROWS
    print("N=%d: generating the workloads" % n, flush=True)
    facts = gen.generate(n, folder, None if full else rows + ["replay_save"])
    work = prepare(folder)
    save = make_save_file(programs, folder, work)
    saved = os.path.join(work, gen.SAVE_NAME + ".txt")

    inputs = {w: os.path.join(folder, w + ".txt") for w in rows}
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
            if full or (workload == "load" and r < sqlite_runs):
                taken["sqlite3"].append(checked(run(programs.sql,
                                                    os.path.join(folder, workload + ".sql"), work),
                                                "sqlite3 " + workload))
            taken["cat"].append(checked(run(["cat", lower_bound_files[workload]], "/dev/null",
                                            work), "cat"))
        wc.append(checked(run(["wc", "-w"], inputs["load"], work), "wc -w"))
    results = {}
    for workload, taken in samples.items():
        sql = taken["sqlite3"]
        results[workload] = {
            "ours": median(taken["ours"], "seconds"),
            "sqlite3": median(sql, "seconds") if sql else None,
            "ours_rss_mb": median(taken["ours"], "max_rss_kb") / 1024,
            "sqlite3_rss_mb": median(sql, "max_rss_kb") / 1024 if sql else None,
            "cat": median(taken["cat"], "seconds"),
        }
    for workload, baseline in gen.BASELINE.items():
        if workload not in results:
            continue
        row = results[workload]
        row["ours_op"] = row["ours"] - results[baseline]["ours"]
        row["sqlite3_op"] = (row["sqlite3"] - results[baseline]["sqlite3"]
                             if row["sqlite3"] is not None else None)
    return {
        "n": n, "k": facts["k"], "rows": results,
        "wc_w": median(wc, "seconds"),
        "load_bytes": os.path.getsize(inputs["load"]),
        "cell_bytes": facts["cell_bytes"],
        "save_seconds": save.seconds,
    }


def measure_catalogue(programs, count, runs, root):
    """Our times of the catalogue workloads, round by round like the others."""
    folder = os.path.join(root, "catalogue")
    print("catalogue of %d: generating the workloads" % count, flush=True)
    gen.generate_catalogue(count, folder)
    work = prepare(folder)
    samples = {w: [] for w in gen.CATALOGUE}
    for r in range(runs):
        print("catalogue of %d: run %d of %d" % (count, r + 1, runs), flush=True)
        for workload in gen.CATALOGUE:
            samples[workload].append(checked(run(programs.ours, os.path.join(folder, workload + ".txt"),
                                                 work), "relsh " + workload))
    seconds = {w: median(taken, "seconds") for w, taken in samples.items()}
    seconds["inserts_among_many"] = seconds["catalogue_many"] - seconds["catalogue_many_load"]
    rss = {w: median(taken, "max_rss_kb") / 1024 for w, taken in samples.items()}
    return {"count": count, "seconds": seconds, "rss_mb": rss}


# The report.

def ratio(a, b):
    """None where either figure is missing or the denominator is lost in the noise of the runs."""
    return a / b if a is not None and b is not None and b > 0 else None


def show_ratio(a, b):
    r = ratio(a, b)
    return "-" if r is None else "%.3f" % r


def shown(value, form):
    return "-" if value is None else form % value


def print_table(measured):
    head = ("workload", "N", "ours s", "sqlite3 s", "ours/sqlite3", "ours MB", "sqlite3 MB",
            "cat s")
    form = "%-14s %8s %9s %10s %13s %8s %11s %7s"
    print(form % head)
    for m in measured:
        for workload in ROWS:
            if workload not in m["rows"]:
                continue
            row = m["rows"][workload]
            n = m["n"] if workload != "product" else "%d^2" % m["k"]
            print(form % (workload, n, "%.3f" % row["ours"], shown(row["sqlite3"], "%.3f"),
                          show_ratio(row["ours"], row["sqlite3"]),
                          "%.1f" % row["ours_rss_mb"], shown(row["sqlite3_rss_mb"], "%.1f"),
                          "%.3f" % row["cat"]))
            if workload in OPERATIONS:
                print(form % ("  operation", "", "%.3f" % row["ours_op"],
                              shown(row["sqlite3_op"], "%.3f"),
                              show_ratio(row["ours_op"], row["sqlite3_op"]), "", "", ""))
        print("%-14s %8d %9.3f   (wc -w of the load file, %.1f MB; the load's cells hold %.1f MB;"
              " SAVE run: load + SAVE %.3f s)" % (
                  "wc -w", m["n"], m["wc_w"], m["load_bytes"] / 1e6, m["cell_bytes"] / 1e6,
                  m["save_seconds"]))


def print_memory(measured):
    print("peak memory of the load:")
    for m in measured:
        row = m["rows"]["load"]
        print("  N=%-9d ours %7.1f MB, sqlite3 %s MB, ours/sqlite3 %s" % (
            m["n"], row["ours_rss_mb"], shown(row["sqlite3_rss_mb"], "%.1f"),
            show_ratio(row["ours_rss_mb"], row["sqlite3_rss_mb"])))


def print_catalogue(c):
    s = c["seconds"]
    print("catalogue (ours): %d INSERTs into one relation" % c["count"])
    print("  among %d relations: %.3f s, the relations alone %.3f s, so the INSERTs %.3f s "
          "(%.1f MB)" % (c["count"], s["catalogue_many"], s["catalogue_many_load"],
                         s["inserts_among_many"], c["rss_mb"]["catalogue_many"]))
    print("  among 3 relations: %.3f s (%.1f MB)" % (s["catalogue_few"], c["rss_mb"]["catalogue_few"]))


def targets(m):
    """The targets of the performance issue at one N: (text, measured, limit, met)."""
    rows = m["rows"]
    found = []
    for workload in ("load", "replay"):
        r = rows[workload]
        found.append(("%s: ours <= sqlite3 / 4" % workload, r["ours"], r["sqlite3"] / 4))
        found.append(("%s: ours <= 2 x wc -w" % workload, r["ours"], 2 * m["wc_w"]))
    r = rows["setops"]
    found.append(("setops: operation <= sqlite3's / 2", r["ours_op"], r["sqlite3_op"] / 2))
    for workload in ("select", "product", "show"):
        r = rows[workload]
        found.append(("%s: operation <= sqlite3's" % workload, r["ours_op"], r["sqlite3_op"]))
    r = rows["load"]
    found.append(("load: peak memory <= 1.5 x sqlite3's, MB", r["ours_rss_mb"],
                  1.5 * r["sqlite3_rss_mb"]))
    return [(text, value, limit, value <= limit if limit > 0 else None)
            for text, value, limit in found]


def large_targets(m):
    """At a size measured in part: the peak memory of the load."""
    value = m["rows"]["load"]["ours_rss_mb"]
    return [("load: peak memory <= 400 MB", value, 400.0, value <= 400)]


def catalogue_targets(c):
    """The whole run among many against the INSERTs among three; then the INSERTs' own part."""
    s = c["seconds"]
    limit = 3 * s["catalogue_few"]
    return [("%d relations + INSERTs <= 3 x INSERTs among 3, s" % c["count"], s["catalogue_many"],
             limit, s["catalogue_many"] <= limit),
            ("  the INSERTs among %d alone, s" % c["count"], s["inserts_among_many"], limit,
             s["inserts_among_many"] <= limit)]


def scaling(small, large):
    """Our time of load, replay and show at the larger N at most 1.1 x N-ratio x that at the
    smaller."""
    factor = 1.1 * large["n"] / small["n"]
    found = []
    # The workloads' own times: an operation's time, a difference of two runs of seconds each
    # at the larger N, is in the table but carries too much of their jitter for a ratio.
    for workload in LARGE_ROWS:
        a, b = small["rows"][workload]["ours"], large["rows"][workload]["ours"]
        # A few milliseconds are the jitter of starting a process; no ratio stands on them.
        r = ratio(b, a) if a >= NOISE_SECONDS else None
        found.append(("%s: %.3f s -> %.3f s" % (workload, a, b), float("nan") if r is None else r,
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
    parser.add_argument("--full-up-to", type=int, default=1000000,
                        help="larger sizes run only load, show and replay")
    parser.add_argument("--sqlite-large-runs", type=int, default=1,
                        help="sqlite3 load runs at the larger sizes; 0 skips sqlite3 there")
    parser.add_argument("--catalogue", type=int, default=80000,
                        help="relations and INSERTs of the catalogue workload; 0 skips it")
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
    catalogue = None
    try:
        if args.check_n:
            check(programs, args.check_n, root)
        measured = [measure(programs, n, args.runs, root, n <= args.full_up_to,
                            args.sqlite_large_runs) for n in sizes]
        if args.catalogue:
            catalogue = measure_catalogue(programs, args.catalogue, args.runs, root)
    finally:
        if args.keep:
            print("workloads kept in", root)
        else:
            shutil.rmtree(root, ignore_errors=True)

    print()
    print("relsh against sqlite3 %s on %d cores; medians of %d runs; times in seconds; "
          "load average %.1f before, %.1f after" % (
              version.split(" ")[0], os.cpu_count(), args.runs, load_before, os.getloadavg()[0]))
    skipped = [m["n"] for m in measured if m["n"] > args.full_up_to]
    if skipped:
        print("N=%s: load, show and replay only; sqlite3 %s" % (
            ",".join(map(str, skipped)),
            "skipped" if not args.sqlite_large_runs else
            "ran the load alone, %d time(s)" % min(args.sqlite_large_runs, args.runs)))
    print()
    print_table(measured)
    print()
    print_memory(measured)
    if catalogue:
        print()
        print_catalogue(catalogue)
    report = {"sqlite3": version.strip(), "runs": args.runs, "measured": measured,
              "catalogue": catalogue}
    for m in measured:
        print()
        if m["n"] <= args.full_up_to:
            found = targets(m)
            note = "" if m["n"] == 1000000 else " (the issue sets them at N=1000000)"
        else:
            found = large_targets(m)
            note = " (the issue sets this at N=10000000)" if m["n"] != 10000000 else ""
        print_targets("targets at N=%d%s:" % (m["n"], note), found)
        report.setdefault("targets", {})[m["n"]] = found
    if catalogue:
        print()
        found = catalogue_targets(catalogue)
        print_targets("catalogue target:", found)
        report["catalogue_targets"] = found
    for small, large in zip(measured, measured[1:]):
        print()
        found = scaling(small, large)
        print_targets("scaling of ours, N=%d -> N=%d (time ratio, limit x%.1f):" % (
            small["n"], large["n"], 1.1 * large["n"] / small["n"]), found)
        report.setdefault("scaling", []).append(found)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
