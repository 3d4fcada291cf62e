"""The command line of relsh: what each option does to a run, what it refuses, and that the
run it starts reads the right input. Usage: command_line.py PROGRAM [GROUP...]"""

import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = os.path.abspath(sys.argv[1])
PROMPT = b"Enter DBMS Commands: "
#What every run prints before its first prompt : the demonstration cross product.
STARTUP = subprocess.run([PROGRAM], input=b"", capture_output=True,
                         check=True).stdout.removesuffix(PROMPT)


def run(*arguments, stdin=b"", cwd=None, files=None, env=None):
    """Runs the program with ARGUMENTS, STDIN piped in, in a scratch directory of its own
    unless CWD is given, holding FILES (name: text) first, with ENV added to the environment."""
    with tempfile.TemporaryDirectory(prefix="relsh-cli-") as scratch:
        where = cwd or scratch
        for name, text in (files or {}).items():
            with open(os.path.join(where, name), "w", encoding="utf-8") as file:
                file.write(text)
        return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True,
                              cwd=where, timeout=60,
                              env={**os.environ, "RELSH_HISTORY": "", **(env or {})})

#Values that CSV must quote, or that a careless writer would split; none holds a blank, as no
#token does.
AWKWARD = [["plain", "1"], ["a,b", "-2"], ['say"hi"', "3"], ['"', "40"], ["caf\u00e9\u732b", "5"],
           [",,", "6"]]


def awkward_script():
    lines = ["CREATE TABLE A ( text VARCHAR(30) , n INTEGER ) ;"]
    lines += [f'INSERT INTO A VALUES FROM ( "{text}" , {n} ) ;' for text, n in AWKWARD]
    return lines


class Refusals(unittest.TestCase):
    """A command line that cannot be read ends the run at once: one line on standard error
    naming what is wrong and --help, status 2, nothing read or printed."""

    def test_each_refusal_is_one_line_naming_the_option(self):
        for arguments, named in [
            (["--bogus"], "--bogus"),
            (["-q"], "-q"),
            (["-x", "--nope=3", "file"], "--nope"),
            (["-c"], "-c"),
            (["--extended=1"], "--extended"),
            (["--sql"], "--sql"),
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
                self.assertTrue(text.startswith("Usage: relsh [OPTION]... [FILE]...\n"), text)
                for option in ["-c TEXT", "--extended", "--help", "--version"]:
                    self.assertIn(option, text)
                self.assertNotIn(PROMPT.decode(), text)

    def test_version_is_one_line(self):
        for flag in ["--version", "--vers"]:  # a long name cut to a prefix of its own
            with self.subTest(flag=flag):
                result = run(flag)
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

    def test_quiet_csv_is_the_results_alone_and_reads_back(self):
        script = awkward_script() + ["SHOW A ;", "B <- select ( n > \"2\" && n < \"41\" ) A ;",
                                     "SHOW B ;"]
        result = run("--quiet", "--mode", "csv", stdin="\n".join(script).encode() + b"\n")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        records = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
        header = ["text", "n"]
        kept = [row for row in AWKWARD if 2 < int(row[1]) < 41]
        self.assertEqual(records, [header, *AWKWARD, header, *kept])

    def test_options_after_files_and_cut_long_names_are_read(self):
        files = {"make.txt": "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 1 ) ;\n"}
        for environment in [{}, {"POSIXLY_CORRECT": "1"}]:
            with self.subTest(environment=environment):
                result = run("make.txt", "--qui", "--mo", "csv", stdin=b"SHOW T ;\n",
                             files=files, env=environment)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, b"a\r\n1\r\n")

    def test_csv_with_the_trace_still_reads_back_its_rows(self):
        result = run("--mode=CSV", stdin="\n".join(awkward_script() + ["SHOW A ;"]).encode())
        self.assertEqual(result.returncode, 0)
        records = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
        start = records.index(["text", "n"])
        self.assertEqual(records[start + 1:start + 1 + len(AWKWARD)], AWKWARD)

    def test_quiet_leaves_out_prompt_echo_trace_and_start_up(self):
        script = b'S <- select ( Lunch == "Pizza" && Dinner == "Ribs" ) Food ;\nSHOW S ;\n'
        quiet = run("--quiet", stdin=script)
        self.assertEqual(quiet.returncode, 0)
        self.assertEqual(quiet.stdout.decode(),
                         "--------------------------\nS\n"
                         "-------------\nBreakfast\nVARCHAR(20)\n\nBiscuits\n-------------\n"
                         "-------------\nLunch\nVARCHAR(20)\n\nPizza\n-------------\n"
                         "-------------\nDinner\nVARCHAR(20)\n\nRibs\n-------------\n"
                         "--------------------------\n")

    def test_timer_follows_each_statement(self):
        result = run("--timer", "--quiet", stdin=b"SHOW Food ;\nX <- Food * Food ;\n")
        times = [line for line in result.stdout.decode().splitlines() if line.startswith("Time: ")]
        self.assertEqual(len(times), 2, result.stdout)
        for line in times:
            self.assertRegex(line, r"^Time: \d+\.\d{3} (ms|s)$")

    def test_files_are_replayed_in_order_then_standard_input(self):
        files = {"make.txt": "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 1 ) ;\n",
                 "more": "INSERT INTO T VALUES FROM ( 2 ) ;"}
        with tempfile.TemporaryDirectory(prefix="relsh-cli-") as work:
            result = run("--quiet", "--mode", "csv", "make.txt", "more",
                         stdin=b"SHOW T ;\nSAVE all ;\n", files=files, cwd=work)
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertEqual(result.stdout, b"a\r\n1\r\n2\r\n")
#The FILEs are of the database's statements: SAVE writes them.
            with open(os.path.join(work, "all.txt"), encoding="utf-8") as saved:
                self.assertEqual(saved.read(), files["make.txt"] + files["more"] + "\n")
