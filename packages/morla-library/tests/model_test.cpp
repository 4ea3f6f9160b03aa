// Numbering patterns, and the heading, figure, caption and numbered-list
// item elements: fields, casts and capabilities.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace content = fnd::content;
namespace num = morla_library::model::numbering;
namespace counter = morla_library::introspection::counter;
using content::Content;
using fnd::Value;
using morla_library::model::enum_::EnumItem;
using morla_library::model::figure::FigureCaption;
using morla_library::model::figure::FigureElem;
using morla_library::model::heading::HeadingElem;
using morla_library::model::outline::Outlinable;
using morla_library::model::reference::Referenceable;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;
using runeset::NumberingKind;

// For texts that are meant to parse. Tests of rejected texts call the parser directly, because
// this helper records a failure and then takes the value out of the result.
num::NumberingPattern pattern(std::string_view text) {
    auto p = num::numbering_pattern_parse(text);
    EXPECT_TRUE(p.is_ok()) << text;
    return std::move(p).value();
}

std::string format(std::string_view text, std::vector<std::uint64_t> numbers, bool trimmed = false) {
    num::NumberingPattern p = pattern(text);
    // Trimming is a flag on the parsed pattern and has no spelling in the text, so it can only be
    // set after parsing.
    p.trimmed = trimmed;
    // Without an engine, a number that the system cannot write is an error. The helper then
    // records a failure and returns an empty string.
    auto r = num::numbering_pattern_format(p, numbers);
    EXPECT_TRUE(r.is_ok()) << text;
    return r.is_ok() ? r.value().to_string() : std::string();
}

// The counterpart of format for a single number that must be refused. If formatting succeeds after
// all, the fixed text makes the comparison fail with a readable result.
std::string format_error(std::string_view text, std::uint64_t n) {
    auto r = num::numbering_pattern_format(pattern(text), std::vector<std::uint64_t>{n});
    return r.is_err() ? r.error().to_string() : std::string("(formatted)");
}

// An engine with a sink and an introspector that knows nothing.
struct TestEngine {
    // The engine holds pointers to the sink and the introspector of the same object, so a
    // TestEngine has to stay where it was constructed. Both are declared before the engine and
    // therefore outlive it.
    morla_library::diag::Sink sink;
    morla_library::introspection::introspector::EmptyIntrospector introspector;
    morla_library::engine::Engine engine;
    TestEngine() {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
};

Content text(std::string_view s) { return morla_library::text::text_elem_from_str(fnd::Str(s)); }

// Content of another kind gives a fixed text instead of an invalid cast, so a wrong element shows
// up in the comparison.
std::string text_of(const Content& c) {
    const auto* t = c.to_packed<morla_library::text::TextElem>();
    return t ? t->text.to_string() : std::string("(not text)");
}

// Reduces a result to one string: the first error, or "(built)" on success. A test can thus
// compare an expected message without unpacking the result first.
std::string message(const fnd::args::SourceResult<Content>& r) {
    return r.is_err() ? r.error()[0].message.to_string() : std::string("(built)");
}

// Alignments travel through arguments as dynamic values, so this wraps one in the form in which
// the casts below receive it.
Value align(morla_library::layout::Alignment a) { return fnd::value_from_dynamic(a); }

// ---- patterns -------------------------------------------------------------------------

TEST(NumberingPattern, ParsesPiecesAndSuffix) {
    // A piece is a counting symbol together with the literal text before it. What follows the last
    // counting symbol is the suffix.
    struct Case {
        std::string_view text;
        std::vector<std::pair<std::string_view, NumberingKind>> pieces;
        std::string_view suffix;
    };
    // In "1.a)" the 1 has nothing before it, the a takes "." as its prefix, and ")" is left as the
    // suffix. In "abc" the a counts but b and c do not, so they form the suffix "bc".
    const std::vector<Case> cases = {
        {"1.a)", {{"", NumberingKind::Arabic}, {".", NumberingKind::LowerLatin}}, ")"},
        {"(i)", {{"(", NumberingKind::LowerRoman}}, ")"},
        {"Nr. 1:", {{"Nr. ", NumberingKind::Arabic}}, ":"},
        // Every counting symbol counts, also the a of a word.
        {"Chapter 1:", {{"Ch", NumberingKind::LowerLatin}, {"pter ", NumberingKind::Arabic}}, ":"},
        // A capital I inside a word counts too.
        {"Item 1", {{"", NumberingKind::UpperRoman}, {"tem ", NumberingKind::Arabic}}, ""},
        {"一", {{"", NumberingKind::LowerSimplifiedChinese}}, ""},
        {"abc", {{"", NumberingKind::LowerLatin}}, "bc"},
    };
    for (const Case& c : cases) {
        num::NumberingPattern p = pattern(c.text);
        // The count is asserted first because the loop indexes the parsed pieces by the expected
        // ones.
        ASSERT_EQ(p.pieces.size(), c.pieces.size()) << c.text;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(p.pieces[i].prefix.view(), c.pieces[i].first) << c.text;
            EXPECT_EQ(p.pieces[i].kind, c.pieces[i].second) << c.text;
        }
        EXPECT_EQ(p.suffix.view(), c.suffix) << c.text;
        // Parsing never yields a trimmed pattern for these texts; trimming is requested
        // separately.
        EXPECT_FALSE(p.trimmed);
        // The string form is the text the pattern came from.
        EXPECT_EQ(num::numbering_pattern_to_str(p).view(), c.text);
    }
    // None of these contains a counting symbol. A pattern needs at least one, so literal text
    // alone is rejected, and so is the empty string.
    for (std::string_view bad : {"", "x", "xyz", "()"}) {
        auto r = num::numbering_pattern_parse(bad);
        ASSERT_TRUE(r.is_err()) << bad;
        EXPECT_EQ(r.error().view(), "invalid numbering pattern");
    }
}

