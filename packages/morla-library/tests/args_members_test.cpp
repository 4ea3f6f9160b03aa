// The members of the argument-casting family over hand-built argument
// lists: what each admits, its messages and where they stand.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/casts.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/visualize/image.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace layout = morla_library::layout;
using namespace fnd::args;
using fnd::Value;
using layout::Alignment;
using layout::HAlignment;
using layout::VAlignment;
using native_test::ArgsBuilder;
using native_test::Arr;
using native_test::B;
using native_test::F;
using native_test::I;
using native_test::S;
using native_test::sp;

// Builds a purely absolute length; the em part stays zero.
Value pt(double v) { return Value::from_length(layout::Length::from_abs(layout::Abs::pt(v))); }
// Takes percent, so `pct(50)` is the ratio 0.5.
Value pct(double v) { return Value::from_ratio(layout::Ratio(v / 100.0)); }
Value fr(double v) { return Value::from_fraction(layout::Fr(v)); }
// The first number is percent and the second points: `rel(50, 2)` is 50% + 2pt.
Value rel(double p, double l) {
    return Value::from_rel(
        layout::Rel{layout::Ratio(p / 100.0), layout::Length::from_abs(layout::Abs::pt(l))});
}
// Alignments have no kind of their own in the value and travel boxed, as dynamic values.
Value al(Alignment a) { return fnd::value_from_dynamic(a); }
Value h(HAlignment x) { return al(Alignment::horizontal(x)); }
Value v(VAlignment y) { return al(Alignment::vertical(y)); }
Value both(HAlignment x, VAlignment y) { return al(Alignment::both(x, y)); }
Value red() {
    return Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
}
Value D(std::initializer_list<std::pair<std::string_view, Value>> e) { return native_test::Dict(e); }
Value element_func(const fnd::content::ElementRecord& e) {
    return Value::from_func(fnd::func::Func::element(e));
}
// A record with a name and nothing to call. It serves where a test needs some function that is not
// an element's, and must never be called.
const fnd::native::NativeFuncRecord kPlainNative = {.name = "plain"};
Value plain_func() { return Value::from_func(fnd::func::Func::native(kPlainNative)); }

// The message and hints of an error, joined by " | ".
std::string text_of(const fnd::args::Diagnostic& d) {
    // Hints follow in their order, so an expected text checks their number and order along with
    // the message.
    std::string out = d.message.to_string();
    for (const auto& hint : d.hints) out += " | " + hint.text.to_string();
    return out;
}

// One named argument `p` (item 1, its value at sp(10)) read by C: "ok", or
// the error, which must stand at the value.
template <class C>
std::string named(Value value) {
    // The builder spaces its spans by ten: the value of item n stands at sp(10 * n), and its name
    // one further. With one item the value is at sp(10).
    Args a = ArgsBuilder().named("p", std::move(value)).build();
    auto r = take_named<C>(a, "p");
    if (r.is_ok()) return "ok";
    // Exactly one error is expected; a second would otherwise go unseen, since the text is built
    // from the first.
    EXPECT_EQ(r.error().size(), 1u);
    EXPECT_EQ(r.error()[0].span.span, sp(10));
    return text_of(r.error()[0]);
}

// One row of a table: the member to run as an instance of `named`, the value it reads, and the
// text it must give. `what` is printed when the row fails.
struct Case {
    const char* what;
    std::string (*run)(Value);
    Value value;
    std::string expected;
};

// The value is passed as a copy, so the rows stay as written. A failing row does not stop the ones
// after it.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(c.run(c.value), c.expected) << c.what;
}

// Casts a value directly, without an argument list, for tests that look at the result rather than
// at messages.
template <class C>
typename C::Output ok(Value value) {
    auto r = C::cast(std::move(value));
    // A failure prints the cast's message. The test does not stop here, so this is for values that
    // are expected to be admitted.
    EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error().message().to_string() : "");
    return std::move(r).value();
}

// ---- positional, required and receiver members ----------------------------------------

