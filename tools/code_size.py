#!/usr/bin/env python3
"""Lists source files over 500 lines and functions over 80 lines in the program's folders."""
import pathlib
import re
import sys

FOLDERS = ["shell", "platform", "widgets", "editor", "viewer"]
FILE_LIMIT = 500
FUNCTION_LIMIT = 80
# A function definition starts a line (or follows a return type on it) and opens its body there.
HEAD = re.compile(r"^[A-Za-z_][\w:<>,*&\s~]*\([^;]*\)\s*(const\s*)?(noexcept\s*)?\{\s*$")


def long_functions(lines):
    """(name line, length) of every brace-balanced definition longer than the limit."""
    found = []
    i = 0
    while i < len(lines):
        if HEAD.match(lines[i]) and not lines[i].startswith(("namespace", "struct", "enum")):
            depth = 0
            for j in range(i, len(lines)):
                depth += lines[j].count("{") - lines[j].count("}")
                if depth == 0:
                    break
            if j - i + 1 > FUNCTION_LIMIT:
                found.append((i + 1, j - i + 1))
            i = j + 1
        else:
            i += 1
    return found


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    bad = 0
    for folder in FOLDERS:
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            lines = path.read_text(errors="replace").splitlines()
            if len(lines) > FILE_LIMIT:
                print(f"{path}: {len(lines)} lines")
                bad += 1
            for line, length in long_functions(lines):
                print(f"{path}:{line}: function of {length} lines")
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
