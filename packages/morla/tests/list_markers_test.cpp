// A list's markers of plain text are measured without their realisation
// and placed from that layout: the pages (frames, tags, their locations and
// the elements they hold as tagging reads them, every frame's hash) and the
// messages are those of the general layout, for the markers it takes and for
// those it leaves to the general layout, cold, through the caches and on
// threads.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::lists {
void set_direct_markers(bool on) noexcept;
}

namespace {

using namespace compile_test;

// The dump with the tags' positions but not their locations nor the
// groups' parents and links' targets (which follow the source's spans), and
// the messages.
std::string placed_dump(const Outcome& o) {
    if (!o.doc.is_ok()) return full_dump(o);
    std::istringstream in(morla_layout::dump_document(o.doc.value()));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("tag (") != std::string::npos) line = line.substr(0, line.rfind(' '));
        for (const char* located : {" parent ", " to "})
            if (const std::size_t at = line.find(located); at != std::string::npos) line.resize(at);
        out += line + "\n";
    }
    for (const auto& w : o.warnings) out += w.message.to_string() + "\n";
    return out;
}

// What the start tags' elements give to readers of them (tagging, the
// introspector): each one's element, span, location, marks and, for a
// marker tag, its kind; a findable one's whole form.
void tag_elements(const Frame& frame, std::string& out) {
    for (const auto& entry : frame.entries()) {
        if (const auto* g = entry.item.get_if<GroupItem>()) tag_elements(g->frame, out);
        const auto* t = entry.item.get_if<lib::introspection::tag::Tag>();
        if (!t || !t->elem()) continue;
        const lib::foundations::content::Content& e = *t->elem();
        // Of an element that cannot be found, only its kind and span are
        // read (the location is the tag's); a findable one is handed out
        // as it stands.
        out += std::string(e.elem().name) + " " + std::to_string(e.span().raw()) + " " +
               std::to_string(t->location().hash().lo) + " " + std::to_string(t->marks.findable) +
               std::to_string(t->marks.tagged);
        if (t->marks.findable)
            out += " " + (e.location() ? std::to_string(e.location()->hash().lo) : "-") + " " +
                   std::to_string(e.is_rule_applied(0));
        if (const auto* m = e.to_packed<lib::pdf::PdfMarkerTag>())
            out += " kind " + std::to_string(static_cast<int>(m->kind)) + std::to_string(m->flag);
        if (t->marks.findable) out += " " + lib::foundations::content::content_debug(e);
        out += "\n";
    }
}

std::string tag_elements(const Outcome& o) {
    std::string out;
    if (o.doc.is_ok())
        for (const auto& page : o.doc.value().pages) tag_elements(page.frame, out);
    return out;
}

// `text_rule`: also against the layout under a show rule on text, which
// a document at the nesting limit does not leave room for.
void expect_as_general(const std::string& doc, const std::string& what, bool text_rule = true) {
    platform_memo::set_enabled(false);
    morla_layout::lists::set_direct_markers(false);
    const Outcome general_outcome = compile_source(doc);
    const std::string general = full_dump(general_outcome);
    const std::string general_tags = tag_elements(general_outcome);
    morla_layout::lists::set_direct_markers(true);
    const Outcome direct = compile_source(doc);
    EXPECT_EQ(full_dump(direct), general) << what;
    EXPECT_EQ(tag_elements(direct), general_tags) << what;
    platform_memo::set_enabled(true);
    expect_through_caches(doc, general, what);
    // As a process that compiles once keeps its entries, cold and warm, then
    // cold on three threads.
    expect_through_single_compile_caches(doc, general, what);
    if (!text_rule) return;
    // A show rule that may touch the markers' text (one that changes
    // nothing here) has every marker laid out again in its column, not
    // placed from its measure.
    const std::string laid = placed_dump(compile_source("#show text: it => it\n" + doc));
    EXPECT_EQ(placed_dump(compile_source(doc)), laid) << what;
    platform_memo::set_enabled(false);
    EXPECT_EQ(placed_dump(compile_source(doc)), laid) << what;
    platform_memo::set_enabled(true);
}

