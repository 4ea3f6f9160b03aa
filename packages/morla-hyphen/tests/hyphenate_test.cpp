#include "morla_hyphen/hyphenate.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using morla_hyphen::hard_hyphen_repeat;
using morla_hyphen::HyphenRepeat;
using morla_hyphen::Language;
using namespace std::literals;

// The word with "-" at every break.
std::string dashed(std::string_view code, std::string_view word) {
    std::string out;
    std::size_t last = 0;
    for (std::uint32_t b : morla_hyphen::hyphenate(code, word)) {
        out.append(word.substr(last, b - last)).append("-");
        last = b;
    }
    return out.append(word.substr(last));
}

std::size_t chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Breaks ascend strictly, lie inside the word on character boundaries and
// leave the language's minimum of characters at both ends.
void expect_sound(const Language& lang, std::string_view word, const std::vector<std::uint32_t>& breaks) {
    const std::size_t total = chars(word);
    std::size_t prev = 0, before = 0;
    for (std::uint32_t b : breaks) {
        ASSERT_GT(b, prev) << word;
        ASSERT_LT(b, word.size()) << word;
        ASSERT_NE(static_cast<unsigned char>(word[b]) & 0xC0, 0x80) << word;
        before += chars(word.substr(prev, b - prev));
        EXPECT_GE(before, lang.left_min()) << word;
        EXPECT_GE(total - before, lang.right_min()) << word;
        prev = b;
    }
}

TEST(Hyphenate, WordsInTheirLanguages) {
    struct Case {
        const char* lang;
        const char* word;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "hyphenation", "hy-phen-ation"},
        {"en", "typesetting", "type-set-ting"},
        // German comes from an ISO-8859-1 file, with a compound level that finds the joints.
        {"de", "Übergrößenträger", "Über-grö-ßen-trä-ger"},
        {"de", "Donaudampfschifffahrt", "Do-nau-dampf-schiff-fahrt"},
        {"de", "Silbentrennung", "Sil-ben-tren-nung"},
        {"fr", "anticonstitutionnellement", "an-ti-cons-ti-tu-tion-nel-le-ment"},
        {"es", "computadora", "com-pu-ta-do-ra"},
        {"it", "computerizzazione", "com-pu-te-riz-za-zio-ne"},
        {"pl", "konstantynopolitańczykowianeczka",
         "kon-stan-ty-no-po-li-tań-czy-ko-wia-necz-ka"},  // ISO-8859-2
        {"ru", "гиперметропия", "ги-пер-мет-ро-пия"},     // KOI8-R
        {"el", "υπολογιστής", "υπο-λο-γι-στής"},          // ISO-8859-7
        {"hu", "megszentségteleníthetetlenségeskedéseitekért",
         "meg-szent-ség-te-le-nít-he-tet-len-sé-ges-ke-dé-se-i-te-kért"},
        // Serbian merges its Cyrillic and Latin files.
        {"sr", "хифенација", "хи-фе-на-ци-ја"},
        {"sr", "hifenacija", "hi-fe-na-ci-ja"},
        // Patterns with marks (the virama) are kept.
        {"hi", "हिन्दी", "हि-न्दी"},
        {"nb", "sykkelhjelm", "syk-kel-hjelm"},
    };
    for (const Case& c : cases) EXPECT_EQ(dashed(c.lang, c.word), c.expected) << c.lang << " " << c.word;
}

TEST(Hyphenate, CaseDoesNotMatter) {
    EXPECT_EQ(dashed("en", "Hyphenation"), "Hy-phen-ation");
    EXPECT_EQ(dashed("en", "HYPHENATION"), "HY-PHEN-ATION");
    EXPECT_EQ(dashed("ru", "ГИПЕРМЕТРОПИЯ"), "ГИ-ПЕР-МЕТ-РО-ПИЯ");
    EXPECT_EQ(dashed("el", "ΥΠΟΛΟΓΙΣΤΗΣ"), "ΥΠΟ-ΛΟ-ΓΙ-ΣΤΗΣ");
    // The capital sharp s lowercases to ß.
    EXPECT_EQ(dashed("de", "STRAẞE"), "STRA-ẞE");
}

TEST(Hyphenate, HungarianNonStandardPointsAreDropped) {
    // Here the only break changes the letters ("asz-szony", "hosz-szú"), which
    // a break between characters cannot do: no break at all.
    EXPECT_EQ(dashed("hu", "asszony"), "asszony");
    EXPECT_EQ(dashed("hu", "hosszú"), "hosszú");
    EXPECT_EQ(dashed("hu", "kettő"), "ket-tő");
}

