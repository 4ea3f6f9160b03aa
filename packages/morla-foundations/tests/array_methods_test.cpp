// Array methods that index, slice, search, combine and sort; the constructor.
#include "morla_library/foundations/collections/array_methods.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/version/version.hpp"

namespace {

using namespace collections_test;
namespace array = morla_library::foundations::array;
using namespace morla_library::foundations::array;

using native_test::B;
using native_test::F;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The lowest value has no positive counterpart in 64 bits, so it tests index handling that negates
// or shifts a negative index. `kMax` does the same for sums such as start plus count.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Self becomes argument 1, with value span 10. The method's own arguments follow at 20, 30 and so
// on, with whole spans 21, 31, and errors about the call itself sit at 1000.
Call on(Value self) {
    Call c;
    c.pos(std::move(self));
    return c;
}

// Two positional values, counted like the one-value test natives.
SourceResult<std::pair<Value, Value>> take_two(Args& args) {
    MORLA_TRY_ASSIGN(Value a, args_ns::expect_positional<args_ns::AnyValueCast>(args, "a"));
    MORLA_TRY_ASSIGN(Value b, args_ns::expect_positional<args_ns::AnyValueCast>(args, "b"));
    MORLA_TRY(args.finish());
    // Counted only once both values are taken and nothing is left over, so `g_calls` gives the
    // number of well-formed calls. An operation that fails afterwards, such as adding an integer
    // and a string, has already been counted.
    ++g_calls;
    return std::pair<Value, Value>(std::move(a), std::move(b));
}
SourceResult<Value> add_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto ab, take_two(args));
    // The operation's error has no position of its own and receives the span of the argument list.
    // Taking the items out does not change that span, so it can still be read here.
    return morla_library::diag::hinted_at_span(ops::add(std::move(ab.first), std::move(ab.second)),
                                               args.span);
}
// a >= b by the value ordering.
SourceResult<Value> geq_call(Engine&, const Context&, Args& args) {
    // Also true for equal values, which matters when this serves as `by`: a sort has to cope with
    // a comparison that answers true in both directions.
    MORLA_TRY_ASSIGN(auto ab, take_two(args));
    return morla_library::diag::hinted_at_span(ops::geq(std::move(ab.first), std::move(ab.second)),
                                               args.span);
}
SourceResult<Value> first_call(Engine&, const Context&, Args& args) {
    // Returns its first argument unchanged. Given integers, it is a `by` function whose result is
    // not a boolean.
    MORLA_TRY_ASSIGN(auto ab, take_two(args));
    return ab.first;
}
const NativeFuncRecord kAdd = {.call = &add_call, .name = "add"};
const NativeFuncRecord kGeq = {.call = &geq_call, .name = "geq"};
const NativeFuncRecord kFirstOf = {.call = &first_call, .name = "first-of"};

struct Case {
    const char* what;
    const NativeFuncRecord* record;
    Call call;
    std::string expected;
    // A default of -1 lets most rows leave the count out, while 0 remains a real expectation: the
    // callback must not run at all.
    int calls = -1;  // expected calls of the test natives; -1: unchecked
};

void run_cases(std::vector<Case> cases) {
    for (Case& c : cases) {
        // Reset for each row, because the natives add to one shared counter and the expected
        // numbers are per call.
        g_calls = 0;
        EXPECT_EQ(run(*c.record, std::move(c.call)), c.expected) << c.what;
        if (c.calls >= 0) {
            EXPECT_EQ(g_calls, c.calls) << c.what;
        }
    }
}

Value a123() { return Arr({I(1), I(2), I(3)}); }

