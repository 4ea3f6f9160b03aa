/*
 * Makes file names for pasted content. Pasted text is cleaned to one line, cut to at most 60
 * characters at a word boundary where possible, and sanitised; if nothing usable is left, or there
 * was no text, a default name with the date is used. Images get such a dated default directly.
 */
#include "dorvex_core/naming/paste.hpp"

#include "dorvex_core/naming/sanitize.hpp"
#include "morla_utils/utf8.hpp"
#include "dorvex_core/unicode_text.hpp"

namespace dorvex_core::naming::paste {
namespace {

using morla_utils::utf8::decode;

// Runs of white space as one space, none at the ends, and the characters a
// file name may not hold removed; a removed character between two runs of
// space leaves one space.
std::string clean_text(std::string_view text) {
    std::string out;
    bool pending_space = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len;
        const char32_t c = decode(text, i, len);
        if (unicode_text::is_white_space(c)) {
            // White space is only noted here and written before the next kept character. Leading
            // space is dropped because `out` is still empty, trailing space because nothing
            // follows it.
            pending_space = !out.empty();
        } else if (!sanitize::is_forbidden_char(c)) {
            if (pending_space) out += ' ';
            pending_space = false;
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

std::string pasted_default(std::string_view key, std::string_view date, const Texts& texts) {
    const TextVar vars[] = {{"date", date}};
    return sanitize::sanitize_name(texts(key, vars));
}

}  // namespace

// `n` counts characters, not bytes, so a multi-byte character is never split. The result is a view
// into `text` and lives no longer than it does.
std::string_view cut_at_word(std::string_view text, std::size_t n) {
    std::size_t p = 0, chars = 0;
    while (p < text.size() && chars < n) {
        std::size_t len;
        decode(text, p, len);
        p += len;
        ++chars;
    }
    if (p >= text.size()) return text;
    // The cut falls right behind a word, so nothing needs to be given up.
    if (text[p] == ' ') return text.substr(0, p);
    // "hello big world" cut at 8 would end in "bi", so it goes back to "hello". If only spaces and
    // dots come before the last space, going back would leave no usable name, and the word is
    // split instead.
    const std::size_t space = text.substr(0, p).rfind(' ');
    if (space != std::string_view::npos &&
        !unicode_text::trim_end_white_space_and_dots(text.substr(0, space)).empty())
        return text.substr(0, space);
    return text.substr(0, p);
}

std::string paste_text_name(std::optional<std::string_view> text, std::string_view date, const Texts& texts) {
    if (text) {
        const std::string clean = clean_text(*text);
        if (!unicode_text::trim_end_white_space_and_dots(clean).empty()) {
            std::string name = sanitize::sanitize_name(cut_at_word(clean, 60));
            // Sanitising can change the length. If the name has grown past the limit, a second
            // attempt starts one character shorter.
            if (unicode_text::char_count(name) > 60) name = sanitize::sanitize_name(cut_at_word(clean, 59));
            return name;
        }
    }
    return pasted_default("naming.paste_default", date, texts);
}

std::string paste_image_name(std::string_view date, const Texts& texts) {
    return pasted_default("naming.paste_image_default", date, texts);
}

}  // namespace dorvex_core::naming::paste
