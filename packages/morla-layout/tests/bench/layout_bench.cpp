// Layout benchmarks: distribution, memoised relayout, the introspection
// walk, and page runs on the pool (the whole layout and the runs alone).
#include <benchmark/benchmark.h>

#include "flow/flow.hpp"
#include "morla_layout/introspect.hpp"
#include "morla_layout/parallel.hpp"
#include "pages/pages.hpp"
#include "platform_memo/memo.hpp"
#include "test_support.hpp"

namespace {

using namespace layout_test;
using morla_layout::flow::FlowChild;

// The untimed half of a pass rebuilds the whole input and empties the caches; the timed half is
// one compose_flow call over 20000 children.
void BM_Distribute10000Blocks(benchmark::State& state) {
    constexpr std::size_t kBlocks = 10000;
    // Distinct blocks, so that none is a cache hit of another.
    std::vector<Content> elems;
    for (std::size_t i = 0; i < kBlocks; ++i) elems.push_back(fixed_block(20, 1, 1 + i));
    Env env;
    // Each child keeps a pointer to its block. A deque does not move its elements on emplace_back,
    // so those pointers stay valid while the loop appends; a plain vector that grew would leave
    // them dangling.
    std::deque<morla_layout::flow::UnbreakableBlock> blocks;
    std::vector<FlowChild> children;
    std::optional<lib::diag::SourceResult<lib::layout::Fragment>> frags;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous pass's result is destroyed here, with the clock stopped, so freeing its
        // frames is not counted as layout time.
        frags.reset();
        blocks.clear();
        children.clear();
        // Two children per block: the block itself and the 2 pt spacing that follows it.
        children.reserve(kBlocks * 2);
        for (std::size_t i = 0; i < kBlocks; ++i) {
            auto& b = blocks.emplace_back();
            b.elem = &elems[i];
            children.push_back({FlowChild::Kind::Unbreakable, 0, 0.0, {}, &b});
            children.push_back(FlowChild::rel(0.0, Abs::pt(2), 4));
        }
        lib::layout::Regions regions;
        // Tall enough that nothing has to break: even at 20 pt per block and 2 pt per gap, 10000
        // blocks need 220000 pt, far below 1e7.
        regions.size = {Abs::pt(100), Abs::pt(1e7)};
        regions.full = regions.size.y;
        const auto settings = morla_layout::flow::flow_settings(StyleChain(), regions, 1, {},
                                                                morla_layout::flow::FlowKind::BlockFlow);
        // Entries left by the previous pass would otherwise answer for the same blocks. It comes
        // before ResumeTiming so that the eviction itself is not measured.
        platform_memo::evict(0);
        state.ResumeTiming();
        // Emplaced into the optional declared outside the loop, so the result outlives the timed
        // section and is released by the reset at the top of the next pass.
        frags.emplace(morla_layout::flow::compose_flow(env.engine, children, settings, {}, regions));
        benchmark::DoNotOptimize(frags);
    }
    // Counts blocks, not passes, so the reported rate is blocks per second; the spacing children
    // are left out.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlocks));
}
BENCHMARK(BM_Distribute10000Blocks)->Unit(benchmark::kMillisecond);

Content hundred_pages() {
    std::vector<Content> children;
    for (std::size_t i = 0; i < 100; ++i) {
        // The third argument runs from 10 to 309 without repeating, so the 300 blocks differ from
        // one another.
        for (std::size_t j = 0; j < 3; ++j) children.push_back(fixed_block(20, 20, 10 + i * 3 + j));
        // Breaks stand between pages only: 99 of them for 100 pages.
        if (i + 1 < 100) children.push_back(pagebreak());
    }
    return styled(seq(children), page(100, 100, 10));
}

void BM_MemoisedRelayout100Pages(benchmark::State& state) {
    const Content doc = hundred_pages();
    {
        // An untimed first layout fills the caches that the loop then reads. Its Env ends with
        // this scope, so what carries over lives outside the Env. An error raised here, ahead of
        // the loop, keeps the loop from running.
        Env env;
        if (!layout(env, doc).is_ok()) state.SkipWithError("layout failed");
    }
    for (auto _ : state) {
        Env env;
        auto laid = layout(env, doc);
        benchmark::DoNotOptimize(laid);
    }
}
BENCHMARK(BM_MemoisedRelayout100Pages)->Unit(benchmark::kMicrosecond);

