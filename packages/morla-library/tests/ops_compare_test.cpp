// Ordering, equality, containment, logic, join and the operator tables.
#include <limits>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_syntax/ast.hpp"
#include "ops_test_util.hpp"

namespace {

using namespace ops_test;
using morla_library::foundations::Array;
using morla_library::foundations::Datetime;
using morla_library::foundations::values_equal;
namespace fnd = morla_library::foundations;
namespace vis = morla_library::visualize;
using morla_syntax::ast::BinOp;
using morla_syntax::ast::UnOp;

// Nothing here strips trailing zeros: Ver({1, 2}) and Ver({1, 2, 0}) reach an operation as lists
// of two and three parts. The rows that treat them as equal therefore test the version comparison
// and not this helper.
Value Ver(std::initializer_list<std::uint32_t> parts) {
    morla_utils::CowVec<std::uint32_t> c;
    for (auto p : parts) c.push_back(p);
    return Value::from_version(fnd::version::Version(std::move(c)));
}

// The ordering as text: "<", "=", ">" or "error: {message}".
std::string cmp(const Value& a, const Value& b) {
    auto r = ops::compare(a, b);
    // The error has to be handled first, because value() is only meaningful on a successful
    // result. Keeping the message in the returned text lets one table hold both orderings and
    // failures.
    if (r.is_err()) return "error: " + std::string(r.error().message().view());
    const auto o = r.value();
    // Only the sign is looked at, so whatever is neither below nor above zero prints as "=". A
    // pair without an order must already have come back as an error, or it would pass here as
    // equal.
    return o < 0 ? "<" : (o > 0 ? ">" : "=");
}

// Mixed kinds are listed in both directions where the result depends on the side. Pt(1) with
// Rel(0, 2) gives "<" and the swapped row gives ">", while a failing pair names the left type
// first in its message.
TEST(OpsCompare, OrderingOfEverySupportedPair) {
    struct Case {
        Value a, b;
        const char* expected;
    };
    // A relative length orders against a plain length only if its ratio part is zero, and against
    // a ratio only if its length part is zero. So 1pt is below 0% + 2pt, but 1pt with 10% + 2pt is
    // an error. Arrays are decided by the first unequal element: (1, "a") is below (2, 2) because
    // 1 < 2 settles it, whereas (1, "a") with (1, 2) goes on to the string and fails. If one array
    // is a prefix of the other, the shorter is the lesser. Versions count missing parts as zero.
    const Case cases[] = {
        {B(false), B(true), "<"},
        {I(2), I(1), ">"},
        {I(1), F(1.5), "<"},
        {F(1.5), I(1), ">"},
        {I(1), F(1.0), "="},
        {I(1), Dec("1.5"), "<"},
        {Dec("1.50"), Dec("1.5"), "="},
        {Dec("2"), I(1), ">"},
        {F(kNan), F(1.0), "error: cannot compare float.nan with 1.0"},
        {I(1), F(kNan), "error: cannot compare 1 with float.nan"},
        {F(1.0), Dec("1"), "error: cannot compare float and decimal"},
        {I(1), S("1"), "error: cannot compare integer and string"},
        {Pt(2), Pt(3), "<"},
        {Em(1), Em(2), "<"},
        {Pt(2), Em(1), "error: cannot compare 2pt with 1em"},
        {PtEm(1, 1), PtEm(1, 1), "error: cannot compare 1pt + 1em with 1pt + 1em"},
        {Pt(1), Rel(0, 2), "<"},
        {Pt(1), Rel(10, 2), "error: cannot compare length and relative length"},
        {Rel(0, 2), Pt(1), ">"},
        {Rel(10, 2), Pt(1), "error: cannot compare relative length and length"},
        {Pct(50), Rel(60, 0), "<"},
        {Pct(50), Rel(50, 1), "error: cannot compare ratio and relative length"},
        {Rel(50, 0), Pct(40), ">"},
        {Rel(50, 1), Pct(40), "error: cannot compare relative length and ratio"},
        {Rel(10, 0), Rel(20, 0), "<"},
        {Rel(0, 2), Rel(0, 1), ">"},
        {Deg(10), Deg(20), "<"},
        {Fr(2), Fr(1), ">"},
        {Ver({1, 2}), Ver({1, 2, 0}), "="},
        {Ver({1, 2}), Ver({1, 10}), "<"},
        {Ver({2}), Ver({1, 9, 9}), ">"},
        {S("abc"), S("abd"), "<"},
        {S("ab"), S("abc"), "<"},
        {S("é"), S("z"), ">"},
        {Date(2024, 1, 1), Date(2023, 12, 31), ">"},
        {Date(2024, 1, 1), DateTime(2024, 1, 1, 0), "error: cannot compare date and datetime"},
        {Dur(1, 5), Dur(1, 6), "<"},
        {Dur(-1), Dur(0, -5), "<"},
        {Arr({I(1), I(2)}), Arr({I(1), I(3)}), "<"},
        {Arr({I(1), I(2)}), Arr({I(1), I(2), I(0)}), "<"},
        {Arr({I(1), I(2)}), Arr({I(1), I(2)}), "="},
        {Arr({}), Arr({}), "="},
        {Arr({I(1), S("a")}), Arr({I(1), I(2)}), "error: cannot compare string and integer"},
        {Arr({I(1), S("a")}), Arr({I(2), I(2)}), "<"},
        {None(), None(), "error: cannot compare none and none"},
        {Dec("1"), F(1.0), "error: cannot compare decimal and float"},
    };
    // The counter exists for the failure text only. It starts at zero, so "row 0" is the pair of
    // booleans.
    int row = 0;
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so one run lists all the wrong rows. The
        // reprs are needed because the table itself is not visible in the output.
        EXPECT_EQ(cmp(c.a, c.b), c.expected) << "row " << row << ": " << repr(c.a) << ", " << repr(c.b);
        ++row;
    }
    // Relative lengths with both parts do not order; the message shows them.
    Value mixed = Rel(10, 1);
    // The same object stands on both sides, which shows that ordering takes no shortcut for
    // identical operands. Equality does accept such a pair: Rel(50, 1, 2) equals itself in the
    // equality table below. Building the expected text with repr keeps this check independent of
    // how a relative length is written.
    EXPECT_EQ(cmp(mixed, mixed), "error: cannot compare " + repr(mixed) + " with " + repr(mixed));
}

