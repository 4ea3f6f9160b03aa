#pragma once
// What the format writers of the encoders share.
#include <string_view>

#include "morla_utils/compact_str.hpp"

namespace morla_library::loading::encode::detail {

// "failed to encode value as {format} ({message})".
morla_utils::CompactStr encode_failure(std::string_view format, std::string_view message);

}  // namespace morla_library::loading::encode::detail
