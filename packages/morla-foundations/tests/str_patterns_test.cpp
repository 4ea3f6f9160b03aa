// The pattern methods of strings: search, match, split, trim and replace.
#include "morla_library/foundations/str/str_patterns.hpp"

#include <string>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace {

using namespace collections_test;
using namespace morla_library::foundations::str;
namespace foundations = morla_library::foundations;
namespace layout = morla_library::layout;
namespace ty = morla_library::foundations::ty;
using morla_library::foundations::Str;
using native_test::B;

// The Regex is wrapped as a dynamic value, the form in which str_pattern_from_value accepts it and
// turns it back into the Regex alternative; the Casts test checks this round trip.
Value re(std::string_view pattern) {
    auto r = Regex::compile(pattern);
    EXPECT_TRUE(r.is_ok()) << pattern;
    return foundations::value_from_dynamic(std::move(r).value());
}
// Wraps a horizontal alignment as the value for trim's `at` argument. Start and End are accepted
// sides, while Center and Left reach the cast and are refused there.
Value align(layout::HAlignment h) {
    return foundations::value_from_dynamic(layout::Alignment::horizontal(h));
}

// The receiver goes in as the first positional argument, so it takes the first span. The expected
// errors show the numbering: arguments count up by tens in the order they are added, named ones
// included, so the pattern after the receiver is at 20 and the next argument at 30. Errors about a
// missing argument use the call's span, 1000.
Call on(std::string_view self) {
    Call c;
    c.pos(S(self));
    return c;
}

// One table row. The call is stored by value and is used up when the row runs, so a row serves for
// a single run.
struct Case {
    const char* what;
    const NativeFuncRecord* record;
    Call call;
    std::string expected;
};

// The table is taken by value and walked by non-const reference because each call is moved into
// run. EXPECT_EQ lets the remaining rows run after a mismatch, and `what` tells which row it was.
void run_cases(std::vector<Case> cases) {
    for (Case& c : cases) EXPECT_EQ(run(*c.record, std::move(c.call)), c.expected) << c.what;
}

// Expected strings go through the same repr as the results, so the tables need not spell out
// quotes and escapes.
std::string q(std::string_view s) { return repr(S(s)); }

// Test replacement functions. `repr-of` returns the representation of what
// it gets; the span of its argument's value is kept.
Span g_arg_span;
// The span is read before take_one handles the list. A call without arguments leaves g_arg_span as
// it was, and the error of take_one is then passed on.
SourceResult<Value> repr_of_call(Engine&, const Context&, Args& args) {
    if (!args.items.empty()) g_arg_span = args.items[0].value_span;
    MORLA_TRY_ASSIGN(Value v, take_one(args));
    return S(repr(v));
}
// The argument is taken and dropped, and the result is a symbol rather than a string, which lets
// the Replace table check that a function's symbol result is turned into text.
SourceResult<Value> arrow_call(Engine&, const Context&, Args& args) {
    MORLA_TRY(take_one(args));
    return native_test::Sym(U'\u2192');
}
const NativeFuncRecord kReprOf = {.call = &repr_of_call, .name = "repr-of"};
const NativeFuncRecord kArrow = {.call = &arrow_call, .name = "arrow"};

