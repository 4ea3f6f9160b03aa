#!/usr/bin/env python3
"""Runs the instrumented programs of a profile-generating build over a fixed
set of the repository's own documents, so that their profile can be used by
the optimised build (see scripts/pgo_build).

    scripts/pgo_train.py BUILD_DIR [--jobs N]

BUILD_DIR is a build configured with -DDORVEX_PGO=generate; its bin/
mrl-compile and bin/dvx-convert write their counts into its profile folder
as they exit (the counts of every run are added up). The set: the document
suite (tests/documents), the tagged documents of mrl-compile, the long
documents of scripts/long_documents.py at modest sizes, and every fixture of
the conversion engine's kinds (Markdown, text, code, data, tables,
notebooks, lyrics, XML) through dvx-convert. Outputs go to a temporary
folder. A document that fails is reported and skipped: a profile of the rest
is still a profile.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import long_documents  # noqa: E402

LONG = [("prose", 100), ("enum", 4000), ("table", 2000), ("outline", 1000)]
FIXTURE_KINDS = ["markdown", "code", "data", "table", "text", "notebook", "lyrics", "xml"]
FIXTURE_EXTENSIONS = {".md", ".py", ".json", ".xml", ".plist", ".csv", ".tsv", ".log", ".text", ".ipynb", ".lrc"}
TIMEOUT = 600


def mrl_documents():
    found = []
    for folder in ("tests/documents", "tools/mrl-compile/tagged"):
        d = os.path.join(ROOT, folder)
        found += sorted(os.path.join(d, f) for f in os.listdir(d) if f.endswith(".mrl"))
    return found


def fixtures():
    found = []
    base = os.path.join(ROOT, "packages/dorvex-emit/tests/fixtures")
    for kind in FIXTURE_KINDS:
        d = os.path.join(base, kind)
        found += sorted(os.path.join(d, f) for f in os.listdir(d)
                        if os.path.splitext(f)[1] in FIXTURE_EXTENSIONS and os.path.isfile(os.path.join(d, f)))
    return found


def run(cmd, cwd):
    try:
        done = subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"timed out: {' '.join(cmd)}"
    return None if done.returncode == 0 else f"exit {done.returncode}: {' '.join(cmd)}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    compile_bin = os.path.join(bin_dir, "mrl-compile")
    convert_bin = os.path.join(bin_dir, "dvx-convert")
    for b in (compile_bin, convert_bin):
        if not os.access(b, os.X_OK):
            sys.exit(f"pgo_train: {b} is missing (build mrl-compile and dvx-convert first)")

    with tempfile.TemporaryDirectory(prefix="dorvex-pgo-") as tmp:
        jobs = []
        for i, src in enumerate(mrl_documents()):
            jobs.append(([compile_bin, src, os.path.join(tmp, f"doc{i}.pdf")], os.path.dirname(src)))
        for kind, n in LONG:
            src = os.path.join(tmp, f"{kind}-{n}.mrl")
            long_documents.write(kind, n, src)
            jobs.append(([compile_bin, src, os.path.join(tmp, f"{kind}-{n}.pdf")], tmp))
        for i, src in enumerate(fixtures()):
            out = os.path.join(tmp, f"fixture{i}")
            os.mkdir(out)
            jobs.append(([convert_bin, src, "--out", out], os.path.dirname(src)))
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            failures = [f for f in pool.map(lambda j: run(*j), jobs) if f]
    for f in failures:
        print(f"pgo_train: {f}", file=sys.stderr)
    print(f"pgo_train: {len(jobs) - len(failures)} of {len(jobs)} runs done")


if __name__ == "__main__":
    main()
