#!/usr/bin/env python3
"""What LATEX writes compiles with pdflatex.

The queries of the fixed case of engines.py and of a few random sessions are written by relsh's
LATEX statement, one display each, into one document, which pdflatex must compile without an
error: every name and value is escaped, every group closed.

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


def formulas(program, case, directory):
    with open(os.path.join(directory, "case.txt"), "w") as f:
        f.write(case.text)
    lines = ["OPEN case ;"] + [f"LATEX {query} ;" for _, query in case.queries]
    run = subprocess.run([program, "-x"], input="".join(l + "\n" for l in lines).encode(),
                         capture_output=True, cwd=directory, timeout=120, check=True)
    answers = run.stdout.decode().split(difftest.PROMPT)[2:-1]
    assert len(answers) == len(case.queries), answers
    for answer in answers:
        assert answer.startswith("$") and answer.endswith("$\n"), answer
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("relsh")
    parser.add_argument("--pdflatex", default="pdflatex")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--cases", type=int, default=20)
    args = parser.parse_args()
    program = os.path.abspath(args.relsh)
    cases = [engines.QUIRK_CASE]
    cases += [engines.generated(sessions.session(args.seed, i)) for i in range(args.cases)]
    with tempfile.TemporaryDirectory(prefix="relsh-latex-") as directory:
        body = [f"\\noindent {formula}\n\\medskip\n" for case in cases
                for formula in formulas(program, case, directory)]
        with open(os.path.join(directory, "all.tex"), "w") as f:
            f.write("\\documentclass{article}\n\\begin{document}\n" + "".join(body) +
                    "\\end{document}\n")
        run = subprocess.run([args.pdflatex, "-interaction=nonstopmode", "-halt-on-error",
                              "all.tex"], capture_output=True, cwd=directory, timeout=120)
        log = run.stdout.decode(errors="replace")
        if run.returncode != 0 or not os.path.exists(os.path.join(directory, "all.pdf")):
            print(f"pdflatex fails on relsh's LaTeX:\n{log[-3000:]}")
            return 1
    print(f"{len(body)} formulas compile")
    return 0


if __name__ == "__main__":
    sys.exit(main())
