// The line element's record and setting its stroke.
#include "morla_library/visualize/line.hpp"

#include "morla_utils/panic.hpp"

MORLA_DEFINE_ELEMENT(morla_library::visualize::LineElem)

namespace morla_library::visualize {

Content line_with_stroke(Content line, Stroke stroke) {
    if (!line.is<LineElem>()) morla_utils::panic("line_with_stroke given another element");
    line.as_mut<LineElem>().stroke = std::move(stroke);
    return line;
}

}  // namespace morla_library::visualize
