// Page runs on the pool, the page limit, and the introspection walk.
#include <chrono>

#include <gtest/gtest.h>

#include "morla_layout/dump.hpp"
#include "morla_layout/introspect.hpp"
#include "morla_layout/limits.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "pages/pages.hpp"
#include "platform_memo/memo.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

// The breaks stand only between blocks, so n blocks give n page runs with no empty run at the end.
// The widths cycle from 10 to 16, and neighbouring pages therefore differ: runs put together in
// the wrong order would change the dump.
Content many_runs(std::size_t n) {
    std::vector<Content> children;
    for (std::size_t i = 0; i < n; ++i) {
        children.push_back(fixed_block(10 + static_cast<double>(i % 7), 20, 1000 + i));
        if (i + 1 < n) children.push_back(pagebreak());
    }
    return styled(seq(children), page(100, 100, 10));
}

TEST(PageRuns, ParallelRunsGiveTheSequentialDump) {
    // With memoization on, the second layout could be answered from results of the first, and the
    // comparison would say nothing about threads.
    platform_memo::set_enabled(false);
    const Content doc = many_runs(200);
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        // The first round uses one thread and serves as the reference for the round with eight.
        morla_layout::set_layout_threads(i == 0 ? 1 : 8);
        Env env;
        auto laid = layout(env, doc);
        ASSERT_TRUE(laid.is_ok());
        ASSERT_EQ(laid->pages.size(), 200u);
        dumps[i] = morla_layout::dump_document(*laid);
    }
    morla_layout::set_layout_threads(0);
    platform_memo::set_enabled(true);
    EXPECT_EQ(dumps[0], dumps[1]);
}

// A place element with auto alignment that doesn't float is an error. Only the runs for i = 2 and
// i = 3 contain one, and the later run may well finish first on the pool. The reported span must
// still be that of i = 2, whose low part is 10 + 2 = 12.
TEST(PageRuns, FailingRunsReportTheFirstInDocumentOrder) {
    std::vector<Content> children;
    for (int i = 0; i < 4; ++i) {
        lib::layout::place::PlaceElem p;
        p.alignment = Smart<lib::layout::Alignment>::auto_();
        p.body = fixed_block(5, 5);
        Content c = lib::foundations::content::content_new(std::move(p));
        c.set_span(morla_syntax::Span((std::uint64_t(1) << 48) | static_cast<std::uint64_t>(10 + i)));
        children.push_back(i >= 2 ? c : fixed_block(5, 5));
        children.push_back(pagebreak());
    }
    Env env;
    auto laid = layout(env, seq(children));
    ASSERT_TRUE(laid.is_err());
    EXPECT_EQ(laid.error()[0].span.span.raw(), (std::uint64_t(1) << 48) | 12u);
}

