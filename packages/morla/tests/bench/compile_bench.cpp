// The compile loop over a document of 1,000 headings whose every heading
// reads its number: two passes, with the reads recorded and checked.
#include <memory>

#include <benchmark/benchmark.h>

#include "morla/compile.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/text/text.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace intro = morla_library::introspection::introspector;
namespace num = morla_library::model::numbering;
using morla_library::introspection::location::Location;

Location loc(std::uint64_t n) { return Location(morla_utils::Hash128{n, n * 31 + 7}); }

std::shared_ptr<const intro::Introspector> headings(std::size_t n) {
    intro::PagedIntrospectorInput in;
    for (std::size_t i = 0; i < n; ++i) {
        morla_library::model::heading::HeadingElem h;
        h.numbering =
            std::optional<num::Numbering>(num::Numbering(num::numbering_pattern_parse("1.1").value()));
        h.body = morla_library::text::text_elem_from_str(fnd::Str("Heading"));
        fnd::content::Content c = fnd::content::content_new(std::move(h));
        c.set_location(loc(i));
        intro::PagedPosition pos;
        pos.page = 1 + i / 20;
        in.elements.push_back(intro::PagedElement{std::move(c), pos, 0, std::nullopt, std::nullopt});
    }
    in.page_count = 1 + n / 20;
    return std::make_shared<intro::PagedIntrospector>(std::move(in));
}

void BM_CompileLoopCounterReads(benchmark::State& state) {
    const auto key =
        morla_library::introspection::counter::CounterKey::selector(fnd::selector::Selector::elem(
            fnd::content::element_of<morla_library::model::heading::HeadingElem>()));
    platform_memo::evict(0);
    for (auto _ : state) {
        morla_library::diag::Sink sink;
        morla_library::engine::Engine base;
        auto passes = morla::compile_loop(
            base, sink,
            [&](morla_library::engine::Engine& e)
                -> morla_library::diag::SourceResult<std::shared_ptr<const intro::Introspector>> {
                for (std::uint64_t i = 0; i < 1000; ++i) {
                    benchmark::DoNotOptimize(morla_library::introspection::counter::counter_at_recorded(
                        e, key, loc(i), morla_syntax::Span()));
                }
                return headings(1000);
            });
        benchmark::DoNotOptimize(passes);
    }
}
BENCHMARK(BM_CompileLoopCounterReads)->Unit(benchmark::kMillisecond);

}  // namespace
