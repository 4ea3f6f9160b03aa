// The show rules of the text-style elements, the dash casts and the shift
// settings.
#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/shared_casts.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace text = morla_library::text;
namespace layout = morla_library::layout;
namespace visualize = morla_library::visualize;
using fnd::Value;
using fnd::content::Content;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using native_test::S;

Content body() { return text::text_elem_from_str(fnd::Str("x")); }

// The result holds exactly one entry; push turns the property into a style entry, so no recipe or
// revocation can get in here.
Styles one(fnd::styles::Property p) {
    Styles s;
    s.push(std::move(p));
    return s;
}

// Gives the em lengths in these tests a known base: at 10pt, 0.2em resolves to 2pt and 0.5em to
// 5pt.
Styles size_10pt() {
    Styles s;
    text::text_set_size_property(s, layout::Length::from_abs(layout::Abs::pt(10)));
    return s;
}

// The one internal property the show rule put on the body.
template <class T>
const T& shown_value(const Content& shown, text::TextElem::Field field) {
    // A show rule hands back the body wrapped in a styled element, so its result is read from the
    // style list, not from the body. The returned reference points into that list, so callers keep
    // the result in a named local while they use it.
    const auto& styled = shown.as<fnd::content::StyledElem>();
    EXPECT_EQ(styled.styles.size(), 1u);
    // An entry can also be a recipe or a revocation, which is why the property comes as a pointer.
    const fnd::styles::Property* p = styled.styles.entries()[0].property();
    EXPECT_EQ(p->field, field);
    // T must be the exact type stored under the field, since the pointer from get_if is
    // dereferenced directly.
    return *p->value.get_if<T>();
}

