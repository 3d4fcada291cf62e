"""Shared by the hostile-input checks: runs the program in a fresh working directory and holds
it to what every run owes, whatever its input: it ends within a time limit, with a normal exit
status, and writes nothing to standard error (where the sanitizers report).

Each check is a script run as
`python3 SCRIPT PROGRAM [--sanitized] [--small-machine=PROGRAM] [--faults=LIBRARY]
[--prlimit=PRLIMIT]`;
it runs its cases, prints one line per case, and exits 1 when any case failed (77 when it could
run none)."""

import contextlib
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

PROMPT = b"Enter DBMS Commands: "
PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
SANITIZED = "--sanitized" in sys.argv[2:]


def _option(name):
    return next((os.path.abspath(a.split("=", 1)[1]) for a in sys.argv[2:]
                 if a.startswith(name + "=")), None)


# The program built to believe its machine has 512 MB.
SMALL_MACHINE = _option("--small-machine")
# A library that, preloaded, fails chosen system calls and allocations (faults.cpp).
FAULTS = _option("--faults")
# util-linux's prlimit, which runs the program under resource limits.
PRLIMIT = _option("--prlimit")
# A sanitizer build is several times slower, so its runs are given longer.
TIME_LIMIT = 120 if SANITIZED else 60

FATAL_MESSAGES = (
    b"Not a valid command or query.\n",
    b"Projection syntax incorrect.\n",
    b"Rename syntax incorrect.\n",
    b"FAILURE TO RENAME: number of attributes do not match.\n",
    b"Attribute type is not an INTEGER.\n",
    b"Incorrect type matching. Tried to insert ",
    b"Too many values trying to be inserted. Only insert ",
    # Memory that runs out where the run cannot go on.
    b"Failure to compute: there is not enough memory for this statement.\n",
)


@contextlib.contextmanager
def scratch():
    """A directory of the case's own, removed afterwards whatever the case made of it (closed
    modes, immutable files)."""
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        yield directory
    finally:
        os.chmod(directory, 0o700)
        if shutil.which("chattr"):
            subprocess.run(["chattr", "-R", "-i", directory], capture_output=True)
        shutil.rmtree(directory, ignore_errors=True)


class CaseFailure(Exception):
    pass


class Result:
    def __init__(self, status, stdout, stderr, seconds, directory):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.seconds = seconds
        self.directory = directory

    def answers(self):
        """The output of each input line in turn: the text between one prompt and the next (the
        prompt after the last line comes before the end of input, and answers nothing)."""
        answers = self.stdout.split(PROMPT)[1:]
        return answers[:-1] if self.stdout.endswith(PROMPT) else answers

    def expect(self, text, what="the output"):
        if text not in self.stdout:
            raise CaseFailure(f"{what} lacks {shorten(text)}")

    def expect_not(self, text, what="the output"):
        if text in self.stdout:
            raise CaseFailure(f"{what} holds {shorten(text)}")


def shorten(data, limit=160):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + f"... ({len(data)} bytes)"


def _run_once(stdin, directory, limit, wrapper, env, program):
    """Runs the program once; waits for it with wait4 so as to learn its peak memory."""
    start = time.monotonic()
    process = subprocess.Popen(wrapper + [program], cwd=directory, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=None if env is None else {**os.environ, **env})
    streams = {}

    def feed():
        with contextlib.suppress(BrokenPipeError):
            process.stdin.write(stdin)
        with contextlib.suppress(BrokenPipeError):
            process.stdin.close()

    def drain(name, stream):
        streams[name] = stream.read()

    threads = [threading.Thread(target=feed),
               threading.Thread(target=drain, args=("out", process.stdout)),
               threading.Thread(target=drain, args=("err", process.stderr))]
    for thread in threads:
        thread.start()
    timed_out = threading.Event()

    def stop():
        timed_out.set()
        process.kill()

    timer = threading.Timer(limit, stop)
    timer.start()
    _, status, usage = os.wait4(process.pid, 0)
    timer.cancel()
    process.returncode = os.waitstatus_to_exitcode(status)
    for thread in threads:
        thread.join()
    seconds = time.monotonic() - start
    if timed_out.is_set():
        raise CaseFailure(f"no end after {limit} s")
    result = Result(process.returncode, streams["out"], streams["err"], seconds, directory)
    result.peak_bytes = usage.ru_maxrss * 1024
    return result


