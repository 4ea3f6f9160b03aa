// The interpreter's limits: every runaway module ends with a clear error.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "platform_wasm/wasm.hpp"

using namespace platform_wasm;

namespace {

// Drives fixture modules into the interpreter's limits on fuel, memory, call depth and value
// stack, and compares the error texts word for word, so a change of wording or of a default limit
// shows up here. Most tests get a ready instance from one helper, which links no imports and takes
// the limits as an argument. Tests where instantiation itself must fail, or whose module is
// spelled out in bytes, do the steps by hand. The helper checks with EXPECT because gtest's ASSERT
// macros need a function that returns void.
std::unique_ptr<Instance> instance_of(const std::string& fixture, Limits limits = {}) {
    auto m = compile(read_wasm_fixture(fixture));
    EXPECT_TRUE(m.is_ok()) << m.error();
    auto inst = Instance::instantiate(*m, Linker{}, nullptr, limits);
    EXPECT_TRUE(inst.is_ok()) << inst.error();
    return std::move(inst).value();
}

}  // namespace

TEST(WasmLimits, EndlessLoopRunsOutOfFuel) {
    auto inst = instance_of("limits.wasm");
    auto r = inst->call("spin", {});
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "out of fuel (1000000000 instructions)");
}

TEST(WasmLimits, CountingLoopRunsOutOfFuel) {
    auto inst = instance_of("limits.wasm");
    auto r = inst->call("count", {});
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "out of fuel (1000000000 instructions)");
}

// A start function runs as part of instantiation, so the fuel error comes back from `instantiate`
// and there is no instance to call.
TEST(WasmLimits, EndlessLoopInStartFunction) {
    auto m = compile(read_wasm_fixture("start_loop.wasm"));
    ASSERT_TRUE(m.is_ok()) << m.error();
    auto inst = Instance::instantiate(*m, Linker{}, nullptr);
    ASSERT_TRUE(inst.is_err());
    EXPECT_EQ(inst.error(), "out of fuel (1000000000 instructions)");
}

TEST(WasmLimits, GrowthStopsAtTheCapThenTheTrapSaysSo) {
    auto inst = instance_of("limits.wasm");
    auto r = inst->call("grow", {});
    ASSERT_TRUE(r.is_err());
    // The trap is an ordinary out of bounds access; the part in brackets adds that an earlier
    // growth was refused.
    EXPECT_EQ(r.error(), "out of bounds memory access (memory.grow was refused at 256 MiB)");
    auto pages = inst->call("pages", {});
    ASSERT_TRUE(pages.is_ok());
    // A wasm page is 64 KiB, so 4096 pages are exactly the 256 MiB of the message: the memory
    // reached the cap and kept its size after the trap.
    EXPECT_EQ((*pages)[0].as_i32(), 4096);
}

TEST(WasmLimits, CallsPayForTheLocalsTheyZero) {
    // A loop that calls a function of 50,000 locals for ever: zeroing them
    // is counted, so the loop ends in about as long as any other.
    const std::vector<uint8_t> bytes = {
        0x00, 0x61, 0x73, 0x6D, 1,    0,    0,    0,                  //
        1,    4,    1,    0x60, 0,    0,                              // () -> ()
        3,    3,    2,    0,    0,                                    // two functions
        7,    8,    1,    4,    's',  'p',  'i',  'n',  0,    1,      // export "spin"
        10,   18,   2,                                                //
        6,    1,    0xD0, 0x86, 0x03, 0x7F, 0x0B,                     // 50,000 locals
        9,    0,    0x03, 0x40, 0x10, 0x00, 0x0C, 0x00, 0x0B, 0x0B};  // loop call 0 br 0
    // The count of locals is LEB128: 0xD0, 0x86, 0x03 is 80 + 6 * 128 + 3 * 16384 = 50,000.
    // Whoever edits a body must also correct its size byte and the section's, here 1 + (1 + 6) +
    // (1 + 9) = 18.
    auto m = compile(bytes);
    ASSERT_TRUE(m.is_ok()) << m.error();
    auto inst = Instance::instantiate(*m, Linker{}, nullptr);
    ASSERT_TRUE(inst.is_ok()) << inst.error();
    auto r = (*inst)->call("spin", {});
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "out of fuel (1000000000 instructions)");
}

TEST(WasmLimits, EndlessRecursion) {
    auto inst = instance_of("limits.wasm");
    const Value arg = Value::i32(0);
    auto r = inst->call("recurse", std::span(&arg, 1));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "call stack exhausted (10000 calls)");
    // The instance stays usable after a trap.
    auto again = inst->call("pages", {});
    ASSERT_TRUE(again.is_ok()) << again.error();
}

TEST(WasmLimits, TenThousandNestedCallsAndNoMore) {
    auto inst = instance_of("limits.wasm");
    const Value deepest = Value::i32(10'000);
    auto ok = inst->call("depth", std::span(&deepest, 1));
    ASSERT_TRUE(ok.is_ok()) << ok.error();
    EXPECT_EQ((*ok)[0].as_i32(), 10'000);
    const Value one_more = Value::i32(10'001);
    // Runs on the instance that has just been 10,000 calls deep, so the pair shows the limit to be
    // inclusive.
    auto r = inst->call("depth", std::span(&one_more, 1));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "call stack exhausted (10000 calls)");
}

TEST(WasmLimits, ValueStackRunsOut) {
    Limits small;
    // The same recursion as in EndlessRecursion, but 1000 slots are used up well before 10,000
    // calls are reached.
    small.max_stack_slots = 1000;
    auto inst = instance_of("limits.wasm", small);
    const Value arg = Value::i32(0);
    auto r = inst->call("recurse", std::span(&arg, 1));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "value stack exhausted (1000 slots)");
}

TEST(WasmLimits, FuelIsCountedTheSameInEveryRun) {
    Limits small;
    small.fuel = 1000;
    auto inst = instance_of("bench.wasm", small);
    const Value arg = Value::i32(30);
    auto r = inst->call("fib", std::span(&arg, 1));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "out of fuel (1000 instructions)");
    const Value five = Value::i32(5);
    // The call before used up all 1000 units, yet this one succeeds on the same instance: the
    // budget belongs to a call, not to the instance's lifetime.
    auto ok = inst->call("fib", std::span(&five, 1));
    ASSERT_TRUE(ok.is_ok()) << ok.error();
    EXPECT_EQ((*ok)[0].as_i32(), 5);
}

TEST(WasmLimits, TheFuelThresholdIsExactAndTheSameForEveryInstance) {
    const Value arg = Value::i32(15);
    // Builds a new instance for each try, so nothing left over from an earlier run can shift the
    // threshold.
    auto runs_with = [&](uint64_t fuel) {
        Limits limits;
        limits.fuel = fuel;
        return instance_of("bench.wasm", limits)->call("fib", std::span(&arg, 1)).is_ok();
    };
    uint64_t lo = 1, hi = 1'000'000;
    ASSERT_TRUE(runs_with(hi));
    // Binary search for the least fuel that is enough. `hi` is known to succeed, which the
    // assertion above establishes, and whatever lies below `lo` is taken to fail. The first `mid`
    // is 500,000; success moves `hi` down to it, failure moves `lo` past it, and they meet at the
    // threshold.
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (runs_with(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // fib(15) runs a few thousand instructions at the least.
    EXPECT_GT(lo, 2'000u);
    // One unit less must fail each time, which pins the count to the exact instruction.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(runs_with(lo));
        EXPECT_FALSE(runs_with(lo - 1));
    }
}
