#!/usr/bin/env python3
"""Moves the library's files into their packages and rewrites the include lines that name them.

    scripts/rewrite_includes.py [--move] [--check]

The path map is `scripts/layering_moves.txt`: one "old new" pair of
repository paths a line. With --move, every old path that still exists is
moved (`git mv`) to its new one first, so the script can be run again on a
branch made before the move, after its changes were merged. Then every C++
file of the repository has its quoted includes of moved headers rewritten:

- `morla_library/...` public paths by the map;
- a private header named from its package's `src/` ("foundations/x.hpp") or
  by its bare name from beside it, when it no longer lies there, by the
  path from its new package's `src/`.

With --check nothing is written; the files that would change are printed and
the exit status is 1 if there are any.
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MOVES = os.path.join(ROOT, "scripts", "layering_moves.txt")
SCAN = ["apps", "packages", "platform", "tools", "tests"]
EXTENSIONS = (".cpp", ".hpp", ".h", ".cc", ".inc", ".in")
INCLUDE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(")', re.M)


def split_package(path):
    """'packages/P/include/x' -> ('packages/P', 'include', 'x')."""
    parts = path.split("/")
    if len(parts) < 4 or parts[0] != "packages" or parts[2] not in ("include", "src", "tests"):
        return None
    return "/".join(parts[:2]), parts[2], "/".join(parts[3:])


def load_moves():
    moves = []
    with open(MOVES) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                old, new = line.split()
                moves.append((old, new))
    return moves


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--move", action="store_true", help="git mv the old paths that still exist")
    parser.add_argument("--check", action="store_true", help="write nothing; report what would change")
    args = parser.parse_args()
    moves = load_moves()

    if args.move:
        for old, new in moves:
            if os.path.exists(os.path.join(ROOT, old)):
                os.makedirs(os.path.dirname(os.path.join(ROOT, new)), exist_ok=True)
                subprocess.run(["git", "mv", old, new], cwd=ROOT, check=True)

    public = {}  # old include path -> new include path
    private = {}  # old path from src/ -> (new package, new path from src/)
    by_name = {}  # bare name -> set of (new package, new path from src/)
    for old, new in moves:
        o, n = split_package(old), split_package(new)
        if not o or not n:
            continue
        if o[1] == "include":
            public[o[2]] = n[2]
        elif o[1] == "src" and old.endswith((".hpp", ".h")):
            # A private header made public keeps working: its new path is
            # read from its package's include/ folder instead.
            private[o[2]] = (n[0], n[2])
            by_name.setdefault(os.path.basename(old), set()).add((n[0], n[2]))

    changed = []
    for top in SCAN:
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, top)):
            dirnames[:] = [d for d in dirnames if d not in ("node_modules", "build")]
            for name in filenames:
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, ROOT)
                here = split_package(rel)
                with open(path, encoding="utf-8", errors="surrogateescape") as f:
                    text = f.read()

                def replace(m):
                    target = m.group(2)
                    if target in public:
                        return m.group(1) + public[target] + m.group(3)
                    if os.path.exists(os.path.join(dirpath, target)):
                        return m.group(0)
                    if here and here[1] == "src" and os.path.exists(os.path.join(ROOT, here[0], "src", target)):
                        return m.group(0)
                    found = private.get(target)
                    if not found and "/" not in target:
                        candidates = by_name.get(target, set())
                        if here:
                            candidates = {c for c in candidates if c[0] == here[0]}
                        if len(candidates) == 1:
                            found = next(iter(candidates))
                    if found:
                        return m.group(1) + found[1] + m.group(3)
                    return m.group(0)

                new_text = INCLUDE.sub(replace, text)
                if new_text != text:
                    changed.append(rel)
                    if not args.check:
                        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                            f.write(new_text)
    for rel in changed:
        print(rel)
    if args.check:
        return 1 if changed else 0
    print(f"{len(changed)} files rewritten", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
