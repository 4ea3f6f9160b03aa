/*
 * Builds small native functions that collection tests pass as callbacks, and turns the outcome of
 * a method call into one string to compare. The natives take their single argument through one
 * shared helper, which also raises the global call counter, so tests can see how often a method
 * ran its callback. Comparison natives add a predicate and an integer operand stored in their
 * record; the others work on the argument directly or fail with a known error. A test wraps a
 * record into a function value, puts it in an argument list after the receiver and hands that list
 * to the runner.
 */
#pragma once
// Test natives for the collection methods that call functions, and the
// shorthands to call a method's record with a hand-built argument list.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "native_test_support.hpp"

namespace collections_test {

using morla_library::diag::DiagnosticList;
using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::Array;
using morla_library::foundations::Func;
using morla_library::foundations::Value;
using morla_library::foundations::args::Arg;
using morla_library::foundations::args::Args;
using morla_library::foundations::context::Context;
using morla_library::foundations::native::NativeFuncRecord;
using morla_syntax::Span;
namespace ops = morla_library::foundations::ops;
namespace args_ns = morla_library::foundations::args;

using native_test::I;
using native_test::repr;
using native_test::S;
using native_test::sp;
// The span of the argument list the helpers build, and of every test function.
inline const Span kCallSpan = sp(1000);
inline const Span kFuncSpan = sp(500);
// The span of the error that kFail reports.
inline const Span kFailSpan = sp(777);

using native_test::Arr;
using native_test::Dict;

// Every call of a test native is counted here.
inline int g_calls = 0;

// Takes exactly one positional value. The counter goes up only after both checks pass, so a call
// refused for its arguments leaves it unchanged. Nothing here resets it, so a test that checks a
// count has to set its own starting point.
inline SourceResult<Value> take_one(Args& args) {
    MORLA_TRY_ASSIGN(Value v, args_ns::expect_positional<args_ns::AnyValueCast>(args, "value"));
    MORLA_TRY(args.finish());
    ++g_calls;
    return v;
}

// `data` is the integer operand of the comparisons.
template <class F>
SourceResult<Value> compare_call(std::uint64_t data, Engine&, const Context&, Args& args, F pred) {
    // The value is the left operand and the record's integer the right one: with data 2 and the
    // value 1 the ordering is less, so kLt2 answers true and kEq2 false.
    MORLA_TRY_ASSIGN(Value v, take_one(args));
    auto r = ops::compare(v, I(static_cast<std::int64_t>(data)));
    // A failed comparison carries no place of its own, so it is reported at the span of the
    // argument list.
    if (r.is_err())
        return morla_utils::err(morla_library::diag::error_at_span_list_lib(args.span, r.error()));
    return Value::from_bool(pred(r.value()));
}
inline SourceResult<Value> eq_call(std::uint64_t d, Engine& e, const Context& c, Args& a) {
    return compare_call(d, e, c, a, [](std::strong_ordering o) { return o == 0; });
}
inline SourceResult<Value> lt_call(std::uint64_t d, Engine& e, const Context& c, Args& a) {
    return compare_call(d, e, c, a, [](std::strong_ordering o) { return o < 0; });
}
inline SourceResult<Value> gt_call(std::uint64_t d, Engine& e, const Context& c, Args& a) {
    return compare_call(d, e, c, a, [](std::strong_ordering o) { return o > 0; });
}
inline SourceResult<Value> identity_call(Engine&, const Context&, Args& a) { return take_one(a); }
inline SourceResult<Value> add_one_call(Engine&, const Context&, Args& a) {
    MORLA_TRY_ASSIGN(Value v, take_one(a));
    // Adding can fail for values that do not go with an integer; such an error gets the span of
    // the argument list.
    return morla_library::diag::hinted_at_span(ops::add(std::move(v), I(1)), a.span);
}
inline SourceResult<Value> div_zero_call(Engine&, const Context&, Args& a) {
    MORLA_TRY_ASSIGN(Value v, take_one(a));
    // The failure of the division is placed at the argument list, unlike kFail, which reports at a
    // span of its own.
    return morla_library::diag::hinted_at_span(ops::div(std::move(v), I(0)), a.span);
}
inline SourceResult<Value> five_call(Engine&, const Context&, Args& a) {
    // The argument is still taken and then dropped, so a wrong number of arguments fails here as
    // in the other natives.
    MORLA_TRY(take_one(a));
    return I(5);
}
inline SourceResult<Value> mod3_call(Engine&, const Context&, Args& a) {
    MORLA_TRY_ASSIGN(Value v, take_one(a));
    // Needs an integer value. The remainder keeps the sign of the dividend: 7 gives 1 and -4 gives
    // -1.
    return I(v.as_int() % 3);
}
inline SourceResult<Value> fail_call(Engine&, const Context&, Args& a) {
    MORLA_TRY(take_one(a));
    // The span differs from those of the call and the function, so a test can tell that the
    // callback's own error came through unchanged.
    return morla_utils::err(morla_library::diag::error_at_span_list(kFailSpan, "boom"));
}

inline const NativeFuncRecord kIdentity = {.call = &identity_call, .name = "identity"};
inline const NativeFuncRecord kAddOne = {.call = &add_one_call, .name = "add-one"};
inline const NativeFuncRecord kDivZero = {.call = &div_zero_call, .name = "div-zero"};
inline const NativeFuncRecord kFive = {.call = &five_call, .name = "five"};
inline const NativeFuncRecord kMod3 = {.call = &mod3_call, .name = "mod3"};
inline const NativeFuncRecord kFail = {.call = &fail_call, .name = "fail"};
// Records with an operand fill call_with_data and data in place of call; the operand is what sets
// kGt0 apart from kGt15.
inline const NativeFuncRecord kEq2 = {.call_with_data = &eq_call, .data = 2, .name = "eq2"};
inline const NativeFuncRecord kLt2 = {.call_with_data = &lt_call, .data = 2, .name = "lt2"};
inline const NativeFuncRecord kGt0 = {.call_with_data = &gt_call, .data = 0, .name = "gt0"};
inline const NativeFuncRecord kGt15 = {.call_with_data = &gt_call, .data = 15, .name = "gt15"};

inline Value fn(const NativeFuncRecord& r) { return Value::from_func(Func::native(r, kFuncSpan)); }

// An argument list for a method call: the receiver, then the other items.
using Call = native_test::ArgsBuilder;

// Calls the record; the result's repr, or "error: " + message + " @" + span
// number of the first diagnostic.
inline std::string run(const NativeFuncRecord& record, Call call) {
    // Only the first diagnostic reaches the string, so a test of further errors or of hints has to
    // look at the result itself. Calling kFail with one argument gives "error: boom @" and the
    // number of kFailSpan.
    SourceResult<Value> r = native_test::call_native(record, call.args);
    if (r.is_ok()) return repr(r.value());
    const DiagnosticList& errors = r.error();
    // Guards the access to the first element below.
    if (errors.empty()) return "error without diagnostics";
    std::string out = "error: " + errors[0].message.to_string();
    out += " @" + std::to_string(errors[0].span.span.number());
    return out;
}

}  // namespace collections_test
