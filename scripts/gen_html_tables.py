#!/usr/bin/env python3
"""Generate packages/morla-html/src/dom/tag_table.cpp and src/typed/tables.cpp.

The HTML target sorts tags into categories (which are inline, which end a run
of spaces, which hold scripts) and knows which tags are MathML's. No packaged
library carries these facts, so the table is built from the element facts of
the npm data package @markuplint/html-spec, fetched by hand:

    cd /tmp && npm pack @markuplint/html-spec@5.0.1 && tar xzf markuplint-html-spec-5.0.1.tgz
    python3 scripts/gen_html_tables.py [/tmp/package/index.json]

The typed attributes come from the same package: the 112 current elements
of the typed element functions, each with its own attributes (less the
deprecated and non-standard ones, event handlers, `capture` and names that
are global), then the global attributes, `role` and the ARIA 1.2 states and
properties. Each attribute's value type is mapped to an AttrType by
`attr_type` (by name where the package's type says too little); types,
union members and keyword ranges are interned into one table each.

The output is committed; the build does not need the package.

Categories (the numbers the table gives; 255 for a tag not in it):
  0  an HTML tag outside phrasing content (blocks, lists, tables, sections)
  1  phrasing content
  2  phrasing and embedded content (img, video, ...)
  3  phrasing and interactive content (button, input, ...)
  4  phrasing and metadata content (link, meta, noscript)
  21 script and script-supporting tags (script, template): never inline
  22 MathML tags
  23 SVG tags (those whose name is not also an HTML tag's)
"""

import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "packages/morla-html/src/dom/tag_table.cpp"


def category(name, cats):
    if name == "script" or "#script-supporting" in cats:
        return 21
    if "#phrasing" not in cats:
        return 0
    if "#embedded" in cats:
        return 2
    if "#interactive" in cats:
        return 3
    if "#metadata" in cats:
        return 4
    return 1


# ---- typed attribute catalogue and keyword table ---------------------------

TYPED_OUTPUT = ROOT / "packages/morla-html/src/typed/tables.cpp"

TYPED_ELEMENTS = {
    "a": "Hyperlink.", "abbr": "Abbreviation.", "address": "Contact information for a page or article section.",
    "area": "Hyperlink or dead area on an image map.", "article": "Self-contained syndicatable or reusable composition.",
    "aside": "Sidebar for tangentially related content.", "audio": "Audio player.", "b": "Keywords.",
    "base": "Base URL and default target navigable for hyperlinks and forms.", "bdi": "Text directionality isolation.",
    "bdo": "Text directionality formatting.", "blockquote": "A section quoted from another source.",
    "body": "Document body.", "br": "Line break, e.g. in poem or postal address.", "button": "Button control.",
    "canvas": "Scriptable bitmap canvas.", "caption": "Table caption.", "cite": "Title of a work.",
    "code": "Computer code.", "col": "Table column.", "colgroup": "Group of columns in a table.",
    "data": "Machine-readable equivalent.", "datalist": "Container for options for combo box control.",
    "dd": "Content for corresponding dt element(s).", "del": "A removal from the document.",
    "details": "Disclosure control for hiding details.", "dfn": "Defining instance.", "dialog": "Dialog box or window.",
    "div": "Generic flow container, or container for name-value groups in dl elements.",
    "dl": "Association list consisting of zero or more name-value groups.",
    "dt": "Legend for corresponding dd element(s).", "em": "Stress emphasis.",
    "embed": "Plugin.", "fieldset": "Group of form controls.", "figcaption": "Caption for figure.",
    "figure": "Figure with optional caption.", "footer": "Footer for a page or section.",
    "form": "User-submittable form.", "head": "Container for document metadata.",
    "header": "Introductory or navigational aids for a page or section.", "hgroup": "Heading container.",
    "hr": "Thematic break.", "html": "Root element.", "i": "Alternate voice.", "iframe": "Child navigable.",
    "img": "Image.", "input": "Form control.", "ins": "An addition to the document.",
    "kbd": "User input.", "label": "Caption for a form control.", "legend": "Caption for fieldset.",
    "li": "List item.", "link": "Link metadata.", "main": "Container for the dominant contents of the document.",
    "map": "Image map.", "mark": "Highlight.", "menu": "Menu of commands.", "meta": "Text metadata.",
    "meter": "Gauge.", "nav": "Section with navigational links.",
    "noscript": "Fallback content for script.", "object": "Image, child navigable, or plugin.",
    "ol": "Ordered list.", "optgroup": "Group of options in a list box.",
    "option": "Option in a list box or combo box control.", "output": "Calculated output value.",
    "p": "Paragraph.", "picture": "Image.", "pre": "Block of preformatted text.", "progress": "Progress bar.",
    "q": "Quotation.", "rp": "Parenthesis for ruby annotation text.", "rt": "Ruby annotation text.",
    "ruby": "Ruby annotation(s).", "s": "Inaccurate text.", "samp": "Computer output.",
    "script": "Embedded script.", "search": "Container for search controls.", "section": "Generic document or application section.",
    "select": "List box control.", "slot": "Shadow tree slot.", "small": "Side comment.",
    "source": "Image source for img or media source for video or audio.", "span": "Generic phrasing container.",
    "strong": "Importance.", "style": "Embedded styling information.", "sub": "Subscript.",
    "summary": "Caption for details.", "sup": "Superscript.", "table": "Table.",
    "tbody": "Group of rows in a table.", "td": "Table cell.", "template": "Template.",
    "textarea": "Multiline text controls.", "tfoot": "Group of footer rows in a table.",
    "th": "Table header cell.", "thead": "Group of heading rows in a table.", "time": "Machine-readable equivalent of date- or time-related data.",
    "title": "Document title.", "tr": "Table row.", "track": "Timed text track.",
    "u": "Unarticulated annotation.", "ul": "List.", "var": "Variable.", "video": "Video player.",
    "wbr": "Line breaking opportunity.",
}
for _h in range(1, 7):
    TYPED_ELEMENTS[f"h{_h}"] = "Heading."

