// Element argument casts and value conversions.
#include "morla_library/casts/elem_casts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace ec = fnd::elem_casts;
using fnd::Value;
using fnd::content::Content;
using morla_library::layout::Abs;
using morla_library::layout::Em;
using morla_library::layout::Length;
using morla_library::model::enum_::EnumItem;
using native_test::Arr;
using native_test::Dict;
using native_test::I;
using native_test::S;

Value pt(double v) { return Value::from_length(Length::from_abs(Abs::pt(v))); }

// A success turns into a marker that equals none of the expected messages, so a cast that wrongly
// succeeds shows up as a plain mismatch.
template <class T>
std::string error_of(const fnd::cast::HintedResult<T>& r) {
    return r.is_err() ? r.error().message().to_string() : std::string("(ok)");
}

// `to_packed` gives null when the content is another element; the marker keeps such a case from
// being dereferenced.
std::string text_of(const Content& c) {
    const auto* t = c.to_packed<morla_library::text::TextElem>();
    return t ? t->text.to_string() : std::string("(not text)");
}

TEST(EnumItemCast, ArraysOfNumberAndBody) {
    // Too many, too few and no entries at all share one message.
    for (const Value& bad : {Arr({I(1), S("a"), S("b")}), Arr({I(1)}), Arr({})}) {
        EXPECT_EQ(error_of(ec::enum_item_from_value(bad)), "array must contain exactly two entries");
    }
    // With the right length the first entry is cast as a number: negative integers and strings are
    // refused, the latter with a message that names auto as the alternative.
    EXPECT_EQ(error_of(ec::enum_item_from_value(Arr({I(-1), S("x")}))), "number must be at least zero");
    EXPECT_EQ(error_of(ec::enum_item_from_value(Arr({S("3"), S("x")}))),
              "expected integer or auto, found string");

    auto item = ec::enum_item_from_value(Arr({I(3), S("x")}));
    ASSERT_TRUE(item.is_ok());
    const EnumItem& e = item.value().as<EnumItem>();
    // Two layers: the optional says whether a number was given, the inner value whether it is auto
    // or custom. Both must hold before `get` is called.
    ASSERT_TRUE(e.number && e.number->is_custom());
    EXPECT_EQ(e.number->get(), 3u);
    EXPECT_EQ(text_of(e.body), "x");

    auto automatic = ec::enum_item_from_value(Arr({Value::auto_(), S("y")}));
    ASSERT_TRUE(automatic.is_ok());
    // Auto in the array is stored as a number that is set to auto, which differs from the unset
    // number that wrapped content gets below.
    EXPECT_TRUE(automatic.value().as<EnumItem>().number->is_auto());
}

// Content that already is an item passes through unchanged; other content becomes the body of a
// new item.
TEST(EnumItemCast, ContentKeepsAnItemAndWrapsTheRest) {
    EnumItem own;
    own.number = fnd::smart::Smart<std::uint64_t>::custom(7);
    own.body = morla_library::text::text_elem_from_str(fnd::Str("seven"));
    const Content item = fnd::content::content_new(own);
    auto same = ec::enum_item_from_value(Value::from_content(item));
    ASSERT_TRUE(same.is_ok());
    // Compares identity, not equality: an item rebuilt or wrapped in a second item would fail here
    // even with the same body.
    EXPECT_TRUE(same.value().ptr_eq(item));

    // A string counts as content here, so the body becomes a text element.
    auto wrapped = ec::enum_item_from_value(S("plain"));
    ASSERT_TRUE(wrapped.is_ok());
    const EnumItem& e = wrapped.value().as<EnumItem>();
    // Unset, so that a set rule on the item's number applies.
    EXPECT_FALSE(e.number.has_value());
    EXPECT_EQ(text_of(e.body), "plain");

    EXPECT_EQ(error_of(ec::enum_item_from_value(I(1))), "expected array or content, found integer");
}

