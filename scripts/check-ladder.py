#!/usr/bin/env python3
"""Fails when a source of a library includes a header of a library above it in the ladder.

Usage: check-ladder.py SOURCE_DIR LISTING, where each line of LISTING is "index target path" of
one source file (written by cmake/Ladder.cmake). A header belongs to the library of the source
file with the same name; a header without one belongs to the lowest library of its folder.
Plain libraries (no "_ui"/"_qt"/frame) may not include Qt headers at all.

The folders keep the ladder too: a folder stands where its lowest library stands, and no file of
a folder (every .cpp and .h in it, headers without a source included) includes a header of a
folder above it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_faults(source_dir, folder_low):
    faults = []
    for folder, (index, target) in sorted(folder_low.items()):
        for name in sorted(os.listdir(os.path.join(source_dir, folder))):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            text = open(os.path.join(source_dir, path), encoding="utf-8", errors="replace").read()
            for kind, header in INCLUDE.findall(text):
                other = folder_low.get(os.path.dirname(header)) if kind == '"' else None
                if other is not None and other[0] > index:
                    faults.append(f"{path} (folder {folder}) includes {header} of the folder "
                                  f"{os.path.dirname(header)}, which is above it")
    return faults


def main():
    source_dir, listing = sys.argv[1], sys.argv[2]
    owner = {}        # source path without extension, relative -> (index, target)
    folder_low = {}   # folder -> (index, target) of its lowest library
    for line in open(listing, encoding="utf-8"):
        parts = line.rstrip("\n").split(" ", 2)
        if len(parts) != 3:
            continue
        index, target, path = int(parts[0]), parts[1], os.path.relpath(parts[2], source_dir)
        owner[os.path.splitext(path)[0]] = (index, target)
        folder = os.path.dirname(path)
        if folder not in folder_low or index < folder_low[folder][0]:
            folder_low[folder] = (index, target)

    def rung_of_header(header):
        stem = os.path.splitext(header)[0]
        if stem in owner:
            return owner[stem]
        return folder_low.get(os.path.dirname(header))

    faults = []
    files = {}
    for stem, rung in owner.items():
        for ext in (".cpp", ".h"):
            if os.path.exists(os.path.join(source_dir, stem + ext)):
                files[stem + ext] = rung
    for path, (index, target) in sorted(files.items()):
        plain = not (target.endswith("_ui") or target.endswith("_qt") or target == "fenlow_frame")
        text = open(os.path.join(source_dir, path), encoding="utf-8", errors="replace").read()
        for kind, header in INCLUDE.findall(text):
            if kind == "<":
                if plain and re.match(r"Q[A-Za-z]*($|/)", header):
                    faults.append(f"{path} ({target}) includes the Qt header <{header}>")
                continue
            rung = rung_of_header(header)
            if rung is not None and rung[0] > index:
                faults.append(f"{path} ({target}) includes {header} of {rung[1]}, which is above it")
    faults += folder_faults(source_dir, folder_low)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
