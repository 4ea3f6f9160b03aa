// The outline capability's identity.
#include "morla_library/model/outline.hpp"

namespace morla_library::model::outline {

const foundations::content::CapabilityTag Outlinable::kTag{"Outlinable"};

}  // namespace morla_library::model::outline