// Bullets by depth, other markers of text (spaces, controls and malformed
// ones among them, which go the general way), markers of other content, and
// settings that move or reshape them.
TEST(ListMarkers, DirectMarkersEqualTheGeneralLayout) {
    const std::string items =
        "- one\n- two words\n  - nested\n    - deeper\n      - deepest\n- many words that wrap around "
        "the column\n- שלום\n";
    const std::string settings[] = {
        "",
        "#set list(marker: [--])",
        "#set list(marker: [*])",
        "#set list(marker: ([→], [★], [a)]))",
        "#set list(marker: [a b])",
        "#set list(marker: \"\\u{00A0}\")",
        "#set list(marker: \"x\\u{200B}\")",
        "#set list(marker: [😀])",
        "#set list(marker: [漢])",
        "#set list(marker: [#\"\\u{2028}\"])",
        "#set list(marker: [*b*])",
        "#set list(marker: n => [#n])",
        "#set list(marker: box(width: 4pt, height: 4pt, fill: red))",
        "#set list(marker: [a-very-long-marker-wider-than-the-page])",
        "#set list(tight: false, indent: 3pt, body-indent: 1.5em, spacing: 1em)",
        "#set list(marker-align: right)",
        "#set list(marker-align: center)\n#set text(dir: rtl)",
        "#set list(marker-align: horizon)",
        "#set list(marker-align: bottom + end, marker: ([•], [wide]))",
        "#set text(fill: red, tracking: 1.3pt, size: 17pt, baseline: 1pt)",
        "#set text(dir: rtl)",
        "#set text(font: \"No Such Font\")",
        "#set align(center)",
        "#set par(justify: true, first-line-indent: (amount: 2em, all: true), hanging-indent: 1em)",
        "#show \"•\": \"x\"",
        "#show list.item: it => it",
        "#show text: set text(fill: blue)",
        // Rules that leave the markers' text, rules on the paragraphs a
        // marker makes, regex rules that find something in the bodies only,
        // and a marker's own rule.
        "#show heading: set text(fill: red)\n#show <lab>: set text(fill: red)",
        "#show par: set text(fill: red)",
        "#show par: it => [#it!]",
        "#show regex(\"[a-z]+\"): set text(fill: red)",
        "#set list(marker: [#show \"•\": \"x\"\n•])",
        // A bullet that is an artifact sits in its paragraph's line.
        "#set list(marker: (pdf.artifact[•], pdf.artifact(kind: \"other\", [◦])))",
        "#set page(width: 12pt)",
        "#set page(height: 30pt)",
        "#set text(size: 0pt)",
        // A list's marker is a paragraph of its own: styled markers, a
        // paragraph's indents and numbered lines, and the paragraphs found.
        "#set list(marker: text(fill: red)[•])",
        "#set list(marker: (text(overhang: false)[•], [‣], [–]))",
        "#set list(marker: context [•])",
        "#set list(marker: [])",
        "#set par(first-line-indent: 1em)",
        "#set par(hanging-indent: 1em)",
        "#set par(first-line-indent: (amount: 1em, all: true))\n#set text(dir: rtl)",
        "#set par.line(numbering: \"1\")",
        "#context query(par).map(p => repr(p.body) + repr(p.fields().keys())).join()",
    };
    for (const std::string& s : settings) {
        const std::string doc =
            "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
            items + "#box(width: 60pt)[\n" + items + "]\n#table(columns: 2, [\n" + items + "], [x])\n" +
            "#box[\n" + items + "]\n";
        expect_as_general(doc, s);
    }
}

