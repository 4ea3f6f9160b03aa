#!/usr/bin/env python3
"""Writes packages/morla-assets/src/mathml_tables.inc: the operator range
table and the inline-axis stretchers.

Inputs, fetched by hand (neither is a build dependency):
  - OperatorDictionary.js of the npm package @mathjax/src 4.1.3
    (`npm pack @mathjax/src@4.1.3`, then mjs/core/MmlTree/OperatorDictionary.js);
  - the font data of Debian's libjs-mathjax 2.7.9
    (/usr/share/javascript/mathjax/unpacked/jax/output): the delimiters whose
    own record says `dir: H` stretch along the inline axis.

Each (form, operator) whose spacing and flags equal one of the categories 2
to 12 goes into the range table; the others are listed on stderr and fall
back to the lookup's default.

usage: gen_mathml_operators.py OperatorDictionary.js MATHJAX_OUTPUT_DIR OUT.inc
"""
import glob
import re
import sys

FORMS = {"infix": 0, "prefix": 1, "postfix": 2}
PAIRS = ["!!", "!=", "&&", "**", "*=", "++", "+=", "--", "-=", "->", "//", "/=", ":=", "<=", "<>", "==", ">=", "||"]
STRETCHY, SYMMETRIC, LARGEOP, MOVABLE = 1, 2, 4, 8
# (form, lspace, rspace, properties) -> category, as the lookup's records.
CATEGORIES = {
    (0, 5, 5, STRETCHY): 2,
    (0, 4, 4, 0): 3,
    (0, 3, 3, 0): 4,
    (1, 0, 0, 0): 5,
    (2, 0, 0, 0): 6,
    (1, 0, 0, STRETCHY | SYMMETRIC): 7,
    (2, 0, 0, STRETCHY | SYMMETRIC): 8,
    (1, 3, 3, SYMMETRIC | LARGEOP): 9,
    (2, 0, 0, STRETCHY): 10,
    (1, 3, 3, SYMMETRIC | LARGEOP | MOVABLE): 11,
    (0, 0, 0, 0): 12,
}
# Answered by the lookup before the table.
FIXED = {(1, 0x2145), (1, 0x2146), (1, 0x2202), (1, 0x221A), (1, 0x221B), (1, 0x221C),
         (0, ord(",")), (0, ord(":")), (0, ord(";")), (0, ord("|")), (0, 0x223C)}


def props_of(text):
    bits = 0
    for name, bit in (("stretchy", STRETCHY), ("symmetric", SYMMETRIC), ("largeop", LARGEOP),
                      ("movablelimits", MOVABLE)):
        if re.search(r"\b" + name + r"\s*:\s*true", text):
            bits |= bit
    return bits


def parse_def(text, mo):
    text = text.strip()
    m = re.match(r"MO\.(\w+)$", text)
    if m:
        return mo[m.group(1)]
    m = re.match(r"\[\s*(\d+)\s*,\s*(\d+)\s*,\s*[\w.]+\s*(?:,\s*(\{.*\}))?\s*\]$", text)
    if m:
        return int(m.group(1)), int(m.group(2)), props_of(m.group(3) or "")
    raise ValueError("unreadable operator entry: " + text)


def unescape(key):
    return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)),
                  key.replace("\\\\", "\\").replace("\\'", "'"))


def moved_key(form, key):
    if key in PAIRS:
        cp = 0x320 + PAIRS.index(key)
    elif len(key) == 1:
        cp = ord(key)
        if 0x320 <= cp <= 0x3FF:
            return None
    else:
        return None
    if cp <= 0x3FF:
        moved = cp
    elif 0x2000 <= cp <= 0x2BFF:
        moved = cp - 0x1C00
    else:
        return None
    return cp, form * 4096 + moved


def read_dictionary(path):
    src = open(path, encoding="utf-8").read()
    mo = {}
    for m in re.finditer(r"^\s*(\w+): OPDEF\((\d+), (\d+)(?:, [\w.]+)?(?:, (\{[^}]*\}))?\)", src, re.M):
        mo[m.group(1)] = (int(m.group(2)), int(m.group(3)), props_of(m.group(4) or ""))
    entries = []
    form = None
    for line in src.splitlines():
        fm = re.match(r"^\s*(prefix|infix|postfix): \{", line)
        if fm:
            form = FORMS[fm.group(1)]
            continue
        em = re.match(r"^\s*'((?:[^'\\]|\\.)+)': (.*?),?\s*(//.*)?$", line)
        if form is not None and em:
            entries.append((form, unescape(em.group(1)), parse_def(em.group(2), mo)))
    return entries


def inline_axis(root):
    out = set()
    for f in glob.glob(root + "/*/fonts/*/fontdata*.js"):
        text = open(f, encoding="utf-8").read()
        for m in re.finditer(r"(0x[0-9A-Fa-f]+)\s*:\s*(\{|EXTRAH\b)", text):
            cp = int(m.group(1), 16)
            if m.group(2) == "EXTRAH":
                out.add(cp)
                continue
            i = j = m.end()
            depth = 1
            while depth and j < len(text):
                depth += {"{": 1, "}": -1}.get(text[j], 0)
                j += 1
            own = text[i:j - 1]
            for _ in range(2):
                own = re.sub(r"\{[^{}]*\}", "", own)
            # An alias stretches as the character it names.
            if re.search(r"\bdir\s*:\s*H\b", own) and "alias" not in own:
                out.add(cp)
    return sorted(c for c in out if c < 0x10000)


def main():
    dictionary, fonts, out_path = sys.argv[1:4]
    keys = {}
    rest = []
    for form, text, (l, r, props) in read_dictionary(dictionary):
        k = moved_key(form, text)
        cat = CATEGORIES.get((form, l, r, props))
        if k is None or (form, k[0]) in FIXED:
            continue
        if cat is None:
            rest.append((form, text, l, r, props))
            continue
        keys[k[1]] = cat
    ranges = []
    for key in sorted(keys):
        cat = keys[key]
        if ranges and ranges[-1][2] == cat and ranges[-1][0] + ranges[-1][1] + 1 == key and ranges[-1][1] < 15:
            ranges[-1][1] += 1
        else:
            ranges.append([key, 0, cat])
    axis = inline_axis(fonts)
    for form, text, l, r, props in rest:
        print("listed: %s U+%s %d/%d props %d" % (
            ["infix", "prefix", "postfix"][form], "+".join("%04X" % ord(c) for c in text), l, r, props),
            file=sys.stderr)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// Generated by scripts/gen_mathml_operators.py; do not edit.\n")
        out.write("// %d keys in %d ranges; %d inline-axis stretchers.\n" % (len(keys), len(ranges), len(axis)))
        out.write("constexpr std::array<OperatorRange, %d> kRangeTable = {{\n" % len(ranges))
        for start, run, cat in ranges:
            out.write("    {0x%04X, %d, %d},\n" % (start, run, cat))
        out.write("}};\n")
        out.write("constexpr std::array<char16_t, %d> kInlineAxis = {\n" % len(axis))
        for i in range(0, len(axis), 10):
            out.write("    " + ", ".join("0x%04X" % c for c in axis[i:i + 10]) + ",\n")
        out.write("};\n")
    print("%d keys, %d ranges, %d inline-axis" % (len(keys), len(ranges), len(axis)))


if __name__ == "__main__":
    main()
