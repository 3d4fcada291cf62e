#!/usr/bin/env python3
"""relsh's SQL against the engines it targets, on the random sessions of sessions.py.

Each session is written as a save file. relsh OPENs it, shows every relation and prints the
SQL statement of every query; `relsh --sql` turns the file into a script. sqlite3 and a
PostgreSQL server started here (a cluster of its own in a temporary directory, on a Unix
socket only, run by a user that is not root, stopped and removed at the end) run the script and
each query, and every relation must come back with relsh's column names, its tuples as a
multiset and in order.

    python3 engines.py RELSH --sqlite3 PROGRAM --pg-bin DIR --psql PROGRAM [--seed N]
                       [--cases N] [--plant FAULT]

With --plant FAULT the SQL is made wrong on purpose before the engines run it, and the run
passes only when some case then disagrees: it shows that the comparison would catch that
fault in the translation.
"""

import argparse
import contextlib
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing of a run is left in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import difftest  # noqa: E402
import sessions  # noqa: E402

ORDER = '"tuple order"'
MARK = "relsh-engines-mark"


# ---------------------------------------------------------------- planted faults

STEP_ORDER = '"step order"'


def union_keeps_second_duplicates(sql):
    return sql.replace("WHERE n = 1 AND NOT EXISTS", "WHERE NOT EXISTS")


DIFFERENCE = re.compile(r'SELECT \* FROM ("[^"]+") AS t WHERE NOT EXISTS '
                        r'\(SELECT 1 FROM ("[^"]+") AS o WHERE ([^)]*)\)')


def difference_drops_first_duplicates(sql):
    def once(m):
        same = m.group(3).replace("o.", "e.")
        return (m.group(0) + f" AND NOT EXISTS (SELECT 1 FROM {m.group(1)} AS e "
                f"WHERE e.{STEP_ORDER} < t.{STEP_ORDER} AND {same})")
    return DIFFERENCE.sub(once, sql)


def numeric_equality(sql):
    """07 = 7, without failing on a value that is no number."""
    return re.sub(r"\b(c\d+) (=|<>) '(\d+)'", r"LTRIM(\1, '0') \2 LTRIM('\3', '0')", sql)


PLANTS = {"union-second-duplicates": union_keeps_second_duplicates,
          "difference-first-duplicates": difference_drops_first_duplicates,
          "numeric-equality": numeric_equality}


# ---------------------------------------------------------------- cases

class Case:
    """A save file, the relations to compare after it, and the queries to ask SQL for."""

    def __init__(self, text, names, queries):
        self.text, self.names, self.queries = text, names, queries


def generated(session):
    """A random session without its SHOWs, as SAVE would write it."""
    text = "".join(line + "\n" for line in session.relsh().splitlines()
                   if not line.startswith("SHOW "))
    names = [t.name for t in session.tables] + [target for target, _ in session.queries]
    return Case(text, names, [(t, sessions.text(e)) for t, e in session.queries])


