"""SAVE onto what is not an ordinary file of one's own: FIFOs, devices, sockets and directories,
directly or through symbolic links, are refused and left as they were; a hard-linked file, a file
of another owner and a writable file in a read-only directory are written in place and keep their
inode, owner, mode and links."""

import os
import shutil
import socket
import stat
import subprocess

from hostile import Skipped, case, finish, run, scratch

NOBODY = 65534
SESSION = [b"CREATE TABLE S ( a INTEGER ) ;", b"INSERT INTO S VALUES FROM ( 7 ) ;"]
NEW = b"".join(line + b"\n" for line in SESSION)
EARLIER = b"CREATE TABLE Earlier ( a INTEGER ) ;\n" * 100  # longer than NEW: the tail must go


def failed(name):
    return b"Failure to save: the file " + name + b" could not be written.\n"


def save(directory, name=b"db", wrapper=()):
    """The answer to SAVE NAME ; after SESSION."""
    return run(SESSION + [b"SAVE " + name + b" ;"], directory=directory, wrapper=wrapper).answers()[-1]


def identity(path):
    """What a file is, as far as a SAVE could change it."""
    info = os.lstat(path)
    return (stat.S_IFMT(info.st_mode), info.st_ino, info.st_rdev, info.st_uid, info.st_gid,
            stat.S_IMODE(info.st_mode), info.st_nlink)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


def fifo(directory):
    os.mkfifo(os.path.join(directory, "thing"))
    return os.path.join(directory, "thing")


def unix_socket(directory):
    path = os.path.join(directory, "thing")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.close()  # the socket file stays
    return path


def directory_holding_a_file(directory):
    path = os.path.join(directory, "thing")
    os.mkdir(path)
    write(os.path.join(path, "inside"), b"kept\n")
    return path


def dev_null(_):
    return "/dev/null"


# (what db.txt is, how it is made: returns the path of the thing itself, and how many symbolic
# links lead from db.txt to it)
REFUSED = [
    ("a FIFO", fifo, 0),
    ("a symbolic link to a FIFO", fifo, 1),
    ("two symbolic links to a FIFO", fifo, 2),
    ("a symbolic link to /dev/null", dev_null, 1),
    ("a socket", unix_socket, 0),
    ("a symbolic link to a socket", unix_socket, 1),
    ("a directory", directory_holding_a_file, 0),
    ("a symbolic link to a directory", directory_holding_a_file, 1),
]


@case("SAVE onto a FIFO, a device, a socket or a directory, or a link to one, refuses and "
      "leaves it alone")
def _():
    problems = []
    null_before = identity("/dev/null")
    dev_before = {n for n in os.listdir("/dev") if n.startswith(".relsh-save-")}
    for what, make, links in REFUSED:
        with scratch() as directory:
            thing = make(directory)
            name = thing
            for i in range(links):
                link = os.path.join(directory, f"link{i}")
                os.symlink(name, link)
                name = link
            if name == thing:
                os.rename(thing, os.path.join(directory, "db.txt"))
                thing = os.path.join(directory, "db.txt")
            else:
                os.rename(name, os.path.join(directory, "db.txt"))
            before = identity(thing)
            entries = sorted(os.listdir(directory))
            answer = save(directory)
            if not answer.endswith(failed(b"db.txt")):
                problems.append(f"{what}: answer {answer[-120:]!r}")
            if identity(thing) != before:
                problems.append(f"{what}: it changed")
            if sorted(os.listdir(directory)) != entries:
                problems.append(f"{what}: the directory now holds {sorted(os.listdir(directory))}")
            if stat.S_ISDIR(before[0]) and os.listdir(thing) != ["inside"]:
                problems.append(f"{what}: its entries changed")
    if identity("/dev/null") != null_before or not stat.S_ISCHR(os.stat("/dev/null").st_mode):
        problems.append("/dev/null is no longer the device it was")
    if {n for n in os.listdir("/dev") if n.startswith(".relsh-save-")} != dev_before:
        problems.append("a temporary file was left in /dev")
    if problems:
        raise AssertionError("; ".join(problems))


def as_nobody():
    if os.geteuid() != 0:
        raise Skipped("needs root to run the program as user nobody")
    if not shutil.which("setpriv"):
        raise Skipped("setpriv is missing")
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


def written_in_place(directory, wrapper=()):
    """SAVE db ; writes NEW into db.txt, which stays the same file, with no file left beside it.
    Returns the problems found."""
    path = os.path.join(directory, "db.txt")
    before = identity(path)
    entries = sorted(os.listdir(directory))
    answer = save(directory, wrapper=wrapper)
    problems = []
    if answer.endswith(failed(b"db.txt")):
        problems.append("SAVE failed")
    if read(path) != NEW:
        problems.append(f"db.txt holds {read(path)[:80]!r}")
    if identity(path) != before:
        problems.append(f"db.txt was {before}, is {identity(path)}")
    if sorted(os.listdir(directory)) != entries:
        problems.append(f"the directory now holds {sorted(os.listdir(directory))}")
    return problems