// Positions are byte offsets, not character counts: in "aéc" the é takes two bytes, so "c" is at
// 3. A starts-with regex must match at offset 0, which is why "b" fails on "abc" although it
// matches later.
TEST(StrPatternsTest, Searching) {
    run_cases({
        {"contains nothing", &kStrContains, on("abc").pos(S("")), "true"},
        {"contains text", &kStrContains, on("abc").pos(S("bc")), "true"},
        {"does not contain", &kStrContains, on("abc").pos(S("cb")), "false"},
        {"contains a regex", &kStrContains, on("abc").pos(re("b+")), "true"},
        {"contains a symbol", &kStrContains, on("a\u2192").pos(native_test::Sym(U'\u2192')), "true"},
        {"pattern type", &kStrContains, on("abc").pos(I(1)),
         "error: expected string or regex, found integer @20"},
        {"pattern missing", &kStrContains, on("abc"), "error: missing argument: pattern @1000"},
        {"find text", &kStrFind, on("abc").pos(S("b")), q("b")},
        {"find nothing", &kStrFind, on("abc").pos(S("x")), "none"},
        {"find a regex", &kStrFind, on("a12b").pos(re("\\d+")), q("12")},
        {"position of nothing", &kStrPosition, on("abc").pos(S("")), "0"},
        {"position of text", &kStrPosition, on("a\u00e9c").pos(S("c")), "3"},
        {"position of a regex", &kStrPosition, on("ab1").pos(re("[0-9]")), "2"},
        {"position missing", &kStrPosition, on("abc").pos(re("x")), "none"},
        {"starts with", &kStrStartsWith, on("abc").pos(S("ab")), "true"},
        {"starts with a regex elsewhere", &kStrStartsWith, on("abc").pos(re("b")), "false"},
        {"starts with a regex", &kStrStartsWith, on("abc").pos(re("a|b")), "true"},
        {"ends with", &kStrEndsWith, on("abc").pos(S("bc")), "true"},
        {"ends with a longer text", &kStrEndsWith, on("bc").pos(S("abc")), "false"},
        {"ends with a later match", &kStrEndsWith, on("aba").pos(re("a")), "true"},
        {"ends with the preferred match only", &kStrEndsWith, on("xay").pos(re("a|ay")), "false"},
        {"ends with an empty match", &kStrEndsWith, on("ab").pos(re("x*")), "true"},
    });
    // Long texts take the check whether any match can end at the end.
    const std::string lots(5000, 'b');
    // Alternatives are tried in order, so at the "a" the regex settles for "a" and does not go on
    // to "ay". That match stops one byte before the end, and the "y" left over starts no match.
    EXPECT_EQ(run(kStrEndsWith, on(lots + "xay").pos(re("a|ay"))), "false");
    // Here the scan goes on past the first "a" and the "y" and finds the last "a", whose match
    // does end at the end of the text.
    EXPECT_EQ(run(kStrEndsWith, on(lots + "xaya").pos(re("a|ay"))), "true");
    // All 5000 letters match, but the last match ends before the "x", so many matches do not add
    // up to a suffix.
    EXPECT_EQ(run(kStrEndsWith, on(lots + "x").pos(re("b"))), "false");
}

// Each match is a dictionary with a byte range whose end is exclusive: "22" in "a1b22" is 3 to 5.
// Captures hold the groups without the whole match, with none for a group that took no part, and a
// string pattern gives an empty list.
TEST(StrPatternsTest, MatchDictionaries) {
    run_cases({
        {"regex matches", &kStrMatches, on("a1b22").pos(re("\\d+")),
         "(\n  (start: 1, end: 2, text: \"1\", captures: ()),\n  (start: 3, end: 5, text: \"22\", captures: "
         "()),\n)"},
        {"string match", &kStrMatch, on("xab").pos(S("ab")),
         "(start: 1, end: 3, text: \"ab\", captures: ())"},
        {"no match", &kStrMatch, on("xab").pos(S("c")), "none"},
        {"group that took no part", &kStrMatch, on("b").pos(re("(a)?(b)")),
         "(start: 0, end: 1, text: \"b\", captures: (none, \"b\"))"},
        {"no matches", &kStrMatches, on("abc").pos(re("\\d")), "()"},
    });
    // Calls matches_impl directly and flattens the result to "start-end " per match, so the
    // expected texts below end with a space.
    auto starts = [](std::string_view hay, Value pattern) {
        Array all = matches_impl(Str(hay), str_pattern_from_value(std::move(pattern)).value());
        std::string out;
        for (const Value& m : all) {
            const foundations::Dict& d = m.as_dict();
            out +=
                std::to_string(d.get("start")->as_int()) + "-" + std::to_string(d.get("end")->as_int()) + " ";
        }
        return out;
    };
    // An empty pattern matches at every boundary including the end, giving three matches for two
    // letters.
    EXPECT_EQ(starts("ab", re("")), "0-0 1-1 2-2 ");
    // The regex matches nothing before the "b" and then takes 1 to 4. A further empty match at 4
    // would touch the previous one and is not reported.
    EXPECT_EQ(starts("baaa", re("a*")), "0-0 1-4 ");
    // The é occupies bytes 1 and 2, so there is no match at 2: empty matches fall on code point
    // boundaries only. The string pattern below must agree with the regex.
    EXPECT_EQ(starts("a\u00e9", re("")), "0-0 1-1 3-3 ");
    EXPECT_EQ(starts("a\u00e9", S("")), "0-0 1-1 3-3 ");
    // Matches do not overlap. After 0-2 the search resumes at 2, so the occurrence at 1-3 is
    // skipped.
    EXPECT_EQ(starts("aaaa", S("aa")), "0-2 2-4 ");
    EXPECT_EQ(starts("", S("")), "0-0 ");
}

