// The paged show rules through whole compiles: text styles reach the
// shaped text, headings grow, and the rules sit in the table's order.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla/document.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_layout/rules.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace compile_test;

TEST(PagedRules, TextStylesReachTheShapedText) {
    const Compiled c = compile("= Title\n\nplain *bold* _slanted_ #strong(delta: 0)[same]\n");
    EXPECT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
    const auto weight = [&](std::string_view t) { return c.run(t).font().info().variant.weight.to_number(); };
    EXPECT_EQ(weight("plain"), 400);
    EXPECT_EQ(weight("bold"), 700);
    EXPECT_EQ(weight("same"), 400);
    EXPECT_NE(c.run("slanted").font().info().variant.style, lib::text::font::FontStyle::Normal);
    EXPECT_GT(c.run("Title").size().to_pt(), c.run("plain").size().to_pt());
    EXPECT_EQ(weight("Title"), 700);
}

// Wrapped lines of a numbered heading start under its first word, unless
// the heading is not at the left edge or the indent is given.
TEST(PagedRules, NumberedHeadingsHangTheirWrappedLines) {
    const std::string words = " aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn last";
    struct Case {
        std::string setup;
        bool hangs;  // the second line starts under the first word, not the number
    };
    const Case cases[] = {
        {"", true},
        {"#set heading(hanging-indent: 0pt)\n", false},
        // The number's width read off its shaped run, and measured by a
        // layout where a show rule is in force: both hang alike.
        {"#set text(tracking: 0.7pt, weight: \"light\")\n", true},
        {"#show figure: none\n#set text(tracking: 0.7pt, weight: \"light\")\n", true},
    };
    for (const Case& k : cases) {
        const Compiled c = compile("#set heading(numbering: \"1\")\n" + k.setup + "= first" + words + "\n");
        EXPECT_TRUE(c.warnings.empty());
        const double first = c.find("first").x_pt;
        // The start of the second line.
        double last = 1e9;
        for (const TextRun& r : c.runs)
            if (r.y_pt > c.find("first").y_pt + 1 && r.y_pt < c.find("first").y_pt + 40)
                last = std::min(last, r.x_pt);
        const double number = c.find("1").x_pt;
        EXPECT_GT(first, number) << k.setup;
        if (k.hangs)
            EXPECT_NEAR(last, first, 0.01) << k.setup;
        else
            EXPECT_NEAR(last, number, 0.01) << k.setup;
        EXPECT_EQ(c.run("1").size(), c.run("first").size());
    }
}

TEST(PagedRules, RegisteredInTableOrderAfterTheSharedRules) {
    const lib::native_rules::NativeRuleMap map = morla::system_routines().native_rules();
    std::vector<std::string> paged;
    for (const auto& e : map.entries())
        if (e.target == lib::foundations::target::Target::Paged) paged.emplace_back(e.elem->name);
    const std::vector<std::string> expected{"context",
                                            "counter-display",
                                            "counter-update",
                                            "state-update",
                                            "metadata",
                                            "prefix-info",
                                            "asset",
                                            "document",
                                            "strong",
                                            "emph",
                                            "list",
                                            "enum",
                                            "terms",
                                            "link-marker",
                                            "link",
                                            "direct-link",
                                            "divider",
                                            "title",
                                            "heading",
                                            "figure",
                                            "caption",
                                            "quote",
                                            "footnote",
                                            "entry",
                                            "outline",
                                            "entry",
                                            "ref",
                                            "cite-group",
                                            "bibliography",
                                            "csl-light",
                                            "csl-indent",
                                            "table",
                                            "cell",
                                            "sub",
                                            "super",
                                            "underline",
                                            "overline",
                                            "strike",
                                            "highlight",
                                            "smallcaps",
                                            "raw",
                                            "line",
                                            "align",
                                            "pad",
                                            "columns",
                                            "stack",
                                            "grid",
                                            "cell",
                                            "move",
                                            "scale",
                                            "rotate",
                                            "skew",
                                            "repeat",
                                            "hide",
                                            "layout",
                                            "image",
                                            "line",
                                            "rect",
                                            "square",
                                            "ellipse",
                                            "circle",
                                            "polygon",
                                            "curve",
                                            "equation",
                                            "attach",
                                            "artifact",
                                            "pdf-marker-tag",
                                            "frame"};
    EXPECT_EQ(paged, expected);

    // Raw lines, artifacts and marker tags share one rule.
    const auto rule_of = [&](const char* name) {
        for (const auto& e : map.entries())
            if (e.target == lib::foundations::target::Target::Paged && name == std::string_view(e.elem->name))
                return e.rule.rule;
        return lib::native_rules::NativeRuleFn{};
    };
    EXPECT_NE(rule_of("artifact"), nullptr);
    EXPECT_EQ(rule_of("artifact"), rule_of("pdf-marker-tag"));

    // An equation is a block that may break when it is a block (own field,
    // else the styles), else an inline item.
    const auto equation_rule = rule_of("equation");
    ASSERT_NE(equation_rule, nullptr);
    lib::engine::Engine engine;
    const auto shown = [&](std::optional<bool> block, const lib::foundations::styles::StyleChain& styles) {
        lib::math::equation::EquationElem eq;
        eq.block = block;
        auto c = equation_rule(lib::foundations::content::content_new(std::move(eq)), engine, styles);
        EXPECT_TRUE(c.is_ok());
        return std::move(c).value();
    };
    const lib::foundations::styles::Styles blocks = lib::foundations::styles::styles_from_one(
        lib::foundations::element::property<lib::math::equation::EquationElem, 0>(true));
    const lib::foundations::styles::StyleChain in_blocks(blocks, nullptr);
    const auto block = shown(true, {});
    ASSERT_TRUE(block.is<lib::layout::container::BlockElem>());
    const auto& b = block.as<lib::layout::container::BlockElem>();
    EXPECT_FALSE(b.breakable.has_value());
    EXPECT_EQ((**b.body).kind(), lib::layout::BlockBody::Kind::MultiLayouter);
    EXPECT_TRUE(shown(std::nullopt, {}).is<lib::layout::container::InlineElem>());
    EXPECT_TRUE(shown(std::nullopt, in_blocks).is<lib::layout::container::BlockElem>());
    EXPECT_TRUE(shown(false, in_blocks).is<lib::layout::container::InlineElem>());
}