# Where the data package's own text is long, the catalogue says it shortly.
ATTR_DOCS = {
    "src": "Address of the resource.", "alt": "Replacement text for use when images are not available.",
    "width": "Horizontal dimension.", "height": "Vertical dimension.", "href": "Address of the hyperlink.",
    "srcset": "Images to use in different situations, e.g., high-resolution displays, small monitors, etc.",
    "sizes": "Image sizes for different page layouts.", "colspan": "Number of columns that the cell is to span.",
    "rowspan": "Number of rows that the cell is to span.", "id": "The element's ID.",
    "class": "Classes to which the element belongs.", "title": "Advisory information for the element.",
    "lang": "Language of the element.", "dir": "The text directionality of the element.",
    "style": "Presentational and formatting instructions.", "role": "The element's accessibility role.",
    "accesskey": "Keyboard shortcut to activate or focus element.",
    "autocapitalize": "Recommended autocapitalization behavior (for supported input methods).",
    "autocorrect": "Recommended autocorrection behavior (for supported input methods).",
    "autofocus": "Automatically focus the element when the page is loaded.",
    "contenteditable": "Whether the element is editable.",
    "draggable": "Whether the element is draggable.",
    "enterkeyhint": "Hint for selecting an enter key action.",
    "hidden": "Whether the element is relevant.",
    "inert": "Whether the element is inert.",
    "inputmode": "Hint for selecting an input modality.",
    "is": "Creates a customized built-in element.",
    "itemid": "Global identifier for a microdata item.",
    "itemprop": "Property names of a microdata item.",
    "itemref": "Referenced elements.",
    "itemscope": "Introduces a microdata item.",
    "itemtype": "Item types of a microdata item.",
    "nonce": "Cryptographic nonce used in Content Security Policy checks.",
    "popover": "Makes the element a popover element.",
    "slot": "The element's desired slot.",
    "spellcheck": "Whether the element is to have its spelling and grammar checked.",
    "tabindex": "Whether the element is focusable and sequentially focusable, and the relative order of the element for the purposes of sequential focus navigation.",
    "translate": "Whether the element is to be translated when the page is localized.",
    "writingsuggestions": "Whether the element can offer writing suggestions or not.",
}

SKIP_GLOBALS = {"focusgroup", "focusgroupstart", "headingoffset", "headingreset", "elementtiming"}

