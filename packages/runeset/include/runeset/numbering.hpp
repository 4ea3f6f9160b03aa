#pragma once
// Numbering kinds and their pattern characters ("1.a)" has two).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace runeset {

enum class NumberingKind : std::uint8_t {
    Arabic = 0,                    // arabic
    CircledArabic = 1,             // arabic.o
    DoubleCircledArabic = 2,       // arabic.oo
    LowerLatin = 3,                // latin
    UpperLatin = 4,                // Latin
    LowerRoman = 5,                // roman
    UpperRoman = 6,                // Roman
    LowerGreek = 7,                // greek
    UpperGreek = 8,                // Greek
    LowerArmenian = 9,             // armenian
    UpperArmenian = 10,            // Armenian
    Hebrew = 11,                   // hebrew
    LowerSimplifiedChinese = 12,   // chinese.simple
    UpperSimplifiedChinese = 13,   // Chinese.simple
    LowerTraditionalChinese = 14,  // chinese.trad
    UpperTraditionalChinese = 15,  // Chinese.trad
    HiraganaAiueo = 16,            // hiragana.aiueo
    HiraganaIroha = 17,            // hiragana.iroha
    KatakanaAiueo = 18,            // katakana.aiueo
    KatakanaIroha = 19,            // katakana.iroha
    KoreanJamo = 20,               // korean.jamo
    KoreanSyllable = 21,           // korean.syllable
    EasternArabic = 22,            // arabic.eastern
    ArabicAbjad = 23,              // arabic.abjad
    Persian = 24,                  // persian
    Devanagari = 25,               // devanagari
    Tibetan = 26,                  // tibetan
    Bengali = 27,                  // bengali
    BengaliLetter = 28,            // bengali.letter
    Symbol = 29,                   // symbol
};

inline constexpr std::size_t kNumberingKindCount = 30;

// The kind whose pattern character `c` is, if any.
std::optional<NumberingKind> numbering_kind_from_char(char32_t c) noexcept;

// The name by which a numbering names the kind ("arabic.o", "Roman").
std::string_view numbering_kind_name(NumberingKind kind) noexcept;

// The kind's pattern character; none for the two traditional Chinese kinds.
std::optional<char32_t> numbering_kind_char(NumberingKind kind) noexcept;

}  // namespace runeset
