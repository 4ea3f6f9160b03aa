// Terminal escape sequences: what is removed, what stays, and what is counted.
#include "dorvex_emit/formats/ansi.hpp"

#include <string>

#include <gtest/gtest.h>

namespace dorvex_emit::formats::ansi {
namespace {

TEST(StripAnsi, Sequences) {
    struct Case {
        std::string in;
        std::string out;
        std::uint64_t count;
    };
    const std::string E = "\x1b";
    const Case cases[] = {
        {E + "[31mred" + E + "[0m", "red", 2},
        // A control sequence without its final byte ends after its parameters.
        {E + "[1;32x", "", 1},
        {E + "[1;32\nnext", "\nnext", 1},
        {E + "[1;32 \x01z", " \x01z", 1},
        {E + "[1;32 ", " ", 1},
        {E + "[?25h" + E + "[2J" + E + "[1;1H" + E + "[38;5;208mo", "o", 4},
        {E + "[", "", 1},
        {E + "[12;", "", 1},
        {"a" + E + "[\x7f", "a\x7f", 1},
        // Control strings end at BEL, at ESC '\', or before a line feed.
        {E + "]0;title\x07text", "text", 1},
        {E + "]0;title" + E + "\\text", "text", 1},
        {E + "]0;title\ntext", "\ntext", 1},
        {E + "]0;ti" + E + "x" + E + "\\after", "after", 1},
        {E + "]8;;https://x.example/" + E + "\\label" + E + "]8;;" + E + "\\", "label", 2},
        {E + "Pq#0;2;0;0;0" + E + "\\", "", 1},
        {E + "_app" + E + "\\" + E + "^pm\x07" + E + "Xsos\x07!", "!", 3},
        {E + "]", "", 1},
        {E + "]unterminated", "", 1},
        // Escape sequences: intermediates, then one byte 0x30 to 0x7E.
        {E + "(B", "", 1},
        {E + "7" + E + "c" + E + "M", "", 3},
        {E + "\\", "", 1},
        {E + "#8x", "x", 1},
        // An ESC that starts nothing stays.
        {E + E + "[0m", E, 1},
        {"end" + E, "end" + E, 0},
        {E + "\xc3\xa9t\xc3\xa9", E + "\xc3\xa9t\xc3\xa9", 0},
        {E + "(", E + "(", 0},
        {E + "(\n", E + "(\n", 0},
        {E + "\x7f", E + "\x7f", 0},
        {"caf\xc3\xa9 " + E + "[1m\xe6\x97\xa5" + E + "[m", "caf\xc3\xa9 \xe6\x97\xa5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::optional<Stripped> s = strip_ansi(c.in);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->text, c.out);
        EXPECT_EQ(s->count, c.count);
    }
}

TEST(StripAnsi, TextWithoutEscIsLeftAlone) {
    for (std::string_view text : {"", "plain words\n", "\x07\x01 bells [31m", "\xc3\xa9"})
        EXPECT_FALSE(strip_ansi(text)) << text;
}

}  // namespace
}  // namespace dorvex_emit::formats::ansi
