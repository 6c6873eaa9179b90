#!/usr/bin/env python3
"""Every class and struct the main program defines at namespace level has a name of its own.

    check-unique-types.py SOURCE_DIR

The program links every folder into one binary: two headers that each define a type of the same
name in the same namespace break the one-definition rule without a word from the compiler or the
linker, and one unit's code then runs on the other's layout. The updater is a program of its own
and is not looked at. Prints each name defined twice with its places; exits 1 when there is one.
"""

import os
import re
import sys

FOLDERS = ["platform", "core", "import", "race", "statistics", "voting", "simulation", "indices", "autobet",
           "racecard", "frame"]
DEFINITION = re.compile(r"^(?:struct|class)\s+([A-Za-z_][A-Za-z_0-9]*)\s*(?:final\s*)?(?::[^{;]*)?\{")
OPEN = re.compile(r"^namespace\s+([A-Za-z_][A-Za-z_0-9:]*)\s*\{")
CLOSE = re.compile(r"^\}\s*//\s*namespace")


def main():
    root = sys.argv[1]
    places = {}
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(".h"):
                    continue
                path = os.path.join(dirpath, name)
                scope = []
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if OPEN.match(line):
                            scope.append(OPEN.match(line).group(1))
                        elif CLOSE.match(line) and scope:
                            scope.pop()
                        elif DEFINITION.match(line):
                            key = "::".join(scope + [DEFINITION.match(line).group(1)])
                            places.setdefault(key, []).append("%s:%d" % (os.path.relpath(path, root), number))
    twice = {k: v for k, v in places.items() if len(v) > 1}
    for key, where in sorted(twice.items()):
        print("%s is defined in %s" % (key, ", ".join(where)))
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main())
