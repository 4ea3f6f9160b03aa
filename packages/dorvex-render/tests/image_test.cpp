// Image pages (Original, Fit, Fill, captions), contact sheets of equal
// cells and added PDF pages without numbers that the counter still counts.
#include <gtest/gtest.h>

#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

// Both inputs are supplied whichever the body uses, so the paths "/inputs/0.png" and
// "/inputs/1.pdf" work in each test that calls this.
Compiled with_photo(const std::string& body) {
    return compile_ok(themed("", body),
                      {input_file("/inputs/0.png", "photo.png"), input_file("/inputs/1.pdf", "letter.pdf")});
}

// `args` follows the path inside the same call and must hold at least one argument as template
// source. The final newline lets calls be joined with text.
std::string page_of(const std::string& args) { return "#dvx-image-page(\"/inputs/0.png\", " + args + ")\n"; }

// An excess of up to half a point is left alone: 468.4 is 0.4 over the width and keeps its size.
// 468.6 is 0.6 over, so both sides shrink by 468 / 468.6, taking the height from 100 to about
// 99.87, and a note is recorded. The last case does the same with the height as the bound.
TEST(ImagePage, OriginalKeepsItsSizeWithinHalfAPointAndReportsAScaledOne) {
    struct Case {
        double w, h;
        double want_w, want_h;
        bool note;
    };
    // The content area of a Letter page is 468 × 648.
    const Case cases[] = {
        {300, 200, 300, 200, false},
        {468.4, 100, 468.4, 100, false},
        {468.6, 100, 468, 100 * 468 / 468.6, true},
        {100, 648.6, 100 * 648 / 648.6, 648, true},
    };
    for (const Case& c : cases) {
        // The natural size comes from the argument, so the cases don't depend on the pixels of
        // photo.png.
        const Compiled compiled =
            with_photo(page_of("placement: \"original\", natural: (" + std::to_string(c.w) + "pt, " +
                               std::to_string(c.h) + "pt), name: \"p.png\""));
        const DocumentCheck check = check_runs(compiled);
        ASSERT_EQ(check.boxes.size(), 1u) << c.w;
        const Rect b = check.boxes[0].bounds;
        EXPECT_NEAR(b.width, c.want_w, 1e-3) << c.w;
        EXPECT_NEAR(b.height, c.want_h, 1e-3) << c.w;
        // Centred in the content area.
        EXPECT_NEAR(b.x + b.width / 2, 306, 1e-3) << c.w;
        EXPECT_NEAR(b.y + b.height / 2, 396, 1e-3) << c.w;
        const auto scaled = notes_of<ImageScaledNote>(compiled);
        EXPECT_EQ(scaled.size(), c.note ? 1u : 0u) << c.w;
        if (c.note) {
            EXPECT_EQ(scaled.at(0).name, "p.png");
            ASSERT_EQ(check.warnings.size(), 1u);
        }
        // An image slightly over the content area must not push out a second page.
        EXPECT_EQ(check.page_sizes.size(), 1u);
    }
}

TEST(ImagePage, FitScalesUpAndACaptionTakesItsHeightPlusSixPoints) {
    // The smaller ratio wins: 468 / 30 = 15.6 against 648 / 20 = 32.4, so 30 × 20 becomes 468 ×
    // 312. Scaling under Fit records no note.
    const Compiled up = with_photo(page_of("natural: (30pt, 20pt)"));
    const Rect b = walk_document(up.document).boxes.at(0).bounds;
    EXPECT_NEAR(b.width, 468, 1e-3);
    EXPECT_NEAR(b.height, 312, 1e-3);
    EXPECT_TRUE(notes_of<ImageScaledNote>(up).empty());
    // A tall image is bound by the height that the caption leaves.
    const double caption = probe("measure(block(width: 468pt, text(size: 9.9pt, [Caption]))).height");
    // Filling the width would make this image 9360pt high, so the height is the bound.
    const Compiled tall = with_photo(page_of("natural: (30pt, 600pt), caption: \"Caption\""));
    const DocumentCheck check = walk_document(tall.document);
    const Rect t = check.boxes.at(0).bounds;
    EXPECT_NEAR(t.height, 648 - caption - 6, 1e-3);
    const auto cap = runs_with(check, "Caption");
    ASSERT_EQ(cap.size(), 1u);
    // The caption has to stay real content for tagging, not page decoration.
    EXPECT_FALSE(cap[0].in_artifact);
    EXPECT_NEAR(cap[0].size, 9.9, 1e-6);
    // Its baseline ends the content area: 6pt below the image, one block down.
    EXPECT_NEAR(cap[0].origin_y, t.y + t.height + 6 + caption, 1e-3);
    // With the image's top at 72, the terms add up to 72 + 648 = 720, whatever the caption's
    // height.
    EXPECT_NEAR(cap[0].origin_y, 720, 1e-3);
    // The least height is 1pt.
    compile_ok(
        themed("",
               "#block(height: 20pt, width: 100pt, dvx-image-placed(\"/inputs/0.png\", \"fit\", (30pt, "
               "20pt), [A caption of several lines that wraps in a narrow block], none, \"\"))"),
        {input_file("/inputs/0.png", "photo.png")});
}

