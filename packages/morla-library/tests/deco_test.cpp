// The underline, overline and strike elements: their fields, defaults,
// argument errors and the folding of strokes.
#include "morla_library/text/deco.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace deco = morla_library::text::deco;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::content::ElementRecord;
using fnd::styles::StyleChain;
using native_test::ArgsBuilder;
using native_test::S;

// As a stroke, a length sets only the thickness, just as a colour sets only the paint. The folding
// test needs these two halves to come from different places.
Value pt(double v) {
    return Value::from_length(morla_library::layout::Length::from_abs(morla_library::layout::Abs::pt(v)));
}
Value red() {
    return Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
}

TEST(Decorations, FieldsAndDefaults) {
    const ElementRecord& underline = element_of<deco::UnderlineElem>();
    const ElementRecord& overline = element_of<deco::OverlineElem>();
    const ElementRecord& strike = element_of<deco::StrikeElem>();
    for (const ElementRecord* e : {&underline, &overline}) {
        EXPECT_EQ(e->field_index("evade"), std::optional<std::uint8_t>(3));
        EXPECT_EQ(e->field_index("body"), std::optional<std::uint8_t>(5));
    }
    // Strike has no `evade`, so the fields after it move down by one: `background` takes index 3,
    // and `body` is 4 instead of 5. Code that uses field indexes cannot treat the three elements
    // alike.
    EXPECT_EQ(strike.field_index("evade"), std::nullopt);
    EXPECT_EQ(strike.field_index("background"), std::optional<std::uint8_t>(3));
    EXPECT_EQ(strike.field_index("body"), std::optional<std::uint8_t>(4));
    EXPECT_EQ(underline.title, "Underline");
    EXPECT_EQ(strike.title, "Strikethrough");

    const Content c = element_test::built(underline, ArgsBuilder().pos(S("x")));
    const StyleChain none;
    // Without a chain only what was set on the element itself is read, so the stroke is reported
    // as unset. Passing a chain, even an empty one, brings in the defaults checked next.
    EXPECT_EQ(element_test::field(c, "stroke"), "(unset)");
    EXPECT_EQ(element_test::field(c, "stroke", &none), "auto");
    EXPECT_EQ(element_test::field(c, "offset", &none), "auto");
    EXPECT_EQ(element_test::field(c, "extent", &none), "0pt");
    EXPECT_EQ(element_test::field(c, "evade", &none), "true");
    EXPECT_EQ(element_test::field(c, "background", &none), "false");
    EXPECT_EQ(element_test::field(c, "body"), "[x]");
}

// When two arguments are bad, the error reported is that of the field read first, not of the
// argument passed first: `offset` is given before `stroke` below, yet the message is about the
// stroke.
TEST(Decorations, ArgumentErrors) {
    const ElementRecord& underline = element_of<deco::UnderlineElem>();
    const ElementRecord& strike = element_of<deco::StrikeElem>();
    EXPECT_EQ(element_test::error_of(element_test::call(
                  strike, ArgsBuilder().pos(S("x")).named("evade", Value::from_bool(true)))),
              "unexpected argument: evade");
    // The stroke is read first.
    EXPECT_EQ(
        element_test::error_of(element_test::call(
            underline, ArgsBuilder().pos(S("x")).named("offset", S("a")).named("stroke", Value::none()))),
        "expected length, color, gradient, tiling, dictionary, stroke, or auto, found none");
    // Only agreement between underline and overline is required when the body is passed by name;
    // the wording itself is not fixed here.
    EXPECT_EQ(element_test::error_of(element_test::call(underline, ArgsBuilder().named("body", S("x")))),
              element_test::error_of(
                  element_test::call(element_of<deco::OverlineElem>(), ArgsBuilder().named("body", S("x")))));
    // The last of two strokes counts.
    const Content c = element_test::built(
        underline, ArgsBuilder().pos(S("x")).named("stroke", pt(1)).named("stroke", red()));
    // Within one call the later stroke replaces the earlier one and does not fold with it: the
    // result is plain red, with no trace of the 1pt thickness.
    EXPECT_EQ(element_test::field(c, "stroke"), native_test::repr(red()));
}

TEST(Decorations, StrokesFold) {
    const ElementRecord& underline = element_of<deco::UnderlineElem>();
    auto rule = element_test::set_rule(underline, ArgsBuilder().named("stroke", red()));
    ASSERT_TRUE(rule.is_ok());
    const StyleChain chain(rule.value(), nullptr);

    const Content thick = element_test::built(underline, ArgsBuilder().pos(S("x")).named("stroke", pt(2)));
    // The element supplies the 2pt thickness and the set rule supplies the red paint. Both can be
    // present only if the two are merged field by field; taking either one alone would leave the
    // other part empty.
    const deco::SmartStroke s =
        fnd::element::get_resolved<&deco::UnderlineElem::stroke>(thick.as<deco::UnderlineElem>(), chain);
    // Has to hold before get() is used, since an `auto` stroke has no custom value to read.
    ASSERT_TRUE(s.is_custom());
    EXPECT_TRUE(s.get().paint.has_value());
    EXPECT_TRUE(s.get().thickness.has_value());

    // An own `auto` hides the chain's stroke.
    const Content plain =
        element_test::built(underline, ArgsBuilder().pos(S("x")).named("stroke", Value::auto_()));
    // An explicit `auto` counts as a set value, unlike a field left out, so the red from the rule
    // is not folded in.
    EXPECT_EQ(element_test::field(plain, "stroke", &chain), "auto");
}

}  // namespace
