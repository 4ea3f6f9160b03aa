// The text readers of layout on a chain of 16 style lists of two entries
// each (a size in em and one other text setting), and the OpenType feature
// list.
// The "allocs" counter is the allocations per iteration.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_count.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace text = morla_library::text;
namespace layout = morla_library::layout;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using text::TextElem;

// Each link is built from its list and a pointer to the link before it, so the objects must not
// move. Holding both through unique_ptr keeps their addresses fixed while the vectors grow. The
// links are declared after the lists and are therefore destroyed before the lists they were built
// from.
struct Chain {
    std::vector<std::unique_ptr<Styles>> lists;
    std::vector<std::unique_ptr<StyleChain>> links;
    Chain() {
        // The null parent makes the link of i = 0 the outermost one, where a look-up that finds
        // nothing further in comes to its end.
        const StyleChain* parent = nullptr;
        for (int i = 0; i < 16; ++i) {
            auto s = std::make_unique<Styles>();
            // Sizes in em at every level, a language and a region further out,
            // strong and emphasis toggles, kerning and ligatures switched.
            text::text_set_size_property(*s, layout::Length::from_em(layout::Em(1.05)));
            // The second entry depends on the level. Levels 0, 4, 10, 12, 14 and 15 fall to the
            // default and get a tracking entry, which lengthens the walk without bearing on most
            // of the readers. The language at level 2 has 13 links in front of it when read from
            // level 15.
            switch (i) {
                case 2:
                    text::text_set_lang_property(*s, text::lang::Lang::from_code("de"));
                    break;
                case 3:
                    text::text_set_region_property(*s, std::optional(fnd::enums::Region{{'C', 'H'}}));
                    break;
                case 1:
                case 9:
                case 13:
                    s->push(text::text_delta_property(text::WeightDelta{100}));
                    break;
                case 5:
                case 11:
                    s->push(text::text_emph_property(text::ItalicToggle{true}));
                    break;
                case 6:
                    text::text_set_kerning_property(*s, false);
                    break;
                case 7:
                    text::text_set_ligatures_property(*s, false);
                    break;
                case 8:
                    text::text_set_features_property(
                        *s, text::FontFeatures{text::Feature{text::font::font_tag("smcp"), 1}});
                    break;
                default:
                    text::text_set_tracking_property(*s, layout::Length());
                    break;
            }
            lists.push_back(std::move(s));
            links.push_back(std::make_unique<StyleChain>(*lists.back(), parent));
            parent = links.back().get();
        }
    }
    // The innermost link, that of i = 15, from which the readers see the whole chain.
    const StyleChain& top() const { return *links.back(); }
};

// The chain is built on the first call and shared by the benchmarks of this file, which read it
// through const references.
const Chain& chain() {
    static const Chain c;
    return c;
}

template <class F>
void run(benchmark::State& state, F&& f) {
    const StyleChain& c = chain().top();
    // Taken after chain() has returned, so that building the lists and links in the first
    // benchmark does not count as allocations of the reader.
    const std::size_t before = bench_allocation_count();
    for (auto _ : state) benchmark::DoNotOptimize(f(c));
    // kAvgIterations divides the total by the iteration count: 3000 allocations over 1000
    // iterations show as 3.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench_allocation_count() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_TextSize(benchmark::State& state) {
    run(state, [](const StyleChain& c) { return text::effective_font_size(c); });
}
BENCHMARK(BM_TextSize);

void BM_FontVariant(benchmark::State& state) {
    run(state, [](const StyleChain& c) { return text::font_variant_from_styles(c); });
}
BENCHMARK(BM_FontVariant);

void BM_Locale(benchmark::State& state) {
    run(state, [](const StyleChain& c) { return text::locale_from_styles(c); });
}
BENCHMARK(BM_Locale);

void BM_Direction(benchmark::State& state) {
    run(state, [](const StyleChain& c) { return text::text_dir_resolve(layout::HAlignment::Start, c); });
}
BENCHMARK(BM_Direction);

void BM_FeatureList(benchmark::State& state) {
    // Only the count leaves the lambda, so a list returned by value is freed inside the timed
    // iteration.
    run(state, [](const StyleChain& c) { return text::font_features_from_styles(c).size(); });
}
BENCHMARK(BM_FeatureList);

}  // namespace
