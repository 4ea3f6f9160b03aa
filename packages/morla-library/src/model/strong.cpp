// The strong emphasis element.
#include "morla_library/model/strong.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::strong::StrongElem)

namespace morla_library::model::strong {

const void* StrongElem::capability(foundations::content::CapabilityId id) {
    static const foundations::content::Locatable kLocatable{};
    return id == &foundations::content::Locatable::kTag ? &kLocatable : nullptr;
}

}  // namespace morla_library::model::strong
