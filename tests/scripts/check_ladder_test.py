#!/usr/bin/env python3
"""The ladder check on a small tree: folders low/ and high/, each with one library."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        listing = os.path.join(root, "listing.txt")
        with open(listing, "w", encoding="utf-8") as f:
            f.write(f"0 lib_low {root}/low/ClassLow.cpp\n1 lib_high {root}/high/ClassHigh.cpp\n")
        done = subprocess.run([sys.executable, SCRIPT, root, listing], capture_output=True, text=True)
        return done.returncode, done.stderr


def main():
    base = {"low/ClassLow.cpp": "", "low/ClassLow.h": "", "high/ClassHigh.cpp": '#include "low/ClassLow.h"\n',
            "high/ClassHigh.h": ""}
    cases = [
        ("a higher folder includes a lower one", {}, 0, ""),
        ("a source of the lower library includes the higher one", {"low/ClassLow.cpp": '#include "high/ClassHigh.h"\n'},
         1, "low/ClassLow.cpp"),
        # A header with no source of its own belongs to no library; its folder still holds it down.
        ("a lone header of the lower folder includes the higher one",
         {"low/Lone.h": '#include "high/ClassHigh.h"\n'}, 1, "low/Lone.h"),
    ]
    failed = False
    for name, change, want_rc, want_text in cases:
        rc, err = run({**base, **change})
        if rc != want_rc or want_text not in err:
            print(f"FAIL {name}: rc {rc}, stderr {err!r}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
