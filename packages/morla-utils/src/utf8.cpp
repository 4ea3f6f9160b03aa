/*
 * Checks UTF-8 and repairs it, with both the yes-or-no test and the repair built on one scan that
 * finds the first bad sequence.
 */
#include "morla_utils/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace morla_utils::utf8 {

bool is_valid(std::string_view text) noexcept { return valid_up_to(text) == text.size(); }

// Returns the offset where the first bad or cut-off sequence starts, or the full size if there is
// none.
std::size_t valid_up_to(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs, eight bytes at a time.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // C0 and C1 could only begin overlong forms, and 80 to BF only continue a character, so
        // neither range may lead.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;  // overlong
            if (b == 0xED) hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;  // overlong
            if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return i;
        }
        // Must come before the reads below, which would otherwise run past the end.
        if (n - i < len) return i;
        if (p[i + 1] < lo || p[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
        }
        i += len;
    }
    return n;
}

std::string to_valid_lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t good = valid_up_to(text);
        out.append(text.substr(0, good));
        if (good == text.size()) break;
        out += "\xEF\xBF\xBD";
        // Steps over one byte only, so a cut-off E2 82 yields two replacement characters.
        text.remove_prefix(good + 1);
    }
    return out;
}

}  // namespace morla_utils::utf8
