// Copying and destroying values of the common kinds; hashing, comparing and
// representing arrays of small arrays.
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace {

using morla_library::foundations::Array;
using morla_library::foundations::Value;

// The copy goes out of scope at the end of each pass, so its destruction is timed along with the
// copying.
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
void BM_ValueMove(benchmark::State& state) {
    Value v = Value::from_str("a string that does not fit inline");
    for (auto _ : state) {
        Value moved = std::move(v);
        benchmark::DoNotOptimize(moved);
        // Moving back restores v for the next pass, which would otherwise move from an emptied
        // value. One pass is therefore two moves.
        v = std::move(moved);
    }
}

// 1000 pairs (x, y): points, as a document keeps them. `shared` makes every
// pair held twice, as the copy of a binding does.
Value pairs(bool shared) {
    // Static, so that the second owners outlive this call and the pairs are still shared while the
    // caller's loop runs. Each shared call adds another 1000 entries.
    static std::vector<Value> keep;
    Array a;
    for (std::int64_t i = 0; i < 1000; ++i) {
        a.push_back(Value::from_array(Array({Value::from_int(i), Value::from_float(0.5 * i)})));
        // Copying the value just stored gives the pair its second owner.
        if (shared) keep.push_back(a.back());
    }
    return Value::from_array(std::move(a));
}

// Serves both hash benchmarks. The benchmark argument chooses the input, 0 for pairs held once and
// 1 for pairs held twice; the flag chooses between the identity hash and the ordinary one.
void hash_pairs(benchmark::State& state, bool identity) {
    const Value v = pairs(state.range(0) != 0);
    for (auto _ : state) {
        // A new hasher for each pass, so that no state carries over and every pass hashes the same
        // input.
        morla_utils::Hasher h;
        if (identity) {
            morla_library::foundations::value_identity_hash(v, h);
        } else {
            morla_library::foundations::value_hash(v, h);
        }
        benchmark::DoNotOptimize(h.finish128());
    }
}
void BM_HashPairs(benchmark::State& state) { hash_pairs(state, false); }
void BM_IdentityHashPairs(benchmark::State& state) { hash_pairs(state, true); }

// The two arrays are built separately, so they are equal in content but do not share storage with
// each other. Equality can be settled only by going through all 1000 pairs.
void BM_EqualPairs(benchmark::State& state) {
    const Value a = pairs(state.range(0) != 0);
    const Value b = pairs(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(morla_library::foundations::values_equal(a, b));
}
// With equal inputs there is no early difference to stop at, so this too covers the whole length.
void BM_ComparePairs(benchmark::State& state) {
    const Value a = pairs(state.range(0) != 0);
    const Value b = pairs(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(morla_library::foundations::ops::compare(a, b));
}
void BM_ReprPairs(benchmark::State& state) {
    const Value v = pairs(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(morla_library::foundations::repr::value_repr(v));
}

// The arguments 0 and 1 run each benchmark on unshared and then on shared pairs.
BENCHMARK(BM_HashPairs)->Arg(0)->Arg(1);
BENCHMARK(BM_IdentityHashPairs)->Arg(0)->Arg(1);
BENCHMARK(BM_EqualPairs)->Arg(0)->Arg(1);
BENCHMARK(BM_ComparePairs)->Arg(0)->Arg(1);
// Run on unshared pairs only.
BENCHMARK(BM_ReprPairs)->Arg(0);
BENCHMARK(BM_ValueCopyInt);
BENCHMARK(BM_ValueCopyInlineStr);
BENCHMARK(BM_ValueCopyHeapStr);
BENCHMARK(BM_ValueCopyArray);
BENCHMARK(BM_ValueMove);

}  // namespace
