// The JSON reader of the data views, JSON Lines, one-line JSON, the display
// of scalars, and records tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/records.hpp"

namespace dorvex_emit::formats::data {
namespace {

// A failed parse is reported without ending the test, and the caller then gets a default value
// rather than touching a missing result. The store comes from the caller, so it lives on after
// this helper returns.
DataValue read(std::string_view text, TextStore& store) {
    auto r = json_check(text, store);
    EXPECT_TRUE(r.is_ok()) << text;
    return r.is_ok() ? std::move(r->root) : DataValue{};
}

TEST(DataJson, KeepsMembersAsWritten) {
    TextStore store;
    // Numbers keep their spelling: 1.50 is not shortened and 1E+2 is not expanded. The second key
    // has two forms, the decoded bA for comparing and the quoted source for writing back. The
    // one-line output equals the input because the input already has a space after each comma and
    // colon.
    const std::string text = R"({"a": 1.50, "b\u0041": "x\ty", "c": [true, null, 1E+2], "d": {}})";
    auto r = json_check(text, store);
    ASSERT_TRUE(r.is_ok());
    const DataValue& root = r->root;
    ASSERT_TRUE(root.is_object());
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[0].value.raw, "1.50");
    EXPECT_EQ(root.children[1].key, "bA");
    EXPECT_EQ(root.children[1].key_raw, "\"b\\u0041\"");
    EXPECT_EQ(root.children[1].value.text, "x\ty");
    EXPECT_EQ(root.children[2].value.children.size(), 3u);
    EXPECT_EQ(root.children[2].value.children[2].value.text, "1E+2");
    EXPECT_FALSE(r->has_duplicate_keys);
    EXPECT_EQ(compact_json(root), R"({"a": 1.50, "b\u0041": "x\ty", "c": [true, null, 1E+2], "d": {}})");
}

TEST(DataJson, DuplicateKeysAndFailures) {
    struct Case {
        std::string text;
        bool ok;
        bool dup;
        DataProblem problem;
    };
    const std::vector<Case> cases = {
        {R"({"a": 1, "a": 2})", true, true, {}},
        {R"({"a": 1, "\u0061": 2})", true, true, {}},
        {R"([{"a": 1}, {"a": 2}])", true, false, {}},
        {"1 2", false, false, {1, kJsonSyntax}},
        {"", false, false, {1, kJsonSyntax}},
        {"{\n\"a\":\n}", false, false, {3, kJsonSyntax}},
        {std::string(512, '[') + "1" + std::string(512, ']'), true, false, {}},
        {std::string(513, '[') + std::string(513, ']'), true, false, {}},
        {std::string(513, '[') + "1" + std::string(513, ']'), false, false, {1, kJsonTooDeep}},
    };
    for (const Case& c : cases) {
        TextStore store;
        auto r = json_check(c.text, store);
        // A fatal check, since the branches below read either the value or the error and must not
        // pick the one that is absent.
        ASSERT_EQ(r.is_ok(), c.ok) << c.text.substr(0, 40);
        if (c.ok)
            EXPECT_EQ(r->has_duplicate_keys, c.dup) << c.text;
        else
            EXPECT_EQ(r.error(), c.problem) << c.text;
    }
}

TEST(DataJson, DeepValuesNeedNoStack) {
    TextStore store;
    const std::string text = std::string(512, '[') + std::string(512, ']');
    // 512 nested arrays have to survive both the reading and the writing back.
    const DataValue v = read(text, store);
    EXPECT_EQ(compact_json(v), text);
    // {} and [] on their own
    EXPECT_EQ(compact_json(read("{}", store)), "{}");
    EXPECT_EQ(compact_json(read("[ ]", store)), "[]");
    // The writer puts in the spaces itself, whatever spacing the input had.
    EXPECT_EQ(compact_json(read(R"({"a":1,"b":[true,null]})", store)), R"({"a": 1, "b": [true, null]})");
}

TEST(DataJson, JsonLinesByPhysicalLine) {
    TextStore store;
    const JsonLines l =
        read_json_lines("{\"a\": 1}\r\n\n  \n{\"a\": 1} x\nnope\n{\"b\": 2, \"b\": 3}\n[1]", store);
    ASSERT_EQ(l.records.size(), 3u);
    ASSERT_EQ(l.bad_lines.size(), 2u);
    EXPECT_EQ(l.bad_lines[0].line, 4u);
    EXPECT_EQ(l.bad_lines[0].text, "{\"a\": 1} x");
    EXPECT_EQ(l.bad_lines[1].line, 5u);
    EXPECT_TRUE(l.has_duplicate_keys);
    EXPECT_EQ(compact_json(l.records[2]), "[1]");
    EXPECT_TRUE(read_json_lines("\n", store).records.empty());
    EXPECT_TRUE(read_json_lines("\n", store).bad_lines.empty());
}

TEST(DataLooks, ScalarsByKind) {
    struct Case {
        std::string json;
        Look look;
        std::string text;
    };
    // Empty values are shown as their JSON form, so an empty string appears as two quotes. A link
    // needs the https scheme, in either case, and no blank inside; plain http stays text. A tab
    // becomes four spaces and a newline is kept, while other control characters become visible
    // symbols: U+0007 turns into U+2407, U+007F into U+2421, and U+0085 into U+FFFD.
    const std::vector<Case> cases = {
        {R"("")", Look::Empty, "\"\""},
        {"{}", Look::Empty, "{}"},
        {"[]", Look::Empty, "[]"},
        {"true", Look::Lit, "true"},
        {"null", Look::Lit, "null"},
        {"12.0", Look::Plain, "12.0"},
        {R"("HTTPS://EXAMPLE.ORG")", Look::Link, "HTTPS://EXAMPLE.ORG"},
        {R"("https://a")", Look::Link, "https://a"},
        {R"("http://a")", Look::Plain, "http://a"},
        {R"("https://a b")", Look::Plain, "https://a b"},
        {R"("a\tb")", Look::Plain, "a    b"},
        {R"("a\u0007\r\u007f\u0085")", Look::Plain, "a\u2407\u240D\u2421\uFFFD"},
        {R"("line\nnext")", Look::Plain, "line\nnext"},
    };
    for (const Case& c : cases) {
        TextStore store;
        const DataValue v = read(c.json, store);
        const Display d = scalar_display(v);
        EXPECT_EQ(d.look, c.look) << c.json;
        EXPECT_EQ(d.text(), c.text) << c.json;
    }
    // The scheme takes 8 characters, so 7,992 more make 8,000, the longest text still taken as a
    // link. One more is refused, and so is a no-break space.
    EXPECT_FALSE(looks_like_url("https://" + std::string(7'993, 'a')));
    EXPECT_TRUE(looks_like_url("https://" + std::string(7'992, 'a')));
    EXPECT_FALSE(looks_like_url("https://a\u00A0b"));
}

TEST(DataLooks, WriteScalar) {
    struct Case {
        std::string json;
        std::string source;
        std::string plain;
    };
    // Each look has its own wrapper in the markup, but the plain text gets the bare display text.
    // An ordinary string needs no wrapper.
    const std::vector<Case> cases = {
        {R"("Ada")", R"(#"Ada")", "Ada"},
        {R"("")", R"(#dvx-data-muted("\"\""))", "\"\""},
        {"false", R"(#dvx-data-lit("false"))", "false"},
        {R"("https://x.org")", R"(#link("https://x.org")[#"https://x.org"])", "https://x.org"},
    };
    dorvex_core::options::ConvertOptions options;
    for (const Case& c : cases) {
        TextStore store;
        ViewCtx ctx{{}, options};
        mrl::Fragment out;
        write_scalar(out, read(c.json, store), ctx);
        EXPECT_EQ(out.text, c.source);
        EXPECT_EQ(ctx.plain_text, c.plain);
    }
}

}  // namespace
}  // namespace dorvex_emit::formats::data

namespace dorvex_emit::formats::records {
namespace {

std::optional<DataTable> table_of(std::string_view json, data::TextStore& store) {
    auto r = data::json_check(json, store);
    EXPECT_TRUE(r.is_ok());
    // The parsed roots move into a static vector, so the values a table was made from still exist
    // after this helper returns.
    static std::vector<data::DataValue> keep;
    keep.push_back(std::move(r->root));
    return records_table(keep.back().children, store);
}

TEST(RecordsTable, WhenListsAreTables) {
    struct Case {
        std::string json;
        bool table;
    };
    // Both texts hold two records, the second with k0 alone. They differ in the number of distinct
    // keys, 200 against 201, which puts them on either side of the column limit.
    std::string wide = "[{", wider = "[{";
    for (int i = 0; i < 201; ++i) {
        if (i < 200) wide += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
        wider += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
    }
    wide += "},{\"k0\":2}]";
    wider += "},{\"k0\":2}]";
    // A gap counts by its share: b missing from one of two records refuses the table, missing from
    // one of three does not. Nested values are weighed in the same way: one among ten cells
    // passes, two among four do not. A single record, an item that isn't an object, a key repeated
    // within a record, or records without keys also rule a table out.
    const std::vector<Case> cases = {
        {R"([{"a": 1, "b": 2}, {"a": 3}])", false},
        {R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}, {"a": 5}])", true},
        {R"([{"a": 1}])", false},
        {R"([{"a": 1}, 2])", false},
        {R"([{"a": 1, "a": 2}, {"a": 3}])", false},
        {R"([{"a": 1, "b": 2, "c": 3, "d": 4, "e": {"x": 1}}, {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5}])",
         true},
        {R"([{"a": 1, "b": {"x": 1}}, {"a": 1, "b": {"y": 2}}])", false},
        {R"([{}, {}])", false},
        {wider, false},
    };
    for (const Case& c : cases) {
        data::TextStore store;
        EXPECT_EQ(table_of(c.json, store).has_value(), c.table) << c.json.substr(0, 60);
    }
    // 200 distinct keys pass the limit but not the median test; fewer
    // columns missing make a table.
    data::TextStore store;
    EXPECT_FALSE(table_of(wide, store).has_value());
}

TEST(RecordsTable, CellsAndLooks) {
    data::TextStore store;
    // The third record names its keys in another order and starts with d. Cells are placed by key,
    // and columns keep the order in which keys first appeared.
    auto t = table_of(R"([{"a": 1, "b": true, "c": "", "d": "https://x.org"},
                          {"a": 2, "b": null, "c": {"x": 1}, "d": "q"},
                          {"d": "z", "a": 3, "b": false, "c": []}])",
                      store);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->columns, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(t->numeric, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(t->rows.cell(1, 2), R"({"x": 1})");
    EXPECT_EQ(t->rows.cell(2, 0), "3");
    EXPECT_EQ(t->rows.cell(2, 3), "z");
    EXPECT_EQ(t->look(0, 1), Look::Lit);
    EXPECT_EQ(t->look(0, 2), Look::Empty);
    EXPECT_EQ(t->look(0, 3), Look::Link);
    EXPECT_EQ(t->look(1, 2), Look::Plain);
    EXPECT_EQ(t->look(2, 2), Look::Empty);
    // A position outside the table gives the plain look instead of failing, and the cell writer
    // below relies on that for row 50.
    EXPECT_EQ(t->look(9, 0), Look::Plain);
    // The cell writer takes the text from its argument and asks the table just for the look at
    // that row and column.
    EXPECT_EQ(kinded_cell(*t)(0, 2, "\"\"").text, R"(dvx-value-look("\"\"", "empty"))");
    EXPECT_EQ(kinded_cell(*t)(0, 0, "12").text, R"("12")");
    EXPECT_EQ(kinded_cell(*t)(50, 1, "x").text, R"("x")");
    EXPECT_EQ(write_kinded_cell(Look::Link, "u").text, R"(dvx-value-look("u", "url"))");
}

TEST(RecordsTable, MissingKeyIsEmpty) {
    data::TextStore store;
    auto t = table_of(R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}, {"a": 5}])", store);
    ASSERT_TRUE(t.has_value());
    // A missing key leaves the cell blank with the plain look. A key that is present with an empty
    // string has the Empty look instead, so a reader can tell the two apart.
    EXPECT_EQ(t->rows.cell(2, 1), "");
    EXPECT_EQ(t->look(2, 1), Look::Plain);
}

}  // namespace
}  // namespace dorvex_emit::formats::records
