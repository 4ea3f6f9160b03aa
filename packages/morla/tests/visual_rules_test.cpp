// Images, shapes, transforms and dividers through whole compiles: what the
// paged rules make of them, what the pages hold, and the hostile cases.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/dump.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/asset.hpp"

namespace {

using compile_test::compile_source;

std::string first_message(const morla_library::diag::DiagnosticList& list) {
    return list.empty() ? std::string() : std::string(list[0].message.view());
}

// The dump of every page, or the first error.
std::string pages(const std::string& body) {
    auto c = compile_source("#set text(font: \"Source Serif 4\")\n" + body);
    if (c.doc.is_err()) return "error: " + first_message(c.doc.error());
    EXPECT_TRUE(c.warnings.empty()) << first_message(c.warnings);
    std::string out;
    for (const auto& page : c.doc.value().pages) out += morla_layout::dump_frame(page.frame);
    return out;
}

bool has(const std::string& dump, const std::string& part) { return dump.find(part) != std::string::npos; }

// Two pixels side by side: a 2:1 image.
const std::string kWide =
    "image(bytes((255, 0, 0, 0, 0, 255)), format: (encoding: \"rgb8\", width: 2, height: 1)";

TEST(VisualRules, ImageFits) {
    struct Case {
        std::string args;
        std::string expect;
        bool clipped;
    };
    const Case cases[] = {
        // A natural size of one point per pixel.
        {"", "image (70.87, 70.87) 2.00x1.00", false},
        {", width: 300pt, height: 300pt", "  image (-150.00, 0.00) 600.00x300.00", true},
        {", width: 300pt, height: 300pt, fit: \"contain\"", "image (70.87, 145.87) 300.00x150.00", false},
        {", width: 300pt, height: 300pt, fit: \"stretch\"", "image (70.87, 70.87) 300.00x300.00", false},
        // Only the width given: the height follows the proportions.
        {", width: 300pt", "image (70.87, 70.87) 300.00x150.00", false},
    };
    for (const Case& c : cases) {
        const std::string dump = pages("#" + kWide + c.args + ")\n");
        EXPECT_TRUE(has(dump, c.expect)) << c.args << "\n" << dump;
        EXPECT_EQ(has(dump, "300.00x300.00 soft clip"), c.clipped) << c.args << "\n" << dump;
    }
    // One pixel stretched over a whole page.
    const std::string page = pages(
        "#set page(margin: 0pt)\n#image(bytes((200, 30, 30)), format: (encoding: \"rgb8\", width: 1, height: "
        "1), "
        "width: 100%, height: 100%, fit: \"stretch\")\n");
    EXPECT_TRUE(has(page, "image (0.00, 0.00) 595.28x841.89")) << page;
}

TEST(VisualRules, TransformsReflowInTheFlow) {
    // The rotated box takes 40pt of height in the flow, the unrotated 10pt.
    const std::string turned =
        pages("#rotate(90deg, reflow: true, rect(width: 40pt, height: 10pt))\nafter\n");
    const std::string flat = pages("#rotate(0deg, reflow: true, rect(width: 40pt, height: 10pt))\nafter\n");
    const auto after_y = [](const std::string& dump) {
        const std::size_t at = dump.find("\"after\"");
        const std::size_t open = dump.rfind('(', at);
        return std::stod(dump.substr(dump.find(", ", open) + 2));
    };
    EXPECT_NEAR(after_y(turned) - after_y(flat), 30, 0.01) << turned;
    // Scaled with reflow: the next line moves down by the doubled height.
    const std::string scaled = pages("#scale(200%, reflow: true, rect(width: 40pt, height: 10pt))\nafter\n");
    EXPECT_NEAR(after_y(scaled) - after_y(flat), 10, 0.01) << scaled;
    EXPECT_TRUE(has(scaled, "transform(2.0000 0.0000 0.0000 2.0000")) << scaled;
}

// Shapes carry their own size to their block, so block set rules do not
// change it; a line's block is open to them.
TEST(VisualRules, ShapeBlocksTakeTheShapesSize) {
    const std::string dump = pages(
        "#set page(width: 200pt, height: 200pt, margin: 0pt)\n#set block(width: 3cm)\n#set align(right)\n"
        "#rect(width: 50%, fill: red)\n#line(length: 100%)\n#rect(fill: red)\n");
    EXPECT_TRUE(has(dump, "shape (100.00, 0.00) rect")) << dump;
    EXPECT_TRUE(has(dump, "shape (114.96, 43.20) path(2 items")) << dump;
    EXPECT_TRUE(has(dump, "shape (155.00, 56.40) rect")) << dump;
}

TEST(VisualRules, HostileValuesLayOutOrFailClearly) {
    struct Case {
        std::string source;
        std::string expect;  // empty: lays out
    };
    const Case cases[] = {
        {"#scale(0%)[zero]", ""},
        {"#scale(x: 1e9 * 1%, reflow: true)[huge]", ""},
        {"#rotate(float.nan * 1deg)[nan]", ""},
        {"#rotate(float.inf * 1deg, reflow: true)[inf]", ""},
        {"#curve()", ""},
        {"#polygon(..range(100000).map(i => (calc.rem(i, 300) * 1pt, calc.rem(i, 7) * 1pt)))", ""},
        {"#scale(x: 10pt)[]", "error: cannot scale content of zero width to a length"},
        {"#scale(x: auto, y: auto)[a]", "error: x and y cannot both be auto"},
        {"#line(end: (1e308pt, 0pt), start: (-1e308pt, 0pt))", ""},
        // Nothing is written beyond what a page can hold.
        {"#skew(ax: 90deg, reflow: true)[a]", "error: cannot skew by a right angle"},
        {"#skew(ay: 90deg)[a]", "error: cannot skew by a right angle"},
        {"#scale(1e300%)[a]", "error: the scale factor for the width is too large"},
        {"#scale(1e300%, reflow: true)[a]", "error: the scale factor for the width is too large"},
        {"#scale(1e-100%)[a]", ""},
        {"#rotate(1e300deg, reflow: true)[a]", ""},
        {"#move(dx: 1e300pt)[a]", "error: the content is moved too far"},
    };
    for (const Case& c : cases) {
        const std::string dump = pages(c.source + "\n");
        if (c.expect.empty())
            EXPECT_FALSE(has(dump, "error: ")) << c.source << ": " << dump.substr(0, 200);
        else
            EXPECT_EQ(dump, c.expect) << c.source;
    }
    // Content scaled to nothing is not drawn; its text is gone.
    EXPECT_FALSE(has(pages("#scale(0%)[zero]\n"), "\"zero\""));
    EXPECT_FALSE(has(pages("#scale(1e-100%)[tiny]\n"), "\"tiny\""));
}

TEST(VisualRules, DividerIsAFullWidthRule) {
    const std::string dump = pages("#set page(width: 200pt, margin: 20pt)\nabove\n#divider()\nbelow\n");
    EXPECT_TRUE(has(dump, "path(2 items, 0 arcs) fill none stroke 0.55 luma(0%)")) << dump;
    EXPECT_EQ(pages("#divider(stroke: red)\n"), "error: unexpected argument: stroke");
    // A show rule on the line it becomes changes its stroke.
    EXPECT_TRUE(has(pages("#show line: set line(stroke: 3pt)\n#divider()\n"), "stroke 3.00"));
}

TEST(VisualRules, AssetsFailOutsideBundles) {
    const auto& map = morla::system_routines().native_rules();
    for (auto target : {morla_library::foundations::target::Target::Paged,
                        morla_library::foundations::target::Target::Html}) {
        const auto* rule = morla_library::native_rules::native_rule_get(
            map, morla_library::foundations::content::element_of<morla_library::model::asset::AssetElem>(),
            target);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->rule, &morla_library::native_rules::asset_rule);
    }
}

