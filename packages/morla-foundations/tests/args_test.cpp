// Argument lists and the argument-casting family.
#include "morla_library/foundations/func/args.hpp"

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "native_test_support.hpp"

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::args;
using morla_library::diag::Diagnostic;
using morla_syntax::Span;

using native_test::ArgsBuilder;
using native_test::sp;

Value i(std::int64_t v) { return native_test::I(v); }
Value s(std::string_view v) { return native_test::S(v); }

// Checks for exactly one diagnostic. The size assertion must come first because the following
// lines read element 0. In a helper, a failed `ASSERT_EQ` leaves just the helper, so the calling
// test goes on.
void expect_error(const DiagnosticList& list, std::string_view message, Span span) {
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].message, message);
    EXPECT_EQ(list[0].span.span, span);
}

// Summarises what a cast left in the list, in order: a named item gives its bare name, a
// positional one `#` and its integer. Positional leftovers must therefore be integers in tests
// that use this, while named values may have any type because they are not read.
std::vector<std::string> names_left(const Args& a) {
    std::vector<std::string> out;
    for (const Arg& x : a.items) {
        if (x.name) {
            out.push_back(x.name->to_string());
        } else {
            std::string n(1, '#');
            n.append(std::to_string(x.value.as_int()));
            out.push_back(n);
        }
    }
    return out;
}

// The default builder gives item n the value span 10n and the whole span 10n + 1, and the list
// itself 1000. `body` is item 2, so 21 means that the error covers name and value together. The
// size check shows that asking for the diagnostic consumes nothing.
TEST(ArgsTest, MissingArgumentPointsAtTheNamedArgumentWhenGivenByName) {
    Args a = ArgsBuilder().named("other", i(1)).named("body", i(2)).build();
    Diagnostic d = a.missing_argument("body");
    EXPECT_EQ(d.message, "the argument `body` is positional");
    EXPECT_EQ(d.span.span, sp(21));
    ASSERT_EQ(d.hints.size(), 1u);
    EXPECT_EQ(d.hints[0].text, "try removing `body:`");
    EXPECT_EQ(a.size(), 2u);

    // With no item of that name there is nothing to point at, so the error moves to the span of
    // the list and carries no hint.
    Diagnostic m = a.missing_argument("value");
    EXPECT_EQ(m.message, "missing argument: value");
    EXPECT_EQ(m.span.span, sp(1000));
    EXPECT_TRUE(m.hints.empty());
}

// `finish` is the closing step after the casts: whatever is still in the list was not expected. It
// names a leftover only if that item has a name, points at the whole item (11, not the value at
// 10), and empties the list even when it fails.
TEST(ArgsTest, FinishReportsOnlyTheFirstLeftover) {
    Args empty(sp(5));
    EXPECT_TRUE(empty.finish().is_ok());

    Args named = ArgsBuilder().named("fill", i(1)).pos(i(2)).build();
    auto r = named.finish();
    ASSERT_TRUE(r.is_err());
    expect_error(r.error(), "unexpected argument: fill", sp(11));
    EXPECT_TRUE(named.empty());

    Args positional = ArgsBuilder().pos(i(1)).named("fill", i(2)).build();
    auto r2 = positional.finish();
    ASSERT_TRUE(r2.is_err());
    expect_error(r2.error(), "unexpected argument", sp(11));
    EXPECT_TRUE(positional.empty());
}

TEST(ArgsTest, ConsumeTakesPositionalItemsAndLeavesNamedOnes) {
    Args none(sp(5));
    auto zero = none.consume(0);
    ASSERT_TRUE(zero.is_ok());
    EXPECT_TRUE(zero->empty());

    // The positional items are 1, 2 and 3, with `a` and `b` mixed in. Taking two yields 1 and 2 in
    // order and leaves `a`, `b` and 3, so named items neither count towards the number nor stop
    // the scan.
    Args a = ArgsBuilder().named("a", i(0)).pos(i(1)).named("b", i(0)).pos(i(2)).pos(i(3)).build();
    auto two = a.consume(2);
    ASSERT_TRUE(two.is_ok());
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].value.as_int(), 1);
    EXPECT_EQ((*two)[1].value.as_int(), 2);
    EXPECT_EQ(names_left(a), (std::vector<std::string>{"a", "b", "#3"}));

    // One positional item is left and two are wanted. No single item is to blame for the shortage,
    // so the error uses the list span.
    auto more = a.consume(2);
    ASSERT_TRUE(more.is_err());
    expect_error(more.error(), "not enough arguments", sp(1000));
}

