"""Nesting without end: 100,000 parentheses in every place an expression nests, condition chains
of 100,000 comparisons, and chains of save files that open one another. Each is refused with
its message and changes nothing; at the limits themselves (1000 of each) the statement runs,
also with all three limits reached at once."""

import os
import shutil
import tempfile

from hostile import EMPTY_TEMP, FOOD, case, display, finish, run

DEEP = 100_000
TOO_DEEP = b"Failure to evaluate: the expression nests more than 1000 sub-expressions.\n"
TOO_LONG = b"Failure to select: the condition joins more than 1000 comparisons.\n"
WAFFLES = [(b"Breakfast", b"VARCHAR(20)", [b"Waffles"]), (b"Lunch", b"VARCHAR(20)", [b"Caesar Salad"]),
           (b"Dinner", b"VARCHAR(20)", [b"Shrimp"])]


def right_operands(depth):
    return b"Food + ( " * depth + b"Food"


# Every place a sub-expression opens, nested `depth` deep.
FORMS = {
    "right operands": lambda depth: right_operands(depth),
    "a parenthesised left operand": lambda depth: b"( " + right_operands(depth),
    "select operands": lambda depth: b'select ( Breakfast != "x" ) ( ' + right_operands(depth - 1),
    "project operands": lambda depth: b"project ( Breakfast Lunch Dinner ) ( " + right_operands(depth - 1),
    "rename operands": lambda depth: b"rename ( Breakfast Lunch Dinner ) ( " * depth + b"Food",
}

for form, nest in FORMS.items():
    @case(f"100,000 nested {form} are refused and store nothing")
    def _(nest=nest):
        result = run([b"X <- " + nest(DEEP) + b" ;", b"SHOW X ;"])
        answers = result.answers()
        if not answers[0].endswith(TOO_DEEP) or answers[1].find(EMPTY_TEMP) < 0:
            raise AssertionError(f"answers: {answers[0][-200:]!r} / {answers[1][-200:]!r}")

    @case(f"1000 nested {form} are evaluated, 1001 refused")
    def _(nest=nest):
        result = run([b"X <- " + nest(1000) + b" ;", b"SHOW X ;", b"Y <- " + nest(1001) + b" ;"])
        answers = result.answers()
        if TOO_DEEP in answers[0] or b"\nX\n" not in answers[1] or not answers[2].endswith(TOO_DEEP):
            raise AssertionError(f"answers: {[a[-160:] for a in answers]!r}")


@case("100,000 nested sub-expressions in SHOW and INSERT INTO ... RELATION change nothing")
def _():
    result = run([b"SHOW ( " + right_operands(DEEP) + b" ;",
                  b"INSERT INTO Food VALUES FROM RELATION " + right_operands(DEEP) + b" ;",
                  b"SHOW Food ;"])
    answers = result.answers()
    if not (answers[0].endswith(TOO_DEEP) and answers[1].endswith(TOO_DEEP)) or FOOD not in answers[2]:
        raise AssertionError(f"answers: {[a[-160:] for a in answers]!r}")


def chain(connective, count):
    return connective.join([b'Breakfast == "Waffles"'] * count)


for connective in (b" && ", b" || "):
    @case(f"a chain of 100,000 comparisons joined by{connective.decode()}is refused")
    def _(connective=connective):
        result = run([b"X <- select ( " + chain(connective, DEEP) + b" ) Food ;", b"SHOW X ;"])
        answers = result.answers()
        if answers[0] != b"Passing query to dbEngine.\n" + TOO_LONG or EMPTY_TEMP not in answers[1]:
            raise AssertionError(f"answers: {[a[-160:] for a in answers]!r}")

    @case(f"a chain of 1000 comparisons joined by{connective.decode()}is evaluated, 1001 refused")
    def _(connective=connective):
        result = run([b"X <- select ( " + chain(connective, 1000) + b" ) Food ;", b"SHOW X ;",
                      b"Y <- select ( " + chain(connective, 1001) + b" ) Food ;"])
        answers = result.answers()
        if (TOO_LONG in answers[0] or display(b"X", *WAFFLES) not in answers[1]
                or not answers[2].endswith(TOO_LONG)):
            raise AssertionError(f"answers: {[a[-160:] for a in answers]!r}")


@case("100,000 parentheses inside a condition, a column list and a tuple")
def _():
    parentheses = b" ".join([b"("] * DEEP)
    result = run([b"X <- select ( " + parentheses + b" ) Food ;",
                  b"CREATE TABLE T ( " + parentheses + b" ) ;",
                  b"INSERT INTO Food VALUES FROM ( " + parentheses + b" ) ;"], statuses=(1,))
    answers = result.answers()
    if (b"Failure to return: the requested attribute does not exist." not in answers[0]
            or b"Failure to create: the column type ( is neither INTEGER" not in answers[1]
            or b"Incorrect type matching. Tried to insert integer." not in answers[2]):
        raise AssertionError(f"answers: {[a[-160:] for a in answers]!r}")


def write_chain(directory, count, last):
    for i in range(count):
        with open(os.path.join(directory, f"f{i}.txt"), "wb") as file:
            file.write(b"OPEN f%d ;\n" % (i + 1) if i < count - 1 else last)


@case("a chain of 5000 save files, each opening the next, is cut at 1000 replays")
def _():
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        write_chain(directory, 5000, b"CREATE TABLE End ( a INTEGER ) ;\n")
        result = run([b"OPEN f0 ;", b"SHOW End ;"], directory=directory)
        answers = result.answers()
        if (not answers[0].endswith(b"Failure to open: the file f1000.txt would nest more than "
                                    b"1000 replays.\n")
                or answers[0].count(b"Command: OPEN") != 1001 or EMPTY_TEMP not in answers[1]):
            raise AssertionError(f"answers: {[a[-200:] for a in answers]!r}")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


@case("1000 nested replays, 1000 nested sub-expressions and 1000 comparisons at once")
def _():
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        deepest = (b"X <- " + b"rename ( a b c ) ( " * 1000 + b"select ( " +
                   chain(b" && ", 1000) + b" ) Food ;\n")
        write_chain(directory, 1000, deepest)
        result = run([b"OPEN f0 ;", b"SHOW X ;"], directory=directory)
        answers = result.answers()
        shown = display(b"X", *[(name, kind, values) for (_, kind, values), name
                                in zip(WAFFLES, (b"a", b"b", b"c"))])
        if b"Failure" in answers[0] or shown not in answers[1]:
            raise AssertionError(f"answers: {[a[-200:] for a in answers]!r}")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


finish()