TEST(PositionalMembers, AcceptanceAndMessages) {
    // The hint repeats the number it was given, so this text fits only a row that passes 2.
    const std::string int_hint = " | a length needs a unit - did you mean 2pt?";
    // Rows worth knowing before a change: a float takes an integer, but an integer refuses 2.0
    // although it is whole. 4294967296 is 2^32, one more than a 32-bit unsigned integer holds. A
    // value of the right kind but out of range gets a message about the range, not about the kind.
    // A point of three items is refused for its count, while a wrong item in a pair is reported in
    // the item's own terms, as is an integer within an array of content.
    check({
        {"receiver of the wrong type", &named<ArgsCast>, I(1), "expected arguments, found integer"},
        {"direction receiver", &named<DirCast>, layout::dir_value(layout::Dir::Ttb), "ok"},
        {"alignment is not a direction", &named<DirCast>, h(HAlignment::Left),
         "expected direction, found alignment"},
        {"integer, float or decimal", &named<NumCast>, S("1"),
         "expected integer, float, or decimal, found string"},
        {"sin admits an angle", &named<IntFloatOrAngleCast>, Value::from_angle(layout::Angle::deg(90)), "ok"},
        {"sin refuses a string", &named<IntFloatOrAngleCast>, S("x"),
         "expected integer, float, or angle, found string"},
        {"a float takes an integer", &named<FloatCast>, I(3), "ok"},
        {"a float refuses a decimal with a hint", &named<FloatCast>,
         Value::from_decimal(fnd::Decimal::from_i64(1)),
         "expected float, found decimal | if loss of precision is acceptable, explicitly cast the decimal to "
         "a "
         "float with `float(value)`"},
        {"an integer refuses 2.0", &named<IntCast>, F(2.0), "expected integer, found float"},
        {"a length refuses 2 with the unit hint", &named<LengthCast>, I(2),
         "expected length, found integer" + int_hint},
        {"32-bit too large", &named<U32Cast>, I(4294967296), "number too large"},
        {"32-bit negative", &named<U32Cast>, I(-1), "number must be at least zero"},
        {"positive integer 0", &named<PositiveIntCast>, I(0), "number must be positive"},
        {"non-negative integer -1", &named<NonNegativeIntCast>, I(-1), "number must be at least zero"},
        {"point of three items", &named<PointCast>, Arr({pt(1), pt(2), pt(3)}),
         "array must contain exactly two items | the first item determines the value for the X axis and the "
         "second item the value for the Y axis"},
        {"point item of the wrong type", &named<PointCast>, Arr({pt(1), S("x")}),
         "expected relative length, found string"},
        {"pattern or none refuses an integer", &named<StrPatternOrNoneCast>, I(1),
         "expected string, regex, or none, found integer"},
        {"integer or none", &named<IntOrNoneCast>, S("x"), "expected integer or none, found string"},
        {"data source", &named<DataSourceCast>, I(1), "expected path, string, or bytes, found integer"},
        {"array of content: the item's error", &named<ContentArrayCast>, Arr({S("a"), I(1)}),
         "expected content, found integer"},
        {"state receiver", &named<StateCast>, I(1), "expected state, found integer"},
        {"a string receives a symbol", &named<StrCast>, native_test::Sym(U'a'), "ok"},
        {"a label refuses a string with a hint", &named<LabelCast>, S("intro"),
         "expected label, found string | use `<intro>` or `label(\"intro\")` to create a label"},
        {"a function refuses an integer", &named<FuncCast>, I(1), "expected function, found integer"},
        {"locatable: text is not locatable", &named<LocatableSelectorCast>, S("x"), "text is not locatable"},
        {"locatable refuses an integer", &named<LocatableSelectorCast>, I(1),
         "expected label, function, location, or selector, found integer"},
        {"enum item of one entry", &named<EnumItemCast>, Arr({I(1)}),
         "array must contain exactly two entries"},
        {"enum item refuses an integer", &named<EnumItemCast>, I(1),
         "expected array or content, found integer"},
        {"list item refuses an integer", &named<ListItemCast>, I(1), "expected content, found integer"},
        {"colour component 256", &named<ColorComponentCast>, I(256), "number must be between 0 and 255"},
        {"colour component 101%", &named<ColorComponentCast>, pct(101), "ratio must be between 0% and 100%"},
        {"ratio component refuses an integer", &named<RatioComponentCast>, I(1),
         "expected ratio, found integer"},
        {"table cell of plain content", &named<TableCellCast>, S("x"), "ok"},
        {"table of plain text", &named<TableContentCast>, S("x"), "expected table"},
        {"table from an integer", &named<TableContentCast>, I(1), "expected content, found integer"},
        {"grid children refuse a table cell", &named<GridChildCast>,
         Value::from_content(fnd::content::content_new(morla_library::model::table::TableCell{})),
         "cannot use `table.cell` as a grid cell | use `grid.cell` instead"},
    });
    // Components are fractions of one.
    EXPECT_FLOAT_EQ(ok<ColorComponentCast>(I(51)), 0.2f);
    // The integer 51 counts in steps of 255, so it gives 51 / 255 = 0.2, while 50% is simply 0.5.
    EXPECT_FLOAT_EQ(ok<RatioComponentCast>(pct(50)), 0.5f);
}

// The cast does not stop at the first failure, so a user sees the errors of a whole list at once.
TEST(PositionalMembers, TakeAllReportsEveryFailureInOrderAndKeepsNamedItems) {
    // The values stand at sp(10) to sp(50) in order. The integer 1 is neither an array nor
    // content, the string is accepted as content, and the empty array lacks its two entries.
    Args a = ArgsBuilder().pos(I(1)).named("x", I(0)).pos(S("ok")).pos(Arr({})).named("y", I(0)).build();
    auto r = take_all_positional<EnumItemCast>(a);
    ASSERT_TRUE(r.is_err());
    ASSERT_EQ(r.error().size(), 2u);
    // The first error belongs to the integer, item 1, and the second to the empty array, item 4,
    // hence sp(40).
    EXPECT_EQ(r.error()[0].span.span, sp(10));
    EXPECT_EQ(r.error()[1].message, "array must contain exactly two entries");
    EXPECT_EQ(r.error()[1].span.span, sp(40));
    // The positional items are gone, the failed ones included, and the named ones keep their
    // order.
    ASSERT_EQ(a.items.size(), 2u);
    EXPECT_TRUE(a.items[0].is_named("x"));
    EXPECT_TRUE(a.items[1].is_named("y"));

    // A list item stays as it is; other content becomes an item's body.
    Args b = ArgsBuilder()
                 .pos(S("a"))
                 .pos(Value::from_content(fnd::content::content_new(morla_library::model::list::ListItem{})))
                 .build();
    // Both results are list items: the string is wrapped into one, and the element that already is
    // one passes through.
    auto items = take_all_positional<ListItemCast>(b);
    ASSERT_TRUE(items.is_ok());
    ASSERT_EQ(items->size(), 2u);
    for (const auto& item : *items) EXPECT_TRUE(item.is<morla_library::model::list::ListItem>());
}

TEST(PositionalMembers, FindPositionalChoosesByTheAcceptanceTest) {
    // A relative length with both parts is not a scale factor: it stays for
    // the body, which then refuses it.
    Args a = ArgsBuilder().pos(rel(50, 2)).pos(pct(50)).build();
    // Skips the first item, which the member does not admit, and takes the second. One item is
    // left.
    auto factor = find_positional<SmartScaleCast>(a);
    ASSERT_TRUE(factor.is_ok() && factor->has_value());
    ASSERT_EQ(a.items.size(), 1u);
    // The error still points to sp(10): an item keeps its span when others are removed from the
    // list around it.
    auto body = expect_positional<ContentCast>(a, "body");
    ASSERT_TRUE(body.is_err());
    EXPECT_EQ(body.error()[0].message, "expected content, found relative length");
    EXPECT_EQ(body.error()[0].span.span, sp(10));

    // An admitted value can still fail; the item stays taken.
    Args b = ArgsBuilder().pos(S("body")).pos(I(0)).build();
    // Choosing an item looks at whether it is admitted, here as an integer; the range is checked
    // by the cast afterwards. So the string is passed over, 0 is chosen and then fails, and its
    // error stands at item 2.
    auto count = find_positional<PositiveIntCast>(b);
    ASSERT_TRUE(count.is_err());
    EXPECT_EQ(count.error()[0].message, "number must be positive");
    EXPECT_EQ(count.error()[0].span.span, sp(20));
    // Only the string is left, so the failed integer cannot be found a second time.
    EXPECT_EQ(b.items.size(), 1u);

    // Nothing admitted: not given, nothing taken.
    Args c = ArgsBuilder().pos(S("a")).named("x", I(1)).build();
    // A search that finds nothing is a success without a value, not an error. The named integer is
    // not looked at as a positional one, and both items remain.
    auto none = find_positional<AlignmentCast>(c);
    ASSERT_TRUE(none.is_ok());
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(c.items.size(), 2u);
}

