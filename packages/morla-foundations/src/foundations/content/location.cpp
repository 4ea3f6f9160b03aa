// Locations as language values.
#include "morla_library/foundations/content/location.hpp"

#include <cstdio>

#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::dynamic {

// Lets a location travel through the language as a dynamic value. The traits supply the type, text
// and hash for the wrapper, location_value wraps a location, and location_from_value gets it back.
template <>
struct DynamicTraits<introspection::location::Location> {
    static constexpr std::string_view kTypeName = "morla_library::introspection::location::Location";
    static const ty::TypeRecord& type() { return ty::kLocationType; }
    // The text is the same for every location, so it cannot be used to tell two of them apart; the
    // hash below does depend on the location.
    static morla_utils::CompactStr repr(const introspection::location::Location&) {
        return morla_utils::CompactStr("location(..)");
    }
    static void hash(const introspection::location::Location& l, morla_utils::Hasher& h) {
        h.write_hash(l.hash());
    }
};

}  // namespace morla_library::foundations::dynamic

namespace morla_library::introspection::location {

foundations::Value location_value(Location loc) {
    return foundations::Value::from_dynamic(foundations::dynamic::Dynamic::make(loc));
}

// The kind is tested before as_dynamic is called. A dynamic value holding another type fails the
// downcast and also gives an empty result, so callers need not check beforehand.
std::optional<Location> location_from_value(const foundations::Value& v) {
    if (v.kind() != foundations::ValueKind::Dyn) return std::nullopt;
    if (const Location* l = v.as_dynamic().downcast<Location>()) return *l;
    return std::nullopt;
}

}  // namespace morla_library::introspection::location
