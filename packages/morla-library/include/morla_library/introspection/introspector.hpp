#pragma once
// Introspector: what the previous layout pass knows about the document, as
// the questions that evaluation, realisation and the convergence check ask
// of it. An interface, so that the first pass can run against one that
// knows nothing and later passes against the laid-out document.
//
// Only the questions asked so far are declared; every question is const and
// may be asked from several threads at once.
#include <optional>

#include "morla_library/foundations/content.hpp"
#include "morla_library/introspection/location.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::introspection::introspector {

using location::Location;

class Introspector {
public:
    virtual ~Introspector();

    // The location of the element that most closely matches an element
    // located during measurement: its 128-bit key under the location the
    // measurement ran at. None when nothing matches.
    virtual std::optional<Location> locator(morla_utils::Hash128 key, Location base) const = 0;
    // The element that carries the location, if any.
    virtual std::optional<foundations::content::Content> element_at(Location location) const = 0;
};

// Finds nothing: the introspector of a first pass and of `eval`.
class EmptyIntrospector final : public Introspector {
public:
    std::optional<Location> locator(morla_utils::Hash128 key, Location base) const override;
    std::optional<foundations::content::Content> element_at(Location location) const override;
};

}  // namespace morla_library::introspection::introspector