// Numbers, also where the list is laid out more than once in a pass (in a
// table's cell, beside a float) or in each of several passes (after an
// outline, with a counter).
TEST(ListMarkers, NumbersEqualTheGeneralLayout) {
    std::string items;
    for (int i = 0; i < 30; ++i) items += "+ item " + std::to_string(i) + "\n";
    const std::string settings[] = {
        "",
        "#set enum(numbering: \"(i)\", number-align: start)",
        "#set enum(numbering: \"א.\", reversed: true)",
        "#set enum(numbering: \"一\", start: 7)",
        "#set enum(numbering: \"1.a)\")",
        "#set enum(full: true)",
        "#set text(dir: rtl)",
        // Numbers of several widths, placed off the origin of their item.
        "#set enum(start: 95, indent: 5pt, number-align: center)",
        "#set enum(start: 12, reversed: true, tight: false, spacing: 3pt)\n#set text(dir: rtl)",
        "#set page(width: 30pt)",
        "#set par.line(numbering: \"1\")",
        // Rules that leave the numbers' text, and regex rules that find
        // something in the bodies only or in some numbers only.
        "#show heading: set text(fill: red)\n#show <lab>: set text(fill: red)",
        "#show regex(\"[a-z]+\"): set text(fill: red)",
        "#show regex(\"2[0-9]\"): \"X\"",
        "#show regex(\"[.]\"): it => [:]",
        // Lists of other styles before, between and inside: the numbers of
        // each take their own.
        "#[#set text(size: 14pt)\n+ a\n+ b\n]\n#[#set enum(number-align: center)\n+ a\n+ b\n  + c\n  + d\n]\n"
        "#text(lang: \"de\", fill: red)[+ a\n+ b\n]",
        // Numbers a function makes as artifacts of plain text (a theme's),
        // nested, aligned, of a kind from the styles; and those left to
        // the general layout: an artifact of styled or spaced text, one in
        // another, some numbers not artifacts, rules on artifacts, a regex
        // rule that finds some numbers.
        "#set enum(numbering: n => pdf.artifact(kind: \"other\", [#n.]))\n+ a\n  + b\n    + c\n+ d",
        "#set enum(numbering: n => pdf.artifact[(#n)], number-align: center)\n#set text(dir: rtl)",
        "#set pdf.artifact(kind: \"header\")\n#set enum(numbering: n => pdf.artifact[#n], start: 95)",
        "#set enum(numbering: n => pdf.artifact[#text(fill: red)[#n]])",
        "#set enum(numbering: n => pdf.artifact[#n #n])",
        "#set enum(numbering: n => pdf.artifact(pdf.artifact[#n.]))",
        "#set enum(numbering: n => if n == 3 { [#n.] } else { pdf.artifact[#n.] })",
        "#show pdf.artifact: set text(fill: red)\n#set enum(numbering: n => pdf.artifact[#n.])",
        "#show pdf.artifact: it => [#it!]\n#set enum(numbering: n => pdf.artifact[#n.])",
        "#show regex(\"2[0-9]\"): \"X\"\n#set enum(numbering: n => pdf.artifact[#n.])",
        // Numbers shaped after the first one's frame, and those that leave
        // it: letters, capitals, a case change, bounds for edges (each
        // number its own height), a decoration, tracking, features, a font
        // and text past ASCII, widths that grow past the column.
        "#set enum(numbering: \"a.\", start: 20)",
        "#set enum(numbering: \"I.\", reversed: true)",
        "#set enum(numbering: \"a)\")\n#show enum: upper",
        "#set text(top-edge: \"bounds\", bottom-edge: \"bounds\")\n#set enum(numbering: \"a.\")",
        "#show enum: underline",
        // Lists under a decoration that draws nothing, a link and hiding.
        "#underline(extent: -40pt)[\n+ a\n+ b\n+ c\n]\n#link(\"https://example.com\")[\n+ a\n+ b\n+ c\n]\n"
        "#hide[\n+ a\n+ b\n+ c\n]",
        "#set text(tracking: 1pt, features: (\"tnum\",), kerning: false)",
        "#set enum(numbering: \"① 1\", start: 5)",
        "#set enum(start: 99995)\n#set page(width: 60pt)",
        // Numbers whose own styles change from one to the next: none is
        // shaped on another's chain.
        "#set enum(numbering: n => text(size: if calc.odd(n) { 8pt } else { 12pt })[#n.])",
        "#set enum(numbering: n => if n > 5 { text(font: \"JetBrains Mono\")[#n.] } else [#n.])",
    };
    for (const std::string& s : settings) {
        const std::string doc =
            "#set page(width: 200pt, height: 120pt)\n#set text(font: \"Source Serif 4\")\n" + s +
            "\n#outline()\n= One\n" + items + "#table(columns: 2, [\n" + items +
            "], [x])\n#place(top + right, float: true, box(width: 30pt, height: 40pt))\n" + items +
            "= Two\n#context counter(heading).get()\n" + items;
        expect_as_general(doc, s);
    }
}

