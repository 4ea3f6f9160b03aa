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
from run import run_suite, suite_main  # noqa: E402

# The files each document reads as /inputs/0.EXT, /inputs/1.EXT, ...
INPUTS = {"image-suite": ["photo.png", "letter.pdf"]}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    data = os.path.join(root, "packages", "dorvex-render", "tests", "data")

    def suite(render, update):
        def command(name, mrl, pdf):
            cmd = [render, mrl, pdf, "--deterministic", "--date", "2026-03-05", "--no-system-fonts"]
            for f in INPUTS.get(name, []):
                cmd += ["--input", os.path.join(data, f)]
            return cmd

        return run_suite(data, os.path.join(data, "ref"), command, update, tool="dvx-render", diagnostics_ok=True)

    return suite_main("usage: templates.py [--update] DVX-RENDER", suite)


if __name__ == "__main__":
    sys.exit(main())
