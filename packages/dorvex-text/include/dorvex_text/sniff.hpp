#pragma once
// Cheap questions asked of a file's first bytes before it is decoded.
#include <optional>
#include <string>
#include <string_view>

namespace dorvex_text {

// Strict decoding of a sample (a name of `encodings()`); a truncated sample
// may lose up to 3 bytes at its end, cut through a character. None when it
// does not decode.
std::optional<std::string> decode_prefix(std::string_view sample, std::string_view encoding, bool truncated);

namespace sniff {

// Whether the first 64 KiB read as plausible text.
bool looks_like_text(std::string_view bytes);

}  // namespace sniff
}  // namespace dorvex_text
