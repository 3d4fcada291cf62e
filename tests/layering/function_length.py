"""Fails when a function of the product runs over 40 lines, from the line that opens its body
to the one that closes it, and names each such function with its length.

    function_length.py SOURCE_ROOT
"""

import pathlib
import re
import sys

LAYERS = ("base", "table", "engine", "parser", "app")
LONGEST = 40
# A line that may open a function's body: it ends in "{", names something called with
# parentheses, and is no statement, type or namespace that opens a block of its own.
NOT_A_FUNCTION = re.compile(
    r"^\s*(if|for|while|switch|else|do|try|catch|namespace|class|struct|enum|union|return)\b"
    r"|^\s*//|=\s*[\[(]|\[[&=]?[^\]]*\]\s*\(")


def code_of(line):
    """The line without what its strings and comments hold, which may hold braces."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return line.split("//")[0]


def long_functions(path):
    lines = [code_of(line) for line in path.read_text(encoding="utf-8").split("\n")]
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.rstrip().endswith("{") and ")" in line and not NOT_A_FUNCTION.search(line):
            depth, end = 0, i
            for end in range(i, len(lines)):
                depth += lines[end].count("{") - lines[end].count("}")
                if depth <= 0:
                    break
            if end - i + 1 > LONGEST:
                found.append((i + 1, end - i + 1))
            i = end + 1
        else:
            i += 1
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    failures = []
    for layer in LAYERS:
        for path in sorted((root / layer).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                for line, length in long_functions(path):
                    failures.append(f"{path.relative_to(root)}:{line}: {length} lines")
    if failures:
        print(f"functions over {LONGEST} lines:")
        print("\n".join("  " + failure for failure in failures))
        return 1
    print(f"no function of the product is over {LONGEST} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