// The inserted item takes its value span, 77, from the call, but its whole span is 1000, that of
// the list, since the receiver is not written inside the parentheses. It must come before the
// existing item because receiver casts take the first positional one.
TEST(ArgsTest, PushInsertsTheReceiverInFront) {
    Args a = ArgsBuilder().pos(i(1)).build();
    args_push(a, 0, sp(77), i(0));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.items[0].value.as_int(), 0);
    EXPECT_EQ(a.items[0].value_span, sp(77));
    EXPECT_EQ(a.items[0].span, sp(1000));
    EXPECT_EQ(a.first_positional(), std::optional<std::size_t>(0));
}

TEST(ArgCastTest, RequiredPositionalRangeErrorsSitAtTheValue) {
    struct Case {
        std::int64_t value;
        const char* message;
    };
    for (const Case& c : {Case{-1, "number must be at least zero"}, Case{4294967296, "number too large"}}) {
        // The failing value is item 2, behind a named one, so its value span is 20. The 3 after it
        // must survive, which shows that the cast takes one positional item and no more.
        Args a = ArgsBuilder().named("x", i(5)).pos(i(c.value)).pos(i(3)).build();
        auto r = cast_required_arg_uint32(a, "value");
        ASSERT_TRUE(r.is_err()) << c.value;
        expect_error(r.error(), c.message, sp(20));
        // The failing item is consumed; the others stay.
        EXPECT_EQ(names_left(a), (std::vector<std::string>{"x", "#3"}));
    }
    // 4294967295 is the largest 32-bit value and still passes; the failing case above, 4294967296,
    // is one more. Both ends of the range are thus tested right at the border.
    Args ok = ArgsBuilder().pos(i(4294967295)).build();
    auto r = cast_required_arg_uint32(ok, "value");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(*r, 4294967295u);
    EXPECT_TRUE(ok.empty());
}

// A required positional cast never accepts a named item, not even one with the matching name. An
// unrelated name gives the plain missing error, and a matching one gives the error with a hint to
// remove the name.
TEST(ArgCastTest, RequiredPositionalMissingOrGivenByName) {
    Args missing = ArgsBuilder().named("y", i(1)).build();
    auto r = cast_required_arg_uint32(missing, "value");
    ASSERT_TRUE(r.is_err());
    expect_error(r.error(), "missing argument: value", sp(1000));
    EXPECT_EQ(missing.size(), 1u);

    Args by_name = ArgsBuilder().named("exponent", i(2)).build();
    auto r2 = cast_required_arg_number(by_name, "exponent");
    ASSERT_TRUE(r2.is_err());
    expect_error(r2.error(), "the argument `exponent` is positional", sp(11));
    EXPECT_EQ(r2.error()[0].hints[0].text, "try removing `exponent:`");
}

TEST(ArgCastTest, ReceiverOfTheWrongType) {
    Args a = ArgsBuilder().pos(i(3)).build();
    auto r = cast_self_arg_array(a);
    ASSERT_TRUE(r.is_err());
    expect_error(r.error(), "expected array, found integer", sp(10));

    // The list has its own span, 9, instead of the builder's 1000, which shows that the position
    // of a missing receiver comes from the list and is not a constant.
    Args none(sp(9));
    auto r2 = cast_self_arg_array(none);
    ASSERT_TRUE(r2.is_err());
    expect_error(r2.error(), "missing argument: self", sp(9));
}

