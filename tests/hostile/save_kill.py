"""SAVE killed at random moments: the program replays a large command log, then SAVEs it over an
earlier save file, and is killed with SIGKILL while the SAVE runs. Afterwards the save file
must hold exactly the earlier content or exactly the complete new content, never a part."""

import os
import random
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from hostile import PROGRAM, PROMPT, SANITIZED, CaseFailure, case, finish

KILLS = 200  # kills that land while the SAVE runs
MAX_RUNS = 1000
WORKERS = max(2, min(8, len(os.sched_getaffinity(0))))
# Long INSERT lines: cheap to replay for the bytes they give SAVE to write (about 25 MB).
LOG = (b"CREATE TABLE T ( id INTEGER , name VARCHAR(16) , city VARCHAR(16) ) PRIMARY KEY ( id ) ;\n" +
       b"".join(b'INSERT INTO T VALUES FROM ( %d , "%s%d" , "c%d" ) ;\n' % (i, b"n" * 200, i, i % 10)
                for i in range(100_000)))
EARLIER = b"CREATE TABLE Earlier ( a INTEGER ) ;\n" + b"INSERT INTO Earlier VALUES FROM ( 1 ) ;\n" * 1000
WAIT = 120 if SANITIZED else 60


class Session:
    """One run of the program: replays ../log.txt, then is told to SAVE db."""

    def __init__(self, directory):
        with open(os.path.join(directory, "db.txt"), "wb") as earlier:
            earlier.write(EARLIER)
        self.process = subprocess.Popen([PROGRAM], cwd=directory, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.prompts = 0
        self.tail = b""
        self.say(b"OPEN ../log ;\n")
        self.read_until(2)  # the start-up prompt, then the one after the replay

    def say(self, line):
        self.process.stdin.write(line)
        self.process.stdin.flush()

    def read(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            return None
        chunk = os.read(self.process.stdout.fileno(), 1 << 20)
        text = self.tail + chunk
        self.prompts += text.count(PROMPT)
        self.tail = text[-(len(PROMPT) - 1):]  # too short to hold a prompt counted already
        return chunk

    def read_until(self, prompts):
        deadline = time.monotonic() + WAIT
        while self.prompts < prompts:
            if time.monotonic() > deadline or self.read(deadline - time.monotonic()) == b"":
                raise CaseFailure(f"the program gave {self.prompts} of {prompts} prompts")

    def finish_reading(self):
        while self.read(WAIT):
            pass
        stderr = self.process.stderr.read()
        self.process.wait()
        if stderr:
            raise CaseFailure("standard error: " + stderr[:2000].decode(errors="replace"))


def saved_whole(directory):
    """Runs one SAVE to its end; returns how long it took."""
    session = Session(directory)
    start = time.monotonic()
    session.say(b"SAVE db ;\n")
    session.read_until(3)
    seconds = time.monotonic() - start
    session.process.stdin.close()
    session.finish_reading()
    with open(os.path.join(directory, "db.txt"), "rb") as saved:
        if saved.read() != LOG:
            raise CaseFailure("a complete SAVE did not write the replayed log")
    return seconds


def killed(directory, delay):
    """Runs one SAVE and kills it after `delay` seconds. Returns (during the SAVE, what the save
    file holds, temporary files left)."""
    session = Session(directory)
    session.say(b"SAVE db ;\n")
    time.sleep(delay)
    session.process.send_signal(signal.SIGKILL)
    session.finish_reading()
    during = session.prompts < 3  # no prompt yet after the SAVE
    with open(os.path.join(directory, "db.txt"), "rb") as saved:
        content = saved.read()
    state = "earlier" if content == EARLIER else "new" if content == LOG else "partial"
    left = [name for name in os.listdir(directory) if name != "db.txt"]
    for name in left:
        os.unlink(os.path.join(directory, name))
    return during, state, len(left)


@case(f"at least {KILLS} SIGKILLs during SAVE leave the earlier or the complete new file")
def _():
    root = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        with open(os.path.join(root, "log.txt"), "wb") as log:
            log.write(LOG)
        directories = []
        for i in range(WORKERS):
            directories.append(os.path.join(root, f"w{i}"))
            os.mkdir(directories[-1])
        # How long a SAVE takes while the others run too.
        durations = []
        threads = [threading.Thread(target=lambda d=d: durations.append(saved_whole(d)))
                   for d in directories]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if len(durations) != WORKERS:
            raise CaseFailure("a complete SAVE failed")
        save_time = sorted(durations)[len(durations) // 2]

        lock = threading.Lock()
        tally = {"runs": 0, "during": 0, "earlier": 0, "new": 0, "partial": 0, "late": 0, "left": 0}
        errors = []
        # Kills come at a uniform moment in [0, window]. The window follows the SAVE's real
        # length, which the calibration overstates: it shrinks after a kill that came too late
        # and grows after one in time, settling where three kills in four land during the SAVE.
        window = [save_time]

        def work(directory, seed):
            chooser = random.Random(seed)
            while True:
                with lock:
                    if tally["during"] >= KILLS or tally["runs"] >= MAX_RUNS or errors:
                        return
                    tally["runs"] += 1
                    delay = chooser.uniform(0, window[0])
                try:
                    during, state, left = killed(directory, delay)
                except CaseFailure as failure:
                    with lock:
                        errors.append(str(failure))
                    return
                with lock:
                    window[0] *= 1.01 if during else 0.97
                    tally["left"] += left
                    if during:
                        tally["during"] += 1
                        tally[state] += 1
                    elif state == "new":
                        tally["late"] += 1
                    else:
                        tally["partial"] += 1

        seed = random.randrange(1 << 30)
        threads = [threading.Thread(target=work, args=(d, seed + i)) for i, d in enumerate(directories)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        print(f"     SAVE of {len(LOG)} bytes takes {save_time * 1000:.0f} ms with {WORKERS} at once, "
              f"kills came within {window[0] * 1000:.0f} ms at the end; seed {seed}; "
              f"{tally['runs']} runs, {tally['during']} killed during SAVE: {tally['earlier']} left "
              f"the earlier file, {tally['new']} the new one, {tally['partial']} a partial one; "
              f"{tally['late']} kills after the SAVE had ended; "
              f"{tally['left']} temporary files left by the kills")
        if errors:
            raise CaseFailure(errors[0])
        if tally["partial"]:
            raise CaseFailure(f"{tally['partial']} kills left a partial save file")
        if tally["during"] < KILLS:
            raise CaseFailure(f"only {tally['during']} of {tally['runs']} kills landed during SAVE")
        if not tally["earlier"] or not tally["late"]:
            raise CaseFailure("the kills did not spread over the whole SAVE")
    finally:
        shutil.rmtree(root, ignore_errors=True)


finish()
