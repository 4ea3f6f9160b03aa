#!/usr/bin/env python3
"""Generates the symbol catalogue: packages/morla-foundations/src/foundations/symbols/symbol_table.cpp.

    python3 scripts/gen_symbols.py            write the table
    python3 scripts/gen_symbols.py --check    fail if the committed table is stale
    python3 scripts/gen_symbols.py --list     print every variant with its character name

The output is passed through clang-format (the repository's .clang-format).

The build does not run this script; the generated file is committed.

Inputs: Python's `unicodedata` (the Unicode version it carries is written into the
output) and our hand-written table scripts/symbols/sym.txt (its format is described
at its top). Nothing is downloaded.

The `sym` module is sym.txt as written. The script checks that every name and
modifier is an identifier, every code point is assigned, the variants of an entry
have distinct modifier sets, and every deprecated variant or entry names a
replacement that exists.

The `emoji` module is derived from the Unicode character names:
  1. Characters: general category So with East Asian Width W (the characters shown
     as emoji by default) in U+2300..U+2BFF, U+1F000..U+1F1FF and U+1F300..U+1FAFF;
     emoji components (names starting "EMOJI COMPONENT") are left out.
  2. Lower-case the name; drop a trailing word "sign" or "symbol" (when the name has
     more words).
  3. Split at the first " with ": the part after it gives modifiers, one per piece
     between " and ", spaces written as "-" ("face with tears of joy" gives the
     modifier `tears-of-joy`).
  4. The part before " with ": when it holds one of the words of GLUE or has four
     or more words, it is the entry name as one word joined by "-"
     (`pile-of-poo`); otherwise its last word is the entry name and each other
     word a modifier ("smiling face with open mouth" gives `face.smiling.open-mouth`).
  5. When that name is not an identifier, repeats a modifier, or gives an entry and
     modifier set already taken, the whole original name joined by "-" becomes an
     entry of its own; when that is taken too, the character is left out.
Entries keep the order of their first character; variants the code point order.
"""

import argparse
import os
import re
import subprocess
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYM_TXT = os.path.join(ROOT, "scripts", "symbols", "sym.txt")
OUT = os.path.join(ROOT, "packages", "morla-foundations", "src", "foundations", "symbols", "symbol_table.cpp")

EMOJI_RANGES = [(0x2300, 0x2BFF), (0x1F000, 0x1F1FF), (0x1F300, 0x1FAFF)]
GLUE = {"of", "and", "for", "in", "on", "at", "from", "to", "the", "a", "over", "behind", "without", "by", "into"}
EMOJI_WORD = re.compile(r"[a-z][a-z0-9]*(-[a-z0-9]+)*$")
# The math scope binds the top-level `sym` names beside its own, which they must
# not hide (and `rect` must stay unknown in math).
MATH_NAMES = set(
    """equation text lr mid attach stretch scripts limits accent underline overline underbrace overbrace
    underbracket overbracket underparen overparen undershell overshell cancel frac binom vec mat cases root
    class op primes abs norm round sqrt upright bold italic serif sans scr cal frak mono bb display inline
    script sscript arccos arcsin arctan arg cos cosh cot coth csc csch ctg deg det dim exp gcd lcm hom id im
    inf ker lg lim liminf limsup ln log max min mod Pr sec sech sin sinc sinh sup tan tanh tg tr dif Dif
    thin med thick quad wide rect std""".split()
)


class TableError(Exception):
    pass


def is_identifier(name):
    # XID_Start or "_", then XID_Continue or "-".
    return bool(name) and name.replace("-", "_").isidentifier() and not name.startswith("-")


def char_name(cp):
    name = unicodedata.name(chr(cp), "")
    if name:
        return name
    if unicodedata.category(chr(cp)) == "Cc":
        return "<control-%04X>" % cp
    return ""


class Variant:
    def __init__(self, modifiers, text, deprecated_for, line):
        self.modifiers = modifiers  # list of names
        self.text = text
        self.deprecated_for = deprecated_for  # replacement path or None
        self.line = line