// The markers' column as wide as the general layout makes it, whichever
// number is widest (not the last: Roman numerals, proportional figures
// where "1." is narrower than "4."), kerned, of letters, of a function, in
// another font for a nested list, wrapping, right to left; and numbers
// nested as deep as layout goes, where the depth checks that the numbers
// after the first take from it stop them as they stop the first.
TEST(ListMarkers, NumberWidthsEqualTheGeneralLayout) {
    std::string items;
    for (int i = 1; i <= 12; ++i) {
        items += "+ item " + std::to_string(i) + "\n";
        if (i == 3) items += "  #text(font: \"JetBrains Mono\")[\n  + a\n  + b\n  + c\n  + d\n  + e\n  + f\n  ]\n";
    }
    const std::string settings[] = {
        "#set enum(numbering: \"I.\")",
        "#set enum(numbering: \"I.\", reversed: true, number-align: start)",
        "#set text(features: (\"pnum\",))",
        "#set text(features: (\"pnum\",))\n#set enum(start: 7, number-align: center)",
        "#set text(features: (\"pnum\", \"kern\"), kerning: true)\n#set enum(start: 95)",
        "#set text(features: (\"tnum\",), kerning: false)\n#set enum(start: 995)",
        "#set enum(numbering: \"a)\", start: 20)",
        "#set enum(numbering: \"A.\", start: 24)",
        "#set enum(numbering: n => [#n.])",
        "#set enum(numbering: n => [#(n * 37).])",
        "#show enum: set text(font: \"JetBrains Mono\")",
        "#set enum(numbering: \"1. long and wrapping\")\n#set page(width: 70pt)",
        "#set text(dir: rtl)\n#set enum(number-align: end, start: 8)",
        "#set text(dir: rtl, features: (\"pnum\",))",
    };
    for (const std::string& s : settings) {
        const std::string doc = "#set page(width: 200pt, height: 160pt)\n#set text(font: \"Source Serif 4\")\n" +
                                s + "\n" + items + "#table(columns: 2, [\n" + items + "], [x])\n";
        expect_as_general(doc, s);
    }
    for (const int depth : {20, 58, 59, 60, 61, 62}) {
        std::string doc = "#set text(font: \"Source Serif 4\")\n";
        for (int d = 0; d < depth; ++d) doc += "#box[\n";
        for (int i = 0; i < 7; ++i) doc += "+ n\n";
        for (int d = 0; d < depth; ++d) doc += "]\n";
        expect_as_general(doc, "depth " + std::to_string(depth), false);
    }
}

// Lists at and past the nesting limit: bullets (each a paragraph of its
// own, shown one level deeper than a number) and numbers, tight and wide,
// with a list nested in an item (one level deeper) between plain ones, so
// that an item the limit stops is stopped whichever item came before it.
TEST(ListMarkers, ItemsAtTheNestingLimitEqualTheGeneralLayout) {
    const std::string items[] = {
        "- n\n- n\n- n\n- n\n- n\n- n\n",
        "+ n\n+ n\n  + m\n  + m\n+ n\n+ n\n+ n\n+ n\n",
        "- n\n- n\n  - m\n    - k\n- n\n- n\n- n\n- n\n",
        "#set list(tight: false)\n- n\n- n\n- n\n- n\n- n\n- n\n",
    };
    for (const std::string& list : items) {
        for (const int depth : {56, 58, 59, 60, 61, 62}) {
            std::string doc = "#set text(font: \"Source Serif 4\")\n";
            for (int d = 0; d < depth; ++d) doc += "#box[\n";
            doc += list;
            for (int d = 0; d < depth; ++d) doc += "]\n";
            expect_as_general(doc, "depth " + std::to_string(depth) + " of " + list, false);
        }
    }
}

