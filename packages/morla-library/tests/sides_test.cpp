// The per-side reading rule, its stroke and inset instances, Dict finish
// and the conversion of per-side strokes back to values.
#include "morla_library/layout/sides.hpp"

#include <string>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "native_test_support.hpp"

namespace {

using morla_library::foundations::Value;
using morla_library::foundations::dict::Dict;
using morla_library::layout::Abs;
using morla_library::layout::Length;
using morla_library::layout::Ratio;
using morla_library::layout::Rel;
using morla_library::layout::RelSide;
using morla_library::layout::SharedStrokeSide;
using morla_library::layout::Sides;
using morla_library::visualize::Color;
using morla_library::visualize::ColorSpace;
using native_test::I;
using native_test::S;
namespace layout = morla_library::layout;

Value pt(double v) { return Value::from_length(Length::from_abs(Abs::pt(v))); }
Value red() { return Value::from_color(Color::in_space(ColorSpace::Srgb, {1, 0, 0, 1})); }
Value blue() { return Value::from_color(Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})); }
Value D(std::initializer_list<std::pair<std::string_view, Value>> e) { return native_test::Dict(e); }

// A stroke side has three states held in two nested optionals: an empty outer one is a side that
// was not set, an empty inner one is an explicit none, and otherwise the stroke is printed.
// Comparing the printed text keeps unset and none apart in the expected strings.
std::string side(const SharedStrokeSide& s) {
    if (!s) return "unset";
    if (!*s) return "none";
    return morla_library::visualize::stroke_repr((*s)->get());
}
std::string side(const RelSide& s) { return s ? morla_library::foundations::repr::rel_repr(*s) : "unset"; }
// The stroke a value alone gives, for comparing.
std::string one(Value v) {
    // value() takes success for granted, so v has to be something that reads as a stroke or as
    // none.
    auto s = morla_library::visualize::optional_stroke_from_value(std::move(v)).value();
    return s ? morla_library::visualize::stroke_repr(*s) : "none";
}

// Prints in the fixed order left, top, right, bottom, which the expected strings follow; T picks
// the overload of side.
template <class T>
std::string sides(const Sides<T>& s) {
    return side(s.left) + " | " + side(s.top) + " | " + side(s.right) + " | " + side(s.bottom);
}

// EXPECT_TRUE records an unexpected success but lets the test go on, so the empty string is
// returned before error() is read on a result that holds none.
template <class R>
std::string message(const R& r) {
    EXPECT_TRUE(r.is_err());
    if (r.is_ok()) return "";
    return std::string(r.error().message().view());
}

std::string rel(Value v) { return side(RelSide(layout::rel_from_value(std::move(v)).value())); }
std::string x4(const std::string& s) { return s + " | " + s + " | " + s + " | " + s; }

const std::string kValid = R"(, valid keys are "left", "top", "right", "bottom", "x", "y", and "rest")";
const std::string kStrokeExpected =
    "expected length, color, gradient, tiling, dictionary, stroke, or none, found ";

// The star opens the optional stroke, so v must give a stroke; none would leave nothing to
// dereference.
Value stroke_value(Value v) {
    return morla_library::foundations::value_from_dynamic(
        *morla_library::visualize::optional_stroke_from_value(std::move(v)).value());
}

