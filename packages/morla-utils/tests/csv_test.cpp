/*
 * Runs the CSV reader over short literal inputs and compares the records, offsets and UTF-8
 * verdicts it gives. One test collects whole records through a helper; the other two drive the
 * reader directly and let one Fields object gather several records.
 */
#include "morla_utils/csv.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Records = std::vector<std::vector<std::string>>;

// `next` appends to f, so f is cleared before each record and its fields are copied out before the
// following round.
Records read_all(std::string_view data, char delimiter, bool quoting) {
    morla_utils::csv::Reader reader(data, delimiter, quoting);
    morla_utils::csv::Fields f;
    Records out;
    while (true) {
        f.clear();
        if (!reader.next(f)) break;
        std::vector<std::string> rec;
        for (std::size_t i = 0; i < f.size(); ++i) rec.emplace_back(f.field(i));
        out.push_back(std::move(rec));
    }
    return out;
}

}  // namespace

TEST(CsvReader, ReadsRecordsWithOrWithoutQuoting) {
    struct Case {
        std::string_view data;
        char delimiter;
        bool quoting;
        Records expected;
    };
    // A quote in mid-field stays as text, characters after a closing quote join the field, and an
    // unclosed quote runs to the end of the data. A trailing delimiter leaves one last empty
    // field.
    const Case cases[] = {
        {"a,b\n1,2\n", ',', true, {{"a", "b"}, {"1", "2"}}},
        // Ragged records come as they are; blank lines and CR, LF, CR LF.
        {"a,b,c\r\n\r\n\n1\r2,3,4,5", ',', true, {{"a", "b", "c"}, {"1"}, {"2", "3", "4", "5"}}},
        {"\"x,\"\"y\"\"\",\"multi\nline\"\n", ',', true, {{"x,\"y\"", "multi\nline"}}},
        {"a\"b,\"c\"d,\"open", ',', true, {{"a\"b", "cd", "open"}}},
        // Quoting off: quotes are ordinary, delimiters and line ends inside them split.
        {"\"x,\"\"y\"\"\",\"multi\nline\"\n", ',', false, {{"\"x", "\"\"y\"\"\"", "\"multi"}, {"line\""}}},
        {"\xEF\xBB\xBFh;i\n", ';', true, {{"h", "i"}}},
        {"a,", ',', true, {{"a", ""}}},
        {"a\t\tb", '\t', false, {{"a", "", "b"}}},
        {"", ',', true, {}},
        {"\n\r\n", ',', true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(c.data, c.delimiter, c.quoting), c.expected) << c.data;
}

TEST(CsvReader, AppendsRecordsAndNamesWhereEachStarts) {
    morla_utils::csv::Reader reader("ab,c\n\nd\n", ',');
    morla_utils::csv::Fields f;
    std::size_t start = 99;
    ASSERT_TRUE(reader.next(f, &start));
    EXPECT_EQ(start, 0u);
    ASSERT_TRUE(reader.next(f, &start));
    // The blank line at offset 5 is skipped, so the record starts at its "d".
    EXPECT_EQ(start, 6u);
    EXPECT_EQ(reader.pos(), 8u);
    EXPECT_FALSE(reader.next(f, &start));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f.text, "abcd");
    EXPECT_EQ(f.field(0), "ab");
    EXPECT_EQ(f.field(2), "d");
}

TEST(CsvReader, FieldsAreCheckedForUtf8OneByOne) {
    morla_utils::csv::Reader reader("\xC3\xA9,x\n\xEF\xBB,\xBF\n", ',');
    morla_utils::csv::Fields f;
    ASSERT_TRUE(reader.next(f));
    EXPECT_TRUE(f.valid_utf8());
    ASSERT_TRUE(reader.next(f));
    // Joined, the fields would read as one character.
    EXPECT_FALSE(f.valid_utf8());
    // The argument is the first field to check: field 1 is a plain "x", so its false comes from
    // the fields after it.
    EXPECT_TRUE(f.valid_utf8(2) == false && f.valid_utf8(1) == false);
    EXPECT_TRUE(f.valid_utf8(f.size()));
}