// Nested strong emphasis sums its weight deltas; the sum saturates (the
// reader itself is tested with the text styles).
TEST(VisualRules, StrongDeltasSaturate) {
    const auto weight = [](const std::string& body) {
        auto c = compile_source("#set text(font: \"JetBrains Mono\")\n" + body + "\n");
        EXPECT_TRUE(c.doc.is_ok());
        int w = 0;
        const std::function<void(const morla_library::layout::frame::Frame&)> walk = [&](const auto& f) {
            for (const auto& e : f.entries()) {
                if (const auto* g = e.item.template get_if<morla_library::layout::frame::GroupItem>())
                    walk(g->frame);
                if (const auto* t = e.item.template get_if<morla_library::layout::frame::TextItem>())
                    w = t->font().info().variant.weight.to_number();
            }
        };
        for (const auto& p : c.doc.value().pages) walk(p.frame);
        return w;
    };
    // Deep nesting and extreme deltas give the heaviest and the lightest
    // face the family has, never a wrapped-round sum.
    const int heaviest = weight("#strong(delta: 600)[x]");
    const int lightest = weight("#strong(delta: -600)[x]");
    EXPECT_EQ(weight("#let s = [x]\n#for i in range(50) { s = strong(s) }\n#s"), heaviest);
    EXPECT_EQ(weight("#let s = [x]\n#for i in range(3) { s = strong(delta: 9223372036854775807, s) }\n#s"),
              heaviest);
    EXPECT_EQ(
        weight("#let s = [x]\n#for i in range(3) { s = strong(delta: -9223372036854775807 - 1, s) }\n#s"),
        lightest);
}

}  // namespace
