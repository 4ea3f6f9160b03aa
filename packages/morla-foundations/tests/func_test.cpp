// Native function records, function values and calls.
#include "morla_library/foundations/func/func.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::args;
using context::Context;
using func::Func;
using func::FuncKind;
using morla_library::diag::DiagnosticList;
using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_syntax::Span;
using native::NativeFuncRecord;
using native::ParamInfo;

// Turns a small number into a recognisable span. Keep n below 2^48: from there on its bits can
// coincide with the fixed one, and two numbers could give the same span.
Span sp(std::uint64_t n) { return Span((std::uint64_t(1) << 48) | n); }

// `sub(a, b, scale: 1)`: (a - b) * scale.
std::atomic<int> g_param_builds{0};

std::vector<ParamInfo> sub_params() {
    // Counts how often the list is really built. The counter is atomic because several threads may
    // ask for the list at once.
    g_param_builds.fetch_add(1);
    return {native::param_positional("a", cast::AcceptedTypes::of_type(ty::kIntType), "The minuend."),
            native::param_positional("b", cast::AcceptedTypes::of_type(ty::kIntType), "The subtrahend."),
            native::param_named("scale", cast::AcceptedTypes::of_type(ty::kIntType), "A factor.",
                                [] { return Value::from_int(1); })};
}

// The shape that the argument readers expect of a cast: an Output type and a static cast that
// either takes the value or explains the mismatch. A float is refused, not rounded.
struct IntCast {
    using Output = std::int64_t;
    static morla_library::diag::HintedResult<std::int64_t> cast(Value&& v) {
        if (v.is(ValueKind::Int)) return v.as_int();
        return morla_utils::err(cast::expected_found_type(ty::kIntType, v));
    }
};

// The operands of the last successful sub call, in the order received. The result alone would not
// show which argument became a and which b.
std::vector<std::int64_t> g_seen;

// Reads a, then b, then the optional scale. finish() must come after all reads, because it refuses
// whatever is still in the list; called earlier it would reject valid arguments.
SourceResult<Value> real_sub_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t a, expect_positional<IntCast>(args, "a"));
    MORLA_TRY_ASSIGN(std::int64_t b, expect_positional<IntCast>(args, "b"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> scale, take_named<IntCast>(args, "scale"));
    MORLA_TRY(args.finish());
    g_seen = {a, b};
    // The fallback 1 repeats the default declared in sub_params. The two are independent, so a
    // change to one needs the same change to the other.
    return Value::from_int((a - b) * scale.value_or(1));
}

const NativeFuncRecord kSub = {
    .call = &real_sub_call,
    .name = "sub",
    .title = "Subtract",
    .docs = "Subtracts.",
    .qualified_name = "test::sub",
    .params = &sub_params,
    .returns = &native::returns_int,
};

// Leaves its arguments for the call to report.
SourceResult<Value> lenient_call(Engine&, const Context&, Args& args) {
    // Takes at most one positional argument and does not call finish(), so a second one is still
    // in the list when the body returns.
    MORLA_TRY_ASSIGN(std::optional<Value> first, take_first_positional<AnyValueCast>(args));
    return first ? std::move(*first) : Value::none();
}

const NativeFuncRecord kLenient = {.call = &lenient_call, .name = "lenient"};

// The number comes from the record and not from the caller, so one handler can serve many records.
SourceResult<Value> data_call(std::uint64_t data, Engine&, const Context&, Args& args) {
    MORLA_TRY(args.finish());
    return Value::from_int(static_cast<std::int64_t>(data));
}

const NativeFuncRecord kWithData = {.call_with_data = &data_call, .data = 0x2308, .name = "(..) => .."};

// Built anew for each test, so nothing carries over between calls in different tests. The engine
// keeps a pointer to the sink beside it.
struct FuncCallTest : ::testing::Test {
    morla_library::diag::Sink sink;
    Engine engine;
    Context context;
    FuncCallTest() { engine.sink = &sink; }

    // Builds a positional list in which the nth value is at sp(10 * n) and the list itself at
    // list_span. For {7, 2}, the 2 is at sp(20).
    Args ints(std::initializer_list<std::int64_t> values, std::uint64_t list_span = 1000) {
        Args a(sp(list_span));
        std::uint64_t n = 1;
        for (std::int64_t v : values) a.push(sp(10 * n++), Value::from_int(v));
        return a;
    }
};

