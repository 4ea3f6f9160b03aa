#!/usr/bin/env python3
"""Long documents for measuring the speed and memory of a compile.

Four kinds, each in the same page setup (A4, margins 2.5 cm, "Source Serif 4"
11 pt, English, justified and hyphenated, numbered headings):

- prose N: an outline, then 0.68 sections for each of the N pages asked,
  each a numbered heading and about 600 generated words;
- table N: a table of three columns (auto, 1fr, auto), a header and N rows;
- enum N: an enumeration of N items of eight words;
- outline N: an outline of N numbered headings, then the headings.

The text is made from a fixed seed, so a document is the same on every run.

    scripts/long_documents.py write KIND N FILE
        writes one document;
    scripts/long_documents.py measure MRL-COMPILE [KIND:N ...] [--dir DIR] [--cpus LIST]
        writes the documents (prose:10,100,500,1000,2000, table:10000,
        enum:20000,100000 and outline:50000 by default) and prints, for each,
        its pages, the wall time and the peak resident memory of MRL-COMPILE
        on it (from /usr/bin/time -v); --cpus runs it under taskset on those
        cores (`--cpus 0` for one core).

The benchmarks of morla-bench (BM_CompileProse and the others) call `write`,
so they compile the same documents.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

PREAMBLE = """#set page(paper: "a4", margin: 2.5cm, numbering: "1")
#set text(font: "Source Serif 4", size: 11pt, lang: "en", hyphenate: true)
#set par(justify: true)
#set heading(numbering: "1.1")
"""

WORDS = (
    "the of and to in is that it was for on are as with his they at be this from have or by one had not "
    "but what all were when we there can an your which their said if do will each about how up out them "
    "then she many some so these would other into has more her two like him see time could no make than "
    "first been its who now people my made over did down only way find use may water long little very "
    "after words called just where most know get through back much before go good new write our used me "
    "man too any day same right look think also around another came come work three word must because "
    "does part even place well such here take why things help put years different away again off went "
    "old number great tell men say small every found still between name should home big give air line "
    "set own under read last never us left end along while might next sound below saw something thought "
    "both few those always looked show large often together asked house world going want school important "
    "until form food keep children feet land side without boy once animals life enough took sometimes four "
    "head above kind began almost live page got earth need far hand high year mother light parts country "
    "father let night following picture being study second eyes soon times story boys since white days ever "
    "paper hard near sentence better best across during today others however sure means knew whether "
    "particularly understanding representation responsibilities international characteristically "
    "extraordinary circumstances approximately neighbourhood environmental development nevertheless "
    "architecture mathematical photographs communication institutional"
).split()


class Text:
    """Words, sentences and paragraphs drawn from one seeded generator."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def words(self, n):
        return [self.rng.choice(WORDS) for _ in range(n)]

    def sentence(self):
        w = self.words(self.rng.randint(8, 22))
        w[0] = w[0].capitalize()
        if len(w) > 10:
            w[self.rng.randint(3, len(w) - 4)] += ","
        return " ".join(w) + "."

    def paragraph(self, target):
        out, count = [], 0
        while count < target:
            s = self.sentence()
            out.append(s)
            count += s.count(" ") + 1
        return " ".join(out), count

    def section(self, words):
        paras, count = [], 0
        while count < words:
            p, n = self.paragraph(self.rng.randint(90, 160))
            paras.append(p)
            count += n
        return "\n\n".join(paras)


def prose(pages):
    t = Text(1)
    sections = max(1, round(0.68 * pages))
    parts = [PREAMBLE, "#outline()\n"]
    for i in range(sections):
        title = " ".join(t.words(t.rng.randint(2, 5))).capitalize()
        parts.append(f"\n= {title}\n\n{t.section(600)}\n")
    return "".join(parts)


def table(rows):
    t = Text(2)
    cells = []
    for i in range(rows):
        name = " ".join(t.words(t.rng.randint(2, 6))).capitalize()
        cells.append(f"  [{i + 1}], [{name}], [{t.rng.randint(1, 99999) / 100:.2f}],\n")
    return (PREAMBLE + "#table(\n  columns: (auto, 1fr, auto),\n"
            "  table.header([*No*], [*Item*], [*Price*]),\n" + "".join(cells) + ")\n")


def enum(items):
    t = Text(3)
    lines = [PREAMBLE]
    for _ in range(items):
        w = t.words(8)
        w[0] = w[0].capitalize()
        lines.append("+ " + " ".join(w) + ".\n")
    return "".join(lines)


def outline(headings):
    t = Text(4)
    parts = [PREAMBLE, "#outline()\n\n"]
    for _ in range(headings):
        parts.append("= " + " ".join(t.words(t.rng.randint(2, 5))).capitalize() + "\n")
    return "".join(parts)


KINDS = {"prose": prose, "table": table, "enum": enum, "outline": outline}
DEFAULT = ["prose:10,100,500,1000,2000", "table:10000", "enum:20000,100000", "outline:50000"]


def write(kind, n, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write(KINDS[kind](n))


def page_count(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else None


def measure(binary, asked, folder, cpus=None):
    print(f"{'document':<16} {'pages':>6} {'seconds':>8} {'ms/page':>8} {'peak MiB':>9} {'KiB/page':>9}")
    for item in asked:
        kind, _, counts = item.partition(":")
        for n in (int(c) for c in counts.split(",")):
            src = os.path.join(folder, f"{kind}-{n}.mrl")
            pdf = src[:-4] + ".pdf"
            write(kind, n, src)
            start = time.monotonic()
            pin = ["taskset", "-c", cpus] if cpus else []
            run = subprocess.run(["/usr/bin/time", "-v"] + pin + [binary, src, pdf], capture_output=True, text=True)
            secs = time.monotonic() - start
            m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
            kib = int(m.group(1)) if m else 0
            pages = page_count(pdf) if run.returncode == 0 else None
            if pages is None:
                print(f"{kind}-{n:<10} failed (exit {run.returncode})", file=sys.stderr)
                print(run.stderr[-2000:], file=sys.stderr)
                continue
            print(f"{kind + '-' + str(n):<16} {pages:>6} {secs:>8.2f} {1000 * secs / pages:>8.2f} "
                  f"{kib / 1024:>9.1f} {kib / pages:>9.1f}", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    w = sub.add_parser("write")
    w.add_argument("kind", choices=sorted(KINDS))
    w.add_argument("n", type=int)
    w.add_argument("file")
    m = sub.add_parser("measure")
    m.add_argument("binary")
    m.add_argument("asked", nargs="*", default=DEFAULT)
    m.add_argument("--dir")
    m.add_argument("--cpus")
    args = ap.parse_args()
    if args.cmd == "write":
        write(args.kind, args.n, args.file)
    elif args.dir:
        os.makedirs(args.dir, exist_ok=True)
        measure(args.binary, args.asked, args.dir, args.cpus)
    else:
        with tempfile.TemporaryDirectory() as d:
            measure(args.binary, args.asked, d, args.cpus)


if __name__ == "__main__":
    main()