TEST(PositionalMembers, RequiredAndReceiverErrors) {
    // An empty list has no item to point to, so the error stands at the span of the whole list,
    // sp(1000).
    Args empty = ArgsBuilder().build();
    auto self = cast_self_arg_direction(empty);
    ASSERT_TRUE(self.is_err());
    EXPECT_EQ(self.error()[0].message, "missing argument: self");
    EXPECT_EQ(self.error()[0].span.span, sp(1000));

    // The first call takes the base, so what remains is the argument given by name.
    Args by_name = ArgsBuilder().pos(I(2)).named("exponent", I(3)).build();
    ASSERT_TRUE(cast_required_arg_number(by_name, "base").is_ok());
    // A required argument that was passed by name gets its own message instead of being called
    // missing.
    auto exponent = cast_required_arg_number(by_name, "exponent");
    ASSERT_TRUE(exponent.is_err());
    EXPECT_EQ(text_of(exponent.error()[0]),
              "the argument `exponent` is positional | try removing `exponent:`");
    // The error points to the name at sp(21) rather than to the value at sp(20), since the name is
    // what has to go.
    EXPECT_EQ(exponent.error()[0].span.span, sp(21));
}

// A positional settable field of an element is found wherever it stands.
TEST(PositionalMembers, ElementsFindTheirPositionalSettableFields) {
    using morla_library::model::enum_::EnumItem;
    const auto& rec = fnd::content::element_of<EnumItem>();
    // The number comes after the body here, so this passes only if it is looked up by what is
    // admitted and not by position.
    const auto after = element_test::built(rec, ArgsBuilder().pos(S("body")).pos(I(3)));
    EXPECT_EQ(element_test::field(after, "number"), "3");
    EXPECT_EQ(element_test::field(after, "body"), "[body]");
    // An explicit auto is stored as a value, which must stay apart from a field that was never
    // set, as in the next case.
    const auto automatic = element_test::built(rec, ArgsBuilder().pos(Value::auto_()).pos(S("b")));
    EXPECT_EQ(element_test::field(automatic, "number"), "auto");
    const auto unset = element_test::built(rec, ArgsBuilder().pos(S("b")));
    EXPECT_EQ(element_test::field(unset, "number"), "(unset)");
    // -1 is admitted as an integer, so it is taken for the number and fails on its range. It does
    // not fall through to the body.
    EXPECT_EQ(element_test::error_of(element_test::call(rec, ArgsBuilder().pos(S("b")).pos(I(-1)))),
              "number must be at least zero");
    // A set rule needs no body: the one settable field that is given makes one style.
    auto styles = element_test::set_rule(rec, ArgsBuilder().pos(I(2)));
    ASSERT_TRUE(styles.is_ok());
    EXPECT_EQ(styles->size(), 1u);
}

// ---- named members that accept auto ----------------------------------------------------------

TEST(NamedAutoMembers, AcceptanceAndMessages) {
    using morla_library::model::heading::HeadingElem;
    // The accepted kinds end in auto, and none comes just before it where both are accepted. A
    // string outside a fixed list of words gets the list without a "found" part, because its kind
    // is right; a value of another kind, even a symbol, gets "found" as well. Words match by case,
    // so "Lining" fails. None is not admitted everywhere: a cell's inset refuses it, while a
    // separator reads it as empty content. A figure's kind takes an element's function but not a
    // plain one, although both are functions.
    check({
        {"cjk-latin-spacing", &named<SmartNoneCast>, I(1), "expected none or auto, found integer"},
        {"cjk-latin-spacing none", &named<SmartNoneCast>, Value::none(), "ok"},
        {"title", &named<SmartOptionalContentCast>, I(1), "expected content, none, or auto, found integer"},
        {"date", &named<SmartOptionalDatetimeCast>, I(1), "expected datetime, none, or auto, found integer"},
        {"supplement", &named<SupplementCast>, I(1),
         "expected content, function, none, or auto, found integer"},
        {"fill of cells", &named<SmartOptionalPaintCast>, I(1),
         "expected color, gradient, tiling, none, or auto, found integer"},
        {"stroke with none", &named<SmartOptionalStrokeCast>, S("x"),
         "expected length, color, gradient, tiling, dictionary, stroke, none, or auto, found string"},
        {"stroke per side or auto", &named<SmartStrokeSidesCast>, S("x"),
         "expected length, color, gradient, tiling, dictionary, stroke, none, or auto, found string"},
        {"inset of cells refuses none", &named<SmartRelSidesCast>, Value::none(),
         "expected relative length, dictionary, or auto, found none"},
        {"level 0", &named<SmartPositiveIntCast>, I(0), "number must be positive"},
        {"level given a string", &named<SmartPositiveIntCast>, S("2"),
         "expected integer or auto, found string"},
        {"separator none is empty content", &named<SmartContentCast>, Value::none(), "ok"},
        {"counter display at a string", &named<SmartLocatableSelectorCast>, S("x"), "text is not locatable"},
        {"bibliography target of an integer", &named<SmartLocatableSelectorCast>, I(1),
         "expected label, function, location, selector, or auto, found integer"},
        {"number-type Lining", &named<SmartNumberTypeCast>, S("Lining"),
         "expected \"lining\", \"old-style\", or auto"},
        {"number-type refuses a symbol", &named<SmartNumberTypeCast>, native_test::Sym(U'x'),
         "expected \"lining\", \"old-style\", or auto, found symbol"},
        {"number-width", &named<SmartNumberWidthCast>, I(1),
         "expected \"proportional\", \"tabular\", or auto, found integer"},
        {"sub and super size", &named<SmartTextSizeCast>, pct(50), "expected length or auto, found ratio"},
        {"cancel angle", &named<SmartAngleOrFuncCast>, I(1),
         "expected angle, function, or auto, found integer"},
        {"quotes", &named<QuotesCast>, I(1), "expected dictionary, array, string, or auto, found integer"},
        {"script Latn", &named<SmartWritingScriptCast>, S("Latn"), "ok"},
        {"script of seven letters", &named<SmartWritingScriptCast>, S("abcdefg"),
         "expected three or four letter script code (ISO 15924 or 'math')"},
        {"linebreaks", &named<SmartLinebreaksCast>, S("fast"), "expected \"simple\", \"optimized\", or auto"},
        {"figure kind of a string", &named<SmartFigureKindCast>, S("image"), "ok"},
        {"figure kind of a function", &named<SmartFigureKindCast>, plain_func(), "expected element"},
        {"figure kind of an element", &named<SmartFigureKindCast>,
         element_func(fnd::content::element_of<HeadingElem>()), "ok"},
        {"outline indent", &named<SmartRelOrFuncCast>, fr(1),
         "expected relative length, function, or auto, found fraction"},
        {"document format", &named<SmartExportFormatCast>, S("jpg"),
         "expected \"pdf\", \"png\", \"svg\", \"html\", or auto"},
        {"box height 50%", &named<SmartRelCast>, pct(50), "ok"},
        {"box height 1fr", &named<SmartRelCast>, fr(1), "expected relative length or auto, found fraction"},
        {"cell align", &named<SmartAlignmentCast>, I(1), "expected alignment or auto, found integer"},
        {"shared length", &named<SmartLengthCast>, I(2),
         "expected length or auto, found integer | a length needs a unit - did you mean 2pt?"},
        {"scale x 2cm", &named<SmartScaleCast>, pt(5), "ok"},
        {"scale x of a fraction", &named<SmartScaleCast>, fr(1),
         "expected ratio, length, or auto, found fraction"},
        {"image scaling", &named<SmartImageScalingCast>, I(1),
         "expected \"smooth\", \"pixelated\", or auto, found integer"},
        {"deco stroke", &named<SmartStrokeCast>, Value::none(),
         "expected length, color, gradient, tiling, dictionary, stroke, or auto, found none"},
        {"gradient relative", &named<SmartRelativeToCast>, S("parent"), "ok"},
        {"hyphenate", &named<SmartBoolCast>, I(1), "expected boolean or auto, found integer"},
        {"cell x -1", &named<SmartNonNegativeIntCast>, I(-1), "number must be at least zero"},
    });
}

