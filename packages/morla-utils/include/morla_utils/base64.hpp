#pragma once
// Base64 of RFC 4648: encoding with the standard alphabet and padding;
// decoding in either alphabet.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morla_utils::base64 {

// Characters of the encoding of `n` bytes: 4 × ceil(n / 3).
std::size_t encoded_size(std::size_t n) noexcept;
// Writes the encoding of `data` at `dst` (room for `encoded_size` chars);
// returns the end.
char* encode_to(std::span<const std::uint8_t> data, char* dst) noexcept;
// Appends the encoding of `data` to `out`.
void encode_into(std::span<const std::uint8_t> data, std::string& out);

enum class Alphabet : std::uint8_t { Standard, UrlSafe };

// The bytes of `text` in the alphabet, with or without '=' padding (all of
// it or none); none for any other character, a length that leaves one
// character over, or non-zero bits after the last byte.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text, Alphabet alphabet);

}  // namespace morla_utils::base64