# What the generator never writes: a name looked up after "(", the default result, relations
# without columns, projections and conditions on repeated names, values that SQL quotes, an
# INSERT of an expression's value, one of the wrong width, and an unquoted number.
QUIRKS = [
    ("CREATE TABLE R ( a INTEGER , b VARCHAR(8) ) PRIMARY KEY ( a ) ;", None),
    ('INSERT INTO R VALUES FROM ( 1 , "x" ) ;', None),
    ("INSERT INTO R VALUES FROM ( 07 , \"it's\" ) ;", None),
    ('INSERT INTO R VALUES FROM ( 1 , "x" ) ;', None),
    ('INSERT INTO R VALUES FROM ( -3 , "q"q" ) ;', None),
    ("CREATE TABLE S ( a INTEGER , b VARCHAR(8) ) ;", None),
    ('INSERT INTO S VALUES FROM ( 7 , "x" ) ;', None),
    ("CREATE TABLE T ( c INTEGER ) ;", None),
    ("INSERT INTO T VALUES FROM ( 5 ) ;", None),
    ("INSERT INTO T VALUES FROM RELATION T * T ;", None),
    ("INSERT INTO S VALUES FROM RELATION R - S ;", None),
    ("Q1 <- ( Nope + S ) ;", "( Nope + S )"),
    ("Q2 <- R + ( T * S ) ;", "R + ( T * S )"),
    ("Q3 <- nothing ;", "nothing"),
    ("Q4 <- project ( b , zz , b ) R ;", "project ( b , zz , b ) R"),
    ("Q5 <- R * R ;", "R * R"),
    ('Q6 <- select ( a == "1" || b == "x" && a != b ) Q5 ;',
     'select ( a == "1" || b == "x" && a != b ) Q5'),
    ('Q7 <- select ( zz == "1" || a > 5 ) R ;', 'select ( zz == "1" || a > 5 ) R'),
    ('Q8 <- project ( a ) ( select ( a == "1" ) R ) ;', 'project ( a ) ( select ( a == "1" ) R )'),
    ('Q9 <- rename ( x , y ) ( select ( a < "10" ) R ) ;',
     'rename ( x , y ) ( select ( a < "10" ) R )'),
    ('Q10 <- select ( a == "07" ) R ;', 'select ( a == "07" ) R'),
    ("Q11 <- Q5 + Q5 ;", "Q5 + Q5"),
    ("Q12 <- R ;", "R"),
    ("CREATE TABLE W_1 ( x_1 VARCHAR(8) , p%&#~^{}\\ INTEGER ) ;", None),
    ('INSERT INTO W_1 VALUES FROM ( "$_\\<|>`" , 2 ) ;', None),
    ('Q13 <- select ( x_1 == "$_\\<|>`" || p%&#~^{}\\ > "1" ) W_1 ;',
     'select ( x_1 == "$_\\<|>`" || p%&#~^{}\\ > "1" ) W_1'),
]
QUIRK_CASE = Case("".join(line + "\n" for line, _ in QUIRKS),
                  ["R", "S", "T", "W_1"] + [f"Q{i}" for i in range(1, 14)],
                  [(line.split()[0], query) for line, query in QUIRKS if query])



