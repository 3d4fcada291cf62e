#!/usr/bin/env python3
"""relsh against sqlite3 on the random sessions of sessions.py.

relsh runs each session's statements and shows every query's result; sqlite3 runs the same
session written as SQL. The two must agree on each result's column names, on its tuples as a
multiset and on their order, which relsh's operators fix; each query must print exactly the
refusals of operands that are not union-compatible that it meets. The first case that disagrees
is shrunk and printed as a small relsh input beside its SQL; the run fails.

    python3 difftest.py RELSH [--sqlite3 PROGRAM] [--seed N] [--cases N] [--case I]

With --plant FAULT the SQL maps one rule wrongly on purpose, and the run passes only when some
case then disagrees: it shows that the cases exercise that rule.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing of a run is left in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402

PROMPT = "Enter DBMS Commands: "
RELATION_RULE = "-" * 26
COLUMN_RULE = "-" * 13


def refusal(verb):
    return (f"Failure to {verb}: the relations are not union-compatible.\n"
            "returning the first relation.\n")


# A refusal's whole message, or the start of any failure message, so that a query printing one
# it should not, or a refusal in other words, is seen.
MESSAGE = re.compile(re.escape(refusal("union")).replace("union", "(?:union|diff)") +
                     "|Failure to|FAILURE|[Ee]rror|not an INTEGER|incorrect")


def relsh_results(program, session, directory):
    """{target: (column names, tuples, messages of its query)} as relsh shows them, or a text
    saying what went wrong."""
    script = session.relsh()
    run = subprocess.run([program], input=script.encode(), capture_output=True, cwd=directory,
                         timeout=120)
    stdout = run.stdout.decode(errors="replace")
    if run.returncode != 0 or run.stderr:
        return (f"relsh ended with status {run.returncode}; standard error: "
                f"{run.stderr.decode(errors='replace')[:2000]!r}; output ends {stdout[-600:]!r}")
    # One answer per input line after the start-up output; the last prompt answers nothing.
    answers = stdout.split(PROMPT)[1:]
    lines, count = script.count("\n"), len(session.queries)
    if len(answers) != lines + 1:
        return f"relsh answered {len(answers) - 1} of {lines} lines; output ends {stdout[-600:]!r}"
    queries, shows = answers[lines - 2 * count:lines - count], answers[lines - count:lines]
    try:
        return {target: displayed(show) + (MESSAGE.findall(query),)
                for (target, _), query, show in zip(session.queries, queries, shows)}
    except (ValueError, IndexError):
        return f"a SHOW did not display a relation; output ends {stdout[-600:]!r}"


def displayed(answer):
    """(column names, tuples) of the one relation display in a SHOW's answer."""
    lines = answer.split("\n")
    i = lines.index(RELATION_RULE) + 2  # past the rule and the name
    names, columns = [], []
    while lines[i] == COLUMN_RULE:
        end = lines.index(COLUMN_RULE, i + 1)
        names.append(lines[i + 1])
        columns.append(lines[i + 4:end])  # past the name, the type and an empty line
        i = end + 1
    if lines[i] != RELATION_RULE:
        raise ValueError(answer)
    return names, list(zip(*columns))


def sqlite_results(sqlite, session, plant):
    """{target: (column names, tuples)} as sqlite3 computes them, or a text saying what went
    wrong. Each line of its output is tagged: a result's name, one of its columns, or a row."""
    script = [".bail on", ".mode tabs", ".headers off", session.sql(plant)]
    for target, _ in session.queries:
        script += [f"SELECT 'result', '{target}';",
                   f"SELECT 'column', name FROM pragma_table_info('{target}') ORDER BY cid;",
                   f"SELECT 'row', * FROM {target} ORDER BY k;"]
    run = subprocess.run([sqlite, "-batch", ":memory:"], input="\n".join(script).encode(),
                         capture_output=True, timeout=120)
    if run.returncode != 0 or run.stderr:
        return (f"sqlite3 ended with status {run.returncode}; standard error: "
                f"{run.stderr.decode(errors='replace')[:2000]!r}")
    results = {}
    for line in run.stdout.decode().splitlines():
        tag, *fields = line.split("\t")
        if tag == "result":
            names, rows = results[fields[0]] = [], []
        elif tag == "column":
            names.append(fields[0])
        else:
            rows.append(tuple(fields[1:]))  # past k
    # Past k; the SQL names carry the column's position too.
    return {target: ([n.rsplit("_", 1)[0] for n in names[1:]], rows)
            for target, (names, rows) in results.items()}


def disagreement(program, sqlite, session, plant, directory):
    """None when relsh and sqlite3 agree on every result of `session`, else what differs."""
    ours = relsh_results(program, session, directory)
    theirs = sqlite_results(sqlite, session, plant)
    for outcome in (ours, theirs):
        if isinstance(outcome, str):
            return outcome
    refusals = session.refusals()
    for target, _ in session.queries:
        (names, rows, messages), (expected_names, expected_rows) = ours[target], theirs[target]
        expected_messages = [refusal(verb) for verb in refusals[target]]
        if messages != expected_messages:
            return (f"the query of {target} prints {messages!r} where it should print "
                    f"{expected_messages!r}")
        if names != expected_names:
            what = "column names"
        elif sorted(rows) != sorted(expected_rows):
            what = "tuples as a multiset"
        elif rows != expected_rows:
            what = "order of the tuples"
        else:
            continue
        return (f"{target} differs in its {what}.\n"
                f"relsh shows:\n{listing(names, rows)}sqlite3 gives:\n"
                f"{listing(expected_names, expected_rows)}")
    return None


def listing(names, rows):
    return "".join("  " + " ".join(line) + "\n" for line in [names] + [list(r) for r in rows])


def shrink(session, differs):
    """The smallest session reached one step at a time in which `differs` still holds."""
    while True:
        for smaller in session.smaller():
            if smaller.catalogue() is not None and differs(smaller):
                session = smaller
                break
        else:
            return session


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("relsh")
    parser.add_argument("--sqlite3", default="sqlite3", help="the sqlite3 program")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--case", type=int, help="run this one case of the seed")
    parser.add_argument("--plant", choices=sessions.PLANTS)
    args = parser.parse_args()
    program = os.path.abspath(args.relsh)
    cases = [args.case] if args.case is not None else range(args.cases)

    with tempfile.TemporaryDirectory(prefix="relsh-difftest-") as directory:
        def differs(session):
            found = disagreement(program, args.sqlite3, session, args.plant, directory)
            # A planted fault counts as caught only where the true mapping agrees.
            if found and args.plant and disagreement(program, args.sqlite3, session, None,
                                                     directory):
                return None
            return found

        failed = []
        for case in cases:
            session = sessions.session(args.seed, case)
            if differs(session) is None:
                continue
            failed.append(case)
            if len(failed) > 1:
                continue
            small = shrink(session, differs)
            print(f"case {case} of seed {args.seed} disagrees (alone: --seed {args.seed} "
                  f"--case {case}); shrunk:\n{differs(small)}\n"
                  f"relsh input:\n{small.relsh()}\nSQL:\n{small.sql(args.plant)}")
            if args.plant:
                break

    if args.plant:
        where = f"in case {failed[0]}" if failed else f"NOT caught in {len(cases)} cases"
        print(f"planted fault {args.plant}: {'caught ' if failed else ''}{where}")
        return 0 if failed else 1
    print(f"{len(failed)} of {len(cases)} cases of seed {args.seed} disagree"
          + (f": {failed[:20]}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