// The stroke is built from two sources: the set rule in the chain gives only a paint, the element
// only a thickness, and the shown line must carry both.
TEST(TextShows, UnderlineFoldsItsStrokeAndResolvesLengths) {
    morla_library::engine::Engine engine;
    visualize::Stroke red;
    red.paint = visualize::Paint(visualize::Color::in_space(visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
    const Styles outer =
        one(fnd::element::property<text::deco::UnderlineElem, 0>(text::deco::SmartStroke::custom(red)));
    const Styles sized = size_10pt();
    // The size sits in the older link and the underline's stroke in the newer one, so the show
    // rule has to look through both. The newer link holds the address of this one, so this one
    // must outlive it.
    const StyleChain base(sized, nullptr);
    const StyleChain chain(outer, &base);

    text::deco::UnderlineElem e;
    visualize::Stroke thick;
    // Relative on purpose: 0.2em at the 10pt size must come out as 2pt below.
    thick.thickness = layout::Length::from_em(layout::Em(0.2));
    e.stroke = text::deco::SmartStroke::custom(thick);
    e.offset = text::deco::SmartLength::custom(layout::Length::from_em(layout::Em(0.5)));
    e.body = body();
    // The element is passed as an lvalue and stays usable, so the second half of the test can
    // change its stroke and show it again.
    auto shown = text::deco::underline_show(fnd::content::content_new(e), engine, chain);
    ASSERT_TRUE(shown.is_ok());
    const auto& list = shown_value<text::Decorations>(shown.value(), text::TextElem::kDecorations);
    ASSERT_EQ(list.size(), 1u);
    // std::get throws on another alternative, so this also checks that the decoration is an
    // underline.
    const auto& line = std::get<text::UnderlineLine>(list[0].line);
    // The element's own stroke has no paint, so this one can only come from the chain.
    EXPECT_TRUE(line.stroke.paint.has_value());
    EXPECT_EQ(line.stroke.thickness->abs, layout::Abs::pt(2));
    EXPECT_EQ(line.offset, std::optional(layout::Abs::pt(5)));
    // Neither the element nor the chain sets these two, so they show the defaults.
    EXPECT_TRUE(line.evade);
    EXPECT_FALSE(line.background);

    // An explicit auto hides the set rule's stroke.
    e.stroke = text::deco::SmartStroke::auto_();
    auto automatic = text::deco::underline_show(fnd::content::content_new(e), engine, chain);
    const auto& auto_line = std::get<text::UnderlineLine>(
        shown_value<text::Decorations>(automatic.value(), text::TextElem::kDecorations)[0].line);
    EXPECT_FALSE(auto_line.stroke.paint.has_value());
}

TEST(TextShows, StrikeAndOverlineMakeTheirKinds) {
    morla_library::engine::Engine engine;
    const StyleChain empty;
    text::deco::StrikeElem s;
    s.body = body();
    // An absolute length needs no font size, so the empty chain is enough; the negative sign must
    // survive.
    s.extent = layout::Length::from_abs(layout::Abs::pt(-1));
    auto strike = text::deco::strike_show(fnd::content::content_new(s), engine, empty);
    const auto& d = shown_value<text::Decorations>(strike.value(), text::TextElem::kDecorations)[0];
    // The index is the alternative's position in the line variant, 1 for strike and 2 for
    // overline, so reordering the variant breaks these checks.
    EXPECT_EQ(d.line.index(), 1u);
    EXPECT_EQ(d.extent, layout::Abs::pt(-1));
    text::deco::OverlineElem o;
    o.body = body();
    auto over = text::deco::overline_show(fnd::content::content_new(o), engine, empty);
    EXPECT_EQ(shown_value<text::Decorations>(over.value(), text::TextElem::kDecorations)[0].line.index(), 2u);
}

TEST(TextShows, HighlightDefaultsAndPerSideBorders) {
    morla_library::engine::Engine engine;
    const StyleChain empty;
    text::HighlightElem h;
    h.body = body();
    auto shown = text::highlight_show(fnd::content::content_new(h), engine, empty);
    const auto& d = shown_value<text::Decorations>(shown.value(), text::TextElem::kDecorations)[0];
    const auto& line = std::get<text::HighlightLine>(d.line);
    ASSERT_TRUE(line.fill.has_value());
    EXPECT_TRUE(visualize::paint_eq(*line.fill, text::highlight_default_fill()));
    EXPECT_FALSE(line.stroke.top.has_value());
    EXPECT_EQ(line.top_edge, text::TopEdge(fnd::cast::TopEdgeMetric::Ascender));
    EXPECT_EQ(line.bottom_edge, text::BottomEdge(fnd::enums::BottomEdgeMetric::Descender));

    // A set rule's top border and the element's bottom border both count.
    visualize::Stroke blue;
    // Only the thickness is given, which leaves the cap and the other parts to be filled in.
    blue.thickness = layout::Length::from_abs(layout::Abs::pt(2));
    text::StrokeSides top;
    top.top = layout::SharedStrokeSide(layout::SharedStroke(blue));
    const Styles outer = one(fnd::element::property<text::HighlightElem, 1>(top));
    const StyleChain chain(outer, nullptr);
    text::StrokeSides bottom;
    bottom.bottom = layout::SharedStrokeSide(layout::SharedStroke(blue));
    h.stroke = bottom;
    // An empty paint assigned to the field counts as a set value meaning no fill. Left unset, the
    // field would give the default fill, as in the first half.
    h.fill = std::optional<visualize::Paint>();
    auto bordered = text::highlight_show(fnd::content::content_new(h), engine, chain);
    const auto& b = std::get<text::HighlightLine>(
        shown_value<text::Decorations>(bordered.value(), text::TextElem::kDecorations)[0].line);
    EXPECT_FALSE(b.fill.has_value());
    ASSERT_TRUE(b.stroke.top.has_value());
    ASSERT_TRUE(b.stroke.bottom.has_value());
    // Neither source names the left side, so folding must leave it without a border.
    EXPECT_FALSE(b.stroke.left.has_value());
    // Missing parts of a border come from the default line.
    EXPECT_EQ(b.stroke.top->cap, visualize::LineCap::Butt);
}

TEST(TextShows, ShiftSettingsInEmOfTheCurrentSize) {
    const Styles sized = size_10pt();
    const StyleChain chain(sized, nullptr);
    using text::SmartLength;
    using text::SmartTextSize;
    // The sign flips on the way in: a shift of -0.4em is stored as 0.4. The size keeps its sign.
    const text::ShiftSettings sup = text::shift_settings(
        false, SmartLength::custom(layout::Length::from_em(layout::Em(-0.4))),
        SmartTextSize::custom(layout::Length::from_em(layout::Em(0.6))), text::ShiftKind::Super, chain);
    EXPECT_DOUBLE_EQ(sup.shift.get(), 0.4);
    EXPECT_DOUBLE_EQ(sup.size.get(), 0.6);
    EXPECT_FALSE(sup.typographic);
    // An absolute shift is divided by the current size and negated: 2pt at 10pt gives -0.2em. The
    // unset size stays auto.
    const text::ShiftSettings sub =
        text::shift_settings(true, SmartLength::custom(layout::Length::from_abs(layout::Abs::pt(2))),
                             SmartTextSize(), text::ShiftKind::Sub, chain);
    EXPECT_DOUBLE_EQ(sub.shift.get(), -0.2);
    EXPECT_TRUE(sub.size.is_auto());

    morla_library::engine::Engine engine;
    text::SubElem e;
    e.body = body();
    auto shown = text::sub_show(fnd::content::content_new(e), engine, chain);
    // With no shift set on the element or in the chain, the show rule passes on auto rather than a
    // number.
    const auto& s = shown_value<text::ShiftSettings>(shown.value(), text::TextElem::kShift);
    EXPECT_TRUE(s.shift.is_auto());
    EXPECT_EQ(s.kind, text::ShiftKind::Sub);
}

TEST(TextShows, SmallcapsFromTheChain) {
    morla_library::engine::Engine engine;
    const Styles all = one(fnd::element::property<text::SmallcapsElem, 0>(true));
    const StyleChain chain(all, nullptr);
    // The element leaves its own setting unset, so the chain decides: true gives All, and the
    // empty chain further down gives Minuscules.
    text::SmallcapsElem e;
    e.body = body();
    auto shown = text::smallcaps_show(fnd::content::content_new(e), engine, chain);
    EXPECT_EQ(shown_value<text::Smallcaps>(shown.value(), text::TextElem::kSmallcaps), text::Smallcaps::All);
    auto plain = text::smallcaps_show(fnd::content::content_new(e), engine, StyleChain());
    EXPECT_EQ(shown_value<text::Smallcaps>(plain.value(), text::TextElem::kSmallcaps),
              text::Smallcaps::Minuscules);
}

TEST(DashCasts, LengthsDotsAndTheFirstError) {
    // Entries keep their order, and each is either the string "dot" or a length.
    auto ok = text::dash_array_from_value(
        native_test::Arr({S("dot"), Value::from_length(layout::Length::from_abs(layout::Abs::pt(2)))}));
    ASSERT_TRUE(ok.is_ok());
    ASSERT_EQ(ok.value().size(), 2u);
    EXPECT_TRUE(ok.value()[0].is_dot);
    EXPECT_EQ(ok.value()[1].length.abs, layout::Abs::pt(2));
    // Being a string is not enough: any text but "dot" fails, and the message names both accepted
    // forms.
    auto bad = text::dash_array_from_value(native_test::Arr({S("dash")}));
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message().view(), "expected \"dot\" or length");
    // The container is checked before its entries: the value "dot" would be valid inside an array,
    // yet the error is about the dictionary.
    auto not_array = text::dash_array_from_value(native_test::Dict({{"a", S("dot")}}));
    EXPECT_EQ(not_array.error().message().view(), "expected array, found dictionary");
}

}  // namespace