TEST(OpsCompare, OperatorsTurnTheOrderingIntoBooleans) {
    // The three rows cover the three ways out of a comparison: less, not less, and no order at
    // all. An error from the ordering is passed on and does not turn into false.
    run_table(ops::lt,
              {{I(1), F(1.5), "true"},
               {I(1), I(1), "false"},
               {I(1), S("a"), "error: cannot compare integer and string"}},
              "lt");
    run_table(ops::leq, {{I(1), I(1), "true"}, {I(2), I(1), "false"}}, "leq");
    run_table(ops::gt, {{I(2), I(1), "true"}, {I(1), I(1), "false"}}, "gt");
    // NaN against itself is an error here, although neq on the very same pair answers true two
    // tables further down. Ordering can fail on a pair for which equality has an answer.
    run_table(ops::geq,
              {{I(1), I(1), "true"},
               {I(0), I(1), "false"},
               {F(kNan), F(kNan), "error: cannot compare float.nan with float.nan"}},
              "geq");
    // Operands of unrelated types are simply unequal: 1 == "1" is false, where 1 < "a" is an
    // error.
    run_table(ops::eq, {{I(1), F(1.0), "true"}, {I(1), S("1"), "false"}}, "eq");
    run_table(ops::neq, {{I(1), F(1.0), "false"}, {F(kNan), F(kNan), "true"}}, "neq");
}