TEST(NamedAutoMembers, OutcomesStayApart) {
    // Not given, auto, none and a value.
    Args a = ArgsBuilder().named("date", Value::auto_()).named("fill", Value::none()).build();
    auto missing = take_named<SmartOptionalDatetimeCast>(a, "other");
    ASSERT_TRUE(missing.is_ok());
    // The outer optional says whether the argument was given at all.
    EXPECT_FALSE(missing->has_value());
    auto automatic = take_named<SmartOptionalDatetimeCast>(a, "date");
    ASSERT_TRUE(automatic.is_ok() && automatic->has_value());
    EXPECT_TRUE((*automatic)->is_auto());
    auto none = take_named<SmartOptionalPaintCast>(a, "fill");
    ASSERT_TRUE(none.is_ok() && none->has_value());
    // None counts as a custom value, so `get` may be called; this check must come first, as auto
    // has nothing to get.
    ASSERT_TRUE((*none)->is_custom());
    // The inner optional is empty: the argument was given, and its value is none.
    EXPECT_FALSE((*none)->get().has_value());

    // The last occurrence wins; a failing first one ends the search.
    Args twice = ArgsBuilder().named("level", Value::auto_()).named("level", I(3)).build();
    auto three = take_named<SmartPositiveIntCast>(twice, "level");
    ASSERT_TRUE(three.is_ok());
    EXPECT_EQ((*three)->get(), 3);
    // Both occurrences are taken, also the one that was overruled, so none is left to be reported
    // as unexpected.
    EXPECT_TRUE(twice.empty());
    // The order of the two now matters: 0 comes first and fails.
    Args bad = ArgsBuilder().named("level", I(0)).named("level", I(3)).build();
    auto zero = take_named<SmartPositiveIntCast>(bad, "level");
    ASSERT_TRUE(zero.is_err());
    // The error points to the first occurrence. The second was never read and is still in the
    // list, so a later valid value does not hide an earlier mistake.
    EXPECT_EQ(zero.error()[0].span.span, sp(10));
    EXPECT_EQ(bad.items.size(), 1u);
}

// The documentation of each word travels with the accepted types, where it can be read without
// casting anything.
TEST(NamedAutoMembers, EnumerationsKeepTheirDocumentation) {
    const fnd::cast::AcceptedTypes linebreaks = SmartLinebreaksCast::input();
    ASSERT_TRUE(linebreaks.is_union());
    // Two words and auto, in that order; the lookups by index below rely on it.
    ASSERT_EQ(linebreaks.items().size(), 3u);
    EXPECT_EQ(linebreaks.items()[0].docs(), "Determine the line breaks in a simple first-fit style.");
    EXPECT_EQ(
        linebreaks.items()[1].docs(),
        "Optimize the line breaks for the whole paragraph.\n\nMorla will try to produce more evenly filled "
        "lines of text by\nconsidering the whole paragraph when calculating line breaks.");
    // Compares addresses: a type record stands for its type by identity, so an equal copy would
    // not do.
    EXPECT_EQ(&linebreaks.items()[2].type_record(), &fnd::ty::kAutoType);
    EXPECT_EQ(EndianCast::input().items()[0].docs(),
              "Big-endian byte order: The highest-value byte is at the beginning of the\nbytes.");
    // Index 1 is the second word, odd. The documentation must stay with its own word when words
    // are added or moved.
    EXPECT_EQ(OptionalPageParityCast::input().items()[1].docs(), "Next page will be an odd page.");
}

TEST(NamedAutoMembers, TheSpaceMessageNamesNoAuto) {
    // A color space is named by a function, so any function passes this first test, even a plain
    // one that names no space.
    EXPECT_TRUE(SpaceCast::admits(plain_func()));
    EXPECT_FALSE(SpaceCast::admits(I(1)));
    // The message lists the spaces by the names a user writes instead of naming the kind
    // "function", and does not end in auto.
    EXPECT_EQ(
        SpaceCast::space_error(I(1)).message().to_string(),
        "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, `color.hsv`, "
        "or spot colorant, found integer");
}

// ---- resources, none-accepting and per-cell members ------------------------------------------

