// The interpreter against native code on the same C programs, the cost of
// running out of fuel, and decoding speed.
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform_wasm/wasm.hpp"

// The native build of the same programs.
namespace native {
#include "fixtures/bench.c"
}

using namespace platform_wasm;

namespace {

// A file that cannot be opened gives an empty vector, which compile() then rejects, so a missing
// fixture shows up as a compile error and not here.
std::vector<uint8_t> fixture(const char* name) {
    std::ifstream in(std::string(DORVEX_WASM_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Links against an empty Linker, so the module may have no function imports. Any failure aborts,
// since a benchmark without its module has nothing to measure.
std::unique_ptr<Instance> instance(const char* name) {
    auto m = compile(fixture(name));
    if (m.is_err()) std::abort();
    auto inst = Instance::instantiate(*m, Linker{}, nullptr);
    if (inst.is_err()) std::abort();
    return std::move(inst).value();
}

// The fastest of a few runs of `f`, in seconds.
template <class F>
double best_seconds(int runs, F&& f) {
    // Starts above any realistic time so that the first run replaces it; with `runs` at 0 this
    // value itself would be returned.
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The interpreter's fastest call against native code's fastest, so that a
// busy machine skews neither side.
template <class Wasm, class Native>
double times_native(Wasm&& wasm, Native&& native) {
    // Above 1 means that the interpreter is slower: 30 ms against 2 ms gives 15.
    return best_seconds(10, wasm) / best_seconds(20, native);
}

void BM_Fib30(benchmark::State& state) {
    auto inst = instance("bench.wasm");
    const Value arg = Value::i32(30);
    int32_t result = 0;
    for (auto _ : state) {
        auto r = inst->call("fib", std::span(&arg, 1));
        result = (*r)[0].as_i32();
        benchmark::DoNotOptimize(result);
    }
    // fib(30) is 832040. The check sits outside the timed loop and looks at the last result.
    if (result != 832040) state.SkipWithError("wrong result");
    // Read through a volatile, the argument is unknown to the compiler, which therefore cannot
    // fold native::fib(30) into a constant.
    volatile int n = 30;
    state.counters["times_native"] = times_native([&] { (void)inst->call("fib", std::span(&arg, 1)); },
                                                  [&] { benchmark::DoNotOptimize(native::fib(n)); });
}
BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
    auto inst = instance("bench.wasm");
    const uint32_t n = uint32_t(state.range(0));
    // The module reports where its own buffer lies in linear memory. The address comes back as a
    // signed i32 and is converted to unsigned before use.
    auto buf = inst->call("buffer", {});
    const uint32_t ptr = uint32_t((*buf)[0].as_i32());
    Memory* mem = inst->memory("memory");
    std::vector<uint8_t> data(n);
    // A repeating byte pattern (7, 138, 13, ...) that goes into both buffers, so the two checksums
    // can be compared.
    for (uint32_t i = 0; i < n; ++i) data[i] = uint8_t(i * 131 + 7);
    mem->write(ptr, data);
    std::memcpy(native::buffer, data.data(), n);
    const Value args[] = {Value::i32(int32_t(ptr)), Value::i32(int32_t(n))};
    uint32_t crc = 0;
    for (auto _ : state) {
        auto r = inst->call("crc32", args);
        crc = uint32_t((*r)[0].as_i32());
        benchmark::DoNotOptimize(crc);
    }
    // As in BM_Fib30, keeps the native call from being specialised for a known length.
    volatile uint32_t vn = n;
    uint32_t native_crc = 0;
    state.counters["times_native"] = times_native([&] { (void)inst->call("crc32", args); },
                                                  [&] { native_crc = native::crc32(native::buffer, vn); });
    // Besides checking the interpreter, this gives native_crc a use, so the native work is not
    // dead code.
    if (crc != native_crc) state.SkipWithError("results differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
// 1 MiB per call; the buffers on both sides must hold at least that much.
BENCHMARK(BM_Crc32)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// An endless loop runs until its fuel (10^9 instructions) is gone.
void BM_FuelExhausted(benchmark::State& state) {
    auto inst = instance("limits.wasm");
    for (auto _ : state) {
        auto r = inst->call("count", {});
        // Success would mean that the loop finished before its fuel did, and the time would then
        // measure something else.
        if (r.is_ok()) state.SkipWithError("the loop ended");
    }
}
// One iteration is enough: a single call already burns the whole budget.
BENCHMARK(BM_FuelExhausted)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Compile(benchmark::State& state) {
    // Read once, outside the timed loop, so that file access does not count towards decoding
    // speed.
    const std::vector<uint8_t> bytes = fixture("compile.wasm");
    for (auto _ : state) {
        auto m = compile(bytes);
        if (m.is_err()) state.SkipWithError(m.error().c_str());
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);

}  // namespace
