#!/usr/bin/env python3
"""Runs the workloads of gen.py through relsh, sqlite3 and DuckDB side by side and prints the table.

Every program reads the statements on standard input and writes to /dev/null. Each workload runs
RUNS times, the programs taking turns run by run, and the medians are reported with their spread
(half the range, as a share of the median). An operation's own time is timed inside the process
by relsh (TIMER ON ; after the load), by sqlite3 (.timer on after the load, its "real" times)
and by DuckDB (in memory, on all cores, bulk COPY load, results by CREATE TABLE AS; the fastest
of its forms that give our result standing for each).

    python3 bench/bench.py --relsh build/bench-release/app/relsh --sizes 100000,1000000 --runs 5

sqlite3 runs in the first --sqlite-runs rounds, and at sizes above --full-up-to only the load,
--sqlite-large-runs times (0 skips it), for the memory ratio. --one-core adds relsh bound to one
core. The catalogue workload (ours alone) compares --catalogue INSERTs into one of as many
relations with the same INSERTs into one of three.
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

ROWS = ["load", "select", "union", "difference", "product", "show", "replay"]
OPERATIONS = ["select", "union", "difference", "product", "show"]
GNU_TIME = "/usr/bin/time"
NOISE_SECONDS = 0.005
# Messages of ours that mean a workload statement did not do what it should.
COMPLAINTS = ("Failure", "ERROR", "Syntax error", "Not a valid", "Incorrect type", "Too many")
DUCK_RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "duckdb.mjs")
DUCK_PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node", "node_modules",
                            "@duckdb", "node-api")


class Run:
    def __init__(self, seconds, max_rss_kb, status, stderr, times=None):
        self.seconds = seconds
        self.max_rss_kb = max_rss_kb
        self.status = status
        self.stderr = stderr
        self.times = times  # DuckDB's own times of its labelled statements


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


def run_duck(node, stdin_path, cwd):
    with tempfile.NamedTemporaryFile("r", suffix=".json") as times:
        result = run([node, DUCK_RUNNER, times.name], stdin_path, cwd)
        text = times.read()
        result.times = json.loads(text) if text else {}
        return result


def checked(result, what):
    if result.status != 0 or result.stderr:
        sys.exit("%s: exit status %d, stderr: %s" % (what, result.status, result.stderr[:500]))
    return result


def relsh_seconds(line):
    """Seconds of one line "Time: 1.234 ms" of TIMER ON ;, or None for any other line."""
    fields = line.split()
    if len(fields) != 3 or fields[0] != "Time:":
        return None
    return float(fields[1]) * {"ms": 1e-3, "s": 1.0}[fields[2]]


def sqlite_seconds(line):
    """Seconds of one line "Run Time: real 0.123 user ... sys ..." of .timer on, or None."""
    fields = line.split()
    if len(fields) < 4 or fields[:3] != ["Run", "Time:", "real"]:
        return None
    return float(fields[3])


class Timer:
    """How a program times its own statements: the line that starts it, the arguments a piped
    run needs for that line, how its lines of times begin, and the seconds that one reports."""

    def __init__(self, start, arguments, prefix, seconds):
        self.start = start
        self.arguments = arguments
        self.prefix = prefix
        self.seconds = seconds


RELSH_TIMER = Timer("TIMER ON ;", ["-x"], "Time: ", relsh_seconds)
SQLITE_TIMER = Timer(".timer on", [], "Run Time: ", sqlite_seconds)


class Engine:
    """One program under test: how it runs a workload file of its own suffix, and how it times
    its own statements (DuckDB's runner times its labelled ones)."""

    def __init__(self, name, suffix, command, timer=None, duck=False):
        self.name = name
        self.suffix = suffix
        self.command = command
        self.timer = timer
        self.duck = duck

    def run(self, folder, workload, cwd):
        path = os.path.join(folder, workload + self.suffix)
        if self.duck:
            return checked(run_duck(self.command[0], path, cwd), "%s %s" % (self.name, workload))
        return checked(run(self.command, path, cwd), "%s %s" % (self.name, workload))


def own_operation(engine, folder, workload, baseline, cwd):
    """A workload's operation as the program times it itself, as DuckDB's is: its load, then the
    line that starts its timer and the operation's statements, whose times are summed. The
    load's own speed does not count, so its noise does not either.
    REQUIRES: the workload's file is its baseline's, then the operation's statements."""
    load = os.path.join(folder, baseline + engine.suffix)
    rest = 'cat "$1"; echo "%s"; tail -c +%d "$2"' % (engine.timer.start,
                                                     os.path.getsize(load) + 1)
    feed = subprocess.Popen(["sh", "-c", rest, "sh", load,
                             os.path.join(folder, workload + engine.suffix)],
                            stdout=subprocess.PIPE)
    program = subprocess.Popen(engine.command + engine.timer.arguments, stdin=feed.stdout,
                               stdout=subprocess.PIPE, cwd=cwd)
    # grep reads a shown relation as fast as /dev/null would take it; this interpreter would not.
    times = subprocess.Popen(["grep", "^" + engine.timer.prefix], stdin=program.stdout,
                             stdout=subprocess.PIPE, text=True)
    feed.stdout.close()
    program.stdout.close()
    lines = times.communicate()[0].split("\n")
    if feed.wait() != 0 or program.wait() != 0:
        sys.exit("%s %s, timed: exit status %d" % (engine.name, workload, program.returncode))
    return sum(s for s in map(engine.timer.seconds, lines) if s is not None)


def prepare(folder):
    """The working folder of the runs; ours saves and opens its save file there."""
    work = os.path.join(folder, "work")
    os.makedirs(work, exist_ok=True)
    return work


def make_save_file(ours, folder, work):
    """Runs our load + SAVE once; checks that the save file is the load, line for line."""
    result = checked(run(ours, os.path.join(folder, "replay_save.txt"), work), "relsh replay_save")
    saved = os.path.join(work, gen.SAVE_NAME + ".txt")
    with open(saved, "rb") as a, open(os.path.join(folder, "load.txt"), "rb") as b:
        if a.read() != b.read():
            sys.exit("the save file %s differs from the load it was saved from" % saved)
    return result


# The check: small N, every result counted in every program.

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


def counted(stdout):
    return {fields[1]: int(fields[2]) for fields in (line.split("|") for line in stdout.split("\n"))
            if fields[0] == "count" and len(fields) == 3}


def check(ours, sql, node, n, root):
    folder = os.path.join(root, "check")
    facts = gen.generate(n, folder)
    work = prepare(folder)
    make_save_file(ours, folder, work)
    programs = set()
    for workload in ROWS:
        expected = facts["expected"][workload]
        base = os.path.join(folder, workload)
        with open(base + ".txt") as f:
            ours_in = f.read() + "".join("SHOW %s ;\n" % r for r in expected)
        with open(base + ".sql") as f:
            sql_in = f.read() + "".join(
                "SELECT 'count', '%s', count(*) FROM %s;\n" % (r, r) for r in expected)
        got = {"relsh": subprocess.run(ours, input=ours_in, capture_output=True, text=True,
                                       cwd=work),
               "sqlite3": subprocess.run(sql, input=sql_in, capture_output=True, text=True,
                                         cwd=work)}
        if node and os.path.exists(base + ".duck"):
            with open(base + ".duck") as f:
                duck_in = f.read() + "".join("-- rows\nSELECT 'count', '%s', count(*) FROM %s%s\n" % (
                    r, r, "1" if r in ("U", "D") else "") for r in expected)
            with tempfile.NamedTemporaryFile() as times:
                got["duckdb"] = subprocess.run([node, DUCK_RUNNER, times.name], input=duck_in,
                                               capture_output=True, text=True, cwd=work)
        programs.update(got)
        for program, result in got.items():
            if result.returncode != 0 or result.stderr:
                sys.exit("check %s: %s status %d %s" % (workload, program, result.returncode,
                                                        result.stderr[:300]))
        # The start-up block holds no complaint, so any complaint comes from the workload.
        for complaint in COMPLAINTS:
            if complaint in got["relsh"].stdout:
                sys.exit("check %s: relsh printed %r" % (workload, complaint))
        for relation, size in expected.items():
            sizes = {"relsh": relation_size(got["relsh"].stdout, relation)}
            sizes.update((p, counted(r.stdout).get(relation, -1)) for p, r in got.items()
                         if p != "relsh")
            if set(sizes.values()) != {size}:
                sys.exit("check %s: %s holds %s tuples, expected %d" % (workload, relation, sizes,
                                                                        size))
    print("check at N=%d: every workload yields the expected results in %s" % (
        n, ", ".join(sorted(programs))))


# The measurement.

class Figures:
    """Seconds of the runs of one workload by one program, or of its operation, and their
    peak memory."""

    def __init__(self, seconds, rss_kb=None):
        self.samples = seconds
        self.seconds = statistics.median(seconds) if seconds else None
        self.spread = ((max(seconds) - min(seconds)) / 2 / self.seconds
                       if seconds and self.seconds > 0 else None)
        self.rss_mb = statistics.median(rss_kb) / 1024 if rss_kb else None


def duck_operation(times, workload):
    """DuckDB's time of an operation in one run: its fastest form."""
    forms = {}
    for label, seconds in times.items():
        operation, form = label.split("/")
        if operation == workload:
            forms[form] = forms.get(form, 0) + seconds
    return min(forms.values()) if forms else None


def measure(engines, n, runs, root, full, sqlite_runs):
    """Every workload in every engine, round by round; sqlite3 in its first `sqlite_runs` rounds,
    and only the load when not `full`."""
    folder = os.path.join(root, str(n))
    print("N=%d: generating the workloads" % n, flush=True)
    facts = gen.generate(n, folder)
    work = prepare(folder)
    save = make_save_file(engines[0].command, folder, work)
    saved = os.path.join(work, gen.SAVE_NAME + ".txt")

    workloads = ROWS + ["setops_load", "product_load"]
    # The replay's input is the save file it opens.
    lower_bound_files = {w: os.path.join(folder, w + ".txt") for w in workloads}
    lower_bound_files["replay"] = saved
    for path in list(lower_bound_files.values()):
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache

    def runs_it(engine, workload, r):
        if engine.name == "sqlite3":
            return r < sqlite_runs and (full or workload == "load")
        return os.path.exists(os.path.join(folder, workload + engine.suffix))

    # Round by round through every workload, so that the programs see the same spells of other
    # work on the machine.
    taken = {w: {e.name: [] for e in engines + [Engine("cat", "", None)]} for w in workloads}
    own = {w: {e.name: [] for e in engines if e.timer} for w in gen.BASELINE}
    wc = []
    for r in range(runs):
        print("N=%d: run %d of %d" % (n, r + 1, runs), flush=True)
        for workload in workloads:
            for engine in engines:
                if runs_it(engine, workload, r):
                    taken[workload][engine.name].append(engine.run(folder, workload, work))
            taken[workload]["cat"].append(checked(run(["cat", lower_bound_files[workload]],
                                                      "/dev/null", work), "cat"))
        wc.append(checked(run(["wc", "-w"], lower_bound_files["load"], work), "wc -w"))
        for workload, baseline in gen.BASELINE.items():
            for engine in engines:
                if engine.timer and runs_it(engine, workload, r):
                    own[workload][engine.name].append(
                        own_operation(engine, folder, workload, baseline, work))

    rows = {}
    for workload in workloads:
        rows[workload] = {name: Figures([t.seconds for t in ts], [t.max_rss_kb for t in ts])
                          for name, ts in taken[workload].items()}
    for workload in gen.BASELINE:
        for engine in engines:
            op = ([duck_operation(t.times, workload) for t in taken[workload][engine.name]]
                  if engine.duck else own[workload][engine.name])
            rows[workload][engine.name + " op"] = Figures([s for s in op if s is not None])
    return {
        "n": n, "k": facts["k"], "rows": rows,
        "wc_w": Figures([w.seconds for w in wc]),
        "load_bytes": os.path.getsize(lower_bound_files["load"]),
        "cell_bytes": facts["cell_bytes"],
        "save_seconds": save.seconds,
    }


def measure_catalogue(ours, count, runs, root):
    """Our times of the catalogue workloads, round by round like the others."""
    folder = os.path.join(root, "catalogue")
    print("catalogue of %d: generating the workloads" % count, flush=True)
    gen.generate_catalogue(count, folder)
    work = prepare(folder)
    samples = {w: [] for w in gen.CATALOGUE}
    for r in range(runs):
        print("catalogue of %d: run %d of %d" % (count, r + 1, runs), flush=True)
        for workload in gen.CATALOGUE:
            samples[workload].append(checked(run(ours, os.path.join(folder, workload + ".txt"),
                                                 work), "relsh " + workload))
    seconds = {w: statistics.median(t.seconds for t in taken) for w, taken in samples.items()}
    seconds["inserts_among_many"] = seconds["catalogue_many"] - seconds["catalogue_many_load"]
    rss = {w: statistics.median(t.max_rss_kb for t in taken) / 1024
           for w, taken in samples.items()}
    return {"count": count, "seconds": seconds, "rss_mb": rss}


# The report.

def ratio(a, b):
    """None where either figure is missing or the denominator is not above zero."""
    return a / b if a is not None and b is not None and b > 0 else None


def show_ratio(a, b):
    r = ratio(a, b)
    return "-" if r is None else "%.3f" % r


def shown(value, form):
    return "-" if value is None else form % value


def timed(figures):
    """Median and spread."""
    if figures is None or figures.seconds is None:
        return "-"
    return "%.3f" % figures.seconds + ("" if figures.spread is None else
                                       " ±%.0f%%" % (100 * figures.spread))


def print_table(measured, names):
    peers = [p for p in ("sqlite3", "duckdb") if p in names]
    variants = [v for v in names if v not in peers]
    head = ["workload", "N"] + ["%s s" % v for v in variants] + ["%s s" % p for p in peers] + \
        ["ours/%s" % p for p in peers] + ["%s MB" % v for v in names] + ["cat s"]
    widths = [11, 9] + [13] * len(names) + [12] * len(peers) + [10] * len(names) + [6]
    line = lambda cells: " ".join(("%-*s" if i == 0 else "%*s") % (w, c)
                                  for i, (w, c) in enumerate(zip(widths, cells)))
    print(line(head))
    for m in measured:
        rows = m["rows"]
        for workload in ROWS:
            row = rows[workload]
            get = lambda name: row.get(name)
            n = m["n"] if workload != "product" else "%d^2" % m["k"]
            print(line([workload, n] + [timed(get(v)) for v in variants] +
                       [timed(get(p)) for p in peers] +
                       [show_ratio(row["relsh"].seconds, get(p) and get(p).seconds) for p in peers] +
                       [shown(get(v) and get(v).rss_mb, "%.1f") for v in names] +
                       ["%.3f" % row["cat"].seconds]))
            if workload in OPERATIONS:
                op = lambda name: row.get(name + " op")
                print(line(["  operation", ""] + [timed(op(v)) for v in variants] +
                           [timed(op(p)) for p in peers] +
                           [show_ratio(op("relsh").seconds, op(p) and op(p).seconds)
                            for p in peers] + [""] * (len(names) + 1)))
        print("%-11s %9d %13s   (wc -w of the load file, %.1f MB; the load's cells hold %.1f MB;"
              " SAVE run: load + SAVE %.3f s)" % ("wc -w", m["n"], timed(m["wc_w"]),
                                                  m["load_bytes"] / 1e6, m["cell_bytes"] / 1e6,
                                                  m["save_seconds"]))


def print_memory(measured):
    print("peak memory of the load:")
    for m in measured:
        row = m["rows"]["load"]
        peers = [p for p in ("sqlite3", "duckdb") if p in row]
        print("  N=%-9d relsh %7.1f MB" % (m["n"], row["relsh"].rss_mb) + "".join(
            ", %s %s MB (ours/%s %s)" % (p, shown(row[p].rss_mb, "%.1f"), p,
                                         show_ratio(row["relsh"].rss_mb, row[p].rss_mb))
            for p in peers))


def print_catalogue(c):
    s = c["seconds"]
    print("catalogue (ours): %d INSERTs into one relation" % c["count"])
    print("  among %d relations: %.3f s, the relations alone %.3f s, so the INSERTs %.3f s "
          "(%.1f MB)" % (c["count"], s["catalogue_many"], s["catalogue_many_load"],
                         s["inserts_among_many"], c["rss_mb"]["catalogue_many"]))
    print("  among 3 relations: %.3f s (%.1f MB)" % (s["catalogue_few"], c["rss_mb"]["catalogue_few"]))


def targets(m, full):
    """The targets of the performance issues at one N: (text, measured, limit, met)."""
    rows = m["rows"]
    seconds = lambda workload, name: rows[workload][name].seconds if name in rows[workload] else None
    found = []
    for workload in ("load", "replay"):
        if full:
            sql = seconds(workload, "sqlite3")
            found.append(("%s: ours <= sqlite3 / 4" % workload, seconds(workload, "relsh"),
                          sql and sql / 4))
    found.append(("load: ours <= 1.5 x wc -w", seconds("load", "relsh"), 1.5 * m["wc_w"].seconds))
    found.append(("replay: ours <= 2 x wc -w", seconds("replay", "relsh"), 2 * m["wc_w"].seconds))
    for workload in OPERATIONS:
        duck = seconds(workload, "duckdb op")
        found.append(("%s: operation <= 0.8 x duckdb's" % workload, seconds(workload, "relsh op"),
                      duck and 0.8 * duck))
        if full:
            share = 0.5 if workload in ("union", "difference") else 1
            sql = seconds(workload, "sqlite3 op")
            found.append(("%s: operation <= %s sqlite3's" % (workload, "half of" if share < 1 else ""),
                          seconds(workload, "relsh op"), sql and share * sql))
    load = rows["load"]
    if "sqlite3" in load and load["sqlite3"].rss_mb:
        found.append(("load: peak memory <= 0.85 x sqlite3's, MB", load["relsh"].rss_mb,
                      0.85 * load["sqlite3"].rss_mb))
    if m["n"] == 10000000:
        found.append(("load: peak memory <= 400 MB", load["relsh"].rss_mb, 400.0))
    return [(text, value, limit, value <= limit if limit is not None and limit > 0 else None)
            for text, value, limit in found]


def catalogue_targets(c):
    """The whole run among many against the INSERTs among three; then the INSERTs' own part."""
    s = c["seconds"]
    limit = 3 * s["catalogue_few"]
    return [("%d relations + INSERTs <= 3 x INSERTs among 3, s" % c["count"], s["catalogue_many"],
             limit, s["catalogue_many"] <= limit),
            ("  the INSERTs among %d alone, s" % c["count"], s["inserts_among_many"], limit,
             s["inserts_among_many"] <= limit)]


def scaling(small, large):
    """Our time of each workload at the larger N at most 1.1 x N-ratio x that at the smaller."""
    factor = 1.1 * large["n"] / small["n"]
    found = []
    # The workloads' whole runs: an operation's milliseconds at the smaller N carry too much
    # jitter for a ratio.
    for workload in ROWS:
        a, b = small["rows"][workload]["relsh"].seconds, large["rows"][workload]["relsh"].seconds
        # A few milliseconds are the jitter of starting a process; no ratio stands on them.
        r = ratio(b, a) if a >= NOISE_SECONDS else None
        found.append(("%s: %.3f s -> %.3f s" % (workload, a, b), float("nan") if r is None else r,
                      factor, None if r is None else r <= factor))
    return found


def print_targets(title, found):
    print(title)
    for text, value, limit, met in found:
        verdict = "met" if met else "NOT MET" if met is not None else "unclear"
        value = "-" if value is None or value != value else "%.3f" % value  # NaN: no ratio
        print("  %-52s %10s  limit %10s  %s" % (text, value, shown(limit, "%.3f"), verdict))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--relsh", required=True)
    parser.add_argument("--sqlite3", default=shutil.which("sqlite3") or "sqlite3")
    parser.add_argument("--node", default=shutil.which("node") or "node")
    parser.add_argument("--no-duckdb", action="store_true", help="leave DuckDB out")
    parser.add_argument("--one-core", action="store_true",
                        help="also run relsh bound to one core (taskset)")
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sqlite-runs", type=int, default=3,
                        help="rounds in which sqlite3 runs, at most --runs")
    parser.add_argument("--full-up-to", type=int, default=1000000,
                        help="sqlite3 runs only the load at larger sizes")
    parser.add_argument("--sqlite-large-runs", type=int, default=1,
                        help="sqlite3 load runs at the larger sizes; 0 skips sqlite3 there")
    parser.add_argument("--catalogue", type=int, default=80000,
                        help="relations and INSERTs of the catalogue workload; 0 skips it")
    parser.add_argument("--check-n", type=int, default=1000, help="N of the check; 0 skips it")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--keep", action="store_true", help="keep the generated workloads")
    args = parser.parse_args()
    sizes = sorted(int(s) for s in args.sizes.split(","))
    relsh = [os.path.abspath(args.relsh)]
    engines = [Engine("relsh", ".txt", relsh, RELSH_TIMER)]
    if args.one_core:
        engines.append(Engine("1 core", ".txt", ["taskset", "-c", "0"] + relsh, RELSH_TIMER))
    engines.append(Engine("sqlite3", ".sql", [args.sqlite3, ":memory:"], SQLITE_TIMER))
    node = None
    if not args.no_duckdb:
        if not os.path.isdir(DUCK_PACKAGE):
            sys.exit("bench: DuckDB's package is not installed (bash .ci/install bench), or "
                     "pass --no-duckdb")
        node = args.node
        engines.append(Engine("duckdb", ".duck", [node], duck=True))
    names = [e.name for e in engines]

    version = subprocess.run([args.sqlite3, "--version"], capture_output=True, text=True).stdout
    duck_version = ""
    if node:
        with open(os.path.join(DUCK_PACKAGE, "package.json")) as f:
            duck_version = json.load(f)["version"]
    # Other work on the machine shows in the figures; the load average tells how much there was.
    load_before = os.getloadavg()[0]
    root = tempfile.mkdtemp(prefix="relsh-bench-")
    catalogue = None
    try:
        if args.check_n:
            check(relsh, engines[names.index("sqlite3")].command, node, args.check_n, root)
        measured = []
        for n in sizes:
            measured.append(measure(engines, n, args.runs, root, n <= args.full_up_to,
                                    args.sqlite_runs if n <= args.full_up_to
                                    else args.sqlite_large_runs))
            shutil.rmtree(os.path.join(root, str(n)), ignore_errors=not args.keep)
        if args.catalogue:
            catalogue = measure_catalogue(relsh, args.catalogue, args.runs, root)
    finally:
        if args.keep:
            print("workloads kept in", root)
        else:
            shutil.rmtree(root, ignore_errors=True)

    print()
    print("relsh against sqlite3 %s%s on %d cores (%d usable); medians of %d runs (sqlite3 %d at "
          "N <= %d); times in seconds, ± half the range; load average %.1f before, %.1f after" % (
              version.split(" ")[0], ", DuckDB %s" % duck_version if node else "", os.cpu_count(),
              len(os.sched_getaffinity(0)), args.runs, min(args.sqlite_runs, args.runs),
              args.full_up_to, load_before, os.getloadavg()[0]))
    print()
    print_table(measured, names)
    print()
    print_memory(measured)
    if catalogue:
        print()
        print_catalogue(catalogue)
    report = {"sqlite3": version.strip(), "duckdb": duck_version, "runs": args.runs,
              "measured": [dict(m, rows={w: {e: vars(f) for e, f in r.items()}
                                         for w, r in m["rows"].items()},
                                wc_w=vars(m["wc_w"])) for m in measured],
              "catalogue": catalogue}
    for m in measured:
        print()
        found = targets(m, m["n"] <= args.full_up_to)
        print_targets("targets at N=%d:" % m["n"], found)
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