TEST(NamedNoneMembers, AcceptanceAndMessages) {
    // An item's error stands at the whole array, as the values in it have no spans of their own.
    // Members that work per cell add "array, or function" to the message for a single value, but
    // an error from inside an array names only what an item may be. For an alignment with two
    // parts, the message shows just the part that was refused: center + horizon says "found
    // horizon". The same value can pass one member and fail another: center is refused for an
    // equation's number but is not what the page's number objects to.
    check({
        {"author of one string", &named<StrListCast>, S("a"), "ok"},
        {"author of an empty array", &named<StrListCast>, Arr({}), "ok"},
        {"author with an integer: the item's error at the array", &named<StrListCast>, Arr({S("a"), I(1)}),
         "expected string, found integer"},
        {"theme of an integer", &named<ThemeCast>, I(1),
         "expected path, string, bytes, none, or auto, found integer"},
        {"icc refuses none", &named<IccCast>, Value::none(),
         "expected path, string, bytes, or auto, found none"},
        {"syntaxes", &named<SyntaxesCast>, I(1), "expected path, string, bytes, or array, found integer"},
        {"smoothness 50%", &named<RatioCast>, pct(50), "ok"},
        {"smoothness 0.5", &named<RatioCast>, F(0.5), "expected ratio, found float"},
        {"p of an integer", &named<FloatCast>, I(2), "ok"},
        {"center of one item", &named<AxesRatioCast>, Arr({pct(1)}),
         "array must contain exactly two items | the first item determines the value for the X axis and the "
         "second item the value for the Y axis"},
        {"center of lengths", &named<AxesRatioCast>, Arr({pt(1), pt(2)}), "expected ratio, found length"},
        {"group", &named<OptionalSmartStrCast>, I(1), "expected string, auto, or none, found integer"},
        {"placement of left", &named<PlacementCast>, h(HAlignment::Left),
         "expected `top`, `horizon`, or `bottom`, found left"},
        {"placement of an integer", &named<PlacementCast>, I(1),
         "expected alignment, auto, or none, found integer"},
        {"line stroke", &named<OptionalSharedStrokeCast>, S("x"),
         "expected length, color, gradient, tiling, dictionary, stroke, or none, found string"},
        {"depth 0", &named<OptionalPositiveIntCast>, I(0), "number must be positive"},
        {"depth none", &named<OptionalPositiveIntCast>, Value::none(), "ok"},
        {"caption of an integer", &named<CaptionCast>, I(1), "expected content or none, found integer"},
        {"line end", &named<OptionalPointCast>, I(1), "expected array or none, found integer"},
        {"alt", &named<OptionalStrCast>, I(1), "expected string or none, found integer"},
        {"relationship data", &named<OptionalAttachmentRelationshipCast>, S("data"), "ok"},
        {"relationship Data", &named<OptionalAttachmentRelationshipCast>, S("Data"),
         "expected \"source\", \"data\", \"alternative\", \"supplement\", or none"},
        {"relationship of an integer", &named<OptionalAttachmentRelationshipCast>, I(1),
         "expected \"source\", \"data\", \"alternative\", \"supplement\", or none, found integer"},
        {"to refuses a symbol", &named<OptionalPageParityCast>, native_test::Sym(U'o'),
         "expected \"even\", \"odd\", or none, found symbol"},
        {"citation form", &named<OptionalCiteFormCast>, S("prose"), "ok"},
        {"augment", &named<OptionalAugmentCast>, S("x"),
         "expected integer, dictionary, or none, found string"},
        {"region of two letters", &named<OptionalRegionCast>, S("us"), "ok"},
        {"region of three letters", &named<OptionalRegionCast>, S("usa"),
         "expected two letter region code (ISO 3166-1 alpha-2)"},
        {"numbering", &named<OptionalNumberingCast>, I(1),
         "expected string, function, or none, found integer"},
        {"attribution", &named<OptionalContentOrLabelCast>, I(1),
         "expected content, label, or none, found integer"},
        {"fill of shapes", &named<OptionalPaintCast>, I(1),
         "expected color, gradient, tiling, or none, found integer"},
        {"table fill: one integer", &named<PerCellCast<OptionalPaintCast>>, I(1),
         "expected color, gradient, tiling, none, array, or function, found integer"},
        {"table fill: an item's error at the array", &named<PerCellCast<OptionalPaintCast>>,
         Arr({red(), I(1)}), "expected color, gradient, tiling, or none, found integer"},
        {"grid inset refuses none", &named<PerCellCast<RelSidesCast>>, Value::none(),
         "expected relative length, dictionary, array, or function, found none"},
        {"grid align", &named<PerCellCast<SmartAlignmentCast>>, I(1),
         "expected alignment, auto, array, or function, found integer"},
        {"grid stroke", &named<PerCellCast<StrokeSidesCast>>, S("x"),
         "expected length, color, gradient, tiling, dictionary, stroke, none, array, or function, found "
         "string"},
        {"page number-align horizon", &named<PageNumberAlignCast>, v(VAlignment::Horizon),
         "expected `top` or `bottom`, found horizon"},
        {"page number-align: the part alone", &named<PageNumberAlignCast>,
         both(HAlignment::Center, VAlignment::Horizon), "expected `top` or `bottom`, found horizon"},
        {"equation number-align center", &named<EquationNumberAlignCast>, h(HAlignment::Center),
         "expected `start`, `left`, `right`, or `end`, found center"},
        {"page takes right + top", &named<PageNumberAlignCast>, both(HAlignment::Right, VAlignment::Top),
         "ok"},
        {"equation takes right + top", &named<EquationNumberAlignCast>,
         both(HAlignment::Right, VAlignment::Top), "ok"},
        {"number-align of a string", &named<EquationNumberAlignCast>, S("x"),
         "expected alignment, found string"},
    });
}

