"""Save files in hostile places: files that open themselves, a directory where a file should be,
SAVE into a missing directory, a read-only one, and onto a full disk."""

import contextlib
import os
import shutil
import subprocess

from hostile import Skipped, case, display, finish, run, scratch

ALREADY = b"Failure to open: the file %s is already being opened.\n"


def write(directory, name, lines):
    with open(os.path.join(directory, name), "wb") as file:
        file.write(b"".join(line + b"\n" for line in lines))


def read(path):
    with open(path, "rb") as file:
        return file.read()


ONE_TUPLE = display(b"S", (b"a", b"INTEGER", [b"1"]))


@case("a file that opens itself, under its own name and under others, is replayed once")
def _():
    with scratch() as directory:
        write(directory, "self.txt", [b"CREATE TABLE S ( a INTEGER ) ;", b"OPEN self ;",
                                      b"OPEN ./self ;", b"OPEN hard ;", b"OPEN soft ;",
                                      b"INSERT INTO S VALUES FROM ( 1 ) ;"])
        os.link(os.path.join(directory, "self.txt"), os.path.join(directory, "hard.txt"))
        os.symlink("self.txt", os.path.join(directory, "soft.txt"))
        for name in (b"self", b"hard", b"soft", b"./self"):
            answers = run([b"OPEN " + name + b" ;", b"SHOW S ;"], directory=directory).answers()
            refused = [n for n in (b"self.txt", b"./self.txt", b"hard.txt", b"soft.txt")
                       if ALREADY % n in answers[0]]
            if len(refused) != 4 or answers[0].count(b"Command: CREATE") != 1 \
                    or ONE_TUPLE not in answers[1]:
                raise AssertionError(f"OPEN {name!r}: refused {refused!r}; {answers[1][-200:]!r}")


@case("two files that open each other are each replayed once")
def _():
    with scratch() as directory:
        write(directory, "a.txt", [b"CREATE TABLE S ( a INTEGER ) ;", b"OPEN b ;"])
        write(directory, "b.txt", [b"OPEN a ;", b"INSERT INTO S VALUES FROM ( 1 ) ;", b"OPEN b ;"])
        answers = run([b"OPEN a ;", b"SHOW S ;"], directory=directory).answers()
        if (ALREADY % b"a.txt" not in answers[0] or ALREADY % b"b.txt" not in answers[0]
                or ONE_TUPLE not in answers[1]):
            raise AssertionError(f"answers: {[a[-300:] for a in answers]!r}")


@case("OPEN of a directory, and SAVE onto one, fail and leave it alone")
def _():
    with scratch() as directory:
        os.mkdir(os.path.join(directory, "d.txt"))
        write(os.path.join(directory, "d.txt"), "inside", [b"kept"])
        answers = run([b"CREATE TABLE S ( a INTEGER ) ;", b"OPEN d ;", b"SAVE d ;"],
                      directory=directory).answers()
        if (not answers[1].endswith(b"Failure to open: the file d.txt could not be read.\n")
                or not answers[2].endswith(b"Failure to save: the file d.txt could not be written.\n")
                or os.listdir(os.path.join(directory, "d.txt")) != ["inside"]):
            raise AssertionError(f"answers: {answers!r}")


@case("OPEN of a FIFO, which no one writes to, fails at once")
def _():
    with scratch() as directory:
        os.mkfifo(os.path.join(directory, "pipe.txt"))
        answers = run([b"OPEN pipe ;", b"SHOW Food ;"], directory=directory, limit=20).answers()
        if not answers[0].endswith(b"Failure to open: the file pipe.txt could not be read.\n"):
            raise AssertionError(f"answer: {answers[0]!r}")


def unwritable_save(directory, place):
    """SAVE into `place` (relative to `directory`) fails, leaves the earlier db.txt there as it
    was and leaves no file behind."""
    before = sorted(os.listdir(os.path.join(directory, place)))
    earlier = read(os.path.join(directory, place, "db.txt")) if "db.txt" in before else None
    answers = run([b"CREATE TABLE S ( a INTEGER ) ;", b"SAVE " + place.encode() + b"/db ;"],
                  directory=directory).answers()
    failed = b"Failure to save: the file " + place.encode() + b"/db.txt could not be written.\n"
    if not answers[1].endswith(failed):
        raise AssertionError(f"answer: {answers[1]!r}")
    if sorted(os.listdir(os.path.join(directory, place))) != before:
        raise AssertionError(f"{place} now holds {os.listdir(os.path.join(directory, place))!r}")
    if earlier is not None and read(os.path.join(directory, place, "db.txt")) != earlier:
        raise AssertionError("the earlier db.txt changed")


