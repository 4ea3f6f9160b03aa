/*
 * Checks that input counts as markup when its first non-blank character is "<", read in the
 * encoding its byte order mark announces.
 */
#include "dorvex_core/markup.hpp"

#include <string>

#include <gtest/gtest.h>

TEST(LooksLikeMarkup, FirstNonBlankUnit) {
    struct Case {
        std::string input;
        bool markup;
    };
    // Explicit lengths keep the NUL bytes, at which a plain literal would end.
    const Case cases[] = {
        {"", false},
        {"<?xml version=\"1.0\"?>", true},
        {" \t\r\n<html>", true},
        {"\f<x>", false},
        {"text <b>", false},
        {"\xEF\xBB\xBF  <root/>", true},
        {"\xEF\xBB\xBF", false},
        {std::string("\xFF\xFE \0\n\0<\0", 8), true},
        {std::string("\xFE\xFF\0 \0<", 6), true},
        {std::string("\xFF\xFE \0a\0", 6), false},
        {std::string("\xFF\xFE \0<", 5), false},  // the odd last byte is not read
        {"\xEF\xBB<", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dorvex_core::looks_like_markup(c.input), c.markup) << c.input;
}
