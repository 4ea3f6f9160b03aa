// Evaluation speed: a tight loop, recursive closure calls (memoised and
// not), a closure called once per item, and building a string and an array
// element by element.
#include <string>

#include <benchmark/benchmark.h>

#include "morla_eval/foundations_library.hpp"
#include "morla_eval/lib.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "platform_memo/memo.hpp"
#include "no_files_world.hpp"

namespace {

using test_world::NoFiles;

// Each run evaluates afresh: the caches are emptied first.
void run(benchmark::State& state, const std::string& code) {
    const NoFiles world;
    const morla_library::engine::Route root;
    for (auto _ : state) {
        state.PauseTiming();
        platform_memo::evict(0);
        state.ResumeTiming();
        morla_library::diag::Sink sink;
        auto result = morla_eval::eval_string(world, morla_eval::foundations_library(), sink, nullptr,
                                              morla_library::foundations::context::Context(), root, code,
                                              morla_eval::SpanSingle{}, morla_eval::EvalMode::Code,
                                              morla_library::foundations::scope::Scope());
        if (result.is_err()) state.SkipWithError(std::string(result.error()[0].message.view()).c_str());
        benchmark::DoNotOptimize(result);
    }
}

// x += i, ten million times.
void BM_LoopAdd(benchmark::State& state) {
    run(state, "let x = 0\nfor i in range(" + std::to_string(state.range(0)) + ") { x += i }\nx");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoopAdd)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
// Single runs for counting instructions (callgrind): the difference of the
// two, over 200,000, is the cost of one iteration.
BENCHMARK(BM_LoopAdd)->Arg(200'000)->Arg(400'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// fib(20): 21891 closure calls, 21 of them distinct (the rest are reused).
void BM_Fib(benchmark::State& state) {
    run(state, "let fib(n) = if n <= 1 { n } else { fib(n - 1) + fib(n - 2) }\nfib(" +
                   std::to_string(state.range(0)) + ")");
}
BENCHMARK(BM_Fib)->Arg(20)->Unit(benchmark::kMillisecond);

// fib(n) with a second argument that differs on every call (2k and
// 2k + 1 down the two branches): no call can be reused, and every call
// above the last few levels is expensive enough to look worth keeping.
void BM_FibVarying(benchmark::State& state) {
    run(state, "let fib(n, k) = if n <= 1 { n } else { fib(n - 1, 2 * k) + fib(n - 2, 2 * k + 1) }\nfib(" +
                   std::to_string(state.range(0)) + ", 1)");
}
BENCHMARK(BM_FibVarying)->Arg(27)->Unit(benchmark::kMillisecond);

// Closure calls that never hit: a recursion 50 deep whose every call has
// other arguments, run a thousand times. All but the innermost calls take
// enough steps to look worth keeping; items are calls.
void BM_ClosureCallMiss(benchmark::State& state) {
    constexpr int kDepth = 50;
    run(state, "let down(n, k) = if n == 0 { k } else { down(n - 1, k + 1) }\nlet s = 0\nfor i in range(" +
                   std::to_string(state.range(0)) + ") { s += down(" + std::to_string(kDepth) + ", i * " +
                   std::to_string(kDepth + 1) + ") }\ns");
    state.SetItemsProcessed(state.iterations() * state.range(0) * (kDepth + 1));
}
BENCHMARK(BM_ClosureCallMiss)->Arg(1000)->Unit(benchmark::kMillisecond);

// One cheap closure call per item, each with other arguments: what
// memoising calls costs where it never pays (the cached results are too
// cheap to keep, so this should stay close to the pass-through twin).
void BM_MapClosure(benchmark::State& state) {
    run(state, "range(" + std::to_string(state.range(0)) + ").map(x => x * 2).len()");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapClosure)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same and fib without caching, for comparison.
void BM_MapClosurePassThrough(benchmark::State& state) {
    platform_memo::set_enabled(false);
    BM_MapClosure(state);
    platform_memo::set_enabled(true);
}
BENCHMARK(BM_MapClosurePassThrough)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_FibPassThrough(benchmark::State& state) {
    platform_memo::set_enabled(false);
    BM_Fib(state);
    platform_memo::set_enabled(true);
}
BENCHMARK(BM_FibPassThrough)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_ClosureCallMissPassThrough(benchmark::State& state) {
    platform_memo::set_enabled(false);
    BM_ClosureCallMiss(state);
    platform_memo::set_enabled(true);
}
BENCHMARK(BM_ClosureCallMissPassThrough)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FibVaryingPassThrough(benchmark::State& state) {
    platform_memo::set_enabled(false);
    BM_FibVarying(state);
    platform_memo::set_enabled(true);
}
BENCHMARK(BM_FibVaryingPassThrough)->Arg(27)->Unit(benchmark::kMillisecond);

void BM_StringBuild(benchmark::State& state) {
    run(state,
        "let s = \"\"\nfor i in range(" + std::to_string(state.range(0)) + ") { s += \"ab\" }\ns.len()");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringBuild)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ArrayBuild(benchmark::State& state) {
    run(state,
        "let a = ()\nfor i in range(" + std::to_string(state.range(0)) + ") { a.push(i * 2) }\na.len()");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayBuild)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