// Without a pattern, or with none, the text is split at runs of white space and empty pieces are
// dropped. With a pattern they are kept: "a,b," ends in an empty piece, and the empty pattern also
// matches at both ends of "abc", which gives an empty piece on each side.
TEST(StrPatternsTest, Split) {
    run_cases({
        {"only white space", &kStrSplit, on(" \t \n"), "()"},
        {"at white space", &kStrSplit, on(" a  b\u2003c "), "(\"a\", \"b\", \"c\")"},
        {"at none", &kStrSplit, on("a b").pos(Value::none()), "(\"a\", \"b\")"},
        {"trailing separator", &kStrSplit, on("a,b,").pos(S(",")), "(\"a\", \"b\", \"\")"},
        {"at every code point", &kStrSplit, on("abc").pos(S("")), "(\"\", \"a\", \"b\", \"c\", \"\")"},
        {"at a regex", &kStrSplit, on("a , b,c").pos(re("\\s*,\\s*")), "(\"a\", \"b\", \"c\")"},
        {"nothing to split", &kStrSplit, on("").pos(S(",")), "(\"\",)"},
        {"pattern type", &kStrSplit, on("a").pos(I(1)),
         "error: expected string, regex, or none, found integer @20"},
    });
}

// By default both sides are trimmed and the pattern is removed repeatedly; with `repeat` false
// each side loses one match, so "xxaxx" becomes "xax". A regex match counts only if it touches the
// side being trimmed, which is why "a1a" stays whole.
TEST(StrPatternsTest, Trim) {
    // Some rows guard the limits: the start may use up the whole of "ababab" and leave nothing for
    // the end, and an empty pattern must finish although it removes nothing. Top and Center pass
    // as alignments but fail as sides, whereas a string fails earlier with a type error.
    run_cases({
        {"white space", &kStrTrim, on(" \t a b \n"), q("a b")},
        {"white space at the start", &kStrTrim, on("  a  ").named("at", align(layout::HAlignment::Start)),
         q("a  ")},
        {"white space ignores repeat", &kStrTrim, on("   a").named("repeat", B(false)), q("a")},
        {"text", &kStrTrim, on("xxaxx").pos(S("x")), q("a")},
        {"text once", &kStrTrim, on("xxaxx").pos(S("x")).named("repeat", B(false)), q("xax")},
        {"text at the start", &kStrTrim,
         on("xxaxx").pos(S("x")).named("at", align(layout::HAlignment::Start)), q("axx")},
        {"text at the end", &kStrTrim, on("xxaxx").pos(S("x")).named("at", align(layout::HAlignment::End)),
         q("xxa")},
        {"last at wins", &kStrTrim,
         on("xxaxx")
             .pos(S("x"))
             .named("at", align(layout::HAlignment::Start))
             .named("at", align(layout::HAlignment::End)),
         q("xxa")},
        {"nothing left for the end", &kStrTrim, on("ababab").pos(S("ab")), q("")},
        {"empty text", &kStrTrim, on("xax").pos(S("")), q("xax")},
        {"regex", &kStrTrim, on("xxaxx").pos(re("x")), q("a")},
        {"regex once", &kStrTrim, on("xxaxx").pos(re("x")).named("repeat", B(false)), q("xax")},
        {"regex starred", &kStrTrim, on("xxaxx").pos(re("x*")), q("a")},
        {"regex over everything", &kStrTrim, on("abc").pos(re(".*")), q("")},
        {"regex at the end", &kStrTrim,
         on("12a34").pos(re("\\d")).named("at", align(layout::HAlignment::End)), q("12a")},
        {"regex inside only", &kStrTrim, on("a1a").pos(re("\\d")), q("a1a")},
        {"vertical side", &kStrTrim,
         on("xax").pos(S("x")).named(
             "at", foundations::value_from_dynamic(layout::Alignment::vertical(layout::VAlignment::Top))),
         "error: expected either `start` or `end` @30"},
        {"center side", &kStrTrim, on("xax").pos(S("x")).named("at", align(layout::HAlignment::Center)),
         "error: expected either `start` or `end` @30"},
        {"side as a string", &kStrTrim, on("xax").pos(S("x")).named("at", S("start")),
         "error: expected alignment, found string @30"},
        {"repeat type", &kStrTrim, on("xax").named("repeat", I(1)),
         "error: expected boolean, found integer @20"},
    });
}

