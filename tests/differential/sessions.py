"""Random relsh sessions, each written twice: as relsh statements and as SQL for sqlite3.

A session creates two to four small relations, stores the results of a few random queries under
Q1, Q2, ... and shows each of them. The SQL holds what relsh's operators mean, which is not what
SQL's own operators mean:

- every value is text, so == and != compare text (07 and 7 differ, also in an INTEGER column);
  only the ordering comparisons read integers (CAST);
- a relation's tuples are ordered: each SQL table and each step carries a column k that holds the
  order, because union, difference, selection and product all fix the order of their results;
- union keeps every tuple of the first operand, duplicates included, then each tuple of the second
  that is not yet in the result, once; difference keeps the first operand's tuples, duplicates
  included, that are not in the second; both give back the first operand, with their message,
  when the two lists of column names differ;
- a selection's chain of comparisons groups to the right: a && rest filters by a, then by rest;
  a || rest is the union of a's tuples with rest's tuples of the same input;
- a product lists the left operand's tuples major and keeps both copies of a shared column name;
- a projection takes, in list order, every column bearing each listed name.

SQL columns are named after relsh's column and its position (a_1, b_2), so that the names of a
result, duplicates included, read back from the reference engine.

`plant` names a mapping made wrong on purpose, to show that the comparison catches it.
"""

import random
from dataclasses import dataclass, replace

INTEGERS = ("-1", "0", "1", "2", "7", "07", "10")
TEXTS = ("x", "y", "xy", "7", "10")
COLUMN_NAMES = ("a", "b", "c", "d")
TYPES = ("INTEGER", "VARCHAR")
ORDERINGS = ("<", "<=", ">", ">=")
PLANTS = ("union-order", "or-grouping", "diff-duplicates", "numeric-equality", "product-order",
          "refused-right")
# Products stop where a result could outgrow this many tuples or columns, so that a session
# stays quick and its failures readable.
MAX_TUPLES = 1000
MAX_COLUMNS = 8


@dataclass(frozen=True)
class Column:
    name: str
    type: str  # "INTEGER" or "VARCHAR"
    # Holds whole numbers only, so that an ordering comparison reads every value; a union can
    # bring text into an INTEGER column.
    numbers: bool


@dataclass(frozen=True)
class Table:
    name: str
    columns: tuple
    rows: tuple


# Expressions. The grammar allows one operator per level, a stored name on the left of + - *,
# and, as the operand of select and project, only a name or an operator form.
@dataclass(frozen=True)
class Name:
    relation: str


@dataclass(frozen=True)
class Binary:
    op: str  # "+", "-" or "*"
    left: str
    right: object  # Name or Binary


@dataclass(frozen=True)
class Comparison:
    left: str
    op: str
    right: str
    literal: bool  # right is a literal's value, else a column name


@dataclass(frozen=True)
class Select:
    comparisons: tuple
    connectives: tuple  # one fewer than comparisons
    operand: object  # Name or Binary


@dataclass(frozen=True)
class Project:
    names: tuple
    operand: object  # Name or Binary


@dataclass(frozen=True)
class Rename:
    names: tuple
    operand: object  # any expression