// A negative index has the length added once: with three items, -1 becomes 2, while -4 becomes -1
// and is out of bounds. Index 3 is out of bounds for `at` but valid for `insert`, where it means
// the end. A default of `none` counts as given, so it is returned instead of the error, and a
// default is ignored when the item exists.
TEST(ArrayMethodsTest, Access) {
    run_cases({
        {"len", &kArrayLen, on(a123()), "3"},
        {"len rejects an argument", &kArrayLen, on(a123()).pos(I(1)), "error: unexpected argument @21"},
        {"len needs self", &kArrayLen, Call(), "error: missing argument: self @1000"},
        {"first", &kArrayFirst, on(a123()), "1"},
        {"first of nothing", &kArrayFirst, on(Arr({})), "error: array is empty @1000"},
        {"first of nothing with default", &kArrayFirst, on(Arr({})).named("default", I(0)), "0"},
        {"last ignores its default", &kArrayLast, on(Arr({I(1), I(2)})).named("default", I(0)), "2"},
        {"at from the back", &kArrayAt, on(a123()).pos(I(-1)), "3"},
        {"at past the end", &kArrayAt, on(a123()).pos(I(3)),
         "error: array index out of bounds (index: 3, len: 3) and no default value was specified @1000"},
        {"at with a none default", &kArrayAt, on(a123()).pos(I(3)).named("default", Value::none()), "none"},
        {"at before the front with default", &kArrayAt, on(a123()).pos(I(-4)).named("default", I(0)), "0"},
        {"at the lowest index", &kArrayAt, on(a123()).pos(I(kMin)).named("default", I(9)), "9"},
        {"at needs an index", &kArrayAt, on(a123()), "error: missing argument: index @1000"},
        {"at takes an integer", &kArrayAt, on(a123()).pos(S("x")),
         "error: expected integer, found string @20"},
        {"push", &kArrayPush, on(a123()).pos(I(4)), "none"},
        {"push needs a value", &kArrayPush, on(a123()), "error: missing argument: value @1000"},
        {"pop", &kArrayPop, on(a123()), "3"},
        {"pop of nothing", &kArrayPop, on(Arr({})), "error: array is empty @1000"},
        {"insert at the end", &kArrayInsert, on(a123()).pos(I(3)).pos(I(4)), "none"},
        {"insert past the end", &kArrayInsert, on(a123()).pos(I(4)).pos(I(4)),
         "error: array index out of bounds (index: 4, len: 3) @1000"},
        {"insert needs a value", &kArrayInsert, on(a123()).pos(I(0)), "error: missing argument: value @1000"},
        {"remove", &kArrayRemove, on(a123()).pos(I(-3)), "1"},
        {"remove out of bounds", &kArrayRemove, on(a123()).pos(I(5)),
         "error: array index out of bounds (index: 5, len: 3) and no default value was specified @1000"},
        {"remove with default", &kArrayRemove, on(a123()).pos(I(5)).named("default", S("d")), "\"d\""},
        {"contains an equal float", &kArrayContains, on(Arr({I(1), I(2)})).pos(F(1.0)), "true"},
        {"does not contain", &kArrayContains, on(Arr({I(1), I(2)})).pos(S("1")), "false"},
    });
}

// `push` and `insert` return `none` and not the array, so their effect cannot be seen in the
// result here. What this test checks is that `var`, a second holder of the same array, does not
// change.
TEST(ArrayMethodsTest, ChangesStayInTheCallsCopy) {
    const Value var = a123();
    for (const NativeFuncRecord* r : {&kArrayPush, &kArrayPop, &kArrayInsert, &kArrayRemove}) {
        Call c = on(var);
        // Fills in what each method needs: `insert` gets an index and a value, `push` a value,
        // `remove` an index, and `pop` nothing. The zeros are valid in each role.
        if (r == &kArrayInsert) c.pos(I(0));
        if (r != &kArrayPop) c.pos(I(0));
        // `rfind` with position 0 matches only at the start, so the result is 0 exactly when the
        // text begins with `error`. Without this check a call that failed early would also leave
        // `var` unchanged and pass.
        EXPECT_NE(run(*r, std::move(c)).rfind("error", 0), 0u) << r->name;
        EXPECT_EQ(repr(var), "(1, 2, 3)") << r->name;
    }
}

TEST(ArrayMethodsTest, BodiesChangeTheirArray) {
    Array a = a123().as_array();
    // A second holder from the start: each change to `a` below must first separate it from this
    // array, which is compared at the end.
    const Array shared = a;
    ASSERT_TRUE(array_insert(a, 1, I(9)).is_ok());
    EXPECT_EQ(repr(Value::from_array(a)), "(1, 9, 2, 3)");
    // The array now has four items, so 4 would be the last valid position. The refused insertion
    // must leave no trace: the next line removes 3 as the last item, and (1, 9, 2) remains.
    EXPECT_TRUE(array_insert(a, 5, I(9)).is_err());
    EXPECT_EQ(array_remove(a, -1, std::nullopt).value().as_int(), 3);
    EXPECT_EQ(repr(Value::from_array(a)), "(1, 9, 2)");
    EXPECT_EQ(repr(Value::from_array(shared)), "(1, 2, 3)");

    // Shares storage with `shared` again, this time to test writing through the returned pointer.
    // `array_at_checked` has to separate the storage before it hands out the pointer, or storing 7
    // would change both arrays.
    Array b = shared;
    auto item = array_at_checked(b, -1);
    ASSERT_TRUE(item.is_ok());
    *item.value() = I(7);
    EXPECT_EQ(repr(Value::from_array(b)), "(1, 2, 7)");
    EXPECT_EQ(repr(Value::from_array(shared)), "(1, 2, 3)");
    // Just past the end, just before the front, and the lowest index. The message repeats the
    // index as given, not the value after the length is added.
    for (std::int64_t bad : {std::int64_t(3), std::int64_t(-4), kMin}) {
        auto r = array_at_checked(b, bad);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message().view(),
                  "array index out of bounds (index: " + std::to_string(bad) + ", len: 3)");
    }
}

