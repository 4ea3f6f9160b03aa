// Methods of captured argument lists.
#include "morla_library/foundations/func/args_ops.hpp"

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"

namespace {

using namespace collections_test;
namespace args = morla_library::foundations::args;
namespace native = morla_library::foundations::native;
namespace symbol = morla_library::foundations::symbol;
using args::kArgsAt;
using args::kArgsFilter;
using args::kArgsMap;
using args::kArgsNamed;
using args::kArgsPos;

// A captured list: positional and named items in the given order. Item i
// (from 1) has value span 100 + i and whole span 200 + i.
native_test::ArgsBuilder Captured() { return native_test::ArgsBuilder(sp(900), 100, 1, 100); }

// -1, a: 0, b: 1, 2
Value mixed() { return Captured().pos(I(-1)).named("a", I(0)).named("b", I(1)).pos(I(2)).value(); }

// Puts the receiver first in the argument list, as a method call does. Under the builder's default
// numbering it has value span 10, so a method's own first argument sits at 20, and an error about
// an absent argument falls back to the span of the whole call, 1000.
Call on(Value self) {
    Call c;
    c.pos(std::move(self));
    return c;
}

// Integer keys index the positional items alone. In `mixed()` those are -1 and 2, so index 1 gives
// 2 although two named items stand between them, and -2 counts back to -1. String and symbol keys
// look at names instead. With no match, `default` decides between a value and an error at the call
// span.
TEST(ArgsOpsTest, At) {
    const Value sym = Value::from_symbol(symbol::Symbol::single(U'a'));
    struct Case {
        const char* what;
        Call call;
        std::string expected;
    } cases[] = {
        {"index 0", on(mixed()).pos(I(0)), "-1"},
        {"index 1 skips named items", on(mixed()).pos(I(1)), "2"},
        {"index -1", on(mixed()).pos(I(-1)), "2"},
        {"index -2", on(mixed()).pos(I(-2)), "-1"},
        {"a name", on(mixed()).pos(S("a")), "0"},
        {"a symbol as its text", on(mixed()).pos(sym), "0"},
        {"past the end", on(mixed()).pos(I(2)),
         "error: no positional argument at index 2 and no default value was specified @1000"},
        {"before the start", on(mixed()).pos(I(-3)),
         "error: no positional argument at index -3 and no default value was specified @1000"},
        {"the smallest index", on(mixed()).pos(I(std::numeric_limits<std::int64_t>::min())),
         "error: no positional argument at index -9223372036854775808 and no default value was specified "
         "@1000"},
        {"with a default", on(mixed()).pos(I(2)).named("default", I(7)), "7"},
        {"an unknown name", on(mixed()).pos(S("size")),
         "error: no named argument \"size\" and no default value was specified @1000"},
        {"an unknown name with a default", on(mixed()).pos(S("size")).named("default", S("d")), "\"d\""},
        {"the last occurrence wins", on(Captured().named("a", I(1)).named("a", I(2)).value()).pos(S("a")),
         "2"},
        {"a float key", on(mixed()).pos(Value::from_float(1.0)),
         "error: expected integer or string, found float @20"},
        {"no key", on(mixed()), "error: missing argument: key @1000"},
    };
    // Each call is moved into `run`, so a case can run once only, and the loop variable has to be
    // a mutable reference.
    for (Case& c : cases) EXPECT_EQ(run(kArgsAt, std::move(c.call)), c.expected) << c.what;
}

// The two methods split one captured list: `kArgsPos` gives an array of the unnamed values,
// `kArgsNamed` a dictionary of the named ones, and neither reports the items it leaves out.
TEST(ArgsOpsTest, PosAndNamed) {
    EXPECT_EQ(run(kArgsPos, on(Captured().pos(I(1)).named("x", I(2)).value())), "(1,)");
    EXPECT_EQ(run(kArgsNamed, on(Captured().pos(I(1)).named("x", I(2)).value())), "(x: 2)");
    // A repeated name keeps its first position and takes the last value.
    EXPECT_EQ(run(kArgsNamed, on(Captured().named("a", I(1)).named("b", I(0)).named("a", I(2)).value())),
              "(a: 2, b: 0)");
    EXPECT_EQ(run(kArgsNamed, on(Captured().named("a", I(1)).named("a", I(2)).value())), "(a: 2)");
    // With no items the two results still differ in type: `()` is an empty array and `(:)` an
    // empty dictionary.
    EXPECT_EQ(run(kArgsPos, on(Captured().value())), "()");
    EXPECT_EQ(run(kArgsNamed, on(Captured().value())), "(:)");
    // An integer receiver fails at 10, the value span of the first argument, because self is cast
    // like an ordinary positional argument.
    EXPECT_EQ(run(kArgsPos, on(I(1))), "error: expected arguments, found integer @10");
}

// The items of an argument list result, with names and spans.
std::string items_of(const std::string& what, const NativeFuncRecord& record, Call call) {
    auto r = native_test::call_native(record, call.args);
    // Only the first diagnostic is rendered, so a case that expects an error says nothing about
    // how many there were.
    if (r.is_err())
        return "error: " + r.error()[0].message.to_string() + " @" +
               std::to_string(r.error()[0].span.span.number());
    const Args& a = r.value().as_args();
    // A list built by filter or map stands for no place in the source, so its own span must be
    // detached even though its items keep theirs.
    std::string out = a.span.is_detached() ? "detached" : "attached";
    for (const Arg& item : a.items) {
        out += " | ";
        if (item.name) out += item.name->to_string() + ": ";
        // Both spans are printed, value span before whole span, so that a result item which lost
        // or swapped one of them shows up in the comparison.
        out += repr(item.value) + " @" + std::to_string(item.value_span.number()) + "/" +
               std::to_string(item.span.number());
    }
    (void)what;
    return out;
}

TEST(ArgsOpsTest, FilterAndMap) {
    // Of -1, 0, 1 and 2 the last two pass. They were items 3 and 4 of the captured list, hence
    // 103/203 and 104/204: filtering must not renumber items or drop the name `b`.
    EXPECT_EQ(items_of("filter", kArgsFilter, on(mixed()).pos(fn(kGt0))),
              "detached | b: 1 @103/203 | 2 @104/204");
    EXPECT_EQ(items_of("map", kArgsMap,
                       on(Captured().pos(I(0)).named("a", I(1)).pos(I(2)).value()).pos(fn(kAddOne))),
              "detached | 1 @101/201 | a: 2 @102/202 | 3 @103/203");
    // The wrong result type is reported at 500, the span of the callback, not at 20 where the
    // callback was passed as an argument.
    EXPECT_EQ(items_of("non-boolean", kArgsFilter, on(mixed()).pos(fn(kFive))),
              "error: expected boolean, found integer @500");
    // The counter is shared by the tests in this program, so it is reset right before the call it
    // has to measure. The mapper fails on the first of four items, and a count of 1 proves that
    // the other three are not visited.
    g_calls = 0;
    EXPECT_EQ(items_of("failing mapper", kArgsMap, on(mixed()).pos(fn(kFail))), "error: boom @777");
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(items_of("missing", kArgsMap, on(mixed())), "error: missing argument: mapper @1000");
    // `kFail` would turn any call into an error, so a plain result shows that an empty list never
    // reaches the callback.
    EXPECT_EQ(items_of("empty", kArgsFilter, on(Captured().value()).pos(fn(kFail))), "detached");
}

// A shared receiver is left as it was.
TEST(ArgsOpsTest, SharedReceiverStaysIntact) {
    Engine engine;
    Context context;
    Args self = mixed().as_args();
    // `keep` has to be copied before `self` is moved away. It holds the same items while
    // `map_impl` runs, so a mapping that wrote its results in place without first separating the
    // storage would change `keep` as well.
    Args keep = self;
    auto r = args::map_impl(std::move(self), Func::native(kAddOne, kFuncSpan), engine, context);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(repr(Value::from_args(keep)), "arguments(-1, a: 0, b: 1, 2)");
    EXPECT_EQ(repr(Value::from_args(r.value())), "arguments(0, a: 1, b: 2, 3)");
}

}  // namespace
