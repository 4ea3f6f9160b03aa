// Breakable blocks of lines reuse their layout in the full height in every
// region that holds them, and are laid out ahead beside the composition:
// the pages must be those of laying each block out in its own region.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/parallel.hpp"
#include "platform_memo/memo.hpp"

namespace {

using compile_test::compile_source;

using compile_test::Laid;

Laid lay_out(const std::string& text, bool natural, std::size_t threads) {
    morla_layout::set_natural_blocks(natural);
    Laid out = compile_test::laid_out_on(text, threads);
    morla_layout::set_natural_blocks(true);
    return out;
}

// Each document sets small pages so that blocks meet page ends: some fit
// in what is left, some break, some move on whole.
const char* const kPreamble =
    "#set text(font: \"Source Serif 4\", size: 10pt)\n"
    "#set page(width: 12cm, height: 9cm, margin: 1cm, numbering: \"1\")\n";

std::string headings_and_outline() {
    std::string s = "#set heading(numbering: \"1.1.\")\n#outline()\n";
    for (int i = 0; i < 80; ++i) {
        s += std::string(1 + i % 3, '=') + " Heading " + std::to_string(i);
        if (i % 7 == 0) s += " with a title long enough to wrap onto a second line of the page";
        s += "\n";
        if (i % 5 == 0) s += "Some text #footnote[A note " + std::to_string(i) + ".] after it.\n\n";
    }
    return s;
}

std::string blocks_of_every_kind() {
    std::string s;
    const char* const blocks[] = {
        "#block[Plain lines of a block that wrap over two lines at this width of page, or so.]",
        "#block(inset: 6pt, fill: luma(230), stroke: 0.5pt)[Inset, filled and stroked #lorem(18)]",
        "#block(inset: (top: 10%, bottom: 5%))[Insets relative to the height #lorem(12)]",
        "#block(height: 2cm, fill: luma(220))[A fixed height]",
        "#block[Spacing that pulls back #v(-8pt) over the line before #lorem(10)]",
        "#block[Room shared #v(1fr) by a fraction]",
        "#block[Placed #place(bottom + right)[P] inside #lorem(8)]",
        "#block[A footnote #footnote[inside a block] in its lines #lorem(14)]",
        "#block[#layout(size => [height #size.height])]",
        "#block(above: 2pt, below: 14pt)[Own spacing #lorem(6)]",
        "#block(sticky: true)[Sticky to the next]",
        "#block[#set par(spacing: -4pt)\nFirst paragraph.\n\nSecond paragraph #lorem(9)]",
        "#block[#set par(leading: 1.2em)\n#lorem(40)]",
        "#block[#block(inset: 4pt, stroke: 0.5pt)[nested #lorem(12)]]",
        "#block[#align(right)[right aligned] #linebreak() and a break]",
        "#block[Tall inline #box(height: 50%, width: 1cm, fill: blue) box]",
    };
    for (int i = 0; i < 64; ++i) s += std::string(blocks[i % std::size(blocks)]) + "\n";
    s += "#columns(2)[";
    for (int i = 0; i < 20; ++i) s += std::string(blocks[i % std::size(blocks)]) + "\n";
    s += "]\n";
    return s;
}

std::string lines_numbered_and_rtl() {
    std::string s = "#set par.line(numbering: \"1\")\n";
    for (int i = 0; i < 40; ++i) {
        s += "#block[" + std::to_string(i) + " #lorem(" + std::to_string(12 + i % 9) + ")]\n";
        if (i % 10 == 9) s += "#set text(lang: \"ar\", dir: rtl)\n";
    }
    return s;
}

TEST(NaturalBlocks, PagesEqualThoseOfBlocksLaidOutInTheirRegions) {
    const std::string docs[] = {headings_and_outline(), blocks_of_every_kind(), lines_numbered_and_rtl()};
    for (const std::string& doc : docs) {
        const std::string text = kPreamble + doc;
        const Laid regular = lay_out(text, false, 1);
        ASSERT_GT(regular.dump.size(), 1000u)
            << doc.substr(0, 80) << (regular.diagnostics.empty() ? "" : regular.diagnostics.front());
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const Laid natural = lay_out(text, true, threads);
            EXPECT_EQ(regular.dump, natural.dump) << doc.substr(0, 80) << " with threads " << threads;
            EXPECT_EQ(regular.diagnostics, natural.diagnostics) << doc.substr(0, 80);
        }
    }
}