#A FILE ends the run, or not, as the same statements would from standard input.
        for arguments, status, says in [
            (["missing", "more"], 0, b"Failure to open: the file missing could not be read.\n"),
            (["fatal.txt", "more"], 1, b"Not a valid command or query.\n"),
            (["exit.txt", "more"], 0, b""),
        ]:
            with self.subTest(arguments=arguments):
                result = run("--quiet", *arguments, "-c", "SHOW T ;",
                             files={"fatal.txt": "CREATE TABLE T ( a INTEGER ) ;\nshow T ;\n",
                                    "exit.txt": "CREATE TABLE T ( a INTEGER ) ;\nEXIT ;\n",
                                    "more": "CREATE TABLE T ( a INTEGER ) ;\n"})
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stdout.startswith(says), True, result.stdout)
                self.assertEqual(b"INTEGER" in result.stdout, status == 0 and says != b"",
                                 result.stdout)

    def test_extended_takes_the_terminals_own_statements_when_piped(self):
        result = run("-x", stdin=b"MODE TABLE ;\nTRACE OFF ;\nSHOW MoarFood ;\nMODE ;\n"
                     b"MODE box ;\nTRACE maybe ;\nSHOW MoarFood ;\n")
        self.assertEqual(result.returncode, 0)
        rest = result.stdout[len(STARTUP):].decode()
        self.assertIn(PROMPT.decode() + "\nMoarFood\n", rest)  # the table starts a line
        self.assertIn("2 tuples\n", rest)
        self.assertIn("The display mode is TABLE;", rest)
        self.assertIn("Failure to set: box is no display mode; the modes are columns, table, "
                      "markdown, csv or latex.\n", rest)
        self.assertIn("Failure to set: the form is TRACE ON ; or TRACE FULL ; or TRACE OFF ;.\n", rest)
        self.assertNotIn("Command: SHOW", rest)

    def test_extended_takes_help_when_piped(self):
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


TRANSCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "transcripts")

#A script a careful user writes : every statement well formed.
WELL_FORMED = [
    "CREATE TABLE Students ( Sid INTEGER , Name VARCHAR(10) , City VARCHAR(10) ) "
    "PRIMARY KEY ( Sid ) ;",
    'INSERT INTO Students VALUES FROM ( 1 , "Ann" , "Oslo" ) ;',
    'INSERT INTO Students VALUES FROM ( -2147483648 , "Bob" , "Rome" ) ;',
    'INSERT INTO Students VALUES FROM ( 2147483647 , "Cat" , "Oslo" ) ;',
    'Oslo <- select ( City == "Oslo" && Sid > "0" ) Students ;',
    "Names <- project ( Name ) Students ;",
    "Both <- Oslo + Students ;",
    "Rest <- Students - Oslo ;",
    "Pairs <- rename ( a , b , c ) Oslo ;",
    "Wide <- Oslo * MoarFood ;",
    "INSERT INTO Oslo VALUES FROM RELATION select ( Sid == \"1\" ) Students ;",
    "SHOW Both ;",
    "SHOW ( Rest + Oslo ) ;",
    "UPDATE Students SET ( Name = \"B\" ) WHERE Sid == 1 ;",
    "CLOSE Wide ;",
    "SAVE school ;",
]

