"""Statements that need more memory than the machine has. A cross product of cross products is
refused before it is built; a result that cannot be allocated is refused when the allocation
fails; either way the catalogue stays as it was."""

import os
import re
import shutil
import tempfile
from concurrent.futures import ThreadPoolExecutor

from hostile import (EMPTY_TEMP, FOOD, PRLIMIT, SANITIZED, SMALL_MACHINE, CaseFailure, Skipped, case,
                     columns_shown, display, finish, run)

NO_ROOM = b"Failure to compute: the cross product would need more memory than this machine has.\n"
NO_MEMORY = b"Failure to compute: there is not enough memory for this statement.\n"

# D has 10 tuples; A = ( D * D ) * ( D * D ) * D has 100,000 tuples of one-byte values in five
# columns; L has one tuple whose value is 10 MB.
BUILD = ([b"CREATE TABLE D ( d INTEGER ) ;"] +
         [b"INSERT INTO D VALUES FROM ( %d ) ;" % i for i in range(10)] +
         [b"D2 <- rename ( d1 d2 ) ( D * D ) ;",
          b"D4 <- rename ( d1 d2 d3 d4 ) ( D2 * D2 ) ;",
          b"A <- D4 * D ;",
          b"CREATE TABLE L ( l VARCHAR(20) ) ;",
          b'INSERT INTO L VALUES FROM ( "' + b"l" * (10 << 20) + b'" ) ;'])


@case("cross products of cross products are refused and change nothing")
def _():
    refused = [b"V <- A * ( A * A ) ;",        # 10^10 tuples
               b"V <- D * ( A * L ) ;",        # a terabyte of values
               b"V <- ( A * A ) ;",
               b"SHOW ( A * ( D * L ) ) ;",
               b"INSERT INTO A VALUES FROM RELATION ( A * ( A * D ) ) ;"]
    result = run(BUILD + refused + [b"SHOW V ;", b"SHOW A ;", b"SHOW Food ;"])
    answers = result.answers()[len(BUILD):]
    for statement, answer in zip(refused, answers):
        if not answer.endswith(NO_ROOM):
            raise CaseFailure(f"{statement!r}: {answer[-200:]!r}")
    if b"--------------------------\nTEMP\n--------------------------\n" not in answers[-3]:
        raise CaseFailure("V was stored")
    if [count for count, _ in columns_shown(answers[-2])] != [100_000] * 5 or FOOD not in answers[-1]:
        raise CaseFailure(f"A or Food changed: {columns_shown(answers[-2])}")


def short_of_memory(megabytes):
    """A run that can allocate no more than about `megabytes`, through its address space. A
    sanitizer build reserves far more address space than it uses, and ends the program where an
    allocation fails instead of throwing, so it cannot show what happens then."""
    if SANITIZED:
        raise Skipped("a sanitizer build ends the program when an allocation fails")
    if PRLIMIT is None:
        raise Skipped("no --prlimit was given")
    return {"wrapper": [PRLIMIT, f"--as={megabytes << 20}", "--"]}


def on_a_small_machine():
    """A run on what the program takes for a machine of 512 MB."""
    if SMALL_MACHINE is None:
        raise Skipped("no --small-machine program was given")
    return {"program": SMALL_MACHINE}


@case("a product the machine could hold but this run cannot allocate is refused")
def _():
    # 10^8 tuples: about 2 GB, of which the first column fits in the limit and the second not.
    statements = [b"B <- A * ( D2 * D ) ;", b"SHOW ( A * ( D2 * D ) ) ;", b"SHOW D ;"]
    result = run(BUILD + statements + [b"SHOW B ;"], **short_of_memory(400))
    answers = result.answers()[len(BUILD):]
    if not answers[0].endswith(NO_MEMORY) or not answers[1].endswith(NO_MEMORY):
        raise CaseFailure(f"answers: {[a[-120:] for a in answers[:2]]!r}")
    if display(b"D", (b"d", b"INTEGER", [b"%d" % i for i in range(10)])) not in answers[2] or \
            b"\nB\n" in answers[3]:
        raise CaseFailure(f"the catalogue changed: {answers[2][-200:]!r} / {answers[3][-200:]!r}")


