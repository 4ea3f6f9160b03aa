#pragma once
// Tiling: a paint made of one laid-out tile repeated in a grid over the
// painted area. A shared, immutable record (tiling_data.hpp): the tile's
// frame, its size, the spacing between tiles, the offset of the grid and the
// placement. Functions live in the inline namespace `tiling`.
#include <concepts>
#include <optional>
#include <utility>

#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/value.hpp"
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

// The tile and its placement (tiling_data.hpp).
struct TilingData;

class Tiling {
public:
    // Only tiling_data.hpp knows the record (it holds the tile's frame), so
    // the copies and the destructor are out of line. The constructor is a
    // template so that asking whether a Tiling converts does not need the
    // record; its callers include tiling_data.hpp.
    template <class A>
    requires std::same_as<A, morla_utils::Arc<TilingData>>
    explicit Tiling(A data) noexcept : data_(data.release()) {}
    Tiling(const Tiling& o) noexcept;
    Tiling(Tiling&& o) noexcept : data_(std::exchange(o.data_, nullptr)) {}
    Tiling& operator=(const Tiling& o) noexcept;
    Tiling& operator=(Tiling&& o) noexcept;
    ~Tiling();

    const TilingData& data() const noexcept { return *data_; }
    // A new count on the record.
    morla_utils::Arc<TilingData> shared() const noexcept;
    bool is_unique() const noexcept;
    bool ptr_eq(const Tiling& o) const noexcept { return data_ == o.data_; }

private:
    TilingData* data_;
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
// A tiling as a value (its payload boxed), and the tiling of a value of that
// kind (the caller has checked the kind).
foundations::Value from_tiling(Tiling t);
inline const Tiling& as_tiling(const foundations::Value& v) noexcept {
    return *static_cast<const Tiling*>(v.as_dynamic().object());
}

extern const foundations::native::NativeFuncRecord kTilingConstruct;
const foundations::native::NativeFuncRecord* tiling_constructor() noexcept;

}  // namespace tiling

}  // namespace morla_library::visualize
