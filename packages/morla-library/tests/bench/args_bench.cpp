// Native calls and argument reading. BM_NativeCall includes building its
// list (BM_BuildArgs alone); its allocation counter counts only the call,
// which allocates nothing beyond the argument list it is given.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "alloc_count.hpp"
#include "morla_library/casts.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/layout/sides.hpp"

namespace {
// The total only grows and is never reset, so a reader takes two loads and subtracts. The constant
// initializer puts it in place before dynamic initialization, when other globals may already
// allocate through the operator new below.
std::atomic<std::size_t> g_allocations{0};
}

// Every benchmark of the executable can read the count (alloc_count.hpp).
std::size_t bench_allocation_count() noexcept { return g_allocations.load(std::memory_order_relaxed); }

// Replaces the global operator for the whole executable. The library's default array form forwards
// here, so new[] is counted too. The count goes up before malloc runs, so it counts requests, not
// successes.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory and throw. Asking for one
    // byte instead gives a zero-size request a real, unique pointer.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replaced operators pair malloc with free; GCC cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
// The size is ignored because free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::args;
using morla_library::diag::SourceResult;
using morla_syntax::Span;

struct IntCast {
    using Output = std::int64_t;
    // Accepts only a value whose kind is already Int; any other kind gives the error, with no
    // conversion tried.
    static morla_library::diag::HintedResult<std::int64_t> cast(Value&& v) {
        if (v.is(ValueKind::Int)) return v.as_int();
        return morla_utils::err(morla_library::diag::HintedString("expected integer"));
    }
};

// The two positional reads must stay in this order, since subtraction is not symmetric. With the
// list from make_args, a = 7, b = 2 and scale = 3, giving (7 - 2) * 3 = 15; without a scale the
// factor is 1 and the result 5.
SourceResult<Value> sub_call(morla_library::engine::Engine&, const context::Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t a, expect_positional<IntCast>(args, "a"));
    MORLA_TRY_ASSIGN(std::int64_t b, expect_positional<IntCast>(args, "b"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> scale, take_named<IntCast>(args, "scale"));
    MORLA_TRY(args.finish());
    return Value::from_int((a - b) * scale.value_or(1));
}

const native::NativeFuncRecord kSub = {.call = &sub_call, .name = "sub"};

// The reserve matches the three pushes below; raise it with them, or growth of the list adds to
// the time of the benchmarks that build it in their loop.
Args make_args() {
    Args a(Span(2));
    a.items.reserve(3);
    a.push(Span(3), Value::from_int(7));
    a.push(Span(4), Value::from_int(2));
    a.push_named("scale", Span(5), Value::from_int(3));
    return a;
}

void BM_NativeCall(benchmark::State& state) {
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    // The engine holds only a pointer, so the sink is declared first and outlives it.
    engine.sink = &sink;
    context::Context context;
    func::Func f = func::Func::native(kSub);
    std::size_t calls = 0, allocs = 0;
    for (auto _ : state) {
        // A new list for each pass, since sub_call reads its arguments through a non-const
        // reference.
        Args args = make_args();
        // Taken after the list is built, so its allocations stay out of the difference. The
        // counter is shared by the whole process, so an allocation on another thread during the
        // call would be included.
        std::size_t before = g_allocations.load(std::memory_order_relaxed);
        auto r = f.call(engine, context, args);
        benchmark::DoNotOptimize(r);
        allocs += g_allocations.load(std::memory_order_relaxed) - before;
        ++calls;
    }
    // The mean over all passes: 500 allocations in 1000 calls would report 0.5. The test avoids
    // dividing by zero when the loop never ran.
    state.counters["allocs_per_call"] = calls ? double(allocs) / double(calls) : 0.0;
}
BENCHMARK(BM_NativeCall);

// The list alone, to subtract from the call.
void BM_BuildArgs(benchmark::State& state) {
    for (auto _ : state) {
        Args args = make_args();
        benchmark::DoNotOptimize(args);
    }
}
BENCHMARK(BM_BuildArgs);

// The list holds one named argument, "scale", so looking for "missing" finds no match. That lets
// one list, built outside the timed loop, serve every pass.
void BM_TakeNamedAbsent(benchmark::State& state) {
    Args args = make_args();
    for (auto _ : state) {
        auto r = take_named<IntCast>(args, "missing");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TakeNamedAbsent);

// A set rule's worth of members: an alignment found among positional
// arguments, auto, a per-cell colour and a dictionary of corners.
void BM_MemberReads(benchmark::State& state) {
    using morla_library::layout::Alignment;
    using morla_library::layout::HAlignment;
    // The constants up to radius are built once, outside the timing. Being const, they can't be
    // moved from, so each pass copies them into its list.
    const Value body = Value::from_str("body");
    const Value left = value_from_dynamic(Alignment::horizontal(HAlignment::Left));
    const Value red = Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
    dict::DictMap corners;
    corners.insert(
        Str("top"),
        Value::from_length(morla_library::layout::Length::from_abs(morla_library::layout::Abs::pt(2))));
    corners.insert(Str("rest"), Value::from_ratio(morla_library::layout::Ratio(0.1)));
    const Value radius = Value::from_dict(dict::Dict(std::move(corners)));
    for (auto _ : state) {
        Args args(Span(2));
        args.items.reserve(5);
        args.push(Span(3), body);
        args.push(Span(4), left);
        args.push_named("level", Span(5), Value::auto_());
        args.push_named("fill", Span(6), red);
        args.push_named("radius", Span(7), radius);
        // The string body was pushed before left, so the search has to get past a positional
        // argument that is no alignment. The body itself is never read here.
        auto a = find_positional<AlignmentCast>(args);
        auto l = take_named<SmartPositiveIntCast>(args, "level");
        auto f = take_named<PerCellCast<OptionalPaintCast>>(args, "fill");
        auto r = take_named<RadiusCast>(args, "radius");
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MemberReads);

}  // namespace
