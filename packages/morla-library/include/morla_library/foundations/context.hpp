#pragma once
// Context: where a call runs. Both parts are optional: a call outside a
// located element knows no location, and one outside realisation no styles.
// Contextual functions fail with their own message when a part is missing.
namespace morla_library::introspection::location {
class Location;
}
namespace morla_library::foundations::styles {
class StyleChain;
}

namespace morla_library::foundations::context {

struct Context {
    const introspection::location::Location* location = nullptr;
    const styles::StyleChain* styles = nullptr;

    constexpr Context() noexcept = default;
    constexpr Context(const introspection::location::Location* loc, const styles::StyleChain* chain) noexcept
        : location(loc), styles(chain) {}

    constexpr bool knows_location() const noexcept { return location != nullptr; }
    constexpr bool knows_styles() const noexcept { return styles != nullptr; }
};

}  // namespace morla_library::foundations::context
