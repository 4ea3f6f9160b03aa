#!/usr/bin/env python3
"""Turns the command table (data/commands.tsv) into C++ rows for the loader."""
import sys

CONTEXTS = ["none", "is-math", "is-matrix", "is-cases", "is-figure", "is-table", "is-itemize", "is-enumerate"]


def literal(text):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c.isascii() and (c.isalnum() or c in " .,:;!?+-=<>()[]{}|/_*@#$%&^~'"):
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def main(src, dst):
    rows = []
    seen = set()
    with open(src, encoding="utf-8", newline="\n") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("# ") or not line:
                continue
            cols = line.split("\t")
            if len(cols) != 4:
                sys.exit(f"{src}:{number}: expected 4 columns, found {len(cols)}")
            name, args, ctx, alias = cols
            if name in seen:
                sys.exit(f"{src}:{number}: {name!r} given twice")
            seen.add(name)
            glob = ""
            if args == "none":
                kind, n = "ArgsKind::None", 0
            elif args.startswith("fixed-len:"):
                kind, n = "ArgsKind::FixedLen", int(args[10:])
            elif args == "greedy":
                kind, n = "ArgsKind::Greedy", 0
            elif args == "infix":
                kind, n = "ArgsKind::Infix", 0
            elif args == "left1":
                kind, n = "ArgsKind::Left1", 0
            elif args.startswith("glob:"):
                kind, n, glob = "ArgsKind::Glob", 0, args[5:]
            else:
                sys.exit(f"{src}:{number}: unknown arguments {args!r}")
            if ctx == "-":
                env = -1
            elif ctx in CONTEXTS:
                env = CONTEXTS.index(ctx)
                if kind in ("ArgsKind::Greedy", "ArgsKind::Infix", "ArgsKind::Left1"):
                    sys.exit(f"{src}:{number}: an environment cannot take {args!r}")
            else:
                sys.exit(f"{src}:{number}: unknown context {ctx!r}")
            if alias == "-":
                has_alias, alias = "false", ""
            elif alias.startswith("="):
                has_alias, alias = "true", alias[1:]
            else:
                sys.exit(f"{src}:{number}: alias must be '-' or start with '='")
            rows.append(f"    {{{literal(name)}, {kind}, {n}, {literal(glob)}, {env}, {has_alias}, {literal(alias)}}},\n")
    with open(dst, "w", encoding="utf-8", newline="\n") as f:
        f.write("// Generated from data/commands.tsv by gen/make_table.py; do not edit.\n")
        f.writelines(rows)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
