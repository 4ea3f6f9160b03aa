// A page run lays its pages' headers, footers, backgrounds and foregrounds
// out side by side: the pages and messages must be those of laying them
// out one after another.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/parallel.hpp"
#include "platform_memo/memo.hpp"

namespace {

using compile_test::Laid;

std::string document(const std::string& footer) {
    std::string s =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n"
        "#set page(width: 8cm, height: 6cm, margin: 1.2cm,\n"
        "  header: context [Page #counter(page).display() #text(font: \"NoSuchFamily\")[x]],\n"
        "  footer: " +
        footer +
        ",\n"
        "  background: rect(width: 100%, height: 100%, stroke: 0.5pt),\n"
        "  foreground: place(top + right)[#link(\"https://example.org\")[link]])\n";
    for (int i = 0; i < 40; ++i) s += "Paragraph " + std::to_string(i) + " fills the pages one by one.\n\n";
    return s;
}

TEST(PageMarginals, EqualThoseLaidOutOneAfterAnother) {
    const std::string text = document("context counter(page).display(\"i\")");
    const Laid alone = compile_test::laid_out_on(text, 1);
    ASSERT_NE(alone.dump.find("Page"), std::string::npos);
    const Laid side_by_side = compile_test::laid_out_on(text, 8);
    EXPECT_EQ(alone.dump, side_by_side.dump);
    EXPECT_EQ(alone.diagnostics, side_by_side.diagnostics);
    ASSERT_FALSE(alone.diagnostics.empty());  // the header's unknown family
}

// From the fourth page on, the footer fails: every page's message comes,
// in the order of the pages.
TEST(PageMarginals, ReportInTheOrderOfThePages) {
    const std::string text = document(
        "context { let n = counter(page).get().first(); if n >= 4 { panic(\"footer \" + str(n)) }; [#n] }");
    const Laid alone = compile_test::laid_out_on(text, 1);
    EXPECT_TRUE(alone.dump.empty());
    ASSERT_GE(alone.diagnostics.size(), 3u);
    const std::vector<std::string> first(alone.diagnostics.begin(), alone.diagnostics.begin() + 3);
    EXPECT_EQ(first,
              (std::vector<std::string>{"error panicked with: footer 4", "error panicked with: footer 5",
                                        "error panicked with: footer 6"}));
    const Laid side_by_side = compile_test::laid_out_on(text, 8);
    EXPECT_EQ(alone.diagnostics, side_by_side.diagnostics);
}

}  // namespace

namespace {

// Two runs of numbered pages, with a message in each run's body and in each
// run's footer: the page numbers take a second pass, which finds every
// run's bodies laid out (only the footers read the numbers); the messages
// come as they did when a run laid its footers out itself.
TEST(PageMarginals, ALaterPassLaysNoBodyOutAgain) {
    const std::string text =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n"
        "#set page(width: 8cm, height: 6cm, footer: context [#counter(page).display() "
        "#text(font: \"NoFooterA\")[a]])\n"
        "#text(font: \"NoBodyA\")[first]\n\n" +
        std::string(30, 'x') +
        "\n#set page(width: 9cm, footer: context [#counter(page).display() #text(font: \"NoFooterB\")[b]])\n"
        "#text(font: \"NoBodyB\")[second]\n";
    morla_layout::set_layout_threads(1);
    platform_memo::evict(0);
    const std::uint64_t before = morla_layout::page_run_body_runs();
    const compile_test::Laid laid = compile_test::laid_out(text);
    EXPECT_EQ(morla_layout::page_run_body_runs() - before, 2u);
    morla_layout::set_layout_threads(0);
    ASSERT_NE(laid.dump.find("2"), std::string::npos);
    std::vector<std::string> families;
    for (const std::string& d : laid.diagnostics) {
        for (const char* f : {"nobodya", "nofootera", "nobodyb", "nofooterb"})
            if (d.find(f) != std::string::npos) families.push_back(f);
    }
    EXPECT_EQ(families, (std::vector<std::string>{"nobodya", "nobodyb", "nofootera", "nofooterb"}))
        << ::testing::PrintToString(laid.diagnostics);
    EXPECT_EQ(laid.dump, compile_test::laid_out_on(text, 8).dump);
}

}  // namespace

