// The checks of laid-out pages: the walk, the templates' notes and the
// warnings made of them.
#include "dorvex_render/diagnose.hpp"

#include <gtest/gtest.h>

#include "dorvex_render/compile.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using dorvex_core::Warning;

// A check as the walk would leave it for n empty pages, with one size and one shape count for
// each. The bounds in the tests below are chosen against the default 600 × 800 pt.
DocumentCheck pages(std::size_t n, double w = 600, double h = 800) {
    DocumentCheck c;
    c.page_sizes.assign(n, {w, h});
    c.shape_counts.assign(n, 0);
    return c;
}

// One run on a page counted from 1. The fields not set here keep their defaults, so a test that
// needs missing glyphs adds them itself.
TextFinding run(std::uint64_t page, Rect bounds, double size = 11, bool artifact = false,
                bool equation = false) {
    TextFinding t;
    t.page = page;
    t.bounds = bounds;
    t.size = size;
    t.in_artifact = artifact;
    t.in_equation = equation;
    t.text = "run";
    return t;
}

// The check is taken by value: the caller's copy gets no warnings and can be used again. Default
// limits apply.
std::vector<Warning> warnings_of(DocumentCheck c, const std::vector<TemplateNote>& notes = {}) {
    add_warnings(c, notes, CheckLimits{});
    return c.warnings;
}

TEST(Diagnose, LargeDocumentFromPage501) {
    // The limit is inclusive: 500 pages pass, and the warning carries the actual count.
    EXPECT_TRUE(warnings_of(pages(500)).empty());
    EXPECT_EQ(warnings_of(pages(501)), (std::vector<Warning>{Warning::LargeDocument{501}}));
}

TEST(Diagnose, TinyTextAgainstItsFloor) {
    struct Case {
        std::vector<std::pair<double, bool>> sizes;  // size, inside an equation
        std::optional<double> want;
    };
    // Plain text is held to a floor of about 7 pt, where 6.9999995 passes as rounding but 6.99
    // does not; in equations the floor lies between 4.4 and 4.6, as scripts are small by nature.
    // However many runs are too small, one warning gives the smallest: of 11, 5, 5, 4 and 12 it is
    // 4.
    const Case cases[] = {
        {{{6.9999995, false}}, std::nullopt},
        {{{6.99, false}}, 6.99},
        {{{4.6, true}, {6, true}}, std::nullopt},
        {{{4.4, true}}, 4.4},
        {{{11, false}, {5, false}, {5, false}, {4, false}, {12, false}}, 4},
        {{{6, false}, {4.4, true}, {4.4, false}}, 4.4},
    };
    for (const Case& c : cases) {
        DocumentCheck check = pages(2);
        std::uint64_t page = 0;
        // The runs alternate between pages 1 and 2, well inside the page, so that no overflow
        // warning joins the one expected.
        for (auto [size, eq] : c.sizes)
            check.texts.push_back(run(page++ % 2 + 1, {100, 100, 10, 10}, size, false, eq));
        const auto got = warnings_of(check);
        if (!c.want) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        const auto& tiny = std::get<Warning::TinyText>(got[0].value);
        EXPECT_EQ(tiny.size, *c.want);
    }
    // Of equal sizes the earlier wins.
    DocumentCheck check = pages(3);
    check.texts = {run(2, {100, 100, 1, 1}, 5), run(3, {100, 100, 1, 1}, 5)};
    EXPECT_EQ(warnings_of(check), (std::vector<Warning>{Warning::TinyText{2, 5}}));
}

