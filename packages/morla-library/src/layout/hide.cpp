// The `hide` element and its hidden property.
#include "morla_library/layout/hide.hpp"

namespace morla_library::layout::hide {

// Stores true under the HideElem and kHiddenIndex pair that is_hidden looks up, so index and bool
// type must match in both.
foundations::styles::Property hidden_property() {
    return foundations::styles::Property::make<bool>(foundations::content::element_of<HideElem>(),
                                                     kHiddenIndex, true);
}

bool is_hidden(const foundations::styles::StyleChain& chain) {
    const bool* v = foundations::styles::style_chain_get<bool>(
        chain, foundations::content::element_of<HideElem>(), kHiddenIndex);
    // A null result means the lookup found no value, which counts as not hidden.
    return v && *v;
}

}  // namespace morla_library::layout::hide

MORLA_DEFINE_ELEMENT(morla_library::layout::hide::HideElem)
