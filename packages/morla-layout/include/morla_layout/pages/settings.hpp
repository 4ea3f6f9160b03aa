#pragma once
// What other layouters read of the page settings.
#include <string_view>

#include "morla_library/foundations/styles/styles.hpp"

namespace morla_layout::pages {

// The word for "page" in the chain's language and region.
std::string_view local_page_term(morla_library::foundations::styles::StyleChain styles);

}  // namespace morla_layout::pages
