// Hashing and the developer form of shapes.
#include "morla_library/visualize/shape.hpp"

#include <variant>

namespace morla_library::visualize::shape {


// Feeds shapes into a hasher and gives them a short text form. Shape::hash_into runs curve_hash on
// the geometry first, then writes the fill, fill rule and stroke. Counts, variant indices and
// presence flags go in ahead of the data they describe, which keeps an absent part distinct from a
// present one.
void curve_hash(const Curve& curve, morla_utils::Hasher& h) {
    h.write_usize(curve.items.size());
    for (const CurveItem& c : curve.items) {
        h.write_variant(c.index());
        std::visit(
            [&](const auto& seg) {
                using S = std::decay_t<decltype(seg)>;
                if constexpr (std::is_same_v<S, curve::Cubic>) {
                    seg.control_start.hash_into(h);
                    seg.control_end.hash_into(h);
                    seg.end.hash_into(h);
                } else if constexpr (!std::is_same_v<S, curve::Close>) {
                    // Close carries no point, so its variant index alone stands for it.
                    seg.point.hash_into(h);
                }
            },
            c);
    }
}

void Shape::hash_into(morla_utils::Hasher& h) const {
    curve_hash(geometry, h);
    h.write_usize(fill ? 1 : 0);
    if (fill) paint_hash(*fill, h);
    h.write_u8(static_cast<std::uint8_t>(fill_rule));
    h.write_usize(stroke ? 1 : 0);
    if (stroke) stroke->hash_into(h);
}

std::string shape_debug(const Shape& shape) {
    return "Shape(" + std::to_string(shape.geometry.items.size()) + " items)";
}

}  // namespace morla_library::visualize::shape
