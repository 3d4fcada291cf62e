#!/usr/bin/env python3
"""Writes the benchmark workloads for one N into a folder: ours (*.txt) and the same in SQL (*.sql).

Each workload starts from an empty database. Where a workload is an operation on loaded tables,
a second file holds the load alone, so that the operation's own time is the difference.

    python3 bench/gen.py N DIR
"""

import json
import math
import os
import sys

# Every file, ours and SQL, and what it holds.
WORKLOADS = {
    "load": "T of N tuples",
    "select": "load, then two selections",
    "setops_load": "T and S of N tuples each",
    "setops": "T and S, then union and difference",
    "product_load": "A and B of K tuples each",
    "product": "A and B, then their cross product",
    "show": "load, then T shown whole",
    "replay_save": "load, then SAVE of the log (makes the file that replay opens)",
    "replay": "OPEN of the saved load",
}

# The load each operation is measured against.
BASELINE = {"select": "load", "show": "load", "setops": "setops_load", "product": "product_load"}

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


def generate(n, folder, only=None):
    """Writes every workload for N, or those named in `only`, into `folder` and returns facts
    about them."""
    os.makedirs(folder, exist_ok=True)
    k = round(math.sqrt(n))
    half = n // 2
    # The load always: its cells are counted while it is written.
    wanted = [name for name in WORKLOADS if only is None or name in only or name == "load"]
    files = {name: Pair(folder, name) for name in wanted}

    cells = [0]
    load_t(files["load"], n, cells)

    if "select" in files:
        load_t(files["select"], n)
        files["select"].add('X <- select ( id > "%d" ) T ;' % half,
                            "CREATE TABLE X AS SELECT * FROM T WHERE id > %d;" % half)
        files["select"].add('X2 <- select ( city == "c3" ) T ;',
                            "CREATE TABLE X2 AS SELECT * FROM T WHERE city = 'c3';")

    if "setops_load" in files:
        load_setops(files["setops_load"], n)
    if "setops" in files:
        load_setops(files["setops"], n)
        files["setops"].add("U <- T + S ;",
                            "CREATE TABLE U AS SELECT * FROM T UNION SELECT * FROM S;")
        files["setops"].add("D <- T - S ;",
                            "CREATE TABLE D AS SELECT * FROM T EXCEPT SELECT * FROM S;")

    if "product_load" in files:
        load_product(files["product_load"], k)
    if "product" in files:
        load_product(files["product"], k)
        files["product"].add("P <- A * B ;", "CREATE TABLE P AS SELECT * FROM A, B;")

    if "show" in files:
        load_t(files["show"], n)
        files["show"].add("SHOW T ;", "SELECT * FROM T;")

    # Ours saves the logged load and a fresh run opens it; SQL reads its own load file.
    if "replay_save" in files:
        load_t(files["replay_save"], n)
        files["replay_save"].add("SAVE %s ;" % SAVE_NAME, None)
    if "replay" in files:
        files["replay"].add("OPEN %s ;" % SAVE_NAME,
                            ".read %s" % os.path.abspath(os.path.join(folder, "load.sql")))

    for pair in files.values():
        pair.close()

    # What each result should hold, for the check at small N.
    expected = {
        "select": {"X": n - half - 1, "X2": len(range(3, n, 10))},
        "setops": {"U": n + half, "D": half},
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