class Entry:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.variants = []
        self.children = None  # list of Entry for a module
        self.deprecated_for = None

    @property
    def kind(self):
        if self.children is not None:
            return 2
        if len(self.variants) == 1 and not self.variants[0].modifiers:
            return 0
        return 1


def parse_codepoints(field, line):
    out = ""
    for part in field.split("+"):
        try:
            cp = int(part, 16)
        except ValueError:
            raise TableError("line %d: bad code point %r" % (line, part))
        if cp == 0 or cp > 0x10FFFF or 0xD800 <= cp <= 0xDFFF or not char_name(cp):
            raise TableError("line %d: U+%04X is not an assigned character" % (line, cp))
        out += chr(cp)
    return out


def parse_sym(path):
    top = []
    stack = [top]
    deprecations = []  # (entries list, name, target, line)
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].strip()
            if not text:
                continue
            entries = stack[-1]
            if text.startswith("@module "):
                name = text.split()[1]
                entry = Entry(name, number)
                entry.children = []
                entries.append(entry)
                stack.append(entry.children)
                continue
            if text == "@end":
                if len(stack) == 1:
                    raise TableError("line %d: @end without @module" % number)
                stack.pop()
                continue
            if text.startswith("@deprecated "):
                m = re.fullmatch(r"@deprecated\s+(\S+)\s*->\s*(\S+)", text)
                if not m:
                    raise TableError("line %d: expected @deprecated name -> replacement" % number)
                deprecations.append((entries, m.group(1), m.group(2), number))
                continue
            m = re.fullmatch(r"(\S+)\s+(\S+)(?:\s*->\s*(\S+))?", text)
            if not m:
                raise TableError("line %d: expected name, code points and an optional -> replacement" % number)
            path_text, cps, replacement = m.groups()
            names = path_text.split(".")
            for n in names:
                if not is_identifier(n):
                    raise TableError("line %d: %r is not an identifier" % (number, n))
            value = parse_codepoints(cps, number)
            name, modifiers = names[0], names[1:]
            if entries and entries[-1].name == name and entries[-1].children is None:
                entry = entries[-1]
            else:
                if any(e.name == name for e in entries):
                    raise TableError("line %d: the variants of %r must stand together" % (number, name))
                entry = Entry(name, number)
                entries.append(entry)
            entry.variants.append(Variant(modifiers, value, replacement, number))
    if len(stack) != 1:
        raise TableError("a @module is not closed")
    for entry in top:
        if entry.name in MATH_NAMES:
            raise TableError("line %d: %r is a name of the math scope" % (entry.line, entry.name))
    for entries, name, target, number in deprecations:
        found = [e for e in entries if e.name == name]
        if not found:
            raise TableError("line %d: no entry %r to deprecate" % (number, name))
        found[0].deprecated_for = target
    return top


def check_entries(entries, root):
    for entry in entries:
        if entry.children is not None:
            check_entries(entry.children, root)
            continue
        seen = {}
        for v in entry.variants:
            if len(set(v.modifiers)) != len(v.modifiers):
                raise TableError("line %d: a modifier repeats" % v.line)
            key = tuple(sorted(v.modifiers))
            if key in seen:
                raise TableError("line %d: same modifiers as line %d" % (v.line, seen[key]))
            seen[key] = v.line
            if v.deprecated_for:
                target = resolve(root, v.deprecated_for)
                if target is None or target.text != v.text or target.deprecated_for:
                    raise TableError(
                        "line %d: %s must name a current variant with the same text" % (v.line, v.deprecated_for)
                    )
        if entry.deprecated_for and resolve(root, entry.deprecated_for) is None:
            raise TableError("line %d: unknown replacement %s" % (entry.line, entry.deprecated_for))


def resolve(entries, path):
    """The variant a dotted path selects, by the catalogue's own choice rule."""
    names = path.split(".")
    for i, name in enumerate(names):
        entry = next((e for e in entries if e.name == name), None)
        if entry is None:
            return None
        if entry.children is not None:
            entries = entry.children
            continue
        applied = names[i + 1 :]
        best = None
        for v in entry.variants:
            if not all(a in v.modifiers for a in applied):
                continue
            score = (sum(1 for m in v.modifiers if m in applied), -len(v.modifiers))
            if best is None or score > best[0]:
                best = (score, v)
        return best[1] if best else None
    return None


