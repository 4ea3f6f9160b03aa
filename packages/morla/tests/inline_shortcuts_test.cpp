// The shortcuts of short paragraphs (what a thread keeps of the chains it
// read, the single line found without walking opportunities, the glyphs of
// a text shaped on a memo's miss used as made, a font's metric edges as the
// thread last found them, an unjustified line's advances kept without the
// arithmetic of justification) change no
// page: each document lays out to the same frames, glyphs, advances and
// messages with them off and on, cold and through the caches.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout {
void set_recent_settings(bool on) noexcept;
void set_plain_sole_opportunity(bool on) noexcept;
void set_fresh_shaped_glyphs(bool on) noexcept;
void set_recent_edges(bool on) noexcept;
void set_plain_commit(bool on) noexcept;
}  // namespace morla_layout::inline_layout

namespace {

using namespace compile_test;

void set_shortcuts(bool on) {
    morla_layout::inline_layout::set_recent_settings(on);
    morla_layout::inline_layout::set_plain_sole_opportunity(on);
    morla_layout::inline_layout::set_fresh_shaped_glyphs(on);
    morla_layout::inline_layout::set_recent_edges(on);
    morla_layout::inline_layout::set_plain_commit(on);
}

void expect_as_without_shortcuts(const std::string& doc, const std::string& what) {
    platform_memo::set_enabled(false);
    set_shortcuts(false);
    const std::string plain = full_dump(compile_source(doc));
    // The document lays out: a page, no error.
    EXPECT_NE(plain.find("page hash"), std::string::npos) << what << "\n" << plain.substr(0, 400);
    set_shortcuts(true);
    EXPECT_EQ(full_dump(compile_source(doc)), plain) << what;
    platform_memo::set_enabled(true);
    expect_through_caches(doc, plain, what);
}

// Short texts of many kinds, each as a cell, a list item and a paragraph of
// its own, at a width that just holds it and one just too narrow.
const std::vector<std::string> kTexts = {
    "AV To Wa",
    "office fluffy",
    "v7-123-4",
    "12-34",
    "a-b",
    "-x",
    "x-",
    "1.5, 2:3; 4",
    "Tr. Ve.",
    "hyphenation",
    "שלום עולם",
    "مرحبا 12",
    "漢字かな",
    "漢字 and Latin",
    "😀 emoji 👍🏽",
    "ﬁ ligature",
    "a\u00ADb soft",
    "www.e.org/a-b",
    "x\u2028y",
    "tab\there",
    "  spaced  out  ",
    "end.",
    "",
    "0",
    "Ünïcödé",
    "cell 7 12 w3",
    "trailing ",
    " leading",
    "www.e.org",
    "e.org",
    "Col0",
    "a1-b2",
    "9-a",
    "x--y",
    "1,000.50",
    // Marks placed on their base: offsets that are not zero.
    "cafe\u0301 n\u0303o",
    // Fonts and looks that alternate within a text.
    "a漢b字c😀d",
    "x,y.z;w,v",
};

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string sampler(const std::string& setting) {
    std::string doc = "#set page(width: 240pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" +
                      setting + "\n#let texts = (";
    for (const std::string& t : kTexts) doc += "\"" + escaped(t) + "\", ";
    doc +=
        ")\n"
        "#table(columns: 4, ..texts.map(t => [#t]))\n"
        "#for t in texts [- #t\n]\n"
        "#for t in texts [#t\n\n]\n"
        "#context for t in texts {\n"
        "  let w = measure([#t]).width\n"
        "  block(width: w)[#t]\n"
        "  block(width: w - 0.01pt)[#t]\n"
        "  block(width: w + 0.01pt)[#t]\n"
        "  box(width: w / 2)[#t]\n"
        "}\n";
    return doc;
}

TEST(ShortParagraphs, ShortcutsChangeNoPage) {
    const std::string settings[] = {
        "",
        "#set par(justify: true)",
        "#set text(hyphenate: true, lang: \"en\")\n#set par(justify: true)",
        "#set text(lang: \"de\", region: \"CH\")",
        "#set text(lang: \"ja\")",
        "#set text(lang: \"he\")",
        "#set text(dir: rtl)",
        "#set text(tracking: 0.7pt, spacing: 140%)",
        "#set text(font: (\"No Such Font\", \"JetBrains Mono\", \"Source Serif 4\"))",
        "#set text(fallback: false)",
        "#set text(features: (\"smcp\",), kerning: false, ligatures: false)",
        "#set par(first-line-indent: (amount: 1em, all: true), hanging-indent: 2pt)",
        "#set align(center)",
        "#set align(right)\n#set par(linebreaks: \"optimized\")",
        "#set text(size: 7pt, weight: \"bold\", style: \"italic\")",
        "#set text(cjk-latin-spacing: none)",
        "#set par.line(numbering: \"1\")",
        "#show table.cell: set text(size: 14pt)\n#show list: set text(lang: \"fr\")",
        "#set super(typographic: false)\n#show table.cell: super",
        "#set text(top-edge: \"x-height\", bottom-edge: \"descender\")",
        "#set text(top-edge: \"bounds\", bottom-edge: \"bounds\")",
        "#set text(top-edge: 1.1em, bottom-edge: -0.3em)",
        "#set text(top-edge: \"baseline\", bottom-edge: \"baseline\")",
        // Spaces with no advance, glyphs pulled together, text of no size.
        "#set text(spacing: 0%, tracking: -0.25em)",
        "#set text(size: 0pt)\n#set par(justify: true)",
        // Justified lines that stretch and shrink, whose letters take no part.
        "#set par(justify: true)\n#set text(spacing: 60%, hyphenate: true, lang: \"en\")",
    };
    for (const std::string& s : settings) expect_as_without_shortcuts(sampler(s), s);
}

// Neighbours whose chains differ only a little (a size, a language, a
// direction, a feature) must not take each other's settings.
TEST(ShortParagraphs, NeighboursKeepTheirOwnSettings) {
    const std::string doc =
        "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n"
        "#table(columns: 3, [office], text(size: 14pt)[office], [office],\n"
        "  text(lang: \"de\", hyphenate: true)[Silbentrennung], [Silbentrennung], par(justify: true)[a b "
        "c],\n"
        "  text(dir: rtl)[abc], [abc], text(features: (\"smcp\",))[abc],\n"
        "  text(tracking: 2pt)[AV], [AV], text(spacing: 300%)[a b],\n"
        "  align(right)[r], [l], align(center)[c])\n"
        "#for i in range(12) [#text(size: 8pt + i * 1pt)[item #i] #parbreak()]\n"
        "#for l in (\"en\", \"de\", \"ja\", \"he\", \"en\") [#text(lang: l)[word 12-34 hyphenation] "
        "#parbreak()]\n";
    expect_as_without_shortcuts(doc, "neighbours");
}

// Runs whose newest styles hold nothing shaping reads (an item's nesting,
// a rule of another element, a show rule) are shaped by the styles below
// them: runs whose styles differ just below such a link, in a row and
// nested, keep their own.
TEST(ShortParagraphs, RunsUnderOtherElementsStylesKeepTheirOwn) {
    const std::string doc =
        "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n"
        "#for s in (8pt, 9pt, 8pt, 14pt) [#text(size: s)[#set enum(start: 2)\n#set list(indent: 1pt)\n"
        "word 12 #text(lang: \"de\")[#set heading(numbering: \"1\")\nwort]] #parbreak()]\n"
        "#for f in (\"smcp\", \"liga\", \"smcp\") [#text(features: (f,))[#show \"x\": \"y\"\n"
        "#set block(spacing: 1pt)\nfix ffi] #parbreak()]\n"
        "+ one\n  + two\n    + three #text(size: 6pt)[small]\n+ four\n- a\n  - b #text(dir: rtl)[abc]\n"
        "#text(size: 12pt)[+ big\n+ bigger\n  - nested]\n"
        "#table(columns: 2, [+ x\n+ y], text(size: 7pt)[+ x\n+ y])\n";
    expect_as_without_shortcuts(doc, "other elements");
}

// More words than a thread keeps of its last, under three plans in turn:
// each is shaped as on its own, whether the thread still has it, lost it
// to others of its set or never had it (a word longer than it keeps).
TEST(ShortParagraphs, WordsBeyondWhatAThreadKeeps) {
    std::string words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (int n = i + 26; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
        words += w + (i % 10 == 9 ? "\n\n" : " ");
    }
    const std::string longest(32, 'w'), longer(33, 'w');
    const std::string doc = "#set page(width: 300pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" +
                            words + "#text(features: (\"smcp\",))[" + words + "]\n" + longest + " " + longer +
                            " " + longest + "\n\n#text(size: 9pt)[" + words + "]\n";
    expect_as_without_shortcuts(doc, "many words");
}

// Runs in a row whose fonts, sizes or edges differ take the edges of their
// own: more of them than the thread keeps, and back to the first.
TEST(ShortParagraphs, NeighboursKeepTheirOwnEdges) {
    const std::string doc =
        "#set page(width: 300pt, height: auto)\n#set text(font: \"Source Serif 4\")\n"
        "#let looks = ((:), (size: 14pt), (top-edge: \"x-height\"), (bottom-edge: \"descender\"),\n"
        "  (font: \"JetBrains Mono\"), (top-edge: \"ascender\", bottom-edge: \"bounds\"),\n"
        "  (size: 14pt, top-edge: \"cap-height\"), (:), (font: \"JetBrains Mono\", size: 8pt))\n"
        "#table(columns: 3, ..looks.map(l => text(..l)[Ag 12]), ..looks.rev().map(l => text(..l)[yÅ]))\n"
        "#for l in looks [#text(..l)[item Ag] #text(size: 9pt)[and gy] #parbreak()]\n"
        "#for l in looks [- #text(..l)[Ag] mixed 漢字 😀\n]\n";
    expect_as_without_shortcuts(doc, "edges");
}

// The runs of committed lines, filled through the filler's shortcut and
// packed with their starts and offsets left out where the rule gives them,
// read back alike by iteration, by index and in bulk, and are the runs
// that pushing their glyphs one by one makes; their clusters lie within
// their text. Awkward texts (marks, right to left, ligatures, fallback
// fonts, justification, tracking, hyphenation), on one thread and three.
TEST(ShortParagraphs, CommittedRunsReadBackAlike) {
    using morla_library::layout::frame::Glyph;
    using morla_library::layout::frame::GlyphRun;
    const std::string settings[] = {
        "",
        "#set text(hyphenate: true, lang: \"en\")\n#set par(justify: true)",
        "#set text(dir: rtl)",
        "#set text(tracking: 0.7pt, spacing: 140%)",
        "#set text(font: (\"No Such Font\", \"JetBrains Mono\", \"Source Serif 4\"))",
        "#set text(features: (\"smcp\",), kerning: false, ligatures: false)",
    };
    for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
        for (const std::string& s : settings) {
            morla_layout::set_layout_threads(threads);
            platform_memo::evict(0);
            const Compiled c = compile_as_written(sampler(s));
            morla_layout::set_layout_threads(0);
            ASSERT_FALSE(c.runs.empty()) << s;
            for (const TextRun& r : c.runs) {
                const GlyphRun& run = r.item->glyphs;
                const std::vector<Glyph> glyphs = run.to_vector();
                GlyphRun pushed;
                for (const Glyph& g : glyphs) pushed.push_back(g);
                EXPECT_EQ(pushed, run) << s << " " << r.text;
                std::size_t i = 0;
                run.for_each_placement([&](std::uint16_t id, double, double, double, double, std::uint16_t start,
                                           std::uint16_t end) {
                    ASSERT_LT(i, glyphs.size());
                    EXPECT_EQ(id, glyphs[i].id);
                    EXPECT_EQ(std::pair(start, end), glyphs[i].range) << s << " " << r.text << " " << i;
                    EXPECT_EQ(run[i], glyphs[i]) << s << " " << r.text << " " << i;
                    EXPECT_LE(std::max(start, end), r.item->text.view().size()) << s << " " << r.text;
                    ++i;
                });
                EXPECT_EQ(i, glyphs.size());
            }
        }
    }
}

