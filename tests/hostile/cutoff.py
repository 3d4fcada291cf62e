"""Every statement cut off after each of its tokens, and closed with " ;" there. Each cut
statement ends with its message or as the shorter statement it now is; the program ends only
with a fatal message, and a statement refused as incomplete changes nothing."""

import os
from concurrent.futures import ThreadPoolExecutor

from hostile import CaseFailure, case, finish, run

SETUP = [b"CREATE TABLE T ( a INTEGER , b VARCHAR(8) ) PRIMARY KEY ( a ) ;",
         b'INSERT INTO T VALUES FROM ( 1 , "x" ) ;',
         b"CREATE TABLE U ( a INTEGER , b VARCHAR(8) ) ;"]
# What the statements below can change, shown after each.
PROBES = [b"SHOW T ;", b"SHOW U ;", b"SHOW P ;", b"SHOW X ;"]
STATEMENTS = [
    b"CREATE TABLE P ( a INTEGER , b VARCHAR(8) c INTEGER ) PRIMARY KEY ( a , b ) ;",
    b'INSERT INTO T VALUES FROM ( 2 , "y" ) ;',
    b'INSERT INTO U VALUES FROM RELATION select ( a == "1" ) T ;',
    b'X <- select ( a > "0" && b == "x" || a < "5" ) T ;',
    b"X <- project ( a , b ) ( T + U ) ;",
    b"X <- rename ( c , d ) ( T - U ) ;",
    b"X <- rename ( c d ) T ;",
    b"X <- ( T * Food ) ;",
    b"X <- T + ( U - ( T * Food ) ) ;",
    b'X <- select ( a == a ) ( T + U ) ;',
    b"UPDATE T SET ( a = 1 , b = \"z\" ) WHERE a == 1 ;",
    b"DELETE FROM T WHERE a == 1 ;",
    b"SHOW ( T + U ) ;",
    b"SAVE db ;",
    b"OPEN db ;",
    b"CLOSE U extra ;",
    b"EXIT ;",
]
INCOMPLETE = b"Failure to read: the statement ends before it is complete.\n"


def cut_statements():
    cuts = []
    for statement in STATEMENTS:
        tokens = statement.split()
        for count in range(len(tokens) - 1):
            cut = b" ".join(tokens[:count] + [b";"])
            if cut not in cuts:
                cuts.append(cut)
    return cuts


def probe_answers(result):
    return result.answers()[-len(PROBES):]


def check(cut, baseline):
    """How the cut statement ended: "fatal", "incomplete" or "ran"."""
    result = run(SETUP + [cut] + PROBES, statuses=(0, 1))
    if result.status == 1:
        return "fatal"  # run() has seen the fatal message
    if not result.answers()[len(SETUP)].endswith(INCOMPLETE):
        return "ran"
    if probe_answers(result) != baseline:
        raise CaseFailure("refused as incomplete, but the catalogue changed")
    return "incomplete"


@case("every statement cut off after each of its tokens")
def _():
    baseline = probe_answers(run(SETUP + PROBES))
    failures = []

    def attempt(cut):
        try:
            return check(cut, baseline)
        except CaseFailure as failure:
            failures.append(f"{cut!r}: {failure}")

    with ThreadPoolExecutor(max_workers=min(8, len(os.sched_getaffinity(0)))) as pool:
        endings = list(pool.map(attempt, cut_statements()))
    print(f"     {len(endings)} cut statements: " +
          ", ".join(f"{endings.count(e)} {e}" for e in ("incomplete", "fatal", "ran")))
    if failures:
        raise CaseFailure("\n  ".join([f"{len(failures)} cut statements failed:"] + failures))


finish()
