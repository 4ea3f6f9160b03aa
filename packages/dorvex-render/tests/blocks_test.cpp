// The block templates laid out: task boxes, callouts, notes, math shown as
// source, keys, the empty box and the bookmarks of file marks.
#include <gtest/gtest.h>

#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/model/heading.hpp"
#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

const std::string kLabels =
    "labels: (note: \"Note\", tip: \"Tip\", important: \"Important\", warning: \"Warning\", caution: "
    "\"Caution\", notes: \"Notes\", empty: \"This file is empty\")";

TEST(Blocks, TaskBoxesAreDrawnDecorationsBeforeTheBody) {
    const DocumentCheck check =
        walk_document(compile_ok(themed("", "#dvx-task(true)[Done] #dvx-task(false)[Open]")).document);
    // The boxes are shapes inside an artifact; the text is all body.
    EXPECT_EQ(check.shape_counts.at(0), 0u);
    EXPECT_EQ(page_text(check, Runs::All).at(1), "Done|Open|1|");
    for (const char* body : {"Done", "Open"}) {
        const auto runs = runs_with(check, body);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_FALSE(runs[0].in_artifact);
        // Box 0.8em, gutter 0.45em.
        EXPECT_NEAR(runs[0].origin_x, 72 + 1.25 * 11, 0.01) << body;
    }
}

TEST(Blocks, CalloutTitlesInTheirKindsColourAndUnknownKindsMuted) {
    struct Case {
        const char* kind;
        const char* label;
        std::uint32_t color;
    };
    const Case cases[] = {{"note", "Note", 0x0969DAFF},
                          {"tip", "Tip", 0x1A7F37FF},
                          {"important", "Important", 0x8250DFFF},
                          {"warning", "Warning", 0x9A6700FF},
                          {"caution", "Caution", 0xCF222EFF}};
    std::string body;
    for (const Case& c : cases) body += std::string("#dvx-callout(\"") + c.kind + "\")[Body]\n";
    body += "#dvx-callout(\"odd\", title: [Own title])[Body]\n";
    const DocumentCheck check = walk_document(compile_ok(themed(kLabels, body)).document);
    for (const Case& c : cases) {
        const auto runs = runs_with(check, c.label);
        ASSERT_EQ(runs.size(), 1u) << c.kind;
        EXPECT_TRUE(runs[0].in_artifact) << c.kind;
        EXPECT_EQ(runs[0].color, c.color) << c.kind;
        // Inset 11pt and the 3pt bar; icon 0.78em and a 0.4em space.
        EXPECT_NEAR(runs[0].origin_x, 72 + 11 + 1.18 * 11, 0.3) << c.kind;
    }
    // A title of the source's own is content; an unknown kind is muted.
    const auto own = runs_with(check, "Own title");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].in_artifact);
    EXPECT_EQ(own[0].color, 0x616161FFu);
}

TEST(Blocks, NotesUnderTheirLabelAndNoHeading) {
    const Compiled c =
        compile_ok(themed(kLabels,
                          "Text\n#dvx-notes(dvx-note(\"1\", [First.]), dvx-note(\"x\", [Second.]))\n"
                          "#context assert.eq(query(heading).len(), 0)"));
    const DocumentCheck check = walk_document(c.document);
    EXPECT_EQ(page_text(check, Runs::All).at(1), "Text|Notes|1|First.|x|Second.|1|");
    const auto label = runs_with(check, "Notes");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_TRUE(label[0].in_artifact);
    EXPECT_NEAR(label[0].size, 0.9 * 11, 1e-6);
    EXPECT_FALSE(runs_with(check, "First.")[0].in_artifact);
}

TEST(Blocks, MathSourceTrimsOnlyLineFeedsAndKeysAreMono) {
    const DocumentCheck check = walk_document(
        compile_ok(themed("", "#dvx-math-src(\"\\n x \\n\", block: true)\n#dvx-kbd[Ctrl]")).document);
    const auto x = runs_with(check, "x");
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].text, " x ");
    EXPECT_NEAR(x[0].size, 0.9 * 11, 1e-6);
    EXPECT_NE(x[0].font_family.find("JetBrains"), std::string::npos);
    const auto key = runs_with(check, "Ctrl");
    ASSERT_EQ(key.size(), 1u);
    EXPECT_NEAR(key[0].size, 0.85 * 11, 1e-6);
    EXPECT_NE(key[0].font_family.find("JetBrains"), std::string::npos);
    // At 8pt the key's text stays at the floor.
    const auto small =
        runs_with(walk_document(compile_ok(themed("body-size: 8pt", "#dvx-kbd[K]")).document), "K");
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NEAR(small[0].size, 7, 1e-6);
}

TEST(Blocks, TheEmptyBoxIsContentOnOnePage) {
    const Compiled c = compile_ok(themed(kLabels, "#dvx-empty()"));
    ASSERT_EQ(c.document.pages.size(), 1u);
    const auto runs = runs_with(walk_document(c.document), "This file is empty");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].color, 0x616161FFu);
}

TEST(Blocks, FileMarksOpenTheirFoldersOnTheLevelsAbove) {
    compile_ok(themed("", R"(#counter(footnote).update(4)
#dvx-file-mark((name: "b.md", level: 3, opens: ("x", "y")))
Text#footnote[n]
#dvx-file-start("c.md")
More
#context {
  let hs = query(heading)
  assert.eq(hs.map(h => (h.body, h.level, h.outlined, h.bookmarked)),
    (([x], 1, true, true), ([y], 2, true, true), ([b.md], 3, true, true), ([c.md], 1, true, true)))
  assert.eq(hs.map(h => h.has("label")), (false,) * 4)
  assert.eq(query(<dvx-file>).map(m => m.value), ("b.md", "c.md"))
  assert.eq(hs.at(3).location().page(), 2)
  assert.eq(counter(footnote).at(query(footnote).first().location()), (1,))
})"));
    // The headings are shown as nothing.
    const Compiled c = compile_ok(themed("", "#dvx-file-mark(\"a.md\")Body"));
    EXPECT_EQ(page_text(walk_document(c.document), Runs::All).at(1), "Body|1|");
}

