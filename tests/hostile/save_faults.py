"""SAVE under injected faults: each write, read and fsync of the temporary file and of the save
file failing in turn, an allocation failing at every point from the opening of the save file on,
and signals whose default ends the program raised at chosen writes, onto a save file with one
name (replaced by rename) and with two (written in place). After each, the save file holds the
earlier content or the complete new one, its two names agree, no temporary file is left, and a
SAVE reported as failed left the earlier content. Another program replacing the save file again
and again while SAVEs run is no failure of theirs."""

import os
import signal
import subprocess
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

from hostile import (PROGRAM, SANITIZED, CaseFailure, Skipped, case, finish, run, scratch,
                     with_faults)

# Several blocks of the temporary file's buffer, so that faults fall between writes.
LOG = (b"CREATE TABLE T ( id INTEGER , name VARCHAR(16) ) PRIMARY KEY ( id ) ;\n" +
       b"".join(b'INSERT INTO T VALUES FROM ( %d , "%s" ) ;\n' % (i, b"%c" % (97 + i % 26) * 65536)
                for i in range(64)))
EARLIER = b"CREATE TABLE Earlier ( a INTEGER ) ;\n" * 100
FAILED = b"Failure to save: the file db.txt could not be written.\n"
TEMPORARY = ".relsh-save-"
EARLIER_COPY = ".relsh-earlier-"
WORKERS = max(2, min(8, len(os.sched_getaffinity(0))))
# Every signal whose default ends the program and that can be caught, real-time ones included.
ENDING = [signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2,
          signal.SIGALRM, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
          signal.SIGPWR, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX]


def save_under(directory, linked, rules, report=None, statuses=(0, 1), lasting=False):
    """Runs OPEN log ; SAVE db ; in `directory` onto the earlier db.txt under `rules`; returns
    the result and checks what the SAVE left. A SAVE that failed must have left the earlier
    file; no rule may leave a temporary file or a torn one, but a `lasting` failure of the
    writing in place, which can mend nothing, may leave one it cannot vouch for, with the earlier
    content whole beside it in the file its message names."""
    with open(os.path.join(directory, "log.txt"), "wb") as log:
        log.write(LOG)
    save_file = os.path.join(directory, "db.txt")
    with open(save_file, "wb") as earlier:
        earlier.write(EARLIER)
    if linked:
        os.link(save_file, os.path.join(directory, "other.txt"))
    result = run([b"OPEN log ;", b"SAVE db ;"], directory=directory, statuses=statuses,
                 env=with_faults(*rules, report=report))
    what = f"{'two names' if linked else 'one name'}, {'; '.join(rules)}"
    with open(save_file, "rb") as saved:
        content = saved.read()
    if linked:
        with open(os.path.join(directory, "other.txt"), "rb") as other:
            if other.read() != content:
                raise CaseFailure(f"{what}: the two names hold different contents")
    left = sorted(set(os.listdir(directory)) - {"log.txt", "db.txt", "other.txt", "report"})
    if lasting and left:
        with open(os.path.join(directory, left[0]), "rb") as copy:
            kept = b"The file db.txt may be torn; its earlier content is kept whole in ./%s.\n" % \
                left[0].encode()
            if FAILED + kept in result.stdout and len(left) == 1 and copy.read() == EARLIER:
                return result, content
    if content not in (EARLIER, LOG):
        raise CaseFailure(f"{what}: the save file is torn ({len(content)} bytes)")
    if left:
        raise CaseFailure(f"{what}: left {left}")
    if FAILED in result.stdout and content != EARLIER:
        raise CaseFailure(f"{what}: a failed SAVE changed the save file")
    return result, content


def counted(linked, *rules):
    """How many calls each of `rules` (with the effect count) meets in a whole SAVE."""
    with scratch() as directory:
        report = os.path.join(directory, "report")
        save_under(directory, linked, rules, report=report, statuses=(0,))
        with open(report) as counts:
            return [int(line) for line in counts]


def in_parallel(check, cases):
    with ThreadPoolExecutor(max_workers=WORKERS) as pool:
        problems = [problem for problem in pool.map(check, cases) if problem]
    if problems:
        raise CaseFailure("; ".join(problems[:5]) + f" ({len(problems)} in all)")


def failing(case):
    linked, rule = case
    with scratch() as directory:
        try:
            save_under(directory, linked, [rule], lasting=linked and "+" in rule)
        except CaseFailure as failure:
            return str(failure)
    return None


