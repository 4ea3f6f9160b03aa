// The table writer and the CSV emitter.
#include "dorvex_emit/table.hpp"

#include <gtest/gtest.h>

#include "dorvex_emit/csv.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit {
namespace {

using dorvex_core::i18n::Lang;
using dorvex_core::options::ConvertOptions;
using dorvex_text::table::Rows;

// Each inner vector becomes one row, closed by end_row, so rows may differ in length and an empty
// vector gives a row with no cells. Nothing is padded here; ShortRowsArePaddedAsTheyAreWritten
// depends on that.
Rows rows_of(const std::vector<std::vector<std::string>>& cells) {
    Rows rows;
    for (const auto& row : cells) {
        for (const std::string& c : row) rows.push_cell(c);
        rows.end_row();
    }
    return rows;
}

// The default CellWriter of write: it ignores the row and column numbers and writes the text as a
// string literal. A test that needs to see the indices passes its own writer instead.
mrl::Fragment string_cell(std::size_t, std::size_t, std::string_view text) {
    return mrl::literal_fragment(text);
}

// The result of one write_table call, seen three ways: the arguments as text, the plain text, and
// the argument names in the order they were returned.
struct Written {
    std::string args;  // as write_args writes them, without the parentheses
    std::string plain;
    std::vector<std::string> names;
};

// A null header means a table without one. The names come from the returned argument list and not
// from the text, so their order can be compared without parsing anything.
Written write(const Rows& rows, const std::vector<bool>& numeric, std::size_t columns,
              const std::vector<std::string>* header, const ConvertOptions& options = {},
              Lang lang = Lang::En, const CellWriter& cell = string_cell) {
    Written w;
    // write_table returns the arguments and fills the plain text through w.plain, so both outputs
    // come from the same pass.
    const TableArgs args = write_table({rows, numeric, columns, header}, options, lang, w.plain, cell);
    mrl::Fragment out;
    mrl::write_args(out, table_arg_list(args));
    // write_args puts one pair of parentheses around the whole list; dropping the first and last
    // character leaves "columns: 2, header: ..." with the first name at position 0, where arg
    // looks for it.
    w.args = out.text.substr(1, out.text.size() - 2);
    for (const auto& [name, value] : args) w.names.emplace_back(name);
    return w;
}

// Cuts the value of one argument out of the written text. In "columns: 2, header: none, ..." the
// search for header finds ", header: " at 10, moves to 12, and reads the value from 20 up to the
// next top-level comma. An absent name gives "(absent)", which tests can compare like any other
// value.
std::string arg(const Written& w, std::string_view name) {
    const std::string key = std::string(name) + ": ";
    std::size_t at = w.args.starts_with(key) ? 0 : w.args.find(", " + key);
    if (at == std::string::npos) return "(absent)";
    // Position 0 means the name opens the list and has no separator before it; any other match
    // begins at the ", " and must step over it.
    if (at != 0) at += 2;
    // Up to the next top-level ", name: ".
    std::size_t i = at + key.size();
    // A comma ends the value only at depth 0 and outside a string, so nested lists and cells
    // containing commas or parentheses stay whole. The last argument has no comma after it and
    // runs to the end of the text.
    int depth = 0;
    bool quoted = false;
    for (; i < w.args.size(); ++i) {
        const char c = w.args[i];
        if (quoted) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string early.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && c == ',') {
            break;
        }
    }
    return w.args.substr(at + key.size(), i - at - key.size());
}

// Hints are words and not cells: "Ann Lee" gives two of them, header words are marked bold, and
// "12" comes before "3" although its row is later. The numeric flag of the second column turns its
// alignment from auto to right. In the plain text a space follows every cell and a line feed every
// row.
TEST(TableWriter, TheExampleArgumentsVerbatim) {
    const Rows rows = rows_of({{"Ann Lee", "3"}, {"Bo", "12"}});
    const std::vector<std::string> header = {"Name", "Qty"};
    ConvertOptions options;
    options.row_stripes = true;
    options.row_numbers = false;
    options.key_column = true;
    const Written w = write(rows, {false, true}, 2, &header, options);
    EXPECT_EQ(
        w.args,
        "columns: 2, header: (\"Name\", \"Qty\", ), align: (auto, right, ), hints: (((\"Name\", \"bold\", ), "
        "(\"Ann\", \"plain\", ), (\"Lee\", \"plain\", ), ), ((\"Qty\", \"bold\", ), (\"12\", \"plain\", ), "
        "(\"3\", \"plain\", ), ), ), stripes: true, numbers: false, key-column: true, flip: true, "
        "group-label: \"Columns {from}\xE2\x80\x93{to} of {total}\", chunks: (((\"Ann Lee\", \"3\", ), "
        "(\"Bo\", \"12\", ), ), )");
    EXPECT_EQ(w.plain, "Name Qty \nAnn Lee 3 \nBo 12 \n");
}

