"""Numbers at and beyond the 32-bit limits wherever a number is read: declared lengths, and both
sides of the ordering comparisons, as stored values and as literals."""

from hostile import EMPTY_TEMP, case, display, finish, run

TOO_BIG = [b"2147483648", b"-2147483649", b"99999999999999999999999999", b"-99999999999999999999"]


def bad_type(token):
    return (b"Failure to create: the column type " + token +
            b" is neither INTEGER nor a type with its length, such as VARCHAR(20).\n")


@case("declared lengths: within the range they are kept, beyond it the table is refused")
def _():
    kept = {b"VARCHAR(2147483647)": b"VARCHAR(2147483647)",
            b"VARCHAR(-2147483648)": b"VARCHAR(-2147483648)",
            b"VARCHAR(+2147483647)": b"VARCHAR(2147483647)",
            b"VARCHAR(00000000000000002147483647)": b"VARCHAR(2147483647)",
            b"VARCHAR(2147483647abc)": b"VARCHAR(2147483647)",
            b"VARCHAR(0)": b"VARCHAR(0)"}
    refused = [b"VARCHAR(" + n + b")" for n in TOO_BIG] + [b"VARCHAR(", b"VARCHAR(-)", b"VARCHAR(+-1)",
                                                            b"VARCHAR"]
    session = []
    for token in kept:
        session += [b"CREATE TABLE T ( a " + token + b" ) ;", b"SHOW T ;", b"CLOSE T ;"]
    for token in refused:
        session += [b"CREATE TABLE T ( a " + token + b" ) ;", b"SHOW T ;"]
    answers = run(session).answers()
    for i, shown in enumerate(kept.values()):
        if display(b"T", (b"a", shown, [])) not in answers[3 * i + 1]:
            raise AssertionError(f"{shown!r}: {answers[3 * i + 1]!r}")
    for i, token in enumerate(refused):
        create, show = answers[3 * len(kept) + 2 * i: 3 * len(kept) + 2 * i + 2]
        if not create.endswith(bad_type(token)) or EMPTY_TEMP not in show:
            raise AssertionError(f"{token!r}: {create!r} / {show[-100:]!r}")


# (stored value, operator, literal, the value kept or None when nothing is)
COMPARISONS = [
    (b"2147483647", b">", b"2147483646", True),
    (b"2147483647", b">=", b"2147483647", True),
    (b"2147483647", b"<", b"-2147483648", False),
    (b"-2147483648", b"<", b"-2147483647", True),
    (b"-2147483648", b"<=", b"-2147483648", True),
    (b"-2147483648", b">", b"2147483647", False),
    (b"+2147483647", b"==", b"2147483647", False),  # equality is textual
    (b"0002147483647", b">=", b"2147483647", True),
    (b"2147483647x", b">", b"2147483646y", True),  # the digits count, the rest is ignored
]


@case("ordering comparisons at the limits keep the right tuples")
def _():
    session = [b"CREATE TABLE N ( v INTEGER , w INTEGER ) ;"]
    for i, (value, op, literal, _) in enumerate(COMPARISONS):
        session += [b"INSERT INTO N VALUES FROM ( " + value + b" , " + literal + b" ) ;",
                    b'X <- select ( v ' + op + b' "' + literal + b'" && v ' + op + b" w ) N ;",
                    b"SHOW X ;",
                    b"CLOSE N ;",
                    b"CREATE TABLE N ( v INTEGER , w INTEGER ) ;",
                    b"CLOSE X ;"]
    answers = run(session).answers()
    for i, (value, op, literal, kept) in enumerate(COMPARISONS):
        values = ([value], [literal]) if kept else ([], [])
        shown = display(b"X", (b"v", b"INTEGER", values[0]), (b"w", b"INTEGER", values[1]))
        if answers[1 + 6 * i + 2].find(shown) < 0:
            raise AssertionError(f"{value!r} {op!r} {literal!r}: {answers[1 + 6 * i + 2]!r}")


def not_a_number(text):
    return (b"Failure to select: " + text +
            b" is not a whole number from -2147483648 to 2147483647.\n")


@case("a value or literal beyond the range is named, and the selection stores nothing")
def _():
    session, expected = [], []
    for number in TOO_BIG + [b"abc", b"-"]:
        for op in (b">", b"<=", b"<", b">="):
            # as a stored value, compared with a literal and with a column
            session += [b"CREATE TABLE N ( v INTEGER , w INTEGER ) ;",
                        b"INSERT INTO N VALUES FROM ( " + number + b" , 1 ) ;",
                        b"X <- select ( v " + op + b' "1" ) N ;',
                        b"X <- select ( w " + op + b" v ) N ;",
                        b'X <- select ( w ' + op + b' "' + number + b'" ) N ;',
                        b"SHOW X ;",
                        b"CLOSE N ;"]
            expected.append(number)
    answers = run(session).answers()
    for i, number in enumerate(expected):
        block = answers[7 * i: 7 * i + 7]
        if not all(a.endswith(not_a_number(number)) for a in block[2:5]) or EMPTY_TEMP not in block[5]:
            raise AssertionError(f"{number!r}: {[a[-120:] for a in block[2:6]]!r}")
    empty = run([b"CREATE TABLE N ( v INTEGER ) ;", b"INSERT INTO N VALUES FROM ( 1 ) ;",
                 b'X <- select ( v < "" ) N ;']).answers()[2]
    if not empty.endswith(not_a_number(b"")):
        raise AssertionError(f"the empty literal: {empty!r}")


finish()
