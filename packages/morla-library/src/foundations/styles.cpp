// Hashing of style lists.
#include "morla_library/foundations/styles.hpp"

namespace morla_library::foundations::styles {

StyleEntryData::~StyleEntryData() = default;

// The count comes first to keep lists of different lengths apart; entries are hashed in order, so
// order matters.
void styles_hash(const Styles& s, morla_utils::Hasher& h) {
    h.write_usize(s.entries().size());
    for (const StyleEntry& e : s.entries()) e->hash(h);
}

}  // namespace morla_library::foundations::styles
