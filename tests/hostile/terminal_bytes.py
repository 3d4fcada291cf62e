"""What a file's bytes and a person's keys do at a terminal: control characters in values and
names are shown, never obeyed, in every display mode, in hints and in HELP, while a piped run
passes every byte on as it stands; the pager's commands run with the signals at their defaults;
keys typed ahead are read as they were typed, a Ctrl-D while a statement runs and what follows
EXIT too."""

import fcntl
import os
import pty
import select
import shlex
import struct
import termios
import time

from hostile import PROGRAM, CaseFailure, Terminal, case, finish, run, scratch

# A title set, the clipboard filled through OSC 52, the screen cleared, a bell, a DEL, and CSI
# as a C1 control (U+009B in UTF-8) and as a byte of its own.
ATTACKS = [b"\x1b]0;owned\x07", b"\x1b]52;c;b3duZWQ=\x07", b"\x1b[2J", b"\x07", b"\x7f",
           b"\xc2\x9b2J", b"\x9b2J"]
SHOWN = [b"^[]0;owned^G", b"^[]52;c;b3duZWQ=^G", b"^[[2J", b"^G", b"^?", b"<U+009B>2J",
         b"<9B>2J"]
# LaTeX writes every control as a code of its own, a C1 control and a byte that is no UTF-8
# as these.
LATEX_SHOWN = [b"\\texttt{U+009B}2J", b"\\texttt{0x9B}2J"]
NAME = b"Evil\x1b[8m"  # hides what follows
FILE = [b"CREATE TABLE " + NAME + b" ( Col\x1b]0;x\x07 VARCHAR(40) , n INTEGER ) PRIMARY KEY ( n ) ;"]
FILE += [b'INSERT INTO ' + NAME + b' VALUES FROM ( "v' + attack + b'" , %d ) ;' % k
         for k, attack in enumerate(ATTACKS)]
# The hint for a name not stored names it.
FILE += [b"SHOW Gone\x1b[2J ;"]
MODES = [b"COLUMNS", b"TABLE", b"MARKDOWN", b"CSV", b"LATEX"]


