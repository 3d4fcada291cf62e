"""Ctrl-C at a terminal: a statement that says "Cancelled: nothing of the statement was kept."
keeps nothing, whatever it ran: a replay that holds an UNDO ;, and statements on every core
cancelled at random moments, each followed by HELP ;, which must show what it showed before."""

import os
import random
import time

from hostile import SANITIZED, CaseFailure, Terminal, case, finish, scratch

CANCELLED = b"Cancelled: nothing of the statement was kept"
# D6 has 10^6 tuples of six columns, P 10^7 of seven.
BUILD = ([b"CREATE TABLE D ( d INTEGER ) ;"] +
         [b"INSERT INTO D VALUES FROM ( %d ) ;" % i for i in range(10)] +
         [b"D2 <- rename ( d1 d2 ) ( D * D ) ;",
          b"D4 <- rename ( d1 d2 d3 d4 ) ( D2 * D2 ) ;",
          b"D6 <- rename ( a b c d e f ) ( D4 * D2 ) ;"])


def lines(*statements):
    return b"".join(statement + b"\n" for statement in statements)


def stored(terminal):
    """What HELP ; lists of the stored relations. A Ctrl-C that came after its statement had
    ended may have left a prompt of its own before HELP's."""
    os.write(terminal.fd, b"HELP ;\n")
    text = terminal.answer()
    while b"Stored relations:" not in text:
        text = terminal.answer()
    return text[text.find(b"Stored relations:"):]


@case("a replayed UNDO ; is refused: the earlier statement stays, cancelled or not")
def _():
    with scratch() as directory:
        with open(os.path.join(directory, "undoing.txt"), "wb") as file:
            file.write(lines(b"UNDO ;", b"B <- Food * MoarFood ;"))
        with open(os.path.join(directory, "slow.txt"), "wb") as file:
            file.write(lines(b"UNDO ;", *BUILD, *[b"COMPARE D6 D6 ;"] * 2000))
        terminal = Terminal(directory)
        try:
            terminal.timed(b"CREATE TABLE A ( a INTEGER ) ;")
            before = stored(terminal)
            terminal.timed(b"OPEN undoing ;")
            after_open = stored(terminal)
            terminal.timed(b"UNDO ;")
            after_undo = stored(terminal)
            os.write(terminal.fd, b"OPEN slow ;\n")
            time.sleep(1.5 if SANITIZED else 0.5)
            os.write(terminal.fd, b"\x03")
            cancelled = terminal.answer()
            after_cancel = stored(terminal)
        finally:
            terminal.close()
    if b"\n  A, " not in after_open or b"\n  B, " not in after_open or after_undo != before:
        raise CaseFailure(f"after OPEN {after_open!r}; after UNDO {after_undo!r}")
    if CANCELLED not in cancelled or after_cancel != before:
        raise CaseFailure(f"the cancelled replay said {cancelled[-200:]!r} and left "
                          f"{after_cancel!r}, not {before!r}")


# Statements that run on every core, and a replay of some of them.
STATEMENTS = [b"X <- D6 + D6 ;", b"X <- D6 - D4 ;", b"X <- ( D4 * D2 ) * D ;", b"X <- D6 * D ;",
              b"INSERT INTO D6 VALUES FROM RELATION D6 ;", b'X <- select ( a == "1" || b == "2" ) D6 ;',
              b"CLOSE D6 ;", b"OPEN some ;", b"COMPARE D6 ( D4 * D2 ) ;"]
SOME = [b"Y <- D6 * D ;", b"CLOSE D4 ;", b"INSERT INTO D6 VALUES FROM RELATION D6 ;",
        b"Z <- D6 + D6 ;"]


@case("statements on every core cancelled at random moments keep nothing")
def _():
    rounds = 24 if SANITIZED else 60
    rng = random.Random(32)
    problems = []
    cancelled = 0
    with scratch() as directory:
        with open(os.path.join(directory, "build.txt"), "wb") as file:
            file.write(lines(*BUILD))
        with open(os.path.join(directory, "some.txt"), "wb") as file:
            file.write(lines(*SOME))
        terminal = Terminal(directory)
        try:
            terminal.timed(b"OPEN build ;")
            for _ in range(rounds):
                before = stored(terminal)
                statement = rng.choice(STATEMENTS)
                os.write(terminal.fd, statement + b"\n")
                time.sleep(rng.uniform(0.0, 0.05))
                os.write(terminal.fd, b"\x03")
                said = terminal.answer()
                cancelled += CANCELLED in said
                if CANCELLED in said and stored(terminal) != before:
                    problems.append(statement)
                if CANCELLED not in said:
                    terminal.timed(b"UNDO ;")
        finally:
            terminal.close()
    print(f"     {cancelled} of {rounds} statements cancelled")
    if problems:
        raise CaseFailure(f"kept after Cancelled: {problems}")


finish()