TEST(NumberingPattern, FormatsNumbers) {
    struct Case {
        std::string_view pattern;
        std::vector<std::uint64_t> numbers;
        std::string_view out;
    };
    // With more numbers than pieces the last piece repeats with its prefix: "1.1" with 1, 2, 3
    // gives "1.2.3". With fewer, the unused pieces vanish with their prefixes but the suffix
    // stays: "1.a)" with 2 gives "2)". Latin letters have no zero, so 702 = 26 * 26 + 26 is "zz"
    // and 703 starts at "aaa". The * row has six symbols that are then repeated: 7 = 6 + 1 is the
    // first symbol twice, 13 = 2 * 6 + 1 three times.
    const std::vector<Case> cases = {
        {"1.1", {1, 2, 3}, "1.2.3"},
        // The empty prefix of the last piece makes the suffix the separator.
        {"1.", {1, 2, 3}, "1.2.3."},
        {"1.", {1}, "1."},
        {"1.a)", {2}, "2)"},
        {"1.a)", {2, 3}, "2.c)"},
        {"1.a)", {}, ")"},
        {"a", {26}, "z"},
        {"a", {27}, "aa"},
        {"a", {28}, "ab"},
        {"a", {702}, "zz"},
        {"a", {703}, "aaa"},
        {"A", {52}, "AZ"},
        {"i", {1994}, "mcmxciv"},
        {"i", {0}, "n"},
        {"I", {4000}, "I\u0305V\u0305"},
        {"α", {6}, "στ"},
        {"α", {0}, "\U0001018A"},
        {"Α", {1000}, "\u0375Α"},
        {"ա", {1999}, "ռջղթ"},
        {"א", {15}, "טו"},
        {"א", {16}, "טז"},
        {"*", {6}, "‖"},
        {"*", {7}, "**"},
        {"*", {13}, "***"},
        {"①", {0}, "⓪"},
        {"①", {50}, "㊿"},
        {"⓵", {10}, "⓾"},
        {"١", {2024}, "٢٠٢٤"},
        {"أ", {5}, "\u0647\u200d"},
        {"あ", {47}, "ああ"},
        {"ক", {33}, "কক"},
    };
    // Formatting runs without an engine, so each number in the table must be one that its system
    // can write. Roman 1994 is m, cm, xc, iv, that is 1000 + 900 + 90 + 4, and the Hebrew 15 and
    // 16 are written as 9 + 6 and 9 + 7.
    for (const Case& c : cases) EXPECT_EQ(format(c.pattern, c.numbers), c.out) << c.pattern;
}

TEST(NumberingPattern, TrimmedLeavesOutFirstPrefixAndSuffix) {
    // The suffix is dropped only at the end. It still separates repeated numbers when the last
    // prefix is empty, so the dot between 1 and 2 remains.
    EXPECT_EQ(format("1.", {1, 2}, true), "1.2");
    EXPECT_EQ(format("(1)", {4}, true), "4");
    // Only the prefix of the first piece goes, here "(". The "." belongs to the second piece and
    // is kept.
    EXPECT_EQ(format("(1.a)", {1, 2}, true), "1.b");
}

TEST(NumberingPattern, ArabicDigitsWriteEveryNumber) {
    // Arabic digits have a zero, unlike the Latin letters, which refuse it below.
    EXPECT_EQ(format("1", {0}), "0");
    // The third number has no piece of its own and reuses the second one, including its dot; the
    // final dot is the suffix.
    EXPECT_EQ(format("1.1.", {9, 10, 1000000}), "9.10.1000000.");
    // The largest 64-bit value must come out in full, without a sign or a wrap-around.
    EXPECT_EQ(format("(1)", {std::numeric_limits<std::uint64_t>::max()}), "(18446744073709551615)");
}

TEST(NumberingPattern, UnrepresentableNumbersFailWithoutAnEngine) {
    // The circled numbers run from 0 to 50, both of which are formatted in the table above, so 51
    // is the first to be refused.
    EXPECT_EQ(format_error("①", 51),
              "the number 51 is too large to be represented with the `arabic.o` numeral system");
    // The double-circled numbers run from 1 to 10. They are refused on both sides, with a
    // different message for zero and for a number past the end.
    EXPECT_EQ(format_error("⓵", 0), "the numeral system `arabic.oo` cannot represent zero");
    EXPECT_EQ(format_error("⓵", 11),
              "the number 11 is too large to be represented with the `arabic.oo` numeral system");
    // Letters and repeated symbols start counting at one, so there is nothing to write for zero.
    EXPECT_EQ(format_error("a", 0), "the numeral system `latin` cannot represent zero");
    EXPECT_EQ(format_error("*", 0), "the numeral system `symbol` cannot represent zero");
    // Additive numerals grow with the number: a huge one is refused, not written.
    EXPECT_EQ(
        format_error("i", std::numeric_limits<std::uint64_t>::max()),
        "the number 18446744073709551615 is too large to be represented with the `roman` numeral system");
}

TEST(NumberingPattern, UnrepresentableNumbersWarnAndFallBackWithAnEngine) {
    TestEngine t;
    const morla_syntax::Span span = native_test::sp(7);
    // Each number is out of reach for its own piece: Latin letters have no zero, and the circled
    // numbers stop at 50.
    const std::vector<std::uint64_t> numbers = {0, 51};
    // Passing an engine turns the error into a warning. The span is where that warning will point.
    auto r = num::numbering_pattern_format(pattern("a.①"), numbers, &t.engine, span);
    ASSERT_TRUE(r.is_ok());
    // Each number falls back to Arabic digits on its own, while the pattern's literal text, here
    // the dot, is kept.
    EXPECT_EQ(r.value().view(), "0.51");
    // One warning for each number, in the order of the numbers. The count is asserted before the
    // entries are indexed.
    ASSERT_EQ(t.sink.warnings().size(), 2u);
    const auto& w = t.sink.warnings()[0];
    EXPECT_EQ(w.message.view(), "the numeral system `latin` cannot represent zero");
    EXPECT_EQ(w.span.span, span);
    ASSERT_EQ(w.hints.size(), 1u);
    EXPECT_EQ(w.hints[0].text.view(), "this will become a hard error in the future");
    EXPECT_EQ(t.sink.warnings()[1].message.view(),
              "the number 51 is too large to be represented with the `arabic.o` numeral system");

    // The same fallback seen from one level below: Latin cannot write zero, so the system handed
    // back is a positional one, as decimal digits are.
    const runeset::NumeralSystem s =
        num::numbering_kind_system_or_warn(t.engine, span, NumberingKind::LowerLatin, 0);
    EXPECT_EQ(s.form(), runeset::NumeralForm::Positional);
}

TEST(NumberingPattern, Equality) {
    // Two patterns are equal when their pieces, suffix and trimmed flag agree. The checks that
    // follow vary the suffix, the kind of the counting symbol and the flag in turn.
    EXPECT_TRUE(num::numbering_pattern_eq(pattern("1.a)"), pattern("1.a)")));
    EXPECT_FALSE(num::numbering_pattern_eq(pattern("1.a)"), pattern("1.a]")));
    EXPECT_FALSE(num::numbering_pattern_eq(pattern("1"), pattern("i")));
    num::NumberingPattern trimmed = pattern("1.");
    trimmed.trimmed = true;
    EXPECT_FALSE(num::numbering_pattern_eq(pattern("1."), trimmed));
}