// Paragraphs of many lines, justified (lines stretched and shrunk), with
// hyphenation, in mixed scripts, right to left and with letters that
// justification may space: their lines keep every glyph, advance and
// position with the shortcuts on.
TEST(LongParagraphs, JustifiedLinesChangeNoPage) {
    const char* const kWords[] = {"hyphenation", "office", "Ünïcödé",    "AV",    "To", "漢字かな",
                                  "שלום",        "مرحبا",  "cafe\u0301", "12-34", "x,", "extraordinarily"};
    std::string words;
    for (int i = 0; i < 160; ++i) words += std::string(kWords[(i * 7) % 12]) + (i % 40 == 39 ? "\n\n" : " ");
    const std::string settings[] = {
        "#set par(justify: true)",
        "#set text(hyphenate: true, lang: \"en\")\n#set par(justify: true)",
        "#set text(dir: rtl, lang: \"he\")\n#set par(justify: true)",
        "#set par(justify: true, justification-limits: (tracking: (min: -0.02em, max: 0.05em)))",
        "#set text(tracking: 0.4pt, spacing: 80%)\n#set par(justify: true)",
        "#set text(size: 0pt)\n#set par(justify: true)",
        // Justified lines that stretch and shrink, whose letters take no part.
        "#set par(justify: true)\n#set text(spacing: 60%, hyphenate: true, lang: \"en\")",
    };
    for (const std::string& s : settings) {
        for (const char* width : {"90pt", "170pt", "300pt"}) {
            const std::string doc = std::string("#set page(width: ") + width +
                                    ", height: auto)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
                                    words + "\n";
            expect_as_without_shortcuts(doc, s + " at " + width);
        }
    }
}

}  // namespace