def emoji_entries():
    entries = {}
    order = []
    taken = set()
    for lo, hi in EMOJI_RANGES:
        for cp in range(lo, hi + 1):
            ch = chr(cp)
            if unicodedata.category(ch) != "So" or unicodedata.east_asian_width(ch) != "W":
                continue
            original = unicodedata.name(ch).lower()
            if original.startswith("emoji component"):
                continue
            words = original.split()
            if len(words) > 1 and words[-1] in ("sign", "symbol"):
                words = words[:-1]
            head, _, tail = " ".join(words).partition(" with ")
            head_words = head.split()
            tails = [t.replace(" ", "-") for t in tail.split(" and ")] if tail else []
            if any(w in GLUE for w in head_words) or len(head_words) >= 4:
                name, modifiers = "-".join(head_words), []
            else:
                name, modifiers = head_words[-1], head_words[:-1]
            modifiers = modifiers + tails
            key = (name, tuple(sorted(modifiers)))
            valid = (
                EMOJI_WORD.match(name)
                and all(EMOJI_WORD.match(m) for m in modifiers)
                and len(set(modifiers)) == len(modifiers)
            )
            if not valid or key in taken:
                name, modifiers = "-".join(original.split()), []
                key = (name, ())
                if not EMOJI_WORD.match(name) or name in entries:
                    continue
            taken.add(key)
            if name not in entries:
                entries[name] = Entry(name, 0)
                order.append(name)
            entries[name].variants.append(Variant(modifiers, ch, None, 0))
    return [entries[n] for n in order]


# ---- output ---------------------------------------------------------------------


def c_bytes(text):
    data = text.encode("utf-8")
    if b"\0" in data:
        raise TableError("a text holds U+0000")
    return '"' + "".join("\\x%02x" % b for b in data) + '"'


def describe(text):
    return " ".join(char_name(ord(c)) or "U+%04X" % ord(c) for c in text)


def message(old, new):
    return "`%s` is deprecated, use `%s` instead" % (old, new)


class Writer:
    def __init__(self):
        self.lines = []
        self.deprecations = {}
        self.counter = 0

    def deprecation(self, text):
        if text not in self.deprecations:
            self.deprecations[text] = "kDeprecation%d" % len(self.deprecations)
        return "&" + self.deprecations[text]

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def entries(self, entries, path):
        rows = []
        for entry in entries:
            full = path + [entry.name]
            dep = "nullptr"
            if entry.deprecated_for:
                dep = self.deprecation(message(".".join(full[1:]), entry.deprecated_for))
            if entry.kind == 2:
                child = self.entries(entry.children, full)
                rows.append('{"%s", %s, %d, K::Module, %s},' % (entry.name, child, len(entry.children), dep))
            elif entry.kind == 0:
                v = entry.variants[0]
                rows.append(
                    '{"%s", %s, %d, K::Text, %s},  // %s'
                    % (entry.name, c_bytes(v.text), len(v.text.encode("utf-8")), dep, describe(v.text))
                )
            else:
                array = self.fresh("kVariants")
                self.lines.append("constexpr SymbolVariant %s[] = {" % array)
                for v in entry.variants:
                    vdep = "{}"
                    if v.deprecated_for:
                        old = ".".join(full[1:] + v.modifiers)
                        vdep = '"%s"' % message(old, v.deprecated_for)
                    self.lines.append(
                        '    {"%s", %s, %s},  // %s' % (".".join(v.modifiers), c_bytes(v.text), vdep, describe(v.text))
                    )
                self.lines.append("};")
                rows.append('{"%s", %s, %d, K::Variants, %s},' % (entry.name, array, len(entry.variants), dep))
        table = self.fresh("kEntries")
        self.lines.append("constexpr CatalogueEntry %s[] = {" % table)
        self.lines.extend("    " + r for r in rows)
        self.lines.append("};")
        return table