TEST(NamedNoneMembers, ResourcesKeepTheValueSpanAndTheirOutcomes) {
    Args a = ArgsBuilder().named("theme", S("t.tmTheme")).named("icc", Value::auto_()).build();
    auto theme = take_named<ThemeCast>(a, "theme");
    // Three layers are checked in order: the argument was given, it is not auto, and it is not
    // none. Reading the source is valid only after all of them hold.
    ASSERT_TRUE(theme.is_ok() && theme->has_value() && (*theme)->is_custom() && (*theme)->get());
    // The span of the value is kept together with the source, so it is still known after the
    // argument has left the list.
    EXPECT_EQ((*theme)->get()->span, sp(10));
    auto icc = take_named<IccCast>(a, "icc");
    ASSERT_TRUE(icc.is_ok() && icc->has_value());
    // Auto ends at the second layer: there is no source and no span to read.
    EXPECT_TRUE((*icc)->is_auto());
    Args none = ArgsBuilder().named("theme", Value::none()).build();
    auto no_theme = take_named<ThemeCast>(none, "theme");
    ASSERT_TRUE(no_theme.is_ok() && no_theme->has_value() && (*no_theme)->is_custom());
    // None reaches the third layer and is empty there, which keeps it apart from auto.
    EXPECT_FALSE((*no_theme)->get().has_value());

    // The array mixes a string and a symbol; the symbol is turned into a string of its own and
    // keeps its place.
    const auto authors = ok<StrListCast>(Arr({S("a"), native_test::Sym(U'b')}));
    ASSERT_EQ(authors.size(), 2u);
    EXPECT_EQ(authors[1].view(), "b");
}

TEST(NamedNoneMembers, PerCellForms) {
    using layout::grid::PerCell;
    // None is a valid fill for a cell, so it counts as an item: the array has two entries, not
    // one.
    auto array = ok<PerCellCast<OptionalPaintCast>>(Arr({red(), Value::none()}));
    ASSERT_EQ(array.kind(), PerCell<std::optional<morla_library::visualize::Paint>>::Kind::Array);
    EXPECT_EQ(array.as_array()->size(), 2u);
    // An empty array stays an array with no entries. It is neither an error nor the same as an
    // argument that is not given.
    auto empty = ok<PerCellCast<RelSidesCast>>(Arr({}));
    EXPECT_EQ(empty.as_array()->size(), 0u);
    // The accessors give a null pointer for a form that is not held, so this check shows which
    // form was chosen.
    auto func = ok<PerCellCast<SmartAlignmentCast>>(plain_func());
    EXPECT_NE(func.as_func(), nullptr);
    // A lone length is read as one stroke for the whole cell, so it reaches the left side too.
    auto one = ok<PerCellCast<StrokeSidesCast>>(pt(1));
    // Must hold before the next line reads through the pointer.
    ASSERT_NE(one.as_value(), nullptr);
    EXPECT_TRUE(one.as_value()->left.has_value());
    // A caption stays as it is; text becomes a caption's body.
    auto caption = ok<CaptionCast>(S("c"));
    ASSERT_TRUE(caption.has_value());
    EXPECT_TRUE(caption->is<morla_library::model::figure::FigureCaption>());
}

// ---- plain named members -------------------------------------------------------------------

TEST(PlainNamedMembers, AcceptanceAndMessages) {
    // Many members share a kind but differ in range: a header's level and a column count start at
    // 1, while a day starts at 0 here and 256 is already too large, one above the 255 of eight
    // bits. Text may not run from top to bottom, though a stack may. The language "en-US" is
    // refused like "english", but its two parts are recognised and put into a hint. A word spacing
    // must be above 0%, so 0% fails, whereas the tracking limit may be zero and fails when
    // negative. A wrong value deep in that dictionary is reported with both keys.
    check({
        {"columns 0", &named<TrackSizingsCast>, I(0), "number must be positive"},
        {"columns of a string", &named<TrackSizingsCast>, S("x"),
         "expected auto, relative length, fraction, integer, or array, found string"},
        {"header level too large", &named<PositiveLevelCast>, I(4294967296), "number too large"},
        {"header level 0", &named<PositiveLevelCast>, I(0), "number must be positive"},
        {"day 256", &named<BoundedIntCast>, I(256), "number too large"},
        {"day -1", &named<BoundedIntCast>, I(-1), "number must be at least zero"},
        {"alternates", &named<AlternatesCast>, S("x"), "expected boolean or integer, found string"},
        {"alternates -1", &named<AlternatesCast>, I(-1), "number must be at least zero"},
        {"endian Big", &named<EndianCast>, S("Big"), "expected \"big\" or \"little\""},
        {"target", &named<TargetCast>, S("pdf"), "expected \"paged\", \"html\", or \"bundle\""},
        {"artifact kind", &named<ArtifactKindCast>, S("page-number"), "ok"},
        {"fraction style", &named<FracStyleCast>, I(1),
         "expected \"vertical\", \"skewed\", or \"horizontal\", found integer"},
        {"reference form", &named<RefFormCast>, S("page"), "ok"},
        {"placement scope", &named<PlacementScopeCast>, S("page"), "expected \"column\" or \"parent\""},
        {"curve close mode", &named<CurveCloseModeCast>, S("smooth"), "ok"},
        {"image fit", &named<ImageFitCast>, S("fill"), "expected \"cover\", \"contain\", or \"stretch\""},
        {"fill rule", &named<FillRuleCast>, S("nonzero"), "expected \"non-zero\" or \"even-odd\""},
        {"top edge", &named<TopEdgeCast>, I(1),
         "expected \"ascender\", \"cap-height\", \"x-height\", \"baseline\", \"bounds\", or length, found "
         "integer | "
         "a length needs a unit - did you mean 1pt?"},
        {"bottom edge", &named<BottomEdgeCast>, S("ascender"),
         "expected \"baseline\", \"descender\", \"bounds\", or length"},
        {"text dir ttb", &named<TextDirCast>, layout::dir_value(layout::Dir::Ttb),
         "text direction must be horizontal"},
        {"stack dir ttb", &named<DirCast>, layout::dir_value(layout::Dir::Ttb), "ok"},
        {"lang EN", &named<LangCast>, S("EN"), "ok"},
        {"lang en-US", &named<LangCast>, S("en-US"),
         "expected two or three letter language code (ISO 639-1/2/3) | you should leave only \"en\" in the "
         "`lang` "
         "parameter and specify \"US\" in the `region` parameter"},
        {"lang english", &named<LangCast>, S("english"),
         "expected two or three letter language code (ISO 639-1/2/3)"},
        {"first-line-indent", &named<FirstLineIndentCast>, I(1),
         "expected length or dictionary, found integer | a length needs a unit - did you mean 1pt?"},
        {"justification-limits min 0%", &named<JustificationLimitsCast>,
         D({{"spacing", D({{"min", pct(0)}})}}),
         "`min` value of `spacing` is invalid (ratio must be positive)"},
        {"justification-limits min 80%", &named<JustificationLimitsCast>,
         D({{"spacing", D({{"min", pct(80)}})}}), "ok"},
        {"justification-limits tracking max -1pt", &named<JustificationLimitsCast>,
         D({{"tracking", D({{"max", pt(-1)}})}}),
         "`max` value of `tracking` is invalid (length must be positive or zero)"},
        {"raw align", &named<HAlignmentCast>, v(VAlignment::Top),
         "expected `start`, `left`, `center`, `right`, or `end`, found top"},
        {"vline position", &named<OuterHAlignmentCast>, h(HAlignment::Center),
         "expected `start`, `left`, `right`, or `end`, found center"},
        {"hline position", &named<OuterVAlignmentCast>, both(HAlignment::Left, VAlignment::Top),
         "expected `top` or `bottom`, found left + top"},
        {"box width", &named<SizingCast>, S("x"),
         "expected auto, relative length, or fraction, found string"},
        {"line stroke", &named<StrokeCast>, Value::none(),
         "expected length, color, gradient, tiling, dictionary, or stroke, found none"},
        {"delim of three", &named<DelimiterPairCast>, Arr({S("("), S(")"), S("|")}),
         "expected 2 delimiters, found 3"},
        {"delim", &named<DelimiterPairCast>, I(1), "expected array, none, symbol, or string, found integer"},
        {"flag given 1", &named<BoolCast>, I(1), "expected boolean, found integer"},
        {"numbering", &named<NumberingCast>, I(1), "expected string or function, found integer"},
        {"key of an integer", &named<FuncCast>, I(1), "expected function, found integer"},
        {"separator", &named<ContentCast>, I(1), "expected content, found integer"},
        {"outline target", &named<LocatableSelectorCast>, S("x"), "text is not locatable"},
    });
    // An integer is a count of tracks, so 3 gives three of them.
    EXPECT_EQ(ok<TrackSizingsCast>(I(3)).size(), 3u);
    // An empty array is accepted as no tracks, although the integer 0 is refused above.
    EXPECT_EQ(ok<TrackSizingsCast>(Arr({})).size(), 0u);
    // In an array the items are the tracks themselves, so two fractions give two.
    EXPECT_EQ(ok<TrackSizingsCast>(Arr({fr(1), fr(2)})).size(), 2u);
    // The code is stored in lower case, so EN and en come out as the same language.
    EXPECT_EQ(ok<LangCast>(S("EN")).as_str(), "en");
}

