// The emphasis element.
#include "morla_library/model/emph.hpp"

// Registers the emphasis element and answers its capability queries: the Locatable and Taggable
// tags get static marker objects, and other ids get null.
MORLA_DEFINE_ELEMENT(morla_library::model::emph::EmphElem)

namespace morla_library::model::emph {

const void* EmphElem::capability(foundations::content::CapabilityId id) {
    static const foundations::content::Locatable kLocatable{};
    static const foundations::content::Taggable kTaggable{};
    if (id == &foundations::content::Locatable::kTag) return &kLocatable;
    return id == &foundations::content::Taggable::kTag ? &kTaggable : nullptr;
}

}  // namespace morla_library::model::emph