// ---- numberings -----------------------------------------------------------------------

fnd::args::SourceResult<Value> join_numbers(morla_library::engine::Engine&,
                                            const fnd::context::Context& context, fnd::args::Args& args) {
    // The output reveals whether the context carried a location and which numbers arrived in which
    // order. Numbers 2 and 1 without a location give "nowhere:2;1;".
    std::string out = fnd::context::context_require_location(context).is_ok() ? "at:" : "nowhere:";
    for (const fnd::args::Arg& a : args.items) out += std::to_string(a.value.as_int()) + ";";
    // Emptying the list marks the arguments as consumed, so that none is left over to be reported
    // as unexpected.
    args.items.truncate(0);
    return Value::from_str(std::string_view(out));
}
// The record has static lifetime, and the functions made from it in the tests below refer to this
// one object, which is what lets two of them compare equal.
const fnd::native::NativeFuncRecord kJoinNumbers = {.call = &join_numbers, .name = "join-numbers"};

TEST(Numbering, CastsFromValues) {
    // A string is parsed as a pattern during the cast, and turning the numbering back into a value
    // yields the text again.
    auto p = num::numbering_from_value(S("1.a"));
    ASSERT_TRUE(p.is_ok());
    ASSERT_NE(p.value().pattern(), nullptr);
    EXPECT_EQ(num::numbering_to_value(p.value()).as_str().view(), "1.a");

    // A function is accepted as it is. Nothing is called at this point, so whether it can handle
    // the numbers shows only when the numbering is applied.
    auto f = num::numbering_from_value(Value::from_func(fnd::func::Func::native(kJoinNumbers)));
    ASSERT_TRUE(f.is_ok());
    EXPECT_NE(f.value().func(), nullptr);

    // A symbol is read like the string of its character, so a lone i becomes a lower-case Roman
    // pattern.
    auto sym = num::numbering_from_value(native_test::Sym(U'i'));
    ASSERT_TRUE(sym.is_ok());
    EXPECT_EQ(sym.value().pattern()->pieces[0].kind, NumberingKind::LowerRoman);

    auto bad = num::numbering_from_value(I(1));
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message().view(), "expected string or function, found integer");
    // The type is right but the text has no counting symbol, so the message comes from the pattern
    // parser and not from the type check.
    auto invalid = num::numbering_from_value(S("x"));
    ASSERT_TRUE(invalid.is_err());
    EXPECT_EQ(invalid.error().message().view(), "invalid numbering pattern");

    // None is a successful cast that holds no numbering, which is different from a failed one. For
    // the same reason the error below lists none among the expected types.
    auto none = fnd::args::OptionalNumberingCast::cast(Value::none());
    ASSERT_TRUE(none.is_ok());
    EXPECT_FALSE(none.value().has_value());
    auto bad_optional = fnd::args::OptionalNumberingCast::cast(I(1));
    ASSERT_TRUE(bad_optional.is_err());
    EXPECT_EQ(bad_optional.error().message().view(), "expected string, function, or none, found integer");

    // This cast admits strings alone, so its message does not mention functions.
    auto bad_str = num::numbering_pattern_from_str_value(I(1));
    ASSERT_TRUE(bad_str.is_err());
    EXPECT_EQ(bad_str.error().message().view(), "expected string, found integer");
}

TEST(Numbering, EqualityAcrossKinds) {
    const num::Numbering a(pattern("1"));
    const num::Numbering f(fnd::func::Func::native(kJoinNumbers));
    // The built-in Arabic numbering is the pattern "1".
    EXPECT_TRUE(num::numbering_eq(a, num::numbering_arabic()));
    // Checked in both orders, since the comparison has to look at the kind of each side before it
    // compares contents.
    EXPECT_FALSE(num::numbering_eq(a, f));
    EXPECT_FALSE(num::numbering_eq(f, a));
    // Two functions made separately from one native record count as the same numbering.
    EXPECT_TRUE(num::numbering_eq(f, num::Numbering(fnd::func::Func::native(kJoinNumbers))));
}

TEST(Numbering, ApplyPatternOrFunction) {
    TestEngine t;
    const std::vector<std::uint64_t> numbers = {2, 1};
    // A default context has no location, which the function reports as "nowhere:".
    const fnd::context::Context nowhere;
    // A pattern yields its formatted text as a string value, with no need for a location.
    auto text_value = num::numbering_apply_value(num::Numbering(pattern("1.1")), t.engine, nowhere,
                                                 native_test::sp(3), numbers);
    ASSERT_TRUE(text_value.is_ok());
    EXPECT_EQ(text_value.value().as_str().view(), "2.1");

    // The numbers arrive as separate integer arguments in their order, and the value returned by
    // the function is passed on as it is.
    auto called = num::numbering_apply_value(num::Numbering(fnd::func::Func::native(kJoinNumbers)), t.engine,
                                             nowhere, native_test::sp(3), numbers);
    ASSERT_TRUE(called.is_ok());
    EXPECT_EQ(called.value().as_str().view(), "nowhere:2;1;");
}

// ---- headings ------------------------------------------------------------------------------

fnd::args::SourceResult<Content> construct(const content::ElementRecord& rec, fnd::args::Args args) {
    // Each construction gets a fresh engine that ends with this call. Arguments that the
    // constructor did not take are not checked here; a test of those has to look at them itself.
    TestEngine t;
    return rec.construct(t.engine, args);
}

TEST(Heading, FieldTable) {
    const content::ElementRecord& rec = content::element_of<HeadingElem>();
    EXPECT_EQ(rec.name, "heading");
    EXPECT_EQ(rec.fields.size(), 9u);
    // The position in this list is the field id. The tests below use it as a bare number: 0 for
    // level, 2 for offset and 3 for numbering, so reordering the fields would break them.
    const std::vector<std::string_view> names = {"level",      "depth",          "offset",
                                                 "numbering",  "supplement",     "outlined",
                                                 "bookmarked", "hanging-indent", "body"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rec.field_index(names[i]), std::optional<std::uint8_t>(i)) << names[i];
    }
    // The hyphenated name is the one that is known; the same words joined by an underscore are not
    // accepted as an alias.
    EXPECT_EQ(rec.field_index("hanging_indent"), std::nullopt);
    EXPECT_EQ(rec.field_index("numbers"), std::nullopt);
    // Index 8 is the body, the last field.
    EXPECT_TRUE(rec.fields[8].required && rec.fields[8].positional);
}

