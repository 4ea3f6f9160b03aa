// Tables laid out from their element: 1,000 and 10,000 rows. The whole
// compile of a table is BM_CompileTable (long_documents_bench.cpp).
#include <string>

#include <benchmark/benchmark.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/grid/layout.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/font/model.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;

using morla_test::FontWorld;

// The table's layout alone, into A4 pages: column sizing, every row, the
// header repeated on every page, lines.
void BM_LayoutTable(benchmark::State& state) {
    namespace table = lib::model::table;
    using lib::layout::Abs;
    const FontWorld world;
    lib::diag::Sink sink;
    lib::engine::Route route;
    lib::engine::Engine engine;
    engine.routines = &morla::system_routines();
    engine.world = lib::engine::TrackedWorld(world);
    engine.introspector =
        lib::engine::TrackedIntrospector(lib::introspection::introspector::empty_introspector());
    engine.sink = lib::engine::TrackedSink(sink);
    engine.route = lib::engine::TrackedRoute(route);
    lib::foundations::styles::Styles styles;
    lib::text::text_set_font_property(
        styles, lib::text::FontList{lib::text::font::font_family_from_name("Source Serif 4")});
    const lib::foundations::styles::StyleChain chain(styles, nullptr);

    auto cell = [](std::string text) {
        table::TableCell c;
        c.body = lib::text::text_elem_from_str(lib::foundations::Str(text));
        return lib::foundations::content::content_new(std::move(c));
    };
    table::TableElem t;
    t.columns = lib::layout::TrackSizings::autos(6);
    table::TableHeader header;
    for (const char* h : {"No", "Name", "Qty", "Price", "Total", "Note"}) header.children.push_back(cell(h));
    t.children.push_back(lib::foundations::content::content_new(std::move(header)));
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i);
        for (std::string text : {n, "Item " + n, std::to_string(i % 17), std::to_string(i * 3 % 101) + ".50",
                                 std::to_string(i * 7), std::string(i % 3 ? "a longer note" : "")})
            t.children.push_back(cell(text));
    }
    lib::foundations::content::Content elem = lib::foundations::content::content_new(std::move(t));
    if (table::prepare_table(elem, engine, chain).is_err()) state.SkipWithError("the table did not resolve");
    const Abs width = Abs::pt(595.28 - 2 * 70.87);
    const Abs height = Abs::pt(841.89 - 2 * 70.87);
    std::optional<lib::diag::SourceResult<lib::layout::Fragment>> frags;
    for (auto _ : state) {
        // The previous layout and the caches are dropped untimed.
        state.PauseTiming();
        frags.reset();
        platform_memo::evict(0);
        state.ResumeTiming();
        const lib::layout::Regions regions{{width, height}, height, {}, height, {true, false}};
        frags.emplace(morla_layout::grid::layout_table(elem, engine, {}, chain, regions));
        if (frags->is_err()) state.SkipWithError("the table did not lay out");
        benchmark::DoNotOptimize(frags);
    }
}
BENCHMARK(BM_LayoutTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
