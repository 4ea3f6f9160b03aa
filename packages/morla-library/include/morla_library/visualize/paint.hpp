#pragma once
// Paint: what a fill or a line is painted with, a colour, a gradient or a
// tiling; its casts, the placement setting of gradients and tilings, and the
// form a paint takes on text. Functions live in the inline namespace `paint`.
#include <optional>
#include <variant>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_library/visualize/color.hpp"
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

struct PaintCast {
    using Output = Paint;
    static diag::HintedResult<Paint> cast(foundations::Value&& v) { return paint_from_value(std::move(v)); }
    static bool admits(const foundations::Value& v) noexcept { return is_paint_value(v); }
    static foundations::cast::AcceptedTypes input();
};

// "self", "parent" or auto (none).
diag::HintedResult<std::optional<RelativeTo>> smart_relative_from_value(foundations::Value v);
foundations::cast::AcceptedTypes relative_types();
struct SmartRelativeCast {
    using Output = std::optional<RelativeTo>;
    static diag::HintedResult<Output> cast(foundations::Value&& v) {
        return smart_relative_from_value(std::move(v));
    }
    static foundations::cast::AcceptedTypes input() { return relative_types(); }
};

// The paint as text draws it: a gradient or tiling relative to the parent.
Paint paint_as_text_fill(Paint p);
// A text fill may not be a gradient or tiling relative to "self".
diag::HintedResult<void> text_fill_check(const Paint& p);
struct TextFillCast {
    using Output = Paint;
    static diag::HintedResult<Paint> cast(foundations::Value&& v);
    static bool admits(const foundations::Value& v) noexcept { return is_paint_value(v); }
    static foundations::cast::AcceptedTypes input() { return PaintCast::input(); }
};

}  // namespace paint

}  // namespace morla_library::visualize