TEST(Heading, ConstructionKeepsExplicitAutoAndTheLastRepeat) {
    // Level is given as auto, offset is not given at all, and depth is given twice. These are the
    // three situations that the checks below keep apart.
    auto h = construct(content::element_of<HeadingElem>(), ArgsBuilder()
                                                               .named("level", Value::auto_())
                                                               .named("depth", I(2))
                                                               .named("depth", I(3))
                                                               .pos(S("T"))
                                                               .build());
    ASSERT_TRUE(h.is_ok());
    const HeadingElem& e = h.value().as<HeadingElem>();
    // An explicit auto is stored as a set field that holds auto. It must not collapse into
    // "unset", because an unset level is looked up in the styles while an explicit auto is not, as
    // the effective level test shows.
    ASSERT_TRUE(e.level.has_value());
    EXPECT_TRUE(e.level->is_auto());
    EXPECT_EQ(e.depth, std::optional<std::int64_t>(3));
    EXPECT_FALSE(e.offset.has_value());
    EXPECT_EQ(text_of(e.body), "T");

    // Depth starts at one while offset may be zero, so the two limits have different messages.
    EXPECT_EQ(message(construct(content::element_of<HeadingElem>(),
                                ArgsBuilder().named("depth", I(0)).pos(S("T")).build())),
              "number must be positive");
    EXPECT_EQ(message(construct(content::element_of<HeadingElem>(),
                                ArgsBuilder().named("offset", I(-1)).pos(S("T")).build())),
              "number must be at least zero");
    EXPECT_EQ(message(construct(content::element_of<HeadingElem>(),
                                ArgsBuilder().named("numbering", S("x")).pos(S("T")).build())),
              "invalid numbering pattern");
    // The level admits an integer or auto, and the message names both.
    EXPECT_EQ(message(construct(content::element_of<HeadingElem>(),
                                ArgsBuilder().named("level", S("x")).pos(S("T")).build())),
              "expected integer or auto, found string");
}

TEST(Heading, SetRuleYieldsOnePropertyPerGivenField) {
    TestEngine t;
    fnd::args::Args args = ArgsBuilder().named("numbering", S("1.1")).build();
    auto styles = content::element_of<HeadingElem>().set_rule(t.engine, args);
    ASSERT_TRUE(styles.is_ok());
    // Fields that were not given leave no property behind; otherwise one set rule for the
    // numbering would also reset the other fields.
    ASSERT_EQ(styles.value().size(), 1u);
    // A style entry can hold something other than a property, so the kind is checked before the
    // field is read.
    const auto* p = std::get_if<fnd::styles::Property>(&styles.value().entries()[0].style);
    ASSERT_NE(p, nullptr);
    // Field 3 is numbering.
    EXPECT_EQ(p->field, 3u);
}

TEST(Heading, EffectiveLevel) {
    HeadingElem h;
    // With neither a level nor an offset in the styles, the level is 0 + 2.
    h.depth = 2;
    const fnd::styles::StyleChain empty;
    EXPECT_EQ(morla_library::model::heading::heading_effective_level(h, empty), 2u);

    fnd::styles::Styles offset;
    // Field 2 is the offset. The heading leaves its own unset, so the style supplies it, giving 1
    // + 2 = 3.
    offset.push(fnd::element::property<HeadingElem, 2>(std::uint64_t{1}));
    const fnd::styles::StyleChain with_offset = empty.chain(offset);
    EXPECT_EQ(morla_library::model::heading::heading_effective_level(h, with_offset), 3u);

    fnd::styles::Styles level;
    // Field 0 is the level. Once a style fixes it at 2, the depth of 5 no longer plays a part for
    // a heading that leaves the level unset.
    level.push(fnd::element::property<HeadingElem, 0>(fnd::smart::Smart<std::int64_t>::custom(2)));
    const fnd::styles::StyleChain with_level = empty.chain(level);
    HeadingElem deep;
    deep.depth = 5;
    EXPECT_EQ(morla_library::model::heading::heading_effective_level(deep, with_level), 2u);
    // An explicit auto on the heading computes offset + depth again.
    deep.level = fnd::smart::Smart<std::int64_t>::auto_();
    EXPECT_EQ(morla_library::model::heading::heading_effective_level(deep, with_level), 5u);
}

TEST(Heading, Capabilities) {
    HeadingElem h;
    h.depth = 3;
    h.body = text("Intro");
    // Keeps a handle to the same content, so that ptr_eq below can show that the capability
    // returns the body itself and not an equal copy.
    const Content body = h.body;
    // Taken before the numbering is set, so the two headings differ in that field alone.
    Content unnumbered = content::content_new(h);
    h.numbering = std::optional<num::Numbering>(pattern("1.1"));
    Content numbered = content::content_new(h);

    const auto* out = numbered.elem().capability_of<Outlinable>();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->body(numbered).ptr_eq(body));
    // The level comes from the depth of 3, as no level or offset is set.
    EXPECT_EQ(out->level(numbered), 3u);
    EXPECT_TRUE(out->outlined(numbered));
    const Content numbers = text("1.2");
    // A heading puts nothing before its numbers, so the very same content comes back. A figure, in
    // contrast, places its supplement in front.
    EXPECT_TRUE(out->prefix(numbered, numbers).ptr_eq(numbers));
    // The supplement has not been set or synthesized, and the accessor answers with the shared
    // empty content instead of failing.
    EXPECT_TRUE(out->refable.supplement(numbered).ptr_eq(Content::empty()));
    ASSERT_NE(out->refable.numbering(numbered), nullptr);
    EXPECT_EQ(out->refable.numbering(unnumbered), nullptr);
    EXPECT_TRUE(out->refable.counter(numbered) == morla_library::model::heading::heading_counter());

    const auto* count = numbered.elem().capability_of<counter::Count>();
    ASSERT_NE(count, nullptr);
    // A heading without a numbering leaves the counter alone, so it uses up no number.
    EXPECT_FALSE(count->update(unnumbered).has_value());
    auto step = count->update(numbered);
    ASSERT_TRUE(step.has_value());
    // The counter steps at the heading's own level, here 3, not always at the first.
    EXPECT_EQ(step->level(), std::optional<std::uint64_t>(3));

    EXPECT_NE(numbered.elem().capability_of<Referenceable>(), nullptr);
    EXPECT_NE(numbered.elem().capability_of<content::Locatable>(), nullptr);
    EXPECT_EQ(numbered.elem().capability_of<content::PlainText>(), nullptr);
}

// ---- figures --------------------------------------------------------------------------------