# What a save file may hold to make an engine run SQL of its own choosing, or to make the
# translation mean something else: one case a fault. Each payload drops Food, which every case
# compares, or fails the engine outright.
DROP = '*/;DROP/**/TABLE/**/"Food";/*'
LONG = "L" * 63
DEEP_UNION = " + ".join(["U"] * 120)
DEEP_OR = " || ".join(['u == "1"'] * 120)
HOSTILE = [
    ("a type's name in a comment", [
        f"CREATE TABLE H ( a {DROP}(5) ) ;", 'INSERT INTO H VALUES FROM ( "x" ) ;']),
    ("a key's name in a comment", [
        f"CREATE TABLE K ( {DROP} INTEGER ) PRIMARY KEY ( {DROP} ) ;",
        "INSERT INTO K VALUES FROM ( 1 ) ;", "INSERT INTO K VALUES FROM ( 1 ) ;"]),
    ("a comment nested in PostgreSQL", [
        "CREATE TABLE N ( a /*(5) ) ;", 'INSERT INTO N VALUES FROM ( "x" ) ;']),
    ("a NUL in a value", [
        "CREATE TABLE V ( a VARCHAR(40) ) ;", 'INSERT INTO V VALUES FROM ( "x\0" ) ;',
        'INSERT INTO V VALUES FROM ( ");DROP/**/TABLE/**/"Food";--" ) ;']),
    ("a carriage return in a line a comment copies", [
        'DELETE FROM Food WHERE\rDROP TABLE "Food" ;\r ;',
        'INSERT INTO Nowhere VALUES FROM ( 1 )\rDROP TABLE "Food" ;\r ;']),
    ("a column named p", [
        "CREATE TABLE P ( p INTEGER , q INTEGER ) ;", "INSERT INTO P VALUES FROM ( 2 , 1 ) ;",
        "INSERT INTO P VALUES FROM ( 1 , 2 ) ;", "Q1 <- P ;", "Q2 <- P * P ;"]),
    ("columns named TRUE and FALSE", [
        "CREATE TABLE B ( TRUE INTEGER , FALSE VARCHAR(3) ) ;",
        'INSERT INTO B VALUES FROM ( 1 , "no" ) ;', 'Q3 <- select ( TRUE > "0" ) B ;']),
    ("a name beginning sqlite_", [
        "CREATE TABLE sqlite_t ( sqlite_a INTEGER ) ;", "INSERT INTO sqlite_t VALUES FROM ( 1 ) ;",
        "Q4 <- sqlite_t ;"]),
    ("PostgreSQL's system columns", [
        "CREATE TABLE Sys ( xmin INTEGER , xmax INTEGER , cmin INTEGER , cmax INTEGER , "
        "ctid INTEGER , tableoid INTEGER ) ;",
        "INSERT INTO Sys VALUES FROM ( 1 , 2 , 3 , 4 , 5 , 6 ) ;", 'Q5 <- select ( ctid > "4" ) Sys ;']),
    ("integers with trailing text", [
        "CREATE TABLE I ( a INTEGER , b INTEGER ) ;", "INSERT INTO I VALUES FROM ( 12abc , 1e3 ) ;",
        "INSERT INTO I VALUES FROM ( 0x10 , -007 ) ;", "INSERT INTO I VALUES FROM ( +4 , 4x ) ;",
        'Q6 <- select ( a > "5" ) I ;', "Q7 <- select ( a <= b ) I ;"]),
    ("a conversion of a value a difference removes", [
        "CREATE TABLE Big ( a INTEGER ) ;", "INSERT INTO Big VALUES FROM ( 99999999999 ) ;",
        "INSERT INTO Big VALUES FROM ( 3 ) ;", "CREATE TABLE Bad ( a INTEGER ) ;",
        "INSERT INTO Bad VALUES FROM ( 99999999999 ) ;", 'Q8 <- select ( a > "1" ) ( Big - Bad ) ;']),
    ("names that share their first 63 bytes", [
        f"CREATE TABLE {LONG}x ( {LONG}a INTEGER , {LONG}b INTEGER ) ;",
        f"INSERT INTO {LONG}x VALUES FROM ( 1 , 2 ) ;",
        f"CREATE TABLE {LONG}y ( a INTEGER ) ;", f"INSERT INTO {LONG}y VALUES FROM ( 3 ) ;",
        f"Q9 <- {LONG}y ;"]),
    ("names that differ in case alone", [
        "CREATE TABLE Tw ( a INTEGER , A INTEGER ) ;", "INSERT INTO Tw VALUES FROM ( 1 , 2 ) ;",
        "CREATE TABLE tw ( a INTEGER ) ;", "INSERT INTO tw VALUES FROM ( 3 ) ;", "Q10 <- tw ;",
        "Q11 <- select ( A > a ) Tw ;"]),
    ("an expression past sqlite3's depth", [
        "CREATE TABLE U ( u INTEGER ) ;", "INSERT INTO U VALUES FROM ( 1 ) ;",
        f"Q12 <- {DEEP_UNION} ;", f"Q13 <- select ( {DEEP_OR} ) U ;"]),
]


def hostile_case(lines):
    """The relations the lines make, Food and each assignment's target, the latter queried."""
    names = ["Food"]
    for line in lines:
        words = line.split()
        name = words[2] if words[0] == "CREATE" else words[0] if words[1] == "<-" else None
        if name and name not in names:
            names.append(name)
    queries = [(line.split()[0], line.split(" <- ", 1)[1].removesuffix(" ;"))
               for line in lines if " <- " in line]
    return Case("".join(line + "\n" for line in lines), names, queries)


HOSTILE_CASES = [(label, hostile_case(lines)) for label, lines in HOSTILE]

# ---------------------------------------------------------------- relsh


def relsh_side(program, case, directory):
    """({name: (columns, rows)} as relsh shows them, [the SQL statement of each query]), or a
    text saying what went wrong."""
    lines = ["OPEN case ;"] + [f"SHOW {n} ;" for n in case.names]
    lines += [f"SQL {query} ;" for _, query in case.queries]
    lines += [f"EXPLAIN {query} ;" for _, query in case.queries]
    run = subprocess.run([program, "-x"], input="".join(l + "\n" for l in lines).encode(),
                         capture_output=True, cwd=directory, timeout=120)
    stdout = run.stdout.decode(errors="replace")
    if run.returncode != 0 or run.stderr:
        return f"relsh ended with status {run.returncode}: {run.stderr.decode()[:2000]!r}"
    answers = stdout.split(difftest.PROMPT)[1:]
    if len(answers) != len(lines) + 1:
        return f"relsh answered {len(answers) - 1} of {len(lines)} lines: {stdout[-600:]!r}"
    shows = answers[1:1 + len(case.names)]
    try:
        results = {n: displayed(a) for n, a in zip(case.names, shows)}
    except (ValueError, IndexError):
        return f"a SHOW did not display a relation: {stdout[-600:]!r}"
    sql = answers[1 + len(case.names):1 + len(case.names) + len(case.queries)]
    # The tree's root counts the tuples that SHOW shows.
    for (target, query), tree in zip(case.queries, answers[-1 - len(case.queries):-1]):
        counted = re.search(r"  ->  .*, (\d+) tuples?, [0-9.]+ ms\n", tree.split("\n")[0] + "\n")
        if not counted or int(counted.group(1)) != len(results[target][1]):
            return f"EXPLAIN {query} ; counts otherwise than SHOW {target} ;: {tree[:600]!r}"
    return results, sql


