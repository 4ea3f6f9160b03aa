#pragma once
// What `window_close` did.
#include <cstdint>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_desktop_lib::close_guard {

// AskDiscard: edits nobody saved would be lost, so the page asks first.
enum class CloseOutcome : std::uint8_t { Closed, AskDiscard };

DORVEX_DESCRIBED(CloseOutcome)

}  // namespace dorvex_desktop_lib::close_guard

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::close_guard::CloseOutcome, "Closed", "AskDiscard")
}  // namespace dorvex_core