// Each row is checked in the written direction only. Pairs whose two sides take different types,
// such as integer with float or length with relative length, are therefore listed twice with the
// sides swapped.
TEST(OpsEquality, EqualPairsAndNeverEqualKinds) {
    struct Case {
        Value a, b;
        bool equal;
    };
    // One gradient value is later put on both sides of a row that expects false. Sharing the same
    // allocation must not make two gradients equal.
    auto linear = morla_utils::make_arc<vis::LinearGradient>();
    // The stops must be filled in now, since the next statement moves the pointer into the
    // gradient.
    linear->stops = {{vis::Color(), layout::Ratio(0.0)}, {vis::Color(), layout::Ratio(1.0)}};
    auto grad = vis::from_gradient(vis::Gradient(vis::GradientKind::Linear, std::move(linear)));
    auto align = fnd::value_from_dynamic(layout::Alignment::horizontal(layout::HAlignment::Left));
    fnd::scope::Scope scope;
    scope.define_value("x", I(1));
    // Both modules are made by separate calls from the same name and scope. The table expects a
    // module to equal itself but not its twin, so equal names and contents are not enough.
    auto module = Value::from_module(fnd::module::module_from_scope("m", scope));
    auto other_module = Value::from_module(fnd::module::module_from_scope("m", scope));
    // Numbers are compared across types, also inside arrays: (1, 2.0) equals (1.0, 2). Quantities
    // cross types only if nothing is lost: 50% equals Rel(50, 0), but not Rel(50, 0, 1), whose em
    // part is not zero. Dictionary order does not count, so (a: 1, b: 2) equals (b: 2, a: 1). A
    // date stays different from the datetime at midnight of that day, and the symbol a from the
    // string "a".
    const Case cases[] = {
        {None(), None(), true},
        {Value::auto_(), Value::auto_(), true},
        {None(), Value::auto_(), false},
        {B(true), B(true), true},
        {I(1), F(1.0), true},
        {F(1.0), I(1), true},
        {I(1), Dec("1.00"), true},
        {Dec("1.0"), I(1), true},
        {Dec("1.0"), Dec("1.00"), true},
        {F(kNan), F(kNan), false},
        {F(0.0), F(-0.0), true},
        {I(1), S("1"), false},
        {Pt(2), Em(1), false},
        {Pt(1), Rel(0, 1), true},
        {Rel(0, 1), Pt(1), true},
        {Pt(1), Rel(1, 1), false},
        {Pct(50), Rel(50, 0), true},
        {Rel(50, 0), Pct(50), true},
        {Pct(50), Rel(50, 0, 1), false},
        {Rel(50, 1, 2), Rel(50, 1, 2), true},
        {Deg(1), Deg(1), true},
        {Pct(1), Fr(0.01), false},
        {S("ab"), S("ab"), true},
        {S("a"), Sym(U'a'), false},
        {Sym(U'a'), Sym(U'a'), true},
        {Ver({1, 2}), Ver({1, 2, 0, 0}), true},
        {Arr({I(1), F(2.0)}), Arr({F(1.0), I(2)}), true},
        {Dict({{"a", I(1)}, {"b", I(2)}}), Dict({{"b", I(2)}, {"a", I(1)}}), true},
        {Dict({{"a", I(1)}}), Dict({{"a", I(2)}}), false},
        {Date(2024, 1, 1), Date(2024, 1, 1), true},
        {Date(2024, 1, 1), DateTime(2024, 1, 1, 0), false},
        {Dur(1, 2), Dur(1, 2), true},
        {Value::from_type_record(fnd::ty::kIntType), Value::from_type_record(fnd::ty::kIntType), true},
        {Value::from_type_record(fnd::ty::kStrType), S("str"), false},
        {grad, grad, false},
        {align, align, true},
        {align, fnd::value_from_dynamic(layout::Alignment::horizontal(layout::HAlignment::Right)), false},
        {align, S("left"), false},
        {module, module, true},
        {module, other_module, false},
        {Value::from_label(morla_utils::pico::pico_intern("a")),
         Value::from_label(morla_utils::pico::pico_intern("a")), true},
    };
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(values_equal(c.a, c.b), c.equal) << "row " << row << ": " << repr(c.a) << ", " << repr(c.b);
        ++row;
    }
}

TEST(OpsContainment, InAndNotIn) {
    fnd::scope::Scope scope;
    scope.define_value("x", I(1));
    // The scope holds just x, so "x" is found in the module and "y" is not.
    auto module = Value::from_module(fnd::module::module_from_scope("m", scope));
    // The pattern wants at least one b before the c, hence a match within "abbc" and none in "ac".
    auto re = fnd::value_from_dynamic(fnd::str::Regex::compile("b+c").value());
    // The meaning depends on both sides. A regex is searched for in a string, but in an array it
    // is an element like any other and is found by equality. Array membership uses cross-type
    // equality too, so 1.0 is in (1, 2). The empty string is in "abc". Dictionaries and modules
    // look up names, which is why an integer on the left of a dictionary is an error and not
    // false.
    run_table(ops::in_,
              {
                  {S("a"), S("abc"), "true"},
                  {S(""), S("abc"), "true"},
                  {S("d"), S("abc"), "false"},
                  {I(1), Arr({I(1), I(2)}), "true"},
                  {F(1.0), Arr({I(1), I(2)}), "true"},
                  {I(3), Arr({I(1), I(2)}), "false"},
                  {S("k"), Dict({{"k", I(1)}}), "true"},
                  {S("j"), Dict({{"k", I(1)}}), "false"},
                  {S("x"), module, "true"},
                  {S("y"), module, "false"},
                  {re, S("abbc"), "true"},
                  {re, S("ac"), "false"},
                  {re, Arr({re}), "true"},
                  {S("b"), re, "error: cannot apply 'in' to string and regex"},
                  {I(1), Dict({{"k", I(1)}}), "error: cannot apply 'in' to integer and dictionary"},
                  {I(1), S("1"), "error: cannot apply 'in' to integer and string"},
                  {S("a"), I(1), "error: cannot apply 'in' to string and integer"},
              },
              "in");
    // Only a boolean answer is inverted. A type error stays an error and carries the name 'not
    // in', and it is raised for an empty dictionary as well, so the operand types are judged
    // before any lookup.
    run_table(ops::not_in,
              {
                  {S("a"), S("abc"), "false"},
                  {I(3), Arr({I(1)}), "true"},
                  {I(1), Dict({}), "error: cannot apply 'not in' to integer and dictionary"},
              },
              "not in");
}

