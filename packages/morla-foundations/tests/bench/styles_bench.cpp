// Field lookups through a chain of 50 style lists: the hot path of layout.
#include <vector>

#include <benchmark/benchmark.h>

// The bench links no test sources: the test element comes in whole.
#include "morla_library/foundations/styles/styles.hpp"
#include "test_elements.cpp"

namespace {

namespace fnd = morla_library::foundations;
using fnd::element::property;
using fnd::styles::Style;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using test_elements::Corners;
using test_elements::ProbeElem;

// 50 lists of 4 entries; the plain field is set only in the oldest list, the
// folding field in every tenth, so both lookups walk the whole chain.
struct Chain {
    std::vector<Styles> lists;
    std::vector<StyleChain> links;
    Chain() {
        lists.reserve(50);
        links.reserve(51);
        links.emplace_back();
        for (int i = 0; i < 50; ++i) {
            Styles s;
            if (i == 0) s.push(Style(property<ProbeElem, 0>(std::int64_t{7})));
            if (i % 10 == 0) s.push(Style(property<ProbeElem, 1>(Corners{i, {}, {}, {}})));
            while (s.size() < 4) s.push(Style(property<ProbeElem, 2>(std::int64_t{i})));
            lists.push_back(std::move(s));
            links.push_back(links.back().chain(lists.back()));
        }
    }
    const StyleChain& top() const { return links.back(); }
};

void BM_PlainFieldLookup(benchmark::State& state) {
    Chain chain;
    ProbeElem e;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnd::element::get_resolved<ProbeElem, 0>(e, chain.top()));
    }
}
BENCHMARK(BM_PlainFieldLookup);

void BM_FoldedFieldLookup(benchmark::State& state) {
    Chain chain;
    ProbeElem e;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnd::element::get_resolved<ProbeElem, 1>(e, chain.top()));
    }
}
BENCHMARK(BM_FoldedFieldLookup);

void BM_NewestFieldLookup(benchmark::State& state) {
    Chain chain;
    ProbeElem e;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnd::element::get_resolved<ProbeElem, 2>(e, chain.top()));
    }
}
BENCHMARK(BM_NewestFieldLookup);

}  // namespace