void BM_IntrospectWalk100Pages20000Tags(benchmark::State& state) {
    std::vector<morla_layout::pages::Page> pages;
    std::vector<Content> elems;
    for (std::size_t i = 0; i < 10000; ++i) {
        Content c = fixed_block(1, 1);
        // The second half of the hash is i, so no two locations are equal, and the first half is
        // at least 1: element 0 gets {1, 0}, element 1 gets {7920, 1}.
        c.set_location(lib::introspection::location::Location(morla_utils::Hash128{i * 7919 + 1, i}));
        elems.push_back(c);
    }
    for (std::size_t p = 0; p < 100; ++p) {
        lib::layout::frame::Frame f = lib::layout::frame::Frame::hard({Abs::pt(100), Abs::pt(100)});
        // Page p takes elements p * 100 up to p * 100 + 99. With a start and an end tag for each,
        // that is 200 items a page and 20000 in all.
        for (std::size_t i = p * 100; i < (p + 1) * 100; ++i) {
            const auto loc = *elems[i].location();
            // Start tags sit at 0 to 99 pt down the page, in element order.
            f.push_item({Abs::pt(1), Abs::pt(static_cast<double>(i % 100))},
                        lib::layout::frame::FrameItem(lib::introspection::tag::Tag::start_of(elems[i], {})));
            // The end tag carries the location of the start tag just pushed, so each pair closes
            // before the next one opens.
            f.push_item(
                {}, lib::layout::frame::FrameItem(lib::introspection::tag::Tag::end_at(loc, loc.hash(), {})));
        }
        morla_layout::pages::Page page;
        page.frame = std::move(f);
        pages.push_back(std::move(page));
    }
    for (auto _ : state) {
        auto in = morla_layout::introspect::introspect_pages(pages);
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_IntrospectWalk100Pages20000Tags)->Unit(benchmark::kMillisecond);

// 200 pages, each of 400 fixed blocks.
Content two_hundred_pages() {
    std::vector<Content> children;
    for (std::size_t i = 0; i < 200; ++i) {
        // Page i uses the values 100 + i * 400 to 499 + i * 400 (100 to 499, then 500 to 899), so
        // all 80000 blocks differ.
        for (std::size_t j = 0; j < 400; ++j) children.push_back(fixed_block(20, 1, 100 + i * 400 + j));
        if (i + 1 < 200) children.push_back(pagebreak());
    }
    return styled(seq(children), page(100, 10000, 10));
}

// The whole layout: realisation, collection, the runs, finalisation and
// the introspection walk.
void BM_PageRuns200(benchmark::State& state) {
    // With memoisation on, passes after the first could be answered from the cache. This switch
    // and the thread count are process-wide, so both are set back after the loop for the
    // benchmarks that run later.
    platform_memo::set_enabled(false);
    morla_layout::set_layout_threads(static_cast<std::size_t>(state.range(0)));
    const Content doc = two_hundred_pages();
    for (auto _ : state) {
        Env env;
        auto laid = layout(env, doc);
        benchmark::DoNotOptimize(laid);
    }
    morla_layout::set_layout_threads(0);
    platform_memo::set_enabled(true);
}
// Wall time is reported because CPU time of the calling thread would miss work done on the pool,
// and the runs with 1 and 8 threads could not be compared.
BENCHMARK(BM_PageRuns200)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parallel step alone: the runs of page items collected once.
void BM_PageRunStep200(benchmark::State& state) {
    platform_memo::set_enabled(false);
    morla_layout::set_layout_threads(static_cast<std::size_t>(state.range(0)));
    const Content doc = two_hundred_pages();
    Env env;
    lib::model::DocumentInfo info;
    // Declared ahead of the pieces realised with it, so it is destroyed after them.
    lib::realize::RealizeArenas arenas;
    lib::introspection::locator::SiblingLocator root{lib::introspection::locator::Locator()};
    auto realized = test_realize(lib::realize::RealizeMode::document_root(info), env.engine, root, arenas,
                                 doc, StyleChain());
    if (!realized.is_ok()) {
        state.SkipWithError("realisation failed");
        return;
    }
    std::vector<lib::realize::StyledPiece> pieces = std::move(realized).value();
    lib::introspection::locator::SiblingLocator split{lib::introspection::locator::Locator()};
    // Realisation and collection end here, outside the loop; each pass lays out the same items
    // again.
    const auto items = morla_layout::pages::collect_page_items(pieces, split, StyleChain());
    for (auto _ : state) {
        auto runs = morla_layout::pages::layout_page_runs(env.engine, items);
        benchmark::DoNotOptimize(runs);
        // Dropping 200 pages of frames is kept off the clock.
        state.PauseTiming();
        runs.clear();
        state.ResumeTiming();
    }
    morla_layout::set_layout_threads(0);
    platform_memo::set_enabled(true);
}
BENCHMARK(BM_PageRunStep200)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
