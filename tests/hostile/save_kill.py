"""SAVE killed at every step: the program replays a command log of a few megabytes, then SAVEs it
over an earlier save file, traced with ptrace so that it stops at every system-call entry and
exit. While it is stopped, the directory shows how far the SAVE has come: no temporary file yet,
the temporary file with so many bytes in it, or the save file replaced. A first run lists these
progress points and the stops at each; then one run per stop is killed with SIGKILL exactly
there. After every kill the save file must hold the earlier content up to the point where it was
replaced and the complete new content from there on, never anything else; a temporary file may
be left beside it. The schedule follows the program's own steps, not the clock, so a busy machine
changes nothing but the time it takes.

The same schedule sends SIGTERM and SIGHUP, after which no temporary file may be left, and kills
a SAVE onto a file with a second name, which is written in place: one complete copy, the save
file or a temporary file beside it, must survive every kill."""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from hostile import PROGRAM, PROMPT, SANITIZED, CaseFailure, case, finish

# Long INSERT lines, cheap to replay for the bytes they give SAVE to write: several blocks, so
# that kills fall between writes and not only before and after them.
LOG = (b"CREATE TABLE T ( id INTEGER , name VARCHAR(16) ) PRIMARY KEY ( id ) ;\n" +
       b"".join(b'INSERT INTO T VALUES FROM ( %d , "%s" ) ;\n' % (i, b"%c" % (97 + i % 26) * 65536)
                for i in range(64)))
EARLIER = (b"CREATE TABLE Earlier ( a INTEGER ) ;\n" +
           b"INSERT INTO Earlier VALUES FROM ( 1 ) ;\n" * 1000)
TEMPORARY_PREFIX = ".relsh-save-"
WAIT = 120 if SANITIZED else 60
WORKERS = max(2, min(6, len(os.sched_getaffinity(0))))

# ptrace(2) requests and options; the same numbers on every Linux architecture.
PTRACE_SYSCALL = 24
PTRACE_DETACH = 17
PTRACE_SEIZE = 0x4206
PTRACE_INTERRUPT = 0x4207
PTRACE_O_TRACESYSGOOD = 1
SYSCALL_STOP = signal.SIGTRAP | 0x80

_libc = ctypes.CDLL(None, use_errno=True)
_libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
_libc.ptrace.restype = ctypes.c_long


def ptrace(request, pid, data=0):
    if _libc.ptrace(request, pid, None, ctypes.c_void_p(data)) == -1:
        error = ctypes.get_errno()
        raise CaseFailure(f"ptrace request {request:#x}: {os.strerror(error)}")


class Session:
    """One run of the program in `directory`: it replays ../log.txt and is then held under
    ptrace, stopped, with SAVE db waiting on its input. Every ptrace call is made from the thread
    that created the session."""

    def __init__(self, directory, linked=False):
        self.directory = directory
        self.save_file = os.path.join(directory, "db.txt")
        with open(self.save_file, "wb") as earlier:
            earlier.write(EARLIER)
        if linked:
            os.link(self.save_file, os.path.join(directory, "other.txt"))
        self.earlier_inode = os.stat(self.save_file).st_ino
        self.process = subprocess.Popen([PROGRAM], cwd=directory, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.pid = self.process.pid
        self.output = b""
        try:
            self.say(b"OPEN ../log ;\n")
            deadline = time.monotonic() + WAIT
            while self.output.count(PROMPT) < 2:  # the start-up prompt, then the replay's
                if not self.read(deadline - time.monotonic()):
                    raise CaseFailure(f"the replay gave {self.output.count(PROMPT)} of 2 prompts")
            self.wait_for_input(deadline)
            ptrace(PTRACE_SEIZE, self.pid, PTRACE_O_TRACESYSGOOD)
            ptrace(PTRACE_INTERRUPT, self.pid)
            self.wait_stop()
            self.say(b"SAVE db ;\n")
        except BaseException:
            self.__exit__()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        """A run that a failed check left behind is ended, traced or not."""
        if self.process.returncode is None:
            self.end()

    def end(self):
        os.kill(self.pid, signal.SIGKILL)
        while self.wait_stop() is not None:
            pass

    def wait_for_input(self, deadline):
        """Waits until the program sleeps in a system call on standard input (its first
        argument 0), so that every run is stopped at the same point of the same call."""
        while True:
            with open(f"/proc/{self.pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{self.pid}/syscall") as call:
                fields = call.read().split()
            if state == "S" and len(fields) > 1 and fields[1] == "0x0":
                return
            if time.monotonic() > deadline:
                raise CaseFailure(f"the program never waited for input: {state} {fields}")
            time.sleep(0.001)

    def say(self, line):
        self.process.stdin.write(line)
        self.process.stdin.flush()

    def read(self, timeout):
        """Adds what the program has printed within `timeout` seconds; false at its end."""
        ready, _, _ = select.select([self.process.stdout], [], [], max(timeout, 0))
        if not ready:
            return False
        chunk = os.read(self.process.stdout.fileno(), 1 << 20)
        self.output += chunk
        return bool(chunk)

    def wait_stop(self):
        """Waits for the next stop; returns its wait status, or None when the program ended."""
        _, status = os.waitpid(self.pid, 0)
        if os.WIFSTOPPED(status):
            return status
        self.process.returncode = os.waitstatus_to_exitcode(status)
        return None

    def step(self):
        """Runs the program to its next system-call entry or exit; false when it ended."""
        signal_to_deliver = 0
        while True:
            ptrace(PTRACE_SYSCALL, self.pid, signal_to_deliver)
            status = self.wait_stop()
            if status is None:
                return False
            if os.WSTOPSIG(status) == SYSCALL_STOP:
                return True
            # A signal for the program is passed on; a ptrace event is passed over.
            stop = os.WSTOPSIG(status)
            signal_to_deliver = 0 if status >> 16 or stop == signal.SIGTRAP else stop

    def kill(self):
        self.end()
        self.collect()

    def signal(self, number):
        """Sends `number` to the stopped program and lets it go on untraced to its end."""
        os.kill(self.pid, number)
        self.finish_untraced()

    def run_to_end(self):
        self.finish_untraced()
        if self.process.returncode != 0:
            raise CaseFailure(f"exit status {self.process.returncode} after a whole SAVE")

    def finish_untraced(self):
        ptrace(PTRACE_DETACH, self.pid)
        self.process.stdin.close()
        while self.read(WAIT):
            pass
        self.collect()
        self.process.returncode = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])

    def collect(self):
        while self.read(0):
            pass
        stderr = self.process.stderr.read()
        self.process.stdin.close()
        self.process.stdout.close()
        self.process.stderr.close()
        if stderr:
            raise CaseFailure("standard error: " + stderr[:2000].decode(errors="replace"))


