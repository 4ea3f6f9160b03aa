/*
 * Holds the slower halves of the paragraph helpers: the header's inline functions answer ASCII
 * themselves and call in here for longer UTF-8 sequences and for ICU's character properties. The
 * rest decides which glyphs justification may stretch, resolves lengths against a font size and
 * reads style chains. Nothing here keeps state between calls, so order does not matter.
 */
#include "inline/util.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "morla_layout/inline/shaping.hpp"
#include "morla_library/text/resolve.hpp"

namespace morla_layout::inline_layout {

// The lead byte's top bits choose the length, and each branch checks that the sequence fits in
// `s`. E2 81 84 gives 2<<12 | 1<<6 | 4 = U+2044. Past the end the result is 0, which a real NUL
// byte also gives.
char32_t decode_sequence_at(std::string_view s, std::size_t i) noexcept {
    if (i >= s.size()) return 0;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c0 = b(i);
    if (c0 < 0x80) return c0;
    if ((c0 >> 5) == 6 && i + 1 < s.size()) return ((c0 & 0x1F) << 6) | (b(i + 1) & 0x3F);
    if ((c0 >> 4) == 14 && i + 2 < s.size())
        return ((c0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    if ((c0 >> 3) == 30 && i + 3 < s.size())
        return ((c0 & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    return 0xFFFD;
}

char32_t decode_sequence_before(std::string_view s, std::size_t i, std::size_t* start) noexcept {
    if (i == 0) {
        if (start) *start = 0;
        return 0;
    }
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, stopping at 0. `i` must not
    // exceed `s.size()`, as `s[k]` is read unchecked.
    std::size_t k = i - 1;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    if (start) *start = k;
    return decode_at(s, k);
}

// The limits match `utf8_len`, so offsets computed from it agree with the bytes appended: U+00E9
// becomes C3 A9, two bytes.
void push_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::int16_t non_ascii_script(char32_t c) noexcept {
    UErrorCode e = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &e);
    // An ICU failure becomes a script value of its own, so callers need no error path.
    return static_cast<std::int16_t>(U_FAILURE(e) ? USCRIPT_UNKNOWN : s);
}

bool is_non_ascii_white_space(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_non_ascii_default_ignorable(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

int line_break_class(char32_t c) noexcept {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK);
}

bool is_mandatory_break_class(int cls) noexcept {
    return cls == U_LB_MANDATORY_BREAK || cls == U_LB_CARRIAGE_RETURN || cls == U_LB_LINE_FEED ||
           cls == U_LB_NEXT_LINE;
}

bool glyph_is_justifiable(char32_t c, std::int16_t script, double x_advance, double stretch_left) noexcept {
    if (is_space(c) || is_cj_script(c, script)) return true;
    // No punctuation below U+00B7 is Chinese or Japanese.
    if (c < 0xB7) return false;
    const CjkPunctStyle gb = CjkPunctStyle::Gb;
    // Only the right-aligned test counts `stretch_left` as part of the advance; the left-aligned
    // one takes the bare advance.
    return is_cjk_left_aligned_punctuation(c, x_advance, 0, gb) ||
           is_cjk_right_aligned_punctuation(c, x_advance + stretch_left) ||
           is_cjk_center_aligned_punctuation(c, gb);
}

morla_library::layout::Abs length_at(const morla_library::layout::Length& l,
                                     morla_library::layout::Abs font_size) noexcept {
    // An infinite em part, or infinity times zero, drops out here and leaves the absolute part
    // intact: 2 + 1.5em at size 10 gives 17.
    const double em = finite_or_zero(l.em.get() * font_size.to_raw());
    return morla_library::layout::Abs::raw(nan_to_zero(l.abs.to_raw() + em));
}

morla_library::text::font::FontVariations font_variations_of(
    const morla_library::foundations::styles::StyleChain& chain) {
    morla_library::text::font::FontVariations out;
    for (const auto& v : morla_library::text::variations_from_styles(chain)) out.emplace_back(v.tag, v.value);
    return out;
}

bool holds_property_of(
    const morla_library::foundations::styles::StyleChain& link,
    std::span<const morla_library::foundations::content::ElementRecord* const> elems) noexcept {
    // Reads this link's own entries, never its parent's, so a caller climbing a chain must ask at
    // each link.
    for (std::size_t i = 0; i < link.len; ++i) {
        const auto* elem = link.entries[i].key_elem;
        // Entries without an element cannot match; the others match by the record's address, not
        // its contents.
        if (!elem) continue;
        for (const auto* e : elems)
            if (e == elem) return true;
    }
    return false;
}

}  // namespace morla_layout::inline_layout
