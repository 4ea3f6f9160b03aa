// Costly native rules of a long sequence are applied ahead on the layout
// pool: the pages and diagnostics must be those of applying each rule in
// the walk, also where the threads foresee an element wrongly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/parallel.hpp"
#include "platform_memo/memo.hpp"

namespace {

using compile_test::Laid;

const char* const kPreamble =
    "#set text(font: \"Source Serif 4\", size: 10pt)\n"
    "#set page(width: 12cm, height: 9cm, margin: 1cm, numbering: \"1\")\n"
    "#set heading(numbering: \"1.a.\")\n";

// Headings, references, figures and raw text, with repeats: equal headings
// and equal figures share their location key, so the threads foresee their
// locations only by counting them in order.
std::string mixed() {
    std::string s = "#outline()\n";
    for (int i = 0; i < 60; ++i) {
        if (i % 6 == 0) {
            s += "= Same title\n";
        } else {
            // Some headings warn (a family that does not exist): the
            // warnings come once each, in order.
            const std::string warn =
                i % 7 == 3 ? " #text(font: \"NoSuchFamily" + std::to_string(i) + "\")[w]" : "";
            s += std::string(1 + i % 3, '=') + " Heading " + std::to_string(i) + warn + " <h" +
                 std::to_string(i) + ">\n";
        }
        if (i > 2 && i % 4 == 0) s += "See @h" + std::to_string(i - 3) + ".\n";
        if (i % 9 == 0) s += "#figure(rect(width: 1cm), caption: [Figure " + std::to_string(i % 2) + "])\n";
        if (i % 11 == 0) s += "```py\nx = " + std::to_string(i) + "\n```\n";
    }
    return s;
}

// A figure after each heading (figures are applied ahead, headings in the
// walk).
std::string figure_of(const std::string& caption) {
    return "#figure(rect(width: 1cm, height: 4pt), caption: [" + caption + "])\n";
}

// User rules come first: the threads leave those elements alone.
std::string with_user_rules() {
    std::string s =
        "#show heading.where(level: 2): it => [Level two: #it.body]\n"
        "#show heading: set text(fill: blue)\n"
        "#show figure.where(supplement: [Plate]): it => [Plate: #it.caption]\n";
    for (int i = 0; i < 40; ++i) {
        s += std::string(1 + i % 2, '=') + " Heading " + std::to_string(i) + "\n";
        s += i % 3 == 0
                 ? "#figure(rect(width: 1cm), supplement: [Plate], caption: [P" + std::to_string(i) + "])\n"
                 : figure_of("Figure " + std::to_string(i));
    }
    return s;
}

// Headings and figures nested in content (a block of content, styled
// content) equal to later ones: the walk locates the nested ones first, so
// the threads foresee the later ones wrongly.
std::string foreseen_wrongly() {
    std::string s;
    for (int i = 0; i < 30; ++i) {
        if (i == 5) s += "#[#heading(level: 2)[Twin] " + figure_of("Twin") + "]\n";
        if (i == 8) s += "#text(fill: red)[#heading(level: 2)[Twin] " + figure_of("Twin") + "]\n";
        s += i == 20 ? "#heading(level: 2)[Twin]\n" + figure_of("Twin")
                     : "= Heading " + std::to_string(i) + "\n" + figure_of("Figure " + std::to_string(i));
    }
    return s;
}

// Sequences ahead inside sequences ahead, three deep: the threads of the
// outer ones help in the innermost first, where the walk is.
std::string nested_frames() {
    std::string s = "#outline()\n";
    for (int i = 0; i < 20; ++i) s += "= Outer " + std::to_string(i) + "\n" + figure_of("Outer");
    s += "#[\n#outline(depth: 1)\n";
    for (int i = 0; i < 20; ++i) s += "== Inner " + std::to_string(i) + "\n" + figure_of("Inner");
    s += "]\n";
    for (int i = 20; i < 40; ++i) s += "= Outer " + std::to_string(i) + "\n" + figure_of("Outer");
    return s;
}

// A reference to nothing: the rule's error is remembered and replayed.
std::string failing() {
    std::string s;
    for (int i = 0; i < 30; ++i)
        s += "= Heading " + std::to_string(i) + "\n" + figure_of("Figure") + (i == 17 ? "@missing\n" : "");
    return s;
}

// Sequences longer than the threads may run ahead of the walk, so that they
// wait for it: an outline inside, among the headings, which the outer
// frame's threads help with while they wait; and figures under a user
// rule, whose walk takes nothing the threads made.
std::string far_ahead() {
    std::string s = "#outline(depth: 1)\n";
    for (int i = 0; i < 400; ++i) s += "= Before " + std::to_string(i) + "\n" + figure_of("B");
    s += "#[\n#outline(depth: 2)\n";
    for (int i = 0; i < 400; ++i) s += "== Inside " + std::to_string(i) + "\n";
    s += "]\n";
    for (int i = 0; i < 400; ++i) s += "= After " + std::to_string(i) + "\n" + figure_of("A");
    return s;
}
std::string far_ahead_under_a_rule() {
    std::string s = "#show figure: it => [Titled: #it.caption.body]\n";
    for (int i = 0; i < 600; ++i) s += "= Heading " + std::to_string(i) + "\n" + figure_of(std::to_string(i));
    return s;
}

TEST(RulesAhead, SequencesLongerThanTheThreadsRunAheadEqualTheWalkAlone) {
    for (const std::string& doc : {far_ahead(), far_ahead_under_a_rule()}) {
        const std::string text = kPreamble + doc;
        const Laid alone = compile_test::laid_out_on(text, 1);
        ASSERT_GT(alone.dump.size(), 1000u) << doc.substr(0, 80);
        const Laid ahead = compile_test::laid_out_on(text, 8);
        EXPECT_EQ(alone.dump, ahead.dump) << doc.substr(0, 80);
        EXPECT_EQ(alone.diagnostics, ahead.diagnostics) << doc.substr(0, 80);
    }
}

TEST(RulesAhead, ErrorsEqualThoseOfTheWalkAlone) {
    const std::string text = kPreamble + failing();
    const Laid alone = compile_test::laid_out_on(text, 1);
    ASSERT_FALSE(alone.diagnostics.empty());
    EXPECT_EQ(alone.diagnostics, compile_test::laid_out_on(text, 8).diagnostics);
}

TEST(RulesAhead, PagesEqualThoseOfTheWalkAlone) {
    const std::string warned = mixed();
    for (const std::string& doc : {warned, with_user_rules(), foreseen_wrongly(), nested_frames()}) {
        const std::string text = kPreamble + doc;
        const Laid alone = compile_test::laid_out_on(text, 1);
        ASSERT_GT(alone.dump.size(), 1000u)
            << doc.substr(0, 80) << (alone.diagnostics.empty() ? "" : alone.diagnostics.front());
        const Laid ahead = compile_test::laid_out_on(text, 8);
        EXPECT_EQ(alone.dump, ahead.dump) << doc.substr(0, 80);
        EXPECT_EQ(alone.diagnostics, ahead.diagnostics) << doc.substr(0, 80);
        if (doc == warned) {
            EXPECT_GE(alone.diagnostics.size(), 8u);
        }
    }
}

// In a process that compiles once, headings and outline entries applied
// ahead are handed to the walk without being cached: the pages, warnings
// and errors stay those of the walk alone, cold, warm and on threads.
TEST(RulesAhead, UnkeptRulesOfASingleCompileEqualTheWalkAlone) {
    const std::string docs[] = {mixed(), foreseen_wrongly(), nested_frames(), failing(),
                                "#set outline.entry(fill: repeat[-])\n#outline(indent: 2em)\n" + mixed()};
    platform_memo::set_single_compile(true);
    for (const std::string& doc : docs) {
        const std::string text = kPreamble + doc;
        const Laid alone = compile_test::laid_out_on(text, 1);
        ASSERT_FALSE(alone.dump.empty() && alone.diagnostics.empty()) << doc.substr(0, 80);
        for (int round = 0; round < 2; ++round) {
            const Laid ahead = round == 0 ? compile_test::laid_out_on(text, 8) : [&] {
                morla_layout::set_layout_threads(8);
                Laid warm = compile_test::laid_out(text);
                morla_layout::set_layout_threads(0);
                return warm;
            }();
            EXPECT_EQ(alone.dump, ahead.dump) << doc.substr(0, 80) << " round " << round;
            EXPECT_EQ(alone.diagnostics, ahead.diagnostics) << doc.substr(0, 80) << " round " << round;
        }
    }
    platform_memo::set_single_compile(false);
}

}  // namespace