def render(sym, emoji):
    w = Writer()
    sym_table = w.entries(sym, ["sym"])
    emoji_table = w.entries(emoji, ["emoji"])
    head = [
        "// Generated by scripts/gen_symbols.py from scripts/symbols/sym.txt and the",
        "// Unicode %s character names; do not edit." % unicodedata.unidata_version,
        '#include "morla_library/foundations/scope/scope.hpp"',
        '#include "morla_library/foundations/symbols/symbol_catalogue.hpp"',
        "",
        "namespace morla_library::symbols {",
        "",
        "namespace {",
        "",
        "using foundations::scope::Deprecation;",
        "using foundations::symbol::SymbolVariant;",
        "using K = CatalogueKind;",
        "",
    ]
    for text, ident in w.deprecations.items():
        head.append('constexpr Deprecation %s{"%s", std::nullopt};' % (ident, text))
    tail = [
        "constexpr CatalogueEntry kRoot[] = {",
        '    {"emoji", %s, %d, K::Module, nullptr},' % (emoji_table, len(emoji)),
        '    {"sym", %s, %d, K::Module, nullptr},' % (sym_table, len(sym)),
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const CatalogueEntry> catalogue_root() noexcept { return kRoot; }",
        "std::span<const CatalogueEntry> sym_table() noexcept { return %s; }" % sym_table,
        "std::span<const CatalogueEntry> emoji_table() noexcept { return %s; }" % emoji_table,
        "",
        "}  // namespace morla_library::symbols",
        "",
    ]
    return "\n".join(head + [""] + w.lines + [""] + tail)


def clang_format(text):
    # The table is kept in the repository's format, so that formatting the tree
    # leaves it as generated.
    try:
        done = subprocess.run(
            ["clang-format", "--assume-filename=" + OUT], input=text, capture_output=True, text=True, check=True
        )
    except (OSError, subprocess.CalledProcessError) as e:
        raise TableError("clang-format failed: %s" % e)
    return done.stdout


def stats(entries):
    out = {"entries": 0, "text": 0, "lists": 0, "modules": 0, "variants": 0, "deprecated": 0, "dep_variants": 0}

    def walk(es):
        for e in es:
            out["entries"] += 1
            out["deprecated"] += 1 if e.deprecated_for else 0
            if e.kind == 2:
                out["modules"] += 1
                walk(e.children)
                continue
            out["text" if e.kind == 0 else "lists"] += 1
            out["variants"] += len(e.variants)
            out["dep_variants"] += sum(1 for v in e.variants if v.deprecated_for)

    walk(entries)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    try:
        sym = parse_sym(SYM_TXT)
        check_entries(sym, sym)
        emoji = emoji_entries()
    except TableError as e:
        print("gen_symbols: %s" % e, file=sys.stderr)
        return 1
    if args.list:

        def show(es, path):
            for e in es:
                if e.children is not None:
                    show(e.children, path + [e.name])
                    continue
                for v in e.variants:
                    name = ".".join(path + [e.name] + v.modifiers)
                    print("%-40s %s  %s" % (name, v.text, describe(v.text)))

        show(sym, ["sym"])
        show(emoji, ["emoji"])
        return 0
    try:
        text = clang_format(render(sym, emoji))
    except TableError as e:
        print("gen_symbols: %s" % e, file=sys.stderr)
        return 1
    if args.check:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != text:
                print("gen_symbols: %s is stale" % OUT, file=sys.stderr)
                return 1
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    s, e = stats(sym), stats(emoji)
    print(
        "sym: %d top-level entries (%d texts, %d lists, %d modules), %d variants in all, "
        "%d deprecated entries, %d deprecated variants" % (
            len(sym), sum(1 for x in sym if x.kind == 0), sum(1 for x in sym if x.kind == 1),
            sum(1 for x in sym if x.kind == 2), s["variants"], s["deprecated"], s["dep_variants"]))
    print("emoji: %d entries (%d texts, %d lists), %d variants" % (len(emoji), e["text"], e["lists"], e["variants"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
