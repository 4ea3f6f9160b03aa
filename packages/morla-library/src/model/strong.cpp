// The strong emphasis element.
#include "morla_library/model/strong.hpp"

// Registers the strong emphasis element and answers capability queries for it with one of two
// static markers, or with null when the tag is neither of theirs.
MORLA_DEFINE_ELEMENT(morla_library::model::strong::StrongElem)

namespace morla_library::model::strong {

const void* StrongElem::capability(foundations::content::CapabilityId id) {
    static const foundations::content::Locatable kLocatable{};
    static const foundations::content::Taggable kTaggable{};
    if (id == &foundations::content::Locatable::kTag) return &kLocatable;
    return id == &foundations::content::Taggable::kTag ? &kTaggable : nullptr;
}

}  // namespace morla_library::model::strong
