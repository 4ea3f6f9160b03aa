#pragma once
// Stroke: how to draw a line. Every part may be unset (the default applies
// when drawing). Carried in values as a Dynamic.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/dynamic.hpp"
#include "morla_library/foundations/field_value.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_library/visualize/color.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/tiling.hpp"

namespace morla_library::visualize {

// What fills a shape or draws a line.
using Paint = std::variant<Color, Gradient, Tiling>;

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

// One item of a dash array: a length, or a dot (a zero-length dash).
struct DashItem {
    bool is_dot = false;
    layout::Length length;
};

struct DashPattern {
    std::vector<DashItem> array;
    layout::Length phase;
};

struct Stroke {
    std::optional<Paint> paint;
    std::optional<layout::Length> thickness;
    std::optional<LineCap> cap;
    std::optional<LineJoin> join;
    // Outer: whether set; inner: none means no dashing.
    std::optional<std::optional<DashPattern>> dash;
    std::optional<layout::Scalar> miter_limit;
};

std::string_view line_cap_name(LineCap cap) noexcept;     // "butt", "round", "square"
std::string_view line_join_name(LineJoin join) noexcept;  // "miter", "round", "bevel"

bool paint_eq(const Paint& a, const Paint& b);
void paint_hash(const Paint& p, morla_utils::Hasher& h);
morla_utils::CompactStr paint_repr(const Paint& p);
// A paint as a value (colour, gradient or tiling).
foundations::Value paint_to_value(const Paint& p);

bool stroke_eq(const Stroke& a, const Stroke& b);
// Every part the inner stroke leaves unset comes from the outer one (a dash
// of none counts as set).
Stroke stroke_fold(Stroke inner, const Stroke& outer);
void stroke_hash(const Stroke& s, morla_utils::Hasher& h);

}  // namespace morla_library::visualize

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<visualize::Paint> {
    static Value into_value(const visualize::Paint& p) { return visualize::paint_to_value(p); }
    static bool equals(const visualize::Paint& a, const visualize::Paint& b) {
        return visualize::paint_eq(a, b);
    }
    static void hash(const visualize::Paint& p, morla_utils::Hasher& h) { visualize::paint_hash(p, h); }
};

template <>
struct FieldValue<visualize::Stroke> {
    static Value into_value(const visualize::Stroke& s);
    static bool equals(const visualize::Stroke& a, const visualize::Stroke& b) {
        return visualize::stroke_eq(a, b);
    }
    static void hash(const visualize::Stroke& s, morla_utils::Hasher& h) { visualize::stroke_hash(s, h); }
};

}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::dynamic {
template <>
struct DynamicTraits<visualize::Stroke> {
    static constexpr std::string_view kTypeName = "morla_library::visualize::Stroke";
    static const ty::TypeRecord& type();
    static morla_utils::CompactStr repr(const visualize::Stroke& s);
    static bool equals(const visualize::Stroke& a, const visualize::Stroke& b) {
        return visualize::stroke_eq(a, b);
    }
    static void hash(const visualize::Stroke& s, morla_utils::Hasher& h) { visualize::stroke_hash(s, h); }
};
}  // namespace morla_library::foundations::dynamic