// Covers the two ends of the row count: a missing header or missing rows, then tables around the
// chunk size of 1,000 rows.
TEST(TableWriter, HeaderRowsAndChunks) {
    const std::vector<std::string> header = {"H"};
    // No header: none, and the plain text begins with the first row.
    const Written bare = write(rows_of({{"a"}}), {false}, 1, nullptr);
    EXPECT_EQ(arg(bare, "header"), "none");
    EXPECT_EQ(bare.plain, "a \n");
    // A header without rows: its hints only and no chunk.
    const Written only = write(Rows(), {false}, 1, &header);
    EXPECT_EQ(arg(only, "chunks"), "()");
    EXPECT_EQ(arg(only, "hints"), "(((\"H\", \"bold\", ), ), )");
    EXPECT_EQ(only.plain, "H \n");

    struct Case {
        std::size_t rows;
        std::vector<std::size_t> chunks;
    };
    // A full chunk is not followed by an empty one: 1,000 rows give one chunk, 1,001 give 1,000
    // and 1, and 2,500 give two full chunks and one of 500.
    for (const Case& c : {Case{1000, {1000}}, Case{1001, {1000, 1}}, Case{2500, {1000, 1000, 500}}}) {
        std::vector<std::vector<std::string>> cells;
        for (std::size_t r = 0; r < c.rows; ++r) cells.push_back({std::to_string(r)});
        std::vector<std::size_t> indices;
        // This cell writer records the row numbers it is handed. They must count through the whole
        // table without starting again at each chunk, and each cell must be written once and in
        // order.
        const Written w = write(rows_of(cells), {true}, 1, nullptr, {}, Lang::En,
                                [&](std::size_t r, std::size_t col, std::string_view text) {
                                    EXPECT_EQ(col, 0u);
                                    EXPECT_EQ(text, std::to_string(r));
                                    indices.push_back(r);
                                    return mrl::fragment_of(std::to_string(r));
                                });
        // Stops the test on a wrong count, because the next loop indexes up to c.rows.
        ASSERT_EQ(indices.size(), c.rows);
        for (std::size_t r = 0; r < c.rows; ++r) ASSERT_EQ(indices[r], r);
        // Chunks: "((0, ), (1, ), ..., ), (...), " — count the rows of each.
        const std::string chunks = arg(w, "chunks");
        std::vector<std::size_t> sizes;
        int depth = 0;
        for (char ch : chunks) {
            // Depth 1 is the list, depth 2 a chunk and depth 3 a row. The first condition raises
            // the depth for every opening parenthesis, so the second must come after it and must
            // not raise it again. The cells are bare numbers and add no parentheses.
            if (ch == '(' && ++depth == 2) sizes.push_back(0);
            if (ch == '(' && depth == 3) ++sizes.back();
            if (ch == ')') --depth;
        }
        EXPECT_EQ(sizes, c.chunks) << c.rows;
        // The three closing groups end the last row, the last chunk and the list, so the final row
        // is the last thing written.
        EXPECT_TRUE(chunks.ends_with(std::to_string(c.rows - 1) + ", ), ), )"));
    }
}

TEST(TableWriter, ShortRowsArePaddedAsTheyAreWritten) {
    // Rows stay as read; the writer pads them to the columns, and a row
    // longer than the columns is written whole without hints past them.
    const Rows rows = rows_of({{"a"}, {"b", "c", "extra"}, {}});
    const std::vector<std::string> header = {"H"};
    const Written w = write(rows, {false, false}, 2, &header);
    EXPECT_EQ(arg(w, "header"), "(\"H\", \"\", )");
    EXPECT_EQ(arg(w, "chunks"), "(((\"a\", \"\", ), (\"b\", \"c\", \"extra\", ), (\"\", \"\", ), ), )");
    // The second column has only "c": neither its padded header and cells nor "extra", which lies
    // past the columns, give a hint.
    EXPECT_EQ(arg(w, "hints"),
              "(((\"H\", \"bold\", ), (\"a\", \"plain\", ), (\"b\", \"plain\", ), ), "
              "((\"c\", \"plain\", ), ), )");
    // Padding reaches the plain text too: "H" and an empty cell, each followed by a space, give "H
    // ", and the empty row gives two spaces.
    EXPECT_EQ(w.plain, "H  \na  \nb c extra \n  \n");
}

