#!/usr/bin/python3
"""Which folder's files include headers of which other folder: one line per
pair of folders, with the headers included, as a review of the layers sees
them (cmake/layers.cmake enforces them for the library).

    scripts/include-graph.py [--files] [FOLDER...]

Includes are by bare file name, so each is resolved to the folder that holds
a header of that name (the including folder first).  Without FOLDER, the
library's folders, the public headers, the camera library's contract and the
simulator, backend and shared camera-library code are read.  --files names
the including file of each header too.
"""

import argparse
import collections
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("include", "corapi", "platform", "core", "camera", "acquire", "setup", "exports",
           "sim", "camlib", "backends")
SOURCE_ENDINGS = (".h", ".h.in", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def header_name(name):
    """The name a header is included by (a .h.in is written out as .h)."""
    return name[: -len(".in")] if name.endswith(".h.in") else name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", action="store_true", help="name the including files")
    parser.add_argument("folders", nargs="*", default=FOLDERS)
    args = parser.parse_args()

    owners = collections.defaultdict(set)  # header name -> folders holding it
    sources = []
    for folder in args.folders:
        for directory, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.join(directory, name)
                    sources.append((folder, path))
                    if name.endswith((".h", ".h.in")):
                        owners[header_name(name)].add(folder)

    edges = collections.defaultdict(set)
    for folder, path in sources:
        with open(path, encoding="utf-8", errors="replace") as source:
            for included in INCLUDE.findall(source.read()):
                holders = owners.get(os.path.basename(included))
                if not holders or folder in holders:
                    continue
                target = sorted(holders)[0]
                what = os.path.basename(included)
                if args.files:
                    what = f"{os.path.relpath(path, ROOT)} -> {what}"
                edges[(folder, target)].add(what)

    for (folder, target), headers in sorted(edges.items()):
        print(f"{folder} -> {target}: {', '.join(sorted(headers))}")


if __name__ == "__main__":
    main()