TEST(PlainNamedMembers, TheLastOccurrenceWinsAndAnyValueKeepsNone) {
    // The later false must overrule the earlier true; with the values the other way round a flag
    // left at its first value could go unnoticed.
    Args flags = ArgsBuilder().named("justify", B(true)).named("justify", B(false)).build();
    auto flag = take_named<BoolCast>(flags, "justify");
    ASSERT_TRUE(flag.is_ok() && flag->has_value());
    // The first star reads the result and the second the optional. A single one would test that a
    // value is present, not what it is.
    EXPECT_FALSE(**flag);

    // This member admits anything, so none has to come back as a value that was given. A caller
    // can then tell an explicit none from a missing default.
    Args fallback = ArgsBuilder().named("default", Value::none()).build();
    auto given = take_named<AnyValueCast>(fallback, "default");
    ASSERT_TRUE(given.is_ok() && given->has_value());
    EXPECT_TRUE((*given)->is_none());
}

// Looks at the acceptance test alone, without casting, because that is what a search among
// positional arguments decides by.
TEST(PlainNamedMembers, TraitsWhoseTypesComeLaterAdmitWhatTheirPartsName) {
    struct Admits {
        const char* what;
        // `noexcept` is part of the pointer's type, so a member whose test may throw does not fit
        // into the table and fails to compile.
        bool (*admits)(const Value&) noexcept;
        Value value;
        bool expected;
    };
    // Acceptance mostly goes by kind: an empty array passes for a color stop although the test
    // says nothing about its content. Words are looked at more closely, as "jpg" passes for an
    // image format and "bmp" does not.
    const Admits cases[] = {
        {"features of an array", &FontFeaturesCast::admits, Arr({}), true},
        {"features of a string", &FontFeaturesCast::admits, S("kern"), false},
        {"variations of a dictionary", &FontVariationsCast::admits, D({}), true},
        {"stylistic set of none", &StylisticSetCast::admits, Value::none(), true},
        {"stylistic set of a string", &StylisticSetCast::admits, S("ss01"), false},
        {"costs of a dictionary", &CostsCast::admits, D({}), true},
        {"list marker of a function", &ListMarkerCast::admits, plain_func(), true},
        {"list marker of an integer", &ListMarkerCast::admits, I(1), false},
        {"baseline of auto", &BaselinePosCast::admits, Value::auto_(), true},
        {"spacing of a fraction", &SpacingCast::admits, fr(1), true},
        {"spacing of a string", &SpacingCast::admits, S("x"), false},
        {"side of an alignment", &SideCast::admits, h(HAlignment::Left), true},
        {"colour stop of an array", &ColorStopCast::admits, Arr({}), true},
        {"image format of a dictionary", &ImageFormatCast::admits, D({}), true},
        {"image format of jpg", &ImageFormatCast::admits, S("jpg"), true},
        {"image format of bmp", &ImageFormatCast::admits, S("bmp"), false},
        {"cite style of auto", &CiteStyleCast::admits, Value::auto_(), true},
    };
    // The rows are independent, so one wrong answer does not hide the next.
    for (const Admits& c : cases) EXPECT_EQ(c.admits(c.value), c.expected) << c.what;
    // Their wrappers describe them with auto or none after them.
    auto texts = [](const fnd::cast::AcceptedTypes& t) {
        return fnd::cast::expected_found_error(t, I(1)).message().to_string();
    };
    // The wrapper puts auto at the end, after the kinds of the member it wraps; the optional one
    // below does the same with none.
    EXPECT_EQ(texts(SmartSpacingCast::input()), "expected relative length, fraction, or auto, found integer");
    EXPECT_EQ(texts(OptionalSpacingCast::input()),
              "expected relative length, fraction, or none, found integer");
    // The words and the dictionary keep their own order, with the two vector formats after the
    // dictionary, and auto still comes last.
    EXPECT_EQ(
        texts(SmartImageFormatCast::input()),
        "expected \"png\", \"jpg\", \"gif\", \"webp\", dictionary, \"svg\", \"pdf\", or auto, found integer");
    // Here none stands first because it belongs to the member itself and is not added by a
    // wrapper.
    EXPECT_EQ(texts(StylisticSetCast::input()), "expected none, integer, or array, found integer");
}

