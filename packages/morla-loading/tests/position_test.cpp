// Lines and columns of the positions that data loaders report.
#include "morla_library/loading/position.hpp"

#include <gtest/gtest.h>

#include "morla_syntax/lines.hpp"

namespace {

using morla_library::loading::line_col_of_byte_pos;
using morla_library::loading::line_col_of_report_pos;
using morla_library::loading::LineCol;
using morla_library::loading::ReportPos;

TEST(PositionTest, ThroughTheLineIndex) {
    const morla_syntax::Lines lines(std::string("a\nbc\n\xC3\xA9x\n"));  // a / bc / éx
    struct Case {
        ReportPos pos;
        std::optional<LineCol> expected;
    } cases[] = {
        {ReportPos::offset(0), LineCol{0, 0}},
        {ReportPos::offset(1), LineCol{0, 1}},
        {ReportPos::offset(3), LineCol{1, 1}},
        {ReportPos::offset(2), LineCol{1, 0}},  // exactly at a line start
        {ReportPos::offset(7), LineCol{2, 1}},  // after the two-byte é
        {ReportPos::offset(6), std::nullopt},   // inside é
        {ReportPos::offset(9), LineCol{3, 0}},  // the end of the text
        {ReportPos::offset(10), std::nullopt},  // beyond it
        {ReportPos::full(3, 4, LineCol{8, 9}), LineCol{8, 9}},
        {ReportPos::line_col(LineCol{4, 2}), LineCol{4, 2}},
        {ReportPos::none(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_col_of_report_pos(c.pos, lines), c.expected) << c.pos.start();
    }
}

TEST(PositionTest, ColumnsCountCharactersOnLongLines) {
    std::string text = "x\n";
    for (int i = 0; i < 40; ++i) text += "\xC3\xA9";
    const morla_syntax::Lines lines(text);
    EXPECT_EQ(line_col_of_report_pos(ReportPos::offset(2 + 2 * 40), lines), (LineCol{1, 40}));
    EXPECT_EQ(line_col_of_report_pos(ReportPos::offset(2 + 2 * 33), lines), (LineCol{1, 33}));
    EXPECT_EQ(line_col_of_report_pos(ReportPos::offset(2 + 2 * 33 + 1), lines), std::nullopt);
}

TEST(PositionTest, InPlainText) {
    struct Case {
        std::uint32_t pos;
        std::string_view text;
        LineCol expected;
    } cases[] = {
        {0, "abc", {0, 0}},
        {3, "a\nbc", {1, 1}},
        {3, "\xC3\xA9z", {0, 2}},
        {2, "\xC3\xA9z", {0, 1}},
        // A carriage return counts as a character of the line it ends.
        {3, "a\r\nb", {1, 0}},
        {2, "a\r\nb", {0, 2}},
        {4, "a\r\nb", {1, 1}},
        // Only line feeds end lines.
        {3, "a\rb", {0, 3}},
        {2, "\n\n", {2, 0}},
        // Past the end counts as the end.
        {99, "ab\nc", {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(line_col_of_byte_pos(c.pos, c.text), c.expected) << c.text;
}

}  // namespace
