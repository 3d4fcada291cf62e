"""Lines far longer than anyone types: a 10 MB line, and lines of 1,000,000 tokens, in each
statement that reads an open-ended list."""

import os
import shutil
import tempfile

from hostile import EMPTY_TEMP, FOOD, case, display, finish, run

TEN_MB = 10 * 1024 * 1024
MILLION = 1_000_000
MISSING_SEMICOLON = b"ERROR! missing semicolon \n"


@case("a 10 MB line without a semicolon")
def _():
    result = run([b"x" * TEN_MB, b"SHOW Food ;"])
    answers = result.answers()
    if answers[0] != MISSING_SEMICOLON:
        raise AssertionError(answers[0][:200])
    result.expect(FOOD)


@case("a 10 MB value is stored, shown, saved and opened again")
def _():
    value = bytes(b"abcdefghij"[i % 10] for i in range(TEN_MB))
    session = [b"CREATE TABLE Big ( v VARCHAR(20) ) ;",
               b'INSERT INTO Big VALUES FROM ( "' + value + b'" ) ;',
               b"SHOW Big ;"]
    shown = display(b"Big", (b"v", b"VARCHAR(20)", [value]))
    directory = tempfile.mkdtemp(prefix="relsh-hostile-")
    try:
        run(session + [b"SAVE big ;"], directory=directory).expect(shown)
        with open(os.path.join(directory, "big.txt"), "rb") as saved:
            if saved.read() != b"".join(line + b"\n" for line in session[:2]):
                raise AssertionError("big.txt does not hold the two statements")
        run([b"OPEN big ;", b"SHOW Big ;"], directory=directory).expect(shown)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


@case("a 10 MB relation name and column name")
def _():
    name = b"R" * TEN_MB
    column = b"c" * TEN_MB
    result = run([b"CREATE TABLE " + name + b" ( " + column + b" INTEGER ) ;",
                  b"INSERT INTO " + name + b" VALUES FROM ( 7 ) ;",
                  b"SHOW " + name + b" ;"])
    result.expect(display(name, (column, b"INTEGER", [b"7"])))


def tokens(token, count=MILLION):
    return b" ".join([token] * count)


@case("1,000,000 tokens without a semicolon")
def _():
    if run([tokens(b"Food")]).answers()[0] != MISSING_SEMICOLON:
        raise AssertionError("no missing-semicolon message")


@case("1,000,000 tokens after SHOW and a stored name")
def _():
    run([b"SHOW Food " + tokens(b"*") + b" ;"]).expect(FOOD)


@case("1,000,000 names in a projection list")
def _():
    result = run([b"X <- project ( " + tokens(b"Nothing") + b" Dinner ) Food ;", b"SHOW X ;"])
    result.expect(display(b"X", (b"Dinner", b"VARCHAR(20)", [b"Steak", b"Shrimp", b"Ribs"])))


@case("1,000,000 tokens in a condition")
def _():
    result = run([b'X <- select ( Breakfast == "Waffles" ' + tokens(b"x") + b" ) Food ;",
                  b"SHOW X ;"])
    result.expect(display(b"X", (b"Breakfast", b"VARCHAR(20)", [b"Waffles"]),
                          (b"Lunch", b"VARCHAR(20)", [b"Caesar Salad"]),
                          (b"Dinner", b"VARCHAR(20)", [b"Shrimp"])))


@case("1,000,000 values for three columns end the program as a count error")
def _():
    result = run([b'INSERT INTO Food VALUES FROM ( ' + tokens(b'"v"') + b" ) ;"], statuses=(1,))
    result.expect(b"Too many values trying to be inserted. Only insert 3 values.")


@case("1,000,000 names for three columns end the program as a renaming count error")
def _():
    run([b"X <- rename ( " + tokens(b"n") + b" ) Food ;"], statuses=(1,)).expect(
        b"FAILURE TO RENAME: number of attributes do not match.\n")


@case("500,000 columns declared and one tuple of 500,000 values inserted")
def _():
    count = MILLION // 2
    columns = b" , ".join(b"c%d INTEGER" % i for i in range(count))
    values = b" , ".join(b"%d" % i for i in range(count))
    result = run([b"CREATE TABLE Wide ( " + columns + b" ) ;",
                  b"INSERT INTO Wide VALUES FROM ( " + values + b" ) ;",
                  b"SHOW Wide ;"])
    shown = result.answers()[2]
    if shown.count(b"\nINTEGER\n\n") != count or b"\nc499999\nINTEGER\n\n499999\n" not in shown:
        raise AssertionError("Wide is not shown with its 500,000 columns and values")


@case("1,000,000 tokens of assignments in UPDATE, and of a WHERE clause in DELETE")
def _():
    result = run([b"UPDATE Food SET ( " + tokens(b"a = 1 ,", MILLION // 4) + b" ) ;",
                  b"DELETE FROM Food WHERE " + tokens(b"x") + b" ;",
                  b"SHOW Food ;"])
    result.expect(FOOD)
    result.expect_not(EMPTY_TEMP)


finish()
