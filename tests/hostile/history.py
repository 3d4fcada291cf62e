"""The history file in hostile places and states: a device, a FIFO or a link to one where the
file should be; a lock another run holds for good; the largest history it keeps; what a write
killed partway left beside it."""

import contextlib
import fcntl
import os
import signal
import stat
import time

from hostile import SANITIZED, CaseFailure, Skipped, Terminal, case, finish, scratch

LOCKED = b"the lines typed are not kept in the history while it does"


def said(terminal, line, limit=120):
    """What the program answers to a line typed, within `limit` seconds."""
    os.write(terminal.fd, line + b"\n")
    return terminal.answer(limit)


def closed(terminal):
    """Ends the run as Terminal.close() does, or kills it when it does not end within seconds:
    a run stuck on the lock would never read its EXIT."""
    with contextlib.suppress(OSError):
        os.write(terminal.fd, b"EXIT ;\nEXIT ;\n")
    for _ in range(200):
        if os.waitpid(terminal.pid, os.WNOHANG)[0]:
            break
        time.sleep(0.05)
    else:
        os.kill(terminal.pid, signal.SIGKILL)
        os.waitpid(terminal.pid, 0)
    os.close(terminal.fd)


def standing(path):
    """What stands at `path` without following a link: its type and mode, or None."""
    try:
        status = os.lstat(path)
    except FileNotFoundError:
        return None
    return stat.S_IFMT(status.st_mode), stat.S_IMODE(status.st_mode)


def places(directory):
    """(name, path) of things that are no regular file, links to them among them. A node of
    our own stands for /dev/null: the real one must never be put at risk."""
    fifo = os.path.join(directory, "fifo")
    os.mkfifo(fifo)
    os.chmod(fifo, 0o644)
    found = [("a FIFO", fifo)]
    null = os.path.join(directory, "null")
    try:
        os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.chmod(null, 0o666)
        found.append(("a device", null))
    except PermissionError:
        pass
    for name, target in list(found):
        link = os.path.join(directory, "link to " + name)
        os.symlink(target, link)
        found.append(("a link to " + name, link))
    dangling = os.path.join(directory, "dangling")
    os.symlink(os.path.join(directory, "nowhere"), dangling)
    found.append(("a link to nothing", dangling))
    return found


@case("a device, a FIFO or a link to one where the history should be means no history: "
      "nothing there is changed, locked or told")
def _():
    with scratch() as directory:
        for name, path in places(directory):
            before = {p: standing(os.path.join(directory, p)) for p in os.listdir(directory)}
            terminal = Terminal(directory, {"RELSH_HISTORY": path})
            try:
                shown = said(terminal, b"SHOW Food ;") + said(terminal, b"HELP ;")
            finally:
                closed(terminal)
            after = {p: standing(os.path.join(directory, p)) for p in os.listdir(directory)}
            if after != before or b"relsh:" in shown:
                changed = {p: (before.get(p), after.get(p)) for p in set(before) | set(after)
                           if before.get(p) != after.get(p)}
                raise CaseFailure(f"{name}: changed {changed!r}; shown {shown[-200:]!r}")


@case("a lock another run holds for good costs a line a second once, says so once, and "
      "Ctrl-C ends the wait")
def _():
    with scratch() as directory:
        history = os.path.join(directory, "history")
        with open(history + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            terminal = Terminal(directory, {"RELSH_HISTORY": history})
            try:
                start = time.monotonic()
                first = said(terminal, b"SHOW Food ;", limit=20)
                waited = time.monotonic() - start
                start = time.monotonic()
                second = said(terminal, b"SHOW MoarFood ;", limit=20)
                again = time.monotonic() - start
            finally:
                closed(terminal)
            if waited > 5 or again > 1 or LOCKED not in first or LOCKED in second:
                raise CaseFailure(f"{waited:.1f} s, then {again:.1f} s: {first[-300:]!r}, "
                                  f"{second[-200:]!r}")
            terminal = Terminal(directory, {"RELSH_HISTORY": history})
            try:
                os.write(terminal.fd, b"SHOW Food ;\n")
                time.sleep(0.2)
                os.write(terminal.fd, b"\x03")
                stopped = terminal.answer(limit=20)
            finally:
                closed(terminal)
            if b"^C" not in stopped or b"Breakfast" in stopped:
                raise CaseFailure(f"Ctrl-C in the wait: {stopped[-300:]!r}")
        terminal = Terminal(directory, {"RELSH_HISTORY": history})
        try:
            said(terminal, b"HELP ;")
        finally:
            closed(terminal)
        with open(history, "rb") as file:
            if not file.read().startswith(b"HELP ;\n"):
                raise CaseFailure("the line typed once the lock was free was not kept")


@case("the largest history loads at once, is trimmed once a run, and Enter appends a line")
def _():
    with scratch() as directory:
        history = os.path.join(directory, "history")
        longest = 64 * 1024
        with open(history, "wb") as file:
            for k in range(2000):
                file.write(b"SHOW Food ; %05d " % k + b"x" * (longest - 18) + b"\n")
        start = time.monotonic()
        terminal = Terminal(directory, {"RELSH_HISTORY": history})
        try:
            loaded = time.monotonic() - start
            seconds, looks = [], []
            for line in (b"SHOW Food ;", b"HELP ;", b"SHOW MoarFood ;"):
                start = time.monotonic()
                said(terminal, line)
                seconds.append(time.monotonic() - start)
                status = os.stat(history)
                looks.append((status.st_ino, status.st_size))
        finally:
            closed(terminal)
        limit = 10 if SANITIZED else 2
        grown = [b - a for (_, a), (_, b) in zip(looks, looks[1:])]
        if loaded > limit or max(seconds[1:]) > limit / 4 or looks[1][0] != looks[0][0] \
                or looks[2][0] != looks[0][0] or grown != [len(b"HELP ;\n"), len(b"SHOW MoarFood ;\n")]:
            raise CaseFailure(f"loaded in {loaded:.2f} s; lines took {seconds!r}; the file "
                              f"(inode, size) after each {looks!r}")
        with open(history, "rb") as file:
            kept = file.read()
        # Then the EXIT that ended the run.
        if not kept.startswith(b"SHOW Food ; 00001 ") or kept.count(b"\n") != 2003:
            raise CaseFailure("the trimmed history does not hold the newest 2000 lines")


@case("what a killed write left beside the history goes at the next start; a live write's "
      "file stays")
def _():
    with scratch() as directory:
        history = os.path.join(directory, "history")
        left, live = (os.path.join(directory, ".relsh-save-" + s) for s in ("Ab3xYz", "Cd4uVw"))
        for path in (history, left, live):
            with open(path, "wb") as file:
                file.write(b"SHOW Food ;\n")
        with open(live, "rb") as writing:
            fcntl.flock(writing, fcntl.LOCK_EX)
            terminal = Terminal(directory, {"RELSH_HISTORY": history})
            closed(terminal)
            there = [os.path.exists(p) for p in (history, left, live)]
        if there != [True, False, True]:
            raise CaseFailure(f"the history, the left and the live file there: {there!r}")


finish()
