/*
 * Pins down when a byte string counts as text and how a prefix is decoded to UTF-8. The judgement
 * tests run from short marked and unmarked inputs to samples around the 65,536-byte limit, where a
 * cut character must not count against the text. The decoding test covers the same cut from below:
 * a truncated prefix may lose its last bytes, a complete one may not.
 */
#include "dorvex_text/sniff.hpp"

#include <string>

#include <gtest/gtest.h>

using dorvex_text::decode_prefix;
using dorvex_text::sniff::looks_like_text;

TEST(LooksLikeText, JudgesTheFirstBytes) {
    struct Case {
        const char* what;
        std::string input;
        bool text;
    };
    std::string utf16_marked = "\xFF\xFE";
    for (char c : std::string("text with zero bytes")) utf16_marked += c, utf16_marked += '\0';
    // The explicit length keeps the two zero bytes, which would otherwise end the literal. The
    // first two bytes equal the UTF-16 mark above, so the longer mark has to be told apart from
    // the shorter.
    std::string utf32 = std::string("\xFF\xFE\0\0", 4);
    for (char c : std::string("abc")) utf32 += c, utf32 += std::string(3, '\0');
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    // The control cases sit on both sides of one percent: 2 in 100 bytes fails, 1 in 102 passes.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "plain words\n", true},
        {"a zero byte", std::string("ab\0cd", 5), false},
        {"PNG", png, false},
        {"marked UTF-16 with zero bytes", utf16_marked, true},
        {"UTF-32", utf32, true},
        {"UTF-32 with a surrogate", utf32 + std::string("\x00\xD8\0\0", 4), false},
        {"UTF-32 with a cut unit is rounded down", utf32 + "a", true},
        {"controls above one in a hundred", std::string(98, 'a') + "\x01\x02", false},
        {"one control in over a hundred", std::string(101, 'a') + "\x01", true},
        {"windows-1252",
         "caf\xE9 au lait, cr\xE8me br\xFBl\xE9"
         "e\n",
         true},
        {"short and cut UTF-8 read as legacy", "caf\xC3", true},
        {"marked UTF-8", "\xEF\xBB\xBFok", true},
        {"marked UTF-8, bad byte", "\xEF\xBB\xBFok\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_text(c.input), c.text) << c.what;
}

TEST(LooksLikeText, CutsAt64KiB) {
    // Exactly 65,536 bytes is a truncated sample: a character cut at its end
    // is no fault.
    std::string cut = std::string(65535, 'a') + "\xE2";
    EXPECT_TRUE(looks_like_text(cut));
    // These are 65,537 bytes, so the sample ends after two of the sign's three bytes.
    EXPECT_TRUE(looks_like_text(std::string(65534, 'a') + "\xE2\x82\xAC"));  // whole euro sign
    // Past the sample nothing is read: a zero byte at 65,536 does not count.
    EXPECT_TRUE(looks_like_text(cut + "\x82\xAC" + std::string(1, '\0')));
    // Here the zero byte has index 65,535, the last one inside the sample.
    EXPECT_FALSE(looks_like_text(std::string(65535, 'a') + std::string(1, '\0')));
    // A bad byte before the cut is a fault: the detector's encoding decides.
    std::string bad = std::string(65534, 'a') + "\xFF\xE2";
    EXPECT_TRUE(looks_like_text(bad));
}

TEST(DecodePrefix, TriesShorterWhenTruncated) {
    EXPECT_EQ(decode_prefix("ab\xE2\x82", "UTF-8", true), "ab");
    EXPECT_EQ(decode_prefix("ab\xE2\x82", "UTF-8", false), std::nullopt);
    EXPECT_EQ(decode_prefix("\xE2", "UTF-8", true), "");
    // Dropping all four bad bytes would leave a valid "ab", so the expected failure shows that
    // shortening stops before four bytes.
    EXPECT_EQ(decode_prefix("ab\xFF\xFF\xFF\xFF", "UTF-8", true), std::nullopt);
    EXPECT_EQ(decode_prefix("caf\xE9", "windows-1252", false), "caf\xC3\xA9");
    EXPECT_EQ(decode_prefix("x", "no-such-encoding", false), std::nullopt);
}