// ---- per-side and per-corner members -------------------------------------------------------

std::string corner(const std::optional<layout::Rel>& c) {
    // A corner no key speaks for is told apart from one set to zero, which would print as "0% +
    // 0pt".
    if (!c) return "unset";
    return morla_library::foundations::repr::rel_repr(*c);
}
// Clockwise from the top left, the order in which the expected texts below must be written.
std::string corners(const RadiusCast::Output& c) {
    return corner(c.top_left) + " | " + corner(c.top_right) + " | " + corner(c.bottom_right) + " | " +
           corner(c.bottom_left);
}

// A corner can be set by several keys at once, and these cases fix which of them wins.
TEST(SideMembers, RadiusFallbacks) {
    const std::string two = "0% + 2pt", five = "0% + 5pt", one = "0% + 1pt", three = "0% + 3pt";
    struct RadiusCase {
        Value value;
        std::string expected;
    };
    // A corner takes its own key first, then top or bottom, then left or right, then rest. With
    // left 1pt and top 3pt, both top corners get 3pt, the bottom left gets 1pt from left, and the
    // bottom right stays unset as nothing covers it. With bottom 1pt and right 3pt, the bottom
    // right gets 1pt, since bottom goes before right. A plain ratio fills the four corners.
    const RadiusCase cases[] = {
        {D({}), "unset | unset | unset | unset"},
        {D({{"rest", pt(2)}, {"top", pt(5)}}), five + " | " + five + " | " + two + " | " + two},
        {D({{"left", pt(1)}, {"top", pt(3)}}), three + " | " + three + " | unset | " + one},
        {D({{"top-left", pt(4)}, {"rest", pt(1)}}), "0% + 4pt | " + one + " | " + one + " | " + one},
        {D({{"bottom", pt(1)}, {"right", pt(3)}}), "unset | " + three + " | " + one + " | " + one},
        {pct(50), "50% + 0pt | 50% + 0pt | 50% + 0pt | 50% + 0pt"},
    };
    for (const RadiusCase& c : cases) EXPECT_EQ(corners(ok<RadiusCast>(c.value)), c.expected);
    // The two forms of the key error depend on the other keys: with no known key beside it, "foo"
    // is reported alone, and next to a known one the valid keys are listed. A stroke dictionary
    // has two readings. Without any side it describes one stroke, so paint and thickness are fine;
    // as soon as a side appears it is a dictionary of sides, and paint is then unexpected. Auto is
    // not a radius, even for a single corner.
    check({
        {"radius top-left auto", &named<RadiusCast>, D({{"top-left", Value::auto_()}}),
         "expected relative length, found auto"},
        {"radius with other keys only", &named<RadiusCast>, D({{"foo", pt(1)}}), "unexpected key \"foo\""},
        {"radius mixing keys", &named<RadiusCast>, D({{"top", pt(1)}, {"foo", pt(1)}}),
         "unexpected key \"foo\", valid keys are \"top-left\", \"top-right\", \"bottom-right\", "
         "\"bottom-left\", "
         "\"left\", \"top\", \"right\", \"bottom\", and \"rest\""},
        {"radius of a string", &named<RadiusCast>, S("x"),
         "expected relative length or dictionary, found string"},
        {"inset of a string", &named<RelSidesCast>, S("x"),
         "expected relative length or dictionary, found string"},
        {"inset with only foo", &named<RelSidesCast>, D({{"foo", pt(1)}}), "unexpected key \"foo\""},
        {"stroke mixing sides and paint", &named<StrokeSidesCast>, D({{"left", pt(1)}, {"paint", red()}}),
         "unexpected key \"paint\", valid keys are \"left\", \"top\", \"right\", \"bottom\", \"x\", \"y\", "
         "and "
         "\"rest\""},
        {"stroke of paint and thickness", &named<StrokeSidesCast>,
         D({{"paint", red()}, {"thickness", pt(1)}}), "ok"},
        {"shared stroke none", &named<StrokeSidesCast>, Value::none(), "ok"},
        {"stroke side of the wrong kind", &named<StrokeSidesCast>, D({{"x", S("x")}}),
         "expected length, color, gradient, tiling, dictionary, stroke, or none, found string"},
    });
}

TEST(SideMembers, SidesInOrderRestThenAxesThenTheSide) {
    // The more exact key wins whatever is written first: x overrides rest on the left and right,
    // giving 2pt, and the top and bottom keep the 4pt.
    auto inset = ok<RelSidesCast>(D({{"rest", pt(4)}, {"x", pt(2)}}));
    EXPECT_EQ(inset.left, inset.right);
    EXPECT_EQ(inset.top, inset.bottom);
    EXPECT_EQ(corner(inset.left), "0% + 2pt");
    EXPECT_EQ(corner(inset.top), "0% + 4pt");
    // Without rest, sides that are not named stay unset instead of becoming zero, so a fold can
    // still fill them from elsewhere.
    auto partial = ok<RelSidesCast>(D({{"left", pt(1)}, {"right", pt(1)}}));
    EXPECT_FALSE(partial.top.has_value());
    EXPECT_FALSE(partial.bottom.has_value());

    // Each side has two layers here: whether it was named, and whether it has a stroke. x sets
    // left and right to none, top gets a stroke, and no key covers the bottom.
    auto stroke = ok<StrokeSidesCast>(D({{"x", Value::none()}, {"top", pt(1)}}));
    ASSERT_TRUE(stroke.left.has_value() && stroke.right.has_value());
    // Named, but without a stroke; the inner optional is the empty one.
    EXPECT_FALSE(stroke.left->has_value());
    ASSERT_TRUE(stroke.top.has_value() && stroke.top->has_value());
    // Never named, so the outer optional is empty. Mixing this up with none would remove a stroke
    // that was meant to be inherited.
    EXPECT_FALSE(stroke.bottom.has_value());
    // A lone none speaks for the whole box, so even the bottom counts as named and has no stroke.
    auto none = ok<StrokeSidesCast>(Value::none());
    ASSERT_TRUE(none.bottom.has_value());
    EXPECT_FALSE(none.bottom->has_value());
}

}  // namespace