def progress(session):
    """Where the stopped program's SAVE stands: (the save file replaced, the size of the
    temporary file or None)."""
    replaced = os.stat(session.save_file).st_ino != session.earlier_inode
    temporary = [os.path.join(session.directory, name) for name in os.listdir(session.directory)
                 if name.startswith(TEMPORARY_PREFIX)]
    return replaced, os.path.getsize(temporary[0]) if temporary else None


def progress_in_place(session):
    """Where a SAVE that writes the save file in place stands: (the size of the temporary file
    or None, the size of the save file)."""
    _, temporary = progress(session)
    return temporary, os.path.getsize(session.save_file)


def progress_points(directory, where=progress, linked=False):
    """The progress points of a whole SAVE in order, each with the number of system-call stops
    the program makes there, from the line SAVE db to the prompt after it; the traced run is then
    left to finish."""
    points = []
    with Session(directory, linked) as session:
        while session.output.count(PROMPT) < 3:
            if not session.step():
                raise CaseFailure("the program ended during SAVE")
            point = where(session)
            if points and points[-1][0] == point:
                points[-1][1] += 1
            else:
                points.append([point, 1])
            session.read(0)
        session.run_to_end()
    with open(session.save_file, "rb") as saved:
        if saved.read() != LOG:
            raise CaseFailure("a complete SAVE did not write the replayed log")
    return [tuple(point) for point in points]


def killed_at(directory, points, target, stop):
    """Runs SAVE db to the `stop`th system-call stop at progress point `target` of `points` (or,
    where this run makes fewer stops there, the first stop after it) and kills it there; then
    checks what it left."""
    reached, stops = -1, 0
    with Session(directory) as session:
        while reached < target or (reached == target and stops <= stop):
            if not session.step():
                raise CaseFailure(f"the program ended before progress point {target}")
            point = progress(session)
            if reached >= 0 and point == points[reached][0]:
                stops += 1
                continue
            reached += 1
            if reached >= len(points) or point != points[reached][0]:
                raise CaseFailure(f"the SAVE went {point} where the first run went "
                                  f"{[p for p, _ in points]}")
            stops = 1
        session.kill()
    replaced = points[reached][0][0]
    names = sorted(os.listdir(directory))
    with open(session.save_file, "rb") as saved:
        content = saved.read()
    where = f"killed at stop {stops} of {points[reached][0]}"
    if content != (LOG if replaced else EARLIER):
        raise CaseFailure(f"{where}, the save file holds {len(content)} bytes, not the "
                          f"{'new' if replaced else 'earlier'} file")
    left = [name for name in names if name != "db.txt"]
    if len(left) > 1 or any(not name.startswith(TEMPORARY_PREFIX) for name in left):
        raise CaseFailure(f"{where}, the directory holds {names}")