Content figure(FigureElem f) {
    // A body that is still the shared empty content is replaced, so tests that do not care about
    // the body can leave it out.
    if (f.body.ptr_eq(Content::empty())) f.body = text("body");
    return content::content_new(std::move(f));
}

// Builds a real caption element, not bare text, because the capabilities and the synthesis read
// the caption's fields.
Content caption_of(std::string_view s) {
    FigureCaption c;
    c.body = text(s);
    return content::content_new(std::move(c));
}

const Outlinable& outlinable(const Content& c) {
    const auto* out = c.elem().capability_of<Outlinable>();
    if (!out) ADD_FAILURE() << "no outline capability";
    return *out;
}

TEST(FigureCapabilities, CounterUpdateFollowsTheNumbering) {
    const auto& count = *content::element_of<FigureElem>().capability_of<counter::Count>();
    // The numbering is unset here, which means its default, the pattern "1". The figure is
    // therefore counted, at level 1.
    FigureElem unset;
    auto step = count.update(figure(unset));
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->level(), std::optional<std::uint64_t>(1));

    FigureElem none;
    // The field is an optional within an optional. Assigning an empty inner one sets the field to
    // none, while a field that was never assigned falls back to the default. Here none must stop
    // the counting.
    none.numbering = std::optional<num::Numbering>();
    EXPECT_FALSE(count.update(figure(none)).has_value());
}

TEST(FigureCapabilities, Outlined) {
    struct Case {
        // No value stands for a field that was not given, as opposed to an explicit true or false.
        std::optional<bool> outlined;
        bool caption;
        bool numbered;
        bool listed;
    };
    // The columns are outlined, caption, numbered and the expected answer. The rows agree with one
    // rule: outlined must not be false, and there must be a caption or a numbering. In the second
    // row nothing is given and there is neither, so the figure is not listed.
    const std::vector<Case> cases = {
        {false, true, true, false},  // false wins over a caption and a numbering
        {std::nullopt, false, false, false}, {std::nullopt, true, false, true},
        {true, false, true, true},           {std::nullopt, false, true, true},
    };
    for (const Case& c : cases) {
        FigureElem f;
        f.outlined = c.outlined;
        if (c.caption) f.caption = std::optional<Content>(caption_of("A cat"));
        // The numbering has to be set to none explicitly, since leaving it unset would make the
        // figure numbered by default.
        if (!c.numbered) f.numbering = std::optional<num::Numbering>();
        const Content fig = figure(f);
        EXPECT_EQ(outlinable(fig).outlined(fig), c.listed) << c.caption << c.numbered;
    }
}

TEST(FigureCapabilities, PrefixOfEmptySupplementIsTheNumbersThemselves) {
    FigureElem f;
    // The supplement is given, but as empty content. There must be no space in front of the
    // numbers in that case, and the same content is handed back.
    f.supplement = fnd::smart::Smart<std::optional<morla_library::model::reference::Supplement>>::custom(
        morla_library::model::reference::Supplement(Content::empty()));
    const Content fig = figure(f);
    const Content numbers = text("1");
    EXPECT_TRUE(outlinable(fig).prefix(fig, numbers).ptr_eq(numbers));
    // A supplement that is not content counts as empty too.
    const Content automatic = figure(FigureElem{});
    EXPECT_TRUE(outlinable(automatic).prefix(automatic, numbers).ptr_eq(numbers));
}

TEST(FigureCapabilities, PrefixIsSupplementNoBreakSpaceAndNumbers) {
    FigureElem f;
    f.supplement = fnd::smart::Smart<std::optional<morla_library::model::reference::Supplement>>::custom(
        morla_library::model::reference::Supplement(text("Figure")));
    const Content fig = figure(f);
    // The pieces are joined into one sequence, so the test can look at them one by one.
    const Content prefix = outlinable(fig).prefix(fig, text("1"));
    const auto* seq = prefix.to_packed<content::SequenceElem>();
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->children.size(), 3u);
    EXPECT_EQ(text_of(seq->children[0]), "Figure");
    // The space does not break, which keeps "Figure" and its number on one line.
    EXPECT_EQ(text_of(seq->children[1]), "\u00A0");
    EXPECT_EQ(text_of(seq->children[2]), "1");
    // The space was made by the library and stands nowhere in the source, so it has no position to
    // point at.
    EXPECT_TRUE(seq->children[1].span().is_detached());
}

TEST(FigureCapabilities, LevelCounterNumberingAndBody) {
    const Content plain = figure(FigureElem{});
    // The table of operations belongs to the element type and gets the content passed to each
    // call. That is why it can be used below for the second figure as well.
    const Outlinable& out = outlinable(plain);
    EXPECT_EQ(out.level(plain), 1u);
    // Without a caption there is nothing to show in an outline, and the answer is empty content.
    EXPECT_TRUE(out.body(plain).ptr_eq(Content::empty()));
    // Without a counter of its own, a figure falls back to the one that counts all figures.
    EXPECT_TRUE(out.refable.counter(plain) == morla_library::model::figure::figure_counter_of_all());
    ASSERT_NE(out.refable.numbering(plain), nullptr);
    // The numbering field was left unset, yet the accessor returns the default pattern; null is
    // reserved for an explicit none.
    EXPECT_TRUE(num::numbering_eq(*out.refable.numbering(plain), num::numbering_arabic()));

    FigureElem f;
    f.caption = std::optional<Content>(caption_of("A cat"));
    const counter::Counter tables{counter::CounterKey::str(fnd::Str("tables"))};
    f.counter = std::optional<counter::Counter>(tables);
    // Set to none, not left unset, so the accessor must answer with null even though there is a
    // default.
    f.numbering = std::optional<num::Numbering>();
    const Content fig = figure(f);
    // The body reported to the outline is the text inside the caption, not the caption element.
    EXPECT_EQ(text_of(out.body(fig)), "A cat");
    EXPECT_TRUE(out.refable.counter(fig) == tables);
    EXPECT_EQ(out.refable.numbering(fig), nullptr);
}

TEST(FigureCapabilities, TheTablesItAnswers) {
    const content::ElementRecord& rec = content::element_of<FigureElem>();
    const auto* out = rec.capability_of<Outlinable>();
    const auto* ref = rec.capability_of<Referenceable>();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(ref, nullptr);
    // The outline table begins with the referencing operations.
    EXPECT_EQ(out->refable.supplement, ref->supplement);
    EXPECT_EQ(out->refable.counter, ref->counter);
    EXPECT_EQ(out->refable.numbering, ref->numbering);
    EXPECT_NE(rec.capability_of<counter::Count>(), nullptr);
    EXPECT_NE(rec.capability_of<content::Locatable>(), nullptr);
    EXPECT_EQ(rec.capability_of<content::PlainText>(), nullptr);
}