@case("on a small machine: a product larger than half of it is refused")
def _():
    # Z has 1296 tuples of 20 columns, X 6 of 5; Z * ( Z * X ) would be 10^7 tuples of 45
    # columns, at least a byte and a half each.
    session = [b"X <- Food * MoarFood ;", b"Y <- X * X ;", b"Z <- Y * Y ;",
               b"W <- Z * ( Z * X ) ;", b"SHOW W ;"]
    result = run(session, **on_a_small_machine())
    answers = result.answers()
    if not answers[3].endswith(NO_ROOM) or EMPTY_TEMP not in answers[4]:
        raise CaseFailure(f"answers: {[a[-120:] for a in answers[3:]]!r}")


@case("on a small machine: a chain of comparisons that would hold a copy each is refused")
def _():
    # Each level of a chain keeps its result until the rest of the chain returns; over the
    # 4.5 MB of A, a chain of 999 would hold 4.5 GB.
    chain = b" || ".join([b"d1 == d1"] * 999)
    session = BUILD + [b"X <- select ( " + chain + b" ) A ;", b"SHOW X ;", b"SHOW D ;"]
    result = run(session, **on_a_small_machine())
    answers = result.answers()[len(BUILD):]
    refused = b"Failure to compute: the condition would need more memory than this machine has.\n"
    if not answers[0].endswith(refused) or EMPTY_TEMP not in answers[1] or \
            display(b"D", (b"d", b"INTEGER", [b"%d" % i for i in range(10)])) not in answers[2]:
        raise CaseFailure(f"answers: {[a[-120:] for a in answers]!r}")
    if result.peak_bytes > 2 * (512 << 20):
        raise CaseFailure(f"the program grew to {result.peak_bytes >> 20} MB")


# What a run on the small machine may grow to; a sanitizer build keeps freed memory a while and
# its shadow besides.
SMALL_MACHINE_PEAK = (1024 if SANITIZED else 512) << 20
TOO_LARGE = re.compile(rb"Failure to compute: (there is not enough memory for this statement|"
                       rb"the \w+ would need more memory than this machine has)\.\n$")


def within_the_small_machine(result):
    if result.peak_bytes > SMALL_MACHINE_PEAK:
        raise CaseFailure(f"the program grew to {result.peak_bytes >> 20} MB")


@case("on a small machine: a union of two products that each fit is refused before it is built")
def _():
    # P and the product on the right are 10,000,000 tuples of seven columns, 100 MB each held
    # as numbers; their union would take twice that and an index of 640 MB besides.
    session = BUILD + [b"CREATE TABLE G ( g INTEGER ) ;"] + \
        [b"INSERT INTO G VALUES FROM ( %d ) ;" % i for i in range(10)] + [
            b"Q <- rename ( a b c d e f ) ( D4 * D2 ) ;",
            b"P <- Q * G ;",
            b"X <- P + ( Q * G ) ;",
            b"SHOW X ;", b"SHOW D ;"]
    result = run(session, **on_a_small_machine())
    answers = result.answers()[len(BUILD):]
    if not TOO_LARGE.search(answers[-3]) or EMPTY_TEMP not in answers[-2] or \
            display(b"D", (b"d", b"INTEGER", [b"%d" % i for i in range(10)])) not in answers[-1]:
        raise CaseFailure(f"answers: {[a[-120:] for a in answers[-4:]]!r}")
    within_the_small_machine(result)


@case("on a small machine: a relation doubled by INSERT ... RELATION stops short of the machine")
def _():
    session = ([b"CREATE TABLE V ( a INTEGER , b INTEGER ) ;", b"INSERT INTO V VALUES FROM ( 1 , 2 ) ;"] +
               [b"INSERT INTO V VALUES FROM RELATION V ;"] * 30 + [b"SHOW Food ;"])
    result = run(session, **on_a_small_machine())
    answers = result.answers()
    refused = [i for i, answer in enumerate(answers) if TOO_LARGE.search(answer)]
    if not refused or FOOD not in answers[-1]:
        raise CaseFailure(f"refused at {refused}; {answers[-1][-120:]!r}")
    within_the_small_machine(result)


