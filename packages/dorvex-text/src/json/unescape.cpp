/*
 * Turns the raw text of a JSON string into its plain value, replacing bad input rather than
 * reporting it. Runs between backslashes are copied whole, and each escape is decoded where it
 * stands. The helpers advance by whole UTF-8 characters, so an escape in front of a multi-byte
 * character does not split it.
 */
#include "dorvex_text/json/unescape.hpp"

#include <optional>

#include "morla_utils/utf8.hpp"

namespace dorvex_text::json::unescape {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the character starting at `i` (one byte when it is malformed).
std::size_t char_len(std::string_view s, std::size_t i) noexcept {
    std::size_t len = 1;
    morla_utils::utf8::decode(s, i, len);
    return len;
}

// The four characters after "\u" at `i` as a code unit; `i` moves past
// what was taken. Nothing when they are fewer than four or not all hex.
std::optional<char32_t> code_unit(std::string_view s, std::size_t& i) noexcept {
    char32_t unit = 0;
    bool hex = true;
    for (int k = 0; k < 4; ++k) {
        if (i >= s.size()) return std::nullopt;
        const int v = hex_value(s[i]);
        if (v < 0) hex = false;
        unit = unit * 16 + static_cast<char32_t>(v < 0 ? 0 : v);
        i += char_len(s, i);
    }
    if (!hex) return std::nullopt;
    return unit;
}

}  // namespace

std::string unescape(std::string_view raw) {
    // The size test keeps a lone quote from being taken as both ends. Text without surrounding
    // quotes is accepted as it is.
    if (raw.size() > 1 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    const std::size_t first = raw.find('\\');
    if (first == std::string_view::npos) return std::string(raw);

    std::string out;
    out.reserve(raw.size());
    out.append(raw.substr(0, first));
    std::size_t i = first;
    while (i < raw.size()) {
        const std::size_t next = raw.find('\\', i);
        if (next == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, next - i));
        i = next + 1;
        if (i >= raw.size()) break;  // a backslash at the very end
        const char c = raw[i];
        switch (c) {
            case 'b':
                out.push_back('\b');
                ++i;
                continue;
            case 'f':
                out.push_back('\f');
                ++i;
                continue;
            case 'n':
                out.push_back('\n');
                ++i;
                continue;
            case 'r':
                out.push_back('\r');
                ++i;
                continue;
            case 't':
                out.push_back('\t');
                ++i;
                continue;
            case 'u':
                break;
            // Covers the quote, backslash and slash, which stand for themselves; an unknown escape
            // such as \q likewise loses its backslash and gives q.
            default: {
                const std::size_t len = char_len(raw, i);
                out.append(raw.substr(i, len));
                i += len;
                continue;
            }
        }
        ++i;
        const std::optional<char32_t> unit = code_unit(raw, i);
        if (!unit) {
            morla_utils::utf8::append(out, kReplacement);
            continue;
        }
        // A low surrogate here has no high one before it, because a valid pair is consumed whole
        // further down.
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
            morla_utils::utf8::append(out, kReplacement);
            continue;
        }
        if (*unit < 0xD800 || *unit > 0xDBFF) {
            morla_utils::utf8::append(out, *unit);
            continue;
        }
        // A high surrogate takes its low partner only when it follows at once.
        std::size_t j = i;
        if (j + 1 < raw.size() && raw[j] == '\\' && raw[j + 1] == 'u') {
            j += 2;
            // Read through the trial index j, so that i moves only once the pair is known to be
            // good.
            const std::optional<char32_t> low = code_unit(raw, j);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                morla_utils::utf8::append(out, 0x10000 + (*unit - 0xD800) * 0x400 + (*low - 0xDC00));
                i = j;
                continue;
            }
        }
        morla_utils::utf8::append(out, kReplacement);
    }
    return out;
}

}  // namespace dorvex_text::json::unescape