TEST(Figure, FieldsAndConstruction) {
    const content::ElementRecord& rec = content::element_of<FigureElem>();
    ASSERT_EQ(rec.fields.size(), 11u);
    const std::vector<std::string_view> names = {"body",    "alt",      "placement",  "scope",
                                                 "caption", "kind",     "supplement", "numbering",
                                                 "gap",     "outlined", "counter"};
    // The id is the position in the list, and the default values checked below are reached by that
    // number.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rec.field_index(names[i]), std::optional<std::uint8_t>(i));
    // Field 10 is the counter. It is worked out during synthesis and is not something the user
    // passes.
    EXPECT_TRUE(rec.fields[10].synthesized);
    // The default is the pattern in the form of a value, so it prints as a quoted string.
    EXPECT_EQ(native_test::repr(rec.fields[7].default_value()), "\"1\"");
    EXPECT_EQ(native_test::repr(rec.fields[8].default_value()), "0.65em");
    EXPECT_EQ(native_test::repr(rec.fields[3].default_value()), "\"column\"");

    EXPECT_EQ(message(construct(rec, ArgsBuilder().named("alt", S("x")).build())), "missing argument: body");

    auto built = construct(rec, ArgsBuilder()
                                    .pos(S("body"))
                                    .named("caption", S("A cat"))
                                    .named("kind", S("atom"))
                                    .named("scope", S("parent"))
                                    .named("placement", align(morla_library::layout::Alignment::vertical(
                                                            morla_library::layout::VAlignment::Top)))
                                    .build());
    ASSERT_TRUE(built.is_ok()) << message(built);
    const FigureElem& f = built.value().as<FigureElem>();
    // Two layers are checked: the field is set, and what it holds is not none.
    ASSERT_TRUE(f.caption && *f.caption);
    // The caption was passed as a string, and the cast wrapped it in a caption element whose body
    // is that text.
    EXPECT_TRUE((*f.caption)->is<FigureCaption>());
    EXPECT_EQ(text_of((*f.caption)->as<FigureCaption>().body), "A cat");
    // The kind may be unset, auto, an element or a name, so it is unwrapped step by step before
    // the name is read.
    ASSERT_TRUE(f.kind && f.kind->is_custom() && f.kind->get().name());
    EXPECT_EQ(f.kind->get().name()->view(), "atom");
    EXPECT_EQ(f.place_scope, fnd::enums::PlacementScope::Parent);
    ASSERT_TRUE(f.placement && *f.placement && (*f.placement)->is_custom());
    EXPECT_EQ((*f.placement)->get(), morla_library::layout::VAlignment::Top);
    // Construction stores just what was given. The counter and the default numbering are left for
    // later steps to supply.
    EXPECT_FALSE(f.counter.has_value());
    EXPECT_FALSE(f.numbering.has_value());
}

TEST(Figure, FieldCasts) {
    namespace fig = morla_library::model::figure;
    using morla_library::layout::Alignment;
    using morla_library::layout::HAlignment;
    using morla_library::layout::VAlignment;

    // A kind can be an element function, and it then holds the element's record, which is compared
    // by address.
    auto kind = fnd::args::FigureKindCast::cast(
        Value::from_func(fnd::func::Func::element(content::element_of<HeadingElem>())));
    ASSERT_TRUE(kind.is_ok());
    EXPECT_EQ(kind.value().elem(), &content::element_of<HeadingElem>());
    // A function that does not belong to an element has the right type but cannot be a kind, so it
    // gets a message of its own.
    auto not_element =
        fnd::args::FigureKindCast::cast(Value::from_func(fnd::func::Func::native(kJoinNumbers)));
    ASSERT_TRUE(not_element.is_err());
    EXPECT_EQ(not_element.error().message().view(), "expected element");
    auto wrong = fnd::args::FigureKindCast::cast(I(1));
    ASSERT_TRUE(wrong.is_err());
    EXPECT_EQ(wrong.error().message().view(), "expected function or string, found integer");

    // The error shows the alignment that was passed, not just its type, because the type itself is
    // accepted.
    auto left = fnd::args::PlacementCast::cast(align(Alignment::horizontal(HAlignment::Left)));
    ASSERT_TRUE(left.is_err());
    EXPECT_EQ(left.error().message().view(), "expected `top`, `horizon`, or `bottom`, found left");
    // Only a purely vertical alignment places a figure.
    auto both = fnd::args::PlacementCast::cast(align(Alignment::both(HAlignment::Left, VAlignment::Bottom)));
    ASSERT_TRUE(both.is_err());
    EXPECT_EQ(both.error().message().view(), "expected `top`, `horizon`, or `bottom`, found left + bottom");
    auto bottom = fnd::args::PlacementCast::cast(align(Alignment::vertical(VAlignment::Bottom)));
    ASSERT_TRUE(bottom.is_ok());
    EXPECT_EQ(bottom.value()->get(), VAlignment::Bottom);
    // None and auto both succeed and stay distinct: none gives an empty optional, auto an optional
    // that holds auto.
    auto none = fnd::args::PlacementCast::cast(Value::none());
    ASSERT_TRUE(none.is_ok());
    EXPECT_FALSE(none.value().has_value());
    auto automatic = fnd::args::PlacementCast::cast(Value::auto_());
    ASSERT_TRUE(automatic.is_ok() && automatic.value().has_value());
    EXPECT_TRUE(automatic.value()->is_auto());

    // Horizon is fine for a placement but not for an outer alignment, which knows only top and
    // bottom.
    auto horizon = fnd::args::OuterVAlignmentCast::cast(align(Alignment::vertical(VAlignment::Horizon)));
    ASSERT_TRUE(horizon.is_err());
    EXPECT_EQ(horizon.error().message().view(), "expected `top` or `bottom`, found horizon");
    // Top alone would be accepted; together with a horizontal part it is refused as a whole, and
    // the horizontal part is not silently dropped.
    auto top_left =
        fnd::args::OuterVAlignmentCast::cast(align(Alignment::both(HAlignment::Left, VAlignment::Top)));
    ASSERT_TRUE(top_left.is_err());
    EXPECT_EQ(top_left.error().message().view(), "expected `top` or `bottom`, found left + top");
    EXPECT_TRUE(fnd::args::OuterVAlignmentCast::cast(align(Alignment::vertical(VAlignment::Top))).is_ok());

    // A caption stays the same caption; other content is wrapped.
    const Content cap = caption_of("c");
    auto same = fnd::args::CaptionCast::cast(Value::from_content(cap));
    ASSERT_TRUE(same.is_ok());
    EXPECT_TRUE(same.value()->ptr_eq(cap));
    auto bad_caption = fnd::args::CaptionCast::cast(I(1));
    ASSERT_TRUE(bad_caption.is_err());
    EXPECT_EQ(bad_caption.error().message().view(), "expected content or none, found integer");

    // The scope is chosen from fixed strings, and the message lists them instead of naming a type.
    auto bad_scope = construct(content::element_of<FigureElem>(),
                               ArgsBuilder().pos(S("b")).named("scope", S("page")).build());
    EXPECT_EQ(message(bad_scope), "expected \"column\" or \"parent\"");
    // The field admits auto in addition to what the kind cast takes, so its message is longer than
    // that of the cast above.
    auto bad_kind =
        construct(content::element_of<FigureElem>(), ArgsBuilder().pos(S("b")).named("kind", I(1)).build());
    EXPECT_EQ(message(bad_kind), "expected function, string, or auto, found integer");
}

