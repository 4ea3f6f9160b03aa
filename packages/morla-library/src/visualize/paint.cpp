// Paints: equality, hashing, text and value forms, their casts, the
// placement setting, and the form a paint takes on text.
#include "morla_library/visualize/paint.hpp"

#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/visualize/tiling_data.hpp"

namespace morla_library::visualize {

// Gives the three kinds of paint, color, gradient and tiling, one set of operations by passing
// each on to the function of the kind held. `Paint` is a variant, and the functions test for
// color, then gradient, and take what is left as a tiling, so a further kind would need a branch
// in each. Values enter through the `*_from_value` casts, which check with `is_paint_value` before
// `paint_of` unwraps them, and leave through `paint_to_value`.
inline namespace paint {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace cast = fnd::cast;
using fnd::Value;
using fnd::ValueKind;
using morla_utils::err;

// Call only after `is_paint_value` has held: every kind other than color and gradient is treated
// as a tiling here.
Paint paint_of(Value& v) {
    switch (v.kind()) {
        case ValueKind::Color:
            return v.as_color();
        case ValueKind::Gradient:
            return as_gradient(v);
        default:
            return as_tiling(v);
    }
}

// Lists the types named in a cast's error; `extra` is the one further type that cast accepts, or
// null.
cast::AcceptedTypes paints_and(const ty::TypeRecord* extra) {
    if (!extra) return cast::accepted_types_of({&ty::kColorType, &ty::kGradientType, &ty::kTilingType});
    return cast::accepted_types_of({&ty::kColorType, &ty::kGradientType, &ty::kTilingType, extra});
}

}  // namespace

bool paint_eq(const Paint& a, const Paint& b) {
    // Different kinds are never equal. This must come first, since `std::get` on `b` below would
    // throw if it held another kind.
    if (a.index() != b.index()) return false;
    if (auto* c = std::get_if<Color>(&a)) return color_eq(*c, std::get<Color>(b));
    if (auto* g = std::get_if<Gradient>(&a)) return gradient_eq(*g, std::get<Gradient>(b));
    return tiling_eq(std::get<Tiling>(a), std::get<Tiling>(b));
}

bool optional_paint_eq(const std::optional<Paint>& a, const std::optional<Paint>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both are present or both empty by now, so testing `a` is enough before dereferencing the
    // two.
    return !a || paint_eq(*a, *b);
}

void paint_hash(const Paint& p, morla_utils::Hasher& h) {
    // The kind goes in first, so that paints of different kinds don't collide just because their
    // contents hash the same way.
    h.write_variant(p.index());
    if (auto* c = std::get_if<Color>(&p)) return color_hash(*c, h);
    if (auto* g = std::get_if<Gradient>(&p)) return gradient_hash(*g, h);
    tiling_hash(std::get<Tiling>(p), h);
}

morla_utils::CompactStr paint_repr(const Paint& p) {
    if (auto* c = std::get_if<Color>(&p)) return color_repr(*c);
    if (auto* g = std::get_if<Gradient>(&p)) return gradient_repr(*g);
    return tiling_repr(std::get<Tiling>(p));
}

Value paint_to_value(const Paint& p) {
    if (auto* c = std::get_if<Color>(&p)) return Value::from_color(*c);
    if (auto* g = std::get_if<Gradient>(&p)) return from_gradient(*g);
    return from_tiling(std::get<Tiling>(p));
}

bool is_paint_value(const Value& v) noexcept {
    return v.is(ValueKind::Color) || v.is(ValueKind::Gradient) || v.is(ValueKind::Tiling);
}

diag::HintedResult<Paint> paint_from_value(Value v) {
    if (is_paint_value(v)) return paint_of(v);
    return err(cast::expected_found_error(paints_and(nullptr), v));
}

// An empty optional stands for `none`; `auto` is an error here. `smart_paint_from_value` is the
// reverse: empty stands for `auto`, and `none` is refused.
diag::HintedResult<std::optional<Paint>> optional_paint_from_value(Value v) {
    if (v.is_none()) return std::optional<Paint>();
    if (is_paint_value(v)) return std::optional<Paint>(paint_of(v));
    return err(cast::expected_found_error(paints_and(&ty::kNoneType), v));
}

diag::HintedResult<std::optional<Paint>> smart_paint_from_value(Value v) {
    if (v.is_auto()) return std::optional<Paint>();
    if (is_paint_value(v)) return std::optional<Paint>(paint_of(v));
    return err(cast::expected_found_error(paints_and(&ty::kAutoType), v));
}

// Forces gradients and tilings to be relative to the parent, whatever they were set to; a color
// has no such setting and passes unchanged.
Paint paint_as_text_fill(Paint p) {
    if (auto* g = std::get_if<Gradient>(&p)) return gradient_with_relative(std::move(*g), RelativeTo::Parent);
    if (auto* t = std::get_if<Tiling>(&p)) return tiling_with_relative(std::move(*t), RelativeTo::Parent);
    return p;
}

diag::HintedResult<void> text_fill_check(const Paint& p) {
    std::optional<RelativeTo> relative;
    if (auto* g = std::get_if<Gradient>(&p)) relative = g->relative();
    if (auto* t = std::get_if<Tiling>(&p)) relative = t->data().relative;
    // An empty optional also differs from `Self`, so colors pass, as does `Parent`. Only a
    // gradient or tiling whose placement is `Self` reaches the error.
    if (relative != RelativeTo::Self) return {};
    return err(diag::HintedString("gradients and tilings on text must be relative to the parent",
                                  {"make sure to set `relative: auto` on your text fill"}));
}

}  // namespace paint

}  // namespace morla_library::visualize