TEST(Diagnose, OverflowAgainstMarginsAndPageEdges) {
    // The margins are top, right, bottom, left, so on a page 600 pt wide the content runs from x =
    // 70 to x = 540.
    const std::vector<TemplateNote> margins{PageMarginsNote{1, {50, 60, 50, 70}}};
    struct Case {
        TextFinding text;
        bool overflows;
    };
    // Body text is held to the side margins, artifacts to the page's edges, both with 0.5 pt of
    // tolerance: 300 + 240.4 = 540.4 passes and 300 + 241 = 541 does not. At top and bottom the
    // page's edge counts for body text as well, so 700 + 100.4 passes on a page 800 pt high.
    const Case cases[] = {
        // A list marker 10 pt left of the content area, still on the page.
        {run(1, {60, 100, 5, 10}, 11, true), false},
        {run(1, {60, 100, 5, 10}), true},
        // Body text 1 pt into the right margin.
        {run(1, {300, 100, 241, 10}), true},
        {run(1, {300, 100, 240.4, 10}), false},
        // The bottom edge is the page's, with 0.5 pt of tolerance.
        {run(1, {100, 700, 10, 100.4}), false},
        {run(1, {100, 700, 10, 100.6}), true},
        {run(1, {100, -0.6, 10, 10}), true},
        // An artifact off the page.
        {run(1, {-1, 100, 5, 10}, 11, true), true},
    };
    for (const Case& c : cases) {
        DocumentCheck check = pages(1);
        check.texts.push_back(c.text);
        const auto got = warnings_of(check, margins);
        EXPECT_EQ(got.size(), c.overflows ? 1u : 0u) << c.text.bounds.x << " " << c.text.bounds.width;
        if (c.overflows && !got.empty()) {
            const auto& o = std::get<Warning::Overflow>(got[0].value);
            EXPECT_EQ(o.text, std::optional<std::string>("run"));
            // The warning gives the left edge of the run, not the point where it crosses the
            // margin: x is 300 for the run that ends at 541.
            EXPECT_EQ(o.x, c.text.bounds.x);
        }
    }
    // Images are tested after texts, and without text.
    DocumentCheck check = pages(1);
    // The box is added before the text to show that the order of the warnings does not come from
    // the order of filling. Without a margins note the page's edges count: the box starts at -5
    // and the text ends at 610.
    check.boxes.push_back({1, {-5, 0, 10, 10}, false});
    check.texts.push_back(run(1, {590, 10, 20, 10}));
    const auto got = warnings_of(check);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(std::get<Warning::Overflow>(got[0].value).text.has_value());
    EXPECT_FALSE(std::get<Warning::Overflow>(got[1].value).text.has_value());
}

TEST(Diagnose, MissingGlyphsAreCountedOnce) {
    DocumentCheck check = pages(4);
    TextFinding a = run(2, {100, 100, 1, 1}), b = run(4, {100, 100, 1, 1});
    // Repeats within a run count one by one: two here and one in the next run make 3 for the
    // ideograph, 1 for x. All go into a single warning that names page 2, the first page with a
    // missing glyph, not page 1, whose run has none.
    a.missing = {U'\u4E00', U'\u4E00', U'x'};
    b.missing = {U'\u4E00'};
    check.texts = {run(1, {100, 100, 1, 1}), a, b};
    EXPECT_EQ(warnings_of(check),
              (std::vector<Warning>{Warning::MissingGlyph{{{U'\u4E00', 3}, {U'x', 1}}, 2}}));
}

TEST(Diagnose, NotesBecomeWarningsInDocumentOrder) {
    const std::vector<TemplateNote> notes{
        ImageScaledNote{"a.png"},         ColumnGroupsNote{{{1, 3}}, false}, TableOverflowNote{2, 10, 20},
        PageMarginsNote{9, {1, 1, 1, 1}}, UnrecognisedNote{"odd", "1"},      ShrunkTableNote{11, 8, true},
    };
    // Three of the six notes become warnings. Column groups, page margins and unrecognised notes
    // add none. A table's overflow has no text and no extent, so its text is empty and its width
    // and height are 0.
    EXPECT_EQ(warnings_of(pages(2), notes),
              (std::vector<Warning>{Warning::ImageScaledToFit{"a.png"},
                                    Warning::Overflow{std::nullopt, 2, 10, 20, 0, 0},
                                    Warning::ShrunkTable{11, 8, true}}));
    DocumentCheck check = pages(2);
    add_warnings(check, notes, CheckLimits{});
    // There is one entry of margins per page whether or not a note came for it, zero by default,
    // so a page's index is its number less one.
    ASSERT_EQ(check.margins.size(), 2u);
    EXPECT_EQ(check.margins[1].top, 0);  // the note for page 9 lies past the end
}

TEST(Diagnose, TransformedBounds) {
    // A quarter turn: (x, y) -> (-y, x), then moved by 127 raw units (1 pt).
    const Rect r = transformed_bounds({0, 1, -1, 0, 127, 0}, 0, 0, 254, 127);
    EXPECT_DOUBLE_EQ(r.x, 0);
    EXPECT_DOUBLE_EQ(r.y, 0);
    // The far corner (254, 127) goes to (-127 + 127, 254) = (0, 254) and the origin to (127, 0),
    // so the box is 127 by 254 raw units: width and height change places.
    EXPECT_DOUBLE_EQ(r.width, 1);
    EXPECT_DOUBLE_EQ(r.height, 2);
    // A NaN in the matrix spoils the x of the corners but must not spread: the width falls to 0,
    // while the height, worked out from y alone, stays 1.
    const Rect nan = transformed_bounds({std::nan(""), 0, 0, 1, 0, 0}, 0, 0, 127, 127);
    EXPECT_DOUBLE_EQ(nan.width, 0);
    EXPECT_DOUBLE_EQ(nan.height, 1);
}