def displayed(answer):
    """As difftest reads a display; a relation without columns has no tuples."""
    names, rows = difftest.displayed(answer)
    return names, rows if names else []


def script(program, directory):
    run = subprocess.run([program, "--sql", "case.txt"], capture_output=True, cwd=directory,
                         timeout=120)
    if run.returncode != 0 or run.stderr:
        return None, f"relsh --sql ended with status {run.returncode}: {run.stderr.decode()!r}"
    return run.stdout.decode(), None


# ---------------------------------------------------------------- engines

# "-- "relation 5f..." is the relation named NAME", "-- "column 2" of "T" is the column named
# NAME": the script's own names for those the engines would not take as they are.
MAPPING = re.compile(r'^-- ("(?:[^"]|"")*") (?:of ("(?:[^"]|"")*") )?is the (column|relation) '
                     r'named (.*)$', re.M)


def unquoted(identifier):
    return identifier[1:-1].replace('""', '"')


def uncommented(text):
    r"""A name as a comment shows it: \\ for a backslash, \xHH for a byte that is not ASCII."""
    out, i = bytearray(), 0
    while i < len(text):
        if text.startswith("\\x", i):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        elif text.startswith("\\\\", i):
            out.append(0x5c)
            i += 2
        else:
            out += text[i].encode()
            i += 1
    return out.decode(errors="replace")


class Names:
    """The SQL name of each relsh relation, and the relsh name of each SQL column, as the
    script's comments say them."""

    def __init__(self, sql):
        self.tables, self.columns = {}, {}
        for m in MAPPING.finditer(sql):
            name, owner, kind, relsh = m.groups()
            if kind == "relation":
                self.tables[uncommented(relsh)] = unquoted(name)
            else:
                self.columns.setdefault(unquoted(owner), {})[unquoted(name)] = uncommented(relsh)

    def table(self, name):
        return self.tables.get(name, name)

    def column(self, name, table):
        return self.columns.get(self.table(table), {}).get(name, name)


def engine_input(sql, case, queries, column_query, names):
    """The script, then each relation's columns and rows and each query's rows, each part
    after a line that says what follows."""
    parts = [sql]
    for n in case.names:
        table = names.table(n)
        quoted = '"' + table.replace('"', '""') + '"'
        parts += [f"SELECT '{MARK}', 'columns', '{n}';",
                  column_query.format(name=table.replace("'", "''")),
                  f"SELECT '{MARK}', 'rows', '{n}';",
                  f'SELECT * FROM {quoted} ORDER BY {ORDER};']
    for (target, _), query in zip(case.queries, queries):
        parts += [f"SELECT '{MARK}', 'query', '{target}';", query]
    return "\n".join(parts) + "\n"


def engine_results(output, names):
    """{name: (columns, rows)} of the relations, {target: rows} of the queries."""
    relations, queries, into = {}, {}, None
    for line in output.splitlines():
        fields = line.split("\t")
        if fields[0] == MARK:
            kind, name = fields[1], fields[2]
            if kind == "columns":
                into = relations.setdefault(name, ([], []))[0]
            elif kind == "rows":
                into = relations[name][1]
            else:
                into = queries.setdefault(name, [])
        elif into is not None:
            into.append(fields)
    # Past "tuple order", the relsh names.
    relations = {n: ([names.column(c[0], n) for c in columns[1:]],
                     [tuple(r[1:]) for r in rows]) for n, (columns, rows) in relations.items()}
    return relations, {n: [tuple(r) for r in rows] for n, rows in queries.items()}


