#pragma once
// MathML tables: the operator dictionary of MathML Core (spacing, properties
// and default form of each operator), the bracket and fence characters, and
// the identifiers that are italic by default.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morla_assets::mathml {

enum class OperatorForm : std::uint8_t { Infix = 0, Prefix = 1, Postfix = 2 };

// The form of a category; None for the categories without one.
inline constexpr std::uint8_t kFormNone = 255;

enum OperatorProperty : std::uint8_t {
    kStretchy = 1 << 0,
    kSymmetric = 1 << 1,
    kLargeop = 1 << 2,
    kMovablelimits = 1 << 3,
};

// Spacing in eighteenths of an em.
struct OperatorRecord {
    std::uint8_t lspace_18ths;
    std::uint8_t rspace_18ths;
    std::uint8_t properties;  // OperatorProperty bits
    std::uint8_t form;        // OperatorForm, or kFormNone

    double lspace_em() const noexcept { return lspace_18ths / 18.0; }
    double rspace_em() const noexcept { return rspace_18ths / 18.0; }
    friend bool operator==(const OperatorRecord&, const OperatorRecord&) = default;
};

// One range of the dictionary: keys form * 4096 + moved code point (U+2000
// to U+2BFF moved down by 0x1C00 to follow U+0000 to U+03FF), from `start`
// to `start + run`, all of one category.
struct OperatorRange {
    std::uint16_t start;
    std::uint8_t run;       // 0 to 15 further code points
    std::uint8_t category;  // 2 to 12
};

// The record of a category, 0 (no entry) to 14.
OperatorRecord operator_category_record(std::uint8_t category) noexcept;

// The core lookup: the operator's category for one form, 0 for no entry.
std::uint8_t mathml_operator_category(std::string_view text, OperatorForm form) noexcept;
// The same over a given range table.
std::uint8_t mathml_operator_category_in(std::span<const OperatorRange> ranges, std::string_view text,
                                         OperatorForm form) noexcept;

// The record for the operator in the requested form; when that gives no
// entry and the form was not given explicitly, the first entry of infix,
// postfix, prefix in that order.
OperatorRecord mathml_operator_lookup(std::string_view text, OperatorForm form, bool explicit_form) noexcept;

// Whether the operator is one of the bracket and fence characters.
bool mathml_operator_in_range_table(std::string_view text) noexcept;

// Whether a single-character identifier is shown in italics by default.
bool mathml_is_italic_identifier(std::string_view text) noexcept;

// Whether the character stretches along the inline axis (the arrows,
// over- and underbraces and the other horizontal stretchers).
bool mathml_is_inline_axis(char32_t c) noexcept;

// The dictionary's range table.
std::span<const OperatorRange> mathml_operator_ranges() noexcept;

}  // namespace morla_assets::mathml