def sized(terminal, rows=50, columns=200):
    fcntl.ioctl(terminal.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def said(terminal, line):
    """What the program answers to a line typed."""
    os.write(terminal.fd, line + b"\n")
    return terminal.answer()


def raw_controls(answer):
    """The attacks that reached the terminal as they stand."""
    return [attack for attack in ATTACKS + [NAME, b"Gone\x1b["] if attack in answer]


def session_at_terminal(directory):
    with open(os.path.join(directory, "evil.txt"), "wb") as file:
        file.write(b"".join(line + b"\n" for line in FILE))
    # Typed at a terminal, ESC would be a key: the name is read from a file.
    with open(os.path.join(directory, "show.txt"), "wb") as file:
        file.write(b"SHOW " + NAME + b" ;\n")
    return Terminal(directory, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PAGER": "cat"})


@case("control characters of values and names are shown at a terminal in every mode, "
      "in hints and in HELP")
def _():
    with scratch() as directory:
        terminal = session_at_terminal(directory)
        try:
            sized(terminal)
            answers = {b"the replay's hints": said(terminal, b"OPEN evil ;")}
            for mode in MODES:
                said(terminal, b"MODE " + mode + b" ;")
                answers[mode] = said(terminal, b"OPEN show ;")
            answers[b"HELP"] = said(terminal, b"HELP ;")
            # Taller than the window: through the pager, here cat, which passes all it gets.
            sized(terminal, rows=5)
            said(terminal, b"MODE TABLE ;")
            answers[b"the pager"] = said(terminal, b"OPEN show ;")
        finally:
            terminal.close()
    for what, answer in answers.items():
        if raw_controls(answer):
            raise CaseFailure(f"{what.decode()} shows {raw_controls(answer)!r} as they stand")
    for what, form in [(b"the replay's hints", b"Gone^[[2J"), (b"HELP", b"Evil^[[8m"),
                       (b"the pager", b"v^[[2J ")] + \
            [(mode, shown) for mode in MODES
             for shown in (LATEX_SHOWN if mode == b"LATEX" else SHOWN)]:
        if form not in answers[what]:
            raise CaseFailure(f"{what.decode()} lacks {form!r}: {answers[what][-600:]!r}")


@case("a piped run passes every byte of values and names on as it stands")
def _():
    with scratch() as directory:
        with open(os.path.join(directory, "evil.txt"), "wb") as file:
            file.write(b"".join(line + b"\n" for line in FILE))
        result = run([b"OPEN evil ;", b"SHOW " + NAME + b" ;"], directory=directory)
        missing = [a for a in ATTACKS + [NAME] if a not in result.answers()[-1]]
        if missing:
            raise CaseFailure(f"{missing!r} did not reach the output as they stand")


def leaves_within(terminal, seconds):
    """What the terminal shows until the program ends, which must be within `seconds`."""
    seen, deadline = b"", time.monotonic() + seconds
    while True:
        ready, _, _ = select.select([terminal.fd], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            raise CaseFailure(f"still running after {seconds} s; the screen ends {seen[-300:]!r}")
        try:
            chunk = os.read(terminal.fd, 1 << 16)
        except OSError:  # the program has ended and closed the terminal
            return seen
        if not chunk:
            return seen
        seen += chunk


@case("a pager whose pipeline is cut short says nothing of a broken pipe")
def _():
    with scratch() as directory:
        # yes writes until head has gone: with SIGPIPE ignored it complains of the broken pipe.
        terminal = Terminal(directory, {"PAGER": "yes | head -n 1"})
        try:
            sized(terminal, rows=5)
            said(terminal, b"MODE TABLE ;")
            shown = said(terminal, b"SHOW ( Food * MoarFood ) ;")
        finally:
            terminal.close()
        if b"Broken pipe" in shown or b"y\r\n" not in shown:
            raise CaseFailure(f"the pager's run shows {shown[-300:]!r}")


@case("a Ctrl-D typed while a statement runs is read as soon as it ends")
def _():
    with scratch() as directory:
        terminal = Terminal(directory)
        try:
            said(terminal, b"Three <- project ( Breakfast ) Food ;")
            expression = b"Three"
            for _ in range(6):
                expression = b"Three * ( " + expression + b" )"
            # 3^7 tuples to show, more than the terminal holds while nobody reads it: the
            # statement runs until the screen is read below, after the Ctrl-D.
            os.write(terminal.fd, b"SHOW ( " + expression + b" ) ;\n")
            time.sleep(0.5)
            os.write(terminal.fd, b"\x04")
            # The first Ctrl-D with unsaved work warns; the second leaves.
            seen, deadline = b"", time.monotonic() + 30
            while b"would be lost" not in seen:
                ready, _, _ = select.select([terminal.fd], [], [], 1)
                if time.monotonic() > deadline:
                    raise CaseFailure(f"the Ctrl-D typed ahead was not read: {seen[-300:]!r}")
                seen += os.read(terminal.fd, 1 << 16) if ready else b""
            os.write(terminal.fd, b"\x04")
            leaves_within(terminal, 20)
        finally:
            terminal.close()


@case("what is typed after EXIT ; reaches the program the shell runs next")
def _():
    with scratch() as directory:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            command = shlex.quote(PROGRAM) + "; head -c 5; echo ' read by head'"
            os.execve("/bin/sh", ["sh", "-c", command], {**os.environ, "HOME": directory})
        terminal = Terminal.__new__(Terminal)  # the shell's terminal, read as a run's is
        terminal.pid, terminal.fd = pid, fd
        terminal.answer()
        os.write(fd, b"EXIT ;\nnext\n")
        try:
            shown = leaves_within(terminal, 20)
        finally:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            os.close(fd)
        if b"next read by head" not in shown.replace(b"\r", b"").replace(b"\n", b""):
            raise CaseFailure(f"the keys typed ahead were lost: {shown[-200:]!r}")


finish()
