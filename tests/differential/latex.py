#!/usr/bin/env python3
"""What LATEX and --latex write compiles with pdflatex, in a document without a package.

The queries of the fixed case of engines.py, of a case of what a default document cannot set
and of a few random sessions are written by relsh's LATEX statement, one display each, into
one document, which pdflatex must compile without an error: every name and value is escaped,
every group closed. `relsh --latex` writes each case's save file as a document of its own,
which must compile too, with a numbered formula for each of its assignments.

    python3 latex.py RELSH --pdflatex PROGRAM [--seed N] [--cases N]
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing of a run is left in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import difftest  # noqa: E402
import engines  # noqa: E402
import sessions  # noqa: E402


# Text that a default document cannot set as it is: a double quote (\textquotedbl needs the T1
# encoding), a C1 control (CSI), CJK text, an emoji, and LaTeX's own special characters.
AWKWARD_LINES = [
    'CREATE TABLE \u732b ( "q" VARCHAR(40) , n_1 INTEGER ) ;',
    'INSERT INTO \u732b VALUES FROM ( "say"hi"" , 1 ) ;',
    'INSERT INTO \u732b VALUES FROM ( "\u009b31m\u732b\U0001f600\u00e9~^\\" , 2 ) ;',
    'Q1 <- select ( "q" == "say"hi"" || n_1 > "1" ) \u732b ;',
    'Q2 <- select ( "q" == "\u009b31m\u732b\U0001f600\u00e9~^\\" ) \u732b ;',
    "Q3 <- \u732b + Food ;",
    "Q4 <- project ( n_1 ) ( \u732b - \u732b ) ;",
]
AWKWARD = engines.Case("".join(line + "\n" for line in AWKWARD_LINES), [],
                       [(line.split()[0], line.split(" <- ", 1)[1].removesuffix(" ;"))
                        for line in AWKWARD_LINES if " <- " in line])


def compiles(pdflatex, directory, name, text):
    """None when pdflatex compiles `text` as NAME.tex, else the end of its log."""
    with open(os.path.join(directory, name + ".tex"), "w") as f:
        f.write(text)
    run = subprocess.run([pdflatex, "-interaction=nonstopmode", "-halt-on-error", name + ".tex"],
                         capture_output=True, cwd=directory, timeout=120)
    if run.returncode == 0 and os.path.exists(os.path.join(directory, name + ".pdf")):
        return None
    return run.stdout.decode(errors="replace")[-3000:]


def document(program, case, directory):
    """What `relsh --latex` writes of the case's file, with one formula an assignment."""
    with open(os.path.join(directory, "case.txt"), "w") as f:
        f.write(case.text)
    run = subprocess.run([program, "--latex", "case.txt"], capture_output=True, cwd=directory,
                         timeout=120, check=True)
    text = run.stdout.decode()
    assignments = sum(" <- " in line for line in case.text.splitlines())
    assert text.count("\\begin{equation}") == assignments, (assignments, text)
    return text


def formulas(program, case, directory):
    with open(os.path.join(directory, "case.txt"), "w") as f:
        f.write(case.text)
    lines = ["OPEN case ;"] + [f"LATEX {query} ;" for _, query in case.queries]
    run = subprocess.run([program, "-x"], input="".join(l + "\n" for l in lines).encode(),
                         capture_output=True, cwd=directory, timeout=120, check=True)
    answers = run.stdout.decode().split(difftest.PROMPT)[2:-1]
    assert len(answers) == len(case.queries), answers
    for answer in answers:
        first, *comments = answer.splitlines()
        assert first.startswith("$") and first.endswith("$"), answer
        assert all(line.startswith("% ") for line in comments), answer
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("relsh")
    parser.add_argument("--pdflatex", default="pdflatex")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--cases", type=int, default=20)
    args = parser.parse_args()
    program = os.path.abspath(args.relsh)
    cases = [engines.QUIRK_CASE, AWKWARD]
    cases += [engines.generated(sessions.session(args.seed, i)) for i in range(args.cases)]
    with tempfile.TemporaryDirectory(prefix="relsh-latex-") as directory:
        body = [f"\\noindent {formula}\n\\medskip\n" for case in cases
                for formula in formulas(program, case, directory)]
        failed = compiles(args.pdflatex, directory, "all", "\\documentclass{article}\n"
                          "\\begin{document}\n" + "".join(body) + "\\end{document}\n")
        if failed:
            print(f"pdflatex fails on relsh's LaTeX:\n{failed}")
            return 1
        for number, case in enumerate(cases):
            failed = compiles(args.pdflatex, directory, f"case{number}",
                              document(program, case, directory))
            if failed:
                print(f"pdflatex fails on relsh --latex of case {number}:\n{failed}")
                return 1
    print(f"{len(body)} formulas and {len(cases)} documents compile")
    return 0


if __name__ == "__main__":
    sys.exit(main())