class Sqlite:
    """Each run in memory, or in a database file of DIRECTORY that later runs find."""
    name = "sqlite3"
    columns = "SELECT name FROM pragma_table_info('{name}') ORDER BY cid;"

    def __init__(self, program, directory):
        self.program, self.directory = program, directory

    def run(self, text, database=None):
        path = ":memory:" if database is None else os.path.join(self.directory, database + ".db")
        run = subprocess.run([self.program, "-batch", "-bail", "-separator", "\t", path],
                             input=text.encode(), capture_output=True, timeout=120)
        return run.stdout.decode(), run.returncode != 0 or run.stderr, run.stderr.decode()


class Postgres:
    """A throwaway cluster: its own directory, a Unix socket there, no TCP. Each run in a
    schema of its own, or in a named one that later runs find."""
    name = "PostgreSQL"
    columns = ("SELECT column_name FROM information_schema.columns WHERE table_schema = "
               "current_schema() AND table_name = '{name}' ORDER BY ordinal_position;")

    def __init__(self, bindir, psql, directory):
        self.psql, self.directory, self.case, self.schemas = psql, directory, 0, set()
        os.mkdir(directory)
        self.data = os.path.join(directory, "data")
        # The server refuses to run as root: then it runs as nobody.
        self.as_user = []
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(directory, nobody.pw_uid, nobody.pw_gid)
            self.as_user = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                            "--clear-groups", "--"]
        self.pg_ctl = os.path.join(bindir, "pg_ctl")
        self.server(os.path.join(bindir, "initdb"), "-D", self.data, "-U", "relsh",
                    "--auth=trust", "--no-sync", "--encoding=UTF8", "--locale=C")
        self.server(self.pg_ctl, "-D", self.data, "-w", "-l", os.path.join(directory, "log"),
                    "-o", f"-c listen_addresses='' -k {directory} -c fsync=off", "start")

    def server(self, *command):
        subprocess.run(self.as_user + list(command), check=True, capture_output=True,
                       cwd=self.directory, timeout=120)

    def stop(self):
        self.server(self.pg_ctl, "-D", self.data, "-m", "immediate", "stop")

    def run(self, text, database=None):
        self.case += 1
        schema = database or f"case{self.case}"
        create = "" if schema in self.schemas else f"CREATE SCHEMA {schema}; "
        self.schemas.add(schema)
        text = f"{create}SET search_path TO {schema};\n" + text
        run = subprocess.run([self.psql, "-X", "-q", "-A", "-t", "-F", "\t",
                              "-v", "ON_ERROR_STOP=1", "-h", self.directory, "-U", "relsh",
                              "-d", "postgres"], input=text.encode(), capture_output=True,
                             timeout=120)
        return run.stdout.decode(), run.returncode != 0 or run.stderr, run.stderr.decode()


class EngineFailed(Exception):
    """An engine refused the SQL: a fault, but not a disagreement that a plant should cause."""


def disagreement(ours, engine, sql, queries, case):
    """None when `engine` gives back relsh's relations and query results, else what differs."""
    names = Names(sql)
    # Neither engine's client prints a NUL, nor what follows it (PostgreSQL holds none).
    ours = {n: (columns, [tuple(v.split("\0")[0] for v in row) for row in rows])
            for n, (columns, rows) in ours.items()}
    output, failed, errors = engine.run(engine_input(sql, case, queries, engine.columns, names))
    if failed:
        raise EngineFailed(f"{engine.name} failed: {errors[:2000]}")
    relations, results = engine_results(output, names)
    expected = [(n, relations.get(n)) for n in case.names]
    expected += [(t, (ours[t][0], results.get(t))) for t, _ in case.queries]
    for n, theirs in expected:
        if theirs is None or theirs[1] is None:
            return f"{engine.name} holds no {n}"
        for what, differs in (("column names", ours[n][0] != theirs[0]),
                              ("tuples as a multiset", sorted(ours[n][1]) != sorted(theirs[1])),
                              ("order of the tuples", ours[n][1] != theirs[1])):
            if differs:
                return (f"{n} differs in its {what} in {engine.name}.\nrelsh shows:\n"
                        f"{difftest.listing(*ours[n])}{engine.name} gives:\n"
                        f"{difftest.listing(*theirs)}")
    return None


