/*
 * Tells whether a text has at most four lines, at least one of them over 500 characters long, line
 * feed included.
 */
#include "dorvex_text/minified.hpp"

#include <cstddef>

namespace dorvex_text {

bool looks_minified(std::string_view text) noexcept {
    constexpr int kMaxPieces = 4;
    constexpr std::size_t kLongPiece = 500;
    bool long_piece = false;
    int pieces = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        if (++pieces > kMaxPieces) return false;
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (!long_piece) {
            std::size_t chars = 0;
            // Continuation bytes are left out, so 300 two-byte characters count as 300; counting
            // stops at 501.
            for (std::size_t i = start; i < end && chars <= kLongPiece; ++i)
                chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
            long_piece = chars > kLongPiece;
        }
        start = end;
    }
    return long_piece;
}

}  // namespace dorvex_text