// Compiles with the embedded fonts alone, so the font names and glyphs the tests expect are the
// same on each machine.
Compiled compiled(const std::string& text) {
    auto r = compile_with_world(text, {}, {std::nullopt, false, false});
    if (r.is_err()) ADD_FAILURE() << r.error().message;
    return std::move(r).value();
}

TEST(Diagnose, NotesAreDecodedFromTheDocumentsMetadata) {
    const Compiled c = compiled(
        "#metadata((kind: \"shrunk-table\", from: 11pt, to: 9)) <dvx-warning>\n"
        "#metadata((kind: \"column-groups\", groups: ((1, 2, 3),))) <dvx-warning>\n"
        "#metadata((kind: \"column-groups\", groups: ((1, 2), (3, 4)), landscape: true)) <dvx-warning>\n"
        "#metadata((kind: \"table-overflow\", page: -2, x: 1.5, y: 2em)) <dvx-warning>\n"
        "#metadata((kind: \"page-margins\", page: 1, top: 1, right: 2, bottom: 3, left: 4)) <dvx-warning>\n"
        "#metadata((kind: \"image-scaled\", name: 7)) <dvx-warning>\n"
        "#metadata(\"text\") <dvx-warning>\n"
        "#metadata((kind: \"image-scaled\", name: \"x.png\")) <other>\n"
        "[not metadata] <dvx-warning>\n");
    const auto notes = query_template_notes(c.document);
    // Nine elements give seven notes: the one labelled `other` and the labelled text that is not
    // metadata are passed over. A malformed note is not dropped but kept as unrecognised, so the
    // indexes below follow the source.
    ASSERT_EQ(notes.size(), 7u);
    const auto& shrunk = std::get<ShrunkTableNote>(notes[0]);
    // Sizes may be written as a length or as a plain number of points: `11pt` and `9` are both
    // read. A missing `landscape` counts as false.
    EXPECT_EQ(shrunk.from, 11);
    EXPECT_EQ(shrunk.to, 9);
    EXPECT_FALSE(shrunk.landscape);
    // A group has to be a pair; (1, 2, 3) makes the whole note unrecognised, which keeps its kind.
    EXPECT_EQ(std::get<UnrecognisedNote>(notes[1]).kind, "column-groups");
    const auto& groups = std::get<ColumnGroupsNote>(notes[2]);
    EXPECT_EQ(groups.groups, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(groups.landscape);
    EXPECT_EQ(std::get<UnrecognisedNote>(notes[3]).kind, "table-overflow");  // a length in em
    const auto& m = std::get<PageMarginsNote>(notes[4]);
    EXPECT_EQ(m.page, 1u);
    EXPECT_EQ(m.margins.left, 4);
    // The name must be a string, and 7 is a number.
    EXPECT_EQ(std::get<UnrecognisedNote>(notes[5]).kind, "image-scaled");
    // A bare string has no kind to report, so the kind is empty and the value is the string as
    // source would write it, quotation marks included.
    EXPECT_EQ(std::get<UnrecognisedNote>(notes[6]).kind, "");
    EXPECT_EQ(std::get<UnrecognisedNote>(notes[6]).value, "\"text\"");
    const DocumentCheck check = collect_template_warnings(c.document, CheckLimits{});
    EXPECT_EQ(check.margins.at(0).right, 2);
}

TEST(Diagnose, TheWalkFindsRunsMarkersAndMissingGlyphs) {
    const Compiled c = compiled(
        "#set page(width: 200pt, height: 200pt, margin: 20pt)\n"
        "= Head\n#pdf.artifact[Deco #rect(width: 5pt)]\n\n#text(size: 20pt)[Big] $x$ "
        "\u4E00\n#pagebreak()\n#rect(width: 10pt)\n");
    DocumentCheck check = walk_document(c.document);
    add_warnings(check, query_template_notes(c.document), CheckLimits{});
    ASSERT_EQ(check.page_sizes.size(), 2u);
    EXPECT_EQ(check.page_sizes[0], (std::pair<double, double>{200, 200}));
    // The rectangle inside the artifact on page 1 is not counted, the plain one on page 2 is.
    EXPECT_EQ(check.shape_counts, (std::vector<std::uint64_t>{0, 1}));
    // Points into check.texts, so that vector must not change while the pointer is in use.
    const TextFinding* big = nullptr;
    std::vector<std::string> artifacts, headings;
    for (const TextFinding& t : check.texts) {
        if (t.text == "Big") big = &t;
        if (t.in_artifact) artifacts.push_back(t.text);
        if (t.in_heading) headings.push_back(t.text);
    }
    EXPECT_EQ(artifacts, (std::vector<std::string>{"Deco"}));
    EXPECT_EQ(headings, (std::vector<std::string>{"Head"}));
    ASSERT_NE(big, nullptr);
    EXPECT_DOUBLE_EQ(big->size, 20);
    EXPECT_GT(big->bounds.height, 10);
    EXPECT_GE(big->bounds.x, 20);
    // y grows downwards: the top of the bounds lies above the baseline, which is the run's origin.
    EXPECT_LT(big->bounds.y, big->origin_y);
    EXPECT_EQ(big->font_family, "Linux Libertine O");
    EXPECT_TRUE(big->has_color);
    // Colours are packed as RGBA with alpha in the lowest byte, so this is opaque black.
    EXPECT_EQ(big->color, 0x000000FFu);
    bool missing = false;
    for (const Warning& w : check.warnings)
        if (const auto* m = std::get_if<Warning::MissingGlyph>(&w.value)) {
            missing = true;
            EXPECT_EQ(m->glyphs, (std::vector<std::pair<char32_t, std::uint64_t>>{{U'\u4E00', 1}}));
            EXPECT_EQ(m->page, 1u);
        }
    EXPECT_TRUE(missing);
}

// The check folds each run into the warnings as it meets it: a document of
// millions of runs kept no record of each. The warnings are the ones made
// from the kept runs, in their order.
TEST(Diagnose, TheWarningsOfRunsAreFoldedWithoutKeepingThem) {
    // Each kind of warning has something to fold across pages: one ideograph missing on both, the
    // smallest size of 4 pt on both, and a run placed 250 pt to the right on a page only 200 pt
    // wide. The shrunk-table note stands near the start of the source but its warning comes last.
    const Compiled c = compiled(
        "#set page(width: 200pt, height: 200pt, margin: 20pt)\n"
        "#metadata((kind: \"page-margins\", page: 2, top: 20, right: 20, bottom: 20, left: 20)) "
        "<dvx-warning>\n"
        "#metadata((kind: \"shrunk-table\", from: 11, to: 9)) <dvx-warning>\n"
        "\u4E00 #text(size: 5pt)[small] #text(size: 4pt)[smaller]\n#pagebreak()\n"
        "\u4E01 \u4E00 #text(size: 4pt)[late]\n\n#place(dx: 250pt)[wide]\n");
    DocumentCheck kept = walk_document(c.document);
    add_warnings(kept, query_template_notes(c.document), CheckLimits{});
    // Does the walk, the query and the warnings in one go, and must match the three separate calls
    // above.
    const DocumentCheck folded = collect_template_warnings(c.document, CheckLimits{});
    EXPECT_TRUE(folded.texts.empty());
    EXPECT_FALSE(kept.texts.empty());
    EXPECT_EQ(folded.page_sizes, kept.page_sizes);
    // The margins note for page 2 lands at index 1, and has to be known when the runs of that page
    // are met.
    EXPECT_EQ(folded.margins.at(1).left, 20);
    ASSERT_EQ(folded.warnings.size(), 4u);
    EXPECT_EQ(folded.warnings, kept.warnings);
    const auto& wide = std::get<Warning::Overflow>(folded.warnings[0].value);
    EXPECT_EQ(wide.text, "wide");
    EXPECT_EQ(wide.page, 2u);
    // The count runs over both pages, 2 for the ideograph found on each, and the page is the first
    // where a glyph was missing.
    EXPECT_EQ(std::get<Warning::MissingGlyph>(folded.warnings[1].value),
              (Warning::MissingGlyph{{{U'\u4E00', 2}, {U'\u4E01', 1}}, 1}));
    // The text "late" on page 2 is 4 pt as well, but an equal size does not replace the one found
    // earlier.
    EXPECT_EQ(std::get<Warning::TinyText>(folded.warnings[2].value).page, 1u);
    EXPECT_EQ(folded.warnings[3], (Warning{Warning::ShrunkTable{11, 9, false}}));
}

}  // namespace