// Start and end are resolved on their own and then compared, so an end before the start gives an
// empty array, not an error. In the row with -2 and a count of 1, the start becomes 1 and the end
// 2, which leaves (2,). A start of 1 plus the largest count does not fit in 64 bits; the reported
// index stays at the maximum instead of wrapping to a negative one.
TEST(ArrayMethodsTest, Slice) {
    run_cases({
        {"from 1", &kArraySlice, on(a123()).pos(I(1)), "(2, 3)"},
        {"end before start", &kArraySlice, on(a123()).pos(I(2)).pos(I(1)), "()"},
        {"count from the back", &kArraySlice, on(a123()).pos(I(-2)).named("count", I(1)), "(2,)"},
        {"a none end", &kArraySlice, on(a123()).pos(I(0)).pos(Value::none()), "(1, 2, 3)"},
        {"end past the array", &kArraySlice, on(a123()).pos(I(0)).pos(I(4)),
         "error: array index out of bounds (index: 4, len: 3) @1000"},
        {"start past the array", &kArraySlice, on(a123()).pos(I(-4)),
         "error: array index out of bounds (index: -4, len: 3) @1000"},
        {"end and count", &kArraySlice, on(a123()).pos(I(0)).pos(I(1)).named("count", I(1)),
         "error: `end` and `count` are mutually exclusive @1000"},
        {"a huge count", &kArraySlice, on(a123()).pos(I(1)).named("count", I(kMax)),
         "error: array index out of bounds (index: " + std::to_string(kMax) + ", len: 3) @1000"},
        {"start is required", &kArraySlice, on(a123()), "error: missing argument: start @1000"},
    });
}

// `split` gives one part more than there are separators, so two matches at the edges give three
// parts, and an empty array gives one empty part. `chunks` keeps a short rest unless `exact` is
// set. `windows` gives n - size + 1 results, 3 - 2 + 1 = 2 for the last such row, and none if the
// size exceeds the array. Sizes below 1 are refused at the argument's span, 20.
TEST(ArrayMethodsTest, Reshaping) {
    const Value five = Arr({I(1), I(2), I(3), I(4), I(5)});
    run_cases({
        {"split", &kArraySplit, on(Arr({I(1), I(2), I(1)})).pos(I(1)), "((), (2,), ())"},
        {"split nothing", &kArraySplit, on(Arr({})).pos(I(1)), "((),)"},
        {"chunks", &kArrayChunks, on(five).pos(I(2)), "((1, 2), (3, 4), (5,))"},
        {"exact chunks", &kArrayChunks, on(five).pos(I(2)).named("exact", B(true)), "((1, 2), (3, 4))"},
        {"chunks of nothing", &kArrayChunks, on(Arr({})).pos(I(3)), "()"},
        {"chunk size zero", &kArrayChunks, on(five).pos(I(0)), "error: number must be positive @20"},
        {"chunk size required", &kArrayChunks, on(five), "error: missing argument: chunk-size @1000"},
        {"windows too wide", &kArrayWindows, on(Arr({I(1), I(2)})).pos(I(3)), "()"},
        {"one window", &kArrayWindows, on(a123()).pos(I(3)), "((1, 2, 3),)"},
        {"windows", &kArrayWindows, on(a123()).pos(I(2)), "((1, 2), (2, 3))"},
        {"window size negative", &kArrayWindows, on(a123()).pos(I(-1)), "error: number must be positive @20"},
        {"intersperse one", &kArrayIntersperse, on(Arr({I(1)})).pos(I(0)), "(1,)"},
        {"intersperse", &kArrayIntersperse, on(a123()).pos(I(0)), "(1, 0, 2, 0, 3)"},
        {"intersperse nothing", &kArrayIntersperse, on(Arr({})).pos(I(0)), "()"},
        {"flatten deep", &kArrayFlatten, on(Arr({Arr({I(1), Arr({I(2), Arr({I(3)})})}), I(4)})),
         "(1, 2, 3, 4)"},
        {"flatten keeps empty out", &kArrayFlatten, on(Arr({Arr({}), I(1)})), "(1,)"},
        {"product", &kArrayProduct, on(Arr({I(2), I(3), I(4)})), "24"},
        {"product of nothing", &kArrayProduct, on(Arr({})),
         "error: cannot calculate product of empty array with no default @1000"},
        {"product default", &kArrayProduct, on(Arr({})).named("default", I(1)), "1"},
        {"product failure", &kArrayProduct, on(Arr({S("a"), S("b")})),
         "error: cannot multiply string with string @1000"},
    });
}

