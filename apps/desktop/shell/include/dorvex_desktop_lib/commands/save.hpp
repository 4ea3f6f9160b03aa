#pragma once
// What the save commands take of their own.
#include <cstdint>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_desktop_lib::commands::save {

// Where the folder dialog opens: the folder the PDF would go to now, or
// Documents after the chosen folder turned out to be unwritable. Read from
// its name in a string; any other text is refused.
enum class FolderStart : std::uint8_t { Current, Documents };

DORVEX_DESCRIBED(FolderStart)

}  // namespace dorvex_desktop_lib::commands::save

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::commands::save::FolderStart, "Current", "Documents")
}  // namespace dorvex_core
