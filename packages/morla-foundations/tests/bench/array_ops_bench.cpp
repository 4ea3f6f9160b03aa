// Array methods that call functions: the cost per item of a callback, with
// unshared (moved) and shared (cloned) receivers.
#include <benchmark/benchmark.h>

#include "morla_library/foundations/collections/array_ops.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"

namespace {

using namespace morla_library::foundations;
using morla_library::diag::SourceResult;
using morla_library::engine::Engine;

// Hands its argument back unchanged, so the time measured is that of the call itself: building the
// arguments, casting one and checking that none is left.
SourceResult<Value> identity(Engine&, const context::Context&, args::Args& a) {
    MORLA_TRY_ASSIGN(Value v, args::expect_positional<args::AnyValueCast>(a, "value"));
    MORLA_TRY(a.finish());
    return v;
}
const native::NativeFuncRecord kIdentity = {.call = &identity, .name = "identity"};

// The texts are too long to be stored inline, so cloning an item and moving it are different work.
// The room is reserved up front, which keeps array growth out of the setup.
Array strings(std::size_t n) {
    Array out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(Value::from_str("a string longer than fifteen bytes"));
    return out;
}

void BM_MapUnshared(benchmark::State& state) {
    Engine engine;
    context::Context ctx;
    const Func f = Func::native(kIdentity);
    for (auto _ : state) {
        // The map consumes its receiver, so every pass needs a new array; it is built with the
        // clock stopped.
        state.PauseTiming();
        Array a = strings(static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(array::map_impl(std::move(a), f, engine, ctx));
    }
    // Reported as items per second, which makes runs of different lengths comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapUnshared)->Arg(1000);

void BM_MapShared(benchmark::State& state) {
    Engine engine;
    context::Context ctx;
    const Func f = Func::native(kIdentity);
    // The array keeps its owner here for the whole run, so one array serves every pass and its
    // items cannot be moved out.
    const Array a = strings(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(array::map_impl(a, f, engine, ctx));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapShared)->Arg(1000);

// Builds the integers from 0 up to but not including the argument, with no callback.
void BM_Range(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(array::range_impl(0, state.range(0), 1, false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Range)->Arg(10000);

}  // namespace