TEST(ArgCastTest, NamedLastWinsAndAFailureStopsTheScan) {
    // The scan runs from front to back, removes every `x` it meets and keeps the latest value, so
    // 1 is replaced by 2 and only the positional 7 remains. Leaving the first `x` behind would
    // make a later `finish` reject it.
    Args a = ArgsBuilder().named("x", i(1)).pos(i(7)).named("x", i(2)).build();
    auto r = cast_named_arg_integer(a, "x");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(*r, std::optional<std::int64_t>(2));
    EXPECT_EQ(names_left(a), std::vector<std::string>{"#7"});

    // The first `x` is cast, and removed, before the second is reached. Its failure ends the scan
    // at once, so the later and valid `x` does not rescue the call and is still in the list.
    Args b = ArgsBuilder().named("x", s("no")).named("x", i(2)).build();
    auto r2 = cast_named_arg_integer(b, "x");
    ASSERT_TRUE(r2.is_err());
    expect_error(r2.error(), "expected integer, found string", sp(10));
    EXPECT_EQ(names_left(b), std::vector<std::string>{"x"});

    // An absent named argument is a success with an empty optional, not an error, and the list
    // stays as it was.
    Args c = ArgsBuilder().pos(i(1)).build();
    auto r3 = cast_named_arg_boolean(c, "flag");
    ASSERT_TRUE(r3.is_ok());
    EXPECT_FALSE(r3->has_value());
    EXPECT_EQ(c.size(), 1u);

    // Names compare byte for byte.
    Args d = ArgsBuilder().named("X", Value::from_bool(true)).build();
    auto r4 = cast_named_arg_boolean(d, "x");
    ASSERT_TRUE(r4.is_ok());
    EXPECT_FALSE(r4->has_value());
}

TEST(ArgCastTest, AllPositionalCollectsEveryFailure) {
    Args a = ArgsBuilder().pos(s("a")).named("k", i(0)).pos(i(2)).pos(s("c")).named("m", i(0)).build();
    auto r = take_all_positional<WithSpan<AnyValueCast>>(a);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->size(), 3u);
    EXPECT_EQ(names_left(a), (std::vector<std::string>{"k", "m"}));

    // Items 1 and 4 are not bytes, while item 3 is, so the errors sit at 10 and 40. The positional
    // items are gone in spite of the failure, and only the named `k` is left.
    Args b = ArgsBuilder().pos(s("a")).named("k", i(0)).pos(Value::from_bytes(Bytes())).pos(i(3)).build();
    auto r2 = cast_all_positional_args_bytes(b);
    ASSERT_TRUE(r2.is_err());
    ASSERT_EQ(r2.error().size(), 2u);
    EXPECT_EQ(r2.error()[0].span.span, sp(10));
    EXPECT_EQ(r2.error()[1].span.span, sp(40));
    EXPECT_EQ(names_left(b), std::vector<std::string>{"k"});

    // No positional item at all is a success with an empty result, unlike the required casts.
    Args only_named = ArgsBuilder().named("k", i(0)).build();
    auto r3 = cast_all_positional_args_bytes(only_named);
    ASSERT_TRUE(r3.is_ok());
    EXPECT_TRUE(r3->empty());
}

// A minimal caster for `find_positional`. `admits` looks at the type alone and takes nothing;
// `cast` consumes the value and may still refuse it. Zero is admitted but fails, which lets the
// test below tell an item that is skipped from one that is taken and rejected.
struct IntOnly {
    using Output = std::int64_t;
    static morla_library::diag::HintedResult<std::int64_t> cast(Value&& v) {
        if (v.kind() == ValueKind::Int && v.as_int() == 0)
            return morla_utils::err(HintedString("number must be positive"));
        // Reads an integer without checking the type again, so it relies on `admits` having been
        // asked first.
        return v.as_int();
    }
    static bool admits(const Value& v) noexcept { return v.kind() == ValueKind::Int; }
};

TEST(ArgCastTest, FindPositionalSkipsValuesItDoesNotAdmit) {
    // The string is not admitted and `n` is named, so both are passed over and 4 is taken. The two
    // skipped items stay in their order for later casts.
    Args a = ArgsBuilder().pos(s("body")).named("n", i(9)).pos(i(4)).build();
    auto r = find_positional<IntOnly>(a);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(*r, std::optional<std::int64_t>(4));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.items[0].value.as_str(), "body");

    // Admitted but failing: the error, and the item is gone.
    Args b = ArgsBuilder().pos(i(0)).build();
    auto r2 = find_positional<IntOnly>(b);
    ASSERT_TRUE(r2.is_err());
    expect_error(r2.error(), "number must be positive", sp(10));
    EXPECT_TRUE(b.empty());

    // If nothing is admitted, the search succeeds with an empty optional and removes nothing.
    Args c = ArgsBuilder().pos(s("x")).build();
    auto r3 = find_positional<IntOnly>(c);
    ASSERT_TRUE(r3.is_ok());
    EXPECT_FALSE(r3->has_value());
    EXPECT_EQ(c.size(), 1u);
}

