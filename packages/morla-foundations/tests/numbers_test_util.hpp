/*
 * Turns one call of a native into one line of a test. Short literals become values, call numbers
 * them into an argument list and runs the native, and the expect functions judge the result. Those
 * for success check that there is a value, then its kind, and only then read it, so a wrong
 * outcome fails with a message. The fixed span numbering lets expect_error tell which argument was
 * blamed. No state passes from one call to the next.
 */
#pragma once
// Calls natives of the number types and calc with hand-built argument lists.
// Item i (from 1) has the value span 10 * i; the list has the span 1000.
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "native_test_support.hpp"

namespace numbers_test {

using namespace morla_library::foundations;
using morla_library::diag::DiagnosticList;
using morla_library::diag::SourceResult;
using morla_syntax::Span;
using morla_utils::CompactStr;

using native_test::B;
using native_test::F;
using native_test::I;
using native_test::Named;
using native_test::S;
using native_test::sp;
// The span of errors about the list as a whole, such as a missing argument.
inline constexpr std::uint64_t kCall = native_test::kListSpan;

inline SourceResult<Value> call(native::NativeCall f, std::initializer_list<Value> pos,
                                std::initializer_list<Named> named = {}) {
    // Named items are numbered after the positional ones: with one positional value, the first
    // named one has span 20. The list needs a variable because call_native takes it by non-const
    // reference.
    args::Args a = native_test::make_args(native_test::kTestFile, pos, named);
    return native_test::call_native(f, a);
}

// The text must be a valid decimal, since the parse result is dereferenced directly.
inline Value D(std::string_view text) { return Value::from_decimal(*Decimal::parse(text)); }
inline Value Raw(std::vector<std::uint8_t> v) { return Value::from_bytes(bytes::Bytes(std::move(v))); }

inline std::string error_of(const SourceResult<Value>& r) {
    if (r.is_ok()) return "<ok>";
    return r.error()[0].message.to_string();
}

// One error with the message at the span (10 * item, or kCall) and hints.
inline void expect_error(const SourceResult<Value>& r, std::string_view message, std::uint64_t span,
                         std::vector<std::string> hints = {}) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(r.is_err()) << "expected error " << message;
    ASSERT_EQ(r.error().size(), 1u);
    const auto& d = r.error()[0];
    EXPECT_EQ(d.message, message);
    EXPECT_EQ(d.span.span, sp(span)) << "for " << message;
    std::vector<std::string> got;
    for (const auto& h : d.hints) got.push_back(h.text.to_string());
    // With the default empty list, an unexpected hint fails the check.
    EXPECT_EQ(got, hints) << "for " << message;
}

inline void expect_int(const SourceResult<Value>& r, std::int64_t v) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    // The kind is compared first, so a float 3.0 does not pass for the integer 3.
    ASSERT_EQ(r.value().kind(), ValueKind::Int);
    EXPECT_EQ(r.value().as_int(), v);
}

inline void expect_bool(const SourceResult<Value>& r, bool v) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Bool);
    EXPECT_EQ(r.value().as_bool(), v);
}

// Exact comparison; NaN matches NaN; the sign of zero is checked.
inline void expect_float(const SourceResult<Value>& r, double v) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Float);
    const double got = r.value().as_float();
    // NaN is unequal to itself, so EXPECT_EQ could not match it.
    if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        EXPECT_EQ(got, v);
        // 0.0 == -0.0 holds, so the sign needs its own comparison.
        EXPECT_EQ(std::signbit(got), std::signbit(v)) << got;
    }
}

inline void expect_float_near(const SourceResult<Value>& r, double v, double tol = 1e-12) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Float);
    // The tolerance is absolute. Around 1e6 neighbouring doubles are about 1e-10 apart, so the
    // default there demands equality.
    EXPECT_NEAR(r.value().as_float(), v, tol);
}

inline void expect_decimal(const SourceResult<Value>& r, std::string_view text) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Decimal);
    EXPECT_EQ(r.value().as_decimal(), *Decimal::parse(text)) << r.value().as_decimal().plain_text();
}

inline void expect_bytes(const SourceResult<Value>& r, std::vector<std::uint8_t> v) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Bytes);
    auto s = r.value().as_bytes().as_slice();
    // Copying the slice into a vector compares length and content at once.
    EXPECT_EQ(std::vector<std::uint8_t>(s.begin(), s.end()), v);
}

}  // namespace numbers_test
