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


def enter_each(history, lines):
    """Runs the lines at a terminal: the seconds it took to start, and for each line the seconds
    it took and the (inode, size) of the history after it."""
    start = time.monotonic()
    terminal = Terminal(os.path.dirname(history), {"RELSH_HISTORY": history})
    try:
        started, taken = time.monotonic() - start, []
        for line in lines:
            start = time.monotonic()
            said(terminal, line)
            status = os.stat(history)
            taken.append((time.monotonic() - start, status.st_ino, status.st_size))
    finally:
        closed(terminal)
    return started, taken


@case("the largest history loads at once, and Enter appends a line to it")
def _():
    with scratch() as directory:
        history = os.path.join(directory, "history")
        longest = 64 * 1024
        with open(history, "wb") as file:
            for k in range(2000):
                file.write(b"SHOW Food ; %05d " % k + b"x" * (longest - 18) + b"\n")
        size = os.stat(history).st_size
        lines = [b"SHOW Food ;", b"HELP ;", b"SHOW MoarFood ;"]
        started, taken = enter_each(history, lines)
        limit = 10 if SANITIZED else 2
        sizes = [size + sum(len(line) + 1 for line in lines[:k + 1]) for k in range(3)]
        if started > limit or max(seconds for seconds, _, _ in taken) > limit / 4 or \
                [s for _, _, s in taken] != sizes or len({i for _, i, _ in taken}) != 1:
            raise CaseFailure(f"started in {started:.2f} s; each line's seconds, inode and size "
                              f"after it: {taken!r}, not sizes {sizes!r}")


@case("a history grown past what is kept is rewritten once a run, at its first line")
def _():
    with scratch() as directory:
        history = os.path.join(directory, "history")
        with open(history, "wb") as file:
            file.write(b"".join(b"SHOW Food ; %05d\n" % k for k in range(2300)))
        _, taken = enter_each(history, [b"HELP ;", b"SHOW MoarFood ;"])
        with open(history, "rb") as file:
            kept = file.read()
        # The newest 1999 before the run's first line, the second line, then the EXIT that ended
        # the run.
        if not kept.startswith(b"SHOW Food ; 00301\n") or kept.count(b"\n") != 2002 or \
                taken[0][1] != taken[1][1]:
            raise CaseFailure(f"the history begins {kept[:40]!r}, holds {len(kept.splitlines())} "
                              f"lines; inodes after each line {[i for _, i, _ in taken]!r}")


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