def check(program, engines, case, plant, directory):
    with open(os.path.join(directory, "case.txt"), "w") as f:
        f.write(case.text)
    ours = relsh_side(program, case, directory)
    if isinstance(ours, str):
        return ours
    relations, queries = ours
    sql, failure = script(program, directory)
    if failure:
        return failure
    if plant:
        sql, queries = PLANTS[plant](sql), [PLANTS[plant](q) for q in queries]
    for engine in engines:
        found = disagreement(relations, engine, sql, queries, case)
        if found:
            return found + f"\nrelsh input:\n{case.text}"
    return None


# A script that fails in its middle keeps none of its tables: here it is run where a table that
# it makes last is stored already, as when a script is run twice, by engines that stop there.
HALFWAY = ("CREATE TABLE R ( a INTEGER ) ;\nINSERT INTO R VALUES FROM ( 1 ) ;\n"
           "CREATE TABLE Late ( b INTEGER ) ;\n")


def all_or_nothing(program, engines, directory):
    """None when no engine keeps a table of a script that failed halfway, else what it kept."""
    with open(os.path.join(directory, "case.txt"), "w") as f:
        f.write(HALFWAY)
    sql, failure = script(program, directory)
    if failure:
        return failure
    for engine in engines:
        _, failed, _ = engine.run('CREATE TABLE "Late" (x TEXT);\n' + sql, "halfway")
        if not failed:
            return f"{engine.name} ran the whole script over a table that it makes"
        for name in ("Food", "R"):
            output, failed, errors = engine.run(engine.columns.format(name=name), "halfway")
            if failed or output:
                return f"{engine.name} kept {name} of a script that failed halfway: {errors}"
    return None


def hostile(program, engines, work):
    """Each hostile case, by its fault: what went wrong, or nothing."""
    wrong = 0
    for label, case in HOSTILE_CASES:
        try:
            found = check(program, engines, case, None, work)
        except EngineFailed as failure:
            found = str(failure)
        if found:
            wrong += 1
            print(f"{label}: {found}\n")
    print(f"{wrong} of {len(HOSTILE_CASES)} hostile cases go wrong")
    return 1 if wrong else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("relsh")
    parser.add_argument("--sqlite3", default="sqlite3")
    parser.add_argument("--pg-bin", required=True, help="where initdb and pg_ctl are")
    parser.add_argument("--psql", default="psql")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--cases", type=int, default=100)
    parser.add_argument("--plant", choices=sorted(PLANTS))
    parser.add_argument("--hostile", action="store_true",
                        help="the hostile cases alone, each by its fault")
    args = parser.parse_args()
    program = os.path.abspath(args.relsh)

    directory = tempfile.mkdtemp(prefix="relsh-engines-")
    os.chmod(directory, 0o711)  # the server's user passes through to its own directory
    with contextlib.ExitStack() as cleanup:
        cleanup.callback(shutil.rmtree, directory, ignore_errors=True)
        postgres = Postgres(args.pg_bin, args.psql, os.path.join(directory, "pg"))
        cleanup.callback(postgres.stop)
        work = os.path.join(directory, "work")
        os.mkdir(work)
        engines = [Sqlite(args.sqlite3, work), postgres]
        if args.hostile:
            return hostile(program, engines, work)
        if not args.plant:
            halfway = all_or_nothing(program, engines, work)
            if halfway:
                print(halfway)
                return 1
        failed = []
        cases = [QUIRK_CASE] + [generated(sessions.session(args.seed, i)) for i in range(args.cases)]
        for number, case in enumerate(cases):
            try:
                found = check(program, engines, case, args.plant, work)
            except EngineFailed as failure:
                found = None if args.plant else str(failure)
            if found is None:
                continue
            failed.append(number)
            if len(failed) == 1:
                print(f"case {number} of seed {args.seed} (0 is the fixed one): {found}")
            if args.plant:
                break
    if args.plant:
        print(f"planted fault {args.plant}: " +
              (f"caught in case {failed[0]}" if failed else f"NOT caught in {args.cases} cases"))
        return 0 if failed else 1
    print(f"{len(failed)} of {args.cases} cases of seed {args.seed} disagree"
          + (f": {failed[:20]}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