TEST(Figure, ScopeBindsTheCaptionFunction) {
    const fnd::scope::Scope& scope = content::element_of<FigureElem>().scope_ref();
    // The caption function is reached through the figure's own scope, under the short name
    // "caption".
    const auto* binding = scope.get("caption");
    ASSERT_NE(binding, nullptr);
    const Value& v = binding->value;
    ASSERT_TRUE(v.is(fnd::ValueKind::Func));
    // Comparing addresses shows that the binding leads to the caption's own record and not to one
    // that looks alike.
    EXPECT_EQ(&v.as_func().element_record(), &content::element_of<FigureCaption>());
}

TEST(FigureCaption, FieldsAndEquality) {
    const content::ElementRecord& rec = content::element_of<FigureCaption>();
    ASSERT_EQ(rec.fields.size(), 7u);
    EXPECT_EQ(rec.field_index("body"), std::optional<std::uint8_t>(2));
    EXPECT_EQ(rec.field_index("counter"), std::optional<std::uint8_t>(6));
    // The figure's location is not exposed as a field, so it cannot be looked up by name.
    EXPECT_EQ(rec.field_index("figure_location"), std::nullopt);
    // Field 0 is the position, so a caption goes below the figure unless told otherwise.
    EXPECT_EQ(native_test::repr(rec.fields[0].default_value()), "bottom");

    // Captions that differ only in synthesized fields are equal.
    FigureCaption a;
    a.body = text("x");
    FigureCaption b = a;
    b.counter = std::optional<counter::Counter>(morla_library::model::figure::figure_counter_of_all());
    b.kind = morla_library::model::figure::FigureKind(fnd::Str("atom"));
    EXPECT_TRUE(content::content_equals(content::content_new(a), content::content_new(b)));
    // Copied from `a`, so the position is the one difference. It is not synthesized, and so it
    // must make the captions unequal.
    FigureCaption c = a;
    c.position = morla_library::layout::OuterVAlignment::Top;
    EXPECT_FALSE(content::content_equals(content::content_new(a), content::content_new(c)));

    // A named position is no substitute for the positional body.
    auto missing = construct(rec, ArgsBuilder()
                                      .named("position", align(morla_library::layout::Alignment::vertical(
                                                             morla_library::layout::VAlignment::Top)))
                                      .build());
    EXPECT_EQ(message(missing), "missing argument: body");
}

// ---- numbered-list items ------------------------------------------------------------------------

TEST(EnumItem, NumberIsThePositionalIntegerOrAuto) {
    const content::ElementRecord& rec = content::element_of<EnumItem>();
    EXPECT_EQ(rec.name, "item");
    EXPECT_EQ(rec.title, "Numbered List Item");

    // The leading integer becomes the number and leaves the string as the body.
    auto numbered = construct(rec, ArgsBuilder().pos(I(5)).pos(S("a")).build());
    ASSERT_TRUE(numbered.is_ok());
    ASSERT_TRUE(numbered.value().as<EnumItem>().number.has_value());
    EXPECT_EQ(numbered.value().as<EnumItem>().number->get(), 5u);
    EXPECT_EQ(text_of(numbered.value().as<EnumItem>().body), "a");

    auto plain = construct(rec, ArgsBuilder().pos(S("x")).build());
    ASSERT_TRUE(plain.is_ok());
    // A string cannot be a number, so it is left for the body and the number stays unset.
    EXPECT_FALSE(plain.value().as<EnumItem>().number.has_value());

    // A negative integer is still picked up as the number and then refused; it is not skipped and
    // treated as the body.
    EXPECT_EQ(message(construct(rec, ArgsBuilder().pos(I(-1)).pos(S("a")).build())),
              "number must be at least zero");
    // The 5 has already been taken as the number, so nothing is left for the body.
    EXPECT_EQ(message(construct(rec, ArgsBuilder().pos(I(5)).build())), "missing argument: body");

    TestEngine t;
    // In a set rule the number is positional as well. It gives one property, and an empty argument
    // list gives none, so a bare rule changes nothing.
    fnd::args::Args args = ArgsBuilder().pos(I(7)).build();
    auto styles = rec.set_rule(t.engine, args);
    ASSERT_TRUE(styles.is_ok());
    EXPECT_EQ(styles.value().size(), 1u);
    fnd::args::Args nothing = ArgsBuilder().build();
    EXPECT_EQ(rec.set_rule(t.engine, nothing).value().size(), 0u);
}

// ---- figure synthesis and captions ----------------------------------------------------------

std::string kind_name(const Content& fig) {
    // Turns the kind into one string for comparison. Unset and auto are ruled out first, because
    // after that the kind is either an element or a name, and the last line relies on it being a
    // name.
    const auto& k = fig.as<FigureElem>().kind;
    if (!k || k->is_auto()) return "(unresolved)";
    if (const auto* e = k->get().elem()) return std::string(e->name);
    return std::string(k->get().name()->view());
}