TEST(TableWriter, SwitchesFromTheOptions) {
    const Rows rows = rows_of({{"x"}});
    using dorvex_core::page::Orientation;
    struct Case {
        Orientation orientation;
        bool pdf_ua;
        Lang lang;
        std::string flip, label;
        std::vector<std::string> names;
    };
    const std::vector<std::string> ten = {"columns", "header",     "align", "hints",       "stripes",
                                          "numbers", "key-column", "flip",  "group-label", "chunks"};
    std::vector<std::string> eleven = ten;
    // Index 9 is the place of chunks, so group-depth lands between group-label and chunks.
    eleven.insert(eleven.begin() + 9, "group-depth");
    const Case cases[] = {
        {Orientation::Auto, false, Lang::En, "true", "\"Columns {from}\xE2\x80\x93{to} of {total}\"", ten},
        {Orientation::Portrait, false, Lang::Es, "false", "\"Columnas {from}\xE2\x80\x93{to} de {total}\"",
         ten},
        {Orientation::Landscape, true, Lang::En, "false", "\"Columns {from}\xE2\x80\x93{to} of {total}\"",
         eleven},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.orientation = c.orientation;
        options.pdf_ua = c.pdf_ua;
        // These three switches have the opposite values to those in TheExampleArgumentsVerbatim,
        // so each is seen both on and off.
        options.row_stripes = false;
        options.row_numbers = true;
        options.key_column = false;
        const Written w = write(rows, {false}, 1, nullptr, options, c.lang);
        EXPECT_EQ(w.names, c.names);
        EXPECT_EQ(arg(w, "flip"), c.flip);
        EXPECT_EQ(arg(w, "group-label"), c.label);
        // The argument is left out altogether without pdf_ua; it is not written with some neutral
        // value.
        EXPECT_EQ(arg(w, "group-depth"), c.pdf_ua ? "1" : "(absent)");
        EXPECT_EQ(arg(w, "stripes"), "false");
        EXPECT_EQ(arg(w, "numbers"), "true");
        EXPECT_EQ(arg(w, "key-column"), "false");
    }
}

TEST(TableWriter, EscapedInTheSourceNotInThePlainText) {
    const std::string odd = "say \"hi\"\\\nnow";
    const std::vector<std::string> header = {odd};
    const Written w = write(rows_of({{odd}, {"", "   "}}), {false}, 1, &header);
    const std::string lit = "\"say \\\"hi\\\"\\\\\\u{a}now\"";
    EXPECT_EQ(arg(w, "header"), "(" + lit + ", )");
    EXPECT_EQ(arg(w, "chunks"), "(((" + lit + ", ), (\"\", \"   \", ), ), )");
    EXPECT_NE(arg(w, "hints").find("\"\\\"hi\\\"\\\\\", \"bold\""), std::string::npos) << arg(w, "hints");
    // The last row has two cells in a table of one column and is written whole: an empty cell and
    // its space, then three spaces and their space, which makes five.
    EXPECT_EQ(w.plain, odd + " \n" + odd + " \n     \n");
    // A column of blank cells only has no hints.
    const Written blank = write(rows_of({{"", " "}}), {false, false}, 2, nullptr);
    EXPECT_EQ(arg(blank, "hints"), "((), (), )");
}

dorvex_text::table::SniffedTable sniff(std::string_view text, dorvex_core::options::TableHeader header =
                                                                  dorvex_core::options::TableHeader::Auto) {
    return dorvex_text::table::sniff_table(text, "csv", dorvex_core::options::CsvDelimiter::Auto, header);
}

