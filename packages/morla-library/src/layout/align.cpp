// Alignment names and representation.
#include "morla_library/layout/align.hpp"

#include <string>

#include "morla_library/foundations/ty.hpp"
#include "morla_library/foundations/value.hpp"

namespace morla_library::layout {

// Finds the alignment held in a dynamic value and turns alignments into text. The lookup gives
// null for values of other kinds, so callers can use it as a test. The repr joins the names of the
// axes that are set, taken from the two name functions.
const Alignment* alignment_of_value(const foundations::Value& v) noexcept {
    return v.is(foundations::ValueKind::Dyn) ? v.as_dynamic().downcast<Alignment>() : nullptr;
}

std::string_view h_alignment_name(HAlignment h) noexcept {
    switch (h) {
        case HAlignment::Start:
            return "start";
        case HAlignment::Left:
            return "left";
        case HAlignment::Center:
            return "center";
        case HAlignment::Right:
            return "right";
        case HAlignment::End:
            return "end";
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return "start";
}

std::string_view v_alignment_name(VAlignment v) noexcept {
    switch (v) {
        case VAlignment::Top:
            return "top";
        case VAlignment::Horizon:
            return "horizon";
        case VAlignment::Bottom:
            return "bottom";
    }
    return "top";
}

}  // namespace morla_library::layout

namespace morla_library::foundations::dynamic {

const ty::TypeRecord& DynamicTraits<layout::Alignment>::type() { return ty::kAlignmentType; }

morla_utils::CompactStr DynamicTraits<layout::Alignment>::repr(const layout::Alignment& a) {
    auto x = a.x();
    auto y = a.y();
    // With both axes set the horizontal name comes first, as in "left + horizon".
    if (x && y) {
        std::string out(layout::h_alignment_name(*x));
        out += " + ";
        out += layout::v_alignment_name(*y);
        return morla_utils::CompactStr(out);
    }
    if (x) return morla_utils::CompactStr(layout::h_alignment_name(*x));
    // Reads the vertical part unchecked, relying on an alignment to have at least one axis set.
    return morla_utils::CompactStr(layout::v_alignment_name(*y));
}

}  // namespace morla_library::foundations::dynamic
