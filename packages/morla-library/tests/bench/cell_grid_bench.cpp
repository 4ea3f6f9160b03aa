// Placing the cells of a 100 × 100 grid and assembling its cell grid: the
// part of grid resolution that grows with the number of cells.
#include <vector>

#include <benchmark/benchmark.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/grid/cell_grid.hpp"
#include "morla_library/layout/grid/resolve.hpp"
#include "native_test_support.hpp"

namespace {

namespace lg = morla_library::layout::grid;
namespace layout = morla_library::layout;

morla_library::diag::HintedResult<lg::Cell> default_cell(std::size_t, std::size_t) { return lg::Cell{}; }

// `spans`: every tenth cell spans two rows, so the cursor skips merged
// positions; a header row on top.
void resolve(benchmark::State& state, bool spans) {
    constexpr std::size_t n = 100;
    const std::vector<layout::Sizing> cols(n, layout::Sizing::auto_());
    for (auto _ : state) {
        lg::CellGridBuilder b(n, n * n);
        (void)b.open_group(lg::RowGroupKind::Header, true, 1);
        for (std::size_t i = 0; i < n; ++i) {
            auto at = b.position({});
            (void)b.store(at.value(), {}, lg::Cell{});
        }
        (void)b.close_group(default_cell);
        for (std::size_t i = 0; i < n * (n - 1); ++i) {
            const lg::CellRequest req{{}, {}, 1, spans && i % 10 == 0 && i < n * (n - 3) ? 2u : 1u};
            auto at = b.position(req);
            if (at.is_err()) state.SkipWithError("placement failed");
            (void)b.store(at.value(), req, lg::Cell{});
        }
        auto entries = b.complete(0, default_cell);
        lg::CellGrid g = lg::assemble_cell_grid(cols, {}, {}, {}, {}, {}, std::move(b.headers()),
                                                std::nullopt, std::move(entries).value());
        benchmark::DoNotOptimize(g.entries.data());
    }
}

void BM_CellGrid100x100(benchmark::State& state) { resolve(state, false); }
void BM_CellGrid100x100Spans(benchmark::State& state) { resolve(state, true); }

namespace fnd = morla_library::foundations;

// A fill function of the column and row: a checkerboard of red and none.
morla_library::diag::SourceResult<fnd::Value> checker_call(morla_library::engine::Engine&,
                                                           const fnd::context::Context&, fnd::args::Args& a) {
    MORLA_TRY_ASSIGN(std::int64_t x, fnd::args::expect_positional<fnd::args::IntCast>(a, "x"));
    MORLA_TRY_ASSIGN(std::int64_t y, fnd::args::expect_positional<fnd::args::IntCast>(a, "y"));
    MORLA_TRY(a.finish());
    if ((x + y) % 2 == 0) return fnd::Value::none();
    return fnd::Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
}
const fnd::native::NativeFuncRecord kChecker = {.call = &checker_call, .name = "checker"};

// A grid element of 100 columns and 10,000 text children, resolved whole;
// `fill_function`: its fill is a function of the position.
void resolve_element(benchmark::State& state, bool fill_function) {
    native_test::ArgsBuilder args;
    args.named("columns", native_test::I(100));
    if (fill_function) args.named("fill", fnd::Value::from_func(fnd::func::Func::native(kChecker)));
    for (int i = 0; i < 100 * 100; ++i) args.pos(native_test::S("a"));
    const fnd::content::Content g =
        element_test::call(fnd::content::element_of<lg::GridElem>(), std::move(args)).value();
    element_test::TestEngine t;
    const fnd::styles::StyleChain none;
    for (auto _ : state) {
        auto r = lg::grid_to_cellgrid(g.as<lg::GridElem>(), g.span(), t.engine, none);
        if (r.is_err()) state.SkipWithError("resolution failed");
        benchmark::DoNotOptimize(r);
    }
}

void BM_GridToCellGrid100x100(benchmark::State& state) { resolve_element(state, false); }

// Preparing a grid that nobody else holds, as a layouter gets it: its cells
// take their look in place instead of being copied. The grids are built
// and dropped outside the timing.
void BM_PrepareGrid100x100(benchmark::State& state) {
    element_test::TestEngine t;
    const fnd::styles::StyleChain none;
    std::vector<fnd::content::Content> done;
    for (auto _ : state) {
        state.PauseTiming();
        done.clear();
        native_test::ArgsBuilder args;
        args.named("columns", native_test::I(100));
        for (int i = 0; i < 100 * 100; ++i) args.pos(native_test::S("a"));
        fnd::content::Content g =
            element_test::call(fnd::content::element_of<lg::GridElem>(), std::move(args)).value();
        state.ResumeTiming();
        if (lg::prepare_grid(g, t.engine, none).is_err()) state.SkipWithError("resolution failed");
        state.PauseTiming();
        done.push_back(std::move(g));
        state.ResumeTiming();
    }
}
void BM_GridToCellGrid100x100FillFunction(benchmark::State& state) { resolve_element(state, true); }

BENCHMARK(BM_CellGrid100x100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridToCellGrid100x100FillFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridToCellGrid100x100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareGrid100x100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellGrid100x100Spans)->Unit(benchmark::kMicrosecond);

}  // namespace