def run(lines, directory=None, statuses=(0,), limit=None, wrapper=(), env=None, stderr=b"",
        program=None):
    """Runs the program on `lines` (bytes, or a list of bytes joined by line feeds) in
    `directory`, a fresh temporary one when None, and checks the promises of every run.
    `wrapper` is a command that runs the program, such as prlimit with its limits; `stderr` is
    what standard error must hold; `program` is another build of the program to run, such as
    the one on a small machine."""
    if isinstance(lines, list):
        lines = b"".join(line + b"\n" for line in lines)
    limit = limit or TIME_LIMIT
    own = directory is None
    if own:
        directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        result = _run_once(lines, directory, limit, list(wrapper), env, program or PROGRAM)
    finally:
        if own:
            shutil.rmtree(directory, ignore_errors=True)
    if result.stderr != stderr:
        raise CaseFailure(f"standard error holds {shorten(result.stderr, 3000)}, not "
                          f"{shorten(stderr)}")
    if result.status not in statuses:
        raise CaseFailure(f"exit status {result.status}, expected one of {statuses}; output ends "
                          f"{shorten(result.stdout[-400:], 600)}")
    if result.status == 1 and not stderr and not any(result.stdout.endswith(m) or m in last_answer(result)
                                      for m in FATAL_MESSAGES):
        raise CaseFailure(f"exit status 1 without a fatal message; output ends "
                          f"{shorten(result.stdout[-400:], 600)}")
    return result


def with_faults(*rules, report=None):
    """The environment of a run whose calls fail by `rules` (faults.cpp says how they read);
    with `report`, a file that learns how many calls each rule counted."""
    if FAULTS is None:
        raise Skipped("no --faults library was given")
    env = {"LD_PRELOAD": FAULTS, "HOSTILE_FAULTS": ";".join(rules),
           "ASAN_OPTIONS": "verify_asan_link_order=0"}
    if report:
        env["HOSTILE_FAULTS_REPORT"] = report
    return env


def last_answer(result):
    answers = result.answers()
    return answers[-1] if answers else b""


def display(name, *columns):
    """The display of a relation: `columns` are (name, type, [values])."""
    text = b"--------------------------\n" + name + b"\n"
    for column, kind, values in columns:
        text += b"-------------\n" + column + b"\n" + kind + b"\n\n"
        text += b"".join(value + b"\n" for value in values)
        text += b"-------------\n"
    return text + b"--------------------------\n"


def columns_shown(answer):
    """(value count, last value) of each column in a relation display."""
    columns, lines, i = [], answer.split(b"\n"), 0
    while i < len(lines):
        if lines[i] != b"-------------":
            i += 1
            continue
        end = lines.index(b"-------------", i + 4)  # after the name, the type and a blank line
        columns.append((end - i - 4, lines[end - 1] if end > i + 4 else None))
        i = end + 1
    return columns


EMPTY_TEMP = display(b"TEMP")
FOOD = display(b"Food",
               (b"Breakfast", b"VARCHAR(20)", [b"Pancakes", b"Waffles", b"Biscuits"]),
               (b"Lunch", b"VARCHAR(20)", [b"Turkey Sandwich", b"Caesar Salad", b"Pizza"]),
               (b"Dinner", b"VARCHAR(20)", [b"Steak", b"Shrimp", b"Ribs"]))

class Terminal:
    """The program at a pseudo-terminal, in `directory`, with `env` added to its environment,
    run by `wrapper` when given; its standard error goes to the terminal too."""

    def __init__(self, directory, env=None, wrapper=()):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(directory)
            command = list(wrapper) + [PROGRAM]
            os.execve(command[0], command, {**os.environ, "HOME": directory, **(env or {})})
        self.answer()

    def answer(self, limit=120):
        """Waits for the next prompt; what came before it."""
        seen, deadline = b"", time.monotonic() + limit
        while not seen.endswith(PROMPT):
            ready, _, _ = select.select([self.fd], [], [], deadline - time.monotonic())
            if not ready:
                raise CaseFailure(f"no prompt after {limit} s")
            seen += os.read(self.fd, 1 << 20)
            seen = seen[-(1 << 16):]
        return seen

    def say(self, line):
        """Types a line; what it answers, up to the next prompt."""
        os.write(self.fd, line + b"\n")
        return self.answer()[:-len(PROMPT)]

    def timed(self, line):
        start = time.monotonic()
        os.write(self.fd, line + b"\n")
        self.answer()
        return time.monotonic() - start

    def close(self):
        """Ends the run, when it has not ended, and answers its exit status. The first EXIT of a
        run with unsaved statements is held back with a warning."""
        with contextlib.suppress(OSError):
            os.write(self.fd, b"EXIT ;\nEXIT ;\n")
        status = os.waitpid(self.pid, 0)[1]
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


_failures = []
_ran = 0


def case(name):
    """Decorator: runs the function as one named case and records its verdict."""
    def register(function):
        global _ran
        start = time.monotonic()
        try:
            function()
        except Skipped as skipped:
            print(f"skip {name}: {skipped}", flush=True)
            return function
        except (CaseFailure, AssertionError) as failure:
            _failures.append(name)
            print(f"FAIL {name}: {failure}", flush=True)
        except Exception:
            _failures.append(name)
            print(f"FAIL {name}: the check itself broke:\n{traceback.format_exc()}", flush=True)
        else:
            print(f"ok   {name} ({time.monotonic() - start:.1f} s)", flush=True)
        _ran += 1
        return function
    return register


class Skipped(Exception):
    pass


def finish():
    if _failures:
        print("failed: " + ", ".join(_failures))
        sys.exit(1)
    sys.exit(0 if _ran else 77)
