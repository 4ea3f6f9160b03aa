// Grapheme segmentation and normalisation in windows: texts beyond what the
// segmenter counts are handled piece by piece, with the same result.
#include "morla_library/foundations/str/str_unicode.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace unicode = morla_library::foundations::str::unicode;

using Clusters = std::vector<std::pair<std::size_t, std::size_t>>;

Clusters clusters(std::string_view text, std::size_t window) {
    Clusters out;
    auto collect = [&](std::size_t a, std::size_t b) {
        out.emplace_back(a, b);
        return true;
    };
    unicode::each_grapheme_windowed(
        text, window,
        [](void* state, std::size_t a, std::size_t b) {
            return (*static_cast<decltype(collect)*>(state))(a, b);
        },
        &collect);
    return out;
}

TEST(StrUnicodeTest, WindowsGiveTheSameClusters) {
    // Flags (regional-indicator pairs), combining marks, CR LF, a ZWJ family,
    // Hangul syllables from jamo and plain letters.
    std::string text;
    for (int i = 0; i < 5; ++i) {
        text +=
            "a\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"
            "e\xCC\x81\xCC\x82\r\nb";
        text += "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
        text += "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 ";
    }
    const Clusters whole = clusters(text, 0);
    ASSERT_GT(whole.size(), 30u);
    EXPECT_EQ(whole[1], std::make_pair(std::size_t(1), std::size_t(9)));  // one flag
    // Every window that can hold the longest cluster twice gives the same.
    for (std::size_t window = 40; window <= 70; ++window) EXPECT_EQ(clusters(text, window), whole) << window;
    // A cluster longer than the window is cut, never lost.
    const Clusters cut = clusters("e\xCC\x81\xCC\x81\xCC\x81", 3);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back().second, 7u);
}

TEST(StrUnicodeTest, FirstAndLastClusters) {
    EXPECT_EQ(unicode::first_grapheme_end(""), 0u);
    EXPECT_EQ(unicode::first_grapheme_end("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAx"), 8u);
    EXPECT_EQ(unicode::last_grapheme_start("x\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u);
    // Three regional indicators: the last one stands alone.
    EXPECT_EQ(unicode::last_grapheme_start("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB"), 8u);
    EXPECT_EQ(unicode::last_grapheme_start("ab"), 1u);
}

TEST(StrUnicodeTest, NormalisationInPieces) {
    std::string decomposed;
    for (int i = 0; i < 50; ++i) decomposed += "e\xCC\x81\xCC\xA3x";
    bool unchanged = true;
    const std::string whole = unicode::normalize(decomposed, 0, unchanged);
    EXPECT_FALSE(unchanged);
    for (std::size_t piece = 1; piece <= 12; ++piece) {
        bool u = true;
        EXPECT_EQ(unicode::normalize_in_pieces(decomposed, 0, piece, u), whole) << piece;
        EXPECT_FALSE(u);
    }
    unicode::normalize(whole, 0, unchanged);
    EXPECT_TRUE(unchanged);
}

TEST(StrUnicodeTest, WhiteSpace) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2003', U'\u3000'}) {
        EXPECT_TRUE(unicode::is_white_space(c)) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U'a', U'\u200B', U'\u0000', U'\U0010FFFF'}) {
        EXPECT_FALSE(unicode::is_white_space(c)) << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
