// The hot paths of math items: processing a run, reading the math style of a
// chain, and turning a symbol into a glyph.
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_count.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/math/ir/leaves.hpp"
#include "morla_library/math/ir/process.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace ir = morla_library::math::ir;
namespace eq = morla_library::math::equation;

// Items are given the address of this chain, so it has to outlive them; at namespace scope it
// does.
const fnd::styles::StyleChain kRoot;

// Every glyph has the same text, operators included. Only the class differs, and that is what
// processing can tell them apart by.
ir::MathItem glyph(ir::MathClass cls) {
    ir::MathItemProps p;
    p.class_ = cls;
    auto g = std::make_unique<ir::GlyphItem>();
    g->text = fnd::Str("x");
    return ir::MathItem(p, &kRoot, std::move(g));
}

// x + x + …: every pair spaced. The processed items go back into the input
// so that each round processes live items.
void BM_ProcessItems(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<ir::MathItem> items;
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(glyph(i % 2 ? ir::MathClass::Binary : ir::MathClass::Alphabetic));
    std::size_t allocations = 0;
    for (auto _ : state) {
        // The items come back from the last round with their spacing filled in. Clearing both
        // sides gives each round the same unspaced input; the loop itself is inside the timing.
        for (auto& item : items) {
            item.props().left_space = ir::MathItemProps::kNoSpace;
            item.props().right_space = ir::MathItemProps::kNoSpace;
        }
        // The count is read right before and right after processing, so allocations made elsewhere
        // in the round are left out.
        const std::size_t before = bench_allocation_count();
        ir::ProcessedRun run = ir::process_items(std::span<ir::MathItem>(items.data(), items.size()), false);
        allocations += bench_allocation_count() - before;
        // Relies on the run holding an item for each of the n inputs, in the same order. Without
        // this the next round would work on moved-from items.
        for (std::size_t i = 0; i < n; ++i) items[i] = std::move(run.items[i]);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    // Divided by the number of rounds, so the counter shows allocations per processed run, not per
    // item.
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProcessItems)->Name("ProcessItems")->Arg(8)->Arg(64)->Arg(4096);

// A chain of N links of text settings with the math size at the bottom.
void BM_MathStyleFromChain(benchmark::State& state) {
    // Has to be at least 1, as lists[0] and chains.back() are used without a check.
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<fnd::styles::Styles> lists(n);
    std::vector<fnd::styles::StyleChain> chains;
    // Each link points at the one before it inside this vector. Growing it would move the links
    // and leave those pointers dangling, so the full size is reserved first.
    chains.reserve(n);
    // The math settings go only into the first list, the far end from chains.back(). With n = 4, a
    // lookup passes three lists that hold just an overhang setting before it finds them.
    lists[0].push(eq::math_size_property(eq::MathSize::Script));
    lists[0].push(eq::cramped_property(true));
    for (std::size_t i = 1; i < n; ++i) morla_library::text::text_set_overhang_property(lists[i], i % 2 == 0);
    for (std::size_t i = 0; i < n; ++i) chains.emplace_back(lists[i], i ? &chains[i - 1] : nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(eq::math_style_from_chain(chains.back(), ir::MathClass::Binary, {}));
}
BENCHMARK(BM_MathStyleFromChain)->Name("MathStyle/FromChain")->Arg(4)->Arg(32);

// One letter symbol becomes one styled glyph item.
void BM_MathIrSymbol(benchmark::State& state) {
    morla_library::engine::Engine engine;
    morla_library::realize::RealizeArenas arenas;
    ir::MathResolveContext ctx(engine, morla_library::introspection::locator::Locator(), arenas);
    const fnd::content::Content x = fnd::content::content_new(fnd::symbol::SymbolElem{fnd::Str("x")});
    // Symbols are resolved in batches so that the timer is paused once per 256 calls. Reserving
    // room beforehand keeps growth of the item list out of the figure.
    constexpr std::size_t kBatch = 256;
    ctx.items.reserve(kBatch);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBatch; ++i) ir::resolve_symbol(ctx, x, kRoot);
        state.PauseTiming();
        // Emptied outside the timing, so dropping the items is not counted and the list does not
        // grow from round to round.
        ctx.items.clear();
        state.ResumeTiming();
    }
    // The reported time is for a batch of 256, while the item rate counts single symbols.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_MathIrSymbol)->Name("MathIr/Symbol");

}  // namespace
