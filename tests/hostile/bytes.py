"""Every byte value inside names, values and save-file names, and lines that end in CR LF."""

import os
import shutil
import tempfile

from hostile import FOOD, case, display, finish, run

# White space separates tokens and a line feed ends the line, so these never stand inside one.
SEPARATORS = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}
INSIDE = [b for b in range(256) if b not in SEPARATORS]


@case("bytes 0x00 to 0xFF inside relation names, column names and literals")
def _():
    session = []
    for b in INSIDE:
        byte = bytes([b])
        name, column, value = b"T" + byte + b"x", b"c" + byte + b"d", b"v" + byte + b"w"
        session += [b"CREATE TABLE " + name + b" ( " + column + b" VARCHAR(8) ) ;",
                    b'INSERT INTO ' + name + b' VALUES FROM ( "' + value + b'" ) ;',
                    b'S' + byte + b' <- select ( ' + column + b' == "' + value + b'" ) ' + name + b" ;",
                    b"SHOW S" + byte + b" ;"]
    answers = run(session).answers()
    for i, b in enumerate(INSIDE):
        byte = bytes([b])
        shown = display(b"S" + byte, (b"c" + byte + b"d", b"VARCHAR(8)", [b"v" + byte + b"w"]))
        if shown not in answers[4 * i + 3]:
            raise AssertionError(f"byte {b:#04x}: {answers[4 * i + 3][-300:]!r}")


@case("white-space bytes other than the blank separate tokens like it")
def _():
    for separator in (b"\t", b"\x0b", b"\x0c", b"\r"):
        answers = run([separator.join([b"SHOW", b"Food", b";"]) + separator]).answers()
        if FOOD not in answers[0]:
            raise AssertionError(f"{separator!r}: {answers[0][-200:]!r}")


@case("every byte in a SAVE and OPEN name: a NUL or a slash fails, the rest round-trips")
def _():
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        session = [b"CREATE TABLE Saved ( a INTEGER ) ;"]
        for b in INSIDE:
            session.append(b"SAVE n" + bytes([b]) + b" ;")
        answers = run(session, directory=directory).answers()
        for i, b in enumerate(INSIDE):
            name = b"n" + bytes([b]) + b".txt"
            failed = b"Failure to save: the file " + name + b" could not be written.\n"
            if b in (0x00, ord("/")):
                if not answers[1 + i].endswith(failed):
                    raise AssertionError(f"SAVE of byte {b:#04x}: {answers[1 + i]!r}")
                continue
            with open(os.path.join(directory.encode(), name), "rb") as saved:
                if saved.read() != session[0] + b"\n":
                    raise AssertionError(f"file {name!r} does not hold the CREATE line")
        left = sorted(os.listdir(directory.encode()))
        if len(left) != len(INSIDE) - 2 or b"n" in left:
            raise AssertionError(f"files left: {left!r}")
        # A file named as the NUL would cut the name short must not be what OPEN reads.
        with open(os.path.join(directory, "n"), "wb") as decoy:
            decoy.write(b"CREATE TABLE Decoy ( a INTEGER ) ;\n")
        opened = [b"OPEN n" + bytes([b]) + b" ;" for b in INSIDE] + [b"SHOW Decoy ;"]
        answers = run(opened, directory=directory).answers()
        for i, b in enumerate(INSIDE):
            replayed = b"Command: CREATE" in answers[i]
            if replayed == (b in (0x00, ord("/"))):
                raise AssertionError(f"OPEN of byte {b:#04x}: {answers[i]!r}")
        if b"\nDecoy\n" in answers[-1]:
            raise AssertionError("OPEN replayed the file the name would be cut short to")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


@case("a value holding every byte but the separators survives SAVE and OPEN")
def _():
    value = bytes(b for b in INSIDE if b != ord('"'))
    session = [b"CREATE TABLE Bytes ( v VARCHAR(255) ) ;",
               b'INSERT INTO Bytes VALUES FROM ( "' + value + b'" ) ;']
    shown = display(b"Bytes", (b"v", b"VARCHAR(255)", [value]))
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        run(session + [b"SAVE bytes ;"], directory=directory)
        run([b"OPEN bytes ;", b"SHOW Bytes ;"], directory=directory).expect(shown)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


@case("a session with CR LF line ends answers as with LF, and its save file keeps the CRs")
def _():
    session = [b"CREATE TABLE P ( n VARCHAR(8) , a INTEGER ) PRIMARY KEY ( n ) ;",
               b'INSERT INTO P VALUES FROM ( "Rex" , 3 ) ;',
               b'INSERT INTO P VALUES FROM ( "Tom" , 5 ) ;',
               b'Q <- select ( a > "4" || n == "Rex" ) P ;',
               b"SHOW Q ;",
               b"SAVE p ;"]
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        lf = run(session).stdout
        crlf = run([line + b"\r" for line in session], directory=directory).stdout
        if crlf != lf:
            raise AssertionError("the answers differ")
        with open(os.path.join(directory, "p.txt"), "rb") as saved:
            if saved.read() != b"".join(line + b"\r\n" for line in session[:4]):
                raise AssertionError("p.txt does not hold the lines with their CRs")
        replayed = run([b"OPEN p ;\r", b"SHOW Q ;\r"], directory=directory)
        if replayed.answers()[1] != lf.split(b"Enter DBMS Commands: ")[5]:
            raise AssertionError("Q differs after OPEN of the CR LF save file")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


finish()
