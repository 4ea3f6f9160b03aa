// The introspector interface and the one that knows nothing.
#include "morla_library/introspection/introspector.hpp"

namespace morla_library::introspection::introspector {

Introspector::~Introspector() = default;

std::optional<Location> EmptyIntrospector::locator(morla_utils::Hash128, Location) const {
    return std::nullopt;
}

std::optional<foundations::content::Content> EmptyIntrospector::element_at(Location) const {
    return std::nullopt;
}

}  // namespace morla_library::introspection::introspector