TEST(ArrayMethodsTest, HugeWindowsAreRefusedBeforeAllocating) {
    // 2^20 items in windows of 2^19: about 2^38 values.
    Array big;
    // Reserving up front avoids repeated regrowth while about a million items are added.
    big.reserve(std::size_t(1) << 20);
    for (int i = 0; i < (1 << 20); ++i) big.push_back(I(i));
    // There are 1048576 - 524288 + 1 = 524289 windows of 524288 items each. The input itself is
    // modest, so the method has to work out the size of the result before it builds any of it.
    auto r = array_windows(big, std::int64_t(1) << 19);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message().view(),
              "cannot build 524289 windows of 524288 items: the result would be too large");
}

// A repeated key keeps the place of its first pair and takes the value of its last, so `a` stays
// in front with 3. Each item must be an array of exactly two with a string or symbol as key. A
// faulty pair lies inside the receiver and has no span in the call, so these errors use 1000.
TEST(ArrayMethodsTest, ToDict) {
    run_cases({
        {"later pairs win in place", &kArrayToDict,
         on(Arr({Arr({S("a"), I(1)}), Arr({S("b"), I(2)}), Arr({S("a"), I(3)})})), "(a: 3, b: 2)"},
        {"symbol keys", &kArrayToDict, on(Arr({Arr({native_test::Sym(U'x'), I(1)})})), "(x: 1)"},
        {"not a pair", &kArrayToDict, on(Arr({I(1)})),
         "error: expected (str, any) pairs, found integer @1000"},
        {"wrong length", &kArrayToDict, on(Arr({Arr({S("a")})})),
         "error: expected pairs of length 2, found length 1 @1000"},
        {"integer key", &kArrayToDict, on(Arr({Arr({I(1), I(2)})})),
         "error: expected key of type str, found integer @1000"},
    });
}

// Without `exact` the shortest array sets the length. With it, the first array is the measure and
// the error sits at the array that differs: at 30 in the row with two others, since the one at 20
// matches. The wording also depends on whether one or several others are given. With no other
// array each item still becomes an array of one.
TEST(ArrayMethodsTest, Zip) {
    // The other arrays are arguments 2, 3, ... with value spans @20, @30, ...
    run_cases({
        {"alone", &kArrayZip, on(Arr({I(1), I(2)})), "((1,), (2,))"},
        {"other named arguments are left to the caller", &kArrayZip, on(Arr({I(1)})).named("x", I(0)),
         "((1,),)"},
        {"shortest wins", &kArrayZip, on(Arr({I(1), I(2)})).pos(Arr({I(3)})), "((1, 3),)"},
        {"exact, one other", &kArrayZip, on(Arr({I(1), I(2)})).pos(Arr({I(3)})).named("exact", B(true)),
         "error: second array has different length (1) from first array (2) @20"},
        {"three", &kArrayZip, on(Arr({I(1), I(2)})).pos(Arr({I(3), I(4)})).pos(Arr({I(5), I(6), I(7)})),
         "((1, 3, 5), (2, 4, 6))"},
        {"exact, several", &kArrayZip,
         on(Arr({I(1), I(2)})).pos(Arr({I(3), I(4)})).pos(Arr({I(5)})).named("exact", B(true)),
         "error: array has different length (1) from first array (2) @30"},
        {"not an array", &kArrayZip, on(Arr({I(1)})).pos(I(3)), "error: expected array, found integer @20"},
    });
    // Every failed cast of several others is reported.
    Call c = on(Arr({I(1)}));
    // The two arguments that are not arrays fail and the empty array between them is accepted, so
    // two errors are expected. A cast that stopped at the first failure would report one.
    c.pos(I(1)).pos(Arr({})).pos(S("x"));
    auto r = native_test::call_native(kArrayZip, c.args);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().size(), 2u);
}

