#!/usr/bin/env python3
"""Checks the include lines of the packages against their declared layering.

    scripts/layering_check.py [--write-exceptions]

Fails (exit 1, one line a fault) when
- a file of a package includes a header of a package that is not itself or
  one it depends on (directly or through others: DEPS and PRIVATE_DEPS of its
  CMakeLists; a test, bench or fuzz file may also use its TEST_DEPS);
- a file includes a path that starts with "../";
- a file of the library's elements includes a header of an element folder
  after its own in the order below, unless that include is listed in
  scripts/layering_exceptions.txt. Listed includes that no longer exist fail
  too, so the list can only shrink. --write-exceptions rewrites the list with
  today's upward includes (for a change that removes some).

The four packages of the standard library share the `morla_library/` prefix;
the table FOLDERS says which package owns which of its folders.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXCEPTIONS = os.path.join(ROOT, "scripts", "layering_exceptions.txt")

# Folders of `morla_library/` by package, the longest prefix first.
FOLDERS = [
    ("morla_library/foundations/", "morla-foundations"),
    ("morla_library/loading/", "morla-loading"),
    ("morla_library/text/font/", "morla-fonts"),
    ("morla_library/", "morla-library"),
]
# The element folders of morla-library, from the bottom up. Its other files
# (the casts and the assembly) may include any of them.
ELEMENT_ORDER = ["visualize", "layout", "text", "introspection", "model", "math", "pdf"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
PACKAGE_CALL = re.compile(r"dorvex_package\(\s*([\w-]+)(.*?)\)", re.S)
KEYWORDS = ("DEPS", "PRIVATE_DEPS", "TEST_DEPS", "FUZZ_BUDGET", "FUZZ_MUTATIONS", "TEST_SUPPORT")


def read_packages():
    """name -> {"dir": path, "deps": set, "test_deps": set}, from every dorvex_package call."""
    packages = {}
    for top in ("packages", "platform"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, top)):
            dirnames[:] = [d for d in dirnames if d not in ("node_modules", "build", "tests", "src", "include")]
            if "CMakeLists.txt" not in filenames:
                continue
            text = open(os.path.join(dirpath, "CMakeLists.txt")).read()
            text = re.sub(r"#.*", "", text)
            for m in PACKAGE_CALL.finditer(text):
                words = m.group(2).split()
                lists = {"DEPS": set(), "PRIVATE_DEPS": set(), "TEST_DEPS": set()}
                current = None
                for w in words:
                    if w in KEYWORDS:
                        current = w if w in lists else None
                    elif current:
                        lists[current].add(w.removesuffix("-test-support"))
                name = m.group(1)
                # Links the CMakeLists adds to the package's own tests, benches and fuzz targets.
                for extra in re.finditer(re.escape(name) + r"-(?:tests|bench|fuzz-\w+)\s+PRIVATE\s+([^)]*)\)", text):
                    lists["TEST_DEPS"].update(w.removesuffix("-test-support") for w in extra.group(1).split())
                packages[name] = {"dir": os.path.relpath(dirpath, ROOT),
                                  "deps": lists["DEPS"] | lists["PRIVATE_DEPS"],
                                  "test_deps": lists["TEST_DEPS"]}
    return packages


def closure(packages, start):
    seen, stack = set(), list(start)
    while stack:
        name = stack.pop()
        if name in seen or name not in packages:
            continue
        seen.add(name)
        stack.extend(packages[name]["deps"])
    return seen


def header_owner(path, prefixes):
    for prefix, name in FOLDERS:
        if path.startswith(prefix):
            return name
    first = path.split("/", 1)[0]
    return prefixes.get(first) if "/" in path else None


def element_folder(rel_in_package):
    """'src/layout/x.cpp' or 'include/morla_library/layout/x.hpp' -> 'layout'."""
    parts = rel_in_package.split("/")
    if parts[0] == "include":
        parts = parts[2:]
    elif parts[0] == "src":
        parts = parts[1:]
    else:
        return None
    return parts[0] if len(parts) > 1 and parts[0] in ELEMENT_ORDER else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--write-exceptions", action="store_true")
    args = parser.parse_args()

    packages = read_packages()
    # An include folder names its package: include/morla_utils/ -> morla-utils.
    prefixes = {}
    for name, info in packages.items():
        inc = os.path.join(ROOT, info["dir"], "include")
        if os.path.isdir(inc):
            for entry in os.listdir(inc):
                if entry != "morla_library":
                    prefixes[entry] = name

    faults, upward = [], set()
    for name, info in sorted(packages.items()):
        base = os.path.join(ROOT, info["dir"])
        allowed = closure(packages, {name})
        allowed_tests = closure(packages, {name} | info["test_deps"])
        for part in ("include", "src", "tests"):
            for dirpath, dirnames, filenames in os.walk(os.path.join(base, part)):
                for file in filenames:
                    if not file.endswith((".cpp", ".hpp", ".h", ".cc", ".inc")):
                        continue
                    path = os.path.join(dirpath, file)
                    rel = os.path.relpath(path, ROOT)
                    in_package = os.path.relpath(path, base)
                    text = open(path, encoding="utf-8", errors="replace").read()
                    own_folder = element_folder(in_package) if name == "morla-library" else None
                    for target in INCLUDE.findall(text):
                        if target.startswith("../"):
                            faults.append(f'{rel}: includes "{target}" (name the header from an include folder)')
                            continue
                        owner = header_owner(target, prefixes)
                        if owner is None:
                            continue
                        ok = allowed_tests if part == "tests" else allowed
                        if owner not in ok:
                            faults.append(f'{rel}: includes "{target}" of {owner}, which {name} does not depend on')
                        if own_folder and owner == "morla-library":
                            theirs = target.split("/")[1] if target.count("/") >= 2 else None
                            if theirs in ELEMENT_ORDER and ELEMENT_ORDER.index(theirs) > ELEMENT_ORDER.index(own_folder):
                                upward.add(f"{rel} {target}")

    listed = set()
    if os.path.exists(EXCEPTIONS):
        for line in open(EXCEPTIONS):
            line = line.strip()
            if line and not line.startswith("#"):
                listed.add(" ".join(line.split()))
    if args.write_exceptions:
        with open(EXCEPTIONS, "w") as f:
            f.write("# Includes from an element folder into one above it (scripts/layering_check.py).\n")
            f.write("# This list may only shrink: remove a line when its include goes.\n")
            for line in sorted(upward):
                f.write(line + "\n")
        listed = upward
    for line in sorted(upward - listed):
        faults.append(f"{line.split()[0]}: includes {line.split()[1]}, an element folder above its own")
    for line in sorted(listed - upward):
        faults.append(f"{EXCEPTIONS}: '{line}' is no longer included: remove it from the list")

    for fault in faults:
        print(fault)
    print(f"{len(packages)} packages checked, {len(upward)} upward includes between element folders listed",
          file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