@dataclass(frozen=True)
class Session:
    tables: tuple
    queries: tuple  # (target, expression)

    def catalogue(self):
        """Column lists of every stored name, after all queries; None when a query is invalid."""
        columns = {t.name: t.columns for t in self.tables}
        for target, expression in self.queries:
            if not valid(expression, columns, "top"):
                return None
            columns[target] = schema(expression, columns)
        return columns

    def refusals(self):
        """{target: the operators, "union" or "diff", that refuse their operands while the
        query is evaluated, in the order relsh meets them}."""
        columns, refused = {t.name: t.columns for t in self.tables}, {}
        for target, expression in self.queries:
            refused[target] = refusals(expression, columns)
            columns[target] = schema(expression, columns)
        return refused

    def relsh(self):
        lines = []
        for t in self.tables:
            declared = " , ".join(f"{c.name} {declaration(c)}" for c in t.columns)
            lines.append(f"CREATE TABLE {t.name} ( {declared} ) ;")
            for row in t.rows:
                values = " , ".join(v if c.type == "INTEGER" else f'"{v}"'
                                    for c, v in zip(t.columns, row))
                lines.append(f"INSERT INTO {t.name} VALUES FROM ( {values} ) ;")
        lines += [f"{target} <- {text(e)} ;" for target, e in self.queries]
        lines += [f"SHOW {target} ;" for target, _ in self.queries]
        return "".join(line + "\n" for line in lines)

    def sql(self, plant=None):
        statements = []
        for t in self.tables:
            columns = "".join(f", {i} TEXT" for i in ids(t.columns))
            statements.append(f"CREATE TABLE {t.name} (k INTEGER{columns});")
            if t.rows:
                rows = ",\n  ".join("(%d, %s)" % (k, ", ".join(f"'{v}'" for v in row))
                                    for k, row in enumerate(t.rows, 1))
                statements.append(f"INSERT INTO {t.name} VALUES\n  {rows};")
        catalogue = {t.name: t.columns for t in self.tables}
        for target, expression in self.queries:
            steps = Steps(catalogue, plant)
            source, columns = steps.of(expression)
            statements.append(f"CREATE TABLE {target} AS\n{steps.sql(source)};")
            catalogue[target] = columns
        return "\n".join(statements) + "\n"

    def smaller(self):
        """Sessions one step smaller, the biggest steps first; some may be invalid."""
        for i in reversed(range(len(self.queries))):
            yield replace(self, queries=self.queries[:i] + self.queries[i + 1:])
        for i in range(len(self.tables)):
            yield replace(self, tables=self.tables[:i] + self.tables[i + 1:])
        for i, t in enumerate(self.tables):
            for rows in fewer(t.rows):
                yield self.with_table(i, replace(t, rows=rows))
        for i, (target, expression) in enumerate(self.queries):
            for simpler in variants(expression):
                queries = list(self.queries)
                queries[i] = (target, simpler)
                yield replace(self, queries=tuple(queries))
        # A column name left out of every relation at once keeps them union-compatible.
        for name in sorted({c.name for t in self.tables for c in t.columns}):
            tables = tuple(without(t, lambda c: c.name == name) for t in self.tables)
            if all(t.columns for t in tables):
                yield replace(self, tables=tables)
        for i, t in enumerate(self.tables):
            for j in range(len(t.columns)) if len(t.columns) > 1 else ():
                yield self.with_table(i, without(t, lambda c: c is t.columns[j]))

    def with_table(self, i, table):
        return replace(self, tables=self.tables[:i] + (table,) + self.tables[i + 1:])


def without(table, dropped):
    """`table` less the columns for which dropped(column) holds."""
    kept = [j for j, c in enumerate(table.columns) if not dropped(c)]
    return Table(table.name, tuple(table.columns[j] for j in kept),
                 tuple(tuple(row[j] for j in kept) for row in table.rows))


def declaration(column):
    return "INTEGER" if column.type == "INTEGER" else "VARCHAR(8)"


def compatible(first, second):
    """Union and difference take operands only when their lists of column names are equal."""
    return [c.name for c in first] == [c.name for c in second]


def ids(columns):
    return [f"{c.name}_{i}" for i, c in enumerate(columns, 1)]


def first_id(columns, name):
    """The SQL column of the leftmost column bearing `name`, which a condition compares."""
    return next(i for i, c in zip(ids(columns), columns) if c.name == name)


def leftmost(columns, name):
    return next((c for c in columns if c.name == name), None)


def fits(value, column):
    return column.type != "INTEGER" or value in INTEGERS


def fewer(rows):
    """Shorter lists of rows: halves, quarters, ... then each row left out in turn."""
    size = len(rows) // 2
    while size >= 1:
        for start in range(0, len(rows), size):
            yield rows[:start] + rows[start + size:]
        size //= 2


# ---------------------------------------------------------------- relsh text