// The counts show where each method stops. `find` ends at the first match, so 30 is not tested,
// while `filter` must see every item. `fold` calls once per item, 10 + 1 + 2 + 3 = 16; `reduce`
// starts from the first item and needs one call fewer. If `fold` gets a single function, that
// function is taken as the initial value, so the folder is what is missing.
TEST(ArrayMethodsTest, CallingFunctions) {
    run_cases({
        {"find", &kArrayFind, on(Arr({I(10), I(20), I(30)})).pos(fn(kGt15)), "20", 2},
        {"find nothing", &kArrayFind, on(Arr({I(1)})).pos(fn(kGt15)), "none", 1},
        {"find needs booleans", &kArrayFind, on(Arr({I(1)})).pos(fn(kFive)),
         "error: expected boolean, found integer @500"},
        {"filter", &kArrayFilter, on(Arr({I(10), I(20), I(30)})).pos(fn(kGt15)), "(20, 30)", 3},
        {"filter error passes", &kArrayFilter, on(Arr({I(1), I(2)})).pos(fn(kFail)), "error: boom @777", 1},
        {"fold", &kArrayFold, on(a123()).pos(I(10)).pos(fn(kAdd)), "16", 3},
        {"fold of nothing", &kArrayFold, on(Arr({})).pos(I(7)).pos(fn(kAdd)), "7", 0},
        {"fold without folder", &kArrayFold, on(a123()).pos(fn(kAdd)),
         "error: missing argument: folder @1000"},
        {"fold stops at an error", &kArrayFold, on(Arr({S("a"), I(2), I(3)})).pos(I(0)).pos(fn(kAdd)),
         "error: cannot add integer and string @500", 1},
        {"reduce", &kArrayReduce, on(a123()).pos(fn(kAdd)), "6", 2},
        {"reduce of nothing", &kArrayReduce, on(Arr({})).pos(fn(kFail)), "none", 0},
        {"reduce needs a reducer", &kArrayReduce, on(a123()), "error: missing argument: reducer @1000"},
    });
}

// With `key`, the items 4, 1, 5, 2, 3 have keys 1, 1, 2, 2, 0, which gives 3, then 4 and 1, then 5
// and 2. Adding `by` compares those keys in descending order, yet 5 stays before 2 and 4 before 1
// although `geq` is true for equal keys. A single item needs no comparison, so its key function is
// not called either.
TEST(ArrayMethodsTest, Sorted) {
    run_cases({
        {"plain", &kArraySorted, on(Arr({I(3), I(1), I(2)})), "(1, 2, 3)"},
        {"mixed numbers", &kArraySorted, on(Arr({F(2.5), I(1), I(3)})), "(1, 2.5, 3)"},
        {"by descending", &kArraySorted, on(Arr({I(3), I(1), I(2)})).named("by", fn(kGeq)), "(3, 2, 1)"},
        // Keys 1, 1, 2, 2, 0: equal keys keep their order.
        {"stable by key", &kArraySorted, on(Arr({I(4), I(1), I(5), I(2), I(3)})).named("key", fn(kMod3)),
         "(3, 4, 1, 5, 2)"},
        {"key then by", &kArraySorted,
         on(Arr({I(4), I(1), I(5), I(2), I(3)})).named("key", fn(kMod3)).named("by", fn(kGeq)),
         "(5, 2, 4, 1, 3)"},
        {"uncomparable", &kArraySorted, on(Arr({I(1), S("a")})),
         "error: cannot compare string and integer @1000"},
        {"by must give booleans", &kArraySorted, on(Arr({I(1), I(2)})).named("by", fn(kFirstOf)),
         "error: expected boolean from `by` function, got integer @1000"},
        {"a key error", &kArraySorted, on(Arr({I(1), I(2)})).named("key", fn(kFail)), "error: boom @777"},
        {"one item calls nothing", &kArraySorted, on(Arr({I(1)})).named("key", fn(kFail)), "(1,)", 0},
    });
}