@case("each write, read and fsync of a SAVE failing in turn leaves a whole file and no other")
def _():
    cases = []
    for linked in (False, True):
        calls = [("write", TEMPORARY), ("fsync", TEMPORARY)]
        if linked:
            calls += [("write", "db.txt"), ("read", TEMPORARY), ("fsync", "db.txt")]
        counts = counted(linked, *(f"{call},{pattern},1+,count" for call, pattern in calls))
        if min(counts) == 0 or counts[0] < 2:
            raise CaseFailure(f"a SAVE made too few calls to fail: {list(zip(calls, counts))}")
        for (call, pattern), count in zip(calls, counts):
            cases += [(linked, f"{call},{pattern},{n},{error}")
                      for n in range(1, count + 1) for error in ("EIO", "ENOSPC")]
            cases += [(linked, f"{call},{pattern},{n}+,EIO") for n in (1, count)]
    in_parallel(failing, cases)
    print(f"     {len(cases)} failing calls")


@case("a lasting I/O error writing a hard-linked save file in place leaves its earlier content "
      "whole, in it or where the message says")
def _():
    # Larger than a write, so that a writing that fails partway leaves the new beginning before
    # the earlier rest.
    earlier = b"CREATE TABLE Earlier ( a INTEGER ) ;\n" * 100000
    problems = []
    for rule in ("write,db.txt,1+,EIO", "write,db.txt,2+,EIO", "write,db.txt,3+,EIO",
                 "fsync,db.txt,1+,EIO"):
        with scratch() as directory:
            with open(os.path.join(directory, "log.txt"), "wb") as log:
                log.write(LOG)
            with open(os.path.join(directory, "db.txt"), "wb") as file:
                file.write(earlier)
            os.link(os.path.join(directory, "db.txt"), os.path.join(directory, "other.txt"))
            result = run([b"OPEN log ;", b"SAVE db ;"], directory=directory,
                         env=with_faults(rule))
            with open(os.path.join(directory, "db.txt"), "rb") as file:
                content = file.read()
            left = sorted(set(os.listdir(directory)) - {"log.txt", "db.txt", "other.txt"})
            kept = [name for name in left if f"kept whole in ./{name}.".encode() in result.stdout]
            if FAILED not in result.stdout:
                problems.append(f"{rule}: the SAVE was not refused")
            elif kept and len(left) == 1:
                with open(os.path.join(directory, kept[0]), "rb") as copy:
                    if copy.read() != earlier:
                        problems.append(f"{rule}: {kept[0]} does not hold the earlier content")
            elif content != earlier or left:
                problems.append(f"{rule}: db.txt holds {len(content)} bytes of neither, and "
                                f"{left} are beside it; {result.stdout[-300:]!r}")
    if problems:
        raise CaseFailure("; ".join(problems))


@case("an allocation failing at any point of a SAVE leaves a whole file and no other")
def _():
    if SANITIZED:
        raise Skipped("a sanitizer's allocator cannot be made to fail")
    cases = []
    for linked in (False, True):
        # From the opening of the save file, which the SAVE does first, to the end of the run.
        count, = counted(linked, "malloc,db.txt,1+,count")
        cases += [(linked, f"malloc,db.txt,{n},ENOMEM") for n in range(1, count + 1)]
        cases += [(linked, f"malloc,{pattern},1+,ENOMEM") for pattern in ("db.txt", TEMPORARY)]
    in_parallel(failing, cases)
    print(f"     {len(cases)} failing allocations")


def signalled(case):
    linked, pattern, number = case
    with scratch() as directory:
        try:
            result, _ = save_under(directory, linked, [f"write,{pattern},2,SIG{number}"],
                                   statuses=(-number,))
        except CaseFailure as failure:
            return str(failure)
    return None


@case("a signal that ends the program, raised at a write of a SAVE, leaves a whole file only")
def _():
    cases = [(False, TEMPORARY, int(number)) for number in ENDING] + \
            [(True, pattern, int(number)) for number in ENDING for pattern in (TEMPORARY, "db.txt")]
    in_parallel(signalled, cases)
    print(f"     {len(cases)} signals")


@case("SAVEs while another program replaces the save file again and again all succeed")
def _():
    with scratch() as directory:
        stop = threading.Event()
        replaced = [0]

        def replace():
            while not stop.is_set():
                new = os.path.join(directory, "new.tmp")
                with open(new, "wb") as file:
                    file.write(EARLIER)
                os.rename(new, os.path.join(directory, "db.txt"))
                replaced[0] += 1

        replacing = threading.Thread(target=replace)
        replacing.start()
        try:
            result = run([b"CREATE TABLE T ( a INTEGER ) ;"] + [b"SAVE db ;"] * 1500,
                         directory=directory)
        finally:
            stop.set()
            replacing.join()
        failures = result.stdout.count(FAILED)
        if failures:
            raise CaseFailure(f"{failures} of 1500 SAVEs failed while the file was replaced "
                              f"{replaced[0]} times")
        print(f"     1500 SAVEs, the file replaced {replaced[0]} times meanwhile")


finish()