TEST(FigureSynthesis, ATableInsideTheBodyGivesTheTableKind) {
    TestEngine t;
    morla_library::model::table::TableElem table;
    FigureElem f;
    // The table stands behind some text inside a sequence, so the kind can only be found by
    // searching the body, not by looking at its outermost element.
    f.body = fnd::content::content_concat(text("before"), content::content_new(std::move(table)));
    Content fig = figure(std::move(f));
    // Synthesis writes the results into the content it is given, so the checks below read them
    // from `fig`.
    ASSERT_TRUE(
        morla_library::model::figure::figure_synthesize(fig, t.engine, fnd::styles::StyleChain()).is_ok());
    EXPECT_EQ(kind_name(fig), "table");
    const auto& sup = fig.as<FigureElem>().supplement;
    // Each layer of the field is checked before the text is read: set, not auto, not none, and
    // made of content rather than a function.
    ASSERT_TRUE(sup && !sup->is_auto() && sup->get() && sup->get()->content());
    EXPECT_EQ(text_of(*sup->get()->content()), "Table");
    EXPECT_TRUE(fig.as<FigureElem>().counter.has_value());
}

TEST(FigureSynthesis, ANamedKindNeedsASupplementWhenNumbered) {
    TestEngine t;
    FigureElem f;
    // A name gives no element from which a supplement could be derived. The numbering is left at
    // its default, so the figure is numbered and needs one.
    f.kind = fnd::smart::Smart<morla_library::model::figure::FigureKind>::custom(
        morla_library::model::figure::FigureKind(fnd::Str("atom")));
    Content numbered = figure(f);
    auto r = morla_library::model::figure::figure_synthesize(numbered, t.engine, fnd::styles::StyleChain());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "please specify the figure's supplement");
    // Nothing was written.
    EXPECT_FALSE(numbered.as<FigureElem>().counter.has_value());

    // The figure above was built from a copy of `f`, so `f` can be reused. Without a numbering no
    // supplement has to be shown, and its absence is no error.
    f.numbering = std::optional<num::Numbering>();
    Content plain = figure(f);
    ASSERT_TRUE(
        morla_library::model::figure::figure_synthesize(plain, t.engine, fnd::styles::StyleChain()).is_ok());
    EXPECT_EQ(kind_name(plain), "atom");
}

TEST(FigureSynthesis, TheCaptionReceivesKindSupplementNumberingAndSeparator) {
    TestEngine t;
    FigureElem f;
    f.kind = fnd::smart::Smart<morla_library::model::figure::FigureKind>::custom(
        morla_library::model::figure::FigureKind(fnd::Str("atom")));
    // An explicit supplement is needed for the same reason as in the test above: the figure has a
    // named kind and is numbered by default.
    f.supplement = fnd::smart::Smart<std::optional<morla_library::model::reference::Supplement>>::custom(
        morla_library::model::reference::Supplement(text("Atom")));
    // The caption starts with a body alone; what it needs to know about its figure is filled in by
    // the synthesis.
    f.caption = std::optional<Content>(caption_of("cap"));
    Content fig = figure(std::move(f));
    ASSERT_TRUE(
        morla_library::model::figure::figure_synthesize(fig, t.engine, fnd::styles::StyleChain()).is_ok());
    // The two stars unwrap the set field and its optional value; the caption is read back from the
    // figure because that is where the filled-in copy lives.
    const Content& cap = **fig.as<FigureElem>().caption;
    const FigureCaption& c = cap.as<FigureCaption>();
    ASSERT_TRUE(c.kind && c.supplement && *c.supplement && c.counter && c.separator);
    EXPECT_EQ(text_of(**c.supplement), "Atom");
    // Neither a separator nor a language was set, so the default is used.
    EXPECT_EQ(text_of(c.separator->get()), ": ");
}

TEST(CaptionSeparator, ByLanguage) {
    struct Case {
        const char* lang;
        const char* sep;
    };
    // The languages fr, ru and zh have separators of their own, and others such as de use ": ".
    // The code "fra" is not taken as fr and gets the default as well.
    for (const Case& c : {Case{"fr", ".\u00A0\u2013 "}, Case{"ru", ". "}, Case{"zh", "\u2003"},
                          Case{"de", ": "}, Case{"fra", ": "}}) {
        SCOPED_TRACE(c.lang);
        // A new list for each case, so that no language carries over from the previous one.
        fnd::styles::Styles s;
        morla_library::text::text_set_lang_property(s, morla_library::text::lang::Lang::from_code(c.lang));
        const fnd::styles::StyleChain chain(s, nullptr);
        EXPECT_EQ(text_of(morla_library::model::figure::caption_separator_from_styles(chain)), c.sep);
    }
    // An empty chain, with no language set at all, gives the default separator too.
    EXPECT_EQ(text_of(morla_library::model::figure::caption_separator_from_styles(fnd::styles::StyleChain())),
              ": ");
}

TEST(CaptionAssembly, SupplementNumberSeparatorAndBody) {
    namespace isp = morla_library::introspection::introspector;
    FigureElem f;
    f.caption = std::optional<Content>(caption_of("body"));
    // A body with no table, code or image: the image kind, "Figure".
    Content fig = figure(std::move(f));
    // The location is set before the figure is synthesized and copied into the introspector, so
    // that both steps deal with the same located figure.
    fig.set_location(morla_library::introspection::location::Location(morla_utils::Hash128{11, 12}));
    TestEngine t;
    // Must come before the figure is registered below, so that the registered copy already carries
    // its kind and counter.
    ASSERT_TRUE(
        morla_library::model::figure::figure_synthesize(fig, t.engine, fnd::styles::StyleChain()).is_ok());

    // The laid-out document knows the figure, the first of its kind.
    isp::PagedIntrospectorInput input;
    input.elements.push_back(isp::PagedElement{fig, isp::PagedPosition{}, 0, std::nullopt, std::nullopt});
    const isp::PagedIntrospector laid(std::move(input));
    // Replaces the introspector that knows nothing, since the number has to be counted from the
    // laid-out elements. The engine keeps just the address, and `laid` lives to the end of the
    // test, past both assembly calls.
    t.engine.introspector = &laid;
    const Content& cap = **fig.as<FigureElem>().caption;
    auto shown = morla_library::model::figure::caption_assemble(cap, t.engine, fnd::styles::StyleChain());
    ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.view();
    // The parts are "Figure", a no-break space, the number 1, the separator ": " and the caption's
    // body.
    EXPECT_EQ(fnd::content::content_plain_text(shown.value()).view(), "Figure\u00A01: body");

    // A caption outside any figure shows its body alone.
    auto alone = morla_library::model::figure::caption_assemble(caption_of("only"), t.engine,
                                                                fnd::styles::StyleChain());
    ASSERT_TRUE(alone.is_ok());
    // This caption never went through the synthesis of a figure, so it has no supplement, number
    // or separator to put in front.
    EXPECT_EQ(fnd::content::content_plain_text(alone.value()).view(), "only");
}

}  // namespace
