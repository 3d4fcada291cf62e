"""How lines arrive: replays that a SAVE inside them would feed for ever, lines larger than the
memory left, from standard input and from a file, and standard input and output that the parent
left non-blocking."""

import contextlib
import fcntl
import itertools
import os
import shutil
import subprocess
import tempfile
import threading
import time

from hostile import (FOOD, PRLIMIT, PROGRAM, SANITIZED, TIME_LIMIT, CaseFailure, Skipped,
                     case, columns_shown, finish, run)

ALREADY = b"Failure to open: the file a.txt is already being opened.\n"
NO_MEMORY = b"Failure to compute: there is not enough memory for this statement.\n"
LOOP = [b" SAVE a ;", b" OPEN a ;", b" SAVE a ;", b" OPEN a ;"]


def scratch_run(lines, files=(), **options):
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        for name, text in files:
            with open(os.path.join(directory, name), "wb") as file:
                file.write(text)
        result = run(lines, directory=directory, limit=20, **options)
        result.files = {name: os.path.getsize(os.path.join(directory, name))
                        for name in os.listdir(directory)}
        return result
    finally:
        shutil.rmtree(directory, ignore_errors=True)


@case("SAVE and OPEN of one file, typed or replayed, end with the already-opened message")
def _():
    typed = scratch_run(LOOP)
    replayed = scratch_run([b"OPEN a ;"], files=[("a.txt", b"".join(l + b"\n" for l in LOOP))])
    for how, result in (("typed", typed), ("replayed", replayed)):
        if result.stdout.count(ALREADY) < 1 or max(result.files.values()) > 100:
            raise CaseFailure(f"{how}: {result.stdout.count(ALREADY)} refusals, files {result.files}")


@case("every session of up to four SAVEs and OPENs of two files ends within seconds")
def _():
    statements = [b" SAVE a ;", b"\tSAVE b ;", b" OPEN a ;", b"\tOPEN b ;"]
    for session in itertools.product(statements, repeat=4):
        result = scratch_run(list(session))
        if result.seconds > 5 or max(result.files.values(), default=0) > 1000:
            raise CaseFailure(f"{session}: {result.seconds:.1f} s, files {result.files}")


def short_of_memory(megabytes):
    if SANITIZED:
        raise Skipped("a sanitizer build cannot run with a limited address space")
    if PRLIMIT is None:
        raise Skipped("no --prlimit was given")
    return {"wrapper": [PRLIMIT, f"--as={megabytes << 20}", "--"]}


# 300 MB without a line feed, in a run that may take 200 MB; and 20 million one-byte tokens after
# SHOW Food, which would take 320 MB as a list of views.
HUGE = b"x" * (300 << 20)
MANY_TOKENS = b"SHOW Food" + b" a" * (20 << 20) + b" ;"


@case("a line larger than the memory left gets the memory message and the session goes on")
def _():
    limits = short_of_memory(200)
    session = [HUGE, b"SHOW Food ;", MANY_TOKENS, b"SHOW Food ;"]
    stdin = run(session, **limits)
    from_file = scratch_run([b"OPEN big ;", b"SHOW Food ;"],
                            files=[("big.txt", b"".join(line + b"\n" for line in session))],
                            **limits)
    for how, answers in (("standard input", stdin.answers()), ("OPEN", [from_file.stdout])):
        text = b"".join(answers)
        if NO_MEMORY not in text or text.count(FOOD) != (4 if how == "OPEN" else 3):
            raise CaseFailure(f"{how}: {text.count(FOOD)} displays of Food, "
                              f"memory message {NO_MEMORY in text}")
    if not stdin.answers()[0].endswith(NO_MEMORY):
        raise CaseFailure(f"the huge line: {stdin.answers()[0][-200:]!r}")


def nonblocking_pipe(end):
    """A pipe whose `end` (0 read, 1 write) is non-blocking, as a parent might leave it."""
    ends = os.pipe()
    flags = fcntl.fcntl(ends[end], fcntl.F_GETFL)
    fcntl.fcntl(ends[end], fcntl.F_SETFL, flags | os.O_NONBLOCK)
    return ends


@case("non-blocking standard input and output: every line runs, every value arrives")
def _():
    # V holds 16 to the fourth tuples; a slow writer and a slow reader keep both pipes waiting.
    digits = [b"INSERT INTO D VALUES FROM ( %d ) ;" % i for i in range(16)]
    lines = ([b"CREATE TABLE D ( d INTEGER ) ;"] + digits +
             [b"D2 <- rename ( a b ) ( D * D ) ;", b"V <- rename ( a b c d ) ( D2 * D2 ) ;",
              b"SHOW V ;", b"SHOW Food ;"])
    stdin_read, stdin_write = nonblocking_pipe(0)
    stdout_read, stdout_write = nonblocking_pipe(1)
    process = subprocess.Popen([PROGRAM], stdin=stdin_read, stdout=stdout_write,
                               stderr=subprocess.PIPE)
    os.close(stdin_read)
    os.close(stdout_write)

    def feed():
        with os.fdopen(stdin_write, "wb", buffering=0) as pipe, \
                contextlib.suppress(BrokenPipeError):
            for line in lines:
                pipe.write(line + b"\n")
                time.sleep(0.005)

    received = bytearray()

    def drain():
        with os.fdopen(stdout_read, "rb", buffering=0) as pipe:
            while chunk := pipe.read(4096):
                received.extend(chunk)
                time.sleep(0.0005)

    threads = [threading.Thread(target=feed), threading.Thread(target=drain)]
    for thread in threads:
        thread.start()
    try:
        status = process.wait(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        raise CaseFailure("no end")
    for thread in threads:
        thread.join()
    errors = process.stderr.read()
    shown = bytes(received).split(b"Command: SHOW\n")
    if status != 0 or errors or len(shown) != 3 or FOOD not in shown[2]:
        raise CaseFailure(f"status {status}, {len(shown) - 1} SHOWs, stderr {errors[:300]!r}")
    if columns_shown(shown[1]) != [(65536, b"15")] * 4:
        raise CaseFailure(f"values per column, last value: {columns_shown(shown[1])}")


finish()
