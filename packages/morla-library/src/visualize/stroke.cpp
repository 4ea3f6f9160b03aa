// Strokes and paints.
#include "morla_library/visualize/stroke.hpp"

#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::visualize {

std::string_view line_cap_name(LineCap cap) noexcept {
    switch (cap) {
        case LineCap::Butt:
            return "butt";
        case LineCap::Round:
            return "round";
        case LineCap::Square:
            return "square";
    }
    return "butt";
}

std::string_view line_join_name(LineJoin join) noexcept {
    switch (join) {
        case LineJoin::Miter:
            return "miter";
        case LineJoin::Round:
            return "round";
        case LineJoin::Bevel:
            return "bevel";
    }
    return "miter";
}

bool paint_eq(const Paint& a, const Paint& b) {
    if (a.index() != b.index()) return false;
    if (auto* c = std::get_if<Color>(&a)) return color_eq(*c, std::get<Color>(b));
    if (auto* g = std::get_if<Gradient>(&a)) return gradient_eq(*g, std::get<Gradient>(b));
    return tiling_eq(std::get<Tiling>(a), std::get<Tiling>(b));
}

void paint_hash(const Paint& p, morla_utils::Hasher& h) {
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

foundations::Value paint_to_value(const Paint& p) {
    if (auto* c = std::get_if<Color>(&p)) return foundations::Value::from_color(*c);
    if (auto* g = std::get_if<Gradient>(&p)) return foundations::Value::from_gradient(*g);
    return foundations::Value::from_tiling(std::get<Tiling>(p));
}

namespace {

bool dash_eq(const DashPattern& a, const DashPattern& b) {
    if (a.array.size() != b.array.size() || !(a.phase == b.phase)) return false;
    for (std::size_t i = 0; i < a.array.size(); ++i) {
        if (a.array[i].is_dot != b.array[i].is_dot) return false;
        if (!a.array[i].is_dot && !(a.array[i].length == b.array[i].length)) return false;
    }
    return true;
}

}  // namespace

bool stroke_eq(const Stroke& a, const Stroke& b) {
    if (a.paint.has_value() != b.paint.has_value() || (a.paint && !paint_eq(*a.paint, *b.paint)))
        return false;
    if (a.dash.has_value() != b.dash.has_value()) return false;
    if (a.dash) {
        if (a.dash->has_value() != b.dash->has_value()) return false;
        if (a.dash->has_value() && !dash_eq(**a.dash, **b.dash)) return false;
    }
    return a.thickness == b.thickness && a.cap == b.cap && a.join == b.join && a.miter_limit == b.miter_limit;
}

Stroke stroke_fold(Stroke inner, const Stroke& outer) {
    if (!inner.paint) inner.paint = outer.paint;
    if (!inner.thickness) inner.thickness = outer.thickness;
    if (!inner.cap) inner.cap = outer.cap;
    if (!inner.join) inner.join = outer.join;
    if (!inner.dash) inner.dash = outer.dash;
    if (!inner.miter_limit) inner.miter_limit = outer.miter_limit;
    return inner;
}

void stroke_hash(const Stroke& s, morla_utils::Hasher& h) {
    h.write_usize(s.paint ? 1 : 0);
    if (s.paint) paint_hash(*s.paint, h);
    h.write_usize(s.thickness ? 1 : 0);
    if (s.thickness) s.thickness->hash_into(h);
    h.write_usize(s.cap ? 1 : 0);
    if (s.cap) h.write_u8(static_cast<std::uint8_t>(*s.cap));
    h.write_usize(s.join ? 1 : 0);
    if (s.join) h.write_u8(static_cast<std::uint8_t>(*s.join));
    h.write_usize(s.dash ? (s.dash->has_value() ? 2 : 1) : 0);
    if (s.dash && s.dash->has_value()) {
        const DashPattern& d = **s.dash;
        h.write_usize(d.array.size());
        for (const DashItem& item : d.array) {
            h.write_bool(item.is_dot);
            if (!item.is_dot) item.length.hash_into(h);
        }
        d.phase.hash_into(h);
    }
    h.write_usize(s.miter_limit ? 1 : 0);
    if (s.miter_limit) s.miter_limit->hash_into(h);
}

}  // namespace morla_library::visualize

namespace morla_library::foundations::dynamic {

const ty::TypeRecord& DynamicTraits<visualize::Stroke>::type() { return ty::kStrokeType; }

morla_utils::CompactStr DynamicTraits<visualize::Stroke>::repr(const visualize::Stroke& s) {
    return morla_utils::CompactStr(repr::stroke_repr(s));
}

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::field_value {

Value FieldValue<visualize::Stroke>::into_value(const visualize::Stroke& s) {
    return Value::from_dynamic(dynamic::Dynamic::make(s));
}

}  // namespace morla_library::foundations::field_value