// Bodies of plain text and of anything else, tight and wide, nested, across
// pages and in narrow columns.
TEST(ListMarkers, BodiesEqualTheGeneralLayout) {
    const std::string items =
        "- one\n- two words\n  - nested *strong*\n    - deeper _emph_\n- #link(\"https://e.org\")[l]\n"
        "- many words that surely wrap around the narrow column here\n- x <lab>\n- שלום עולם\n"
        "- 漢字 😀\n+ numbered\n+ a-very-long-word-that-overflows\n+ [ spaced  out ]\n"
        "+ #box(height: 30pt)[tall] body\n+ $x^2$ math\n/ Term: its description\n";
    const std::string settings[] = {
        "",
        "#set list(tight: false)\n#set enum(tight: false)",
        "#set enum(spacing: 2em, body-indent: 1em, number-align: bottom)",
        "#set text(size: 30pt)",
        "#set par(justify: true, first-line-indent: (amount: 2em, all: true), hanging-indent: 1em)",
        "#set page(height: 50pt)",
        "#set page(width: 40pt)",
        "#show \"o\": \"0\"",
        "#show heading: set text(fill: red)\n#show regex(\"wo\"): \"W\"",
        "#set par.line(numbering: \"1\")",
        // Bodies whose own styles go with their nesting, or that read what
        // the list's chain sets.
        "#enum(enum.item(5)[#set text(fill: red)\nred words], [plain words])\n"
        "#list([#text(size: 7pt)[small] words], [#set text(lang: \"de\")\nWörter hier])\n"
        "#[#set text(hyphenate: true, lang: \"de\", fill: blue)\n#set par(justify: true)\n"
        "+ Donaudampfschifffahrtsgesellschaft\n  - Silbentrennung hier\n]",
    };
    for (const std::string& s : settings) {
        const std::string doc =
            "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
            items + "#box(width: 80pt)[\n" + items + "]\n#table(columns: 2, [\n" + items +
            "], [x])\n#block(width: 50%)[#stack(dir: ltr)[\n" + items + "]]\n";
        expect_as_general(doc, s);
    }
}

// Items of plain text at a region's end that the flow moves on to the next
// region: on pages of a few lines, in columns, in a block that breaks,
// with markers at the bottom or in a wider column, in a list whose width
// is its items', right to left, and with a line taller than a page (which
// no region takes).
TEST(ListMarkers, ItemsMovedOnEqualTheGeneralLayout) {
    std::string items;
    for (int i = 1; i <= 30; ++i) items += (i % 7 == 0 ? "- item " : "+ item ") + std::to_string(i) + "\n";
    const std::string settings[] = {
        "#set page(height: 60pt)",
        "#set page(height: 71pt)\n#set enum(number-align: bottom)",
        "#set page(height: 120pt, columns: 3)",
        "#set page(height: 80pt)\n#set enum(body-indent: 2em, spacing: 7pt)",
        "#set page(height: 80pt)\n#set text(dir: rtl)",
        "#set page(height: 65pt)\n#block(breakable: true, inset: 3pt)[\n+ a\n+ b\n+ c\n+ d\n+ e\n]",
        "#set page(height: 65pt)\n#stack(dir: ltr)[\n+ a\n+ b\n+ c\n+ d\n+ e\n]",
        "#set page(height: 40pt)\n#text(size: 30pt)[\n+ a\n+ b\n]",
    };
    for (const std::string& s : settings) {
        const std::string doc = "#set page(width: 120pt)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
                                items + "#context query(par).len()\n";
        expect_as_general(doc, s);
    }
}

// Many items share one marker: each is tagged at its own location.
TEST(ListMarkers, ManyItemsOfOneMarker) {
    std::string doc = "#set page(height: 200pt)\n#set text(font: \"Source Serif 4\")\n";
    for (int i = 0; i < 300; ++i) doc += "- item " + std::to_string(i) + "\n";
    expect_as_general(doc, "many");
}

