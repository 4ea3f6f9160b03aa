#pragma once
// Label names in emitted source.
#include <optional>
#include <string_view>

namespace dorvex_emit::mrl {

// The text when it is 1 to 200 bytes, starts with an ASCII letter and holds
// only ASCII letters, digits, '-' and '_'; else nothing.
std::optional<std::string_view> valid_label(std::string_view text);

}  // namespace dorvex_emit::mrl