TEST(ArgCastTest, OptionalPositionalAndNone) {
    // An explicit `none` is consumed and gives an empty optional, so the second call moves on to
    // 3. The third finds no item and also gives an empty optional: the caller cannot tell the two
    // cases apart by the result.
    Args a = ArgsBuilder().pos(Value::none()).pos(i(3)).build();
    auto r = cast_positional_arg_integer_or_none(a);
    ASSERT_TRUE(r.is_ok());
    EXPECT_FALSE(r->has_value());
    auto r2 = cast_positional_arg_integer_or_none(a);
    ASSERT_TRUE(r2.is_ok());
    EXPECT_EQ(*r2, std::optional<std::int64_t>(3));
    auto r3 = cast_positional_arg_integer(a);
    ASSERT_TRUE(r3.is_ok());
    EXPECT_FALSE(r3->has_value());

    Args b = ArgsBuilder().pos(s("x")).build();
    auto r4 = cast_positional_arg_integer_or_none(b);
    ASSERT_TRUE(r4.is_err());
    expect_error(r4.error(), "expected integer or none, found string", sp(10));
}

TEST(ArgCastTest, TakingFromASharedListLeavesTheOtherHolderUnchanged) {
    Args a = ArgsBuilder().pos(i(1)).named("x", i(2)).pos(i(3)).build();
    // From here two lists hold the same items, and each removal from `a` has to work on its own
    // copy. The three casts take 1, then 3, then `x`, until `a` is empty, while `captured` must
    // still show all three in the original order.
    Args captured = a;  // shares the item vector
    auto r = cast_required_arg_value(a, "value");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->v.as_int(), 1);
    EXPECT_EQ(r->span, sp(10));
    auto all = take_all_positional<AnyValueCast>(a);
    ASSERT_TRUE(all.is_ok());
    auto named = cast_named_arg_value(a, "x");
    ASSERT_TRUE(named.is_ok());
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(names_left(captured), (std::vector<std::string>{"#1", "x", "#3"}));
}

TEST(ArgCastTest, StringsAcceptSymbolsAsTheirText) {
    Args a =
        ArgsBuilder().pos(Value::from_symbol(symbol::Symbol::single(U'y'))).named("default", s("d")).build();
    auto r = cast_required_arg_string(a, "self");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(*r, "y");
    auto d = cast_named_arg_default_string(a);
    ASSERT_TRUE(d.is_ok());
    // The first `*` opens the result and the second the optional, because an absent `default`
    // would be a success without a value.
    EXPECT_EQ(**d, "d");
    Args b = ArgsBuilder().pos(i(1)).build();
    auto r2 = cast_required_arg_string(b, "self");
    ASSERT_TRUE(r2.is_err());
    expect_error(r2.error(), "expected string, found integer", sp(10));
}

TEST(ArgCastTest, SpannedMembersKeepTheValueSpan) {
    // Item 1 is named, yet its member span is 10, the value, and not 11, the name with the value.
    // An error about the base can then point at the number itself.
    Args a = ArgsBuilder().named("base", i(16)).pos(Value::from_float(2.5)).build();
    auto base = cast_named_arg_base_integer(a);
    ASSERT_TRUE(base.is_ok());
    ASSERT_TRUE(base->has_value());
    EXPECT_EQ((*base)->v, 16);
    EXPECT_EQ((*base)->span, sp(10));
    auto value = cast_required_arg_value_float(a);
    ASSERT_TRUE(value.is_ok());
    EXPECT_EQ(value->v, 2.5);
    EXPECT_EQ(value->span, sp(20));
}

// `a = a + arguments(i)`: the left list is shared while it is joined, and
// the joined list must not grow faster than its items.
TEST(ArgsTest, RepeatedJoinsOfASharedListGrowLinearly) {
    Args a(sp(1));
    for (int n = 0; n < 300; ++n) {
        // The extra holder keeps the left list shared during the join, so it cannot simply be
        // extended in place. In round n it must still have n items after the join.
        const Args held = a;
        a = args_join(a, ArgsBuilder().pos(i(n)).build());
        EXPECT_EQ(held.items.size(), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(a.items.size(), 300u);
    // For 300 items the bound is 604. A join that reserved double the old capacity each round
    // would pass it long before the end, although the size would still be right.
    EXPECT_LE(a.items.capacity(), 2 * a.items.size() + 4);
    EXPECT_EQ(a.items[299].value.as_int(), 299);
}

}  // namespace
