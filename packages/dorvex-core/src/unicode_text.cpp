/*
 * Trims Unicode white space from UTF-8 text and appends its lower-case form to a string. The
 * trimming functions copy nothing: they return views into the caller's text, which must outlive
 * them. Lowering handles ASCII by itself and hands other text to ICU.
 */
#include "dorvex_core/unicode_text.hpp"

#include <memory>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_core::unicode_text {

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        if (!is_white_space(morla_utils::utf8::decode(s, i, len))) break;
        i += len;
    }
    return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        // Steps back a whole code point, so a multi-byte space is decoded from its first byte.
        std::size_t start = morla_utils::utf8::prev_boundary(s, end), len;
        if (!is_white_space(morla_utils::utf8::decode(s, start, len))) break;
        end = start;
    }
    return s.substr(0, end);
}

// Dots and white space may alternate: "a. ." loses the dot, the space, then the other dot, leaving
// "a". The loop ends once a pass removes nothing.
std::string_view trim_end_white_space_and_dots(std::string_view s) {
    while (!s.empty()) {
        if (s.back() == '.') {
            s.remove_suffix(1);
            continue;
        }
        const std::string_view t = trim_end(s);
        if (t.size() == s.size()) break;
        s = t;
    }
    return s;
}

void append_lower(std::string_view s, std::string& out) {
    // ASCII needs no case map; most names are. Text too long for the case
    // map's lengths is folded in ASCII only.
    bool ascii = true;
    for (char c : s) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii || s.size() > (1u << 28)) {
        for (char c : s) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return;
    }
    struct Close {
        void operator()(UCaseMap* m) const { ucasemap_close(m); }
    };
    // Opened on a thread's first non-ASCII call, then reused by that thread and closed when it
    // exits.
    thread_local std::unique_ptr<UCaseMap, Close> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, Close> m(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) morla_utils::panic("the root case map opens");
        return m;
    }();
    // Text already in out stays in front of the result. s must not view out's own bytes, since
    // resizing may move them.
    const std::size_t base = out.size();
    // A first guess with room for growth: 10 bytes of input get 31.
    std::size_t room = s.size() + s.size() / 2 + 16;
    while (true) {
        out.resize(base + room);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = ucasemap_utf8ToLower(map.get(), out.data() + base, static_cast<int32_t>(room),
                                               s.data(), static_cast<int32_t>(s.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU returns the full length needed, so the second pass fits. An exact
            // fit leaves no space for a terminator, which ICU reports as a warning, not a failure.
            room = static_cast<std::size_t>(n);
            continue;
        }
        if (U_FAILURE(status)) {
            // Ill-formed text is compared as it stands.
            out.resize(base);
            out.append(s);
            return;
        }
        out.resize(base + static_cast<std::size_t>(n));
        return;
    }
}

}  // namespace dorvex_core::unicode_text
