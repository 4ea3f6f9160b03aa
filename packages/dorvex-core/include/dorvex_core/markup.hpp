#pragma once
#include <string_view>

namespace dorvex_core {

// Whether the first character after an optional UTF-8 or UTF-16 byte-order
// mark and blanks (tab, LF, CR, space) is "<". Reads no further than that.
bool looks_like_markup(std::string_view bytes) noexcept;

}  // namespace dorvex_core