TEST(Hyphenate, MinimumLengths) {
    const auto en = Language::of("en");
    ASSERT_TRUE(en);
    EXPECT_EQ(en->left_min(), 2u);
    EXPECT_EQ(en->right_min(), 3u);
    // The patterns give com-put-er; two letters are too few at the end.
    EXPECT_EQ(dashed("en", "computer"), "com-puter");
    EXPECT_EQ(dashed("en", "about"), "about");
    EXPECT_EQ(dashed("en", "ab"), "ab");
    EXPECT_EQ(dashed("en", "table"), "ta-ble");

    // A file may go below the default of two: Icelandic allows one letter at the start.
    const auto is = Language::of("is");
    ASSERT_TRUE(is);
    EXPECT_EQ(is->left_min(), 1u);
    EXPECT_EQ(dashed("is", "óvera"), "ó-vera");
    // Files that say nothing get two and two.
    const auto it = Language::of("it");
    ASSERT_TRUE(it);
    EXPECT_EQ(it->left_min(), 2u);
    EXPECT_EQ(it->right_min(), 2u);
}

TEST(Hyphenate, WordsWithoutBreaks) {
    const char* words[] = {
        "", "a", "12345", "\xFF\xFEhyphenation", "hyphenation\xC3", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"};
    for (const char* w : words) EXPECT_TRUE(morla_hyphen::hyphenate("en", w).empty()) << w;
    // Characters outside the alphabet match no pattern but break nothing.
    const auto en = Language::of("en");
    ASSERT_TRUE(en);
    std::vector<std::uint32_t> breaks;
    for (std::string_view w : {"hyphen😀ation"sv, "don't"sv, "x\0y\0z\0w"sv, "ÆØÅæøå"sv}) {
        en->hyphenate(w, breaks);
        expect_sound(*en, w, breaks);
    }
}

TEST(Hyphenate, UnknownLanguages) {
    for (std::string_view code : {"", "e", "xx", "eng", "zh", "ja", "e\xC3", "english"}) {
        EXPECT_FALSE(Language::of(code)) << code;
        EXPECT_TRUE(morla_hyphen::hyphenate(code, "hyphenation").empty()) << code;
    }
    // The code's ASCII case does not matter.
    EXPECT_EQ(dashed("EN", "hyphenation"), "hy-phen-ation");
    EXPECT_EQ(dashed("De", "Silbentrennung"), "Sil-ben-tren-nung");
}

TEST(Hyphenate, LanguageTable) {
    const auto all = Language::all();
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view code = all[i].code();
        ASSERT_EQ(code.size(), 2u);
        EXPECT_TRUE(code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z') << code;
        if (i) {
            EXPECT_LT(all[i - 1].code(), code);
        }
        const auto found = Language::of(code);
        ASSERT_TRUE(found) << code;
        EXPECT_EQ(found->code(), code);
        EXPECT_GE(found->left_min(), 1u);
        EXPECT_GE(found->right_min(), 1u);
    }
    for (std::string_view code : {"de", "en", "es", "fr", "hu", "it", "nl", "pl", "pt", "ru", "sv", "uk"})
        EXPECT_TRUE(Language::of(code)) << code;
    // Norwegian under its macro-language code is Bokmål.
    EXPECT_EQ(dashed("no", "sykkelhjelm"), dashed("nb", "sykkelhjelm"));
}

TEST(Hyphenate, LongWordsInEveryLanguage) {
    std::string word;
    for (int i = 0; i < 300; ++i) word += "supercalifragilisticexpialidocious"[i % 34];
    std::string cyrillic;
    for (int i = 0; i < 300; ++i) cyrillic += i % 2 ? "ка" : "ст";
    std::vector<std::uint32_t> breaks;
    for (const Language& lang : Language::all())
        for (const std::string& w : {word, cyrillic, word + cyrillic}) {
            lang.hyphenate(w, breaks);
            expect_sound(lang, w, breaks);
        }
    const auto en = Language::of("en");
    ASSERT_TRUE(en);
    en->hyphenate(word, breaks);
    EXPECT_GT(breaks.size(), 50u);
    // A very long word takes time linear in its length.
    std::string huge;
    while (huge.size() < 1'000'000) huge += "hyphenation";
    en->hyphenate(huge, breaks);
    expect_sound(*en, huge, breaks);
}

TEST(HardHyphenRepeat, Languages) {
    for (std::string_view code : {"cs", "dsb", "hr", "pl", "pt", "sk"})
        EXPECT_EQ(hard_hyphen_repeat(code), HyphenRepeat::Always) << code;
    EXPECT_EQ(hard_hyphen_repeat("es"), HyphenRepeat::BeforeLowercase);
    // The code must match whole: no prefix, no other length, no other case.
    for (std::string_view code : {"en", "de", "ds", "d", "csb", "PL", "", "spa"})
        EXPECT_EQ(hard_hyphen_repeat(code), HyphenRepeat::Never) << code;
}

}  // namespace