@case("SIGKILL at every system-call boundary of a SAVE leaves the earlier or the complete new file")
def _():
    root = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        with open(os.path.join(root, "log.txt"), "wb") as log:
            log.write(LOG)
        places = iter(range(1 << 30))

        def place():
            directory = os.path.join(root, f"run{next(places)}")
            os.mkdir(directory)
            return directory

        points = progress_points(place())
        kills = [(target, stop) for target, (_, stops) in enumerate(points)
                 for stop in range(stops)]
        with ThreadPoolExecutor(max_workers=WORKERS) as pool:
            list(pool.map(lambda kill: killed_at(place(), points, *kill), kills))
        # The schedule spanned the write: before the temporary file, the file empty, part
        # written, whole but not in place, in place.
        kinds = {(False, None), (False, 0), (False, len(LOG)), (True, None)}
        if not kinds <= {point for point, _ in points} or not any(
                0 < size < len(LOG) for (_, size), _ in points if size is not None):
            raise CaseFailure(f"the kills did not span the write: the SAVE went {points}")
        print(f"     SAVE of {len(LOG)} bytes, {len(kills)} kills at the stops of "
              + ", ".join(f"{'replaced' if replaced else 'not replaced'} "
                          f"{'' if size is None else f'{size} bytes written '}({stops})"
                          for (replaced, size), stops in points))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def signalled_at(directory, points, target, number, where, linked):
    """Runs SAVE db to the first system-call stop at progress point `target` of `points`, sends
    it `number` there and lets it go on. Returns (what the save file holds, the other files left,
    whether one of them holds the whole new log)."""
    with Session(directory, linked) as session:
        for reached in range(target + 1):
            while True:
                if not session.step():
                    raise CaseFailure(f"the program ended before progress point {target}")
                if where(session) == points[reached][0]:
                    break
                if reached == 0 or where(session) != points[reached - 1][0]:
                    raise CaseFailure(f"the SAVE went {where(session)} where the first run went "
                                      f"{[p for p, _ in points]}")
        if number == signal.SIGKILL:
            session.kill()
        else:
            session.signal(number)
            if session.process.returncode != -number:
                raise CaseFailure(f"exit status {session.process.returncode} after signal {number}")
    with open(session.save_file, "rb") as saved:
        content = saved.read()
    if linked:
        with open(os.path.join(directory, "other.txt"), "rb") as other:
            if other.read() != content:
                raise CaseFailure("the two names of the save file hold different contents")
    left = [name for name in os.listdir(directory) if name not in ("db.txt", "other.txt")]
    copies = []
    for name in left:
        with open(os.path.join(directory, name), "rb") as file:
            copies.append(file.read() == LOG)
    state = "earlier" if content == EARLIER else "new" if content == LOG else "partial"
    return state, left, any(copies)


def signal_schedule(root, number, linked):
    """Sends `number` at the first stop of every progress point of a SAVE; returns the points
    and what each signal left."""
    places = iter(range(1 << 30))

    def place():
        directory = os.path.join(root, f"{number}-{linked}-{next(places)}")
        os.mkdir(directory)
        return directory

    where = progress_in_place if linked else progress
    points = progress_points(place(), where, linked)
    with ThreadPoolExecutor(max_workers=WORKERS) as pool:
        found = list(pool.map(
            lambda target: signalled_at(place(), points, target, number, where, linked),
            range(len(points))))
    return points, found


def with_log(check):
    root = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        with open(os.path.join(root, "log.txt"), "wb") as log:
            log.write(LOG)
        check(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


@case("SIGTERM or SIGHUP at every step of a SAVE leaves no temporary file and a whole save file")
def _():
    def check(root):
        problems = []
        for number in (signal.SIGTERM, signal.SIGHUP):
            for linked in (False, True):
                what = signal.Signals(number).name + (" with a second name" if linked else "")
                points, found = signal_schedule(root, number, linked)
                partial = [i for i, ((size, saved), _) in enumerate(points)
                           if linked and saved not in (len(EARLIER), len(LOG))]
                if linked and not partial or not linked and not any(
                        size and 0 < size < len(LOG) for ((_, size), _) in points):
                    problems.append(f"{what}: the schedule missed the write: {points}")
                for (point, _), (state, left, _) in zip(points, found):
                    if state == "partial" or left:
                        problems.append(f"{what} at {point}: {state} save file, left {left}")
                print(f"     {what}: {len(points)} signals, "
                      f"{sum(s == 'earlier' for s, _, _ in found)} left the earlier file, "
                      f"{sum(s == 'new' for s, _, _ in found)} the new one")
        if problems:
            raise CaseFailure("; ".join(problems[:6]))
    with_log(check)


@case("SIGKILL at every step of writing a file with a second name in place leaves a whole copy")
def _():
    def check(root):
        points, found = signal_schedule(root, signal.SIGKILL, True)
        broken = [point for (point, _), (state, _, copy) in zip(points, found)
                  if state == "partial" and not copy]
        partial = sum(state == "partial" for state, _, _ in found)
        print(f"     {len(points)} kills, {partial} while the save file was part written")
        if not partial:
            raise CaseFailure(f"no kill came while the save file was part written: {points}")
        if broken:
            raise CaseFailure(f"kills at {broken} left no whole copy of the new file")
    with_log(check)


finish()