@case("a hard-linked save file is written in place: every name holds the new content")
def _():
    with scratch() as directory:
        write(os.path.join(directory, "db.txt"), EARLIER)
        os.chmod(os.path.join(directory, "db.txt"), 0o604)
        os.link(os.path.join(directory, "db.txt"), os.path.join(directory, "other"))
        problems = written_in_place(directory)
        if read(os.path.join(directory, "other")) != NEW:
            problems.append("the other name kept the earlier content")
        if problems:
            raise AssertionError("; ".join(problems))


@case("root saving over another user's file keeps its owner and mode")
def _():
    if os.geteuid() != 0:
        raise Skipped("needs root")
    with scratch() as directory:
        path = os.path.join(directory, "db.txt")
        write(path, EARLIER)
        os.chown(path, NOBODY, NOBODY)
        os.chmod(path, 0o640)
        problems = written_in_place(directory)
        if problems:
            raise AssertionError("; ".join(problems))


@case("a writable file in a directory one may not write is written in place")
def _():
    wrapper = as_nobody()
    with scratch() as directory:
        path = os.path.join(directory, "db.txt")
        write(path, EARLIER)
        os.chown(path, NOBODY, NOBODY)
        os.chmod(path, 0o644)
        os.chmod(directory, 0o755)  # root's: nobody may enter, not write
        problems = written_in_place(directory, wrapper)
        if problems:
            raise AssertionError("; ".join(problems))


@case("a read-only file, or one in a directory one may not enter, is refused and kept")
def _():
    wrapper = as_nobody()
    problems = []
    for what, file_mode, directory_mode in [("a read-only file of one's own", 0o444, 0o777),
                                            ("a file in a closed directory", 0o666, 0o700)]:
        with scratch() as directory:
            path = os.path.join(directory, "db.txt")
            write(path, EARLIER)
            os.chown(path, NOBODY, NOBODY)
            os.chmod(path, file_mode)
            os.chmod(directory, directory_mode)
            before = identity(path)
            answer = run(SESSION + [b"SAVE " + directory.encode() + b"/db ;"], directory="/",
                         wrapper=wrapper).answers()[-1]
            if not answer.endswith(failed(directory.encode() + b"/db.txt")):
                problems.append(f"{what}: answer {answer[-120:]!r}")
            if read(path) != EARLIER or identity(path) != before:
                problems.append(f"{what}: db.txt changed")
            if os.listdir(directory) != ["db.txt"]:
                problems.append(f"{what}: left {os.listdir(directory)}")
    if problems:
        raise AssertionError("; ".join(problems))


@case("a file written in place is not written while a replay reads it, so a replay cannot feed "
      "itself")
def _():
    # Each replayed SAVE would write the log, one line longer than what the replay has read.
    lines = [b" SAVE a ;", b" SAVE a ;", b"OPEN a ;", b"SHOW Food ;"]
    problems = []
    for what, second_name, owner in [("a hard-linked file", True, None),
                                     ("another user's file", False, NOBODY)]:
        if owner is not None and os.geteuid() != 0:
            print(f"skip {what}: needs root")
            continue
        with scratch() as directory:
            path = os.path.join(directory, "a.txt")
            write(path, b"")
            if second_name:
                os.link(path, os.path.join(directory, "b.txt"))
            if owner is not None:
                os.chown(path, owner, owner)
            answers = run(lines, directory=directory, limit=20).answers()
            if not answers[2].endswith(failed(b"a.txt")) or answers[2].count(b"Command: SAVE") != 1:
                problems.append(f"{what}: the OPEN answered {answers[2][-200:]!r}")
            if read(path) != b" SAVE a ;\n":
                problems.append(f"{what}: a.txt holds {read(path)[:80]!r}")
    if problems:
        raise AssertionError("; ".join(problems))


@case("an ordinary file of one's own is still replaced by rename, keeping its mode")
def _():
    with scratch() as directory:
        path = os.path.join(directory, "db.txt")
        write(path, EARLIER)
        os.chmod(path, 0o640)
        before = os.stat(path)
        save(directory)
        after = os.stat(path)
        if read(path) != NEW or stat.S_IMODE(after.st_mode) != 0o640 or after.st_nlink != 1:
            raise AssertionError(f"db.txt: {read(path)[:80]!r}, mode {after.st_mode:o}")
        if after.st_ino == before.st_ino:
            raise AssertionError("db.txt was written in place, not replaced whole")
        if os.listdir(directory) != ["db.txt"]:
            raise AssertionError(f"left {os.listdir(directory)}")


finish()