#Each mistake strict refuses, beside the well - formed statements : the line and what its refusal
#on standard error names.
MISTAKES = [
    ('A <- select ( City = "Oslo" ) Students ;', "= is no comparison operator"),
    ("B <- select ( City == Oslo ) Students ;", "Oslo is neither a column nor a quoted value"),
    ("C <- select ( City == 'Oslo' ) Students ;", "'Oslo' is neither a column"),
    ('D <- select ( City=="Oslo" ) Students ;', "write City == \"Oslo\""),
    ('E <- select ( Town == "Oslo" ) Students ;', "Students has no column Town"),
    ("F <- Studnets + Students ;", "no relation named Studnets is stored"),
    ("CREATE TABLE Students ( Sid INTEGER ) ;", "a relation named Students was stored already"),
    ('INSERT INTO Students VALUES FROM ( 12abc , "Dan" , "Oslo" ) ;', "12abc is no 32-bit integer"),
    ('INSERT INTO Students VALUES FROM ( 1, "Eve" , "Oslo" ) ;', "write ( 1 , \"Eve\""),
    ('INSERT INTO Students VALUES FROM ( 99999999999 , "Fay" , "Oslo" ) ;',
     "99999999999 is no 32-bit integer"),
    ("G <- Students + Food ;", "the columns differ"),
    ("H <- rename ( a , b ) Students ;", "rename gives 2 names but Students has 3 columns"),
#Failures of their own that a hint explains, fatal ones too : refused, and the run goes on.
    ("show Students ;", "command words are upper case: write SHOW, not show"),
    ("SHOW Students;", "the final ; is a token of its own"),
    ('INSERT INTO Students VALUES FROM ( "5" , "Gus" , "Oslo" ) ;', "column Sid is INTEGER"),
    ('I <- select ( Name < "B" ) Students ;', "< compares INTEGER columns only"),
]


def script(lines):
    return ("\n".join(lines) + "\n").encode()


class Scripts(unittest.TestCase):
    """--strict refuses what the hints call a mistake, with its line on standard error, and
    changes nothing else; -W tells the hints on standard error and changes nothing else."""

    def test_strict_refuses_each_mistake_with_its_line_and_saves_none(self):
#Each mistake just before the SAVE, so that a mistake kept would be saved.
        for mistake, named in MISTAKES:
            with self.subTest(mistake=mistake), tempfile.TemporaryDirectory() as work:
                lines = WELL_FORMED[:-1] + [mistake, WELL_FORMED[-1]]
                result = run("--strict", "--quiet", stdin=script(lines), cwd=work)
                self.assertEqual(result.returncode, 1)
                refusals = result.stderr.decode().splitlines()
                self.assertEqual(len(refusals), 1, refusals)
                self.assertTrue(refusals[0].startswith(f"relsh: line {len(lines) - 1}: refused: "),
                                refusals)
                self.assertIn(named, refusals[0])
                with open(os.path.join(work, "school.txt"), encoding="utf-8") as saved:
                    self.assertEqual(saved.read(), "".join(
                        line + "\n" for line in WELL_FORMED[:-1]
                        if not line.startswith(("SHOW", "CLOSE"))))

    def test_strict_refuses_every_mistake_of_a_script_each_with_its_line(self):
        lines = [WELL_FORMED[0]]
        for mistake, _ in MISTAKES:
            lines += [mistake, WELL_FORMED[1]]
        lines += ["SAVE all ;"]
        with tempfile.TemporaryDirectory() as work:
            result = run("--strict", "--quiet", stdin=script(lines), cwd=work)
            self.assertEqual(result.returncode, 1)
            refusals = result.stderr.decode().splitlines()
            self.assertEqual([line.split(": refused: ")[0] for line in refusals],
                             [f"relsh: line {2 * i + 2}" for i in range(len(MISTAKES))])
            for refusal, (_, named) in zip(refusals, MISTAKES):
                self.assertIn(named, refusal)
            with open(os.path.join(work, "all.txt"), encoding="utf-8") as saved:
                self.assertEqual(saved.read().splitlines(),
                                 [WELL_FORMED[0]] + len(MISTAKES) * [WELL_FORMED[1]])

    def test_strict_refuses_a_replayed_line_alone_naming_its_file(self):
        make = "CREATE TABLE T ( a INTEGER ) ;"
        files = {"bad.txt": f"{make}\nINSERT INTO T VALUES FROM ( 1x ) ;\n"
                            "INSERT INTO T VALUES FROM ( 2 ) ;\n"}
        with tempfile.TemporaryDirectory() as work:
            result = run("--strict", "--quiet", "--mode", "csv", "bad.txt", files=files, cwd=work,
                         stdin=b"SHOW T ;\nOPEN bad ;\nSAVE all ;\n")
            self.assertEqual(result.returncode, 1)
            refused = [line.split(": refused: ")[0] for line in result.stderr.decode().splitlines()]
