// Tag and attribute name checks, the tag table and the casts on them.
#include "morla_html/dom/names.hpp"

#include <algorithm>
#include <array>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "tag_table.hpp"

namespace morla_html::dom {

namespace {

// The next scalar value of UTF-8 text and its length; text that reached
// here is valid UTF-8 (strings are).
char32_t next_scalar(std::string_view s, std::size_t i, std::size_t& len) noexcept {
    // The lead byte gives the length and its own low bits, and each continuation byte adds six
    // bits. For example C3 A9 takes the two-byte branch and gives (3 << 6) | 0x29 = 0xE9.
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        // A continuation byte past the end counts as zero, which keeps the read within the text.
        return i + k < s.size() ? static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F) : 0;
    };
    if (b < 0x80) {
        len = 1;
        return b;
    }
    if (b < 0xE0) {
        len = 2;
        return (static_cast<char32_t>(b & 0x1F) << 6) | cont(1);
    }
    if (b < 0xF0) {
        len = 3;
        return (static_cast<char32_t>(b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    }
    len = 4;
    return (static_cast<char32_t>(b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// ch holds the bytes of one whole character, so a multi-byte one is shown in one piece. what is
// the noun that ends the message, such as "a tag name".
CompactStr invalid_char(std::string_view ch, const char* what) {
    std::string m = "the character ";
    m += morla_library::foundations::repr::string_repr(ch);
    m += " is not valid in ";
    m += what;
    return CompactStr(m);
}

// Each of these contains a hyphen and so has the shape of a custom element name, but HTML reserves
// them. They are looked up only for names with a hyphen.
constexpr std::array<std::string_view, 8> kReserved = {
    "annotation-xml", "color-profile",    "font-face",      "font-face-src",
    "font-face-uri",  "font-face-format", "font-face-name", "missing-glyph",
};

// Rules out controls and the space, the characters that would end or break an attribute name
// inside a tag, and the Unicode noncharacters.
bool attr_char_invalid(char32_t c) noexcept {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == '"' || c == '\'' || c == '/' || c == '=' || c == '>') return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    // Catches the last two code points of each plane, since the mask drops the plane and the
    // lowest bit: 0x1FFFF & 0xFFFE is 0xFFFE.
    return (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

// The loop only notes hyphens and uppercase letters, because the rules for custom names depend on
// a hyphen that may come later. Div passes as a plain name, while my-Div is rejected for its
// uppercase letter. The text is interned only after it has passed.
morla_utils::Result<PicoStr, CompactStr> check_tag_name(std::string_view text) {
    if (text.empty()) return morla_utils::err(CompactStr("tag name must not be empty"));
    bool custom = false;
    bool upper = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char32_t c = next_scalar(text, i, len);
        if (c == '-') {
            custom = true;
        } else if (c >= 'A' && c <= 'Z') {
            upper = true;
        } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return morla_utils::err(invalid_char(text.substr(i, len), "a tag name"));
        }
        i += len;
    }
    if (custom) {
        if (!(text[0] >= 'a' && text[0] <= 'z'))
            return morla_utils::err(CompactStr("custom element name must start with a lowercase letter"));
        if (upper)
            return morla_utils::err(CompactStr("custom element name must not contain uppercase letters"));
        if (std::find(kReserved.begin(), kReserved.end(), text) != kReserved.end())
            return morla_utils::err(CompactStr("name is reserved and not valid for a custom element"));
    }
    return morla_utils::pico::pico_intern(text);
}

// Checks whole scalars rather than bytes, since the controls from 0x80 on and the noncharacters
// take several bytes in UTF-8. Whatever attr_char_invalid does not rule out is accepted, uppercase
// and non-Latin letters included.
morla_utils::Result<PicoStr, CompactStr> check_attr_name(std::string_view text) {
    if (text.empty()) return morla_utils::err(CompactStr("attribute name must not be empty"));
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char32_t c = next_scalar(text, i, len);
        if (attr_char_invalid(c))
            return morla_utils::err(invalid_char(text.substr(i, len), "an attribute name"));
        i += len;
    }
    return morla_utils::pico::pico_intern(text);
}

}  // namespace morla_html::dom

namespace morla_html {

namespace fnd = morla_library::foundations;

// Binary search, so the rows must stay sorted by the bytes of their names. The match is
// case-sensitive, and a name without a row gives kCategoryUnknown.
std::uint8_t tag_category_of(std::string_view tag) {
    const dom::detail::TagRow* first = dom::detail::kTagRows;
    const dom::detail::TagRow* last = first + dom::detail::kTagRowCount;
    const auto* it = std::lower_bound(
        first, last, tag, [](const dom::detail::TagRow& r, std::string_view t) { return r.name < t; });
    return it != last && it->name == tag ? it->category : kCategoryUnknown;
}

std::uint8_t tag_category(PicoStr tag) {
    return tag_category_of(morla_utils::pico::pico_resolve(tag).view());
}

// The cast to a string comes first and the name check second, and the first error is passed on.
// The check reports plain text, which is wrapped to fit the hinted result.
morla_library::diag::HintedResult<PicoStr> tag_from_value(fnd::Value value) {
    auto text = fnd::str::str_from_value(std::move(value));
    if (text.is_err()) return morla_utils::err(std::move(text).error());
    auto tag = dom::check_tag_name(text.value().view());
    if (tag.is_err()) return morla_utils::err(morla_library::diag::HintedString(std::move(tag).error()));
    return tag.value();
}

// The first bad name or value ends the conversion with its error, so a dictionary is taken whole
// or not at all. The list follows the iteration order of the dictionary, which counts because
// attribute lists are compared and hashed in order.
morla_library::diag::HintedResult<HtmlAttrs> attrs_from_value(fnd::Value value) {
    if (value.kind() != fnd::ValueKind::Dict)
        return morla_utils::err(fnd::cast::expected_found_type(fnd::ty::kDictType, value));
    const fnd::dict::Dict& dict = value.as_dict();
    HtmlAttrs attrs;
    attrs.reserve(dict.size());
    for (const auto& [key, v] : dict) {
        auto name = dom::check_attr_name(key.view());
        if (name.is_err())
            return morla_utils::err(morla_library::diag::HintedString(std::move(name).error()));
        auto text = fnd::str::str_from_value(v);
        if (text.is_err()) return morla_utils::err(std::move(text).error());
        attrs.push(name.value(), std::move(text).value());
    }
    return attrs;
}

}  // namespace morla_html