# AttrType kinds, as the C++ enum numbers them.
K = {n: i for i, n in enumerate(
    "Bool NoneToken NoneEmpty NoneUndefined Auto TrueFalse YesNo OnOff HorizontalDir Str Char Int "
    "NonNegativeInt PositiveInt Float PositiveFloat Datetime Duration Color IconSize ImageCandidate "
    "SourceSize Keywords Union List".split())}


class Types:
    """Interns types as (kind, a, b, flag) rows; unions list member rows."""

    def __init__(self):
        self.rows, self.index, self.members = [], {}, []
        self.keywords, self.kw_ranges = [], {}

    def add(self, key):
        if key not in self.index:
            self.index[key] = len(self.rows)
            self.rows.append(key)
        return self.index[key]

    def simple(self, name):
        return self.add((K[name], 0, 0, 0))

    def kw(self, words, docs=None):
        words = tuple(w for w in words if w != "")
        if words not in self.kw_ranges:
            start = len(self.keywords)
            for w in words:
                self.keywords.append((w, (docs or {}).get(w, "")))
            self.kw_ranges[words] = (start, len(self.keywords))
        s, e = self.kw_ranges[words]
        return self.add((K["Keywords"], s, e, 0))

    def union(self, *members):
        key = ("u",) + members
        if key in self.index:
            return self.index[key]
        start = len(self.members)
        self.members.extend(members)
        idx = self.add(key)
        self.rows[idx] = (K["Union"], start, len(members), 0)
        return idx

    def list_of(self, elem, sep, single):
        return self.add((K["List"], elem, ord(sep), 1 if single else 0))


def enum_words(t):
    return [w for w in t["enum"]]


def attr_type(T, name, t):
    """The AttrType of one attribute from the data package's type."""
    s = T.simple
    if name == "class":
        return T.list_of(s("Str"), " ", True)
    if name == "contenteditable":
        return T.union(s("TrueFalse"), T.kw(["plaintext-only"]))
    if name in ("draggable", "spellcheck", "writingsuggestions"):
        return s("TrueFalse")
    if name == "translate":
        return s("YesNo")
    if name in ("autocorrect", "autocomplete"):
        return s("OnOff")
    if name == "dir":
        return T.union(s("HorizontalDir"), s("Auto"))
    if name == "lang" or name == "hreflang" or name == "srclang":
        return T.union(s("NoneEmpty"), s("Str"))
    if name in ("datetime",):
        return T.union(s("Datetime"), s("Duration"))
    if name in ("min", "max") and isinstance(t, list):
        return T.union(s("Float"), s("Datetime"))
    if name == "step":
        return T.union(s("PositiveFloat"), T.kw(["any"]))
    if name == "accesskey":
        return T.list_of(s("Char"), " ", True)
    if name == "coords":
        return T.list_of(s("Float"), ",", False)
    if t == "Boolean":
        return T.add((K["Bool"], 0, 0, 0))
    if t in ("Srcset",):
        return T.list_of(s("ImageCandidate"), ",", False)
    if t in ("SourceSizeList",):
        return T.list_of(s("SourceSize"), ",", False)
    if t == "Uint":
        return s("NonNegativeInt")
    if t in ("Int", "TabIndex"):
        return s("Int")
    if t == "Number":
        return s("Float")
    if t == "<color>":
        return s("Color")
    if t in ("DateTime", "DateStringWithOptionalTime"):
        return s("Datetime")
    if isinstance(t, dict):
        if t.get("type") == "integer":
            if t.get("gt") == 0:
                return s("PositiveInt")
            return s("NonNegativeInt") if t.get("gte") == 0 else s("Int")
        if t.get("type") == "float":
            return s("PositiveFloat") if t.get("gt") == 0 else s("Float")
        if "enum" in t:
            words = enum_words(t)
            rest = [w for w in words if w not in ("", "auto", "none")]
            members = []
            if "none" in words:
                members.append(s("NoneToken"))
            if "auto" in words:
                members.append(s("Auto"))
            if "" in words and name == "hidden":
                members.append(T.add((K["Bool"], 0, 0, 0)))
            if "" in words and name == "referrerpolicy":
                members.append(s("NoneEmpty"))
            if not members:
                return T.kw(words)
            if rest:
                members.append(T.kw(rest))
            return members[0] if len(members) == 1 else T.union(*members)
        if "token" in t:
            sep = " " if t.get("separator", "space") == "space" else ","
            tok = t["token"]
            if tok == "IconSize":
                return T.list_of(s("IconSize"), sep, False)
            if tok == "Number":
                return T.list_of(s("Float"), sep, False)
            if isinstance(tok, dict) and "enum" in tok:
                return T.list_of(T.kw(tok["enum"]), sep, True)
            return T.list_of(s("Str"), sep, True)
    return s("Str")


