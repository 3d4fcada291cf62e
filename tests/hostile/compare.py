"""COMPARE on relations of millions of tuples: on a machine made to look small, one whose indexes
would pass half of it is refused with the memory message before anything is built, and one that
fits is answered within the machine; at a terminal a Ctrl-C brings the prompt back at once."""

import os
import time

from hostile import (PROMPT, SANITIZED, SMALL_MACHINE, CaseFailure, Skipped, Terminal, case,
                     finish, run, scratch)

TOO_LARGE = b"Failure to compute: the comparison would need more memory than this machine has.\n"
SAME = (b"Columns: the same names and types, in order.\nAs sets: the same tuples.\n"
        b"As bags: the same tuples, each as often.\n")
# Ten digits, and products of them: D4 has 10^4 tuples of four columns, T2 3 of one.
BUILD = ([b"CREATE TABLE D ( d INTEGER ) ;"] +
         [b"INSERT INTO D VALUES FROM ( %d ) ;" % i for i in range(10)] +
         [b"CREATE TABLE T ( t INTEGER ) ;"] +
         [b"INSERT INTO T VALUES FROM ( %d ) ;" % i for i in range(3)] +
         [b"D2 <- rename ( d1 d2 ) ( D * D ) ;",
          b"D4 <- rename ( d1 d2 d3 d4 ) ( D2 * D2 ) ;",
          b"D6 <- rename ( a b c d e f ) ( D4 * D2 ) ;"])
# What a run on the small machine may grow to; a sanitizer build keeps freed memory a while and
# its shadow besides.
SMALL_MACHINE_PEAK = (1024 if SANITIZED else 512) << 20


def extended_on_a_small_machine():
    """A piped run that reads the terminal's statements, on what the program takes for a
    machine of 512 MB."""
    if SMALL_MACHINE is None:
        raise Skipped("no --small-machine program was given")
    return {"wrapper": ["sh", "-c", 'exec "$0" -x'], "program": SMALL_MACHINE}


def answers_after_build(result):
    answers = result.answers()
    return answers[len(BUILD):]


@case("on a small machine: COMPARE of 10^7 tuples is refused before it builds anything")
def _():
    # 10^7 tuples of seven columns, about 100 MB held as numbers; their indexes would pass
    # half of the machine.
    session = BUILD + [b"P <- D6 * D ;", b"COMPARE P ( D6 * D ) ;", b"COMPARE D D ;"]
    result = run(session, **extended_on_a_small_machine())
    answers = answers_after_build(result)
    if not answers[1].endswith(TOO_LARGE) or not answers[2].endswith(SAME):
        raise CaseFailure(f"answers: {[a[-160:] for a in answers[1:]]!r}")
    if result.peak_bytes > SMALL_MACHINE_PEAK:
        raise CaseFailure(f"the program grew to {result.peak_bytes >> 20} MB")


@case("on a small machine: COMPARE of 3 x 10^6 tuples is answered within the machine")
def _():
    session = BUILD + [b"P <- D6 * T ;", b"COMPARE P ( T * D6 ) ;", b"COMPARE P P ;"]
    result = run(session, **extended_on_a_small_machine())
    answers = answers_after_build(result)
    # The same names in another order: matched by name, the same tuples.
    by_name = (b"Columns: the same names and types, in another order.\n"
               b"The columns are matched by name: ( T * D6 )'s are taken in P's order.\n"
               b"As sets: the same tuples.\nAs bags: the same tuples, each as often.\n")
    if not answers[1].endswith(by_name) or not answers[2].endswith(SAME):
        raise CaseFailure(f"answers: {[a[-300:] for a in answers[1:]]!r}")
    if result.peak_bytes > SMALL_MACHINE_PEAK:
        raise CaseFailure(f"the program grew to {result.peak_bytes >> 20} MB")


@case("at a terminal: Ctrl-C during COMPARE of 10^7 tuples brings the prompt back at once")
def _():
    with scratch() as directory:
        with open(os.path.join(directory, "build.txt"), "wb") as file:
            file.write(b"".join(line + b"\n" for line in BUILD + [b"P <- D6 * D ;"]))
        terminal = Terminal(directory)
        try:
            terminal.timed(b"OPEN build ;")
            os.write(terminal.fd, b"COMPARE P ( D6 * D ) ;\n")
            time.sleep(0.5)
            start = time.monotonic()
            os.write(terminal.fd, b"\x03")
            seen = terminal.answer(limit=30)
            waited = time.monotonic() - start
        finally:
            terminal.close()
    print(f"     the prompt after {waited:.2f} s")
    if waited > (6 if SANITIZED else 2) or not seen.endswith(PROMPT):
        raise CaseFailure(f"the prompt came back {waited:.2f} s after Ctrl-C")


finish()
