"""The command line of relsh: what each option does to a run, what it refuses, and that the
run it starts reads the right input. Usage: command_line.py PROGRAM [GROUP...]"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = os.path.abspath(sys.argv[1])
PROMPT = b"Enter DBMS Commands: "
# What every run prints before its first prompt: the demonstration cross product.
STARTUP = subprocess.run([PROGRAM], input=b"", capture_output=True,
                         check=True).stdout.removesuffix(PROMPT)


def run(*arguments, stdin=b"", cwd=None):
    """Runs the program with ARGUMENTS, STDIN piped in, in a scratch directory of its own
    unless CWD is given."""
    with tempfile.TemporaryDirectory(prefix="relsh-cli-") as scratch:
        return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True,
                              cwd=cwd or scratch, timeout=60,
                              env={**os.environ, "RELSH_HISTORY": ""})


class Refusals(unittest.TestCase):
    """A command line that cannot be read ends the run at once: one line on standard error
    naming what is wrong and --help, status 2, nothing read or printed."""

    def test_each_refusal_is_one_line_naming_the_option(self):
        for arguments, named in [
            (["--bogus"], "--bogus"),
            (["-q"], "-q"),
            (["-x", "--nope=3", "file"], "--nope"),
            (["-x", "file"], "file"),
            (["-c"], "-c"),
            (["--extended=1"], "--extended"),
        ]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, stdin=b"SAVE out ;\n")
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(f"'{named}'", lines[0])
                self.assertIn("--help", lines[0])


class Answers(unittest.TestCase):
    """--help and --version answer on standard output and end with status 0."""

    def test_help_lists_the_options_and_ends(self):
        for flag in ["-h", "--help", "-xh"]:
            with self.subTest(flag=flag):
                result = run(flag, "--bogus", stdin=b"show x ;\n")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                text = result.stdout.decode()
                self.assertTrue(text.startswith("Usage: relsh [OPTION]..."), text)
                for option in ["-c TEXT", "--extended", "--help", "--version"]:
                    self.assertIn(option, text)
                self.assertNotIn(PROMPT.decode(), text)

    def test_version_is_one_line(self):
        result = run("--version")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout.decode(), r"^relsh \d+\.\d+\.\d+\n$")


class Runs(unittest.TestCase):
    """The runs the options start."""

    def test_command_text_runs_its_lines_and_never_reads_standard_input(self):
        result = run("-c", "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 7 ) ;\n"
                     "SAVE t ;\nSHOW T ;", stdin=b"show T ;\n")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertTrue(result.stdout.startswith(STARTUP))
        rest = result.stdout[len(STARTUP):]
        self.assertNotIn(PROMPT, rest)
        self.assertEqual(rest.count(b"Command: "), 4)
        self.assertIn(b"INTEGER\n\n7\n", rest)

    def test_command_text_ends_like_a_script(self):
        for text, status in [("EXIT ;\nSHOW Food ;", 0), ("show Food ;\nSHOW Food ;", 1),
                             ("", 0)]:
            with self.subTest(text=text):
                result = run("-c", text)
                self.assertEqual(result.returncode, status)
                self.assertNotIn(b"Command: SHOW", result.stdout)

    def test_extended_takes_the_terminals_own_statements_when_piped(self):
        plain = run(stdin=b"HELP ;\nSHOW Food ;\n")
        self.assertEqual(plain.returncode, 1)
        self.assertIn(b"Not a valid command or query.\n", plain.stdout)
        for arguments in [["-x"], ["--extended"]]:
            with self.subTest(arguments=arguments):
                extended = run(*arguments, stdin=b"HELP ;\nSHOW Food ;\n")
                self.assertEqual(extended.returncode, 0)
                self.assertIn(b"Stored relations:\n  Food, 3 tuples", extended.stdout)
                self.assertIn(b"Command: SHOW", extended.stdout)
                self.assertNotIn(b"Not a valid command", extended.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])
