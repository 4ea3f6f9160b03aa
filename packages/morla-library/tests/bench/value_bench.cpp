// Copying and destroying values of the common kinds.
#include <benchmark/benchmark.h>

#include "morla_library/foundations/array.hpp"
#include "morla_library/foundations/value.hpp"

namespace {

using morla_library::foundations::Array;
using morla_library::foundations::Value;

// The copy dies at the end of the loop body, so an iteration times one copy and one destruction.
// The callers pass temporaries, which live until this call returns.
void copy_destroy(benchmark::State& state, const Value& v) {
    for (auto _ : state) {
        Value copy = v;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_ValueCopyInt(benchmark::State& state) { copy_destroy(state, Value::from_int(42)); }
void BM_ValueCopyInlineStr(benchmark::State& state) { copy_destroy(state, Value::from_str("short")); }
void BM_ValueCopyHeapStr(benchmark::State& state) {
    copy_destroy(state, Value::from_str("a string that does not fit inline"));
}
void BM_ValueCopyArray(benchmark::State& state) {
    Array a;
    for (int i = 0; i < 8; ++i) a.push_back(Value::from_int(i));
    copy_destroy(state, Value::from_array(a));
}
// An iteration makes two moves, out of v and back into it. Without the move back, the second
// iteration would start from a moved-from value and no longer measure the string.
void BM_ValueMove(benchmark::State& state) {
    Value v = Value::from_str("a string that does not fit inline");
    for (auto _ : state) {
        Value moved = std::move(v);
        benchmark::DoNotOptimize(moved);
        v = std::move(moved);
    }
}

BENCHMARK(BM_ValueCopyInt);
BENCHMARK(BM_ValueCopyInlineStr);
BENCHMARK(BM_ValueCopyHeapStr);
BENCHMARK(BM_ValueCopyArray);
BENCHMARK(BM_ValueMove);

}  // namespace