TEST(Blocks, ImagesAtNinetySixDpiNeverWiderThanTheirColumn) {
    // Without pixel counts (an SVG) the measured width. The 30 × 20 pixel
    // photo measures landscape: of a pair given the other way round (a file
    // turned by EXIF), the count that has the measured aspect is its width.
    struct Case {
        std::string args;
        double width;
    };
    const Case cases[] = {{"", 30},
                          {"px: (30, 20)", 22.5},
                          {"px: (20, 30)", 22.5},
                          {"px: (60, 40)", 45},
                          {"px: (1000, 900)", 468},
                          {"px: (900, 1000)", 468}};
    for (const Case& c : cases) {
        const Compiled compiled =
            compile_ok(themed("", "#dvx-image(\"/inputs/0.png\", alt: \"a\", " + c.args + ")"),
                       {input_file("/inputs/0.png", "photo.png")});
        const DocumentCheck check = walk_document(compiled.document);
        ASSERT_EQ(check.boxes.size(), 1u) << c.args;
        EXPECT_NEAR(check.boxes[0].bounds.width, c.width, 1e-3) << c.args;
    }
}

TEST(Blocks, AnImageAmongWordsStaysOnTheirLine) {
    // Markdown's images are inline: the words before and after share one
    // baseline, the image stands on it between them, and a wide one still
    // takes the whole column on a line of its own.
    const Compiled compiled =
        compile_ok(themed("",
                          "Before #dvx-image(\"/inputs/0.png\", px: (30, 20)) after.\n\n"
                          "Then #dvx-image(\"/inputs/0.png\", px: (3000, 2000)) end."),
                   {input_file("/inputs/0.png", "photo.png")});
    const DocumentCheck check = walk_document(compiled.document);
    ASSERT_EQ(check.boxes.size(), 2u);
    const auto before = runs_with(check, "Before");
    const auto after = runs_with(check, "after.");
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(before[0].origin_y, after[0].origin_y, 1e-6);
    const auto& small = check.boxes[0].bounds;
    EXPECT_NEAR(small.y + small.height, before[0].origin_y, 0.01);
    // The runs' advances hold the spaces beside the image.
    EXPECT_NEAR(small.x, before[0].bounds.x + before[0].bounds.width, 0.01);
    EXPECT_NEAR(small.x + small.width, after[0].origin_x, 0.01);
    EXPECT_NEAR(small.width, 22.5, 1e-3);
    const auto& wide = check.boxes[1].bounds;
    EXPECT_NEAR(wide.x, 72, 0.01);
    EXPECT_NEAR(wide.width, 468, 1e-3);
    EXPECT_GT(runs_with(check, "end.").at(0).origin_y, wide.y + wide.height);
}

TEST(Blocks, AMissingImageShowsItsLabelAndADetailOnlyWhenThereIsOne) {
    const DocumentCheck check = walk_document(
        compile_ok(
            themed("",
                   "#dvx-image-missing(\"Not loaded\", \"\")\n#dvx-image-missing(\"Not loaded\", none)\n"
                   "#dvx-image-missing(\"Not loaded\", \"pic.png\")"))
            .document);
    EXPECT_EQ(page_text(check, Runs::All).at(1), "Not loaded|Not loaded|Not loaded|pic.png|1|");
    EXPECT_TRUE(runs_with(check, "Not loaded").at(0).in_artifact);
    EXPECT_FALSE(runs_with(check, "pic.png").at(0).in_artifact);
    EXPECT_NEAR(runs_with(check, "pic.png").at(0).size, 9.9, 1e-6);
}

// Badges beside a README's title: in the heading, a placeholder is set at
// the body's size and weight, and the heading's text (its bookmark) is the
// title's words alone.
TEST(Blocks, AMissingImageInAHeadingIsNoPartOfTheTitle) {
    const Compiled c = compile_ok(themed(
        "",
        "#heading(depth: 1)[#\"Name \"#dvx-image-missing(\"Not loaded\", [#\"CI\"#linebreak()#\"x.svg\"])]"));
    const DocumentCheck check = walk_document(c.document);
    EXPECT_NEAR(runs_with(check, "Name").at(0).size, 22.0, 1e-6);
    EXPECT_NEAR(runs_with(check, "Not loaded").at(0).size, 11.0, 1e-6);
    EXPECT_NEAR(runs_with(check, "CI").at(0).size, 9.9, 1e-6);
    const auto headings = c.document.introspector->query(morla_library::foundations::selector::Selector::elem(
        morla_library::foundations::content::element_of<morla_library::model::heading::HeadingElem>()));
    ASSERT_EQ(headings.size(), 1u);
    const auto& body = headings[0].to_packed<morla_library::model::heading::HeadingElem>()->body;
    EXPECT_EQ(morla_library::foundations::content::content_plain_text(body).view(), "Name ");
}

TEST(Blocks, TheSuiteDocument) {
    const Compiled c = compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/blocks-suite.mrl"));
    const DocumentCheck check = check_runs(c);
    EXPECT_TRUE(check.warnings.empty());
    for (const char* deco : {"Note", "Tip", "Mermaid diagram", "Image not loaded", "Notes"})
        for (const TextFinding& t : runs_with(check, deco))
            if (t.text == deco) EXPECT_TRUE(t.in_artifact) << deco;
}

}  // namespace