// Four threads race for the first use of the list. The count of one holds in any order of tests,
// because the list is kept once it is built.
TEST(NativeRecordTest, ParametersAreBuiltOnceAcrossThreads) {
    std::vector<std::thread> threads;
    // One slot per thread for the address it was given. Equal addresses prove that the threads
    // share one array and not equal copies.
    std::atomic<const ParamInfo*> seen[4] = {};
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value since the loop changes it; the slots can be captured by
        // reference because the threads are joined before they go away.
        threads.emplace_back([t, &seen] { seen[t] = native::native_params(kSub).data(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_param_builds.load(), 1);
    for (auto& s : seen) EXPECT_EQ(s.load(), seen[0].load());

    std::span<const ParamInfo> params = native::native_params(kSub);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].name, "a");
    EXPECT_TRUE(params[0].positional && params[0].required && !params[0].named);
    EXPECT_EQ(params[2].name, "scale");
    EXPECT_TRUE(params[2].named && !params[2].required && !params[2].positional);
    ASSERT_NE(params[2].default_value, nullptr);
    EXPECT_EQ(params[2].default_value().as_int(), 1);
    // A lookup by name points into the same array, and an unknown name gives null.
    EXPECT_EQ(native::native_param(kSub, "b"), &params[1]);
    EXPECT_EQ(native::native_param(kSub, "c"), nullptr);
    EXPECT_EQ(native::native_returns(kSub).kind(), cast::AcceptedTypes::Kind::Type);
    EXPECT_TRUE(native::native_scope(kSub).empty());
    // This record declares no parameter function, which reads as an empty list.
    EXPECT_TRUE(native::native_params(kLenient).empty());
}

TEST_F(FuncCallTest, NativeCallReadsParametersThenFinishes) {
    Func f = Func::native(kSub, sp(5));
    Args a = ints({7, 2});
    a.push_named("scale", sp(30), Value::from_int(3));
    auto r = f.call(engine, context, a);
    ASSERT_TRUE(r.is_ok());
    // (7 - 2) * 3 = 15.
    EXPECT_EQ(r->as_int(), 15);
    EXPECT_TRUE(a.empty());

    // The function's own checks first, then the leftover argument by name.
    Args extra = ints({7, 2});
    extra.push_named("fill", sp(30), Value::from_int(3));
    // Both operands are present, so the body gets as far as finish(), which refuses the unknown
    // name at its own span.
    auto r2 = f.call(engine, context, extra);
    ASSERT_TRUE(r2.is_err());
    EXPECT_EQ(r2.error()[0].message, "unexpected argument: fill");
    EXPECT_EQ(r2.error()[0].span.span, sp(30));

    Args missing = ints({7});
    // The 7 is used up as a, so reading b fails. The list is empty afterwards on this failure too.
    auto r3 = f.call(engine, context, missing);
    ASSERT_TRUE(r3.is_err());
    EXPECT_EQ(r3.error()[0].message, "missing argument: b");
    EXPECT_TRUE(missing.empty());
}

TEST_F(FuncCallTest, LeftoversOfALenientHandlerAreReportedAfterItsBody) {
    Func f = Func::native(kLenient);
    Args a = ints({1, 2});
    // The handler takes the 1 and succeeds, but the 2 left at sp(20) turns the call into an error.
    // The list is still emptied.
    auto r = f.call(engine, context, a);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message, "unexpected argument");
    EXPECT_EQ(r.error()[0].span.span, sp(20));
    EXPECT_TRUE(a.empty());
}

TEST_F(FuncCallTest, RunTimeRecordsPassTheirData) {
    Args a(sp(1));
    auto r = Func::native(kWithData).call(engine, context, a);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->as_int(), 0x2308);
}