// Receiver, pattern, replacement and count sit at spans 10, 20, 30 and 40. A function result of
// the wrong type is reported at the replacement, 30, while an error raised inside the function
// keeps its own span, 777.
TEST(StrPatternsTest, Replace) {
    // The count limits replacements from the left: 2 turns "aaa" into "bba". A type works as a
    // function through its constructor, so the str type is called with the match dictionary and
    // refuses it.
    run_cases({
        {"with a count", &kStrReplace, on("aaa").pos(S("a")).pos(S("b")).named("count", I(2)), q("bba")},
        {"count zero", &kStrReplace, on("aaa").pos(S("a")).pos(S("b")).named("count", I(0)), q("aaa")},
        {"negative count", &kStrReplace, on("aaa").pos(S("a")).pos(S("b")).named("count", I(-1)),
         "error: number must be at least zero @40"},
        {"no replacement", &kStrReplace, on("aaa").pos(S("a")), "error: missing argument: replacement @1000"},
        {"replacement type", &kStrReplace, on("aaa").pos(S("a")).pos(I(1)),
         "error: expected string or function, found integer @30"},
        {"removing", &kStrReplace, on("a-b--c").pos(S("-")).pos(S("")), q("abc")},
        {"adjacent matches", &kStrReplace, on("aab").pos(re("a")).pos(S("")), q("b")},
        {"at every boundary", &kStrReplace, on("abc").pos(S("")).pos(S("-")), q("-a-b-c-")},
        {"symbol replacement", &kStrReplace, on("a.b").pos(S(".")).pos(native_test::Sym(U'\u2192')),
         q("a\u2192b")},
        {"regex", &kStrReplace, on("a1b22").pos(re("\\d+")).pos(S("#")), q("a#b#")},
        {"function returning a symbol", &kStrReplace, on("ab").pos(S("a")).pos(fn(kArrow)), q("\u2192b")},
        {"function returning an integer", &kStrReplace, on("ab").pos(S("a")).pos(fn(kFive)),
         "error: expected string, found integer @30"},
        {"failing function", &kStrReplace, on("ab").pos(S("a")).pos(fn(kFail)), "error: boom @777"},
        {"type as a function", &kStrReplace, on("ab").pos(S("a")).pos(Value::from_type_record(ty::kStrType)),
         "error: expected integer, float, decimal, version, bytes, label, type, or string, found dictionary "
         "@30"},
    });
    // The function gets the match dictionary, at the replacement's span.
    g_arg_span = Span();
    // The match covers bytes 1 to 2, so the "x" stays and the function's text takes the place of
    // the "1". The one-element captures array is printed with a trailing comma.
    EXPECT_EQ(run(kStrReplace, on("x1").pos(re("(\\d)")).pos(fn(kReprOf))),
              q("x(start: 1, end: 2, text: \"1\", captures: (\"1\",))"));
    // Since the span was reset before the call, 30 can only come from this call: the dictionary
    // argument carries the replacement's span.
    EXPECT_EQ(g_arg_span.number(), 30u);
    EXPECT_EQ(run(kStrReplace, on("xab").pos(S("ab")).pos(fn(kReprOf))),
              q("x(start: 1, end: 3, text: \"ab\", captures: ())"));
}

