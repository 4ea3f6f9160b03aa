// Equality, hashing and the text of gradients and tilings.
#include "morla_library/visualize/gradient.hpp"

#include "morla_library/visualize/tiling.hpp"

namespace morla_library::visualize {

GradientData::~GradientData() = default;
TilingData::~TilingData() = default;

bool gradient_eq(const Gradient& a, const Gradient& b) {
    if (a.kind() != b.kind()) return false;
    if (a.shared().ptr_eq(b.shared())) return true;
    return a.data().equals(b.data());
}

void gradient_hash(const Gradient& g, morla_utils::Hasher& h) {
    h.write_variant(static_cast<std::size_t>(g.kind()));
    g.data().hash(h);
}

morla_utils::CompactStr gradient_repr(const Gradient& g) { return g.data().repr(); }

bool tiling_eq(const Tiling& a, const Tiling& b) {
    if (a.shared().ptr_eq(b.shared())) return true;
    return a.data().equals(b.data());
}

void tiling_hash(const Tiling& t, morla_utils::Hasher& h) { t.data().hash(h); }

morla_utils::CompactStr tiling_repr(const Tiling& t) { return t.data().repr(); }

}  // namespace morla_library::visualize