def text(e):
    if isinstance(e, Name):
        return e.relation
    if isinstance(e, Binary):
        return f"{e.left} {e.op} {operand_text(e.right)}"
    if isinstance(e, Select):
        chain = [comparison_text(e.comparisons[0])]
        for connective, c in zip(e.connectives, e.comparisons[1:]):
            chain += [connective, comparison_text(c)]
        return f"select ( {' '.join(chain)} ) {operand_text(e.operand)}"
    word = "project" if isinstance(e, Project) else "rename"
    return f"{word} ( {' , '.join(e.names)} ) {operand_text(e.operand)}"


def operand_text(e):
    return e.relation if isinstance(e, Name) else f"( {text(e)} )"


def comparison_text(c):
    return f'{c.left} {c.op} "{c.right}"' if c.literal else f"{c.left} {c.op} {c.right}"


# ---------------------------------------------------------------- columns and validity

def schema(e, catalogue):
    """The columns of an expression's value."""
    if isinstance(e, Name):
        return catalogue[e.relation]
    if isinstance(e, Binary):
        left, right = catalogue[e.left], schema(e.right, catalogue)
        if e.op == "*":
            return left + right
        if e.op == "-" or not compatible(left, right):
            return left  # refused operands give back the left one
        return tuple(replace(a, numbers=a.numbers and b.numbers) for a, b in zip(left, right))
    columns = schema(e.operand, catalogue)
    if isinstance(e, Select):
        return columns
    if isinstance(e, Project):
        return tuple(c for name in e.names for c in columns if c.name == name)
    return tuple(replace(c, name=name) for name, c in zip(e.names, columns))


def refusals(e, catalogue):
    """The refusing operators of `e`; a right operand is evaluated before its operator."""
    if isinstance(e, Name):
        return []
    if isinstance(e, Binary):
        inner = refusals(e.right, catalogue)
        if e.op != "*" and not compatible(catalogue[e.left], schema(e.right, catalogue)):
            inner.append("union" if e.op == "+" else "diff")
        return inner
    return refusals(e.operand, catalogue)


def valid(e, catalogue, where):
    """Whether relsh reads `e` as meant at `where`: "top" of a query, "operand" of a select or
    project, "right" of an operator, or the operand of a rename (which takes any form)."""
    if isinstance(e, Name):
        return e.relation in catalogue and where != "top"
    if isinstance(e, Binary):
        return e.left in catalogue and valid(e.right, catalogue, "right")
    if where in ("operand", "right"):
        return False
    if not valid(e.operand, catalogue, "rename" if isinstance(e, Rename) else "operand"):
        return False
    columns = schema(e.operand, catalogue)
    if isinstance(e, Select):
        return bool(columns) and all(comparable(c, columns) for c in e.comparisons)
    if isinstance(e, Project):
        return True
    return len(e.names) == len(columns) > 0 and renames_by_position(columns, e.names)


def comparable(c, columns):
    left = leftmost(columns, c.left)
    if left is None:
        return False
    right = None if c.literal else leftmost(columns, c.right)
    if not c.literal and right is None:
        return False
    if c.op in ORDERINGS:
        return numeric(left) and (numeric(right) if right else c.right in INTEGERS)
    return True


def numeric(column):
    return column.type == "INTEGER" and column.numbers


def renames_by_position(columns, names):
    """A rename works by name, one position at a time; it renames by position only when no new
    name is one that a later step looks for. Other cases are left open, so they are not made."""
    old = [c.name for c in columns]
    return all(new not in old or (new == old[i] and old.count(new) == 1)
               for i, new in enumerate(names))


def variants(e):
    """Simpler expressions than `e`, some of them possibly invalid where `e` stands."""
    if isinstance(e, Binary):
        yield Name(e.left)
        yield e.right
        for right in variants(e.right):
            yield replace(e, right=right)
        return
    if isinstance(e, Name):
        return
    yield e.operand
    if isinstance(e, Select):
        for i in range(len(e.comparisons)) if len(e.comparisons) > 1 else ():
            comparisons = e.comparisons[:i] + e.comparisons[i + 1:]
            for j in {max(i - 1, 0), min(i, len(e.connectives) - 1)}:
                yield replace(e, comparisons=comparisons,
                              connectives=e.connectives[:j] + e.connectives[j + 1:])
    if isinstance(e, Project):
        for i in range(len(e.names)) if len(e.names) > 1 else ():
            yield replace(e, names=e.names[:i] + e.names[i + 1:])
    for operand in variants(e.operand):
        yield replace(e, operand=operand)


