#pragma once
// The record a tiling shares: its tile's frame and placement. Apart from
// tiling.hpp so that what passes tilings around does not include frames.
#include <atomic>
#include <cstdint>
#include <optional>

#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/tiling.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::visualize {

struct TilingData : morla_utils::RefCounted {
    layout::frame::Frame frame;
    layout::Size size;
    layout::Axes<layout::Abs> spacing;
    layout::Axes<layout::Abs> offset;
    std::optional<RelativeTo> relative;  // unset: self on shapes, parent on text

    TilingData() = default;
    TilingData(const TilingData& o)
        : RefCounted(),
          frame(o.frame),
          size(o.size),
          spacing(o.spacing),
          offset(o.offset),
          relative(o.relative) {}

    // The frame's hash, computed on first use.
    morla_utils::Hash128 frame_hash() const noexcept;

private:
    mutable std::atomic<bool> hashed_{false};
    mutable std::atomic<std::uint64_t> hash_lo_{0}, hash_hi_{0};
};

}  // namespace morla_library::visualize