TEST(ImagePage, AFillPageHasNoMarginsAndNoNumber) {
    // The landscape page sits between two ordinary ones to show that its size and margins don't
    // leak into its neighbours.
    const Compiled c = with_photo("First\n" +
                                  page_of("page-w: 792pt, page-h: 612pt, placement: \"fill\", "
                                          "caption: \"Filled\"") +
                                  "Last");
    const DocumentCheck check = check_runs(c);
    ASSERT_EQ(check.page_sizes.size(), 3u);
    EXPECT_EQ(check.page_sizes[1], std::make_pair(792.0, 612.0));
    const auto text = page_text(check, Runs::All);
    EXPECT_EQ(text.at(1), "First|1|");
    // No number is printed here, yet the next page shows 3, so the counter still advanced.
    EXPECT_EQ(text.at(2), "Filled|");
    EXPECT_EQ(text.at(3), "Last|3|");
    // `page_text` is keyed by page number from 1, while `margins` and `page_sizes` are indexed
    // from 0: both `margins[1]` and `text.at(2)` mean the second page.
    EXPECT_EQ(check.margins[1].left, 0);
    const Rect b = check.boxes.at(0).bounds;
    EXPECT_NEAR(b.x, 0, 1e-3);
    EXPECT_NEAR(b.width, 792, 1e-3);
    EXPECT_TRUE(check.warnings.empty());
}

TEST(ContactSheet, SevenImagesAtTwoByThreeOnTwoPagesOfEqualCells) {
    const std::string cell = "(path: \"/inputs/0.png\", alt: \"a\", caption: \"Cap\", mark: none)";
    // Six images fill the 2 × 3 grid of the first sheet. The seventh is alone on a sheet of its
    // own and must get the same cell as the first, so the cell size can't depend on how many
    // images there are.
    const Compiled c =
        with_photo("#dvx-contact-sheet(cols: 2, rows: 3, (" + cell + ",) * 6)\n" +
                   "#dvx-contact-sheet(cols: 2, rows: 3, ((path: \"/inputs/0.png\", alt: \"a\", "
                   "caption: \"Cap\", mark: \"last.png\"),))");
    const DocumentCheck check = walk_document(c.document);
    ASSERT_EQ(check.page_sizes.size(), 2u);
    ASSERT_EQ(check.boxes.size(), 7u);
    const Rect first = check.boxes[0].bounds, last = check.boxes[6].bounds;
    EXPECT_EQ(check.boxes[6].page, 2u);
    EXPECT_NEAR(last.width, first.width, 1e-3);
    EXPECT_NEAR(last.height, first.height, 1e-3);
    EXPECT_NEAR(last.x, first.x, 1e-3);
    EXPECT_NEAR(last.y, first.y, 1e-3);
    // Two columns with a 12pt gutter: each image at most 228pt wide.
    EXPECT_LE(first.width, 228 + 1e-3);
    // Each column is (468 - 12) / 2 = 228 wide, and adding the gutter gives a step of 240 between
    // neighbours.
    EXPECT_NEAR(check.boxes[1].bounds.x - first.x, 240, 1e-3);
    // The assertion runs inside the document, so a heading made by the sheet would fail the
    // compile.
    compile_ok(themed("", "#dvx-contact-sheet((" + cell + ",))\n#context assert.eq(query(heading).len(), 0)"),
               {input_file("/inputs/0.png", "photo.png")});
    for (const TextFinding& t : runs_with(check, "Cap")) EXPECT_NEAR(t.size, 0.85 * 11, 1e-6);
}

TEST(PdfPage, AnAddedPageHasNoMarginsAndNoNumberButIsCounted) {
    // The first added page fills its sheet; the second is placed at a smaller size. The embedded
    // assertion also requires the first heading to be located on page 2, the page that carries the
    // mark.
    const Compiled c = with_photo(
        "Before\n#dvx-pdf-page(\"/inputs/1.pdf\", page: 1, page-w: 612pt, page-h: 792pt, mark: \"l.pdf\")\n"
        "#dvx-pdf-page(\"/inputs/1.pdf\", fit: true, place-w: 300pt, place-h: 388pt)\nAfter\n"
        "#context assert.eq(query(heading).first().location().page(), 2)");
    const DocumentCheck check = check_runs(c);
    ASSERT_EQ(check.page_sizes.size(), 4u);
    const auto text = page_text(check, Runs::All);
    EXPECT_EQ(text.at(1), "Before|1|");
    // A page without text runs has no entry in the map, hence `count` here and not `at`, which
    // would throw.
    EXPECT_EQ(text.count(2), 0u);
    EXPECT_EQ(text.count(3), 0u);
    EXPECT_EQ(text.at(4), "After|4|");
    EXPECT_EQ(check.margins[1].top, 0);
    EXPECT_EQ(check.margins[1].left, 0);
    // The fitted page keeps the ordinary margins, unlike the full one before it.
    EXPECT_EQ(check.margins[2].left, 72);
    EXPECT_TRUE(check.warnings.empty());
    ASSERT_EQ(check.boxes.size(), 2u);
    EXPECT_NEAR(check.boxes[0].bounds.width, 612, 1e-3);
    EXPECT_NEAR(check.boxes[0].bounds.height, 792, 1e-3);
    // The placed page is centred on the sheet: (612 - 300) / 2 = 156 and (792 - 388) / 2 = 202.
    EXPECT_NEAR(check.boxes[1].bounds.x, 156, 1e-3);
    EXPECT_NEAR(check.boxes[1].bounds.y, 202, 1e-3);
}

TEST(ImagePage, TheSuiteDocument) {
    // The file is compiled as it stands, without `themed`, so it has to bring its own set-up. It
    // must refer to its inputs by the two paths given here.
    const Compiled c =
        compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/image-suite.mrl"),
                   {input_file("/inputs/0.png", "photo.png"), input_file("/inputs/1.pdf", "letter.pdf")});
    const DocumentCheck check = check_runs(c);
    EXPECT_EQ(check.page_sizes.size(), 9u);
    // Exactly one image in the suite is scaled down, and the warning count and the note's name
    // have to change with the data file.
    ASSERT_EQ(check.warnings.size(), 1u);
    EXPECT_EQ(notes_of<ImageScaledNote>(c).at(0).name, "over06.png");
}

}  // namespace
