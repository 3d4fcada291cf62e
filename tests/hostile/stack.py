"""Nesting under a small stack: 256 KB (1 MB for a sanitizer build, whose frames are several times
larger). Every depth of sub-expressions, comparisons and replays either runs or is refused with
its nesting message, from the depth the stack allows on; nothing crashes."""

import os
import re
import shutil
import tempfile

from hostile import EMPTY_TEMP, PRLIMIT, SANITIZED, CaseFailure, Skipped, case, finish, run

STACK = (1024 if SANITIZED else 256) << 10
DEPTHS = (1, 50, 200, 1000, 1001, 100_000)


def small_stack():
    if PRLIMIT is None:
        raise Skipped("no --prlimit was given")
    # Soft and hard: the program cannot raise it.
    return {"wrapper": [PRLIMIT, f"--stack={STACK}", "--"]}


def accepted_then_refused(answers, refusal):
    """The depths that ran and the limits the refusals named, checked against each other: the
    depths run form a prefix of DEPTHS, every refusal names a limit below its depth, and a depth
    run is at most the smallest limit named."""
    ran, limits = [], []
    for depth, (statement, shown) in zip(DEPTHS, answers):
        found = re.search(refusal, statement)
        if found:
            limits.append(int(found.group(1)))
            if limits[-1] >= depth or EMPTY_TEMP not in shown:
                raise CaseFailure(f"depth {depth}: limit {limits[-1]}, {shown[-120:]!r}")
        else:
            if limits:
                raise CaseFailure(f"depth {depth} ran after a shallower one was refused")
            ran.append(depth)
    if not ran or not limits or max(ran) > min(limits) or 100_000 in ran:
        raise CaseFailure(f"ran {ran}, limits {limits}")


FORMS = {
    "sub-expressions": (lambda depth: b"X <- " + b"Food + ( " * depth + b"Food ;",
                        rb"nests more than (\d+) sub-expressions"),
    "comparisons": (lambda depth: b"X <- select ( " + b" || ".join([b'Lunch == "Pizza"'] * depth) +
                    b" ) Food ;", rb"joins more than (\d+) comparisons"),
}

for form, (statement, refusal) in FORMS.items():
    @case(f"nested {form} under a small stack run or are refused")
    def _(statement=statement, refusal=refusal):
        lines = []
        for depth in DEPTHS:
            lines += [statement(depth), b"SHOW X ;", b"CLOSE X ;"]
        answers = run(lines, **small_stack()).answers()
        accepted_then_refused(list(zip(answers[0::3], answers[1::3])), refusal)


def replay_chain(last, count=1001):
    """Runs OPEN f0 and SHOW Food, where each of `count` files opens the next and the last holds
    `last`."""
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        for i in range(count):
            with open(os.path.join(directory, f"f{i}.txt"), "wb") as file:
                file.write(b"OPEN f%d ;\n" % (i + 1) if i < count - 1 else last)
        return run([b"OPEN f0 ;", b"SHOW Food ;"], directory=directory, **small_stack())
    finally:
        shutil.rmtree(directory, ignore_errors=True)


@case("a chain of replays under a small stack is refused where the stack ends")
def _():
    result = replay_chain(b"SHOW Food ;\n")
    found = re.search(rb"the file f(\d+)\.txt would nest more than (\d+) replays", result.stdout)
    if not found or found.group(1) != found.group(2) or result.stdout.count(b"\nFood\n") != 1:
        raise CaseFailure(f"output ends {result.stdout[-300:]!r}")



@case("1000 replays, sub-expressions and comparisons at once under a small stack")
def _():
    # Whichever runs out of stack first is refused; the innermost levels find less left.
    for count in (1, 20, 1000):
        deepest = (b"X <- " + b"rename ( a b c ) ( " * 1000 + b"select ( " +
                   b" && ".join([b'Breakfast == "Waffles"'] * 1000) + b" ) Food ;\n")
        result = replay_chain(deepest, count)
        if not re.search(rb"nests more than \d+ sub-expressions|joins more than \d+ comparisons|"
                         rb"would nest more than \d+ replays", result.stdout):
            raise CaseFailure(f"{count} replays: output ends {result.stdout[-300:]!r}")


finish()
