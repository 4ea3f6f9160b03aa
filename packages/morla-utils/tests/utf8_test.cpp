/*
 * Checks a UTF-8 validator, which judges a text as a whole, and a lossy converter, which keeps
 * good text and puts U+FFFD in place of each bad byte.
 */
#include "morla_utils/utf8.hpp"

#include <string>

#include <gtest/gtest.h>

using morla_utils::utf8::is_valid;

TEST(Utf8, AcceptsValidAndRefusesMalformedText) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Overlong forms use more bytes than the code point needs: C0 AF and E0 80 AF both carry 0x2F,
    // which fits in one. ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000, one past the
    // last code point.
    const Case cases[] = {
        {"", true},
        {"plain ascii text, longer than eight bytes", true},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // été € 😀
        {"\xF4\x8F\xBF\xBF", true},                                 // U+10FFFF
        {"\xE2", false},                                            // truncated
        {"#{ (k,\xE2v) }", false},                                  // lone lead byte inside code
        {"\x80", false},                                            // lone continuation
        {"\xC0\xAF", false},                                        // overlong
        {"\xE0\x80\xAF", false},                                    // overlong
        {"\xED\xA0\x80", false},                                    // surrogate
        {"\xF4\x90\x80\x80", false},                                // above U+10FFFF
        {"\xFF", false},
        {std::string("abcdefg\x9A"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid(c.text), c.valid) << c.text;
}

TEST(Utf8, LossyReplacesEachBadByte) {
    using morla_utils::utf8::to_valid_lossy;
    EXPECT_EQ(to_valid_lossy("plain é"), "plain é");
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(to_valid_lossy("a\xff"
                             "b"),
              "a\uFFFD"
              "b");
    // A truncated sequence: each of its bytes is replaced.
    EXPECT_EQ(to_valid_lossy("\xe2\x82"), "\uFFFD\uFFFD");
    EXPECT_EQ(to_valid_lossy("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate
    EXPECT_EQ(to_valid_lossy(""), "");
}