TEST(SidesStroke, ReadingRule) {
    const std::string r = one(red()), b = one(blue()), p1 = one(pt(1)), p2 = one(pt(2));
    struct Case {
        Value input;
        std::string want;
    };
    // A key for one side beats x or y, and those beat rest. With rest red, x blue and bottom none,
    // left and right take blue, top falls back to red, and bottom stays none: an explicit none
    // counts as set and does not fall through to rest. A side that no key reaches stays unset, and
    // a value that is not a dictionary fills all four.
    const Case cases[] = {
        {D({}), x4("unset")},
        {D({{"left", red()}}), r + " | unset | unset | unset"},
        {D({{"top", red()}}), "unset | " + r + " | unset | unset"},
        {D({{"right", red()}}), "unset | unset | " + r + " | unset"},
        {D({{"bottom", red()}}), "unset | unset | unset | " + r},
        {D({{"x", red()}, {"top", blue()}}), r + " | " + b + " | " + r + " | unset"},
        {D({{"y", pt(2)}}), "unset | " + p2 + " | unset | " + p2},
        {D({{"rest", pt(1)}, {"left", pt(2)}}), p2 + " | " + p1 + " | " + p1 + " | " + p1},
        {D({{"x", Value::none()}, {"rest", red()}}), "none | " + r + " | none | " + r},
        {D({{"rest", red()}, {"x", blue()}, {"bottom", Value::none()}}),
         b + " | " + r + " | " + b + " | none"},
        {Value::none(), x4("none")},
        {red(), x4(r)},
        {pt(1), x4(p1)},
        {stroke_value(red()), x4(r)},
        // A dictionary without side keys is one stroke.
        {D({{"paint", red()}, {"thickness", pt(2)}}), x4(one(D({{"paint", red()}, {"thickness", pt(2)}})))},
        {D({{"cap", S("round")}, {"join", S("bevel")}, {"miter-limit", I(3)}}),
         x4(one(D({{"cap", S("round")}, {"join", S("bevel")}, {"miter-limit", I(3)}})))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(native_test::repr(c.input));
        auto shared = layout::stroke_sides_from_value(c.input);
        // Stops the whole test on a failed read, because the next line dereferences the result.
        ASSERT_TRUE(shared.is_ok()) << shared.error().message().view();
        EXPECT_EQ(sides(*shared), c.want);
    }
}

TEST(SidesStroke, Errors) {
    struct Case {
        Value input;
        std::string want;
    };
    // The side keys tell the two readings of a dictionary apart. With left or x present, leftover
    // keys are reported against the side names; with paint and no side key, the dictionary is read
    // as one stroke, so foo is reported against the stroke names instead. Leftover keys are named
    // in dictionary order, so a and b are listed as they stood around x.
    const Case cases[] = {
        {I(1), kStrokeExpected + "integer"},
        {D({{"left", S("a")}}), kStrokeExpected + "string"},
        // rest is read first, so its failure wins.
        {D({{"left", S("a")}, {"rest", I(1)}}), kStrokeExpected + "integer"},
        {D({{"left", red()}, {"foo", I(1)}}), R"(unexpected key "foo")" + kValid},
        {D({{"a", I(1)}, {"x", red()}, {"b", I(2)}}), R"(unexpected keys "a" and "b")" + kValid},
        // Stroke keys take auto for "unset", and `dash` is one of them.
        {D({{"paint", red()}, {"cap", S("flat")}}), R"(expected "butt", "round", "square", or auto)"},
        {D({{"paint", I(1)}}), "expected color, gradient, tiling, or auto, found integer"},
        {D({{"paint", red()}, {"foo", I(1)}}),
         R"(unexpected key "foo", valid keys are "paint", "thickness", "cap", "join", "dash", and "miter-limit")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(native_test::repr(c.input));
        EXPECT_EQ(message(layout::stroke_sides_from_value(c.input)), c.want);
    }
}

TEST(SidesStroke, SharedSplatSharesOneStroke) {
    auto s = layout::stroke_sides_from_value(red()).value();
    ASSERT_TRUE(s.left && *s.left && s.bottom && *s.bottom);
    // Compares identity and not content: reading one value must make one stroke that the sides
    // share, which the printed text in the other tests could not show.
    EXPECT_TRUE((*s.left)->ptr_eq(**s.bottom));
}

TEST(SidesRel, ReadingRule) {
    const std::string a = rel(pt(1)), b = rel(pt(2)), h = rel(Value::from_ratio(Ratio(0.5)));
    struct Case {
        Value input;
        std::string want;
    };
    // The precedence is that of strokes. With x 1pt, y 2pt and bottom 50%, y would give bottom
    // 2pt, but the bottom key wins, so the result is 1pt, 2pt, 1pt, 50%. An empty dictionary is
    // accepted and leaves the four sides unset.
    const Case cases[] = {
        {D({}), x4("unset")},
        {pt(1), x4(a)},
        {Value::from_ratio(Ratio(0.5)), x4(h)},
        {Value::from_rel(Rel{Ratio(0.5), Length::from_abs(Abs::pt(1))}),
         x4(rel(Value::from_rel(Rel{Ratio(0.5), Length::from_abs(Abs::pt(1))})))},
        {D({{"rest", pt(1)}, {"left", pt(2)}}), b + " | " + a + " | " + a + " | " + a},
        {D({{"x", pt(1)}, {"y", pt(2)}, {"bottom", Value::from_ratio(Ratio(0.5))}}),
         a + " | " + b + " | " + a + " | " + h},
        {D({{"top", pt(2)}, {"right", pt(1)}}), "unset | " + b + " | " + a + " | unset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(native_test::repr(c.input));
        auto r = layout::rel_sides_from_value(c.input);
        ASSERT_TRUE(r.is_ok()) << r.error().message().view();
        EXPECT_EQ(sides(*r), c.want);
    }
}

TEST(SidesRel, Errors) {
    struct Case {
        Value input;
        std::string want;
    };
    // The list of valid keys depends on a side key being present: left with foo gets it, foo alone
    // gets the bare message. Three leftover keys are joined with commas and a final "and".
    const Case cases[] = {
        {I(1), "expected relative length or dictionary, found integer"},
        {red(), "expected relative length or dictionary, found color"},
        {D({{"left", S("a")}}), "expected relative length, found string"},
        {D({{"left", pt(1)}, {"foo", I(1)}}), R"(unexpected key "foo")" + kValid},
        {D({{"foo", I(1)}}), R"(unexpected key "foo")"},
        {D({{"foo", I(1)}, {"bar", I(2)}, {"baz", I(3)}}), R"(unexpected keys "foo", "bar", and "baz")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(native_test::repr(c.input));
        EXPECT_EQ(message(layout::rel_sides_from_value(c.input)), c.want);
    }
}

TEST(SidesRel, SmartRel) {
    EXPECT_FALSE(layout::smart_rel_from_value(Value::auto_()).value().has_value());
    EXPECT_EQ(layout::smart_rel_from_value(pt(1)).value(), Rel::from_length(Length::from_abs(Abs::pt(1))));
    EXPECT_EQ(layout::smart_rel_from_value(Value::from_ratio(Ratio(0.5))).value(),
              Rel::from_ratio(Ratio(0.5)));
    EXPECT_EQ(message(layout::smart_rel_from_value(I(1))), "expected relative length or auto, found integer");

    Dict d = D({{"top", Value::auto_()}, {"left", pt(1)}}).as_dict();
    // The outer optional tells whether the key was there: right is missing, so it is empty. For
    // top the outer one is filled and the inner one empty, which means the key was given as auto.
    EXPECT_FALSE(layout::dict_take_smart_rel(d, "right").value().has_value());
    auto top = layout::dict_take_smart_rel(d, "top").value();
    ASSERT_TRUE(top.has_value());
    EXPECT_FALSE(top->has_value());
    EXPECT_EQ(layout::dict_take_smart_rel(d, "left").value(),
              std::optional(layout::SmartRel(Rel::from_length(Length::from_abs(Abs::pt(1))))));
    // Each take removes its key, the one holding auto included, so a later finish would find
    // nothing unexpected.
    EXPECT_TRUE(d.empty());
}

TEST(DictFinish, Messages) {
    using morla_library::foundations::dict::finish;
    constexpr std::string_view kExpected[] = {"a", "b"};
    EXPECT_TRUE(finish(Dict(), kExpected).is_ok());
    EXPECT_EQ(message(finish(D({{"z", I(1)}}).as_dict(), kExpected)),
              R"(unexpected key "z", valid keys are "a" and "b")");
    // y comes before x because the message keeps dictionary order and does not sort.
    EXPECT_EQ(message(finish(D({{"y", I(1)}, {"x", I(2)}}).as_dict(), kExpected)),
              R"(unexpected keys "y" and "x", valid keys are "a" and "b")");
}

TEST(SidesStroke, BackToValue) {
    // The three states built by hand: a filled inner optional, a filled outer one around an empty
    // inner one, and a default that was never set.
    const SharedStrokeSide r{
        layout::SharedStroke(*morla_library::visualize::optional_stroke_from_value(red()).value())};
    const SharedStrokeSide none{std::optional<layout::SharedStroke>()};
    const SharedStrokeSide unset;

    auto uniform = layout::StrokeSides::splat(r);
    EXPECT_TRUE(layout::sides_is_uniform(uniform));
    EXPECT_EQ(native_test::repr(layout::stroke_sides_to_value(uniform)),
              native_test::repr(stroke_value(red())));
    EXPECT_EQ(layout::sides_debug(uniform), "Sides::splat(" + side(r) + ")");
    EXPECT_TRUE(layout::stroke_sides_to_value(layout::StrokeSides::splat(none)).is_none());

    // Unset equals only unset, none only none.
    layout::StrokeSides mixed{r, none, unset, r};
    EXPECT_FALSE(layout::sides_is_uniform(mixed));
    // A single unset side among three that are none is enough to break uniformity; collapsing the
    // four to none would turn the unset side into a set one.
    EXPECT_FALSE(layout::sides_is_uniform(layout::StrokeSides{none, none, unset, none}));
    Value v = layout::stroke_sides_to_value(mixed);
    ASSERT_TRUE(v.is(morla_library::foundations::ValueKind::Dict));
    const Dict& d = v.as_dict();
    // Four sides give three keys: right is unset and is left out, while top is none and keeps its
    // key. The size is asserted because the entries are then read by index.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.begin()[0].first.view(), "left");
    EXPECT_EQ(d.begin()[1].first.view(), "top");
    EXPECT_EQ(d.begin()[2].first.view(), "bottom");
    EXPECT_TRUE(d.get("top")->is_none());
    EXPECT_EQ(native_test::repr(*d.get("bottom")), native_test::repr(stroke_value(red())));
    EXPECT_EQ(layout::sides_debug(mixed),
              "Sides { left: " + side(r) + ", top: none, right: unset, bottom: " + side(r) + " }");

    // Reading the value back gives the same sides.
    EXPECT_EQ(sides(layout::stroke_sides_from_value(v).value()), sides(mixed));
    // The color comes back as a stroke value, since reading turns it into a stroke first; the
    // comparison is therefore with stroke_value(red()) and not with red().
    EXPECT_EQ(
        native_test::repr(layout::stroke_sides_to_value(layout::stroke_sides_from_value(red()).value())),
        native_test::repr(stroke_value(red())));
}

}  // namespace