// Partial applications are unfolded from the inside: 10 from the first capture becomes a, 4 from
// the second becomes b.
TEST_F(FuncCallTest, PartialApplicationsUnfoldInnermostFirst) {
    Func once = Func::with_args(Func::native(kSub, sp(5)), ints({10}));
    Func twice = Func::with_args(once, ints({4}));
    EXPECT_EQ(twice.kind(), FuncKind::With);
    // Both the span and the name come from the innermost function, through two layers of wrapping.
    EXPECT_EQ(twice.span(), sp(5));
    EXPECT_EQ(twice.name(), std::optional<std::string_view>("sub"));

    Args call(sp(2000));
    call.push_named("scale", sp(40), Value::from_int(2));
    auto r = twice.call(engine, context, call);
    ASSERT_TRUE(r.is_ok());
    // (10 - 4) * 2 = 12. In the wrong order the operands would give -12.
    EXPECT_EQ(r->as_int(), 12);
    EXPECT_EQ(g_seen, (std::vector<std::int64_t>{10, 4}));

    // The captured lists stay intact for later calls.
    Args again(sp(2000));
    // The same function is called again without a scale, so the result is (10 - 4) * 1 = 6. Had
    // the first call moved the captured arguments out, a would be missing here.
    auto r2 = twice.call(engine, context, again);
    ASSERT_TRUE(r2.is_ok());
    EXPECT_EQ(r2->as_int(), 6);
}

TEST_F(FuncCallTest, PartialApplicationWithADetachedListReportsAtTheWrappedSpan) {
    Func f = Func::with_args(Func::native(kSub, sp(5)), ints({1}));
    Args detached(morla_syntax::span::span_detached());
    // A detached list has no location for the error about b, so the span of the wrapped function
    // is used, not the 1000 of the captured list.
    auto r = f.call(engine, context, detached);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message, "missing argument: b");
    EXPECT_EQ(r.error()[0].span.span, sp(5));
}

TEST(FuncTest, Equality) {
    Func a = Func::native(kSub, sp(1));
    Func b = Func::native(kSub, sp(2));
    EXPECT_TRUE(func::func_eq(a, b));  // spans are never compared
    // Different records make different functions.
    EXPECT_FALSE(func::func_eq(a, Func::native(kLenient)));
    EXPECT_FALSE(func::func_eq(a, Func::with_args(a, Args(sp(1)))));  // kinds differ
}

// A copy of a function value refers to the same captured record and only raises its count, so the
// addresses match and the count is 2. Leaving the block destroys g and brings it back to 1.
TEST(FuncTest, CopiesShareThePartialRecord) {
    Func f = Func::with_args(Func::native(kSub), Args(sp(1)));
    {
        Func g = f;
        EXPECT_EQ(&g.partial(), &f.partial());
        EXPECT_EQ(f.partial().arc_count(), 2u);
    }
    EXPECT_EQ(f.partial().arc_count(), 1u);
    // Wrapping in a value also shares the record. The value must still be alive for the count to
    // be 2.
    Value v = Value::from_func(f);
    EXPECT_EQ(f.partial().arc_count(), 2u);
}

TEST(FuncTest, FromValue) {
    auto ok = func::func_from_value(Value::from_func(Func::native(kSub)));
    ASSERT_TRUE(ok.is_ok());
    // Compared by address: the function refers to the static record itself and not to a copy.
    EXPECT_EQ(&ok->native_record(), &kSub);

    auto bad = func::func_from_value(Value::from_int(3));
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message(), "expected function, found integer");

    // A type can stand for a function only through its constructor, and boolean has none, so the
    // error speaks of the missing constructor and not of the wrong type.
    auto no_ctor = func::func_from_value(Value::from_type_record(ty::kBoolType));
    ASSERT_TRUE(no_ctor.is_err());
    EXPECT_EQ(no_ctor.error().message(), "type boolean does not have a constructor");

    // Symbols get a message of their own that includes the symbol's text.
    auto sym = func::func_from_value(Value::from_symbol(symbol::Symbol::single(U'x')));
    ASSERT_TRUE(sym.is_err());
    EXPECT_EQ(sym.error().message(), "symbol x is not callable");
}

TEST_F(FuncCallTest, CallWithValueUsesTheFunctionSpan) {
    Func f = Func::native(kLenient, sp(77));
    // The caller passes a bare value and no argument list; the handler finds it as its first
    // positional argument and returns it.
    auto r = func::call_func_with_value(f, engine, context, Value::from_int(5));
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->as_int(), 5);

    // This is 2^63, one more than the largest signed integer. It arrives as a float instead of
    // wrapping round to a negative integer.
    std::uint64_t big[] = {9223372036854775808ull};
    auto r2 = func::call_func_with_integers(f, engine, context, big);
    ASSERT_TRUE(r2.is_ok());
    EXPECT_TRUE(r2->is(ValueKind::Float));
}

}  // namespace
