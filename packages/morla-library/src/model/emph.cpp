// The emphasis element.
#include "morla_library/model/emph.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::emph::EmphElem)

namespace morla_library::model::emph {

const void* EmphElem::capability(foundations::content::CapabilityId id) {
    static const foundations::content::Locatable kLocatable{};
    return id == &foundations::content::Locatable::kTag ? &kLocatable : nullptr;
}

}  // namespace morla_library::model::emph