TEST(ArrayMethodsTest, SortErrorsCarryAHintAndTheFirstError) {
    // Returns the hint of the first error, or a fixed text that matches no expectation. It uses
    // `EXPECT_TRUE` because `ASSERT_TRUE` cannot be used in a function that returns a value; the
    // next line then keeps a success or a missing hint from being read.
    auto hint_of = [](Call c) {
        auto r = native_test::call_native(kArraySorted, c.args);
        EXPECT_TRUE(r.is_err());
        if (r.is_ok() || r.error()[0].hints.empty()) return std::string("no hint");
        return r.error()[0].hints[0].text.to_string();
    };
    // The advice depends on what the caller already tried. Without `key` it suggests adding one;
    // with a `key` whose results cannot be compared, it suggests `by` first or another key.
    EXPECT_EQ(hint_of(on(Arr({I(1), S("a"), I(2), S("b")}))),
              "consider choosing a `key` or defining the comparison with `by`");
    EXPECT_EQ(hint_of(on(Arr({I(1), S("a")})).named("key", fn(kIdentity))),
              "consider defining the comparison with `by` or choosing a different `key`");
    // Many failing comparisons: exactly one error.
    Call c = on(Arr({I(1), S("a"), I(2), S("b"), I(3), S("c")}));
    // With three integers and three strings several comparisons can fail during one sort. The sort
    // keeps one error and must not collect the others.
    auto r = native_test::call_native(kArraySorted, c.args);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().size(), 1u);
}

TEST(ArrayMethodsTest, SortIsStableOnLargeInputs) {
    // Keys i % 3 over 1000 items: within each key the original order stays.
    Array items;
    // Each value equals its original position, so the order among items with equal keys can be
    // checked from the values alone.
    for (int i = 0; i < 1000; ++i) items.push_back(I(i));
    Call c = on(Value::from_array(items));
    c.named("key", fn(kMod3));
    auto r = native_test::call_native(kArraySorted, c.args);
    ASSERT_TRUE(r.is_ok());
    // A reference into `r`, which therefore has to live until the loop below is done.
    const Array& out = r.value().as_array();
    // Checked before the loop, which compares neighbours only and would accept a result that had
    // lost items.
    ASSERT_EQ(out.size(), 1000u);
    for (std::size_t i = 1; i < out.size(); ++i) {
        const auto a = out[i - 1].as_int(), b = out[i].as_int();
        // Comparing neighbours is enough because the order by key and then by value is transitive.
        // Where the groups meet, 999 with key 0 is followed by 1 with key 1: the value falls but
        // the key rises.
        EXPECT_TRUE(a % 3 < b % 3 || (a % 3 == b % 3 && a < b)) << i;
    }
}

// The constructor has no receiver, so the value to convert is argument 1 with value span 10, and a
// surplus second argument is reported at its whole span, 21. Bytes become their numbers, so `a`
// and `b` give 97 and 98, and a version gives its components.
TEST(ArrayMethodsTest, Construct) {
    using morla_library::foundations::bytes::Bytes;
    using morla_library::foundations::version::Version;
    run_cases({
        {"bytes", &kArrayConstruct, Call().pos(Value::from_bytes(Bytes(std::vector<std::uint8_t>{'a', 'b'}))),
         "(97, 98)"},
        {"version", &kArrayConstruct,
         Call().pos(Value::from_version(Version(morla_utils::CowVec<std::uint32_t>{1, 2, 3}))), "(1, 2, 3)"},
        {"array", &kArrayConstruct, Call().pos(a123()), "(1, 2, 3)"},
        {"integer", &kArrayConstruct, Call().pos(I(5)),
         "error: expected array, bytes, or version, found integer @10"},
        {"missing", &kArrayConstruct, Call(), "error: missing argument: value @1000"},
        {"extra", &kArrayConstruct, Call().pos(a123()).pos(I(1)), "error: unexpected argument @21"},
    });
    // Compares addresses: callers must get this very record, not an equal copy of it.
    EXPECT_EQ(constructor_record(), &kArrayConstruct);
}

TEST(ArrayMethodsTest, Repeat) {
    const Array a = Arr({I(1), I(2)}).as_array();
    EXPECT_EQ(repr(Value::from_array(array_repeat(a, 2).value())), "(1, 2, 1, 2)");
    // Repeating nothing and repeating zero times both give an empty array without an error.
    EXPECT_TRUE(array_repeat(Array(), 1000).value().empty());
    EXPECT_TRUE(array_repeat(a, 0).value().empty());
    // Two items times the largest 64-bit count cannot be expressed as a length. The product has to
    // be checked before it is used, because a wrapped value would look like an ordinary size.
    auto r = array_repeat(a, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message().view(), "cannot repeat this array 18446744073709551615 times");
}

}  // namespace
