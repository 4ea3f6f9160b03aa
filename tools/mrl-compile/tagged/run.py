#!/usr/bin/env python3
"""Tagged exports of mrl-compile: every standard gives the golden structure
tree (NAME.struct.txt, or NAME.ua1.struct.txt for PDF/UA-1 where that
differs) and a file qpdf accepts; broken documents give their messages."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# Flags of mrl-compile and the claims the checker then reads back.
STANDARDS = [(["--tagged"], ["--tagged"]),
             (["--pdf-standard", "a-2b"], ["--pdfa2b", "--tagged"]),
             (["--pdf-standard", "ua-1"], ["--ua1"]),
             (["--pdf-standard", "ua-1", "--pdf-standard", "a-2b"], ["--ua1", "--pdfa2b"])]
EXPECTED_ERRORS = {
    "skipped.mrl": "PDF/UA-1 error: skipped from heading level 1 to 3",
}
# Documents whose pages hold nothing but their structure's text, in reading
# order: the structure tree's text and the page text agree word for word.
WHOLE_TEXT = {"text.mrl", "lists.mrl"}


def struct_words(tree):
    """The words of the texts in `pdfinfo -struct-text` output."""
    words = []
    for line in tree.splitlines():
        s = line.strip()
        if len(s) >= 2 and s[0] == '"' and s[-1] == '"':
            words += s[1:-1].split()
    return words


def same_words(a, b):
    """Whether two word lists hold the same text, where a word of one may
    be split into neighbours in the other (a footnote mark glued to its
    word on the page, a structure text ending inside a word)."""
    i = j = 0
    while i < len(a) and j < len(b):
        x, y = a[i], b[j]
        i, j = i + 1, j + 1
        while x != y:
            if y.startswith(x) and i < len(a):
                x, i = x + a[i], i + 1
            elif x.startswith(y) and j < len(b):
                y, j = y + b[j], j + 1
            else:
                return False
    return i == len(a) and j == len(b)


def main():
    compiler, checker = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.pdf")
        for name in sorted(os.listdir(HERE)):
            if not name.endswith(".mrl"):
                continue
            src = os.path.join(HERE, name)
            if name in EXPECTED_ERRORS:
                r = subprocess.run([compiler, "--pdf-standard", "ua-1", src, out], capture_output=True, text=True)
                text = r.stdout + r.stderr
                if r.returncode == 0 or EXPECTED_ERRORS[name] not in text or "heading levels must be consecutive" not in text:
                    failures.append(f"{name}: expected the error, got {r.returncode}: {text}")
                continue
            golden = open(os.path.join(HERE, name[:-4] + ".struct.txt")).read()
            # Bounding boxes are collected for PDF/UA-1 only.
            ua1_path = os.path.join(HERE, name[:-4] + ".ua1.struct.txt")
            ua1_golden = open(ua1_path).read() if os.path.exists(ua1_path) else golden
            for flags, claims in STANDARDS:
                expected = ua1_golden if "ua-1" in flags else golden
                r = subprocess.run([compiler, *flags, src, out], capture_output=True, text=True)
                if r.returncode != 0 or r.stderr:
                    failures.append(f"{name} {flags}: {r.stderr}")
                    continue
                check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
                if check.returncode != 0:
                    failures.append(f"{name} {flags}: qpdf: {check.stdout}")
                checked = subprocess.run([checker, out, *claims], capture_output=True, text=True)
                if checked.returncode != 0:
                    failures.append(f"{name} {flags}: checker: {checked.stdout}{checked.stderr}")
                tree = subprocess.run(["pdfinfo", "-struct-text", out], capture_output=True, text=True).stdout
                if tree != expected:
                    failures.append(f"{name} {flags}: structure tree differs:\n{tree}")
                if name in WHOLE_TEXT:
                    page = subprocess.run(["pdftotext", out, "-"], capture_output=True, text=True).stdout
                    if not same_words(struct_words(tree), page.split()):
                        failures.append(f"{name} {flags}: structure text and page text differ:\n{tree}\n{page}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
