"""relsh --check ANSWERS FILE...: a class's answer files graded against the teacher's, each in a
catalogue of its own. Usage: grading.py PROGRAM"""

import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = os.path.abspath(sys.argv[1])

BASE = ['CREATE TABLE S ( id INTEGER , name VARCHAR(8) , city VARCHAR(8) ) ;',
        'INSERT INTO S VALUES FROM ( 1 , "Ann" , "Oslo" ) ;',
        'INSERT INTO S VALUES FROM ( 2 , "Bo" , "Rome" ) ;',
        'INSERT INTO S VALUES FROM ( 3 , "Cy" , "Oslo" ) ;']
ANSWERS = BASE + ['Q1 <- select ( city == "Oslo" ) S ;',
                  'Q2 <- project ( city ) S ;',
                  'Q3 <- project ( name , id ) S ;',
                  'SHOW Q1 ;']
#Each file's answers, and the verdict of each: (verdict, columns, lacks, extra).
CLASS = {
#A SAVE in a file graded writes nothing, the answers least of all.
    "exact.txt": (ANSWERS + ["SAVE answers ;"], [("match", "same", "0", "0")] * 3),
#Q1 by another expression; Q2 with Oslo once, not twice; Q3's columns in another order.
    "other_ways.txt": (BASE + ['Rome <- select ( city == "Rome" ) S ;',
                               'Q1 <- S - Rome ;',
                               'One <- select ( id == "1" ) S ;',
                               'Two <- One + Rome ;',
                               'Q2 <- project ( city ) Two ;',
                               'Q3 <- project ( id , name ) S ;'],
                       [("match", "same", "0", "0"), ("match as sets", "same", "1", "0"),
                        ("match", "by name", "0", "0")]),
#The usual mistakes : = for ==, a forgotten answer, a column too many.
    "mistakes.txt": (BASE + ['Q1 <- select ( city = "Oslo" ) S ;',
                             'Q3 <- project ( name , id , city ) S ;'],
                     [("differs", "same", "0", "1"), ("missing", "", "", ""),
                      ("differs", "other", "", "")]),
#S is made by another file only : every file starts afresh.
    "no_base.txt": (['Q1 <- select ( city == "Oslo" ) S ;'],
                    [("differs", "other", "", ""), ("missing", "", "", ""),
                     ("missing", "", "", "")]),
}


def check(*arguments, files):
    with tempfile.TemporaryDirectory(prefix="relsh-grading-") as scratch:
        for name, lines in files.items():
            with open(os.path.join(scratch, name), "w", encoding="utf-8") as file:
                file.write("".join(line + "\n" for line in lines))
        result = subprocess.run([PROGRAM, "--check", *arguments], capture_output=True,
                                cwd=scratch, timeout=60, stdin=subprocess.DEVNULL)
        result.files_after = {}
        for name in os.listdir(scratch):
            with open(os.path.join(scratch, name), encoding="utf-8") as file:
                result.files_after[name] = file.read()
        return result


def everything():
    return {
  "answers.txt" : ANSWERS, ** {
  name: lines for name, (lines, _) in CLASS.items()
  }
}

class Grading(unittest.TestCase):
    def test_a_class_as_a_grade_sheet(self):
        result = check("answers.txt", *CLASS, "--mode", "csv", files=everything())
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.files_after["answers.txt"], "".join(l + "\n" for l in ANSWERS))
        rows = list(csv.reader(io.StringIO(result.stdout.decode())))
        self.assertEqual(rows[0], ["File", "Relation", "Verdict", "Columns", "Lacks", "Extra"])
        expected = [[name, f"Q{i + 1}", *grade] for name, (_, grades) in CLASS.items()
                    for i, grade in enumerate(grades)]
        self.assertEqual(rows[1:], expected)
#The summary stays off the sheet.
        self.assertEqual(result.stderr.decode().splitlines(),
                         ["exact.txt: 3 of 3 answers match.",
                          "other_ways.txt: 3 of 3 answers match.",
                          "mistakes.txt: 0 of 3 answers match.",
                          "no_base.txt: 0 of 3 answers match.",
                          "2 of 4 files match every answer."])

    def test_status_0_when_every_answer_of_every_file_matches(self):
        result = check("answers.txt", "exact.txt", "other_ways.txt", files=everything())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        text = result.stdout.decode()
#A table, then the summary; nothing the files themselves print(SHOW Q1, the trace).
        self.assertIn("other_ways.txt", text)
        self.assertNotIn("Enter DBMS Commands", text)
        self.assertNotIn("Ann", text)
        self.assertTrue(text.endswith("exact.txt: 3 of 3 answers match.\n"
                                      "other_ways.txt: 3 of 3 answers match.\n"
                                      "2 of 2 files match every answer.\n"), text)

    def test_what_cannot_be_graded_is_one_line_on_standard_error_and_status_1(self):
        for arguments, line in [
            (["nosuch.txt", "exact.txt"], "relsh: cannot read nosuch.txt"),
            (["exact.txt", "nosuch.txt"], "relsh: cannot read nosuch.txt"),
            (["base.txt", "exact.txt"],
             "relsh: base.txt assigns no relation (NAME <- ...): nothing to check"),
        ]:
            with self.subTest(arguments=arguments):
                result = check(*arguments, files={"exact.txt": ANSWERS, "base.txt": BASE})
                self.assertEqual(result.returncode, 1)
                self.assertIn(line, result.stderr.decode().splitlines())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