// The same rule as for numbered items, without the array form: the error below names content
// alone.
TEST(ListItemCast, ContentKeepsAnItemAndWrapsTheRest) {
    using morla_library::model::list::ListItem;
    const Content item =
        fnd::content::content_new(ListItem{morla_library::text::text_elem_from_str(fnd::Str("a"))});
    auto same = ec::list_item_from_value(Value::from_content(item));
    ASSERT_TRUE(same.is_ok());
    EXPECT_TRUE(same.value().ptr_eq(item));
    auto wrapped = ec::list_item_from_value(S("plain"));
    ASSERT_TRUE(wrapped.is_ok());
    EXPECT_EQ(text_of(wrapped.value().as<ListItem>().body), "plain");
    EXPECT_EQ(error_of(ec::list_item_from_value(I(1))), "expected content, found integer");
}

TEST(PositionCast, ReadsExactlyPageXAndY) {
    // The page comes back as a plain number and the lengths as absolute coordinates.
    auto pos = ec::position_from_value(Dict({{"page", I(2)}, {"x", pt(10)}, {"y", pt(20)}}));
    ASSERT_TRUE(pos.is_ok());
    EXPECT_EQ(pos.value().page, 2u);
    EXPECT_EQ(pos.value().point.x, Abs::pt(10));
    EXPECT_EQ(pos.value().point.y, Abs::pt(20));

    // Only the absolute part of a length counts.
    auto mixed = ec::position_from_value(
        Dict({{"page", I(1)}, {"x", Value::from_length(Length{Abs::pt(3), Em(2)})}, {"y", pt(0)}}));
    ASSERT_TRUE(mixed.is_ok());
    EXPECT_EQ(mixed.value().point.x, Abs::pt(3));

    struct Case {
        Value value;
        std::string_view error;
    };
    // Page numbers start at 1, so 0 is refused. The last row has the three known keys in order and
    // fails on the extra one, so unknown keys are not silently ignored.
    const std::vector<Case> cases = {
        {I(1), "expected dictionary, found integer"},
        {Dict({{"page", I(0)}, {"x", pt(1)}, {"y", pt(1)}}), "number must be positive"},
        // Keys are checked in the order page, x, y.
        {Dict({{"y", pt(1)}}), "dictionary does not contain key \"page\""},
        {Dict({{"page", I(1)}, {"y", pt(1)}}), "dictionary does not contain key \"x\""},
        {Dict({{"page", I(1)}, {"x", I(1)}, {"y", pt(1)}}), "expected length, found integer"},
        {Dict({{"page", I(1)}, {"x", pt(1)}, {"y", pt(1)}, {"z", I(1)}}),
         "unexpected key \"z\", valid keys are \"page\", \"x\", and \"y\""},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(ec::position_from_value(c.value)), c.error);
}

// Follows the pattern of the position cast: named keys are read, a missing key and an unexpected
// one are both errors.
TEST(PixelFormatCast, ReadsEncodingWidthAndHeight) {
    auto format =
        ec::pixel_format_from_dict(Dict({{"encoding", S("rgba8")}, {"width", I(4)}, {"height", I(2)}}));
    ASSERT_TRUE(format.is_ok());
    EXPECT_EQ(format.value().encoding, fnd::enums::PixelEncoding::Rgba8);
    EXPECT_EQ(format.value().width, 4u);
    EXPECT_EQ(format.value().height, 2u);
    // The debug name is the capitalised enumerator name, unlike the lower-case spelling the cast
    // reads.
    EXPECT_EQ(ec::pixel_encoding_debug(fnd::enums::PixelEncoding::Lumaa8), "Lumaa8");

    struct Case {
        Value value;
        std::string_view error;
    };
    // 4294967296 is 2^32, one more than an unsigned 32-bit integer can hold. It must be refused,
    // since a narrowing conversion would turn it into 0.
    const std::vector<Case> cases = {
        {Dict({{"encoding", S("rgb8")}, {"width", I(-1)}, {"height", I(1)}}), "number must be at least zero"},
        {Dict({{"encoding", S("rgb8")}, {"width", I(1)}, {"height", I(4294967296)}}), "number too large"},
        {Dict({{"encoding", S("rgb8")}, {"width", I(1)}}), "dictionary does not contain key \"height\""},
        {Dict({{"encoding", S("rgb8")}, {"width", I(1)}, {"height", I(1)}, {"depth", I(8)}}),
         "unexpected key \"depth\", valid keys are \"encoding\", \"width\", and \"height\""},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(ec::pixel_format_from_dict(c.value)), c.error);
    // Only the failure is checked for an unknown encoding, not its wording.
    auto bad_encoding =
        ec::pixel_format_from_dict(Dict({{"encoding", S("cmyk")}, {"width", I(1)}, {"height", I(1)}}));
    EXPECT_TRUE(bad_encoding.is_err());
}

