#!/usr/bin/env python3
"""relsh against sqlite3 on the random sessions of sessions.py.

relsh runs each session's statements and shows every query's result; sqlite3 runs the same
session written as SQL. The two must agree on each result's column names, on its tuples as a
multiset and on their order, which relsh's operators fix. The first case that disagrees is shrunk
and printed as a small relsh input beside its SQL; the run fails.

    python3 difftest.py RELSH [--seed N] [--cases N] [--case I]

With --plant FAULT the SQL maps one rule wrongly on purpose, and the run passes only when some
case then disagrees: it shows that the cases exercise that rule.
"""

import argparse
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing of a run is left in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402

PROMPT = "Enter DBMS Commands: "
RELATION_RULE = "-" * 26
COLUMN_RULE = "-" * 13


def relsh_results(program, session, directory):
    """{target: (column names, tuples)} as relsh shows them, or a text saying what went wrong."""
    run = subprocess.run([program], input=session.relsh().encode(), capture_output=True,
                         cwd=directory, timeout=120)
    stdout = run.stdout.decode(errors="replace")
    if run.returncode != 0 or run.stderr:
        return (f"relsh ended with status {run.returncode}; standard error: "
                f"{run.stderr.decode(errors='replace')[:2000]!r}; output ends {stdout[-600:]!r}")
    # One answer per input line; the prompt after the last line answers nothing.
    answers = stdout.split(PROMPT)[-1 - len(session.queries):-1]
    try:
        return {target: displayed(answer) for (target, _), answer in zip(session.queries, answers)}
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


def sqlite_results(session, plant):
    with sqlite3.connect(":memory:") as db:
        db.executescript(session.sql(plant))
        results = {}
        for target, _ in session.queries:
            cursor = db.execute(f"SELECT * FROM {target} ORDER BY k")
            names = [d[0].rsplit("_", 1)[0] for d in cursor.description[1:]]
            results[target] = names, [row[1:] for row in cursor]
        return results


def disagreement(program, session, plant, directory):
    """None when relsh and sqlite3 agree on every result of `session`, else what differs."""
    ours = relsh_results(program, session, directory)
    theirs = sqlite_results(session, plant)
    if isinstance(ours, str):
        return ours
    for target, _ in session.queries:
        (names, rows), (expected_names, expected_rows) = ours[target], theirs[target]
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
    parser.add_argument("--seed", default="1")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--case", type=int, help="run this one case of the seed")
    parser.add_argument("--plant", choices=sessions.PLANTS)
    args = parser.parse_args()
    program = os.path.abspath(args.relsh)
    cases = [args.case] if args.case is not None else range(args.cases)

    with tempfile.TemporaryDirectory(prefix="relsh-difftest-") as directory:
        def differs(session):
            found = disagreement(program, session, args.plant, directory)
            # A planted fault counts as caught only where the true mapping agrees.
            if found and args.plant and disagreement(program, session, None, directory):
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
