"""Writes a run's standard output with each line of input shown where the program read it, so
that a transcript reads like the session at a terminal.

    echo_statements.py INPUT OUTPUT

The program prints one prompt before each line it reads and reads its input one line at a time,
splitting only at line feeds; a last line without one is read too. So the line read at the Nth
prompt is the Nth line of input, and it is written, with a line feed, right after that prompt.
Nothing follows the prompt at the end of input, and lines after the last prompt (after EXIT, or
an error that ends the run) were never read and are not shown. Lines read by OPEN come with no
prompt and are not shown. A prompt with no line left to read means the program printed the
prompt's text for another reason: the transcript could not be lined up, and the exit status is 1.
"""

import sys

PROMPT = b"Enter DBMS Commands: "


def lines_read(data):
    lines = data.split(b"\n")
    return lines[:-1] if data.endswith(b"\n") or not data else lines


def main():
    with open(sys.argv[1], "rb") as source:
        lines = lines_read(source.read())
    with open(sys.argv[2], "rb") as output:
        printed = output.read()
    pieces = printed.split(PROMPT)
    prompts = len(pieces) - 1
    if prompts > len(lines) + 1:
        sys.stderr.write(f"{prompts} prompts for {len(lines)} lines of input\n")
        return 1
    shown = [pieces[0]]
    for line, after in zip(lines + [None], pieces[1:]):
        shown.append(PROMPT if line is None else PROMPT + line + b"\n")
        shown.append(after)
    sys.stdout.buffer.write(b"".join(shown))
    return 0


if __name__ == "__main__":
    sys.exit(main())
