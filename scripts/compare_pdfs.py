#!/usr/bin/env python3
"""Compares the PDFs of two mrl-compile binaries byte for byte.

    scripts/compare_pdfs.py OLD-MRL-COMPILE NEW-MRL-COMPILE [--cache DIR] [--jobs N]

Compiles every .mrl file of the repository (outside build folders and
node_modules) and the long documents of scripts/long_documents.py with both
binaries and reports every file whose PDFs differ, or that compiles with one
binary and not with the other. Files that fail with both are skipped. The
old binary's PDFs are kept under the cache folder (default: next to the old
binary) and reused while the binary is unchanged, so a run after the first
compiles only with the new binary. Exits 1 on any difference.
"""

import argparse
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import long_documents  # noqa: E402

LONG = [("prose", 10), ("prose", 100), ("prose", 500), ("prose", 1000), ("table", 10000), ("enum", 20000),
        ("enum", 100000), ("outline", 5000), ("outline", 50000)]
SKIP_DIRS = {"build", "node_modules", ".git"}


def sources():
    found = []
    for top, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        found += [os.path.join(top, f) for f in files if f.endswith(".mrl")]
    return sorted(found)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def compile_one(binary, src, pdf, timeout):
    """The PDF's path, or None when the compile fails."""
    try:
        run = subprocess.run([binary, src, pdf], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return pdf if run.returncode == 0 and os.path.exists(pdf) else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--cache")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=300)
    args = ap.parse_args()
    cache = args.cache or os.path.join(os.path.dirname(os.path.abspath(args.old)), "pdfs-" + digest(args.old)[:12])
    os.makedirs(cache, exist_ok=True)
    work = tempfile.mkdtemp(prefix="compare-pdfs-")
    try:
        docs = []
        for src in sources():
            docs.append((os.path.relpath(src, ROOT), src))
        long_dir = os.path.join(cache, "long")
        os.makedirs(long_dir, exist_ok=True)
        for kind, n in LONG:
            src = os.path.join(long_dir, f"{kind}-{n}.mrl")
            if not os.path.exists(src):
                long_documents.write(kind, n, src)
            docs.append((f"long/{kind}-{n}", src))

        def key(rel):
            return rel.replace("/", "__")

        def old_pdf(rel, src):
            pdf = os.path.join(cache, key(rel) + ".pdf")
            marker = pdf + ".failed"
            if os.path.exists(pdf):
                return pdf
            if os.path.exists(marker):
                return None
            got = compile_one(args.old, src, pdf, args.timeout)
            if got is None:
                open(marker, "w").close()
            return got

        def new_pdf(rel, src):
            return compile_one(args.new, src, os.path.join(work, key(rel) + ".pdf"), args.timeout)

        def both(item):
            rel, src = item
            return rel, old_pdf(rel, src), new_pdf(rel, src)

        same = skipped = 0
        diffs = []
        # The long documents first and on their own: they take the most memory.
        short = [d for d in docs if not d[0].startswith("long/")]
        long_ = [d for d in docs if d[0].startswith("long/")]
        results = [both(d) for d in long_]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results += list(pool.map(both, short))
        for rel, a, b in results:
            if a is None and b is None:
                skipped += 1
            elif a is None or b is None:
                diffs.append(f"{rel}: compiles only with the {'new' if a is None else 'old'} binary")
            elif digest(a) != digest(b):
                diffs.append(f"{rel}: the PDFs differ")
            else:
                same += 1
        for d in diffs:
            print(d)
        print(f"{same} identical, {len(diffs)} different, {skipped} failing with both (skipped)")
        return 1 if diffs else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
