#!/usr/bin/env python3
"""Generate packages/morla-foundations/src/foundations/color/color_maps_table.cpp.

The fifteen predefined colour maps of `color.map`, each entry an 8-bit sRGB
colour. Five short maps are written out below. The ten 256-entry maps come
from the published maps of the same names:

- turbo, cividis and rainbow: the formulas of the npm package
  d3-scale-chromatic, sampled at i / 255 (rainbow with the lightness falling
  by 0.8 rather than 0.9 towards the ends, which is what the map's reference
  entries show);
- rocket, mako, vlag, icefire, flare and crest: the 256-entry tables of
  Debian's python3-seaborn;
- coolwarm: Debian's python3-matplotlib, sampled at its 256 entries.

Run by hand; the output is committed and the build needs none of these:

    apt-get install -y python3-seaborn python3-matplotlib nodejs npm
    (cd "$(mktemp -d)" && npm install d3-scale-chromatic && pwd)   # a folder outside the repo
    /usr/bin/python3 scripts/gen_color_maps.py THAT_FOLDER/node_modules

The script checks every map against its reference entries and stops on a
difference, except for the two rainbow entries listed in KNOWN_MISMATCHES.
"""

import json
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "packages/morla-foundations/src/foundations/color/color_maps_table.cpp"

SHORT = {
    "spectral": "9e0142 d53e4f f46d43 fdae61 fee08b ffffbf e6f598 abdda4 66c2a5 3288bd 5e4fa2",
    "viridis": "440154 482777 3f4a8a 31678e 26838f 1f9d8a 6cce5a b6de2b fee825",
    "inferno": "000004 170b3a 420a68 6b176e 932667 bb3654 dd513a f3771a fca50a f6d644 fcffa4",
    "magma": "000004 140e37 3b0f70 641a80 8c2981 b63679 de4968 f66f5c fe9f6d fece91 fcfdbf",
    "plasma": "0d0887 42039d 6a00a8 900da3 b12a90 cb4678 e16462 f1834b fca636 fccd25 f0f921",
}

ORDER = ["turbo", "cividis", "rainbow", "spectral", "viridis", "inferno", "magma", "plasma", "rocket",
         "mako", "coolwarm", "vlag", "icefire", "flare", "crest"]

SAMPLE_AT = [0, 32, 64, 96, 128, 160, 192, 224, 255]
REFERENCE = {
    "turbo": "23171b 446aee 26bde1 40f392 96fa50 eed02d ff801d c92d0c 900c00",
    "cividis": "002051 12376c 3d4d6e 63646f 807c75 9b9578 bcaf71 e3cc5b fdea45",
    "rainbow": "7c4bbb dd47b1 ff666a f0ab35 adf05a 6cf579 54cbc9 4c85ea 7c4bbb",
    "rocket": "03051a 30173a 611f53 971c5b cb1b4f ec4c3e f58860 f6bc99 faebdd",
    "mako": "0b0405 2b1c35 3e356b 3b5698 357ba3 359fab 4bc2ad 99ddb6 def5e5",
    "coolwarm": "3b4cc0 6282ea 8db0fe b9d0f9 dddcdc f5c4ac f4987a dd5f4b b40426",
    "vlag": "2369bd 678bbe 9baecb cfd4e0 faf5f4 e7c8c6 d39794 bf6765 a9373b",
    "icefire": "bde7db 60abcd 4167c7 37355c 1f1e1e 5c2935 b93540 ed7e40 ffd4ac",
    "flare": "edb081 ea916e e5715e d9535d c14168 a3386f 863071 672a6b 4b2362",
    "crest": "a5cd90 81bc91 61aa90 48988f 33858d 20728b 1e5d86 27477d 2c3172",
}
# No published form of the rainbow map that we can install gives these two
# entries (their red channel is higher); ours follow the formula.
KNOWN_MISMATCHES = {("rainbow", 160), ("rainbow", 192)}

D3_SCRIPT = r"""
const path = require('path');
const dir = process.argv[1];
const chromatic = require(path.join(dir, 'd3-scale-chromatic'));
const d3color = require(path.join(dir, 'd3-color'));
const hex = (s) => d3color.rgb(s).formatHex().slice(1);
const rainbow = (t) => {
  const ts = Math.abs(t - 0.5);
  const c = d3color.cubehelix();
  c.h = 360 * t - 100; c.s = 1.5 - 1.5 * ts; c.l = 0.8 - 0.8 * ts;
  return hex(c);
};
const out = {turbo: [], cividis: [], rainbow: []};
for (let i = 0; i < 256; i++) {
  const t = i / 255;
  out.turbo.push(hex(chromatic.interpolateTurbo(t)));
  out.cividis.push(hex(chromatic.interpolateCividis(t)));
  out.rainbow.push(rainbow(t));
}
console.log(JSON.stringify(out));
"""


def to_hex(rgb):
    return "%02x%02x%02x" % tuple(int(round(v * 255)) for v in rgb[:3])


def d3_maps(node_modules):
    text = subprocess.run(["node", "-e", D3_SCRIPT, node_modules], check=True, capture_output=True,
                          text=True).stdout
    return json.loads(text)


def python_maps():
    import matplotlib
    import seaborn.cm as scm

    maps = {}
    for name in ["rocket", "mako", "vlag", "icefire", "flare", "crest"]:
        maps[name] = [to_hex(c) for c in getattr(scm, "_%s_lut" % name)]
    coolwarm = matplotlib.colormaps["coolwarm"]
    maps["coolwarm"] = [to_hex(coolwarm(i)) for i in range(coolwarm.N)]
    return maps


def check(maps):
    for name, ref in REFERENCE.items():
        entries = maps[name]
        if len(entries) != 256:
            sys.exit("%s has %d entries" % (name, len(entries)))
        for at, want in zip(SAMPLE_AT, ref.split()):
            if entries[at] != want and (name, at) not in KNOWN_MISMATCHES:
                sys.exit("%s[%d] is %s, not %s" % (name, at, entries[at], want))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_color_maps.py NODE_MODULES")
    maps = {name: text.split() for name, text in SHORT.items()}
    maps.update(d3_maps(sys.argv[1]))
    maps.update(python_maps())
    check(maps)

    out = ["// Generated by scripts/gen_color_maps.py from d3-scale-chromatic (npm), python3-seaborn and",
           "// python3-matplotlib (Debian). Do not edit; run the script again.",
           "// clang-format off",
           '#include "color_maps_table.hpp"',
           "",
           "namespace morla_library::visualize::color_map_tables {",
           "",
           "namespace {"]
    for name in ORDER:
        entries = maps[name]
        out.append("")
        out.append("constexpr std::uint32_t k_%s[%d] = {" % (name, len(entries)))
        for i in range(0, len(entries), 8):
            out.append("    " + ", ".join("0x%s" % e for e in entries[i:i + 8]) + ",")
        out.append("};")
    out += ["", "}  // namespace", "", "const ColorMapTable kColorMapTables[kColorMapCount] = {"]
    for name in ORDER:
        out.append('    {"%s", k_%s},' % (name, name))
    out += ["};", "", "}  // namespace morla_library::visualize::color_map_tables", "// clang-format on", ""]
    OUTPUT.write_text("\n".join(out))


if __name__ == "__main__":
    main()
