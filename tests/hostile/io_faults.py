"""Reads and writes that fail, injected by the faults library: standard input that cannot be
read ends the run with status 1 and a line on standard error, output that cannot be written
(unless its reader went away) likewise at the end of the run, and a save file whose reading
fails ends its OPEN with the open-failure message after the lines it replayed."""

import contextlib
import os
import tempfile

from hostile import (CaseFailure, Terminal, case, columns_shown, finish, run, scratch,
                     with_faults)

UNREADABLE = b"relsh: standard input could not be read: Input/output error\n"
UNWRITABLE = b"relsh: standard output could not be written: No space left on device\n"
OPEN_FAILED = b"Failure to open: the file big.txt could not be read.\n"
# More than one block of input: lines before a read error and lines after it.
MANY = [b"SHOW Food ;"] + [b"CREATE TABLE T%d ( a INTEGER ) ;" % i for i in range(3000)]


@case("standard input and output that fail end the run with status 1 and say so on standard error")
def _():
    cases = [  # (rule, input, status, standard error, what must have run)
        ("read,#0,1,EIO", MANY, 1, UNREADABLE, b""),
        ("read,#0,2,EIO", MANY, 1, UNREADABLE, b"\nFood\n"),
        ("read,#0,1,EINTR", MANY, 0, b"", b"\nT2999\n"),
        ("write,#1,1+,ENOSPC", MANY + [b"SAVE kept ;"], 1, UNWRITABLE, None),
        ("write,#1,2,ENOSPC", MANY + [b"SAVE kept ;"], 1, UNWRITABLE, None),
        ("write,#1,1+,EPIPE", MANY + [b"SAVE kept ;"], 0, b"", None),
    ]
    for rule, lines, status, stderr, ran in cases:
        with tempfile.TemporaryDirectory(prefix="relsh-hostile-") as directory:
            result = run(lines + [b"SHOW T2999 ;"], directory=directory, statuses=(status,),
                         env=with_faults(rule), stderr=stderr)
            if ran is None:
                if not os.path.exists(os.path.join(directory, "kept.txt")):
                    raise CaseFailure(f"{rule}: the SAVE after the failed output did not run")
            elif ran not in result.stdout:
                raise CaseFailure(f"{rule}: the output lacks {ran!r}")
            if status == 1 and rule.startswith("read") and b"\nT2999\n" in result.stdout:
                raise CaseFailure(f"{rule}: lines after the failed read ran")


@case("standard output on a full disk: status 1 and a line on standard error")
def _():
    result = run([b"SHOW Food ;"], wrapper=["sh", "-c", 'exec "$0" >/dev/full'],
                 statuses=(1,), stderr=UNWRITABLE)
    if result.stdout:
        raise CaseFailure("output reached the pipe")


@case("a read error at a terminal ends the run with status 1 and says so")
def _():
    with scratch() as directory:
        # The terminal is read a byte at a time: the 5th read is within the line typed.
        terminal = Terminal(directory, with_faults("read,#0,5,EIO"))
        os.write(terminal.fd, b"SHOW Food ;\n")
        seen = b""
        with contextlib.suppress(OSError):
            while chunk := os.read(terminal.fd, 1 << 16):
                seen += chunk
        status = terminal.close()
        if status != 1 or UNREADABLE.rstrip(b"\n") not in seen:
            raise CaseFailure(f"exit status {status}, the terminal shows {seen[-200:]!r}")


@case("a save file whose reading fails stops its replay with the open-failure message")
def _():
    lines = [b"CREATE TABLE T ( a INTEGER ) ;"] + [
        b"INSERT INTO T VALUES FROM ( %d ) ;" % i for i in range(30000)]
    text = b"".join(line + b"\n" for line in lines)
    for failing in (1, 3):
        with tempfile.TemporaryDirectory(prefix="relsh-hostile-") as directory:
            with open(os.path.join(directory, "big.txt"), "wb") as big:
                big.write(text)
            result = run([b"OPEN big ;", b"SHOW T ;", b"SHOW Food ;"], directory=directory,
                         env=with_faults(f"read,big.txt,{failing},EIO"))
            opened, shown, food = result.answers()
            # The blocks read before the failure, each of 64 KB, and whole lines of them alone.
            inserted = max(text[:(failing - 1) << 16].count(b"\n") - 1, 0)
            tuples = columns_shown(shown)[0][0] if b"\nT\n" in shown else 0
            if tuples != inserted or not opened.endswith(OPEN_FAILED):
                raise CaseFailure(f"read {failing} failed: {tuples} tuples replayed of "
                                  f"{inserted}, the OPEN ends {opened[-120:]!r}")
            if b"\nFood\n" not in food:
                raise CaseFailure(f"read {failing} failed: the statement after OPEN did not run")


finish()
