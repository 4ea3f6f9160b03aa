// Array methods that call functions or fold, and the dictionary's filter.
#include "morla_library/foundations/collections/array_ops.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/collections/dict.hpp"

namespace {

using namespace collections_test;
namespace array = morla_library::foundations::array;
namespace dict = morla_library::foundations::dict;
using morla_library::foundations::Str;
using morla_library::foundations::array::kArrayAll;
using morla_library::foundations::array::kArrayAny;
using morla_library::foundations::array::kArrayDedup;
using morla_library::foundations::array::kArrayEnumerate;
using morla_library::foundations::array::kArrayJoin;
using morla_library::foundations::array::kArrayMap;
using morla_library::foundations::array::kArrayPosition;
using morla_library::foundations::array::kArrayRange;
using morla_library::foundations::array::kArrayRev;
using morla_library::foundations::array::kArraySum;

// The top of the integer range, used to place starts, ends and steps right at the edge where one
// more addition overflows.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Starts a method call with the receiver as its first argument. The expected errors show the
// numbering that follows: the value of the n-th argument is @10n and the argument as a whole is
// @10n+1. The receiver takes place 1, so a method's own first argument has its value at @20 and is
// reported at @21 when it is not expected.
Call on(Value self) {
    Call c;
    c.pos(std::move(self));
    return c;
}

// One row of a test table. The row owns its call, and running the row uses the call up, so a row
// can be run once.
struct Case {
    const char* what;
    const NativeFuncRecord* record;
    Call call;
    // Either the representation of the result, as in (1, 2, 3), or the text "error: ", the message
    // and the offset of its span after an @.
    std::string expected;
    int calls = -1;  // expected number of calls of the test native; -1: unchecked
};

// Takes the table by value because each call is moved out of its row. The checks are EXPECT, not
// ASSERT, so a failing row does not hide the rows after it, and the row's label is printed with
// the failure.
void run_cases(std::vector<Case> cases) {
    for (Case& c : cases) {
        // The counter is shared by the whole test program, so without this reset a row would also
        // count the calls of the rows before it.
        g_calls = 0;
        EXPECT_EQ(run(*c.record, std::move(c.call)), c.expected) << c.what;
        // Zero is a real expectation, that the function is not called at all; only a negative
        // number skips the check.
        if (c.calls >= 0) {
            EXPECT_EQ(g_calls, c.calls) << c.what;
        }
    }
}

// The call counts pin the early exit. For (1, 2, 3) with "less than 2", 1 passes and 2 fails, so
// all stops after 2 calls; position over (10, 20, 30) with "greater than 15" finds index 1, also
// after 2. The empty arrays get a function that fails when called, so their results prove it was
// not run. Errors differ by place: a wrong result type is put at the function, an error raised
// inside the function keeps its own span, and a missing argument is put at the call.
TEST(ArrayOpsTest, AllAnyAndPosition) {
    // Spans: the function value is @500, the call @1000, item 2 @20.
    run_cases({
        {"all of nothing", &kArrayAll, on(Arr({})).pos(fn(kFail)), "true", 0},
        {"any of nothing", &kArrayAny, on(Arr({})).pos(fn(kFail)), "false", 0},
        {"all stops at the first false", &kArrayAll, on(Arr({I(1), I(2), I(3)})).pos(fn(kLt2)), "false", 2},
        {"all true", &kArrayAll, on(Arr({I(0), I(1)})).pos(fn(kLt2)), "true", 2},
        {"any stops at the first true", &kArrayAny, on(Arr({I(1), I(2), I(3)})).pos(fn(kEq2)), "true", 2},
        {"any false", &kArrayAny, on(Arr({I(1), I(3)})).pos(fn(kEq2)), "false", 2},
        {"a non-boolean result is placed at the function", &kArrayAll,
         on(Arr({I(1), I(2), I(3)})).pos(fn(kIdentity)), "error: expected boolean, found integer @500", 1},
        {"any with a non-boolean result", &kArrayAny, on(Arr({I(1)})).pos(fn(kFive)),
         "error: expected boolean, found integer @500", 1},
        {"an error inside the test passes through", &kArrayAll, on(Arr({I(1), I(2)})).pos(fn(kFail)),
         "error: boom @777", 1},
        {"position", &kArrayPosition, on(Arr({I(10), I(20), I(30)})).pos(fn(kGt15)), "1", 2},
        {"position without a match", &kArrayPosition, on(Arr({I(10), I(11)})).pos(fn(kGt15)), "none", 2},
        {"position with a non-boolean result", &kArrayPosition, on(Arr({S("a")})).pos(fn(kIdentity)),
         "error: expected boolean, found string @500", 1},
        {"the test is required", &kArrayAll, on(Arr({I(1)})), "error: missing argument: test @1000"},
        {"the test must be a function", &kArrayAny, on(Arr({I(1)})).pos(I(3)),
         "error: expected function, found integer @20"},
        {"no extra arguments", &kArrayPosition, on(Arr({I(1)})).pos(fn(kGt15)).named("x", I(1)),
         "error: unexpected argument: x @31"},
    });
}

// Items are mapped in order, one call each, and the first error ends the work: two items with a
// failing mapper give 1 call. The last row has an empty array and no mapper and still fails, so
// the argument is checked even when there would be nothing to call it on.
TEST(ArrayOpsTest, Map) {
    run_cases({
        {"map", &kArrayMap, on(Arr({I(0), I(1), I(2)})).pos(fn(kAddOne)), "(1, 2, 3)", 3},
        {"map of nothing", &kArrayMap, on(Arr({})).pos(fn(kAddOne)), "()", 0},
        {"the first error stops the map", &kArrayMap, on(Arr({I(1), I(2)})).pos(fn(kDivZero)),
         "error: cannot divide by zero @500", 1},
        {"the mapper is required", &kArrayMap, on(Arr({})), "error: missing argument: mapper @1000"},
    });
}

// The first of several equal items is kept and the order stays: (3, 3, 1, 2, 3) gives (3, 1, 2).
// An integer and a string that look alike are different items. The count of 11 in the keyed row
// holds only while keys are computed anew for each comparison; storing the keys would bring it
// down to 5, one for each item, and the row would have to change with it.
TEST(ArrayOpsTest, Dedup) {
    run_cases({
        {"plain", &kArrayDedup, on(Arr({I(3), I(3), I(1), I(2), I(3)})), "(3, 1, 2)"},
        {"mixed types", &kArrayDedup, on(Arr({I(1), S("1"), I(1), S("1")})), "(1, \"1\")"},
        {"empty", &kArrayDedup, on(Arr({})), "()"},
        // Keys 1, 1, 2, 2, 0: the kept items are the items themselves. Each new
        // item's key once, plus the kept item's key for each comparison:
        // 1 + (1 + 1) + (1 + 1) + (1 + 2) + (1 + 2) = 11.
        {"with a key", &kArrayDedup, on(Arr({I(1), I(4), I(2), I(5), I(3)})).named("key", fn(kMod3)),
         "(1, 2, 3)", 11},
        {"a key error stops it", &kArrayDedup, on(Arr({I(1), I(2)})).named("key", fn(kFail)),
         "error: boom @777", 1},
        {"the key is named", &kArrayDedup, on(Arr({I(1)})).pos(fn(kMod3)), "error: unexpected argument @21"},
    });
}

// The fold starts from the first item, not from zero or the default: (1, 2) with default 10 gives
// 3, not 13, and a single string comes back without an addition that could fail. The default
// answers only for the empty array, which is an error without one. No function value is involved,
// so a failed addition is reported at the call.
TEST(ArrayOpsTest, Sum) {
    run_cases({
        {"empty without default", &kArraySum, on(Arr({})),
         "error: cannot calculate sum of empty array with no default @1000"},
        {"empty with default", &kArraySum, on(Arr({})).named("default", I(0)), "0"},
        {"the default is not added", &kArraySum, on(Arr({I(1), I(2)})).named("default", I(10)), "3"},
        {"one item unchanged", &kArraySum, on(Arr({S("x")})), "\"x\""},
        {"strings", &kArraySum, on(Arr({S("a"), S("b"), S("c")})), "\"abc\""},
        {"the last default wins", &kArraySum, on(Arr({})).named("default", I(1)).named("default", I(2)), "2"},
        {"an addition error at the call", &kArraySum, on(Arr({I(1), S("a")})),
         "error: cannot add integer and string @1000"},
    });
}

// The last separator replaces the one before the final item: "1" + ", " + "2" + " and " + "3". Two
// items have a single gap, so it takes last and the ordinary separator goes unused. One item is
// returned as it is, with its type, since nothing is joined to it. None means different things by
// argument: as default it is the same as leaving it out, but as last it overrides the separator
// with nothing, so three items give "a, " + "b" + "c".
TEST(ArrayOpsTest, Join) {
    run_cases({
        {"separator and last", &kArrayJoin,
         on(Arr({S("1"), S("2"), S("3")})).pos(S(", ")).named("last", S(" and ")), "\"1, 2 and 3\""},
        {"last only matters from two items", &kArrayJoin,
         on(Arr({S("a")})).pos(S(", ")).named("last", S(" and ")), "\"a\""},
        {"two items take last", &kArrayJoin, on(Arr({S("a"), S("b")})).pos(S(", ")).named("last", S(" & ")),
         "\"a & b\""},
        {"one item stays an integer", &kArrayJoin, on(Arr({I(7)})).pos(S(", ")), "7"},
        {"empty gives none", &kArrayJoin, on(Arr({})).pos(S(", ")), "none"},
        {"empty gives the default", &kArrayJoin, on(Arr({})).named("default", S("-")), "\"-\""},
        {"a none default counts as not given", &kArrayJoin, on(Arr({})).named("default", Value::none()),
         "none"},
        {"the default plays no part otherwise", &kArrayJoin, on(Arr({S("a")})).named("default", S("-")),
         "\"a\""},
        {"a none last joins nothing", &kArrayJoin,
         on(Arr({S("a"), S("b"), S("c")})).pos(S(", ")).named("last", Value::none()), "\"a, bc\""},
        {"no separator", &kArrayJoin, on(Arr({S("a"), S("b")})), "\"ab\""},
        {"a none separator", &kArrayJoin, on(Arr({S("a"), S("b")})).pos(Value::none()), "\"ab\""},
        {"arrays", &kArrayJoin, on(Arr({Arr({I(1)}), Arr({I(2)})})).pos(Arr({I(0)})), "(1, 0, 2)"},
        {"integers do not join with strings", &kArrayJoin, on(Arr({I(1), I(2)})).pos(S(", ")),
         "error: cannot join integer with string @1000"},
    });
}

// The two rows at the largest index mark the exact limit. One item starting there is numbered
// without trouble, because the index after it is not needed; a second item would need that index
// plus one, and this is the error. A one-item array is represented with a trailing comma, as in
// ((-5, "a"),).
TEST(ArrayOpsTest, RevAndEnumerate) {
    run_cases({
        {"rev", &kArrayRev, on(Arr({I(1), I(2), I(3)})), "(3, 2, 1)"},
        {"rev of nothing", &kArrayRev, on(Arr({})), "()"},
        {"enumerate", &kArrayEnumerate, on(Arr({S("a"), S("b")})), "((0, \"a\"), (1, \"b\"))"},
        {"enumerate from 1", &kArrayEnumerate, on(Arr({S("a"), S("b")})).named("start", I(1)),
         "((1, \"a\"), (2, \"b\"))"},
        {"enumerate from a negative start", &kArrayEnumerate, on(Arr({S("a")})).named("start", I(-5)),
         "((-5, \"a\"),)"},
        {"enumerate up to the largest index", &kArrayEnumerate, on(Arr({S("a")})).named("start", I(kMax)),
         "((9223372036854775807, \"a\"),)"},
        {"enumerate past the largest index", &kArrayEnumerate,
         on(Arr({S("a"), S("b")})).named("start", I(kMax)), "error: array index is too large @1000"},
    });
}

// A single positional argument is the end, with the start at 0; with two, the first is the start.
// The end is left out unless inclusive is set, in both directions: 5 to 2 by -1 gives (5, 4, 3),
// and 0 to -6 by -2, inclusive, gives (0, -2, -4, -6). A step that points away from the end gives
// an empty array, while a step of zero is an error at the step's value.
TEST(ArrayOpsTest, Range) {
    // A range has no receiver, so these calls start empty and the first argument is at @10, not
    // @20.
    auto r = [] { return Call(); };
    run_cases({
        {"end only", &kArrayRange, r().pos(I(5)), "(0, 1, 2, 3, 4)"},
        {"start after end", &kArrayRange, r().pos(I(5)).pos(I(2)), "()"},
        {"negative step", &kArrayRange, r().pos(I(5)).pos(I(2)).named("step", I(-1)), "(5, 4, 3)"},
        {"inclusive zero", &kArrayRange, r().pos(I(0)).named("inclusive", Value::from_bool(true)), "(0,)"},
        {"inclusive negative step", &kArrayRange,
         r().pos(I(-6)).named("step", I(-2)).named("inclusive", Value::from_bool(true)), "(0, -2, -4, -6)"},
        {"step", &kArrayRange, r().pos(I(1)).pos(I(10)).named("step", I(4)), "(1, 5, 9)"},
        {"step past end", &kArrayRange, r().pos(I(0)).pos(I(3)).named("step", I(100)), "(0,)"},
        {"step zero", &kArrayRange, r().pos(I(5)).named("step", I(0)), "error: number must not be zero @20"},
        {"no end", &kArrayRange, r(), "error: missing argument: end @1000"},
        {"end by name", &kArrayRange, r().named("end", I(3)), "error: the argument `end` is positional @11"},
        {"a float end", &kArrayRange, r().pos(Value::from_float(1.5)),
         "error: expected integer, found float @10"},
        {"a string start", &kArrayRange, r().pos(I(1)).pos(S("x")),
         "error: expected integer, found string @20"},
        {"three positional", &kArrayRange, r().pos(I(1)).pos(I(2)).pos(I(3)),
         "error: unexpected argument @31"},
        // The next step would overflow: the range ends without an error.
        {"up to the largest integer", &kArrayRange,
         r().pos(I(kMax - 1)).pos(I(kMax)).named("inclusive", Value::from_bool(true)),
         "(9223372036854775806, 9223372036854775807)"},
        {"large steps near the end", &kArrayRange, r().pos(I(kMax - 10)).pos(I(kMax)).named("step", I(kMax)),
         "(9223372036854775797,)"},
        {"down to the smallest integer", &kArrayRange,
         r().pos(I(std::numeric_limits<std::int64_t>::min() + 1))
             .pos(I(std::numeric_limits<std::int64_t>::min()))
             .named("step", I(-1))
             .named("inclusive", Value::from_bool(true)),
         "(-9223372036854775807, -9223372036854775808)"},
    });
}

// The test function is called once for each entry, in insertion order, and the kept entries stay
// in that order: z, a, m with values 3, 0, 2 gives z, m and not m, z.
TEST(ArrayOpsTest, DictFilter) {
    using morla_library::foundations::dict::kDictFilter;
    // Errors carry the function's span, as with the array methods; the comparison of a string with
    // an integer shows that the value, not the key, reached the test.
    run_cases({
        {"keeps values that pass", &kDictFilter, on(Dict({{"a", I(0)}, {"b", I(1)}})).pos(fn(kGt0)), "(b: 1)",
         2},
        {"keeps the order", &kDictFilter, on(Dict({{"z", I(3)}, {"a", I(0)}, {"m", I(2)}})).pos(fn(kGt0)),
         "(z: 3, m: 2)", 3},
        {"empty", &kDictFilter, on(Dict({})).pos(fn(kGt0)), "(:)", 0},
        {"a non-boolean result", &kDictFilter, on(Dict({{"a", I(1)}})).pos(fn(kIdentity)),
         "error: expected boolean, found integer @500"},
        {"the test gets values only", &kDictFilter, on(Dict({{"a", S("x")}})).pos(fn(kGt0)),
         "error: cannot compare string and integer @500"},
    });
}

// Consuming a shared receiver leaves the other owner's items intact; an
// unshared one is moved from.
TEST(ArrayOpsTest, SharedReceiversStayIntact) {
    // The implementations are called directly here, without an argument list, so the test supplies
    // the engine and context itself.
    Engine engine;
    Context context;
    // An item wrongly moved out of the shared storage would lose this text, and the comparison
    // below would show it.
    Array items{S("a long string that lives on the heap"), I(2)};
    Array copy = items;
    auto mapped = array::map_impl(copy, Func::native(kIdentity, kFuncSpan), engine, context);
    // An ASSERT, since value() is read below and a failed result has none.
    ASSERT_TRUE(mapped.is_ok());
    EXPECT_EQ(repr(Value::from_array(items)), "(\"a long string that lives on the heap\", 2)");
    // The function returns its argument, so the mapped array must equal the untouched original.
    EXPECT_EQ(repr(Value::from_array(mapped.value())), repr(Value::from_array(items)));

    dict::Dict d;
    d.insert(Str("k"), I(1));
    dict::Dict shared = d;
    // The one value, 1, passes the test, so both the source and the result must have one entry
    // afterwards.
    auto filtered = dict::filter_impl(shared, Func::native(kGt0, kFuncSpan), engine, context);
    ASSERT_TRUE(filtered.is_ok());
    EXPECT_EQ(d.size(), 1u);
    EXPECT_EQ(filtered.value().size(), 1u);
}

}  // namespace
