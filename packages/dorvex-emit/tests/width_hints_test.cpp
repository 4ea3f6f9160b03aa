// Width hints of table columns.
#include "dorvex_emit/width_hints.hpp"

#include <algorithm>

#include <gtest/gtest.h>

using namespace dorvex_emit;

namespace {

std::vector<std::string> texts(const std::vector<WidthHint>& list) {
    std::vector<std::string> out;
    for (const auto& h : list) out.push_back(h.text);
    return out;
}

// Runs one plain cell through a single-column table and returns the texts kept, heaviest first. At
// most three survive, so a longer cell doesn't show all its pieces here.
std::vector<std::string> pieces(std::string_view cell) {
    HintLists h(1);
    collect_width_hints(h, 0, cell, CellLook::Plain);
    return texts(h[0]);
}

}  // namespace

TEST(WidthHints, TableExample) {
    HintLists h(2);
    collect_width_hints(h, 0, "Name", CellLook::Bold);
    collect_width_hints(h, 1, "Qty", CellLook::Bold);
    collect_width_hints(h, 0, "Ann Lee", CellLook::Plain);
    collect_width_hints(h, 1, "3", CellLook::Plain);
    collect_width_hints(h, 0, "Bo", CellLook::Plain);
    collect_width_hints(h, 1, "12", CellLook::Plain);
    // With two lists the valid columns are 0 and 1; text for column 2 is dropped without touching
    // the others.
    collect_width_hints(h, 2, "ignored", CellLook::Plain);
    // "Bo" is missing because column 0 already holds three heavier hints: "Name", "Ann" and "Lee".
    // In column 1 "12" comes before "3" although it was added later.
    EXPECT_EQ(
        write_width_hints(h).text,
        R"(((("Name", "bold", ), ("Ann", "plain", ), ("Lee", "plain", ), ), (("Qty", "bold", ), ("12", "plain", ), ("3", "plain", ), ), ))");
    EXPECT_EQ(write_width_hints({}).text, "()");
}

TEST(WidthHints, Pieces) {
    // The line can break after each hyphen, giving state, of, the and art. "of" is the lightest of
    // the four and falls out; "art" and "the" tie and go in text order.
    EXPECT_EQ(pieces("state-of-the-art"), (std::vector<std::string>{"state", "art", "the"}));
    // The break after the leading hyphen leaves a piece that is empty once its hyphen is taken
    // off, and that piece is kept as "".
    EXPECT_EQ(pieces("-a"), (std::vector<std::string>{"a", ""}));
    // Lines don't break between a hyphen and a digit: dates and negative
    // numbers are one piece, as wide as they are set.
    EXPECT_EQ(pieces("-5"), (std::vector<std::string>{"-5"}));
    EXPECT_EQ(pieces("2004-03-05"), (std::vector<std::string>{"2004-03-05"}));
    EXPECT_EQ(pieces("COVID-19-era"), (std::vector<std::string>{"COVID-19", "era"}));
    // The first hyphen can be broken after, which gives the "", but the second is followed by a
    // digit and stays with it. A hyphen at the end, as in the next case, adds no empty piece.
    EXPECT_EQ(pieces("--5"), (std::vector<std::string>{"-5", ""}));
    EXPECT_EQ(pieces("ab-"), (std::vector<std::string>{"ab"}));
    // The bytes C2 A0 are a no-break space, which yields no piece either.
    EXPECT_TRUE(pieces(" \t\xC2\xA0 ").empty());
    // A run of 30 is too long to give a hint; 29 is the longest that does.
    EXPECT_TRUE(pieces(std::string(30, 'w')).empty());
    EXPECT_EQ(pieces(std::string(29, 'w')).size(), 1u);
    EXPECT_TRUE(pieces("\xE4\xB8\xAD\xE6\x96\x87").empty());   // Chinese
    // One kana drops the whole word, so the Latin "ab" before it gives no hint.
    EXPECT_TRUE(pieces("ab\xE3\x81\x82").empty());             // a kana inside a Latin word
    EXPECT_EQ(pieces("\xED\x95\x9C\xEA\xB8\x80").size(), 1u);  // Hangul is kept
    EXPECT_EQ(pieces("aa aa bb"), (std::vector<std::string>{"aa", "bb"}));
}

TEST(WidthHints, SameWordTwoLooks) {
    HintLists h(1);
    collect_width_hints(h, 0, "Total", CellLook::Bold);
    collect_width_hints(h, 0, "Total", CellLook::Plain);
    // Text and look together identify a hint, so the same word in bold and in plain takes two of
    // the places.
    ASSERT_EQ(h[0].size(), 2u);
    EXPECT_EQ(h[0][0].look, CellLook::Bold);
}

TEST(WidthHints, TheThreeHeaviestWhateverTheOrder) {
    // Ties by weight keep the first texts in order; a repeated word counts once.
    std::vector<std::string> words = {"aa", "aa", "b", "bb", "cc", "dddd"};
    // The words start out sorted, so next_permutation visits each distinct order, 6!/2! = 360 of
    // them, before it returns false. "aa", "bb" and "cc" tie for the two places after "dddd"; "cc"
    // loses in any order.
    do {
        HintLists h(1);
        for (const std::string& w : words) collect_width_hints(h, 0, w, CellLook::Plain);
        ASSERT_EQ(texts(h[0]), (std::vector<std::string>{"dddd", "aa", "bb"}));
    } while (std::next_permutation(words.begin(), words.end()));
}
