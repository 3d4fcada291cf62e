"""Statements in a memory cgroup that holds twice a load of 6,000,000 tuples (half the cgroup is
the most one result may take) but not the program beside them, so that a copy of the load does
not fit: each result that would not fit, a selection that keeps every tuple, one with nothing to compare, the
copy a refused union or difference gives back, SHOW of such an expression, is refused with the
memory message before it is built; the kernel never kills the program, and a result that fits
is still built."""

import errno
import os
import tempfile
import time

from hostile import SANITIZED, CaseFailure, Skipped, case, finish, run

NO_MEMORY = b"Failure to compute: there is not enough memory for this statement.\n"
LOAD = ([b"CREATE TABLE X ( a INTEGER ) ;", b"CREATE TABLE Y ( b INTEGER ) ;"] +
        [b"INSERT INTO X VALUES FROM ( %d ) ;" % i for i in range(6000)] +
        [b"INSERT INTO Y VALUES FROM ( %d ) ;" % i for i in range(1000)] +
        [b"T <- X * Y ;"])
REFUSED = [b"S <- select ( a == a ) T ;",
           b'S <- select ( nosuch == "1" ) T ;',
           b'S <- select ( a = "1" ) T ;',
           b"S <- select ( a ) T ;",
           b'S <- select ( a != "1" || b == "3" ) T ;',
           b"S <- T + Food ;",
           b"S <- T - Food ;",
           b"S <- T - X ;",
           b"SHOW select ( a == a ) T ;",
           b"SHOW ( T - Food ) ;"]
FITS = b'S <- select ( a == "7" ) T ;'


def own_memory_cgroup():
    """This process's memory cgroup, where a child may be made, and the name of its limit file:
    of the memory controller's own hierarchy, or else of the unified one."""
    unified = None
    with open("/proc/self/cgroup") as groups:
        for line in groups:
            _, controllers, path = line.rstrip("\n").split(":", 2)
            if "memory" in controllers.split(","):
                return "/sys/fs/cgroup/memory" + path, "memory.limit_in_bytes", \
                    "memory.max_usage_in_bytes"
            if controllers == "":
                unified = "/sys/fs/cgroup" + path, "memory.max", "memory.peak"
    return unified


class MemoryCgroup:
    """A cgroup of its own beneath this process's, of `limit` bytes when given."""

    def __init__(self, limit=None):
        parent, limit_file, self.peak_file = own_memory_cgroup() or (None, None, None)
        if parent is None or not os.access(parent, os.W_OK):
            raise Skipped("no memory cgroup can be made here")
        self.path = tempfile.mkdtemp(prefix="relsh-hostile-", dir=parent)
        try:
            if limit is not None:
                with open(os.path.join(self.path, limit_file), "w") as file:
                    file.write(str(limit))
            with open(os.path.join(self.path, self.peak_file)) as file:
                file.read()
        except OSError as error:
            self.remove()
            raise Skipped(f"no memory limit can be set here: {error}")

    def wrapper(self):
        """Runs the program inside the cgroup."""
        procs = os.path.join(self.path, "cgroup.procs")
        return ["sh", "-c", f'echo $$ > {procs} && exec "$0"']

    def peak(self):
        with open(os.path.join(self.path, self.peak_file)) as file:
            return int(file.read())

    def remove(self):
        # An exited run may leave the cgroup a moment after its status is reported.
        for _ in range(100):
            try:
                os.rmdir(self.path)
                return
            except OSError as error:
                if error.errno != errno.EBUSY:
                    raise
                time.sleep(0.05)
        os.rmdir(self.path)


def peak_of(lines):
    """The most memory a run of `lines` is charged in a cgroup of its own."""
    cgroup = MemoryCgroup()
    try:
        run(lines, wrapper=cgroup.wrapper())
        return cgroup.peak()
    finally:
        cgroup.remove()


def answer_of(limit, statement):
    """What `statement` answers after the load, in a cgroup of `limit` bytes of its own: an exited
    run's memory may still be charged to its cgroup for a while after its status is reported,
    so that a run in the same cgroup right after it would be killed for memory it never took."""
    cgroup = MemoryCgroup(limit)
    try:
        result = run(LOAD + [statement, b"SHOW Food ;"], wrapper=cgroup.wrapper(), limit=120)
    finally:
        cgroup.remove()
    answers = result.answers()
    if len(answers) != len(LOAD) + 2 or b"\nFood\n" not in answers[-1]:
        raise CaseFailure(f"{statement!r}: the session did not go on after it")
    return answers[-2]


@case("in a memory cgroup every statement gets its result or the memory message, never a kill")
def _():
    if SANITIZED:
        raise Skipped("a sanitizer build needs more than the cgroup holds")
    # What the load takes, the program's own size aside.
    empty = peak_of([])
    load = peak_of(LOAD) - empty
    limit = 2 * load + empty // 2
    problems = []
    for statement in REFUSED + [FITS]:
        try:
            answer = answer_of(limit, statement)
        except CaseFailure as failure:
            problems.append(str(failure))
            continue
        if (NO_MEMORY in answer) != (statement != FITS):
            problems.append(f"{statement!r}: {answer[-150:]!r}")
    if problems:
        raise CaseFailure("; ".join(problems))


finish()
