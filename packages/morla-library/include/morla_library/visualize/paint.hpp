#pragma once
// Paint: what a fill or a line is painted with, a colour, a gradient or a
// tiling; its casts, the placement setting of gradients and tilings, and the
// form a paint takes on text. Functions live in the inline namespace `paint`.
#include <optional>
#include <variant>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/tiling.hpp"

namespace morla_library::visualize {

using Paint = std::variant<Color, Gradient, Tiling>;

inline namespace paint {

bool paint_eq(const Paint& a, const Paint& b);
bool optional_paint_eq(const std::optional<Paint>& a, const std::optional<Paint>& b);
void paint_hash(const Paint& p, morla_utils::Hasher& h);
// The language text of a paint.
morla_utils::CompactStr paint_repr(const Paint& p);
inline morla_utils::CompactStr visual_value_repr(const Paint& p) { return paint_repr(p); }
// A paint as a value (colour, gradient or tiling).
foundations::Value paint_to_value(const Paint& p);

// A colour, gradient or tiling; the optional form also takes none, the smart
// form auto.
diag::HintedResult<Paint> paint_from_value(foundations::Value v);
diag::HintedResult<std::optional<Paint>> optional_paint_from_value(foundations::Value v);
diag::HintedResult<std::optional<Paint>> smart_paint_from_value(foundations::Value v);
bool is_paint_value(const foundations::Value& v) noexcept;

// The paint as text draws it: a gradient or tiling relative to the parent.
Paint paint_as_text_fill(Paint p);
// A text fill may not be a gradient or tiling relative to "self".
diag::HintedResult<void> text_fill_check(const Paint& p);

}  // namespace paint

}  // namespace morla_library::visualize
