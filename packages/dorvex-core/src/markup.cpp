/*
 * Tells whether the first character that isn't a tab, line break or space is `<`, reading UTF-16
 * in two-byte units if a byte order mark announces it.
 */
#include "dorvex_core/markup.hpp"

#include <cstddef>

namespace dorvex_core {

bool looks_like_markup(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0, step = 1;
    bool big_endian = false;
    if (n > 2 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        i = 3;
    } else if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        i = 2;
        step = 2;
        big_endian = p[0] == 0xFE;
    }
    // An odd last byte in UTF-16 is ignored. After FF FE, the bytes 3C 00 make 0x003C, which is
    // `<`.
    for (; i + step <= n; i += step) {
        const unsigned unit = step == 1 ? p[i] : big_endian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
        if (unit == '\t' || unit == '\n' || unit == '\r' || unit == ' ') continue;
        return unit == '<';
    }
    return false;
}

}  // namespace dorvex_core
