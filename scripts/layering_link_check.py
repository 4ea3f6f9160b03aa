#!/usr/bin/env python3
"""Links the objects of the library's bottom layer alone and counts what they miss.

    scripts/layering_link_check.py [BUILD-DIR] [--list]

The bottom layer is the runtime and its values: `foundations/` and the root
files beside it (diagnostics, world, engine, rules, checks), less the files
that belong above it, plus the files of higher folders that are still to
move down. Its objects (from an existing build of morla-library) are linked
whole-archive into an empty program against the packages it may use, and
every symbol the linker cannot find is an edge from the bottom to a layer
above it. Prints the number of distinct undefined symbols (with --list, each
one and the objects that need it). Exits 0 when there are none, 1 otherwise.
"""

import argparse
import collections
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARY = os.path.join(ROOT, "packages", "morla-library", "src")

# Root files that belong with the bottom layer.
ROOT_FILES = ["compile_checks.cpp", "diag.cpp", "engine.cpp", "native_rules.cpp"]
# Files under foundations/ that belong above it.
LEAVING = set()
# Files of higher folders that belong to the bottom layer and have not moved yet.
ARRIVING = ["layout/align.cpp", "layout/rel_cast.cpp", "introspection/location.cpp", "visualize/color.cpp",
            "visualize/color_casts.cpp", "visualize/color_convert.cpp", "visualize/color_maps_table.cpp",
            "visualize/color_natives.cpp"]
# Archives of the packages below, in link order.
ARCHIVES = ["platform/memo/libplatform-memo.a", "packages/morla-syntax/libmorla-syntax.a",
            "packages/morla-timing/libmorla-timing.a", "packages/morla-utils/libmorla-utils.a"]
SYSTEM_LIBS = ["-lre2", "-licui18n", "-licuuc", "-licudata", "-llcms2", "-pthread"]


def bottom_sources():
    found = []
    for path in sorted(glob.glob(os.path.join(LIBRARY, "foundations", "**", "*.cpp"), recursive=True)):
        rel = os.path.relpath(path, LIBRARY)
        if rel not in LEAVING:
            found.append(rel)
    found += ROOT_FILES
    found += [rel for rel in ARRIVING if os.path.exists(os.path.join(LIBRARY, rel))]
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--list", action="store_true", help="print every undefined symbol")
    args = parser.parse_args()

    object_dir = os.path.join(args.build, "packages", "morla-library", "CMakeFiles", "morla-library.dir", "src")
    objects = []
    for rel in bottom_sources():
        obj = os.path.join(object_dir, rel + ".o")
        if not os.path.exists(obj):
            sys.exit(f"no object for {rel} (build morla-library first): {obj}")
        objects.append(obj)
    archives = [os.path.join(args.build, a) for a in ARCHIVES]
    for archive in archives:
        if not os.path.exists(archive):
            sys.exit(f"missing archive {archive}")

    with tempfile.TemporaryDirectory() as tmp:
        main_cpp = os.path.join(tmp, "main.cpp")
        with open(main_cpp, "w") as f:
            f.write("int main() { return 0; }\n")
        command = ["c++", "-o", os.path.join(tmp, "bottom"), main_cpp, "-Wl,--whole-archive", *objects,
                   "-Wl,--no-whole-archive", *archives, *SYSTEM_LIBS]
        result = subprocess.run(command, capture_output=True, text=True)

    # "obj.o: in function `f':" then "...: undefined reference to `sym'".
    needed_by = collections.defaultdict(set)
    current = "?"
    for line in result.stderr.splitlines():
        m = re.match(r"^/usr/bin/ld: (.*?): in function", line)
        if m:
            current = os.path.basename(m.group(1)).removesuffix(".cpp.o")
            continue
        m = re.search(r"undefined reference to `(.*)'", line)
        if m:
            # A reference from data names its object on the same line.
            here = re.match(r"^/usr/bin/ld: (\S+?\.o):\(", line)
            needed_by[m.group(1)].add(os.path.basename(here.group(1)).removesuffix(".cpp.o") if here else current)
    if result.returncode != 0 and not needed_by:
        sys.stderr.write(result.stderr)
        sys.exit("the link failed for another reason")

    print(f"{len(objects)} objects, {len(needed_by)} undefined symbols")
    if args.list:
        for symbol in sorted(needed_by):
            print(f"  {symbol}  <- {', '.join(sorted(needed_by[symbol]))}")
    return 0 if not needed_by else 1


if __name__ == "__main__":
    sys.exit(main())
