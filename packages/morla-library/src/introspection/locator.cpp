// Resolving locators into locations.
#include "morla_library/introspection/locator.hpp"

namespace morla_library::introspection::locator {

const Resolution& LocatorLink::resolve() const {
    std::call_once(once_, [this] {
        if (const Locator* outer = std::get_if<Locator>(&kind_)) {
            resolved_ = locator_resolve(*outer);
        } else {
            resolved_ = std::get<MeasureAnchor>(kind_);
        }
    });
    return resolved_;
}

Resolution locator_resolve(const Locator& locator) {
    if (!locator.outer()) return Location(locator.local());
    const Resolution& above = locator.outer()->resolve();
    const Location* base = std::get_if<Location>(&above);
    if (!base) return above;
    morla_utils::Hasher h;
    h.write_hash(locator.local());
    h.write_hash(base->hash());
    return Location(h.finish128());
}

}  // namespace morla_library::introspection::locator
