#pragma once
// zlib compression of stream data, and the stream encodings of the
// readable form.
#include <string>
#include <string_view>

namespace platform_pdf::detail {

std::string deflate_bytes(std::string_view data, int level);
// Hex digits, 64 to a line, ended by the hex filter's end mark.
std::string ascii_hex(std::string_view data);

}  // namespace platform_pdf::detail