// The name is passed as "  sales " and must come back trimmed as the title, even for an empty
// file.
TEST(EmitCsv, EmptyHeaderOnlyAndMerged) {
    using dorvex_core::options::TableHeader;
    const FileMark sales{"sales", {}, 0};
    struct Case {
        std::string text;
        TableHeader header;
        bool merged;
        std::string body_start;  // the body's start, or all of it for a placeholder
        std::string plain;
    };
    const Case cases[] = {
        {"", TableHeader::Auto, false, "#dvx-empty()", ""},
        {"", TableHeader::Auto, true, "#dvx-file-start(\"sales\")#dvx-empty()", ""},
        // One record: no header guessed; with Yes, a header alone.
        {"a,b\n", TableHeader::Auto, false, "#dvx-csv(columns: 2, header: none,", "a b \n"},
        {"a,b\n", TableHeader::Yes, false, "#dvx-csv(columns: 2, header: (\"a\", \"b\", ),", "a b \n"},
        {"a,b\n1,2\n", TableHeader::Auto, true, "#pagebreak(weak: true)\n#dvx-csv(columns: 2,",
         "a b \n1 2 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.merged ? " merged" : ""));
        const auto table = sniff(c.text, c.header);
        auto out = emit_csv(table, "  sales ", {}, c.merged ? std::optional(sales) : std::nullopt, Lang::En);
        ASSERT_TRUE(out.is_ok());
        const EmittedBody& b = out.value();
        // The expected text tells how to compare: a placeholder ends with a closing parenthesis
        // and must match the whole body, while the other entries end with a comma and are only its
        // beginning.
        if (c.body_start.ends_with(")"))
            EXPECT_EQ(b.body.text, c.body_start);
        else
            EXPECT_TRUE(b.body.text.starts_with(c.body_start)) << b.body.text;
        EXPECT_EQ(b.plain, c.plain);
        EXPECT_EQ(b.title, "sales");
        EXPECT_EQ(b.kind, dorvex_core::SourceKind::Table);
        EXPECT_TRUE(b.warnings.empty());
    }
    // A header alone has no chunks; the mark comes last, after group-depth.
    ConvertOptions ua;
    ua.pdf_ua = true;
    // The mark's level is counted from 0 and written from 1, so 1 here appears as "level: 2"
    // below.
    const FileMark nested{"q.csv", {"Reports"}, 1};
    const auto out = emit_csv(sniff("a,b\n", TableHeader::Yes), "q", ua, nested, Lang::En);
    ASSERT_TRUE(out.is_ok());
    EXPECT_TRUE(out.value().body.text.ends_with(
        "group-depth: 1, chunks: (), mark: (name: \"q.csv\", level: 2, opens: (\"Reports\", )))"))
        << out.value().body.text;
    // A line feed inside a quoted cell.
    const auto quoted = emit_csv(sniff("\"a\nb\",c\n"), "q", {}, std::nullopt, Lang::En);
    EXPECT_NE(quoted.value().body.text.find("chunks: (((\"a\\u{a}b\", \"c\", ), ), )"), std::string::npos);
    EXPECT_EQ(quoted.value().plain, "a\nb c \n");
}

TEST(EmitCsv, RefusesTablesPastTheLimits) {
    struct Case {
        std::uint64_t columns, records;
        bool fits;
    };
    // Two limits apply: 1,000 columns, and 10,000,000 cells counted as columns times records. So
    // 1,000 by 10,000 just fits and one record more does not, while 1,001 columns fail even with a
    // single record. Zero columns fit with any number of records.
    const Case cases[] = {
        {1'000, 1, true},       {1'001, 1, false},          {1'000, 10'000, true},
        {1'000, 10'001, false}, {1, 10'000'000, true},      {1, 10'000'001, false},
        {0, UINT64_MAX, true},  {2, UINT64_MAX / 2, false}, {1'000'000, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table_fits(c.columns, c.records), c.fits) << c.columns << " x " << c.records;

    // A long first record over short ones: refused before anything is written.
    std::string text(1'000'000 * 2, ',');
    // The last comma becomes the line feed, leaving 1,999,999 commas and so 2,000,000 columns.
    // With the five short records that makes the 6 records reported in the error.
    text.back() = '\n';
    for (int i = 0; i < 5; ++i) text += "1\n";
    const auto wide = emit_csv(sniff(text), "w", {}, std::nullopt, Lang::En);
    ASSERT_TRUE(wide.is_err());
    EXPECT_EQ(wide.error(), (ReadError{ReadError::TableTooLarge, 2'000'000, 6, {}}));
    EXPECT_EQ(read_error_code(wide.error()), "engine.table_too_large");

    // The width is allowed here and the product is not: 1,000 columns by 10,001 records is
    // 10,001,000. The short records hold one cell each, so the limit counts the padded table and
    // not the cells present in the input.
    std::string cells = std::string(999, ',') + "\n";
    for (int i = 0; i < 10'000; ++i) cells += "x\n";
    const auto many =
        emit_csv(sniff(cells, dorvex_core::options::TableHeader::No), "m", {}, std::nullopt, Lang::En);
    ASSERT_TRUE(many.is_err());
    EXPECT_EQ(many.error().number, 1'000u);
    EXPECT_EQ(many.error().size, 10'001u);
}

}  // namespace
}  // namespace dorvex_emit
