#!/usr/bin/env python3
"""Writes the benchmark workloads for one N into a folder: ours (*.txt), the same in SQL (*.sql)
and for DuckDB (*.duck: a bulk COPY of CSV files, each operation timed inside the process).

Each workload starts from an empty database. Where a workload is an operation on loaded tables,
a second file holds the load alone: the operation's statements are what follows it, and each
program times those inside its process.

    python3 bench/gen.py N DIR
"""

import json
import math
import os
import shutil
import sys

# Every file, ours and SQL, and what it holds.
WORKLOADS = {
    "load": "T of N tuples",
    "select": "load, then two selections",
    "setops_load": "T and S of N tuples each",
    "union": "T and S, then their union",
    "difference": "T and S, then T less S",
    "product_load": "A and B of K tuples each",
    "product": "A and B, then their cross product",
    "show": "load, then T shown whole",
    "replay_save": "load, then SAVE of the log (makes the file that replay opens)",
    "replay": "OPEN of the saved load",
}

# The load each operation is measured against.
BASELINE = {"select": "load", "show": "load", "union": "setops_load", "difference": "setops_load",
            "product": "product_load"}

# DuckDB's workloads: its load alone, and each operation after its load. An operation's
# statements carry a label "OP/FORM"; where DuckDB has several forms that give our result, the
# fastest stands for the operation.
DUCK_WORKLOADS = ["load", "select", "union", "difference", "product", "show"]

SAVE_NAME = "bench_load"  # our SAVE writes bench_load.txt into the working directory


class Pair:
    """Our statements and the SQL ones of one workload, written line by line."""

    def __init__(self, folder, name):
        self.ours = open(os.path.join(folder, name + ".txt"), "w", buffering=1 << 20)
        self.sql = open(os.path.join(folder, name + ".sql"), "w", buffering=1 << 20)

    def add(self, ours, sql):
        if ours is not None:
            self.ours.write(ours + "\n")
        if sql is not None:
            self.sql.write(sql + "\n")

    def close(self):
        self.ours.close()
        self.sql.close()


def city(i):
    return "c%d" % (i % 10)


def create_t(pair, name):
    pair.add("CREATE TABLE %s ( id INTEGER , name VARCHAR(16) , city VARCHAR(16) ) "
             "PRIMARY KEY ( id ) ;" % name,
             "CREATE TABLE %s (id INTEGER, name VARCHAR(16), city VARCHAR(16), PRIMARY KEY (id));"
             % name)


def fill_t(pair, name, first, count, cells):
    ours = 'INSERT INTO %s VALUES FROM ( %d , "n%d" , "%s" ) ;'
    sql = "INSERT INTO %s VALUES (%d, 'n%d', '%s');"
    for i in range(first, first + count):
        c = city(i)
        pair.add(ours % (name, i, i, c), sql % (name, i, i, c))
        if cells is not None:
            cells[0] += len(str(i)) * 2 + 1 + len(c)  # id, n<id>, c<d>


def load_t(pair, n, cells=None):
    create_t(pair, "T")
    fill_t(pair, "T", 0, n, cells)


