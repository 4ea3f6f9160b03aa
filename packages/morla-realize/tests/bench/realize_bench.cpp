// Realisation of flat documents: plain, under many show rules that never
// match, and with thousands of regex matches in one paragraph. Each reports
// pieces per second and the allocations per piece.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_realize/realize.hpp"

namespace {
// Measures how much time and how many heap allocations realising a flat document takes. The
// replaced global allocation operators count into one process-wide counter, and `run` reads it
// before and after each realisation call. Each benchmark builds its document once, outside the
// timed loop, and hands it to `run` with its piece count. The counter is atomic because
// allocations may come from more than one thread, and relaxed order is enough since it guards no
// other data.
std::atomic<std::uint64_t> g_allocations{0};
}

// The default array form of `new` calls this one, so array allocations are counted too. A request
// for zero bytes asks `malloc` for one, because `malloc(0)` may return null, which would be taken
// here for a lack of memory.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replaced operators pair malloc with free; GCC cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
using fnd::content::Content;
using fnd::styles::StyleChain;

// `pieces` pieces: words and spaces in turn.
Content flat(std::size_t pieces, std::string_view word) {
    morla_utils::CowVec<Content> items;
    const Content w = fnd::content::content_new(lib::text::TextElem{morla_utils::CompactStr(word)});
    const Content sp = fnd::content::content_new(lib::text::SpaceElem{});
    // Even positions take the word and odd ones the space: four pieces are word, space, word,
    // space. Every item is a copy of one of the two elements made above.
    for (std::size_t i = 0; i < pieces; ++i) items.push_back(i % 2 ? sp : Content(w));
    return fnd::content::sequence_new(std::move(items));
}

fnd::styles::Style rule(fnd::selector::Selector selector, Content output) {
    return fnd::styles::Style(fnd::styles::Recipe{fnd::selector::selector_value(std::move(selector)),
                                                  fnd::styles::Transformation(std::move(output)),
                                                  {},
                                                  false});
}

// `pieces` must be the count `doc` was built with, since both reported rates divide by it and
// nothing here checks it.
void run(benchmark::State& state, const Content& doc, std::size_t pieces) {
    lib::engine::Routines routines;
    morla_realize::install_realize(routines);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // Everything from here to the call is made anew in each iteration, so one realisation's
        // arenas, locator and warnings do not reach the next. Making and dropping them is part of
        // the measured time.
        lib::diag::Sink sink;
        lib::engine::Route route;
        lib::engine::Engine engine;
        engine.routines = &routines;
        engine.sink = sink;
        engine.route = route;
        lib::introspection::locator::SiblingLocator locator{lib::introspection::locator::Locator()};
        lib::realize::RealizeArenas arenas;
        lib::model::DocumentInfo info;
        // Read after the set-up and again right after the call, so the allocations of the engine,
        // locator and arenas being set up stay out of the count.
        const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
        auto out = routines.realize(lib::realize::RealizeMode::document_root(info), engine, locator, arenas,
                                    doc, StyleChain());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        if (out.is_err()) state.SkipWithError("realisation failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pieces));
    // An average over all iterations: 500,000 allocations in 10 iterations of 100,000 pieces give
    // 0.5. Costs paid once per call are spread over the pieces, so they weigh more in the smaller
    // documents.
    state.counters["allocs_per_piece"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * pieces);
}

void BM_RealizeFlat(benchmark::State& state) {
    const std::size_t n = 100000;
    const Content doc = flat(n, "word");
    run(state, doc, n);
}
BENCHMARK(BM_RealizeFlat)->Unit(benchmark::kMillisecond);

void BM_RealizeFlatUnderShowRules(benchmark::State& state) {
    const std::size_t n = 100000;
    fnd::styles::Styles rules;
    const Content out = fnd::content::content_new(lib::text::TextElem{morla_utils::CompactStr("x")});
    // The document holds text and spaces but no heading, so none of the 50 rules applies and the
    // extra time over the plain benchmark is the price of ruling them out.
    for (int i = 0; i < 50; ++i)
        rules.push(
            rule(fnd::selector::Selector::elem(fnd::content::element_of<lib::model::heading::HeadingElem>()),
                 out));
    // The rules sit on the document's content, as `run` starts from an empty chain; the walk meets
    // them on entering the styled content.
    const Content doc = fnd::styles::content_styled_with_map(flat(n, "word"), std::move(rules));
    run(state, doc, n);
}
BENCHMARK(BM_RealizeFlatUnderShowRules)->Unit(benchmark::kMillisecond);

// 2,000 matches of one regex rule in one paragraph of 4,000 pieces.
void BM_RealizeRegexMatches(benchmark::State& state) {
    // The argument counts pieces, not matches: every second piece is an "x", so 16,000 pieces give
    // 8,000 matches.
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    auto regex = fnd::str::Regex::compile("x");
    const Content out = fnd::content::content_new(lib::text::TextElem{morla_utils::CompactStr("y")});
    // The replacement "y" does not match the pattern "x", so the rule's own output gives it
    // nothing more to replace.
    const Content doc = fnd::styles::content_styled_with_map(
        flat(n, "x"), fnd::styles::styles_from_one(rule(fnd::selector::Selector::regex(regex.value()), out)));
    run(state, doc, n);
}
// The sizes are four times apart: a time that grows by much more than four shows a cost per match
// that rises with the paragraph's length.
BENCHMARK(BM_RealizeRegexMatches)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