// A later pass reuses the blocks laid out ahead in the first: the compile
// converges on the same pages as a compile that never lays blocks out ahead.
TEST(NaturalBlocks, ConvergesLikeTheRegularLayout) {
    const std::string text = std::string(kPreamble) + headings_and_outline();
    const Laid regular = lay_out(text, false, 8);
    morla_layout::set_layout_threads(8);
    platform_memo::evict(0);
    compile_test::Outcome first = compile_source(text);
    compile_test::Outcome again = compile_source(text);
    morla_layout::set_layout_threads(0);
    ASSERT_TRUE(first.doc.is_ok());
    ASSERT_TRUE(again.doc.is_ok());
    EXPECT_EQ(regular.dump, morla_layout::dump_document(first.doc.value()));
    EXPECT_EQ(regular.dump, morla_layout::dump_document(again.doc.value()));
}

// In a process that compiles once, a pass that changes a block (an entry's
// page number) drops the previous pass's layout of it as it lays the block
// out again: the pages stay those of a compile without caches, cold, warm
// and on threads, for outlines of every kind.
TEST(NaturalBlocks, ReplacedLayoutsOfAPassGiveTheSamePages) {
    std::string headings;
    for (int i = 0; i < 60; ++i) {
        headings += std::string(1 + i % 4, '=') + " Heading " + std::to_string(i);
        if (i % 9 == 0) headings += " with a title long enough to wrap onto a second line of the page";
        headings += "\n";
        if (i % 6 == 0) headings += "#lorem(" + std::to_string(20 + i) + ")\n\n";
    }
    const std::string outlines[] = {
        "#set heading(numbering: \"1.1.\")\n#outline()\n",
        "#outline(indent: 1em, depth: 2)\n",
        "#set heading(numbering: \"I.a\")\n#outline(indent: n => n * 7pt)\n"
        "#set outline.entry(fill: repeat[~+~])\n#outline(title: [Again])\n",
        "#set outline.entry(fill: none)\n#set heading(numbering: \"1\")\n#outline(indent: 0pt)\n",
        "#show outline.entry: it => link(it.element.location(), it.indented(it.prefix(), [#it.body() "
        "#box(width: 1fr, repeat[.]) #it.page()]))\n#set heading(numbering: \"1.\")\n#outline()\n",
        "#set heading(numbering: \"1.1\")\n#outline(target: heading.where(level: 2))\n#pagebreak()\n"
        "#outline()\n",
    };
    for (const std::string& outline : outlines) {
        const std::string text = kPreamble + outline + headings;
        const std::string general = compile_test::uncached_dump(text);
        ASSERT_GT(general.size(), 1000u) << outline;
        compile_test::expect_through_single_compile_caches(text, general, outline);
    }
}

// Nested breakable blocks, each opening with a sticky title that reads a
// state, past the page's end: every level is laid out again where its title
// moves on, and replays the records of the levels inside it. The pages and
// messages are those of a compile without caches.
TEST(NaturalBlocks, NestedStickyTitlesReadingAStateGiveTheUncachedPages) {
    std::string text = std::string(kPreamble) +
                       "#let st = state(\"titles\", (:))\n"
                       "#let title() = context { let t = st.get().at(\"k\", default: none); if t != none { t } }\n"
                       "#let c(body) = block(inset: (y: 7pt), stroke: (left: 1pt), "
                       "{ block(sticky: true, title()); body })\n"
                       "#st.update((k: [Note]))\n";
    const int levels = 6;
    for (int i = 0; i < levels; ++i) text += "#c[";
    text += "#lorem(40)";
    for (int i = 0; i < levels; ++i) text += "]";
    text += "\n";
    const std::string general = compile_test::uncached_dump(text);
    ASSERT_GT(general.size(), 1000u);
    compile_test::expect_through_single_compile_caches(text, general, "nested sticky titles");
}

// The same titles failing: each level laid out again delays the error of
// the levels inside it once more. It is reported once, and the records do
// not double with each level (20 levels would otherwise take gigabytes).
TEST(NaturalBlocks, NestedStickyTitlesThatFailReportTheirErrorOnce) {
    std::string text = std::string(kPreamble) +
                       "#let title() = context { 1 / 0 }\n"
                       "#let c(body) = block(inset: (y: 7pt), { block(sticky: true, title()); body })\n";
    for (int i = 0; i < 20; ++i) text += "#c[";
    text += "#lorem(300)";
    for (int i = 0; i < 20; ++i) text += "]";
    text += "\n";
    platform_memo::set_single_compile(true);
    platform_memo::evict(0);
    const compile_test::Outcome out = compile_test::compile_source(text);
    platform_memo::set_single_compile(false);
    ASSERT_TRUE(out.doc.is_err());
    ASSERT_EQ(out.doc.error().size(), 1u);
    EXPECT_EQ(out.doc.error()[0].message.to_string(), "cannot divide by zero");
}

}  // namespace