# ---------------------------------------------------------------- SQL

class Steps:
    """The SQL of one query: a WITH clause of named steps, each a table with k first."""

    def __init__(self, catalogue, plant):
        self.catalogue = catalogue
        self.plant = plant
        self.steps = []

    def sql(self, source):
        if not self.steps:
            return f"SELECT * FROM {source}"
        steps = ",\n".join(f"{name} AS (\n  {body})" for name, body in self.steps)
        return f"WITH {steps}\nSELECT * FROM {source}"

    def step(self, body):
        name = f"s{len(self.steps) + 1}"
        self.steps.append((name, body))
        return name

    def of(self, e):
        """(name of the table or step holding e's value, its columns)."""
        if isinstance(e, Name):
            return e.relation, self.catalogue[e.relation]
        if isinstance(e, Binary):
            left = (e.left, self.catalogue[e.left])
            right = self.of(e.right)
            if e.op == "*":
                return self.product(left, right)
            if not compatible(left[1], right[1]):
                return right if self.plant == "refused-right" else left  # that one is wrong
            return self.union(left, right) if e.op == "+" else self.difference(left, right)
        operand = self.of(e.operand)
        if isinstance(e, Select):
            return self.chain(e.comparisons, e.connectives, operand)
        if isinstance(e, Project):
            columns = operand[1]
            return self.columns(operand[0], [(i, c) for name in e.names
                                             for i, c in zip(ids(columns), columns)
                                             if c.name == name])
        columns = operand[1]
        return self.columns(operand[0], [(i, replace(c, name=name))
                                         for i, c, name in zip(ids(columns), columns, e.names)])

    def columns(self, source, picked):
        """A step taking the (SQL column, new column) pairs of `picked` from `source`."""
        columns = tuple(c for _, c in picked)
        if not columns:  # a relation without columns holds no tuples
            return self.step(f"SELECT k FROM {source} WHERE 0"), columns
        chosen = ", ".join(f"{old} AS {new}" for (old, _), new in zip(picked, ids(columns)))
        return self.step(f"SELECT k, {chosen} FROM {source}"), columns

    def chain(self, comparisons, connectives, operand):
        if self.plant == "or-grouping":  # wrong on purpose: from the left
            result = self.where(comparisons[0], operand)
            for connective, c in zip(connectives, comparisons[1:]):
                result = (self.where(c, result) if connective == "&&" else
                          self.union(result, self.where(c, operand)))
            return result
        first = self.where(comparisons[0], operand)
        if not connectives:
            return first
        if connectives[0] == "&&":
            return self.chain(comparisons[1:], connectives[1:], first)
        return self.union(first, self.chain(comparisons[1:], connectives[1:], operand))

    def where(self, c, operand):
        source, columns = operand
        left = first_id(columns, c.left)
        right = f"'{c.right}'" if c.literal else first_id(columns, c.right)
        if c.op in ORDERINGS:
            test = f"CAST({left} AS INTEGER) {c.op} CAST({right} AS INTEGER)"
        elif self.plant == "numeric-equality" and leftmost(columns, c.left).type == "INTEGER":
            # Wrong on purpose: 07 == 7 in an INTEGER column.
            test = (f"CAST({left} AS INTEGER) {'=' if c.op == '==' else '<>'} "
                    f"CAST({right} AS INTEGER)")
        else:
            test = f"{left} {'=' if c.op == '==' else '<>'} {right}"
        return self.step(f"SELECT * FROM {source} WHERE {test}"), columns

    def union(self, first, second):
        if self.plant == "union-order":  # wrong on purpose: the second operand first
            first, second = second, first
        (f, columns), (s, _) = first, second
        listed = "".join(f", {i}" for i in ids(columns))
        return self.step(
            f"SELECT row_number() OVER (ORDER BY part, k) AS k{listed} FROM (\n"
            f"    SELECT 0 AS part, * FROM {f}\n"
            f"    UNION ALL\n"
            f"    SELECT 1, * FROM {s} AS t\n"
            f"    WHERE NOT EXISTS (SELECT 1 FROM {f} AS o WHERE {same('o', 't', columns)})\n"
            f"      AND NOT EXISTS (SELECT 1 FROM {s} AS e WHERE e.k < t.k AND "
            f"{same('e', 't', columns)}))"), columns

    def difference(self, first, second):
        (f, columns), (s, _) = first, second
        body = (f"SELECT * FROM {f} AS t\n"
                f"  WHERE NOT EXISTS (SELECT 1 FROM {s} AS o WHERE {same('o', 't', columns)})")
        if self.plant == "diff-duplicates":  # wrong on purpose: each kept tuple once
            body += (f"\n    AND NOT EXISTS (SELECT 1 FROM {f} AS e WHERE e.k < t.k AND "
                     f"{same('e', 't', columns)})")
        return self.step(body), columns

    def product(self, first, second):
        (f, left), (s, right) = first, second
        columns = left + right
        chosen = [f"f.{i}" for i in ids(left)] + [f"s.{i}" for i in ids(right)]
        listed = "".join(f", {old} AS {new}" for old, new in zip(chosen, ids(columns)))
        order = "s.k, f.k" if self.plant == "product-order" else "f.k, s.k"  # the first is wrong
        return self.step(f"SELECT row_number() OVER (ORDER BY {order}) AS k{listed}\n"
                         f"  FROM {f} AS f, {s} AS s"), columns


