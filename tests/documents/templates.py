#!/usr/bin/env python3
"""The document suite of the built-in templates: the suite documents beside
the template tests (packages/dorvex-render/tests/data/*.mrl) compiled with
dvx-render, as the conversion engine compiles them (/dorvex/ served, the
documents' inputs under /inputs/, a fixed date, no system fonts), and
compared with their reference pages under ref/ there, as run.py does.
Warnings are the template tests' to assert. --update writes the references;
look at each one before committing it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import run_suite  # noqa: E402

# The files each document reads as /inputs/0.EXT, /inputs/1.EXT, ...
INPUTS = {"image-suite": ["photo.png", "letter.pdf"]}


def main():
    args = sys.argv[1:]
    update = "--update" in args
    args = [a for a in args if a != "--update"]
    if len(args) != 1:
        print("usage: templates.py [--update] DVX-RENDER", file=sys.stderr)
        return 2
    render = args[0]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    data = os.path.join(root, "packages", "dorvex-render", "tests", "data")

    def command(name, mrl, pdf):
        cmd = [render, mrl, pdf, "--deterministic", "--date", "2026-03-05", "--no-system-fonts"]
        for f in INPUTS.get(name, []):
            cmd += ["--input", os.path.join(data, f)]
        return cmd

    failures = run_suite(data, os.path.join(data, "ref"), command, update, tool="dvx-render", diagnostics_ok=True)
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
