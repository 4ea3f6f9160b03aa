/*
 * Checks the path from delimited text to a table: a `sep=` line is taken off, quotes are checked,
 * a delimiter is guessed, records are split, and header and numeric columns are decided. The steps
 * are tested one at a time and then together through `sniff_table`. Small grids of strings stand
 * in for the row storage on both sides, built into it by `rows_of` and read back by `as_read` and
 * `padded`.
 */
#include "dorvex_text/table.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_text/table/numeric.hpp"

namespace {

using dorvex_core::options::CsvDelimiter;
using dorvex_core::options::TableHeader;
using namespace dorvex_text::table;
using Grid = std::vector<std::vector<std::string>>;

// The rows as read (no padding).
Grid as_read(const Rows& rows) {
    Grid out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < rows.cells(r); ++c) row.emplace_back(rows.cell(r, c));
        out.push_back(std::move(row));
    }
    return out;
}

// The rows as the table writer sees them: `width` cells each.
Grid padded(const SniffedTable& t) {
    // Runs to the table's width and not to `cells(r)`, so it relies on a short row giving empty
    // cells past its own end.
    Grid out;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < t.width; ++c) row.emplace_back(t.rows.row(r)[c]);
        out.push_back(std::move(row));
    }
    return out;
}

Rows rows_of(const Grid& grid) {
    Rows rows;
    // Cells collect in the open row until `end_row` closes it; an empty inner vector therefore
    // becomes a row without cells.
    for (const auto& row : grid) {
        for (const auto& cell : row) rows.push_cell(cell);
        rows.end_row();
    }
    return rows;
}

SniffedTable sniff(std::string_view text, std::string_view ext = "csv", CsvDelimiter d = CsvDelimiter::Auto,
                   TableHeader h = TableHeader::Auto) {
    return sniff_table(text, ext, d, h);
}

}  // namespace

