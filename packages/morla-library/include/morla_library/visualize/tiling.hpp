#pragma once
// Tiling: a paint made of one laid-out tile repeated in a grid over the
// painted area. A shared, immutable record: the tile's frame, its size, the
// spacing between tiles, the offset of the grid and the placement. Functions
// live in the inline namespace `tiling`.
#include <atomic>
#include <optional>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/geometry.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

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

class Tiling {
public:
    explicit Tiling(morla_utils::Arc<TilingData> data) noexcept : data_(std::move(data)) {}
    const TilingData& data() const noexcept { return *data_; }
    const morla_utils::Arc<TilingData>& shared() const noexcept { return data_; }

private:
    morla_utils::Arc<TilingData> data_;
};

static_assert(sizeof(Tiling) == 8 && alignof(Tiling) <= 8);

inline namespace tiling {

// A size, spacing or offset argument with the span of its value.
template <class T>
struct SpannedPair {
    layout::Axes<T> v;
    morla_syntax::Span span;
};

// The constructor's body: checks the lengths, lays the body out as one
// frame (only the default styles apply to it) and resolves the offset.
diag::SourceResult<Tiling> tiling_new(engine::Engine& engine, morla_syntax::Span span,
                                      const std::optional<SpannedPair<layout::Length>>& size,
                                      const SpannedPair<layout::Length>& spacing,
                                      const SpannedPair<layout::Rel>& offset,
                                      std::optional<RelativeTo> relative,
                                      const foundations::content::Content& body);
// A copy placed relative to the given box (changed in place when unshared).
Tiling tiling_with_relative(Tiling t, RelativeTo relative);
// An array of exactly two lengths (a tiling's size and spacing).
diag::HintedResult<layout::Axes<layout::Length>> length_pair_from_value(foundations::Value v);

bool tiling_eq(const Tiling& a, const Tiling& b);
void tiling_hash(const Tiling& t, morla_utils::Hasher& h);
// "tiling((w, h), spacing: (x, y), offset: (x, y), ..)".
morla_utils::CompactStr tiling_repr(const Tiling& t);

extern const foundations::native::NativeFuncRecord kTilingConstruct;
const foundations::native::NativeFuncRecord* tiling_constructor() noexcept;

}  // namespace tiling

}  // namespace morla_library::visualize
