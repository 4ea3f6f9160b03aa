#!/usr/bin/env python3
"""The same document gives the same dump, the same PDF and the same memo keys
in every run.

Each run is a process of its own, so that addresses differ between runs
(address-space layout randomisation): a hash that takes in an address shows
as locations or bytes that differ."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 3


def run(cmd):
    r = subprocess.run(cmd, capture_output=True)
    if r.returncode != 0 or r.stderr:
        raise SystemExit(f"{' '.join(cmd)} failed ({r.returncode}):\n{r.stderr.decode(errors='replace')}")
    return r.stdout


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a.splitlines(), b.splitlines())):
        if x != y:
            return f"line {i + 1}:\n  {x.decode(errors='replace')}\n  {y.decode(errors='replace')}"
    return "in length"


def main():
    compiler = sys.argv[1]
    memo_keys = sys.argv[2] if len(sys.argv) > 2 else None
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(HERE)):
            if not name.endswith(".mrl"):
                continue
            src = os.path.join(HERE, name)
            dumps = [run([compiler, "--dump", src]) for _ in range(RUNS)]
            if b"tag " not in dumps[0]:
                failures.append(f"{name}: the dump shows no locations")
            for d in dumps[1:]:
                if d != dumps[0]:
                    failures.append(f"{name}: dumps differ at {first_difference(dumps[0], d)}")
                    break
            for flags in ([], ["--tagged"]):
                pdfs = []
                for i in range(RUNS):
                    out = os.path.join(tmp, f"{i}.pdf")
                    run([compiler, *flags, src, out])
                    with open(out, "rb") as f:
                        pdfs.append(f.read())
                if any(p != pdfs[0] for p in pdfs[1:]):
                    failures.append(f"{name} {flags}: the PDF bytes differ between runs")
            if memo_keys:
                # Each line: a cache, its number of keys and their hash.
                out = os.path.join(tmp, "keys.pdf")
                digests = [run([memo_keys, src, out]) for _ in range(RUNS)]
                for d in digests[1:]:
                    if d != digests[0]:
                        failures.append(f"{name}: memo keys differ at {first_difference(digests[0], d)}")
                        break
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