// Many items of one marker at three depths, breaking across short pages,
// right to left, in a measured cell and with a paragraph made by a marker
// found: every marker is its own, tagged and located as a fresh layout.
TEST(ListMarkers, ManyItemsAtDepthsAcrossPages) {
    std::string items;
    for (int i = 0; i < 40; ++i) {
        items += "- item " + std::to_string(i) + "\n  - inner " + std::to_string(i) +
                 " with some words to wrap\n    - deepest\n    - again\n";
    }
    const std::string settings[] = {
        "",
        "#set text(dir: rtl)\n#set list(marker-align: center)",
        "#set list(marker: [--], tight: false)",
    };
    for (const std::string& s : settings) {
        const std::string doc =
            "#set page(width: 120pt, height: 90pt)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
            items + "#table(columns: (auto, 1fr), [\n" + items + "], [x])\n#context query(par).len()\n";
        expect_as_general(doc, s);
    }
}

// The start tags' locations in the frame and its groups, each once.
void start_locations(const Frame& frame, std::vector<std::pair<std::uint64_t, std::uint64_t>>& out) {
    for (const auto& entry : frame.entries()) {
        if (const auto* g = entry.item.get_if<GroupItem>()) start_locations(g->frame, out);
        const auto* t = entry.item.get_if<lib::introspection::tag::Tag>();
        if (t && t->kind() == lib::introspection::tag::Tag::Kind::Start)
            out.emplace_back(t->location().hash().hi, t->location().hash().lo);
    }
}

// A marker tag is located by its kind and its place, not its body: items
// alike in every way (the same text, the same number in lists side by
// side), nested deep, of several lines, moved across pages and columns, of
// every numbering style and right to left, styled and in a wide list,
// each get tags of their own, as the general layout gives them; and an item's body edited between two
// compiles, its tags' places unchanged, gives through the caches what it
// gives cold.
TEST(ListMarkers, MarkerTagsAreLocatedByTheirPlace) {
    std::string alike;
    for (int i = 0; i < 12; ++i) alike += "+ same\n  + same\n    - same\n      + same\n";
    std::string deep;
    for (int d = 0; d < 24; ++d) deep += std::string(2 * d, ' ') + (d % 2 ? "- " : "+ ") + "same\n";
    const std::string words = "many words that wrap over more than one line in the narrow column";
    const auto doc_of = [&](const std::string& body) {
        return "#set page(width: 140pt, height: 120pt, columns: 2)\n#set text(font: \"Source Serif 4\")\n" +
               alike + deep + "+ " + body + "\n+ " + body + "\n" +
               "#set enum(numbering: \"(i)\")\n+ same\n+ same\n"
               "#set enum(numbering: \"A.\", full: true)\n+ same\n  + same\n"
               "#set enum(numbering: \"一\", reversed: true)\n+ same\n+ same\n"
               "#set text(dir: rtl)\n+ same\n+ same\n  - same\n#set text(dir: ltr)\n"
               "/ same: same\n/ same: same\n+ #text(fill: red)[same]\n+ *same*\n"
               "#enum(tight: false, [same], [same])\n" +
               alike;
    };
    const std::string doc = doc_of(words);
    const Outcome o = compile_source(doc);
    ASSERT_TRUE(o.doc.is_ok());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> locations;
    for (const auto& page : o.doc.value().pages) start_locations(page.frame, locations);
    EXPECT_GT(locations.size(), 400u);
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(std::adjacent_find(locations.begin(), locations.end()), locations.end());
    expect_as_general(doc, "alike");

    const std::string edited = doc_of("other " + words);
    const std::string cold = uncached_dump(edited);
    EXPECT_NE(cold, uncached_dump(doc));
    EXPECT_EQ(full_dump(compile_source(doc)), uncached_dump(doc));
    EXPECT_EQ(full_dump(compile_source(edited)), cold);
    platform_memo::set_single_compile(true);
    EXPECT_EQ(full_dump(compile_source(doc)), uncached_dump(doc));
    EXPECT_EQ(full_dump(compile_source(edited)), cold);
    platform_memo::set_single_compile(false);
}

}  // namespace
