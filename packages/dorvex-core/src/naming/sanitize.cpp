/*
 * Turns any text into a usable file name, either with a reason for what was changed
 * (`filter_typed_name`) or as a finished name (`sanitize_name`). Both drop forbidden characters
 * first and cut to the limits afterwards, so dropped characters take up no room. Only the finished
 * name is also trimmed, kept apart from device names and replaced by a fallback when empty.
 */
#include "dorvex_core/naming/sanitize.hpp"

#include "ascii.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "morla_utils/utf8.hpp"
#include "naming/paths.hpp"

namespace dorvex_core::naming::sanitize {
namespace {

using morla_utils::utf8::decode;

// Compared on every system, not just on Windows.
constexpr std::string_view DEVICE_NAMES[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM0", "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9",   "COM¹",    "COM²", "COM³", "LPT0", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",   "LPT8",    "LPT9", "LPT¹", "LPT²", "LPT³"};

// The text without forbidden and control characters; `removed` tells
// whether anything went.
std::string strip_forbidden(std::string_view text, bool& removed) {
    std::string out;
    out.reserve(text.size());
    removed = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len;
        // `len` is the character's length in bytes; the source bytes are copied, not encoded again
        // from `c`.
        const char32_t c = decode(text, i, len);
        if (is_forbidden_char(c))
            removed = true;
        else
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

bool is_device_name(std::string_view s) {
    for (std::string_view d : DEVICE_NAMES)
        if (ascii::eq_ignore_case(s, d)) return true;
    return false;
}

}  // namespace

// The test for ASCII must come before the cast to char: U+012F would otherwise shrink to 0x2F and
// pass for "/".
bool is_forbidden_char(char32_t c) {
    switch (c) {
        case '"':
        case '*':
        case ':':
        case '<':
        case '>':
        case '?':
        case '|':
            return true;
        default:
            // The system's separators: "/", and "\" on Windows only.
            return (c < 0x80 && paths::is_separator(static_cast<char>(c))) || c <= 0x1F ||
                   (c >= 0x7F && c <= 0x9F);
    }
}

// Counts whole characters against both limits, so the cut never splits one. A text that fits
// exactly is not cut.
Truncated truncate_name(std::string_view text) {
    std::size_t chars = 0, i = 0;
    while (i < text.size()) {
        std::size_t len;
        decode(text, i, len);
        if (chars + 1 > NAME_MAX_CHARS || i + len > NAME_MAX_BYTES) break;
        ++chars;
        i += len;
    }
    return {text.substr(0, i), i < text.size()};
}

// A removed character outranks a cut, so a text with both reports InvalidChar.
Filtered filter_typed_name(std::string_view text) {
    bool removed;
    const std::string stripped = strip_forbidden(text, removed);
    const Truncated t = truncate_name(stripped);
    std::optional<BlockReason> reason;
    if (removed)
        reason = BlockReason::InvalidChar;
    else if (t.cut)
        reason = BlockReason::TooLong;
    return {std::string(t.prefix), reason};
}

std::string sanitize_name(std::string_view text) {
    bool removed;
    std::string s = strip_forbidden(text, removed);
    // Leading space goes before the cut, so it takes no room; the end is trimmed after it, as the
    // cut can leave a space or dot last.
    s = std::string(
        unicode_text::trim_end_white_space_and_dots(truncate_name(unicode_text::trim_start(s)).prefix));
    // A device name stays one whatever follows its first dot ("con.txt"), and
    // spaces before that dot do not count ("NUL .md").
    std::string_view base = std::string_view(s).substr(0, s.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    // The mark goes right after the device name: "con.txt" becomes "con_.txt" and "NUL .md"
    // becomes "NUL_ .md". It adds a character, so the limits and the trim are applied again.
    if (is_device_name(base)) {
        std::string marked;
        marked.reserve(s.size() + 1);
        marked.append(s, 0, base.size());
        marked += '_';
        marked.append(s, base.size());
        s = std::string(unicode_text::trim_end_white_space_and_dots(truncate_name(marked).prefix));
    }
    if (s.empty()) return std::string(FALLBACK_NAME);
    return s;
}

}  // namespace dorvex_core::naming::sanitize