TEST(PagedRules, RegisteringTheTableTwiceStopsAtItsFirstRow) {
    lib::native_rules::NativeRuleMap map;
    morla_layout::register_paged_rules(map);
    try {
        morla_layout::register_paged_rules(map);
        FAIL() << "a second registration must stop";
    } catch (const morla_utils::InternalError& e) {
        EXPECT_NE(std::string(e.what()).find("duplicate native show rule for `strong` on Paged target"),
                  std::string::npos)
            << e.what();
    }
}

// Hidden text in a paragraph keeps its room on the line but is not drawn.
TEST(PagedRules, HiddenTextKeepsItsRoom) {
    // A fill of its own keeps the words a run of their own in both.
    const Compiled shown = compile("Shown #text(fill: red)[hidden words] again.\n");
    const Compiled hidden = compile("Shown #hide(text(fill: red)[hidden words]) again.\n");
    for (const TextRun& r : hidden.runs) EXPECT_EQ(r.text.find("hidden"), std::string::npos) << r.text;
    EXPECT_DOUBLE_EQ(hidden.find("again").x_pt, shown.find("again").x_pt);
}

// Tags just before a page break stay on its page when their element ends
// there and go to the next page when it goes on past the break; thousands
// of them keep that order.
TEST(PagedRules, TagsAtAPageBreakGoWhereTheirElementIs) {
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "#metadata(" + std::to_string(i) + ")\n";
    const Compiled c = compile_as_written(
        "#set page(height: 5cm)\na\n#metadata(1) <a>\n" + many + "#pagebreak()\n#metadata(2) <b>\n" +
        "#[#metadata(3) <c>\n#pagebreak()\nx] <d>\n#pagebreak()\n#metadata(4) <e>\n" +
        "#context [#for l in (<a>, <b>, <c>, <d>, <e>) [p#locate(l).page() ]]\n");
    ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
    ASSERT_EQ(c.doc.pages.size(), 4u);
    std::string pages;
    for (const TextRun& r : c.runs)
        if (r.text.starts_with("p")) pages += r.text;
    EXPECT_EQ(pages, "p1 p2 p2 p3 p4");
}

// Blank pages that parity asks for, tags between the runs before and after
// them, and a footer that fails on one of them: the pages are finished once
// realisation's pieces are gone, from what was taken of them (the tags, the
// blank pages), in order, with the first failure in page order; the same
// through the caches and on threads.
TEST(PagedRules, ParityPagesAndTagsBetweenRuns) {
    const std::string body =
        "a <a>\n#pagebreak(to: \"odd\")\nb <b>\n#pagebreak(to: \"odd\")\n#metadata(1) <m1>\n"
        "#pagebreak(to: \"even\")\n#pagebreak(to: \"even\")\nc <c>\n#pagebreak(weak: true, to: \"odd\")\n"
        "#metadata(2) <m2>\n#pagebreak(to: \"odd\")\n"
        "#context [#for l in (<a>, <b>, <m1>, <c>, <m2>) [p#locate(l).page() ]]\n";
    const std::string numbered = "#set page(height: 4cm, footer: context counter(page).display())\n" + body;
    const Compiled c = compile_as_written(numbered);
    ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
    ASSERT_EQ(c.doc.pages.size(), 9u);
    std::string texts;
    for (const TextRun& r : c.runs) texts += r.text + "|";
    EXPECT_EQ(texts, "a|1|2|b|3|4|5|6|7|c|8|p1 p3 p5 p8 p9|9|");
    expect_through_caches(numbered, full_dump(compile_source(numbered)), "numbered");
    for (const char* page : {"2", "4", "7", "9"}) {
        const std::string failing = std::string("#set page(height: 4cm, footer: context { let n = ") +
                                    "counter(page).get().first(); if n == " + page +
                                    " { panic(\"page \" + str(n)) } else [#n] })\n" + body;
        const Outcome o = compile_source(failing);
        ASSERT_TRUE(o.doc.is_err()) << page;
        EXPECT_EQ(o.doc.error().front().message.to_string(), std::string("panicked with: page ") + page);
        expect_through_caches(failing, full_dump(o), page);
    }
}

}  // namespace