TEST(ValueForms, DashPatternGridChildrenAndSymbolText) {
    morla_library::visualize::DashPattern dash;
    // The flag makes this item a dot, which prints as the string "dot"; the second item is a
    // length and prints as one.
    dash.array.push_back(morla_library::visualize::DashItem{true, {}});
    dash.array.push_back(morla_library::visualize::DashItem{false, Length::from_abs(Abs::pt(2))});
    dash.phase = Length::from_abs(Abs::pt(0));
    EXPECT_EQ(native_test::repr(ec::dash_pattern_to_value(dash)), "(array: (\"dot\", 2pt), phase: 0pt)");

    const Content a = morla_library::text::text_elem_from_str(fnd::Str("a"));
    const Content b = morla_library::text::text_elem_from_str(fnd::Str("b"));
    morla_utils::CowVec<Content> children;
    children.push_back(a);
    children.push_back(b);
    const Value array = ec::grid_children_to_array(children);
    ASSERT_EQ(array.as_array().size(), 2u);
    // The array holds the same contents in the same order, checked by identity.
    EXPECT_TRUE(array.as_array()[0].as_content().ptr_eq(a));
    EXPECT_TRUE(array.as_array()[1].as_content().ptr_eq(b));
    // No children give an empty array and not none.
    EXPECT_TRUE(ec::grid_children_to_array({}).as_array().empty());

    // Starts non-empty to show that the symbol is appended and existing text is kept.
    std::string out = "x";
    ec::symbol_display(fnd::symbol::Symbol::single(U'→'), out);
    EXPECT_EQ(out, "x→");
}

TEST(LatinInCjk, ExcludesTheSharedPunctuationOnly) {
    const fnd::str::Regex& covers = ec::latin_in_cjk_pattern();
    // Repeated calls must return the same object, so callers share one pattern.
    EXPECT_EQ(&covers, &ec::latin_in_cjk_pattern());
    // The last two sit right beside excluded characters: U+2014 is out but U+2015 is in, and
    // U+2027 is out but U+2028 is in. They catch a range that is one too wide.
    for (std::string_view in : {"a", "Z", "中", "1", ",", "\u2015", "\u2028"})
        EXPECT_TRUE(covers.is_match(in)) << in;
    // Punctuation that Latin and CJK text share, such as the middle dot, dashes, curly quotes and
    // ellipses.
    for (std::string_view out : {"\u00B7", "\u2013", "\u2014", "\u2018", "\u2019", "\u201C", "\u201D",
                                 "\u2025", "\u2026", "\u2027", "\u2E3A"}) {
        EXPECT_FALSE(covers.is_match(out)) << out;
    }
}

// Samples the shared casts: auto and none are each accepted only where the cast's message offers
// them, and zero is not positive.
TEST(SharedCasts, AutoAndIntegerRanges) {
    using SmartPositive = fnd::args::SmartPositiveIntCast;
    auto automatic = SmartPositive::cast(Value::auto_());
    ASSERT_TRUE(automatic.is_ok());
    EXPECT_TRUE(automatic.value().is_auto());
    auto two = SmartPositive::cast(I(2));
    ASSERT_TRUE(two.is_ok());
    EXPECT_EQ(two.value().get(), 2);
    EXPECT_EQ(error_of(SmartPositive::cast(I(0))), "number must be positive");
    EXPECT_EQ(error_of(SmartPositive::cast(Value::none())), "expected integer or auto, found none");
    // `rfind` with position 0 can match only at the very start, so a result of 0 means the message
    // begins with this text. Whatever follows is left open.
    EXPECT_EQ(
        error_of(fnd::args::SmartLengthCast::cast(I(1))).rfind("expected length or auto, found integer", 0),
        0u);
    EXPECT_EQ(error_of(fnd::args::OptionalStrCast::cast(I(1))), "expected string or none, found integer");
    // A symbol is accepted where a string is wanted and contributes its text.
    auto sym = fnd::args::OptionalStrCast::cast(native_test::Sym(U'a'));
    ASSERT_TRUE(sym.is_ok());
    EXPECT_EQ(sym.value()->view(), "a");
}

}  // namespace