def aria_type(T, p):
    s = T.simple
    v, docs = p["value"], p.get("valueDescriptions") or {}
    if v == "true/false":
        return s("TrueFalse")
    if v == "true/false/undefined":
        return T.union(s("TrueFalse"), s("NoneUndefined"))
    if v == "tristate":
        return T.union(s("TrueFalse"), T.kw(["mixed"], docs))
    if v == "integer":
        return s("Int")
    if v == "number":
        return s("Float")
    if v == "token":
        words = p["enum"]
        if "none" in words:
            rest = [w for w in words if w != "none"]
            return T.union(s("NoneToken"), T.kw(rest, docs))
        return T.kw(words, docs)
    if v == "token list":
        return T.list_of(T.kw(p["enum"], docs), " ", True)
    if v == "ID reference list":
        return T.list_of(s("Str"), " ", True)
    return s("Str")


def first_sentence(text, fallback):
    text = " ".join((text or "").split())
    if not text:
        return fallback
    cut = text.find(". ")
    sentence = text if cut < 0 else text[: cut + 1]
    if not sentence.endswith("."):
        sentence += "."
    return sentence


def own_attributes(elem, groups, global_names):
    found = {}
    for group, chosen in (elem.get("globalAttrs") or {}).items():
        if group in ("#HTMLGlobalAttrs", "#GlobalEventAttrs", "#ARIAAttrs") or not chosen:
            continue
        names = list(groups[group].keys()) if chosen is True else chosen
        for n in names:
            found[n] = groups[group][n]
    for n, a in (elem.get("attributes") or {}).items():
        found[n] = {**found.get(n, {}), **a}
    return {
        n: a for n, a in found.items()
        if not (a.get("deprecated") or a.get("nonStandard") or n.startswith("on") or n == "capture"
                or n in global_names or n in SKIP_GLOBALS)
    }


def cstr(s):
    return json.dumps(s, ensure_ascii=False)


