// Resolving equation bodies into math items end to end, through math-mode
// realisation: a long flat formula and an aligned block.
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/engine.hpp"
#include "morla_library/foundations/content_elems.hpp"
#include "morla_library/foundations/symbol_elem.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/space.hpp"
#include "morla_realize/realize.hpp"

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
using fnd::content::Content;

Content sym(const char* s) { return fnd::content::content_new(fnd::symbol::SymbolElem{fnd::Str(s)}); }

Content equation_of(morla_utils::CowVec<Content> body) {
    lib::math::equation::EquationElem eq;
    eq.body = fnd::content::sequence_new(std::move(body));
    return fnd::content::content_new(std::move(eq));
}

void resolve(benchmark::State& state, const Content& eq, std::size_t items) {
    lib::engine::Routines routines;
    morla_realize::install_realize(routines);
    lib::diag::Sink sink;
    lib::engine::Route route;
    lib::engine::Engine engine;
    engine.routines = &routines;
    engine.sink = sink;
    engine.route = route;
    for (auto _ : state) {
        lib::realize::RealizeArenas arenas;
        auto item = lib::math::ir::create_math_ir(eq, engine, lib::introspection::locator::Locator(), arenas,
                                                  fnd::styles::StyleChain());
        if (item.is_err()) state.SkipWithError("resolution failed");
        benchmark::DoNotOptimize(item);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}

// x + y - z … with spaces between: symbols, spaces and spacing decisions.
void BM_MathIrFlat(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const char* kSymbols[] = {"x", "+", "y", "=", "2"};
    morla_utils::CowVec<Content> body;
    for (std::size_t i = 0; i < n; ++i) {
        body.push_back(sym(kSymbols[i % 5]));
        if (i % 2) body.push_back(fnd::content::content_new(lib::text::SpaceElem{}));
    }
    resolve(state, equation_of(std::move(body)), n);
}
BENCHMARK(BM_MathIrFlat)->Name("MathIr/Flat")->Arg(10000)->Unit(benchmark::kMillisecond);

// Rows of four cells: x &= y + 1 & z &= w \ …
void BM_MathIrAligned(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto cols = static_cast<std::size_t>(state.range(1));
    morla_utils::CowVec<Content> body;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            if (c) body.push_back(lib::math::align_point_content());
            body.push_back(sym(c % 2 ? "=" : "x"));
            body.push_back(sym("y"));
            body.push_back(sym("+"));
            body.push_back(sym("1"));
        }
        if (r + 1 < rows) body.push_back(fnd::content::content_new(lib::text::LinebreakElem{}));
    }
    resolve(state, equation_of(std::move(body)), rows * cols * 4);
}
BENCHMARK(BM_MathIrAligned)->Name("MathIr/Aligned")->Args({200, 4})->Unit(benchmark::kMillisecond);

}  // namespace
