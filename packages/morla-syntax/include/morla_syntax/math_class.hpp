#pragma once
// Math classes of characters (Unicode Technical Report 25). The class decides
// how math treats a character: as a delimiter while lexing, and for spacing
// and attachments in layout.
#include <cstdint>
#include <optional>

namespace morla_syntax {

// Byte codes 0 to 14 in this order; an absent class is an empty optional.
enum class MathClass : std::uint8_t {
    Normal,
    Alphabetic,
    Binary,
    Closing,
    Diacritic,
    Fence,
    GlyphPart,
    Large,
    Opening,
    Punctuation,
    Relation,
    Space,
    Unary,
    Vary,
    Special,
};

namespace math_class {

// The character's class in the Unicode math-class data, if it has one.
// Generated table (src/math_class_table.cpp).
std::optional<MathClass> math_class(char32_t c) noexcept;

// The class a character has in math when nothing forces one: a few fixed
// characters, else its Unicode math class.
std::optional<MathClass> default_math_class(char32_t c) noexcept;

}  // namespace math_class

}  // namespace morla_syntax
