// The operators on the evaluator's hottest pairs: numbers, short strings,
// and the comparison of arrays.
#include <benchmark/benchmark.h>

#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/ast.hpp"

namespace {

using morla_library::foundations::Array;
using morla_library::foundations::Value;
namespace ops = morla_library::foundations::ops;

// Each sum is the input of the next, so the additions form a chain that cannot be computed ahead
// or dropped.
void BM_AddInts(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        auto r = ops::add(Value::from_int(i), Value::from_int(1));
        i = r.value().as_int();
    }
    benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_AddInts);

// Dividing by 3 undoes the product, 1.0 to 3.0 and back to 1.0; without it x would grow to
// infinity within the run.
void BM_MulIntFloat(benchmark::State& state) {
    double x = 1.0;
    for (auto _ : state) {
        auto r = ops::mul(Value::from_int(3), Value::from_float(x));
        x = r.value().as_float() / 3.0;
    }
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_MulIntFloat);

void BM_TableLtInts(benchmark::State& state) {
    // The operator is looked up once, outside the loop, so only the calls through it are timed.
    const auto lt = ops::binary_operator(morla_syntax::ast::BinOp::Lt);
    std::int64_t n = 0;
    for (auto _ : state) {
        auto r = lt(Value::from_int(n & 7), Value::from_int(4));
        // The uneven step mixes the outcomes: n & 7 runs through 0, 1, 2, 3 (true), then 4 and 6
        // (false), then 0 again.
        n += r.value().as_bool() ? 1 : 2;
    }
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_TableLtInts);

// Two inline strings whose join still fits inline: no allocation.
void BM_JoinShortStrings(benchmark::State& state) {
    for (auto _ : state) {
        auto r = ops::add(Value::from_str("abc"), Value::from_str("def"));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_JoinShortStrings);

void BM_CompareArrays(benchmark::State& state) {
    Array a, b;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        a.push_back(Value::from_int(i));
        b.push_back(Value::from_int(i));
    }
    // The arrays agree on all of a, and only this extra item sets them apart, so a comparison has
    // to go through every common item first.
    b.push_back(Value::from_int(0));
    const Value x = Value::from_array(a), y = Value::from_array(b);
    for (auto _ : state) {
        auto r = ops::compare(x, y);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CompareArrays)->Arg(8)->Arg(1024);

}  // namespace
