/*
 * Checks the lookups between numbering kinds, their names and the characters that stand for them
 * in a pattern. One table drives all three directions, and two further tests cover the cases
 * without an answer: kinds that have no character, and characters that name no kind.
 */
#include "runeset/numbering.hpp"

#include <gtest/gtest.h>

namespace runeset {
namespace {

TEST(NumberingKindTest, EveryPatternCharacter) {
    struct Row {
        char32_t c;
        NumberingKind kind;
        std::string_view name;
    };
    const Row rows[] = {
        {U'1', NumberingKind::Arabic, "arabic"},
        {0x2460, NumberingKind::CircledArabic, "arabic.o"},
        {0x24F5, NumberingKind::DoubleCircledArabic, "arabic.oo"},
        {U'a', NumberingKind::LowerLatin, "latin"},
        {U'A', NumberingKind::UpperLatin, "Latin"},
        {U'i', NumberingKind::LowerRoman, "roman"},
        {U'I', NumberingKind::UpperRoman, "Roman"},
        {0x03B1, NumberingKind::LowerGreek, "greek"},
        {0x0391, NumberingKind::UpperGreek, "Greek"},
        {0x0561, NumberingKind::LowerArmenian, "armenian"},
        {0x0531, NumberingKind::UpperArmenian, "Armenian"},
        {0x05D0, NumberingKind::Hebrew, "hebrew"},
        {0x4E00, NumberingKind::LowerSimplifiedChinese, "chinese.simple"},
        {0x58F9, NumberingKind::UpperSimplifiedChinese, "Chinese.simple"},
        {0x3042, NumberingKind::HiraganaAiueo, "hiragana.aiueo"},
        {0x3044, NumberingKind::HiraganaIroha, "hiragana.iroha"},
        {0x30A2, NumberingKind::KatakanaAiueo, "katakana.aiueo"},
        {0x30A4, NumberingKind::KatakanaIroha, "katakana.iroha"},
        {0x3131, NumberingKind::KoreanJamo, "korean.jamo"},
        {0xAC00, NumberingKind::KoreanSyllable, "korean.syllable"},
        {0x0661, NumberingKind::EasternArabic, "arabic.eastern"},
        {0x0623, NumberingKind::ArabicAbjad, "arabic.abjad"},
        {0x06F1, NumberingKind::Persian, "persian"},
        {0x0967, NumberingKind::Devanagari, "devanagari"},
        {0x0F21, NumberingKind::Tibetan, "tibetan"},
        {0x09E7, NumberingKind::Bengali, "bengali"},
        {0x0995, NumberingKind::BengaliLetter, "bengali.letter"},
        {U'*', NumberingKind::Symbol, "symbol"},
    };
    for (const Row& r : rows) {
        // Checking both directions against the same row shows that they are inverse for the kinds
        // listed; a change to just one of the lookups fails here.
        EXPECT_EQ(numbering_kind_from_char(r.c), r.kind) << r.name;
        EXPECT_EQ(numbering_kind_name(r.kind), r.name);
        EXPECT_EQ(numbering_kind_char(r.kind), r.c) << r.name;
    }
}

// These two kinds can be reached by name but not through a pattern, so code asking for their
// character has to handle the empty result.
TEST(NumberingKindTest, TraditionalChineseHasNoPatternCharacter) {
    EXPECT_EQ(numbering_kind_name(NumberingKind::LowerTraditionalChinese), "chinese.trad");
    EXPECT_EQ(numbering_kind_name(NumberingKind::UpperTraditionalChinese), "Chinese.trad");
    EXPECT_EQ(numbering_kind_char(NumberingKind::LowerTraditionalChinese), std::nullopt);
    EXPECT_EQ(numbering_kind_char(NumberingKind::UpperTraditionalChinese), std::nullopt);
}

TEST(NumberingKindTest, OtherCharactersAreNoPatternCharacters) {
    // The traditional forms, near neighbours and the empty marker itself.
    for (char32_t c : {U'b', U'0', U'2', U'.', U')', U'x', U'B', U'V', char32_t{0}, char32_t{0x2461},
                       char32_t{0x03B2}, char32_t{0x58FA}, char32_t{0x842C}, char32_t{0x0660},
                       char32_t{0x0966}, char32_t{0x0627}, char32_t{0x10FFFF}}) {
        // Being in the right script is not enough: b, the digit 2 and U+2461 all follow a pattern
        // character directly and are still refused. Zero must be refused too, not matched to a
        // kind that lacks a character.
        EXPECT_EQ(numbering_kind_from_char(c), std::nullopt) << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace runeset
