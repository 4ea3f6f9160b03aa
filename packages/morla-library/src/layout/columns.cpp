// Page breaks, column breaks and columns.
#include "morla_library/layout/columns.hpp"

// Defines the page break, column break and columns elements, and keeps two ready-made weak page
// breaks that callers share.
MORLA_DEFINE_ELEMENT(morla_library::layout::PagebreakElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::ColumnsElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::ColbreakElem)

namespace morla_library::layout {

void PagebreakElem::hash_internal(morla_utils::Hasher& h) const {
    // Keeps three states apart: 0 for unset, 1 for false and 2 for true, although
    // pagebreak_is_boundary reads unset as false.
    h.write_u8(boundary ? (*boundary ? 2 : 1) : 0);
}

bool pagebreak_is_boundary(const PagebreakElem& e) noexcept { return e.boundary.value_or(false); }

const Content& shared_weak_pagebreak() {
    // Built on the first call and kept from then on, so later calls return a reference to the same
    // content.
    static const Content c =
        foundations::content::content_new(PagebreakElem{.weak = true, .to = {}, .boundary = {}});
    return c;
}

const Content& shared_boundary_pagebreak() {
    static const Content c =
        foundations::content::content_new(PagebreakElem{.weak = true, .to = {}, .boundary = true});
    return c;
}

}  // namespace morla_library::layout
