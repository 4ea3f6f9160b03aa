// Advancing through regions.
#include "morla_library/layout/regions.hpp"

#include <cmath>

#include "morla_utils/panic.hpp"

namespace morla_library::layout {

// Tells whether moving to another region can help, and does the move. Heights come from the
// backlog first and then from last, which repeats without end; a last equal to the current height
// therefore counts as no progress.
bool Regions::can_advance() const {
    if (!backlog.empty()) return true;
    if (!last) return false;
    if (std::isnan(last->to_raw()) || std::isnan(size.y.to_raw())) morla_utils::panic("float is NaN");
    return *last != size.y;
}

// With backlog 5, 7 and last 9 the heights run 5, 7, 9, 9. With neither, nothing changes.
void Regions::next() noexcept {
    std::optional<Abs> height;
    if (!backlog.empty()) {
        height = backlog.front();
        backlog = backlog.subspan(1);
    } else if (last) {
        height = last;
    }
    if (height) {
        size.y = *height;
        full = *height;
    }
}

frame::Frame fragment_into_single_frame(Fragment fragment) {
    if (fragment.size() != 1) morla_utils::panic("expected exactly one frame");
    return std::move(fragment.front());
}

}  // namespace morla_library::layout
