// The `place` and `flush` elements.
#include "morla_library/layout/place.hpp"

#include "morla_library/foundations/styles/selector.hpp"

namespace morla_library::layout::place {

namespace content = foundations::content;

// Puts `flush` into the scope of `place` as an element function, and answers capability lookups
// for `place`.
foundations::scope::Scope PlaceElem::scope() {
    foundations::scope::Scope s;
    s.define_func("flush", foundations::func::Func::element(content::element_of<FlushElem>()));
    return s;
}

// A marker capability added to PlaceElem has to be listed here, or a lookup by its id will not
// find it.
const void* PlaceElem::capability(content::CapabilityId id) noexcept {
    return content::marker_capability<content::Locatable, foundations::selector::NotQueryable,
                                      content::Taggable>(id);
}

}  // namespace morla_library::layout::place

MORLA_DEFINE_ELEMENT(morla_library::layout::place::PlaceElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::place::FlushElem)
