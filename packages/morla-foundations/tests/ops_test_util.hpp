/*
 * Builds typed values from plain numbers and text, and turns the result of an operator into one
 * string, so that a test table can list successes and errors in the same column. A table goes
 * through run_table, which applies one binary operator to each row's operands, passes the result
 * to outcome and compares that text with the row's expectation. Since the comparison is on text, a
 * change to the repr of a value or to an error message shows up here as well.
 */
#pragma once
// Shorthands for the operator tests: value builders and the outcome of an
// operation as text (the result's repr, or "error: " and the message).
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "native_test_support.hpp"

namespace ops_test {

using morla_library::foundations::Value;
namespace ops = morla_library::foundations::ops;
namespace layout = morla_library::layout;

using native_test::B;
using native_test::F;
using native_test::I;
using native_test::repr;
using native_test::S;
inline Value None() { return Value::none(); }
inline layout::Length len(double pt, double em = 0.0) { return {layout::Abs::pt(pt), layout::Em(em)}; }
inline Value Pt(double pt) { return Value::from_length(len(pt)); }
inline Value Em(double em) { return Value::from_length(len(0.0, em)); }
inline Value PtEm(double pt, double em) { return Value::from_length(len(pt, em)); }
// Percentages are given as written, the ratio holds the fraction: Pct(50) stores 0.5. Rel scales
// its first argument the same way.
inline Value Pct(double pct) { return Value::from_ratio(layout::Ratio(pct / 100.0)); }
inline Value Rel(double pct, double pt, double em = 0.0) {
    return Value::from_rel(layout::Rel{layout::Ratio(pct / 100.0), len(pt, em)});
}
inline Value Deg(double d) { return Value::from_angle(layout::Angle::deg(d)); }
inline Value Fr(double f) { return Value::from_fraction(layout::Fr(f)); }
inline Value Dec(std::string_view text) {
    // The parse result is dereferenced directly, so text has to be a valid decimal. The date
    // builders below ask the same of their arguments.
    return Value::from_decimal(*morla_library::foundations::Decimal::parse(text));
}
inline Value Dur(std::int64_t s, std::int32_t ns = 0) {
    return Value::from_duration(morla_library::foundations::Duration{s, ns});
}

inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

using native_test::Arr;
using native_test::Dict;
using native_test::Sym;
inline Value Date(int y, unsigned m, unsigned d) {
    return Value::from_datetime(*morla_library::foundations::Datetime::from_ymd(y, m, d));
}
inline Value DateTime(int y, unsigned m, unsigned d, unsigned h) {
    return Value::from_datetime(*morla_library::foundations::Datetime::from_ymd_hms(y, m, d, h, 0, 0));
}

// Hints follow the message in their stored order, as in "error: m | hint: a | hint: b". Comparing
// text also lets a NaN result match its row, which comparing the numbers could not.
inline std::string outcome(const ops::OpResult& r) {
    if (r.is_ok()) return repr(r.value());
    const auto& e = r.error();
    std::string out = "error: ";
    out += e.message().view();
    for (std::size_t i = 0; i < e.hint_count(); ++i) {
        out += " | hint: ";
        out += e.hint(i).view();
    }
    return out;
}

// One row of an operator table: operands and the expected outcome.
struct BinCase {
    Value lhs;
    Value rhs;
    std::string expected;
};

inline void run_table(ops::BinaryOpFn op, std::initializer_list<BinCase> cases, const char* what) {
    int row = 0;
    for (const BinCase& c : cases) {
        const std::string l = repr(c.lhs), r = repr(c.rhs);
        // EXPECT rather than ASSERT, so a failing row does not hide the later ones. Rows are
        // numbered from 0.
        EXPECT_EQ(outcome(op(c.lhs, c.rhs)), c.expected) << what << " row " << row << ": " << l << ", " << r;
        ++row;
    }
}

}  // namespace ops_test
