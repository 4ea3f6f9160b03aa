#pragma once
// The native show rules of the paged target: text styles, decorations,
// headings, lists, alignment, hiding, raw text, the layout containers that
// become blocks around their layouters, and the elements that show their
// body unchanged.
#include "morla_library/foundations/runtime/native_rules.hpp"

namespace morla_layout {

// Adds the paged rules to the map in their fixed order; a rule already
// present for one of their elements stops with the duplicate message.
void register_paged_rules(morla_library::native_rules::NativeRuleMap& map);

}  // namespace morla_layout