def same(a, b, columns):
    return " AND ".join(f"{a}.{i} = {b}.{i}" for i in ids(columns)) or "1"


# ---------------------------------------------------------------- generator

class Generator:
    """Draws sessions that exercise what is easy to get wrong: duplicates within operands,
    operands that share tuples and column names, and chains mixing && and ||."""

    def __init__(self, rng):
        self.rng = rng

    def session(self):
        r = self.rng
        tables = []
        for n in range(r.randint(2, 4)):
            tables.append(self.table(f"R{n + 1}", tables))
        self.columns = {t.name: t.columns for t in tables}
        self.bounds = {t.name: len(t.rows) for t in tables}
        queries = []
        for n in range(r.randint(2, 6)):
            target = f"Q{n + 1}"
            e = self.expression(r.choice((0, 1, 1, 2)))
            queries.append((target, e))
            self.columns[target] = schema(e, self.columns)
            self.bounds[target] = self.bound(e)
        return Session(tuple(tables), tuple(queries))

    def table(self, name, earlier):
        r = self.rng
        like = r.choice(earlier) if earlier and r.random() < 0.6 else None
        if like:  # the same names, so that + and - combine them; maybe other types
            kinds = [r.choice(TYPES) if r.random() < 0.2 else c.type for c in like.columns]
            names = [c.name for c in like.columns]
        else:
            names = r.sample(COLUMN_NAMES, r.randint(1, 4))
            kinds = [r.choice(TYPES) for _ in names]
        columns = tuple(Column(n, t, t == "INTEGER") for n, t in zip(names, kinds))
        count = r.choice((0, 1, 2, 3, 5, 8, 12, 12, 20, 30))
        pool = [tuple(self.value(c) for c in columns) for _ in range(max(1, count // 2))]
        # Tuples in common with the other relation, where they fit the columns' types.
        shared = [row for row in like.rows if all(fits(v, c) for v, c in zip(row, columns))
                  ] if like else []
        pool += r.sample(shared, min(len(shared), len(pool)))
        return Table(name, columns, tuple(r.choice(pool) for _ in range(count)))

    def value(self, column):
        return self.rng.choice(INTEGERS if column.type == "INTEGER" else TEXTS)

    def bound(self, e):
        """At most how many tuples e's value holds."""
        if isinstance(e, Name):
            return self.bounds[e.relation]
        if isinstance(e, Binary):
            left, right = self.bounds[e.left], self.bound(e.right)
            return {"+": left + right, "-": left, "*": left * right}[e.op]
        return self.bound(e.operand)

    def expression(self, depth):
        form = self.rng.choice(("select", "select", "select", "binary", "binary", "binary",
                                "project", "rename"))
        if form == "binary":
            return self.binary(depth)
        if form == "rename":
            operand = self.expression(depth - 1) if depth > 0 else self.name()
            if not schema(operand, self.columns):  # nothing to rename
                operand = self.rng.choice([Name(n) for n, cs in self.columns.items() if cs])
            return Rename(self.new_names(schema(operand, self.columns)), operand)
        operand = self.operand(depth)
        columns = schema(operand, self.columns)
        if form == "project" or not columns:
            return Project(self.projected(columns), operand)
        return self.select(columns, operand)

    def operand(self, depth):
        return self.binary(depth - 1) if depth > 0 and self.rng.random() < 0.5 else self.name()

    def name(self, like=None):
        names = list(self.columns)
        if like is not None:
            names = [n for n in names if compatible(self.columns[n], like)] or names
        return Name(self.rng.choice(names))

    def binary(self, depth, like=None):
        """An operator form; its value has the column names of `like`, if given, if it can."""
        r = self.rng
        left = self.name(like).relation
        op = r.choice("++--*" if like is None else "+-")
        # Mostly operands that + and - accept, now and then ones that they refuse.
        wanted = self.columns[left] if op != "*" and r.random() < 0.85 else None
        right = (self.binary(depth - 1, wanted) if depth > 0 and r.random() < 0.6 else
                 self.name(wanted))
        e = Binary(op, left, right)
        if op == "*" and (self.bound(e) > MAX_TUPLES or
                          len(schema(e, self.columns)) > MAX_COLUMNS):
            return Binary(r.choice("+-"), left, right)
        return e

    def select(self, columns, operand):
        r = self.rng
        count = r.choice((1, 2, 2, 3, 3, 3, 4, 4, 5))
        connectives = tuple(r.choice(("&&", "||")) for _ in range(count - 1))
        return Select(tuple(self.comparison(columns) for _ in range(count)), connectives,
                      operand)

    def comparison(self, columns):
        r = self.rng
        left = leftmost(columns, r.choice([c.name for c in columns]))
        integers = [c.name for c in columns if numeric(leftmost(columns, c.name))]
        op = r.choice(("==", "==", "!=") + (ORDERINGS if numeric(left) else ()))
        if r.random() < 0.25:
            choices = integers if op in ORDERINGS else [c.name for c in columns]
            return Comparison(left.name, op, r.choice(choices), False)
        if op in ORDERINGS:
            alphabet = INTEGERS
        else:  # now and then the other alphabet: text equality across types
            own = INTEGERS if left.type == "INTEGER" else TEXTS
            alphabet = own if r.random() < 0.8 else INTEGERS + TEXTS
        return Comparison(left.name, op, r.choice(alphabet), True)

    def projected(self, columns):
        r = self.rng
        present = sorted({c.name for c in columns})
        names = r.sample(present, r.randint(1, len(present))) if present else []
        if names and r.random() < 0.2:
            names.append(r.choice(names))  # a name twice: its columns twice
        if r.random() < 0.15:
            names.insert(r.randrange(len(names) + 1), r.choice(COLUMN_NAMES))  # maybe absent
        return tuple(names) or ("a",)

    def new_names(self, columns):
        r = self.rng
        old = [c.name for c in columns]
        same_size = [[c.name for c in cs] for cs in self.columns.values() if len(cs) == len(old)]
        for names in r.sample(same_size, len(same_size)):
            if names != old and renames_by_position(columns, names):
                return tuple(names)
        # More names than the relation has columns, so that some are not among them.
        pool = COLUMN_NAMES + ("e", "f") + tuple(f"n{i}" for i in range(len(old)))
        fresh = [n for n in pool if n not in old]
        return tuple(r.choice(fresh) for _ in old)


def session(seed, case):
    return Generator(random.Random(f"{seed}/{case}")).session()
