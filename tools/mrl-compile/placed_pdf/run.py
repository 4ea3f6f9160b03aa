#!/usr/bin/env python3
"""Images of mrl-compile that the output's version or standard cannot take:
pages of PDF files newer than the output, PDF files under PDF/A or PDF/UA,
16-bit images under PDF/A-1. The PDF files are made here by mrl-compile and
given their versions by qpdf; SVG drawings, converted by the program
itself, pass everywhere."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

TOO_HIGH = """doc.mrl:1:2: error: the version of the PDF is too high
  hint: the current export target is {target}, while the PDF has version {own}
  hint: raise the export target to {own} or higher
  hint: or preprocess the PDF to convert it to a lower version
"""
REFUSED = """doc.mrl:1:2: error: embedding PDFs is currently not supported in this export mode
  hint: try converting the PDF to an SVG before embedding it
"""
WIDE = """doc.mrl:1:2: error: 16 bit images are not supported in this export mode
  hint: convert the image to 8 bit instead
"""
SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40">'
       '<rect width="40" height="40" fill="#ff0000"/></svg>')


def png16(width, height):
    """A 16-bit grey PNG."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\x12\x34" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def make_fixtures(compiler, tmp):
    src = os.path.join(tmp, "pages.mrl")
    with open(src, "w") as f:
        f.write("#set page(width: 100pt, height: 60pt)\nOne\n#pagebreak()\nTwo\n")
    base = os.path.join(tmp, "base.pdf")
    r = run([compiler, src, base])
    if r.returncode != 0:
        sys.exit("the fixture PDF failed: " + r.stderr)
    for version in ("1.4", "1.6", "2.0"):
        run(["qpdf", "--force-version=" + version, base, os.path.join(tmp, "v%s.pdf" % version)], check=True)
    # A file whose header says 1.4 and whose catalogue says 2.0.
    qdf = os.path.join(tmp, "qdf.pdf")
    run(["qpdf", "--qdf", "--object-streams=disable", os.path.join(tmp, "v1.4.pdf"), qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    data = data.replace(b"/Type /Catalog", b"/Type /Catalog\n  /Version /2.0", 1)
    with open(os.path.join(tmp, "edited.pdf"), "wb") as f:
        f.write(data)
    with open(os.path.join(tmp, "catalogue.pdf"), "wb") as out:
        subprocess.run(["fix-qdf", os.path.join(tmp, "edited.pdf")], stdout=out, check=True)
    with open(os.path.join(tmp, "wide.png"), "wb") as f:
        f.write(png16(4, 2))
    with open(os.path.join(tmp, "drawing.svg"), "w") as f:
        f.write(SVG)


def main():
    compiler = os.path.abspath(sys.argv[1])
    # (document, flags, the errors it gives, in order, or none)
    cases = [
        ('#image("v2.0.pdf")', [], TOO_HIGH.format(target="PDF 1.7", own="PDF 2.0")),
        ('#image("v2.0.pdf")', ["--pdf-standard", "2.0"], None),
        ('#image("catalogue.pdf")', [], TOO_HIGH.format(target="PDF 1.7", own="PDF 2.0")),
        # Two pages of one file: one error, at the first.
        ('#image("v1.6.pdf")\n#image("v1.6.pdf", page: 2)', ["--pdf-standard", "1.4"],
         TOO_HIGH.format(target="PDF 1.4", own="PDF 1.6")),
        ('#image("v1.4.pdf")', ["--pdf-standard", "1.5"], None),
        ('#image("v1.4.pdf")', ["--pdf-standard", "a-2b"], REFUSED),
        ('#image("drawing.svg")', ["--pdf-standard", "1.4"], None),
        ('#image("drawing.svg")', ["--pdf-standard", "a-2b"], None),
        ('#image("wide.png")', ["--pdf-standard", "a-1b"], WIDE),
        ('#image("wide.png")', ["--pdf-standard", "1.4"], None),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        make_fixtures(compiler, tmp)
        doc, out = os.path.join(tmp, "doc.mrl"), os.path.join(tmp, "doc.pdf")
        for text, flags, errors in cases:
            what = "%s %s" % (text.replace("\n", "; "), " ".join(flags))
            with open(doc, "w") as f:
                f.write(text + "\n")
            if os.path.exists(out):
                os.remove(out)
            r = run([compiler] + flags + [doc, out], cwd=tmp)
            if errors is None:
                if r.returncode != 0:
                    failures.append("%s: failed: %s" % (what, r.stderr))
                elif run(["qpdf", "--check", out]).returncode != 0:
                    failures.append("%s: qpdf refuses the file" % what)
                continue
            # Standards the writer does not write add their own error.
            given = r.stderr.replace(doc, "doc.mrl")
            if r.returncode != 1 or not given.startswith(errors) or given.count(errors.splitlines()[0]) != 1:
                failures.append("%s: exit %d, wanted\n%sgot\n%s" % (what, r.returncode, errors, given))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
