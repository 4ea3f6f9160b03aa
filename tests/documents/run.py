#!/usr/bin/env python3
"""The document suite: every *.mrl here is compiled with mrl-compile, checked
with qpdf, rendered with pdftoppm at a low resolution and compared with the
reference PNGs under ref/ (a small tolerance). Where ref/NAME.txt exists,
the words pdftotext reads off the PDF must be those, in that order.
--update writes the references; look at each one before committing it."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

RESOLUTION = "40"
# Mean difference per channel (of 255) and the share of pixels that may
# differ by more than a quarter of the range.
MEAN_TOLERANCE = 2.0
OUTLIER_SHARE = 0.005


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        elif kind == b"IEND":
            break
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or interlace != 0 or color not in (0, 2, 6):
        raise ValueError(f"{path}: unsupported PNG layout")
    channels = {0: 1, 2: 3, 6: 4}[color]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            ul = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else ul)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def compare(got, want):
    gw, gh, gc, grows = read_png(got)
    ww, wh, wc, wrows = read_png(want)
    if (gw, gh, gc) != (ww, wh, wc):
        return f"size {gw}x{gh} instead of {ww}x{wh}"
    total, outliers, n = 0, 0, gw * gh * gc
    for a, b in zip(grows, wrows):
        for x, y in zip(a, b):
            d = abs(x - y)
            total += d
            if d > 64:
                outliers += 1
    mean = total / n
    if mean > MEAN_TOLERANCE or outliers / n > OUTLIER_SHARE:
        return f"differs (mean {mean:.2f}, {outliers} strongly different samples)"
    return None


def run_suite(here, ref, command, update, tool="mrl-compile", diagnostics_ok=False):
    """Compiles each *.mrl of `here` with command(name, mrl, pdf) and
    compares its pages with the references under `ref`; returns the
    failures. Unless diagnostics_ok, anything on stderr is a failure."""
    os.makedirs(ref, exist_ok=True)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(f[:-4] for f in os.listdir(here) if f.endswith(".mrl")):
            pdf = os.path.join(tmp, name + ".pdf")
            run = subprocess.run(command(name, os.path.join(here, name + ".mrl"), pdf), capture_output=True,
                                 text=True)
            if run.returncode != 0:
                failures.append(f"{name}: {tool} failed:\n{run.stdout}{run.stderr}")
                continue
            if run.stderr and not diagnostics_ok:
                failures.append(f"{name}: unexpected diagnostics:\n{run.stderr}")
            check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
            if check.returncode != 0:
                failures.append(f"{name}: qpdf --check failed:\n{check.stdout}{check.stderr}")
                continue
            text_ref = os.path.join(ref, name + ".txt")
            if os.path.exists(text_ref):
                words = " ".join(subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True,
                                                check=True).stdout.split())
                if update:
                    with open(text_ref, "w") as f:
                        f.write(words + "\n")
                else:
                    with open(text_ref) as f:
                        want = " ".join(f.read().split())
                    if words != want:
                        failures.append(f"{name}: pdftotext reads\n{words}\ninstead of\n{want}")
            subprocess.run(["pdftoppm", "-r", RESOLUTION, "-png", pdf, os.path.join(tmp, name)], check=True)
            pages = sorted(p for p in os.listdir(tmp) if p.startswith(name + "-") and p.endswith(".png"))
            refs = sorted(p for p in os.listdir(ref) if p.startswith(name + "-") and p.endswith(".png"))
            if update:
                for p in refs:
                    os.remove(os.path.join(ref, p))
                for p in pages:
                    with open(os.path.join(tmp, p), "rb") as src, open(os.path.join(ref, p), "wb") as dst:
                        dst.write(src.read())
                continue
            if [p.rsplit("-", 1)[1] for p in pages] != [p.rsplit("-", 1)[1] for p in refs]:
                failures.append(f"{name}: {len(pages)} pages instead of {len(refs)}")
                continue
            for p in pages:
                problem = compare(os.path.join(tmp, p), os.path.join(ref, p))
                if problem:
                    failures.append(f"{name}: page {p}: {problem}")
    return failures


def suite_main(usage, suite):
    """The command line of a suite runner: [--update] TOOL; suite(tool,
    update) returns the failures, printed here."""
    args = sys.argv[1:]
    update = "--update" in args
    args = [a for a in args if a != "--update"]
    if len(args) != 1:
        print(usage, file=sys.stderr)
        return 2
    failures = suite(args[0], update)
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    return suite_main("usage: run.py [--update] MRL-COMPILE",
                      lambda compiler, update: run_suite(here, os.path.join(here, "ref"),
                                                         lambda name, mrl, pdf: [compiler, mrl, pdf], update))


if __name__ == "__main__":
    sys.exit(main())