TEST(TableSepHint, TakesADelimiterFromAFirstLine) {
    struct Case {
        std::string_view text, data;
        std::optional<char> hint;
    };
    // Three outcomes are kept apart. A usable character gives a hint and its line is dropped. A
    // quote, a carriage return or a character of two bytes gives no hint, yet the line is still
    // dropped. With no character, two of them, other letter case or a later line, the text stays
    // whole as data.
    const Case cases[] = {
        {"sep=;\na;b", "a;b", ';'},
        {"sep=|\r\na|b\n", "a|b\n", '|'},
        {"sep=;", "", ';'},
        {"sep=\"\na,b", "a,b", std::nullopt},
        {"sep=\xC3\xA9\na,b", "a,b", std::nullopt},
        {"sep=\r\r\na,b", "a,b", std::nullopt},
        {"sep=;;\na;b", "sep=;;\na;b", std::nullopt},
        {"sep=\na", "sep=\na", std::nullopt},
        {"SEP=;\na;b", "SEP=;\na;b", std::nullopt},
        {"a,b\nsep=;", "a,b\nsep=;", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const SepHint h = sep_hint(c.text);
        EXPECT_EQ(h.data, c.data) << c.text;
        EXPECT_EQ(h.delimiter, c.hint) << c.text;
    }
}

TEST(TableQuotes, PairUpOrAreIgnored) {
    struct Case {
        std::string_view data;
        bool consistent;
    };
    // Inside quotes a delimiter, a line break and a doubled quote are all content. After the
    // closing quote only a delimiter, a line end or the end of the data may follow, so `"word"x`
    // is inconsistent.
    const Case cases[] = {
        {"a,b\n1,2\n", true},
        {"\"a,b\",\"c\"\"d\"\n\"x\ny\",z", true},
        {"\"a\"\r\n\"b\"", true},
        {"a\"b\",c", true},  // a quote inside an unquoted field is ordinary
        {"\"word\"x,1", false},
        {"1,\"open", false},
        {"\"\"", true},
        {"\"a\"\"", false},  // ends inside the quotes
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(quotes_consistent(c.data, ','), c.consistent) << c.data;
    // The same text passes or fails by delimiter alone: the `;` after the closing quote ends the
    // field only when it is the delimiter.
    EXPECT_TRUE(quotes_consistent("\"a\";b", ';'));
    EXPECT_FALSE(quotes_consistent("\"a\";b", ','));
}

TEST(TableDelimiter, IsGuessedFromTheFirstRecords) {
    struct Case {
        std::string_view data, ext;
        char delimiter;
    };
    // The extensions `tsv` and `tab` settle on a tab in any letter case used here, even where
    // commas would split the rows. Otherwise the readings compete. In `a,b;c`, `d,e,f;g`, `h;i`
    // commas give widths 2, 3 and 1, while semicolons give 2 each time and win. In `a;b,c;d`,
    // `e;f;g,h` both are regular, and three cells beat two. In `1,5;2` a comma would leave the
    // cell `5;2`, which is no number.
    const Case cases[] = {
        {"a,b,c\n1,2,3\n", "csv", ','},
        {"a;b;c\n1;2;3\n", "csv", ';'},
        {"a\tb\n1\t2\n", "txt", '\t'},
        {"a|b\n1|2\n", "", '|'},
        {"a,b\n1,2\n", "TSV", '\t'},
        {"a,b\n1,2\n", "Tab", '\t'},
        {"a,b\n1,2\n", "tsvx", ','},
        // Quoted decimal commas stay inside their fields.
        {"\"1,5\",\"2,25\"\n\"3,75\",\"4,0\"\n", "csv", ','},
        // More records at the modal width win.
        {"a,b;c\nd,e,f;g\nh;i\n", "csv", ';'},
        // Equal shares and numbers: the wider reading.
        {"a;b,c;d\ne;f;g,h\n", "csv", ';'},
        // Equal shares: the reading with more numeric cells.
        {"1,5;2\n3,5;4\n", "csv", ';'},
        // Nothing splits: comma.
        {"just words\nand more\n", "csv", ','},
        {"", "csv", ','},
    };
    for (const Case& c : cases) EXPECT_EQ(guess_delimiter(c.data, c.ext), c.delimiter) << c.data;
}

TEST(TableSniff, ReadsRowsWithTheirDecisions) {
    {
        // The `sep=` line outranks the extension, which alone would have chosen a tab.
        const SniffedTable t = sniff("sep=;\nname;n\nx;1\ny;2\n", "tsv");
        EXPECT_EQ(t.delimiter, ';');
        ASSERT_TRUE(t.header);
        EXPECT_EQ(*t.header, (std::vector<std::string>{"name", "n"}));
        // A detected header is moved out of the rows, so row 0 is the first data record.
        EXPECT_EQ(as_read(t.rows), (Grid{{"x", "1"}, {"y", "2"}}));
        EXPECT_EQ(t.numeric, (std::vector<bool>{false, true}));
        EXPECT_FALSE(t.quotes_ignored);
    }
    {
        // The quote is no usable hint, but its line must still vanish from the data; the delimiter
        // then comes from the extension.
        const SniffedTable t = sniff("sep=\"\na\tb\n1\t2\n", "TSV", CsvDelimiter::Auto, TableHeader::No);
        EXPECT_EQ(t.delimiter, '\t');
        EXPECT_EQ(as_read(t.rows), (Grid{{"a", "b"}, {"1", "2"}}));
    }
    {
        // Rows of 3, 2 and 4 cells: 4 wide, shorter rows padded on access.
        const SniffedTable t = sniff("a,b,c\nd,e\nf,g,h,i\n", "csv", CsvDelimiter::Auto, TableHeader::No);
        EXPECT_EQ(t.width, 4u);
        EXPECT_EQ(t.rows.cells(1), 2u);
        EXPECT_EQ(padded(t), (Grid{{"a", "b", "c", ""}, {"d", "e", "", ""}, {"f", "g", "h", "i"}}));
        EXPECT_EQ(t.numeric.size(), 4u);
    }
    {
        // Text follows the closing quote in the first record, so quotes are ordinary characters
        // for the whole input. That is why `"a,b` in the second record splits at its comma.
        const SniffedTable t = sniff("\"word\"x,1\n\"a,b\n", "csv", CsvDelimiter::Comma, TableHeader::No);
        EXPECT_TRUE(t.quotes_ignored);
        EXPECT_EQ(as_read(t.rows), (Grid{{"\"word\"x", "1"}, {"\"a", "b"}}));
    }
    {
        // Asking for a header cannot create one when there is no record to take it from.
        const SniffedTable t = sniff("", "csv", CsvDelimiter::Auto, TableHeader::Yes);
        EXPECT_FALSE(t.header);
        EXPECT_TRUE(t.rows.empty());
        EXPECT_EQ(t.width, 0u);
        EXPECT_TRUE(t.numeric.empty());
    }
    {
        const SniffedTable t = sniff("only\n", "csv", CsvDelimiter::Pipe, TableHeader::Yes);
        ASSERT_TRUE(t.header);
        EXPECT_EQ(*t.header, (std::vector<std::string>{"only"}));
        EXPECT_TRUE(t.rows.empty());
        // The width counts the header too, otherwise it would be 0 here with no rows left.
        EXPECT_EQ(t.width, 1u);
    }
    {
        // A record that is not UTF-8 is skipped; the ones after it are read.
        const SniffedTable t = sniff("a,b\n\xFF,1\nc,d\n", "csv", CsvDelimiter::Comma, TableHeader::No);
        EXPECT_EQ(as_read(t.rows), (Grid{{"a", "b"}, {"c", "d"}}));
        // Nor one whose character a delimiter cuts in two.
        const SniffedTable cut =
            sniff("a,b\n\xEF\xBB,\xBF\nc,d\n", "csv", CsvDelimiter::Comma, TableHeader::No);
        EXPECT_EQ(as_read(cut.rows), (Grid{{"a", "b"}, {"c", "d"}}));
    }
}

TEST(TableSniff, KeepsALongFirstRowOverShortRowsAsRead) {
    // One row of 100,001 cells over 99,999 one-cell rows: no row is padded.
    std::string text(100'000, ',');
    for (int i = 0; i < 99'999; ++i) text += "\nx";
    const SniffedTable t = sniff(text);
    EXPECT_EQ(t.width, 100'001u);
    EXPECT_EQ(t.rows.size(), 100'000u);
    EXPECT_FALSE(t.header);
    EXPECT_EQ(t.rows.cells(5), 1u);
    EXPECT_EQ(t.rows.cell(5, 0), "x");
    // Reading past a row's own cells yields an empty string, not an error; row 5 has one cell.
    EXPECT_EQ(t.rows.cell(5, 100'000), "");
    EXPECT_EQ(t.numeric.size(), 100'001u);
    EXPECT_FALSE(t.numeric[0]);
}

TEST(TableCount, CountsRecordsUntilTheFirstThatFails) {
    // The line break inside quotes does not end a record and the blank line is not counted, which
    // leaves `a,b`, the quoted record and `3,4`.
    EXPECT_EQ(count_records("a,b\n\"x\ny\",2\n\n3,4", "csv"), 3u);
    // The `sep=` line is not a record.
    EXPECT_EQ(count_records("sep=;\na;b\n", "csv"), 1u);
    // Quotes that do not pair up are ordinary: the open quote ends no record.
    EXPECT_EQ(count_records("\"a,b\n\"c\"d,e\nf,g\n", "csv"), 3u);
    // Counting stops at the bad record and gives 1, whereas `sniff_table` skips such a record and
    // goes on to `c,d`.
    EXPECT_EQ(count_records("a,b\n\xFF,1\nc,d\n", "csv"), 1u);
    EXPECT_EQ(count_records("a,b\n\xEF\xBB,\xBF\nc,d\n", "csv"), 1u);
    EXPECT_EQ(count_records("", "csv"), 0u);
}

TEST(TableHeaderGuess, NamesOverValues) {
    struct Case {
        Grid rows;
        bool header;
    };
    // A header needs at least two rows and a first row of distinct, non-blank names that do not
    // come back in their own column. Names are compared without surrounding spaces, so `country`
    // is found again in ` country `. With `amount` over 1 and 2 the change from word to number
    // speaks for a header; `10` over 1 and 2 speaks against it.
    const std::vector<Case> cases = {
        {{{"name", "amount"}, {"a", "1"}, {"b", "2"}}, true},
        {{{"x", "10"}, {"a", "1"}, {"b", "2"}}, false},  // the numeric column's first cell is a number
        {{{"city", "country"}, {"Lima", "Peru"}, {"Quito", "Ecuador"}}, true},
        {{{"city", "country"}, {"Lima", "Peru"}, {"city", "Chile"}}, false},  // a name repeats below
        {{{"city", "country"}, {"Lima", " country "}}, false},
        {{{"a", "a"}, {"1", "2"}}, false},  // repeated names
        {{{"a", " "}, {"1", "2"}}, false},  // a blank name
        {{{"name", "amount"}}, false},      // one row
        {{{}, {"1"}}, false},
        // Later rows may be shorter or longer than the first.
        {{{"k", "v"}, {"a"}, {"b", "2", "extra"}, {"c", "3"}}, true},
    };
    // The message shows only the first row's width, and reading it requires that a case has at
    // least one row.
    for (const Case& c : cases) EXPECT_EQ(guess_header(rows_of(c.rows)), c.header) << c.rows[0].size();
}

TEST(TableNumeric, CellsWithSignsCurrenciesAndSuffixes) {
    using numeric::is_numeric;
    // Some literals are split after their escapes because a hex escape takes in every hex digit
    // that follows: `\x92` directly before `5` would be read as one longer escape.
    const std::string_view yes[] = {
        "1,234.56",
        "(1 234)",
        "\xE2\x88\x92"
        "5",
        "US$ 12",
        "12 \xE2\x82\xAC",
        "45%",
        "3.2k",
        "2 bn",
        ".5",
        "3\xC3\x97",
        " 42 ",
        "-7",
        "+ 3",
        "\xC2\xB1"
        "1",
        "$-5",
        "R$ 1.234,56",
        "\xE2\x82\xAC"
        "12",
        "1\xC2\xA0"
        "000",
        "1\xE2\x80\xAF"
        "000",
        "1'000",
        "12\xE2\x80\xB0",
        "7 M",
        "\xC2\xA3"
        "3",
        "\xE2\x82\xBF"
        "0.5",
        "\xE3\x80\x80"
        "9\xE3\x80\x80",
    };
    // Many of these are near misses of accepted cells: `.5` is a number but `,5` and `. 5` are
    // not, `US$ 12` is but `USD 12` is not, and `3.2k` is but `5KB` is not. A second currency sign
    // or a missing digit also rules a cell out.
    const std::string_view no[] = {
        "1e5", "USD 12", "0x1F", "12-3", "1,,2", "",        "  ", "()",  "( )",    "-",      "$",  "%",
        "1.",  "1,",     ",5",   ". 5",  "abc",  "1 2 3 y", "bn", "5KB", "ABCD$5", "12 $ $", "$%",
    };
    for (const std::string_view c : yes) EXPECT_TRUE(is_numeric(c)) << c;
    for (const std::string_view c : no) EXPECT_FALSE(is_numeric(c)) << c;
}

// The share is taken over the cells that count, and exactly 80 % is enough. Were `NA` counted, the
// first column would stand at three of five. In the last grid, the second column has a single
// cell, `1`; the rows too short to reach it do not count against it, so it is numeric.
TEST(TableNumeric, ColumnsAtEightyPercentLeavingPlaceholdersOut) {
    // NA, three numbers and a word: three of four, 75 %.
    EXPECT_EQ(numeric::numeric_columns(rows_of({{"NA"}, {"1"}, {"2"}, {"3"}, {"word"}}), 1),
              (std::vector<bool>{false}));
    // Four numbers and a word: 80 %.
    EXPECT_EQ(numeric::numeric_columns(rows_of({{"1"}, {"2"}, {"3"}, {"4"}, {"word"}}), 1),
              (std::vector<bool>{true}));
    // Only placeholders, or no cell at all: not numeric.
    EXPECT_EQ(numeric::numeric_columns(
                  rows_of({{"-", "1"}, {"n/a"}, {"N/A"}, {"\xE2\x80\x93"}, {"\xE2\x80\x94"}, {" "}}), 3),
              (std::vector<bool>{false, true, false}));
    // Spaces around a number do not matter for its column.
    EXPECT_EQ(numeric::numeric_columns(rows_of({{"1", "x"}, {" 2 ", "y"}}), 2),
              (std::vector<bool>{true, false}));
}