def write_typed(data):
    specs = {e["name"]: e for e in data["specs"]}
    groups = data["def"]["#globalAttrs"]
    aria = data["def"]["#aria"]["1.2"]
    T = Types()
    catalogue, cat_index = [], {}

    # Elements share an entry when the package gives the attribute the same
    # type for both.
    def add_attr(name, ty, docs, raw=None):
        key = (name, raw if raw is not None else ty)
        if key not in cat_index:
            cat_index[key] = len(catalogue)
            catalogue.append((name, ty, docs))
        return cat_index[key]

    html_globals = groups["#HTMLGlobalAttrs"]
    global_names = [n for n in html_globals if n not in SKIP_GLOBALS and not n.startswith("xml")]
    for n in global_names:
        a = html_globals[n]
        add_attr(n, attr_type(T, n, a.get("type")), ATTR_DOCS.get(n) or first_sentence(a.get("description"), "Global attribute."))
    role_words = [r["name"] for r in aria["roles"] if not r.get("isAbstract")]
    role_docs = {r["name"]: first_sentence(r.get("description"), "") for r in aria["roles"]}
    # The roles come after every enumeration, so that their range is the
    # table's documented part.
    rows = {}
    for name in sorted(TYPED_ELEMENTS, key=lambda s: s.encode()):
        rows[name] = own_attributes(specs[name], groups, set(global_names))
    pending = []
    for name, attrs in rows.items():
        for n, a in attrs.items():
            pending.append((name, n, attr_type(T, n, a.get("type")), a))
    roles = T.union(T.simple("NoneToken"), T.kw([w for w in role_words if w != "none"], role_docs))
    add_attr("role", roles, ATTR_DOCS["role"])
    for p in aria["props"]:
        if p.get("deprecated"):
            continue
        add_attr(p["name"], aria_type(T, p), f"The accessibility {p['type']} `{p['name']}`.")
    elem_attrs = {name: [] for name in rows}
    for name, n, ty, a in pending:
        docs = ATTR_DOCS.get(n) or first_sentence(a.get("description"), "Attribute of the element.")
        raw = json.dumps(a.get("type"), sort_keys=True)
        elem_attrs[name].append(add_attr(n, ty, docs, raw))

    assert len(T.rows) <= 256 and len(catalogue) <= 256, (len(T.rows), len(catalogue))
    out = [
        "// Generated by scripts/gen_html_tables.py from @markuplint/html-spec 5.0.1; do not edit.",
        '#include "typed/tables.hpp"',
        "",
        "namespace morla_html::typed::detail {",
        "",
        f"const AttrType kAttrTypes[{len(T.rows)}] = {{",
    ]
    for kind, a, b, flag in T.rows:
        out.append(f"    {{AttrKind({kind}), {a}, {b}, {'true' if flag else 'false'}}},")
    out += ["};", "", f"const std::uint8_t kUnionMembers[{len(T.members)}] = {{"]
    out.append("    " + ", ".join(str(m) for m in T.members) + ",")
    out += ["};", "", f"const Keyword kKeywords[{len(T.keywords)}] = {{"]
    for w, d in T.keywords:
        out.append(f"    {{{cstr(w)}, {cstr(d)}}},")
    out += ["};", "", f"const CatalogueAttr kCatalogue[{len(catalogue)}] = {{"]
    for n, ty, d in catalogue:
        out.append(f"    {{{cstr(n)}, {cstr(d)}, {ty}}},")
    out += ["};", ""]
    for name, idx in elem_attrs.items():
        if idx:
            out.append(f"static const std::uint8_t k_{name}[] = {{{', '.join(map(str, idx))}}};")
    out += ["", f"const TypedElementRow kTypedElements[{len(rows)}] = {{"]
    for name in rows:
        span = f"{{k_{name}, {len(elem_attrs[name])}}}" if elem_attrs[name] else "{}"
        out.append(f"    {{{cstr(name)}, {cstr(TYPED_ELEMENTS[name])}, {span}}},")
    out += ["};", ""]
    for n, v in (("kAttrTypeCount", len(T.rows)), ("kUnionMemberCount", len(T.members)), ("kKeywordCount", len(T.keywords)),
                 ("kCatalogueCount", len(catalogue)), ("kTypedElementCount", len(rows))):
        out.append(f"const std::size_t {n} = {v};")
    out += ["", f"const std::size_t kGlobalAttrCount = {len(global_names) + 1 + sum(1 for p in aria['props'] if not p.get('deprecated'))};", "",
            "}  // namespace morla_html::typed::detail", ""]
    TYPED_OUTPUT.write_text("\n".join(out))
    print(f"{TYPED_OUTPUT}: {len(rows)} elements, {len(catalogue)} attributes, {len(T.keywords)} keywords, {len(T.rows)} types")


def main():
    source = Path(sys.argv[1] if len(sys.argv) > 1 else "/tmp/package/index.json")
    data = json.loads(source.read_text())
    specs = data["specs"]
    html, mathml, svg = {}, [], {}
    for e in specs:
        name = e["name"]
        cats = e.get("categories") or []
        if not isinstance(cats, list):
            cats = []
        if name.startswith("mml:"):
            mathml.append(name[4:])
        elif name.startswith("svg:"):
            svg[name[4:]] = 23
        else:
            html[name] = category(name, cats)
    table = dict(svg)
    for n in mathml:
        table[n] = 22
    table.update(html)  # an HTML tag wins over an SVG one of the same name
    rows = sorted(table.items(), key=lambda kv: kv[0].encode())
    out = [
        "// Generated by scripts/gen_html_tables.py from @markuplint/html-spec 5.0.1; do not edit.",
        '#include "tag_table.hpp"',
        "",
        "namespace morla_html::dom::detail {",
        "",
        f"const TagRow kTagRows[{len(rows)}] = {{",
    ]
    for n, c in rows:
        out.append(f'    {{"{n}", {c}}},')
    out += ["};", "", f"const std::size_t kTagRowCount = {len(rows)};", "", "}  // namespace morla_html::dom::detail", ""]
    OUTPUT.write_text("\n".join(out))
    print(f"{OUTPUT}: {len(rows)} tags ({len(mathml)} MathML)")
    write_typed(data)


if __name__ == "__main__":
    main()
