// The introspector's hot paths: a first and a cached query over 100,000
// elements, counting before a place, the query cache from many threads, and
// a pass of 1,000 counter reads over 1,000 headings.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/text.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace intro = morla_library::introspection::introspector;
namespace num = morla_library::model::numbering;
using fnd::content::Content;
using fnd::selector::Selector;
using morla_library::introspection::location::Location;

Location loc(std::uint64_t n) { return Location(morla_utils::Hash128{n, n * 31 + 7}); }

Content heading(std::uint64_t id) {
    morla_library::model::heading::HeadingElem h;
    h.numbering = std::optional<num::Numbering>(num::Numbering(num::numbering_pattern_parse("1.1").value()));
    h.body = morla_library::text::text_elem_from_str(fnd::Str("Heading"));
    Content c = fnd::content::content_new(std::move(h));
    c.set_location(loc(id));
    return c;
}

Content strong(std::uint64_t id) {
    Content c = fnd::content::content_new(morla_library::model::strong::StrongElem{
        std::nullopt, morla_library::text::text_elem_from_str(fnd::Str("s"))});
    c.set_location(loc(id));
    return c;
}

Selector headings() {
    return Selector::elem(fnd::content::element_of<morla_library::model::heading::HeadingElem>());
}

// n elements, one in every `every` a heading, the rest strong text.
std::unique_ptr<intro::PagedIntrospector> document(std::size_t n, std::size_t every) {
    intro::PagedIntrospectorInput in;
    in.elements.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        intro::PagedPosition pos;
        pos.page = 1 + i / 50;
        in.elements.push_back(
            intro::PagedElement{i % every == 0 ? heading(i) : strong(i), pos, 0, std::nullopt, std::nullopt});
    }
    in.page_count = 1 + n / 50;
    return std::make_unique<intro::PagedIntrospector>(std::move(in));
}

void BM_QueryFirst(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = document(n, 10);
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc->query(headings()).size());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueryFirst)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QueryCached(benchmark::State& state) {
    const auto doc = document(100000, 10);
    const Selector s = headings();
    doc->query(s);
    for (auto _ : state) benchmark::DoNotOptimize(doc->query(s).size());
}
BENCHMARK(BM_QueryCached);

void BM_QueryCountBefore(benchmark::State& state) {
    const auto doc = document(100000, 10);
    const Selector s = headings();
    std::uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc->query_count_before(s, loc(i)));
        i = (i + 7919) % 100000;
    }
}
BENCHMARK(BM_QueryCountBefore);

// Cached queries from several threads, each cycling through 64 questions of
// its own (parallel page runs mostly ask about their own elements), or all
// through the same 64: the throughput should grow with the threads.
const intro::PagedIntrospector& shared_doc() {
    static const auto doc = document(10000, 10);
    return *doc;
}

void BM_QueryCacheThreads(benchmark::State& state) {
    const intro::PagedIntrospector& doc = shared_doc();
    const std::uint64_t base = state.range(0) ? 0 : 64 * static_cast<std::uint64_t>(state.thread_index());
    std::vector<Selector> questions;
    for (std::uint64_t i = 0; i < 64; ++i) questions.push_back(Selector::location(loc((base + i) * 13)));
    for (const Selector& s : questions) doc.query(s);
    std::size_t k = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.query(questions[k % questions.size()]).size());
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryCacheThreads)->ArgName("shared")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

// One layout pass that reads the heading counter at each of 1,000 headings,
// against a new introspector of an unchanged document, with the pass's
// reads recorded.
void BM_CounterReadsPass(benchmark::State& state) {
    const auto key = morla_library::introspection::counter::CounterKey::selector(headings());
    platform_memo::evict(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = document(1000, 1);
        morla_library::diag::Sink sink;
        platform_memo::Recorder<intro::Introspector> reads;
        morla_library::engine::Engine engine;
        engine.introspector = reads.attach(morla_library::engine::TrackedIntrospector(*doc));
        engine.sink = &sink;
        state.ResumeTiming();
        for (std::uint64_t i = 0; i < 1000; ++i) {
            benchmark::DoNotOptimize(morla_library::introspection::counter::counter_at_recorded(
                engine, key, loc(i), morla_syntax::Span()));
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CounterReadsPass)->Unit(benchmark::kMillisecond);

}  // namespace
