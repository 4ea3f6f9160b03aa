#pragma once
// Decoding bytes through the platform's converters (private).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_text/encodings.hpp"

namespace dorvex_text::detail {

struct Replaced {
    std::string text;
    std::uint64_t replaced = 0;  // sequences that became U+FFFD
};

// Every sequence that does not decode becomes one U+FFFD and is counted (the
// converters' own substitute, such as U+001A, is never used).
Replaced decode_replacing(const Encoding& enc, std::string_view bytes);

// None when any sequence does not decode, a cut one at the end included.
std::optional<std::string> decode_strict(const Encoding& enc, std::string_view bytes);

}  // namespace dorvex_text::detail
