"""Relations made of many copies of one tuple. Union and difference index the tuples in a hash
set; each copy must not lengthen the probe for the next, or a million copies take hours."""

from hostile import CaseFailure, case, columns_shown, finish, run

COPIES = 1 << 20


@case("union, difference and an || selection over 2^20 copies of one tuple")
def _():
    session = ([b"CREATE TABLE R ( a INTEGER ) ;", b"INSERT INTO R VALUES FROM ( 1 ) ;"] +
               [b"INSERT INTO R VALUES FROM RELATION R ;"] * 20 +
               [b"CREATE TABLE S ( a INTEGER ) ;", b"INSERT INTO S VALUES FROM ( 2 ) ;",
                b"INSERT INTO S VALUES FROM ( 1 ) ;",
                b"X <- R + S ;", b"Y <- S - R ;", b"Z <- R - S ;", b"W <- S + R ;",
                b'V <- select ( a == "1" || a != "2" ) R ;',
                b"SHOW X ;", b"SHOW Y ;", b"SHOW Z ;", b"SHOW W ;", b"SHOW V ;"])
    answers = run(session, limit=30).answers()[-5:]
    expected = [(COPIES + 1, b"2"), (1, b"2"), (0, None), (2, b"1"), (COPIES, b"1")]
    for name, answer, shown in zip(b"XYZWV", answers, expected):
        if columns_shown(answer) != [shown]:
            raise CaseFailure(f"{chr(name)}: {columns_shown(answer)}, expected {[shown]}")


finish()
