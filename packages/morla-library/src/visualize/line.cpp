// The line element's record, the casts of its points, and setting its stroke.
#include "morla_library/visualize/line.hpp"

#include "morla_library/layout/sides.hpp"
#include "morla_utils/panic.hpp"

MORLA_DEFINE_ELEMENT(morla_library::visualize::LineElem)

namespace morla_library::visualize {

namespace fnd = foundations;
namespace ty = fnd::ty;

diag::HintedResult<RelPoint> PointCast::cast(Value&& v) { return layout::axes_rel_from_value(std::move(v)); }

fnd::cast::AcceptedTypes PointCast::input() { return fnd::cast::AcceptedTypes::of_type(ty::kArrayType); }

diag::HintedResult<std::optional<RelPoint>> optional_point_from_value(Value v) {
    if (v.is_none()) return std::optional<RelPoint>();
    if (!v.is(fnd::ValueKind::Array))
        return morla_utils::err(fnd::cast::expected_found_error(OptionalPointCast::input(), v));
    MORLA_TRY_ASSIGN(RelPoint p, layout::axes_rel_from_value(std::move(v)));
    return std::optional<RelPoint>(p);
}

fnd::cast::AcceptedTypes OptionalPointCast::input() {
    return fnd::cast::accepted_types_of({&ty::kArrayType, &ty::kNoneType});
}

Content line_with_stroke(Content line, Stroke stroke) {
    if (!line.is<LineElem>()) morla_utils::panic("line_with_stroke given another element");
    line.as_mut<LineElem>().stroke = std::move(stroke);
    return line;
}

}  // namespace morla_library::visualize