@case("SAVE into a missing directory fails and creates nothing")
def _():
    with scratch() as directory:
        answers = run([b"CREATE TABLE S ( a INTEGER ) ;", b"SAVE nodir/db ;", b"SAVE a/b/c/db ;"],
                      directory=directory).answers()
        if (not answers[1].endswith(b"Failure to save: the file nodir/db.txt could not be written.\n")
                or not answers[2].endswith(b"Failure to save: the file a/b/c/db.txt could not be written.\n")
                or os.listdir(directory)):
            raise AssertionError(f"answers: {answers!r}; left: {os.listdir(directory)!r}")


def mount(*arguments):
    return shutil.which("mount") is not None and \
        subprocess.run(["mount", *arguments], capture_output=True).returncode == 0


@case("SAVE into a read-only directory, onto a read-only file, fails and leaves the earlier file")
def _():
    with scratch() as directory:
        place = os.path.join(directory, "ro")
        os.mkdir(place)
        write(place, "db.txt", [b"CREATE TABLE Earlier ( a INTEGER ) ;"])
        # Root writes through permission bits, so the directory is made read-only for root too:
        # a read-only bind mount, or failing that the immutable attribute. A writable file in a
        # read-only directory is written in place (save_places.py), so the file is made
        # read-only as well.
        if mount("--bind", place, place):
            try:
                if not mount("-o", "remount,bind,ro", place):
                    raise Skipped("a bind mount cannot be made read-only here")
                unwritable_save(directory, "ro")
            finally:
                subprocess.run(["umount", place], capture_output=True)
        elif shutil.which("chattr") and \
                subprocess.run(["chattr", "+i", os.path.join(place, "db.txt"), place],
                               capture_output=True).returncode == 0:
            unwritable_save(directory, "ro")
        elif os.geteuid() != 0:
            os.chmod(os.path.join(place, "db.txt"), 0o444)
            os.chmod(place, 0o555)
            try:
                unwritable_save(directory, "ro")
            finally:
                os.chmod(place, 0o755)
        else:
            raise Skipped("neither a read-only bind mount nor chattr +i is permitted here")


@case("SAVE onto a full disk fails, leaves the earlier file and no temporary file")
def _():
    with scratch() as directory:
        place = os.path.join(directory, "full")
        os.mkdir(place)
        if not mount("-t", "tmpfs", "-o", "size=1m", "tmpfs", place):
            raise Skipped("mount -t tmpfs is not permitted here")
        try:
            earlier = b"CREATE TABLE Earlier ( a INTEGER ) ;\n"
            with open(os.path.join(place, "db.txt"), "wb") as file:
                file.write(earlier)
            # What is left free is less than the log to save.
            with open(os.path.join(place, "filler"), "wb") as filler:
                with contextlib.suppress(OSError):
                    filler.write(b"f" * (1024 * 1024 - 64 * 1024))
            session = [b"CREATE TABLE S ( a INTEGER , b VARCHAR(64) ) ;"]
            session += [b'INSERT INTO S VALUES FROM ( %d , "%s" ) ;' % (i, b"v" * 60)
                        for i in range(2000)]
            answers = run(session + [b"SAVE full/db ;"], directory=directory).answers()
            if not answers[-1].endswith(b"Failure to save: the file full/db.txt could not be written.\n"):
                raise AssertionError(f"answer: {answers[-1]!r}")
            if read(os.path.join(place, "db.txt")) != earlier:
                raise AssertionError("the earlier db.txt changed")
            if sorted(os.listdir(place)) != ["db.txt", "filler"]:
                raise AssertionError(f"left behind: {sorted(os.listdir(place))!r}")
            # With room again the same SAVE goes through.
            os.unlink(os.path.join(place, "filler"))
            run(session + [b"SAVE full/db ;"], directory=directory)
            if read(os.path.join(place, "db.txt")) != b"".join(l + b"\n" for l in session):
                raise AssertionError("the SAVE with room did not write the log")
        finally:
            subprocess.run(["umount", place], capture_output=True)


finish()