def load_setops(pair, n):
    load_t(pair, n)
    create_t(pair, "S")
    fill_t(pair, "S", n // 2, n, None)  # S's ids shifted by N/2: half of S is in T


def load_product(pair, k):
    ours = 'INSERT INTO %s VALUES FROM ( %d , "%s%d" ) ;'
    sql = "INSERT INTO %s VALUES (%d, '%s%d');"
    for table, first, second, prefix in (("A", "a1", "a2", "x"), ("B", "b1", "b2", "y")):
        pair.add("CREATE TABLE %s ( %s INTEGER , %s VARCHAR(16) ) ;" % (table, first, second),
                 "CREATE TABLE %s (%s INTEGER, %s VARCHAR(16));" % (table, first, second))
        for i in range(k):
            pair.add(ours % (table, i, prefix, i), sql % (table, i, prefix, i))


def derive(folder, base, name, statements):
    """Workload `name`: the files of workload `base`, then the (ours, SQL) statements."""
    for suffix, form in ((".txt", 0), (".sql", 1)):
        shutil.copyfile(os.path.join(folder, base + suffix), os.path.join(folder, name + suffix))
        with open(os.path.join(folder, name + suffix), "a") as f:
            f.writelines(s[form] + "\n" for s in statements if s[form] is not None)


def generate(n, folder, only=None):
    """Writes every workload for N, or those named in `only`, into `folder` and returns facts
    about them."""
    os.makedirs(folder, exist_ok=True)
    k = round(math.sqrt(n))
    half = n // 2
    # The load always: its cells are counted while it is written.
    wanted = [name for name in WORKLOADS if only is None or name in only or name == "load"]
    loads = {"load": lambda pair: load_t(pair, n, cells),
             "setops_load": lambda pair: load_setops(pair, n),
             "product_load": lambda pair: load_product(pair, k)}
    cells = [0]
    for name, load in loads.items():
        if name == "load" or any(BASELINE.get(w) == name for w in wanted) or name in wanted:
            pair = Pair(folder, name)
            load(pair)
            pair.close()

    operations = {
        "select": ("load", [('X <- select ( id > "%d" ) T ;' % half,
                             "CREATE TABLE X AS SELECT * FROM T WHERE id > %d;" % half),
                            ('X2 <- select ( city == "c3" ) T ;',
                             "CREATE TABLE X2 AS SELECT * FROM T WHERE city = 'c3';")]),
        "union": ("setops_load",
                  [("U <- T + S ;", "CREATE TABLE U AS SELECT * FROM T UNION SELECT * FROM S;")]),
        "difference": ("setops_load", [("D <- T - S ;",
                                        "CREATE TABLE D AS SELECT * FROM T EXCEPT SELECT * FROM S;")]),
        "product": ("product_load", [("P <- A * B ;", "CREATE TABLE P AS SELECT * FROM A, B;")]),
        "show": ("load", [("SHOW T ;", "SELECT * FROM T;")]),
        # Ours saves the logged load and a fresh run opens it; SQL reads its own load file.
        "replay_save": ("load", [("SAVE %s ;" % SAVE_NAME, None)]),
    }
    for name, (base, statements) in operations.items():
        if name in wanted:
            derive(folder, base, name, statements)
    if "replay" in wanted:
        replay = Pair(folder, "replay")
        replay.add("OPEN %s ;" % SAVE_NAME,
                   ".read %s" % os.path.abspath(os.path.join(folder, "load.sql")))
        replay.close()
    generate_duck(n, k, folder, [name for name in DUCK_WORKLOADS if name in wanted])

    # What each result should hold, for the check at small N.
    expected = {
        "select": {"X": n - half - 1, "X2": len(range(3, n, 10))},
        "union": {"U": n + half},
        "difference": {"D": half},
        "product": {"P": k * k},
        "show": {"T": n},
        "replay": {"T": n},
        "load": {"T": n},
    }
    facts = {"n": n, "k": k, "cell_bytes": cells[0], "save_name": SAVE_NAME,
             "expected": expected}
    with open(os.path.join(folder, "facts.json"), "w") as f:
        json.dump(facts, f)
    return facts


def write_csv(path, rows):
    with open(path, "w", buffering=1 << 20) as f:
        f.writelines(",".join(map(str, row)) + "\n" for row in rows)


TRIPLE = "(id INTEGER, name VARCHAR(16), city VARCHAR(16), PRIMARY KEY (id))"
PAIRS = {"A": "(a1 INTEGER, a2 VARCHAR(16))", "B": "(b1 INTEGER, b2 VARCHAR(16))"}

# Each operation's forms in DuckDB. Our union is T then what of S is not in T, our difference
# what of T is not in S: UNION and EXCEPT give those tuples, the others the same by other plans.
DUCK_OPERATIONS = {
    "select": [["CREATE TABLE X AS SELECT * FROM T WHERE id > %(half)d",
                "CREATE TABLE X2 AS SELECT * FROM T WHERE city = 'c3'"]],
    "union": [["CREATE TABLE U1 AS SELECT * FROM T UNION SELECT * FROM S"],
              ["CREATE TABLE U2 AS SELECT * FROM T UNION ALL (SELECT * FROM S EXCEPT SELECT * FROM T)"],
              ["CREATE TABLE U3 AS SELECT * FROM T UNION ALL (SELECT * FROM S ANTI JOIN T USING "
               "(id, name, city))"]],
    "difference": [["CREATE TABLE D1 AS SELECT * FROM T EXCEPT SELECT * FROM S"],
                   ["CREATE TABLE D2 AS SELECT * FROM T ANTI JOIN S USING (id, name, city)"]],
    "product": [["CREATE TABLE P AS SELECT * FROM A, B"]],
}


def generate_duck(n, k, folder, wanted):
    """DuckDB's workloads: CSV files of the tables, and a .duck file of statements for each
    workload wanted."""
    if not wanted:
        return
    path = lambda name: os.path.abspath(os.path.join(folder, name + ".csv"))
    write_csv(path("T"), ((i, "n%d" % i, city(i)) for i in range(n)))
    write_csv(path("S"), ((i, "n%d" % i, city(i)) for i in range(n // 2, n // 2 + n)))
    write_csv(path("A"), ((i, "x%d" % i) for i in range(k)))
    write_csv(path("B"), ((i, "y%d" % i) for i in range(k)))
    tables = {"load": "T", "select": "T", "show": "T", "union": "TS", "difference": "TS",
              "product": "AB"}
    for workload in wanted:
        lines = []
        for table in tables[workload]:
            lines.append("CREATE TABLE %s %s" % (table, PAIRS.get(table, TRIPLE)))
            lines.append("COPY %s FROM '%s' (HEADER false)" % (table, path(table)))
        for form, statements in enumerate(DUCK_OPERATIONS.get(workload, [])):
            for statement in statements:
                lines += ["-- %s/%d" % (workload, form + 1), statement % {"half": n // 2}]
        if workload == "show":
            lines += ["-- show/1 rows", "SELECT * FROM T"]
        with open(os.path.join(folder, workload + ".duck"), "w") as f:
            f.write("\n".join(lines) + "\n")


# The catalogue workload: one name among many stored relations against the same name among few.
CATALOGUE = {
    "catalogue_many": "COUNT relations, then COUNT INSERTs into the last of them",
    "catalogue_many_load": "the COUNT relations alone",
    "catalogue_few": "3 relations, then the same COUNT INSERTs into the last of them",
}


def generate_catalogue(count, folder):
    """Writes the catalogue workloads (ours only) into `folder`."""
    os.makedirs(folder, exist_ok=True)
    files = {name: open(os.path.join(folder, name + ".txt"), "w", buffering=1 << 20)
             for name in CATALOGUE}

    def create(name, relations):
        for i in range(relations):
            files[name].write("CREATE TABLE R%d ( id INTEGER , name VARCHAR(16) ) ;\n" % i)

    def insert(name, relations):
        for i in range(count):
            files[name].write('INSERT INTO R%d VALUES FROM ( %d , "n%d" ) ;\n' % (relations - 1, i, i))

    create("catalogue_many", count)
    insert("catalogue_many", count)
    create("catalogue_many_load", count)
    create("catalogue_few", 3)
    insert("catalogue_few", 3)
    for f in files.values():
        f.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: gen.py N DIR")
    print(json.dumps(generate(int(sys.argv[1]), sys.argv[2])))