TEST(PageRuns, HugeBreakableBlockStopsAtThePageLimit) {
    Env env;
    const auto start = std::chrono::steady_clock::now();
    // The page body is 80 pt high, so a block of 1e9 pt would need 12.5 million pages. Layout has
    // to give up at the limit instead of producing them all, which the time bound below also
    // checks.
    auto laid =
        layout(env, styled(block({.height = lib::layout::Sizing::rel(rel_pt(1e9))}), page(100, 100, 10)));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(laid.is_err());
    EXPECT_EQ(first_message(laid.error()), morla_layout::too_many_pages_message());
    EXPECT_LT(secs, 20.0);
    // Just under the limit it is laid out, page by page.
    Env below;
    // The height is 80 × 2000 = 160,000 pt, which fills exactly 2000 page bodies with nothing left
    // over.
    auto fits = layout(
        below, styled(block({.height = lib::layout::Sizing::rel(rel_pt(80.0 * 2000))}), page(100, 100, 10)));
    ASSERT_TRUE(fits.is_ok());
    EXPECT_EQ(fits->pages.size(), 2000u);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST(Hostile, DeepNestingStopsAtTheLayoutDepth) {
    Content c = fixed_block(5, 5);
    // Each round wraps the previous content in a new block, so the nesting is 300 deep and must
    // end in an error, not in an exhausted stack.
    for (int i = 0; i < 300; ++i) c = block({.body = c}, 5000 + static_cast<std::uint64_t>(i));
    Env env;
    auto laid = layout(env, c);
    ASSERT_TRUE(laid.is_err());
    EXPECT_EQ(first_message(laid.error()), "maximum layout depth exceeded");
    // Within the limit it lays out.
    Content shallow = fixed_block(5, 5);
    for (int i = 0; i < 60; ++i) shallow = block({.body = shallow}, 9000 + static_cast<std::uint64_t>(i));
    Env ok;
    EXPECT_TRUE(layout(ok, shallow).is_ok());
}

TEST(Hostile, ManyBlocksAndSharedContent) {
    // One block shared by 20,000 places, over many pages.
    const Content shared = fixed_block(10, 10, 77);
    std::vector<Content> children(20000, shared);
    Env env;
    auto laid = layout(env, styled(seq(children), page(100, 100, 10)));
    ASSERT_TRUE(laid.is_ok());
    // Four blocks take 40 of the 80 pt, and the spacing between them leaves no room for a fifth.
    // The last term rounds up for a partly filled page; here it is 0, which gives 5000 pages.
    EXPECT_EQ(laid->pages.size(), 20000u / 4 + (20000 % 4 ? 1 : 0));
}

// Start tags left open before page breaks move behind them, the tags closed
// there stay before them, each in its order; a run already in that order
// (the many tags at a document's end) stays as it is.
TEST(PageItems, UnterminatedTagsMoveBehindTheBreaks) {
    using lib::introspection::tag::Tag;
    using lib::introspection::tag::TagElem;
    namespace fc = lib::foundations::content;
    // The location depends only on n, so separate calls for "n+" and "n-" give equal locations,
    // and that is what pairs an end tag with its start.
    const auto located = [](std::uint64_t n) {
        Content c = fc::content_new(lib::text::TextElem{morla_utils::CompactStr("e")});
        c.set_location(lib::introspection::location::Location(morla_utils::Hash128{n, 1}));
        return c;
    };
    // "n+" opens element n, "n-" closes it, "|" is a page break, "x" other
    // content.
    const auto piece = [&](const std::string& s) {
        if (s == "|") return fc::content_new(lib::layout::PagebreakElem{});
        if (s == "x") return fc::content_new(lib::text::TextElem{morla_utils::CompactStr("x")});
        const std::uint64_t n = std::stoull(s.substr(0, s.size() - 1));
        const Content e = located(n);
        const Tag t = s.back() == '+' ? Tag::start_of(e, {}) : Tag::end_at(*e.location(), {}, {});
        return fc::content_new(TagElem{t});
    };
    struct Case {
        std::vector<std::string> in;
        std::size_t mid;  // the first break, or the end
        std::vector<std::string> out;
        // The expected return value is the index of the first break after the move, or the list's
        // length when there is no break.
        std::size_t end;
    };
    // In the first case element 2 is still open at the break, so "2+" moves behind it; "1-" slides
    // from index 3 to 2 and the break lands on 3. In the second, "1+" passes both breaks in a row.
    // In the fourth, "1-" has no start in the list and stays in front.
    std::vector<Case> cases = {
        {{"x", "1+", "2+", "1-", "|", "x"}, 4, {"x", "1+", "1-", "|", "2+", "x"}, 3},
        {{"1+", "|", "|", "x"}, 1, {"|", "|", "1+", "x"}, 0},
        {{"x", "1+", "1-", "|"}, 3, {"x", "1+", "1-", "|"}, 3},
        {{"2+", "1-", "3+", "2-", "|"}, 4, {"2+", "1-", "2-", "|", "3+"}, 3},
        {{"x", "x"}, 2, {"x", "x"}, 2},
    };
    // A long list's tags at the end of a document, all closed there.
    Case tail{{"x"}, 0, {"x"}, 0};
    // This adds 10,000 tags in closed pairs, so nothing may move and the output equals the input.
    for (int i = 0; i < 5000; ++i) {
        for (const char* sign : {"+", "-"}) tail.in.push_back(std::to_string(i + 10) + sign);
    }
    tail.out = tail.in;
    tail.mid = tail.end = tail.in.size();
    cases.push_back(tail);
    for (const Case& c : cases) {
        // All contents are stored before any piece takes an address, because a growing vector may
        // move its elements and leave the earlier pointers dangling.
        std::vector<Content> contents;
        for (const std::string& s : c.in) contents.push_back(piece(s));
        std::vector<StyledPiece> pieces;
        const StyleChain none;
        for (const Content& k : contents) pieces.push_back(StyledPiece{&k, &none});
        EXPECT_EQ(morla_layout::pages::migrate_unterminated_tags(pieces, c.mid), c.end) << c.in.size();
        ASSERT_EQ(pieces.size(), c.out.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // The pieces still point into the contents vector, so the pointer difference gives
            // each one's original index. That identifies it by its input string without comparing
            // the content itself.
            const std::size_t from = static_cast<std::size_t>(pieces[i].content - contents.data());
            EXPECT_EQ(c.in[from], c.out[i]) << i;
        }
    }
}

}  // namespace
}  // namespace layout_test
