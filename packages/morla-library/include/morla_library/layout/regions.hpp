#pragma once
// Regions: the space a layouter may fill, the current region followed by
// the heights of further ones (next columns, next pages); a fragment is the
// answer, one frame per region used.
#include <optional>
#include <span>
#include <vector>

#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/layout/frame.hpp"

namespace morla_library::layout {

struct Region {
    Size size;
    // Per axis, whether the result must fill the size.
    Axes<bool> expand{false, false};
};

struct Regions {
    // What is still available in the current region.
    Size size;
    // The current region's height when it became current.
    Abs full;
    // The heights of the regions that follow, borrowed from the caller.
    std::span<const Abs> backlog;
    // A final height that repeats without end once the backlog is used.
    std::optional<Abs> last;
    Axes<bool> expand{false, false};

    // One region only: no backlog, no last height.
    static Regions one(const Region& r) noexcept { return {r.size, r.size.y, {}, std::nullopt, r.expand}; }

    // Whether a further region follows the current one.
    bool can_advance() const;
    // Moves on to the next region; nothing changes when there is none.
    void next() noexcept;
};

using Fragment = std::vector<frame::Frame>;

// The only frame of a fragment laid out into one region.
frame::Frame fragment_into_single_frame(Fragment fragment);

}  // namespace morla_library::layout
