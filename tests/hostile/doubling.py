"""Statements that grow with their input cost what their input does: each case is timed at a
size and at four times that size, which may cost about four times as much, never the sixteen
times a cost that grows as the square would. A replay at a terminal that closes its relations one
by one (the undo record), CREATE TABLE with every column in its key, a projection of every
column by name, and the hint for an unknown long name among many long stored ones."""

import os
import time

from hostile import SANITIZED, Terminal, case, finish, run, scratch

# Four times the size may cost four times as much, and some more for the noise of a busy
# machine; sixteen times is what the square costs.
RATIO = 8
SLACK = 0.3 if SANITIZED else 0.1


def at_terminal(files, *lines):
    """Seconds the last of the typed `lines` takes at a terminal, in a directory holding
    `files`."""
    with scratch() as directory:
        for name, text in files.items():
            with open(os.path.join(directory, name), "wb") as file:
                file.write(text)
        terminal = Terminal(directory)
        try:
            return [terminal.timed(line) for line in lines][-1]
        finally:
            terminal.close()


def piped(lines):
    start = time.monotonic()
    run(lines)
    return time.monotonic() - start


def grows_linearly(what, cost, size):
    """The least of two timings of `cost(size)` and of `cost(4 * size)`."""
    small = min(cost(size) for _ in range(2))
    large = min(cost(4 * size) for _ in range(2))
    print(f"     {what}: {small:.3f} s at {size}, {large:.3f} s at {4 * size}")
    if large > RATIO * small + SLACK:
        raise CaseFailure(f"{what}: {small:.3f} s at {size}, {large:.3f} s at {4 * size}")


@case("a replay at a terminal that closes its relations one by one costs what its lines do")
def _():
    def closing(n):
        text = b"".join(b"CREATE TABLE R%d ( a INTEGER ) ;\n" % i for i in range(n)) + \
               b"".join(b"CLOSE R%d ;\n" % i for i in range(n))
        return at_terminal({"closes.txt": text}, b"OPEN closes ;")
    grows_linearly("OPEN of n CREATEs and n CLOSEs", closing, 5000)


@case("CREATE TABLE with every column in its key and a projection of every column cost linearly")
def _():
    def names(n):
        return b" , ".join(b"c%d" % i for i in range(n))

    def create(n, keys):
        columns = b" , ".join(b"c%d INTEGER" % i for i in range(n))
        return b"CREATE TABLE T ( " + columns + b" )" + \
            (b" PRIMARY KEY ( " + names(n) + b" )" if keys else b"") + b" ;"
    grows_linearly("CREATE TABLE of n key columns", lambda n: piped([create(n, True)]), 4000)
    grows_linearly("projection of n names", lambda n: piped(
        [create(n, False)] + [b"P <- project ( " + names(n) + b" ) T ;"] * 4), 4000)


@case("the hint for an unknown long name among long stored names costs linearly")
def _():
    def hint(n):
        stored = b"".join(b"CREATE TABLE %s%d ( a INTEGER ) ;\n" % (b"n" * n, i)
                          for i in range(100))
        return at_terminal({"stored.txt": stored}, b"OPEN stored ;",
                           b"SHOW m" + b"n" * (n - 1) + b"x ;")
    grows_linearly("hint for a name of n bytes", hint, 800)


finish()
