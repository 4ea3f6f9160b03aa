#pragma once
// The language settings of text: the language (`lang`, a code of two or
// three ASCII characters) and the region (`region`, two), with their casts
// from language values and back, and which languages run right to left.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::text::lang {

using diag::HintedResult;
using foundations::Value;
using foundations::enums::Region;

// A language code: ASCII, A to Z lower-cased, padded with spaces to three
// bytes, and its length (2 or 3). Compared and hashed on all four bytes.
class Lang {
public:
    // English, the default language of text.
    constexpr Lang() noexcept : Lang('e', 'n', ' ', 2) {}
    static constexpr Lang english() noexcept { return Lang(); }
    // A code already known to be two or three ASCII bytes; others are a
    // broken invariant.
    static Lang from_code(std::string_view code);

    constexpr std::string_view as_str() const noexcept { return std::string_view(code_.data(), len_); }
    constexpr std::uint8_t len() const noexcept { return len_; }

    friend constexpr bool operator==(const Lang&, const Lang&) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        for (char c : code_) h.write_u8(static_cast<std::uint8_t>(c));
        h.write_u8(len_);
    }

private:
    constexpr Lang(char a, char b, char c, std::uint8_t len) noexcept : code_{a, b, c}, len_(len) {}
    std::array<char, 3> code_;
    std::uint8_t len_;
};

static_assert(sizeof(Lang) == 4);

// A string or symbol of two or three ASCII bytes, lower-cased; anything else
// fails ("expected two or three letter language code (ISO 639-1/2/3)", with a
// hint for a text of the form language-region). A value of another type
// fails with the string cast's error.
HintedResult<Lang> lang_from_value(Value v);
// The code as a string.
Value lang_to_value(Lang lang);
// ar, dv, fa, he, ks, pa, ps, sd, ug, ur and yi; never a three-letter code.
bool lang_is_rtl(Lang lang) noexcept;

// The region as its two letters.
Value region_to_value(const Region& region);
// A writing script's code as a string.
Value script_code_to_value(const foundations::enums::WritingScript& script);

}  // namespace morla_library::text::lang

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<text::lang::Lang> {
    static Value into_value(const text::lang::Lang& v) { return text::lang::lang_to_value(v); }
    static void hash(const text::lang::Lang& v, morla_utils::Hasher& h) { v.hash_into(h); }
};

template <>
struct FieldValue<enums::Region> {
    static Value into_value(const enums::Region& v) { return text::lang::region_to_value(v); }
    static void hash(const enums::Region& v, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(v.code[0]));
        h.write_u8(static_cast<std::uint8_t>(v.code[1]));
    }
};

}  // namespace morla_library::foundations::field_value