TEST(StrPatternsTest, ReplaceResultIsBounded) {
    // About 2^20 matches of a 1 KiB replacement: refused before building it.
    const Str hay(std::string(std::size_t(1) << 20, 'a'));
    // The empty pattern matches at 2^20 + 1 boundaries, so the full result would hold (2^20 + 1) *
    // 1024 inserted bytes plus the 2^20 of the text, a little over 1 GiB.
    const Str piece(std::string(1024, 'b'));
    Engine engine;
    Context context;
    auto r = replace_impl(hay, engine, context, StrPattern(Str("")), Replacement(piece), native_test::sp(30),
                          std::nullopt, native_test::sp(1000));
    // This must stop the test on success, since the next line reads the first diagnostic.
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "cannot replace: the resulting string would be too large");
    // A count keeps it small enough.
    auto few = replace_impl(hay, engine, context, StrPattern(Str("")), Replacement(piece),
                            native_test::sp(30), std::uint64_t(3), native_test::sp(1000));
    ASSERT_TRUE(few.is_ok());
    // Empty matches remove nothing, so three insertions add exactly 3072 bytes to the 1048576 of
    // the text.
    EXPECT_EQ(few.value().size(), hay.size() + 3 * 1024);
    // Nothing replaced: the receiver itself.
    auto none = replace_impl(hay, engine, context, StrPattern(Str("c")), Replacement(piece),
                             native_test::sp(30), std::nullopt, native_test::sp(1000));
    // Pointer equality shows that the same storage comes back, not merely an equal text.
    EXPECT_TRUE(none.value().ptr_eq(hay));
}

// The casts are called directly here, without a native call, so errors carry a message but no
// argument span to check. A symbol becomes a string both as a pattern and as a replacement.
TEST(StrPatternsTest, Casts) {
    EXPECT_TRUE(std::holds_alternative<Str>(str_pattern_from_value(native_test::Sym(U'a')).value()));
    EXPECT_TRUE(std::holds_alternative<Regex>(str_pattern_from_value(re("a")).value()));
    EXPECT_EQ(trim_side_from_value(align(layout::HAlignment::End)).value(), StrSide::End);
    // Left is horizontal like Start and End, yet it is not a side that trim knows.
    EXPECT_EQ(trim_side_from_value(align(layout::HAlignment::Left)).error().message().view(),
              "expected either `start` or `end`");
    EXPECT_TRUE(std::holds_alternative<Str>(replacement_from_value(native_test::Sym(U'a')).value()));
    EXPECT_TRUE(
        std::holds_alternative<Func>(replacement_from_value(Value::from_type_record(ty::kIntType)).value()));
    // A type stands in for a function only through its constructor: int has one, none does not,
    // and the cast fails before any call is made.
    EXPECT_EQ(replacement_from_value(Value::from_type_record(ty::kNoneType)).error().message().view(),
              "type none does not have a constructor");
}

}  // namespace
