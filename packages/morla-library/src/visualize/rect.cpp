// The closed shapes with optional content: their folds and the constructs
// that turn a square's size and a circle's radius into width and height.
#include "morla_library/visualize/rect.hpp"

#include "morla_library/foundations/func/args_ops.hpp"

// Registers the four shape elements and supplies their folds, default inset and argument reading.
// Square and circle share two templates, `construct_sided` for building an element and
// `set_rule_sided` for a set rule. Both first read the size or radius into a `SidePair`, then fill
// width and height from it or from their own arguments, and then read the remaining fields. They
// address fields by index, so width must stay field 1, height field 2, and the others from 3 on in
// `kFields`.
MORLA_DEFINE_ELEMENT(morla_library::visualize::shapes::RectElem)
MORLA_DEFINE_ELEMENT(morla_library::visualize::shapes::SquareElem)
MORLA_DEFINE_ELEMENT(morla_library::visualize::shapes::EllipseElem)
MORLA_DEFINE_ELEMENT(morla_library::visualize::shapes::CircleElem)

namespace morla_library::visualize::shapes {

namespace detail = foundations::element::detail;
using layout::Length;

// Folding happens only when both sides are custom. An inner `auto` stays `auto` and does not take
// over the outer strokes.
SmartStrokeSides fold_smart_stroke_sides(SmartStrokeSides inner, const SmartStrokeSides& outer) {
    if (inner.is_auto() || outer.is_auto()) return inner;
    return SmartStrokeSides::custom(layout::fold_stroke_sides(std::move(inner.get()), outer.get()));
}

SmartOptionalStroke fold_smart_optional_stroke(SmartOptionalStroke inner, const SmartOptionalStroke& outer) {
    if (inner.is_auto() || outer.is_auto()) return inner;
    const std::optional<Stroke>& o = outer.get();
    std::optional<Stroke> i = std::move(inner.get());
    // An inner `none` stays none even when the outer setting has a stroke, and an inner stroke
    // stands alone when the outer is `none`. Only two actual strokes are folded.
    if (!i || !o) return SmartOptionalStroke::custom(std::move(i));
    return SmartOptionalStroke::custom(std::optional<Stroke>(stroke_fold(std::move(*i), *o)));
}

RelSides default_shape_inset() {
    const std::optional<Rel> five = Rel::from_length(Length::from_abs(layout::Abs::pt(5.0)));
    return RelSides{five, five, five, five};
}

namespace {

// The indices from 3 to N - 1: the fields after width and height.
template <std::size_t N, std::size_t... Is>
constexpr auto after_sides(std::index_sequence<Is...>) {
    return std::index_sequence<(Is + 3)...>{};
}
template <std::size_t N>
constexpr auto fields_after_sides() {
    // With six fields, the sequence 0, 1, 2 is shifted to 3, 4, 5. `N` must be at least 3, since
    // the subtraction is unsigned and would wrap around.
    return after_sides<N>(std::make_index_sequence<N - 3>{});
}

template <class E, std::size_t... Is>
diag::SourceResult<void> construct_fields(E& e, args::Args& a, std::index_sequence<Is...>) {
    // The fold below runs in index order and stops at the first failure, leaving that error in
    // `r`; with no fields, `r` stays a success.
    diag::SourceResult<void> r{};
    (void)((r = detail::construct_field<E, Is>(e, a), r.is_ok()) && ...);
    return r;
}

template <class E, std::size_t... Is>
diag::SourceResult<void> set_fields(Styles& out, args::Args& a, std::index_sequence<Is...>) {
    diag::SourceResult<void> r{};
    (void)((r = detail::set_rule_field<E, Is>(out, a), r.is_ok()) && ...);
    return r;
}

// What a square's size or a circle's radius gives its width and height:
// nothing (the parameter was not given), auto, or the same length twice.
struct SidePair {
    // Kept apart from `length`, because a missing parameter leaves width and height to their own
    // arguments, while an explicit `auto` sets both to auto.
    bool given = false;
    std::optional<Length> length;  // none: auto
};

// Both parts are doubled, so a radius of 2pt + 1em gives sides of 4pt + 2em.
Length doubled(const Length& l) { return Length{l.abs * 2.0, l.em * 2.0}; }

template <class E>
diag::SourceResult<SidePair> take_side_pair(args::Args& a, std::string_view name, bool double_it) {
    MORLA_TRY_ASSIGN(auto v, args::take_named<args::SmartLengthCast>(a, name));
    if (!v) return SidePair{};
    if (v->is_auto()) return SidePair{true, std::nullopt};
    const Length l = v->get();
    return SidePair{true, double_it ? doubled(l) : l};
}

// The square and the circle read the same way apart from the parameter's
// name and whether it is doubled.
template <class E>
diag::SourceResult<Content> construct_sided(args::Args& a, std::string_view name, bool double_it) {
    E e;
    MORLA_TRY_ASSIGN(SidePair p, take_side_pair<E>(a, name, double_it));
    // Width and height are read only when the size or radius is missing. Otherwise such arguments
    // are left unread in `a`.
    if (!p.given) {
        MORLA_TRY(construct_fields<E>(e, a, std::index_sequence<1, 2>{}));
    } else if (!p.length) {
        e.width = Smart<Rel>::auto_();
        e.height = Sizing::auto_();
    } else {
        // For a circle, the length is already the diameter: a radius of 10pt makes both width and
        // height 20pt.
        e.width = Smart<Rel>::custom(Rel::from_length(*p.length));
        e.height = Sizing::rel(Rel::from_length(*p.length));
    }
    constexpr std::size_t n = std::tuple_size_v<decltype(E::kFields)>;
    MORLA_TRY(construct_fields<E>(e, a, fields_after_sides<n>()));
    return foundations::content::content_new(std::move(e));
}

template <class E>
diag::SourceResult<Styles> set_rule_sided(args::Args& a, std::string_view name, bool double_it) {
    Styles out;
    MORLA_TRY_ASSIGN(SidePair p, take_side_pair<E>(a, name, double_it));
    // Follows the same three cases as `construct_sided`, but pushes properties onto styles instead
    // of filling an element. Keep the two in step, or a set rule and a direct call would treat the
    // same arguments differently.
    if (!p.given) {
        MORLA_TRY(set_fields<E>(out, a, std::index_sequence<1, 2>{}));
    } else if (!p.length) {
        out.push(el::property<E, 1>(Smart<Rel>::auto_()));
        out.push(el::property<E, 2>(Sizing::auto_()));
    } else {
        out.push(el::property<E, 1>(Smart<Rel>::custom(Rel::from_length(*p.length))));
        out.push(el::property<E, 2>(Sizing::rel(Rel::from_length(*p.length))));
    }
    constexpr std::size_t n = std::tuple_size_v<decltype(E::kFields)>;
    MORLA_TRY(set_fields<E>(out, a, fields_after_sides<n>()));
    return out;
}

}  // namespace

diag::SourceResult<Content> SquareElem::construct(engine::Engine&, args::Args& a) {
    return construct_sided<SquareElem>(a, "size", false);
}
diag::SourceResult<Styles> SquareElem::set_rule(engine::Engine&, args::Args& a) {
    return set_rule_sided<SquareElem>(a, "size", false);
}
diag::SourceResult<Content> CircleElem::construct(engine::Engine&, args::Args& a) {
    return construct_sided<CircleElem>(a, "radius", true);
}
diag::SourceResult<Styles> CircleElem::set_rule(engine::Engine&, args::Args& a) {
    return set_rule_sided<CircleElem>(a, "radius", true);
}

}  // namespace morla_library::visualize::shapes
