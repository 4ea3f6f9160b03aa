// Representations of values and their building blocks; the display of
// values; the `type` and `repr` functions.
#include "morla_library/foundations/value/repr.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::repr;
using morla_library::visualize::stroke_repr;
namespace text = morla_library::text;
namespace fnd = morla_library::foundations;
using morla_library::layout::Abs;
using morla_library::layout::Angle;
using morla_library::layout::Em;
using morla_library::layout::Fr;
using morla_library::layout::Length;
using morla_library::layout::Ratio;
using morla_library::layout::Rel;

// Goes through value_repr, so an expectation written with this helper covers the path from a Value
// to its text; tests that call string_repr, label_repr or stroke_repr directly check the formatter
// alone.
std::string r(const Value& v) { return value_repr(v).to_string(); }

// Pins where the float form switches. The shortest digits that identify the double are used, with
// ".0" added where they would read as an integer. 9999999999999998.0 and 0.0001 are still written
// plainly, while 1e16 and 0.00001 already take an exponent.
TEST(Repr, Floats) {
    struct Case {
        double x;
        const char* want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    Case cases[] = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {1e20, "1e20"},
        {0.00001, "1e-5"},
        {1.5e-5, "1.5e-5"},
        {1e16, "1e16"},
        {9999999999999998.0, "9999999999999998.0"},
        {0.0001, "0.0001"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {123456.789, "123456.789"},
        {std::nan(""), "float.nan"},
        {inf, "float.inf"},
        {-inf, "-float.inf"},
    };
    // Comparing texts lets NaN sit in the same table, although NaN is not equal to itself, and
    // tells 0.0 from -0.0, which compare equal as doubles. The wanted text is streamed so that a
    // failure names its row.
    for (const Case& c : cases) EXPECT_EQ(r(Value::from_float(c.x)), c.want) << c.want;
}

// Rounding goes to two digits and then drops trailing zeros: one radian is 57.2957... degrees,
// which rounds to 57.30 and is written 57.3deg, and a whole number such as 90 gets no decimal
// point at all.
TEST(Repr, UnitsRoundToTwoDigits) {
    EXPECT_EQ(r(Value::from_angle(Angle::deg(90))), "90deg");
    EXPECT_EQ(r(Value::from_angle(Angle::rad(1))), "57.3deg");
    EXPECT_EQ(r(Value::from_ratio(Ratio(0.5))), "50%");
    EXPECT_EQ(r(Value::from_ratio(Ratio(1.0 / 3.0))), "33.33%");
    EXPECT_EQ(r(Value::from_fraction(Fr(1.0 / 3.0))), "0.33fr");
    EXPECT_EQ(r(Value::from_fraction(Fr(1.0))), "1fr");
    // Infinity has no digits to put in front of a unit, so the result is a product with one unit.
    EXPECT_EQ(format_float(std::numeric_limits<double>::infinity(), 2, false, "deg"), "float.inf * 1deg");
    // Called directly with no precision and no unit, format_float writes every digit and no ".0",
    // unlike the value form of the same number, which is 1e20 in the Floats table.
    EXPECT_EQ(format_float(1e20, std::nullopt, false, ""), "100000000000000000000");
    EXPECT_EQ(format_float(45.0, std::nullopt, false, ""), "45");
}

TEST(Repr, LengthsAndRelativeLengths) {
    EXPECT_EQ(r(Value::from_length(Length::from_abs(Abs::pt(12)))), "12pt");
    // A length has an absolute and a font-relative part. Both are written when both are set, and a
    // zero part is left out, as the 12pt and 1.5em cases show.
    EXPECT_EQ(r(Value::from_length(Length{Abs::pt(5), Em(2)})), "5pt + 2em");
    EXPECT_EQ(r(Value::from_length(Length::from_em(Em(1.5)))), "1.5em");
    // With both parts zero something must still be written, and that is the absolute zero.
    EXPECT_EQ(r(Value::from_length(Length())), "0pt");
    EXPECT_EQ(r(Value::from_length(Length::from_abs(Abs::inches(1)))), "72pt");
    // One centimetre is 72 / 2.54 = 28.346... points, rounded to 28.35.
    EXPECT_EQ(r(Value::from_length(Length::from_abs(Abs::cm(1)))), "28.35pt");
    EXPECT_EQ(r(Value::from_rel(Rel{Ratio(0.25), Length{Abs::pt(1), Em(2)}})), "25% + 1pt + 2em");
    // In a relative length the length part stays even when it is zero, so the text still differs
    // from that of a plain ratio, which is "50%".
    EXPECT_EQ(r(Value::from_rel(Rel{Ratio(0.5), Length()})), "50% + 0pt");
}

// Display text is for readers, not for source code: the minus sign is U+2212, whole floats lose
// their ".0", and NaN and infinity appear as such instead of as float.nan and float.inf.
TEST(Repr, DisplayTextOfNumbers) {
    EXPECT_EQ(float_display_text(2.0), "2");
    EXPECT_EQ(float_display_text(-2.5), "\u22122.5");
    EXPECT_EQ(float_display_text(std::nan("")), "NaN");
    EXPECT_EQ(float_display_text(-std::numeric_limits<double>::infinity()), "\u2212\u221e");
    EXPECT_EQ(int_base_text(255, 16), "ff");
    EXPECT_EQ(int_base_text(0, 2), "0");
    EXPECT_EQ(int_base_text(-2, 10), "\u22122");
    EXPECT_EQ(int_base_text(35, 36), "z");
    // The magnitude of INT64_MIN is 2^63, which int64_t cannot hold, so negating the number first
    // would overflow. In base 2 it is a one followed by 63 zeros.
    EXPECT_EQ(int_base_text(INT64_MIN, 2), "\u22121" + std::string(63, '0'));
    EXPECT_EQ(int_base_text(INT64_MAX, 10), "9223372036854775807");
    // The representation keeps the ASCII hyphen, where the display text above uses U+2212.
    EXPECT_EQ(r(Value::from_int(-42)), "-42");
    EXPECT_EQ(r(Value::from_int(INT64_MIN)), "-9223372036854775808");
}

TEST(Repr, Strings) {
    struct Case {
        // A string_view carries its length, which the NUL row needs: a plain C string would end
        // before that character. The wanted texts hold only its escape, so they can stay C
        // strings.
        std::string_view in;
        const char* want;
    };
    Case cases[] = {
        {"a\"\t", "\"a\\\"\\t\""},
        {"\\", "\"\\\\\""},
        {"it's", "\"it's\""},
        {"\n\r", "\"\\n\\r\""},
        {std::string_view("\0", 1), "\"\\u{0}\""},
        {"\u0301", "\"\\u{301}\""},    // combining acute alone
        {"e\u0301", "\"e\\u{301}\""},  // every combining character
        {"\u00a0", "\"\\u{a0}\""},     // a space other than U+0020
        {"\u200b", "\"\\u{200b}\""},   // a format character
        {"\x7f", "\"\\u{7f}\""},       // a control
        {"héllo wörld ✓", "\"héllo wörld ✓\""},
    };
    for (const Case& c : cases) EXPECT_EQ(string_repr(c.in), c.want) << c.want;
    EXPECT_EQ(r(Value::from_str("x")), "\"x\"");
}

TEST(Repr, Labels) {
    // The angle-bracket form is used when the name can stand between the brackets. A name with a
    // space, or an empty one, falls back to a call of label with a quoted string.
    auto lab = [](std::string_view s) { return label_repr(morla_utils::pico::pico_intern(s)); };
    EXPECT_EQ(lab("intro"), "<intro>");
    EXPECT_EQ(lab("sec:a-b.c_1"), "<sec:a-b.c_1>");
    EXPECT_EQ(lab("a b"), "label(\"a b\")");
    EXPECT_EQ(lab(""), "label(\"\")");
}

TEST(Repr, Strokes) {
    using morla_library::visualize::DashItem;
    using morla_library::visualize::DashPattern;
    using morla_library::visualize::LineCap;
    using morla_library::visualize::Stroke;
    // A stroke with nothing set is written as its default look, since there is no field to name.
    Stroke s;
    EXPECT_EQ(stroke_repr(s), "1pt + black");
    // With the thickness as the one field set, the text is the bare thickness and the default
    // colour is no longer mentioned.
    s.thickness = Length::from_abs(Abs::pt(2));
    EXPECT_EQ(stroke_repr(s), "2pt");
    Stroke cap;
    // A field that has no place in the short form switches to the dictionary form, which lists
    // just the fields that are set.
    cap.cap = LineCap::Round;
    EXPECT_EQ(stroke_repr(cap), "(cap: \"round\")");
    Stroke full;
    full.thickness = Length::from_abs(Abs::pt(1));
    // The second item has its flag set and an empty length, and comes out as "dot"; the first is
    // written as its length, 3pt.
    full.dash = DashPattern{{DashItem{false, Length::from_abs(Abs::pt(3))}, DashItem{true, {}}},
                            Length::from_abs(Abs::pt(0))};
    full.miter_limit = morla_library::layout::Scalar(4.0);
    EXPECT_EQ(stroke_repr(full),
              "(thickness: 1pt, dash: (array: (3pt, \"dot\"), phase: 0pt), miter-limit: 4.0)");
    Stroke none_dash;
    // Assigning an empty optional makes the dash set, but set to none. That is different from an
    // untouched dash, which the strokes above leave out.
    none_dash.dash = std::optional<DashPattern>();
    EXPECT_EQ(stroke_repr(none_dash), "(dash: none)");
    EXPECT_EQ(r(value_from_dynamic(s)), "2pt");
}

TEST(Repr, ListLayout) {
    std::vector<std::string> short_parts = {"1", "2"};
    EXPECT_EQ(pretty_array_like(short_parts, false), "(1, 2)");
    std::vector<std::string> one = {"1"};
    EXPECT_EQ(pretty_array_like(one, true), "(1,)");
    EXPECT_EQ(pretty_array_like({}, false), "()");
    // Six parts of nine characters need 54, and five separators of two bring that to 64, too much
    // for one line. In the broken form the last part gets a comma too.
    std::vector<std::string> long_parts(6, std::string(9, 'x'));
    EXPECT_EQ(pretty_array_like(long_parts, false),
              "(\n  xxxxxxxxx,\n  xxxxxxxxx,\n  xxxxxxxxx,\n  xxxxxxxxx,\n  xxxxxxxxx,\n  xxxxxxxxx,\n)");
    // Nested multi-line parts are indented once more.
    std::vector<std::string> nested = {"(\n  a,\n)", std::string(50, 'y')};
    EXPECT_EQ(pretty_array_like(nested, false), "(\n  (\n    a,\n  ),\n  " + std::string(50, 'y') + ",\n)");
}

// The representation of an array or dictionary, re-indenting every level
// as the list layout does when given finished parts.
std::string reindented(const Value& v) {
    // Children are finished first and handed up as text, so an outer level indents again
    // everything below it. The work grows with depth, but the result depends on nothing except the
    // single-level layout.
    std::vector<std::string> parts;
    if (v.is(ValueKind::Array)) {
        for (const Value& item : v.as_array()) parts.push_back(reindented(item));
        return pretty_array_like(parts, v.as_array().size() == 1);
    }
    if (v.is(ValueKind::Dict)) {
        // Keys are written bare, and an empty dictionary would give "()" where value_repr gives
        // "(:)". The comparison therefore holds for non-empty dictionaries with keys that need no
        // quotes, such as "inner" and "n". Long arrays are not shortened here either.
        for (const auto& [key, value] : v.as_dict())
            parts.push_back(key.to_string() + ": " + reindented(value));
        return pretty_array_like(parts, false);
    }
    return r(v);
}

TEST(Repr, NestedLayoutIsThatOfEachLevelOnItsOwn) {
    auto arr = [](std::vector<Value> items) { return Value::from_array(Array(items.begin(), items.end())); };
    // With its quotes this string is 62 characters, so the first list needs 69 on one line, beyond
    // the 64 that already break in ListLayout. Layouts thus start out multi-line.
    Value long_text = Value::from_str(Str(std::string(60, 'z')));
    Value v = arr({Value::from_int(1), arr({}), long_text});
    for (int level = 0; level < 12; ++level) {
        dict::Dict d;
        d.insert(Str("inner"), v);
        d.insert(Str("n"), Value::from_int(level));
        // The shapes rotate: a one-item array at levels 0, 3, 6 and 9, a dictionary at 1, 4, 7 and
        // 10, and a three-item array at the rest. The last holds v twice, so four rounds give 16
        // copies of the start value and the text stays small.
        v = level % 3 == 0   ? arr({v})
            : level % 3 == 1 ? Value::from_dict(d)
                             : arr({Value::from_str("a"), v, v});
        // Later levels contain this one, so the test stops at the first mismatch instead of
        // repeating it.
        ASSERT_EQ(r(v), reindented(v)) << level;
    }
    Value deep = Value::from_int(7);
    // Here the leaf is short. A level adds three characters on one line, as in "((7,),)", so the
    // inner levels fit and the outer ones break.
    for (int i = 0; i < 300; ++i) deep = arr({deep});
    EXPECT_EQ(r(deep), reindented(deep));
}

TEST(Repr, Containers) {
    Array a;
    a.push_back(Value::from_int(1));
    EXPECT_EQ(r(Value::from_array(a)), "(1,)");
    EXPECT_EQ(r(Value::from_array(Array())), "()");
    Array many;
    // Items past the fortieth are replaced by a count, so 41 is the smallest length that shows the
    // note. Its wording does not change for a single item.
    for (int i = 0; i < 41; ++i) many.push_back(Value::from_int(0));
    std::string big = r(Value::from_array(many));
    EXPECT_NE(big.find(".. (1 items omitted)"), std::string::npos);

    dict::Dict d;
    // The colon tells an empty dictionary from an empty array, which is "()".
    EXPECT_EQ(r(Value::from_dict(d)), "(:)");
    d.insert("a", Value::from_int(1));
    d.insert("b-c", Value::from_int(2));
    // Keys that are not identifiers, here one with a space and the empty one, are quoted. A hyphen
    // does not need quotes, and entries keep their insertion order.
    d.insert("two words", Value::none());
    d.insert("", Value::auto_());
    EXPECT_EQ(r(Value::from_dict(d)), "(a: 1, b-c: 2, \"two words\": none, \"\": auto)");

    EXPECT_EQ(r(Value::from_version(version::Version(morla_utils::CowVec<std::uint32_t>{1, 2, 3}))),
              "version(1, 2, 3)");
    EXPECT_EQ(r(Value::from_bytes(bytes::Bytes(std::vector<std::uint8_t>{1, 2, 3}))), "bytes(3)");
    // The decimal is written as a quoted string, which keeps the trailing zero of its scale.
    EXPECT_EQ(r(Value::from_decimal(*Decimal::parse("1.50"))), "decimal(\"1.50\")");
    // 90061 seconds are 86400 + 3600 + 60 + 1, one of each unit.
    EXPECT_EQ(r(Value::from_duration(*Duration::normalized(90061, 0))),
              "duration(days: 1, hours: 1, minutes: 1, seconds: 1)");
}

TEST(Repr, OtherKinds) {
    EXPECT_EQ(r(Value::none()), "none");
    EXPECT_EQ(r(Value::auto_()), "auto");
    EXPECT_EQ(r(Value::from_bool(true)), "true");
    // The type of none cannot be written as "none", since that text already stands for the value;
    // other types, such as str, use their plain name.
    EXPECT_EQ(r(Value::from_type_record(ty::kNoneType)), "type(none)");
    EXPECT_EQ(r(Value::from_type_record(ty::kStrType)), "str");
    EXPECT_EQ(r(Value::from_label(morla_utils::pico::pico_intern("intro"))), "<intro>");
    EXPECT_EQ(r(Value::from_styles(styles::Styles())), "styles(..)");
    EXPECT_EQ(r(Value::from_content(content::Content::empty())), "[]");
    EXPECT_EQ(r(Value::from_content(text::text_elem_from_str("hi"))), "[hi]");
}

TEST(Display, ValuesBecomeContent) {
    auto text_of = [](const content::Content& c) { return c.as<text::TextElem>().text.to_string(); };
    content::Content n = value::value_display(Value::from_int(-2));
    EXPECT_TRUE(n.is<text::TextElem>());
    EXPECT_EQ(text_of(n), "\u22122");
    EXPECT_EQ(text_of(value::value_display(Value::from_float(2.0))), "2");
    EXPECT_EQ(text_of(value::value_display(Value::from_float(std::nan("")))), "NaN");
    EXPECT_EQ(text_of(value::value_display(Value::from_str("abc"))), "abc");
    // Pointer identity is stricter than being empty: none must give the same shared node as
    // Content::empty().
    EXPECT_TRUE(value::value_display(Value::none()).ptr_eq(content::Content::empty()));

    dict::Dict d;
    d.insert("a", Value::from_int(1));
    // A kind with no text of its own is shown as its representation, inside a raw element.
    content::Content raw = value::value_display(Value::from_dict(d));
    ASSERT_TRUE(raw.is<text::RawElem>());
    EXPECT_EQ(raw.as<text::RawElem>().text, "(a: 1)");
    // lang is dereferenced once, so it must be set; what it holds is itself an optional string.
    EXPECT_EQ(*raw.as<text::RawElem>().lang, std::optional<fnd::Str>("mrlc"));
}

TEST(Natives, TypeAndRepr) {
    using morla_library::engine::Engine;
    Engine engine;
    context::Context ctx;
    const native::NativeFuncRecord& type_fn = ty::type_construct_record();

    args::Args one;
    one.push(morla_syntax::Span(), Value::from_int(1));
    auto t = native::native_call(type_fn, engine, ctx, one);
    ASSERT_TRUE(t.is_ok());
    // Addresses are compared, so the result must be the one shared record of the integer type and
    // not a copy of it.
    EXPECT_EQ(&t->as_type_record(), &ty::kIntType);

    args::Args none;
    auto missing = native::native_call(type_fn, engine, ctx, none);
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error()[0].message, "missing argument: value");

    args::Args two;
    two.push(morla_syntax::Span(), Value::from_int(1));
    two.push(morla_syntax::Span(), Value::from_int(2));
    auto extra = native::native_call(type_fn, engine, ctx, two);
    ASSERT_TRUE(extra.is_err());
    EXPECT_EQ(extra.error()[0].message, "unexpected argument");

    args::Args s;
    // The string has a real line break, and the result must contain the two characters of its
    // escape, within quotes.
    s.push(morla_syntax::Span(), Value::from_str("a\nb"));
    auto rep = native::native_call(repr_native_record(), engine, ctx, s);
    ASSERT_TRUE(rep.is_ok());
    EXPECT_EQ(rep->as_str(), "\"a\\nb\"");
}

}  // namespace
