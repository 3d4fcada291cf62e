"""Fails when README.md's list of modules and the tree differ: a module (a .h/.cpp pair, or either
file alone, in one of the product's folders) that the list leaves out, or a name in the list that
the tree does not hold. Usage: readme_modules.py SOURCE_ROOT"""

import os
import re
import sys

FOLDERS = ["base", "table", "engine", "parser", "app"]
HEADING = "### The road of one statement, and where each concern lives"


def in_tree(root):
    return {f"{folder}/{os.path.splitext(name)[0]}" for folder in FOLDERS
            for name in os.listdir(os.path.join(root, folder))
            if os.path.splitext(name)[1] in (".h", ".cpp")}


def bullets(text):
    """The items of the list under HEADING, each item's lines joined."""
    lines = text.split("\n")
    if HEADING not in lines:
        sys.exit(f'README.md has no heading "{HEADING}" over its list of modules')
    items = []
    for line in lines[lines.index(HEADING) + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("- "):
            items.append(line[2:])
        elif line.startswith("  ") and items:
            items[-1] += " " + line.strip()
    return items


def in_readme(text):
    """Each name an item gives before its first ":" outside backquotes, as written: `a/b`, `c`
    (the folder of the name before it)."""
    named = []
    for item in bullets(text):
        head = re.match(r"(?:[^`:]|`[^`]*`)*", item).group(0)
        folder = None
        for name in re.findall(r"`([^`]+)`", head):
            if "/" in name:
                folder, name = name.split("/", 1)
            named.append(f"{folder}/{name}")
    return named


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        named = in_readme(f.read())
    tree = in_tree(root)
    problems = [("not named in README.md", sorted(tree - set(named))),
                ("named in README.md, not in the tree", sorted(set(named) - tree)),
                ("named twice in README.md", sorted({n for n in named if named.count(n) > 1}))]
    problems = [(what, names) for what, names in problems if names]
    if not problems:
        print(f"README.md names the {len(tree)} modules of {', '.join(FOLDERS)}, and no other")
        return 0
    print(f'README.md\'s list under "{HEADING}" and the tree differ:')
    for what, names in problems:
        print(f"  {what}: {', '.join(names)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