namespace {

// Documents whose page body misses in later passes (an outline's page
// numbers, a count of pages shown in the body), with runs whose pieces
// change and runs whose pieces stay: in a process that compiles once, the
// runs of the pass before go before realisation, and every pass still
// lays out what the memo off gives, cold, warm and on threads.
TEST(PageMarginals, APassThatRealisesAnewLaysOutWhatTheMemoOffGives) {
    std::string headings;
    for (int i = 0; i < 40; ++i)
        headings += "= Part " + std::to_string(i) + "\n" + std::string(i % 7 * 9, 'w') + "\n";
    const std::string preamble =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n#set page(width: 9cm, height: 7cm, numbering: "
        "\"1\")\n";
    const std::vector<std::string> docs = {
        preamble + "#outline()\n" + headings,
        preamble + "#set heading(numbering: \"1.\")\n#outline()\n#pagebreak()\n" + headings +
            "#pagebreak()\nLast: #context counter(page).final().first()\n",
        preamble + "#pagebreak()\n#context [Of #counter(page).final().first()]\n#pagebreak(to: \"odd\")\n" +
            headings + "#set page(width: 8cm)\n#outline(title: [Again])\n",
    };
    for (const std::string& text : docs) {
        const std::string general = compile_test::uncached_dump(text);
        ASSERT_GT(general.size(), 1000u) << text;
        compile_test::expect_through_single_compile_caches(text, general, text);
    }
}

}  // namespace

namespace {

// A page's body is the memo's: finishing a page under a footer (here the
// page number) shares its entries, and a later change to the finished page
// stays the page's own.
TEST(PageMarginals, APageUnderAFooterSharesItsBodyWithTheMemo) {
    std::string text =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n#set page(width: 8cm, height: 6cm, numbering: "
        "\"1\")\n";
    for (int i = 0; i < 30; ++i)
        text += "Paragraph " + std::to_string(i) + " fills the pages one by one.\n\n";
    platform_memo::evict(0);
    const std::string first = compile_test::full_dump(compile_test::compile_source(text));
    compile_test::Outcome a = compile_test::compile_source(text);
    compile_test::Outcome b = compile_test::compile_source(text);
    ASSERT_TRUE(a.doc.is_ok() && b.doc.is_ok());
    ASSERT_GT(a.doc->pages.size(), 2u);
    // The first page's body is moved by the margins as it is finished;
    // the others were placed where the memo keeps them.
    for (std::size_t i = 1; i < a.doc->pages.size(); ++i) {
        const auto& ea = a.doc->pages[i].frame.entries();
        const auto& eb = b.doc->pages[i].frame.entries();
        ASSERT_FALSE(ea.empty() || eb.empty());
        const auto* ga = ea.front().item.get_if<compile_test::GroupItem>();
        const auto* gb = eb.front().item.get_if<compile_test::GroupItem>();
        ASSERT_TRUE(ga && gb) << "page " << i + 1 << " holds its body's entries as its own";
        EXPECT_TRUE(ga->frame.shares_items(gb->frame)) << "page " << i + 1;
    }
    // Changing a finished page's body reaches neither the other compile's
    // page nor what the memo gives next.
    auto* body =
        b.doc.value().pages.mut_at(1).frame.items_make_mut().front().item.get_if<compile_test::GroupItem>();
    ASSERT_NE(body, nullptr);
    using morla_library::layout::Abs;
    body->frame.translate(morla_library::layout::Point{Abs::pt(5), Abs::pt(5)});
    EXPECT_EQ(compile_test::full_dump(a), first);
    EXPECT_EQ(compile_test::full_dump(compile_test::compile_source(text)), first);
    EXPECT_NE(compile_test::full_dump(b), first);
}

}  // namespace

namespace {

// Footers that read what settles only in a later pass: the page count, the
// heading they stand under (numbered, behind an outline whose length moves
// every page on). Laid out without an entry of their own, every pass still
// gives what the memo off gives, cold, warm and on threads, and the last
// page's footer reads the settled values.
TEST(PageMarginals, FootersThatReadLateValuesGiveWhatTheMemoOffGives) {
    std::string text =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n#set heading(numbering: \"1.\")\n"
        "#set page(width: 8cm, height: 6cm, footer: context {\n"
        "  let before = query(heading.where(level: 1).before(here()))\n"
        "  let under = if before.len() > 0 { counter(heading).at(before.last().location()).first() } else { 0 }\n"
        "  [#counter(page).display() of #counter(page).final().first() under #under]\n"
        "})\n#outline()\n";
    for (int i = 0; i < 12; ++i)
        text += "= Part " + std::to_string(i) + "\n" + std::string(i % 4 * 40 + 20, 'w') + "\n\n";
    const std::string general = compile_test::uncached_dump(text);
    ASSERT_NE(general.find(" of "), std::string::npos);
    compile_test::expect_through_single_compile_caches(text, general, text);
    const compile_test::Compiled c = compile_test::compile_as_written(text);
    ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.view();
    const std::string pages = std::to_string(c.doc.pages.size());
    EXPECT_EQ(c.runs.back().text, pages + " of " + pages + " under 12");
}

}  // namespace
