#pragma once
// Base64 with the standard alphabet and padding.
#include <cstdint>
#include <span>
#include <string>

namespace morla_utils::base64 {

// Appends the encoding of `data` to `out`.
void encode_into(std::span<const std::uint8_t> data, std::string& out);

}  // namespace morla_utils::base64