#The second replay of a file whose statements stand is refused whole : it would
#store T again and insert its tuples a second time.
            self.assertEqual(refused, ["relsh: bad.txt:2", "relsh: line 2"])
            self.assertIn("bad.txt was replayed already", result.stderr.decode().splitlines()[1])
            self.assertEqual(result.stdout, b"a\r\n2\r\n")
            with open(os.path.join(work, "all.txt"), encoding="utf-8") as saved:
                self.assertEqual(saved.read(), make + "\nINSERT INTO T VALUES FROM ( 2 ) ;\n")

    def test_strict_prints_what_well_formed_statements_print(self):
        for arguments in [[], ["--quiet", "--mode", "table"], ["-x"]]:
            with self.subTest(arguments=arguments):
                plain = run(*arguments, stdin=script(WELL_FORMED))
                strict = run("--strict", *arguments, stdin=script(WELL_FORMED))
                self.assertEqual(plain.returncode, 0)
                self.assertEqual((strict.stdout, strict.stderr, strict.returncode),
                                 (plain.stdout, b"", 0))

    def test_warnings_change_standard_error_alone(self):
        inputs = sorted(name for name in os.listdir(TRANSCRIPTS) if name.endswith(".in"))
        self.assertGreater(len(inputs), 50)
        for name in inputs:
            with open(os.path.join(TRANSCRIPTS, name), "rb") as file:
                text = file.read()
            with self.subTest(transcript=name):
                plain = run(stdin=text)
                warned = run("-W", stdin=text)
                self.assertEqual((warned.stdout, warned.returncode),
                                 (plain.stdout, plain.returncode))
                for line in warned.stderr.decode(errors="replace").splitlines():
                    self.assertRegex(line, r"^relsh: (line \d+|.+:\d+): hint: ")

    def test_warnings_name_the_line_of_standard_input_or_of_the_file(self):
        files = {"f.txt": "SHOW Food ;\nSHOW Fod ;\n"}
        result = run("-W", "--quiet", "f.txt", stdin=b"SHOW Food ;\nshow Food ;\n", files=files)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "relsh: f.txt:2: hint: no relation named Fod is stored; the closest: Food",
            "relsh: line 2: hint: command words are upper case: write SHOW, not show",
        ])


class Translations(unittest.TestCase):
    """--sql FILE and --latex FILE write the file's translation alone, and a FILE that cannot
    be read (missing, a directory) is one line on standard error naming it, status 1, nothing
    on standard output."""

    def test_an_unreadable_file_is_one_line_and_status_1(self):
        for option in ["--sql", "--latex"]:
            for path, reason in [("missing.txt", "No such file or directory"),
                                 ("folder", "Is a directory")]:
                with self.subTest(option=option, path=path):
                    with tempfile.TemporaryDirectory(prefix="relsh-cli-") as scratch:
                        os.mkdir(os.path.join(scratch, "folder"))
                        result = run(option, path, cwd=scratch)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr.decode(),
                                     f"relsh: cannot read {path}: {reason}\n")

    def test_each_writes_the_translation_alone(self):
        files = {"f.txt": "CREATE TABLE T ( a INTEGER ) ;\nQ <- T + T ;\nSAVE saved ;\n"}
        with tempfile.TemporaryDirectory(prefix="relsh-cli-") as scratch:
            for option in ["--sql", "--latex"]:
                run(option, "f.txt", cwd=scratch, files=files)
            self.assertEqual(sorted(os.listdir(scratch)), ["f.txt"], "a SAVE wrote a file")
        sql = run("--sql", "f.txt", files=files)
        self.assertEqual((sql.returncode, sql.stderr), (0, b""))
        self.assertTrue(sql.stdout.startswith(b"-- Written by relsh --sql."), sql.stdout)
        self.assertIn(b'CREATE TABLE "Q" AS\n', sql.stdout)
        latex = run("--latex", "f.txt", files=files)
        self.assertEqual((latex.returncode, latex.stderr), (0, b""))
        self.assertTrue(latex.stdout.startswith(b"\\documentclass{article}\n"), latex.stdout)
        self.assertIn(b"\\begin{equation}\n\\mathrm{Q} \\leftarrow \\mathrm{T} \\cup "
                      b"\\mathrm{T}\n\\end{equation}\n", latex.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])
