// Page runs on the pool, the page limit, and the introspection walk.
#include <chrono>

#include <gtest/gtest.h>

#include "morla_layout/dump.hpp"
#include "morla_layout/introspect.hpp"
#include "morla_layout/limits.hpp"
#include "morla_layout/parallel.hpp"
#include "platform_memo/memo.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

Content many_runs(std::size_t n) {
    std::vector<Content> children;
    for (std::size_t i = 0; i < n; ++i) {
        children.push_back(fixed_block(10 + static_cast<double>(i % 7), 20, 1000 + i));
        if (i + 1 < n) children.push_back(pagebreak());
    }
    return styled(seq(children), page(100, 100, 10));
}

TEST(PageRuns, ParallelRunsGiveTheSequentialDump) {
    platform_memo::set_enabled(false);
    const Content doc = many_runs(200);
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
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
    auto laid =
        layout(env, styled(block({.height = lib::layout::Sizing::rel(rel_pt(1e9))}), page(100, 100, 10)));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(laid.is_err());
    EXPECT_EQ(first_message(laid.error()), morla_layout::too_many_pages_message());
    EXPECT_LT(secs, 20.0);
    // Just under the limit it is laid out, page by page.
    Env below;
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
    EXPECT_EQ(laid->pages.size(), 20000u / 4 + (20000 % 4 ? 1 : 0));
}

}  // namespace
}  // namespace layout_test