TEST(OpsLogic, NotAndOr) {
    EXPECT_EQ(outcome(ops::not_(B(true))), "false");
    EXPECT_EQ(outcome(ops::not_(I(1))), "error: cannot apply 'not' to integer");
    // Both operands are already evaluated when the function is called, and the right one is
    // checked as well: true and 1 is an error, because no integer counts as a truth value.
    run_table(ops::and_,
              {{B(true), B(false), "false"},
               {B(true), B(true), "true"},
               {B(true), I(1), "error: cannot apply 'and' to boolean and integer"}},
              "and");
    run_table(ops::or_,
              {{B(false), B(true), "true"},
               {B(false), B(false), "false"},
               {None(), B(true), "error: cannot apply 'or' to none and boolean"}},
              "or");
}

TEST(OpsJoin, SharedRowsButNoNumbers) {
    // None is neutral on either side, so none with 5 gives 5 even though two integers cannot be
    // joined. Addition does accept integers, which is what separates the two operations here. For
    // dictionaries the right side wins on a shared key and the key keeps its place: (a: 1) with
    // (a: 2, b: 3) gives (a: 2, b: 3).
    run_table(ops::join_values,
              {
                  {None(), I(5), "5"},
                  {I(5), None(), "5"},
                  {I(1), I(2), "error: cannot join integer with integer"},
                  {Pt(1), Pt(1), "error: cannot join length with length"},
                  {Dur(1), Dur(1), "error: cannot join duration with duration"},
                  {S("a"), S("b"), "\"ab\""},
                  {Sym(U'a'), S("b"), "\"ab\""},
                  {Arr({I(1)}), Arr({I(2)}), "(1, 2)"},
                  {Dict({{"a", I(1)}}), Dict({{"a", I(2)}, {"b", I(3)}}), "(a: 2, b: 3)"},
                  {S("a"), I(1), "error: cannot join string with integer"},
              },
              "join");
}

// One call per operator is enough to catch a wrong table entry. The arithmetic operands are
// unequal, so a neighbouring operation would show: 3 and 2 give 6 for a product but 1.5 for a
// quotient.
TEST(OpsTables, EveryOperatorReachesItsOperation) {
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Add)(I(1), I(2))), "3");
    // A compound assignment resolves to a function that returns the combined value, the same 3 as
    // plain addition.
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::AddAssign)(I(1), I(2))), "3");
    // The order of the operands matters: 1 - 2 is -1, and a swapped call would give 1.
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Sub)(I(1), I(2))), "-1");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::SubAssign)(I(1), I(2))), "-1");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Mul)(I(3), I(2))), "6");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::MulAssign)(I(3), I(2))), "6");
    // Two integers divide to a float, so 3 / 2 keeps its half and is not cut to 1.
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Div)(I(3), I(2))), "1.5");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::DivAssign)(I(3), I(2))), "1.5");
    // True with false separates the two logical entries: and gives false, or gives true.
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::And)(B(true), B(false))), "false");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Or)(B(true), B(false))), "true");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Eq)(I(1), I(1))), "true");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Neq)(I(1), I(1))), "false");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Lt)(I(1), I(2))), "true");
    // Equal operands are the case in which this entry differs from Lt, which would answer false.
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Leq)(I(2), I(2))), "true");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Gt)(I(1), I(2))), "false");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Geq)(I(1), I(2))), "false");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::In)(I(1), Arr({I(1)}))), "true");
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::NotIn)(I(1), Arr({I(1)}))), "false");
    // Plain assignment ignores its left operand and yields the right one, so 1 and 2 give 2.
    EXPECT_EQ(outcome(ops::binary_operator(BinOp::Assign)(I(1), I(2))), "2");
    EXPECT_EQ(outcome(ops::unary_operator(UnOp::Pos)(I(1))), "1");
    EXPECT_EQ(outcome(ops::unary_operator(UnOp::Neg)(I(1))), "-1");
    EXPECT_EQ(outcome(ops::unary_operator(UnOp::Not)(B(true))), "false");
}

}  // namespace
