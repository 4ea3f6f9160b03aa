// The `str` type's constructor and its methods that index, slice, segment,
// convert and normalise; string repetition.
#include "morla_library/foundations/str/str_methods.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"

namespace {

using namespace collections_test;
using namespace morla_library::foundations::str;
namespace foundations = morla_library::foundations;
namespace ty = morla_library::foundations::ty;
using morla_library::foundations::Str;
using native_test::B;

using native_test::F;

// The lowest value has no positive counterpart in 64 bits, so code that simply negates it would
// overflow. It serves below both as an index and as a number to print.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// Adding even 1 to this overflows, which the slice test uses for start plus count.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// U+1F1E9 U+1F1EA, one cluster of two code points.
constexpr std::string_view kFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
// e followed by a combining acute accent.
constexpr std::string_view kDecomposed = "e\xCC\x81";
// The same accented letter as one code point: two bytes, against three for the decomposed spelling
// above. Byte lengths can thus tell the two apart.
constexpr std::string_view kComposed = "\xC3\xA9";

// Starts a call with self as its first positional argument, so whatever is chained on afterwards
// counts as the second argument onwards. In the expected errors, @10 and @20 go with the value of
// the first and second argument, @11 and @21 with the argument as a whole, and @1000 with the call
// itself, as when an argument is missing.
Call on(Value self) {
    Call c;
    c.pos(std::move(self));
    return c;
}
Call on(std::string_view self) { return on(S(self)); }
// Leaves out even self, which makes the method report self as the missing argument.
Call none_called() { return Call(); }

// One row of a table: the function to call, its arguments, and the outcome as text. Since run()
// yields either the result's repr or "error: message @place", successes and failures fit in the
// same column.
struct Case {
    const char* what;
    const NativeFuncRecord* record;
    Call call;
    std::string expected;
};

// The table is taken by value because each call is moved into run() and cannot be used again.
// EXPECT lets the remaining rows run after a mismatch, and the row's label identifies the one that
// failed.
void run_cases(std::vector<Case> cases) {
    for (Case& c : cases) EXPECT_EQ(run(*c.record, std::move(c.call)), c.expected) << c.what;
}

// Quotes an expected string with the same repr that formats the results, so rows need not spell
// out the escapes. Rows that test the escaping itself write the quoted text by hand.
std::string q(std::string_view s) { return repr(S(s)); }

TEST(StrMethodsTest, TypeScopeHoldsTheMethodsInOrder) {
    const auto& scope = ty::type_scope(ty::kStrType);
    const char* names[] = {"len",        "first",      "last",         "at",        "slice",    "clusters",
                           "codepoints", "to-unicode", "from-unicode", "normalize", "contains", "starts-with",
                           "ends-with",  "find",       "position",     "match",     "matches",  "replace",
                           "trim",       "split",      "rev"};
    // Must come before the loop and abort on a mismatch, because the loop indexes entries() by the
    // length of this list.
    ASSERT_EQ(scope.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(scope.entries()[i].name.view(), names[i]);
        EXPECT_TRUE(scope.entries()[i].binding.value.is(foundations::ValueKind::Func)) << names[i];
    }
    // The constructor is a function pointer that gets called on the next line, so a null one has
    // to end the test here.
    ASSERT_NE(ty::kStrType.constructor, nullptr);
    const NativeFuncRecord* ctor = ty::kStrType.constructor();
    EXPECT_EQ(ctor->name, "str");
    EXPECT_EQ(ctor->qualified_name, "Str::construct");
    // The qualified name carries a trailing underscore, while the name bound in the type's scope
    // is plain match.
    EXPECT_EQ(kStrMatch.qualified_name, "Str::match_");
    // Parameter records are built on first use.
    auto slice = morla_library::foundations::native::native_params(kStrSlice);
    // self and start come first, which puts end at index 2 and count at index 3. end is optional
    // and positional, count is passed by name.
    ASSERT_EQ(slice.size(), 4u);
    EXPECT_EQ(slice[2].name, "end");
    EXPECT_FALSE(slice[2].required);
    EXPECT_TRUE(slice[3].named);
    // Index 1, since self takes index 0. The four accepted items correspond to the four forms
    // listed in the error messages of the Normalize test.
    auto form = morla_library::foundations::native::native_params(kStrNormalize)[1];
    EXPECT_EQ(repr(form.default_value()), "\"nfc\"");
    EXPECT_EQ(form.accepted.items().size(), 4u);
    // Index 0 of the constructor is the value to convert. The default of 10 is visible here, yet
    // the Construct test shows that giving 10 explicitly is not the same as leaving it out.
    auto base = morla_library::foundations::native::native_params(kStrConstruct)[1];
    EXPECT_EQ(repr(base.default_value()), "10");
}

TEST(StrMethodsTest, LengthAndEnds) {
    // len counts UTF-8 bytes: the precomposed accent gives 2 and the arrow symbol U+2192 gives 3.
    // first and last work on grapheme clusters instead, so CR LF, a flag, or a letter with its
    // combining accent comes back whole. Their default is used when the string is empty but has
    // its type checked at once, and it must be a string.
    run_cases({
        {"len in bytes", &kStrLen, on("abc"), "3"},
        {"len of a precomposed accent", &kStrLen, on(kComposed), "2"},
        {"len rejects an argument", &kStrLen, on("abc").pos(I(1)), "error: unexpected argument @21"},
        {"len needs self", &kStrLen, none_called(), "error: missing argument: self @1000"},
        {"len of a symbol", &kStrLen, on(native_test::Sym(U'\u2192')), "3"},
        {"first", &kStrFirst, on("abc"), q("a")},
        {"first of nothing", &kStrFirst, on(""), "error: string is empty @1000"},
        {"first of nothing with default", &kStrFirst, on("").named("default", S("d")), q("d")},
        {"first drops its default", &kStrFirst, on("xy").named("default", S("d")), q("x")},
        {"first takes a string default", &kStrFirst, on("").named("default", I(1)),
         "error: expected string, found integer @20"},
        {"first cluster", &kStrFirst, on(std::string(kDecomposed) + "x"), q(kDecomposed)},
        {"first of CR LF", &kStrFirst, on("\r\nx"), q("\r\n")},
        {"last", &kStrLast, on("abc"), q("c")},
        {"last of nothing", &kStrLast, on(""), "error: string is empty @1000"},
        {"last cluster", &kStrLast, on(std::string("x") + std::string(kFlag)), q(kFlag)},
        {"last of CR LF", &kStrLast, on("x\r\n"), q("\r\n")},
        {"last of a combining mark", &kStrLast, on(std::string("ab") + std::string(kDecomposed)),
         q(kDecomposed)},
    });
}

TEST(StrMethodsTest, At) {
    const std::string e = std::string(kComposed);
    // Indices count bytes, negative ones from the end: -1 in "abc" becomes 3 - 1 = 2, the c. Index
    // 3 equals the length and is already out of bounds here. Errors quote the index as it was
    // passed, -4 and not -1. A default, which may be of another type or an explicit none, replaces
    // the out-of-bounds error alone; an index inside a character still fails. A valid index yields
    // the whole cluster that starts there.
    run_cases({
        {"from the back", &kStrAt, on("abc").pos(I(-1)), q("c")},
        {"past the end", &kStrAt, on("abc").pos(I(3)),
         "error: no default value was specified and string index out of bounds (index: 3, len: 3) @1000"},
        {"past the end with none", &kStrAt, on("abc").pos(I(3)).named("default", Value::none()), "none"},
        {"before the front", &kStrAt, on("abc").pos(I(-4)),
         "error: no default value was specified and string index out of bounds (index: -4, len: 3) @1000"},
        {"lowest index with default", &kStrAt, on("abc").pos(I(kMin)).named("default", I(7)), "7"},
        {"inside a character", &kStrAt, on(e).pos(I(1)),
         "error: string index 1 is not a character boundary @1000"},
        {"inside a character with default", &kStrAt, on(e).pos(I(1)).named("default", I(0)),
         "error: string index 1 is not a character boundary @1000"},
        {"a whole cluster", &kStrAt, on(std::string("a") + std::string(kFlag) + "b").pos(I(1)), q(kFlag)},
        {"needs an index", &kStrAt, on("abc"), "error: missing argument: index @1000"},
        {"takes an integer", &kStrAt, on("abc").pos(S("1")), "error: expected integer, found string @20"},
    });
}

TEST(StrMethodsTest, Slice) {
    // An end before the start gives an empty string, not an error, and an end equal to the length
    // is allowed. count sets the end to start plus count: 1 and 1 give 2, hence "b", while 3 and
    // -2 give 1, hence "". With the largest count the sum is held at the integer maximum, which
    // the error then quotes; wrapping round would give a negative index. An end of none counts as
    // not given, so it does not clash with count.
    run_cases({
        {"end before start", &kStrSlice, on("abc").pos(I(2)).pos(I(1)), q("")},
        {"from the back", &kStrSlice, on("abc").pos(I(-2)), q("bc")},
        {"with a count", &kStrSlice, on("abc").pos(I(1)).named("count", I(1)), q("b")},
        {"end and count", &kStrSlice, on("abc").pos(I(1)).pos(I(2)).named("count", I(1)),
         "error: `end` and `count` are mutually exclusive @1000"},
        {"end none and count", &kStrSlice, on("abc").pos(I(1)).pos(Value::none()).named("count", I(1)),
         q("b")},
        {"start past the end", &kStrSlice, on("abc").pos(I(5)),
         "error: string index out of bounds (index: 5, len: 3) @1000"},
        {"end before the front", &kStrSlice, on("abc").pos(I(0)).pos(I(-5)),
         "error: string index out of bounds (index: -5, len: 3) @1000"},
        {"negative count from the back", &kStrSlice, on("abcd").pos(I(3)).named("count", I(-2)), q("")},
        {"count past the integers", &kStrSlice, on("abc").pos(I(1)).named("count", I(kMax)),
         "error: string index out of bounds (index: 9223372036854775807, len: 3) @1000"},
        {"lowest start", &kStrSlice, on("abc").pos(I(kMin)),
         "error: string index out of bounds (index: -9223372036854775808, len: 3) @1000"},
        {"inside a character", &kStrSlice, on(kComposed).pos(I(1)),
         "error: string index 1 is not a character boundary @1000"},
        {"needs a start", &kStrSlice, on("abc"), "error: missing argument: start @1000"},
        {"whole", &kStrSlice, on("abc").pos(I(0)).pos(I(3)), q("abc")},
    });
}

TEST(StrMethodsTest, ClustersCodepointsAndReverse) {
    // Three clusters but four code points: reversing by code point would swap the two halves of
    // the flag.
    const std::string flag_text = std::string("a") + std::string(kFlag) + "b";
    // Each half of the flag takes four bytes, which is why its text is split at offset 4. The
    // comma in the single-cluster result belongs to the repr of a one-element array.
    run_cases({
        {"one flag cluster", &kStrClusters, on(kFlag), std::string("(").append(q(kFlag)).append(",)")},
        {"flag codepoints", &kStrCodepoints, on(kFlag),
         std::string("(").append(q(kFlag.substr(0, 4))).append(", ").append(q(kFlag.substr(4))).append(")")},
        {"no clusters", &kStrClusters, on(""), "()"},
        {"no codepoints", &kStrCodepoints, on(""), "()"},
        {"ascii clusters", &kStrClusters, on("ab\r\n"), "(\"a\", \"b\", \"\\r\\n\")"},
        {"rev keeps the flag", &kStrRev, on(flag_text), q(std::string("b") + std::string(kFlag) + "a")},
        {"rev keeps marks", &kStrRev, on(std::string(kDecomposed) + "x"),
         q(std::string("x") + std::string(kDecomposed))},
        {"rev of nothing", &kStrRev, on(""), q("")},
        {"rev of a long text", &kStrRev, on("0123456789abcdefghij"), q("jihgfedcba9876543210")},
    });
    // Six bytes in all: e in one, the combining accent in two and the last character in three.
    // They must come apart into three strings, with the accent on its own at index 1.
    Array cps = codepoints_impl(Str(std::string(kDecomposed) + "\xE6\x97\xA5"));
    ASSERT_EQ(cps.size(), 3u);
    EXPECT_EQ(cps[1].as_str().view(), "\xCC\x81");
}

TEST(StrMethodsTest, UnicodeConversions) {
    // These two take no self, so the value to convert is the first argument and its errors sit at
    // @10. to-unicode wants one code point, so a letter with a combining accent fails although it
    // is one cluster. With both a bad value and a leftover argument, the bad value is reported,
    // since conversion comes first. For from-unicode, -1 and 2^40 already fail as arguments, at
    // @10, whereas 55296 (0xD800) and 1114112 (0x110000, one past the last code point) pass that
    // step and fail at @1000.
    run_cases({
        {"to-unicode", &kStrToUnicode, Call().pos(S("a")), "97"},
        {"to-unicode of a symbol", &kStrToUnicode, Call().pos(native_test::Sym(U'\u2192')), "8594"},
        {"to-unicode of two letters", &kStrToUnicode, Call().pos(S("ab")),
         "error: expected exactly one character @10"},
        {"to-unicode of nothing", &kStrToUnicode, Call().pos(S("")),
         "error: expected exactly one character @10"},
        {"to-unicode of a cluster", &kStrToUnicode, Call().pos(S(kDecomposed)),
         "error: expected exactly one character @10"},
        {"to-unicode without argument", &kStrToUnicode, Call(), "error: missing argument: character @1000"},
        {"to-unicode of an integer", &kStrToUnicode, Call().pos(I(1)),
         "error: expected string, found integer @10"},
        {"to-unicode converts before finishing", &kStrToUnicode, Call().pos(S("ab")).pos(I(1)),
         "error: expected exactly one character @10"},
        {"to-unicode with a leftover", &kStrToUnicode, Call().pos(S("a")).pos(I(1)),
         "error: unexpected argument @21"},
        {"from-unicode", &kStrFromUnicode, Call().pos(I(0x65E5)), q("\xE6\x97\xA5")},
        {"from-unicode of a surrogate", &kStrFromUnicode, Call().pos(I(55296)),
         "error: 0xd800 is not a valid codepoint @1000"},
        {"from-unicode above the range", &kStrFromUnicode, Call().pos(I(1114112)),
         "error: 0x110000 is not a valid codepoint @1000"},
        {"from-unicode of the last", &kStrFromUnicode, Call().pos(I(0x10FFFF)), "\"\\u{10ffff}\""},
        {"from-unicode of a negative", &kStrFromUnicode, Call().pos(I(-1)),
         "error: number must be at least zero @10"},
        {"from-unicode of too much", &kStrFromUnicode, Call().pos(I(1ll << 40)),
         "error: number too large @10"},
    });
}

TEST(StrMethodsTest, Normalize) {
    // Reduces a call to the byte length of its result, or -1 for an error, which no real length
    // can equal. The length suffices to tell composed from decomposed text: 2 against 3.
    auto len_of = [](Call c) {
        auto r = native_test::call_native(kStrNormalize, c.args);
        return r.is_ok() ? static_cast<int>(r.value().as_str().size()) : -1;
    };
    EXPECT_EQ(len_of(on(kComposed).named("form", S("nfd"))), 3);
    // No form is given, so the default nfc applies and joins the three bytes into two.
    EXPECT_EQ(len_of(on(kDecomposed)), 2);
    // When form is given twice the last one wins: nfd leaves 3 bytes, whereas nfc would have given
    // 2.
    EXPECT_EQ(len_of(on(kDecomposed).named("form", S("nfc")).named("form", S("nfd"))), 3);
    // Compatibility forms fold the ligature fi.
    EXPECT_EQ(run(kStrNormalize, on("\xEF\xAC\x81").named("form", S("nfkc"))), q("fi"));
    // The canonical form leaves the ligature alone, in contrast to nfkc above, which turns it into
    // two letters.
    EXPECT_EQ(run(kStrNormalize, on("\xEF\xAC\x81").named("form", S("nfc"))), q("\xEF\xAC\x81"));
    EXPECT_EQ(run(kStrNormalize, on("abc").named("form", S("nfkd"))), q("abc"));
    // The names of the forms are case-sensitive.
    EXPECT_EQ(run(kStrNormalize, on("abc").named("form", S("NFC"))),
              "error: expected \"nfc\", \"nfd\", \"nfkc\", or \"nfkd\" @20");
    // Each form given is checked, even one that a later valid form would override, so the error
    // points at the first of the two.
    EXPECT_EQ(run(kStrNormalize, on("abc").named("form", S("nope")).named("form", S("nfc"))),
              "error: expected \"nfc\", \"nfd\", \"nfkc\", or \"nfkd\" @20");
    // A value of the wrong type also gets its type named in the message, which a wrong string does
    // not.
    EXPECT_EQ(run(kStrNormalize, on("abc").named("form", I(1))),
              "error: expected \"nfc\", \"nfd\", \"nfkc\", or \"nfkd\", found integer @20");
    // A normal string comes back as it is.
    const Str shared(std::string(40, 'x') + std::string(kComposed));
    // ptr_eq demands the argument's own storage back; an equal string built anew would fail.
    EXPECT_TRUE(normalize_impl(shared, NormalizationForm::Nfc).ptr_eq(shared));
}

TEST(StrMethodsTest, Construct) {
    // Wraps raw bytes, which unlike a string literal can hold invalid UTF-8: the byte 255 occurs
    // in no valid text.
    const auto bytes_of = [](std::vector<std::uint8_t> b) {
        return Value::from_bytes(foundations::Bytes(std::move(b)));
    };
    // A float rejects base even when it is 10, the default, so what counts is whether base was
    // given. Negative numbers are written with U+2212 and not the ASCII hyphen. The smallest
    // integer's magnitude, 9223372036854775808, is one more than a signed 64-bit integer can hold,
    // so both the plain path and the base path are tried with it. A whole float loses its
    // fraction, 1e20 is written without an exponent, and the decimal keeps its trailing zero.
    run_cases({
        {"no value", &kStrConstruct, Call(), "error: missing argument: value @1000"},
        {"invalid bytes", &kStrConstruct, Call().pos(bytes_of({255})),
         "error: bytes are not valid UTF-8 @10"},
        {"valid bytes", &kStrConstruct, Call().pos(bytes_of({0x68, 0x69})), q("hi")},
        {"float with a base", &kStrConstruct, Call().pos(F(1.5)).named("base", I(2)),
         "error: base is only supported for integers @20"},
        {"float with base 10", &kStrConstruct, Call().pos(F(2.5)).named("base", I(10)),
         "error: base is only supported for integers @20"},
        {"float", &kStrConstruct, Call().pos(F(-2.5)), q("\u22122.5")},
        {"whole float", &kStrConstruct, Call().pos(F(3.0)), q("3")},
        {"large float", &kStrConstruct, Call().pos(F(1e20)), q("100000000000000000000")},
        {"hex", &kStrConstruct, Call().pos(I(255)).named("base", I(16)), q("ff")},
        // An integer alone and with its base given take different paths.
        {"zero", &kStrConstruct, Call().pos(I(0)), q("0")},
        {"integer", &kStrConstruct, Call().pos(I(1234567)), q("1234567")},
        {"negative integer", &kStrConstruct, Call().pos(I(-42)), q("\u221242")},
        {"smallest integer", &kStrConstruct, Call().pos(I(kMin)), q("\u22129223372036854775808")},
        {"largest integer", &kStrConstruct, Call().pos(I(kMax)), q("9223372036854775807")},
        {"integer with base 10", &kStrConstruct, Call().pos(I(-42)).named("base", I(10)), q("\u221242")},
        {"smallest integer in base 36", &kStrConstruct, Call().pos(I(kMin)).named("base", I(36)),
         q("\u22121y2p0ij32e8e8")},
        {"integer and a second one", &kStrConstruct, Call().pos(I(1)).pos(I(2)),
         "error: unexpected argument @21"},
        {"integer by name", &kStrConstruct, Call().named("value", I(1)),
         "error: the argument `value` is positional @11"},
        {"negative binary", &kStrConstruct, Call().pos(I(-10)).named("base", I(2)), q("\u22121010")},
        {"unary", &kStrConstruct, Call().pos(I(5)).named("base", I(1)),
         "error: base must be between 2 and 36 @20"},
        {"base 37", &kStrConstruct, Call().pos(I(5)).named("base", I(37)),
         "error: base must be between 2 and 36 @20"},
        {"lowest integer", &kStrConstruct, Call().pos(I(kMin)), q("\u22129223372036854775808")},
        {"zero", &kStrConstruct, Call().pos(I(0)).named("base", I(36)), q("0")},
        {"label", &kStrConstruct, Call().pos(Value::from_label(foundations::label::label_from_str("intro"))),
         q("intro")},
        {"type", &kStrConstruct, Call().pos(Value::from_type_record(ty::kIntType)), q("integer")},
        {"string", &kStrConstruct, Call().pos(S("x")), q("x")},
        {"symbol", &kStrConstruct, Call().pos(native_test::Sym(U'\u2192')), q("\u2192")},
        {"decimal", &kStrConstruct,
         Call().pos(Value::from_decimal(foundations::decimal_from_text("1.50").value())), q("1.50")},
        {"version", &kStrConstruct,
         Call().pos(Value::from_version(foundations::version::version_from_components({{1, 2, 3}}))),
         q("1.2.3")},
        {"other types", &kStrConstruct, Call().pos(Value::none()),
         "error: expected integer, float, decimal, version, bytes, label, type, or string, found none @10"},
        {"base must be an integer", &kStrConstruct, Call().pos(I(1)).named("base", S("2")),
         "error: expected integer, found string @20"},
    });

    // The unary hint only for a positive value.
    auto hints = [](std::int64_t v, std::int64_t base) {
        // Calls the implementation directly, because run() shows the message and place but no
        // hints: the "unary" row above passes without mentioning the one its error carries.
        auto r = construct_impl(ToStrValue(v), args_ns::Spanned<std::int64_t>{base, native_test::sp(5)});
        if (r.is_ok()) return std::string("ok");
        std::string out = r.error()[0].message.to_string();
        // Hints are appended after a bar, so an expected text without a bar also asserts that
        // there are none.
        for (const auto& h : r.error()[0].hints) out += " | " + h.text.to_string();
        return out;
    };
    EXPECT_EQ(hints(5, 1),
              "base must be between 2 and 36 | generate a unary representation with `\"1\" * 5`");
    // Repeating "1" zero or minus five times would not write the number, so the range message
    // stands alone for these values.
    EXPECT_EQ(hints(0, 1), "base must be between 2 and 36");
    EXPECT_EQ(hints(-5, 1), "base must be between 2 and 36");
}

TEST(StrMethodsTest, ResolveIndex) {
    // Three bytes: a at offset 0 and the accented letter at 1 and 2. That makes 0, 1 and 3 valid
    // positions and 2 an invalid one.
    const std::string_view s = "a\xC3\xA9";  // a, é
    EXPECT_EQ(resolve_string_index(s, 0).value(), 0u);
    // The length itself resolves, as a slice needs it for its end. The at method has to reject it
    // separately.
    EXPECT_EQ(resolve_string_index(s, 3).value(), 3u);
    // Counted from the end, 3 - 2 = 1 is where the accented letter starts, while -1 gives 2, in
    // the middle of it. The error still quotes -1.
    EXPECT_EQ(resolve_string_index(s, -2).value(), 1u);
    EXPECT_EQ(resolve_string_index(s, -1).error().message().view(),
              "string index -1 is not a character boundary");
    EXPECT_EQ(resolve_string_index(s, 4).error().message().view(),
              "string index out of bounds (index: 4, len: 3)");
    // Even the lowest index must end in an ordinary out-of-bounds error that quotes it unchanged.
    EXPECT_EQ(resolve_string_index(s, kMin).error().message().view(),
              "string index out of bounds (index: -9223372036854775808, len: 3)");
}

TEST(StrMethodsTest, CastsOfStrings) {
    // A symbol is accepted wherever these casts want a string. Their errors hold a message without
    // a place, so the tests compare the text alone.
    EXPECT_EQ(str_from_value(native_test::Sym(U'a')).value().view(), "a");
    EXPECT_EQ(str_from_value(I(1)).error().message().view(), "expected string, found integer");
    // Three bytes but a single code point, which is what the cast to a character counts.
    EXPECT_EQ(char_from_value(S("\xE6\x97\xA5")).value(), U'\u65E5');
    // For a value of another type the character cast asks for a string, not for a character,
    // because one is taken out of the other.
    EXPECT_EQ(char_from_value(F(1.0)).error().message().view(), "expected string, found float");
}

TEST(StrMethodsTest, Repetition) {
    // Nothing repeated any number of times is still empty. The largest count must be answered
    // directly, since looping that often would not finish.
    EXPECT_TRUE(string_repeat(Str(""), std::numeric_limits<std::uint64_t>::max()).value().empty());
    EXPECT_EQ(string_repeat(Str("ab"), 3).value().view(), "ababab");
    // The six-byte result is short enough to be stored inline.
    EXPECT_TRUE(string_repeat(Str("ab"), 3).value().is_inline());
    EXPECT_TRUE(string_repeat(Str("ab"), 0).value().empty());
    // 4 bytes times 2^62 is 2^64, which wraps to 0 in 64 bits. An unchecked product would look
    // like an empty result, so the multiplication itself has to be checked.
    auto overflow = string_repeat(Str("abcd"), std::uint64_t(1) << 62);
    ASSERT_TRUE(overflow.is_err());
    EXPECT_EQ(overflow.error().message().view(), "cannot repeat this string 4611686018427387904 times");
    // Beyond 1 GiB: the same message, never an attempt to allocate.
    auto huge = string_repeat(Str("ab"), std::uint64_t(1) << 29 | 1);
    // The count is 2^29 + 1, as the shift binds tighter than the bitwise or. Twice that is 2^30 +
    // 2 bytes, which does not overflow, so this reaches the size limit and not the overflow check.
    ASSERT_TRUE(huge.is_err());
    EXPECT_EQ(huge.error().message().view(), "cannot repeat this string 536870913 times");
}

}  // namespace