@case("on a small machine: 10 MB values inserted one by one stop short of the machine")
def _():
    # Each line stays in the log and its value in L: 20 MB a statement. The lines come from a
    # file, so that they are not in this process's memory when it starts the program (whose peak
    # would count them).
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        with open(os.path.join(directory, "big.txt"), "wb") as file:
            file.write(b"CREATE TABLE L ( l VARCHAR(20) ) ;\n")
            for i in range(40):
                file.write(b'INSERT INTO L VALUES FROM ( "%02d' % i + b"l" * (10 << 20) + b'" ) ;\n')
        result = run([b"OPEN big ;", b"SHOW Food ;"], directory=directory, **on_a_small_machine())
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    answers = result.answers()
    if not re.search(TOO_LARGE.pattern[:-1], answers[0]) or FOOD not in answers[1]:
        raise CaseFailure(f"answers: {[a[-120:] for a in answers]!r}")
    within_the_small_machine(result)


@case("on a small machine: an INSERT the second relation of a name refuses leaves the first as it was")
def _():
    # Two relations are named A: an empty one, then 24 copies of a 10 MB value, 252 MB. A value of
    # 20 MB fits the first, but would take the second past half of the machine.
    session = ([b"CREATE TABLE D ( d INTEGER ) ;"] +
               [b"INSERT INTO D VALUES FROM ( %d ) ;" % i for i in range(24)] +
               [b"CREATE TABLE L ( l VARCHAR(20) ) ;",
                b'INSERT INTO L VALUES FROM ( "' + b"l" * (10 << 20) + b'" ) ;',
                b"CREATE TABLE A ( l VARCHAR(20) , d INTEGER ) ;",
                b"A <- L * D ;",
                b'INSERT INTO A VALUES FROM ( "' + b"v" * (20 << 20) + b'" , 1 ) ;',
                b"SHOW A ;"])
    result = run(session, **on_a_small_machine())
    answers = result.answers()
    counts = [count for count, _ in columns_shown(answers[-1])]
    if not TOO_LARGE.search(answers[-2]) or counts != [0, 0]:
        raise CaseFailure(f"insert: {answers[-2][-120:]!r}; the first A holds {counts} values")
    within_the_small_machine(result)


@case("an INSERT that runs out of memory halfway leaves every column as long as the others")
def _():
    # Last, since the harness holds the large displays of V: a program it starts afterwards
    # would report the harness's own peak memory as its own, which the cases above check.
    # V doubles with each INSERT until an allocation fails; whichever column it fails in, the
    # tuples must go in whole or not at all.
    session = ([b"CREATE TABLE V ( a INTEGER , b INTEGER ) ;", b"INSERT INTO V VALUES FROM ( 1 , 2 ) ;"] +
               [b"INSERT INTO V VALUES FROM RELATION V ;"] * 30 +
               [b"INSERT INTO V VALUES FROM ( 3 , 4 ) ;", b"SHOW V ;"])

    def attempt(megabytes, limits):
        answers = run(session, **limits).answers()
        if not any(answer.endswith(NO_MEMORY) for answer in answers):
            return f"{megabytes} MB: every INSERT fitted"
        columns = columns_shown(answers[-1])
        last = [b"1", b"2"] if answers[-2].endswith(NO_MEMORY) else [b"3", b"4"]
        if len(columns) != 2 or columns[0][0] != columns[1][0] or [v for _, v in columns] != last:
            return f"{megabytes} MB: V's columns (values, last value): {columns}"
        return None

    limits = {megabytes: short_of_memory(megabytes) for megabytes in (300, 400, 500, 600, 700, 900)}
    with ThreadPoolExecutor(max_workers=4) as pool:
        problems = [p for p in pool.map(attempt, limits, limits.values()) if p]
    if problems:
        raise CaseFailure("; ".join(problems))


finish()
