// The Readable views of data files: the shared writers, the JSON view, the
// XML walker and its pieces, the XML and property-list entry, and emit_data.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/records.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "dorvex_emit/formats/xml_view.hpp"
#include "formats/xml/parse_internal.hpp"

namespace dorvex_emit::formats::data {

// The summary of the header at the start of a view.
std::string summary_of_for_tests(std::string_view source) {
    const std::size_t at = source.find("\", \"");
    const std::size_t end = source.find("\")", at);
    return std::string(source.substr(at + 4, end - at - 4));
}

namespace {

std::string summary_of(std::string_view source) { return summary_of_for_tests(source); }

using dorvex_core::code_langs::DataFormat;
using dorvex_core::options::ConvertOptions;

// The two outputs of one view: the markup, and the plain text gathered beside it.
struct Shown {
    std::string source;
    std::string plain;
};

// Renders one JSON text without the surrounding file handling. With top set, members holding
// objects get headings that start at the given depth; without it they go into nested blocks. Both
// results are returned as strings, since the store and the document end with this function.
Shown readable(std::string_view json, bool top = true, int heading = 1, Lead lead = Lead::none()) {
    TextStore store;
    auto doc = json_check(json, store);
    EXPECT_TRUE(doc.is_ok()) << json;
    ConvertOptions options;
    ViewCtx ctx{{}, options};
    mrl::Fragment out;
    json_readable(ctx, out, doc->root, 0, top, heading, std::move(lead));
    return {out.text, ctx.plain_text};
}

TEST(DataWriters, Leads) {
    mrl::Fragment out;
    // An absent lead writes nothing at all, not even a blank line.
    write_data_header(Lead::none(), out);
    EXPECT_EQ(out.text, "");
    write_data_header(Lead::heading("a\"b", 3), out);
    EXPECT_EQ(out.text, "#heading(depth: 3)[#\"a\\\"b\"]\n\n");
    EXPECT_EQ(lead_content(Lead::header("data.json", "JSON · 2 fields")).text,
              "[#dvx-code-header(\"data.json\", \"JSON · 2 fields\")]");
    // An empty key is shown as two quotes, so that its row doesn't look unlabelled.
    EXPECT_EQ(key_text(""), "\"\"");
    EXPECT_EQ(key_text("a\tb"), "a    b");
}

TEST(DataWriters, CodeBlocks) {
    ConvertOptions options;
    ViewCtx ctx{{}, options};
    mrl::Fragment out;
    write_code_block(ctx, out, "{\"a\": 1}", "json");
    EXPECT_EQ(out.text, "#dvx-code(\"{\\\"a\\\": 1}\", lang: \"json\", numbers: false)\n\n");
    EXPECT_EQ(ctx.plain_text, "{\"a\": 1}\n");
    mrl::Fragment wide;
    // A block of 10,001 characters loses its language and with it the highlighting, but the
    // setting for line numbers is still written.
    write_code_block(ctx, wide, std::string(10'001, 'x'), "json");
    EXPECT_EQ(wide.text.find("lang:"), std::string::npos);
    EXPECT_NE(wide.text.find("numbers: false"), std::string::npos);
}

TEST(DataWriters, NestedTable) {
    TextStore store;
    auto doc = json_check(R"([{"a": 1, "b": true}, {"a": 2, "b": "x"}])", store);
    auto table = records::records_table(doc->root.children, store);
    ASSERT_TRUE(table);
    ConvertOptions options;
    ViewCtx ctx{{}, options};
    mrl::Fragment out;
    write_nested_record_table(*table, out, ctx);
    // The comparison stops before the hints, so their content is not fixed by this test. The
    // number column is aligned right; a column that mixes true with a string stays automatic, and
    // there the look wraps a single cell.
    EXPECT_EQ(out.text.substr(0, out.text.find("hints:")),
              "#dvx-table(columns: 2, align: (right, auto, ), header: (\"a\", \"b\", ), rows: "
              "(([#dvx-data-cell(\"1\")], [#dvx-data-cell(dvx-value-look(\"true\", \"lit\"))], ), "
              "([#dvx-data-cell(\"2\")], [#dvx-data-cell(\"x\")], ), ), ");
    EXPECT_TRUE(out.text.ends_with(", nested: true)\n\n"));
    // In the plain text each cell is followed by a space and each row, the header included, by a
    // newline.
    EXPECT_EQ(ctx.plain_text, "a b \n1 true \n2 x \n");
}

TEST(DataWriters, TopTableKeepsItsOwnGroupDepthAndBefore) {
    TextStore store;
    auto doc = json_check(R"([{"a": 1}, {"a": 2}])", store);
    auto table = records::records_table(doc->root.children, store);
    ASSERT_TRUE(table);
    ConvertOptions options;
    // With this option on, the table must still carry the depth passed in, 3, and no second
    // argument with a depth of 1. The lead travels inside the table as its before argument.
    options.pdf_ua = true;
    ViewCtx ctx{{}, options};
    mrl::Fragment out;
    const mrl::Fragment before = lead_content(Lead::heading("x", 1));
    write_record_table(*table, out, ctx, 3, &before);
    EXPECT_EQ(out.text.find("group-depth: 1"), std::string::npos);
    EXPECT_TRUE(out.text.ends_with(", group-depth: 3, before: [#heading(depth: 1)[#\"x\"]])\n\n"))
        << out.text;
}

TEST(ReadableJson, FieldsThenHeadings) {
    // Members with simple values are gathered into one block ahead of the nested ones, so age
    // moves in front of address. The plain text follows the same changed order, which keeps it in
    // step with the page.
    const Shown s = readable(R"({"name": "Ada", "address": {"city": "Oslo"}, "age": 36})");
    EXPECT_EQ(s.source,
              "#dvx-data-fields((\"name\", \"age\", ), ([#\"Ada\"], [#\"36\"], ))\n\n"
              "#heading(depth: 1)[#\"address\"]\n\n"
              "#dvx-data-fields((\"city\", ), ([#\"Oslo\"], ))\n\n");
    EXPECT_EQ(s.plain, "name Ada\nage 36\naddress\ncity Oslo\n");
    const Shown nested = readable(R"({"name": "Ada", "address": {"city": "Oslo"}})", false);
    EXPECT_NE(
        nested.source.find("#dvx-data-nest(\"address\")[#dvx-data-fields((\"city\", ), ([#\"Oslo\"], ))]"),
        std::string::npos);
}

TEST(ReadableJson, HeadingsStopAtDepthFive) {
    // Members a to d take headings of depth 1 to 4. The object under e would need depth 5 and
    // becomes a nested block instead.
    const Shown s = readable(R"({"a": {"b": {"c": {"d": {"e": {"x": 1}}}}}})");
    for (int d = 1; d <= 4; ++d)
        EXPECT_NE(s.source.find("#heading(depth: " + std::to_string(d) + ")"), std::string::npos) << d;
    EXPECT_EQ(s.source.find("#heading(depth: 5)"), std::string::npos);
    EXPECT_NE(s.source.find("#dvx-data-nest(\"e\")"), std::string::npos);
}

TEST(ReadableJson, LeafLists) {
    struct Case {
        std::string json;
        bool inline_;
    };
    const std::vector<Case> cases = {
        {"[1, 2, 3, 4, 5, 6, 7, 8]", true},
        {"[1, 2, 3, 4, 5, 6, 7, 8, 9]", false},
        {"[" + std::string(8, ' ') + "]", false},
    };
    // Builds a list of n strings with len letters in each, so the number of items and their length
    // can be varied separately.
    auto strings = [](int n, int len) {
        std::string s = "[";
        for (int i = 0; i < n; ++i)
            s += (i ? ", \"" : "\"") + std::string(static_cast<std::size_t>(len), 'a') + "\"";
        return s + "]";
    };
    // Eight strings of 13 letters come to 118 characters with their separators and stay on one
    // line. With 14 letters they come to 126 and turn into a list. Nine items become a list
    // however short they are.
    EXPECT_EQ(readable(strings(8, 13)).source.find("#list("), std::string::npos);
    EXPECT_NE(readable(strings(8, 14)).source.find("#list(tight: true"), std::string::npos);
    EXPECT_NE(readable(cases[1].json).source.find("#list(tight: true, [#\"1\"], "), std::string::npos);
    const Shown s = readable(R"([1, "a", null])");
    // The separators are written as strings of their own between the items, so an item with a
    // look, such as null, keeps its wrapper.
    EXPECT_EQ(s.source, "#\"1\"#\", \"#\"a\"#\", \"#dvx-data-lit(\"null\")\n\n");
    EXPECT_EQ(s.plain, "1, a, null\n");
}

TEST(ReadableJson, RecordListsAndEmpties) {
    const Shown top =
        readable(R"([{"a": 1}, {"a": 2}, {"a": 3}])", true, 1, Lead::header("f.json", "JSON · 3 records"));
    // When the whole file is a table, the header isn't written in front of it but handed over as
    // the before argument, so the source starts with the table itself.
    EXPECT_TRUE(top.source.starts_with("#dvx-csv(")) << top.source;
    EXPECT_TRUE(top.source.ends_with(
        "group-depth: 1, before: [#dvx-code-header(\"f.json\", \"JSON · 3 records\")])\n\n"));
    // 30 keys: a top-level table, a numbered list inside a member block; 8
    // keys nested: a dvx-table.
    auto wide = [](int keys) {
        std::string rec = "{";
        for (int i = 0; i < keys; ++i) rec += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 1";
        rec += "}";
        return "[" + rec + ", " + rec + "]";
    };
    EXPECT_TRUE(readable(wide(30)).source.starts_with("#dvx-csv("));
    EXPECT_NE(readable("{\"x\": " + wide(30) + "}", false).source.find("#enum(tight: false"),
              std::string::npos);
    EXPECT_NE(readable("{\"x\": " + wide(8) + "}", false).source.find("#dvx-table("), std::string::npos);
    // An empty object leaves a muted mark under the header, whereas an empty list leaves the
    // header alone.
    EXPECT_EQ(readable("{}", true, 1, Lead::header("n", "s")).source,
              "#dvx-code-header(\"n\", \"s\")\n\n#dvx-data-muted(\"{}\")\n\n");
    EXPECT_EQ(readable("[]", true, 1, Lead::header("n", "s")).source, "#dvx-code-header(\"n\", \"s\")\n\n");
    EXPECT_EQ(readable(R"({"": 1})").source, "#dvx-data-fields((\"\\\"\\\"\", ), ([#\"1\"], ))\n\n");
}

TEST(ReadableJson, DeepValuesBecomeOneLine) {
    // Depth 12 inside member blocks is readable; depth 13 is a code block.
    auto nest = [](int levels) {
        // The levels wrap an object whose leaf holds [1]. With 12 levels the list sits 13 steps
        // below the root and becomes code; with 11 it sits 12 steps below and is still written as
        // a readable value.
        std::string s;
        for (int i = 0; i < levels; ++i) s += "{\"k\": ";
        s += "{\"leaf\": [1]}";
        for (int i = 0; i < levels; ++i) s += "}";
        return s;
    };
    const Shown s = readable(nest(12), false);
    EXPECT_NE(s.source.find("#dvx-data-nest(\"leaf\")[#dvx-code(\"[1]\", lang: \"json\", numbers: false)]"),
              std::string::npos)
        << s.source;
    const Shown t = readable(nest(11), false);
    EXPECT_EQ(t.source.find("#dvx-code("), std::string::npos);
}

// Runs the whole entry point for one text. The optional outputs are assigned, not appended to, so
// a test may pass the same vector to several calls and see the result of the last. A failure is
// reported and gives an empty string.
std::string emitted(std::string_view text, std::string_view name, std::string_view ext, DataFormat format,
                    std::vector<dorvex_core::Warning>* warnings = nullptr, std::string* plain = nullptr,
                    ConvertOptions options = {}) {
    const DataSource source{name, ext, options, format};
    auto r = emit_data(text, source, dorvex_core::i18n::Lang::En);
    EXPECT_TRUE(r.is_ok()) << text;
    if (!r.is_ok()) return {};
    if (warnings) *warnings = r->warnings;
    if (plain) *plain = r->plain;
    EXPECT_EQ(r->kind, dorvex_core::SourceKind::Code);
    return r->body.text;
}

TEST(DataEmit, Summaries) {
    struct Case {
        std::string text;
        DataFormat format;
        std::string ext;
        std::string summary;
    };
    // A list counts records when its items are objects, even empty ones, and items as soon as one
    // is something else. A repeated key counts twice, so that object has 2 fields. The label comes
    // from the extension where the format doesn't recognise it, as with WEIRD, and the nouns
    // follow the number. For XML the root is part of the count.
    const std::vector<Case> cases = {
        {"[]", DataFormat::Json, "json", "JSON · 0 items"},
        {"[{}, {}]", DataFormat::Json, "json", "JSON · 2 records"},
        {R"([{"a": 1}, 2])", DataFormat::Json, "json", "JSON · 2 items"},
        {R"("x")", DataFormat::Json, "json", "JSON · 1 value"},
        {R"({"a": 1, "a": 2})", DataFormat::Json, "json", "JSON · 2 fields"},
        {"{\"a\": 1}\n", DataFormat::JsonLines, "jsonl", "JSON Lines · 1 record"},
        {"{\"a\": 1}", DataFormat::Json, "weird", "WEIRD · 1 field"},
        {"<note id=\"7\"><to>Tea</to></note>", DataFormat::Xml, "xml", "XML · <note> · 2 elements"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary_of(emitted(c.text, "f", c.ext, c.format)), c.summary) << c.text;
}

TEST(DataEmit, BlankFilesAndProblems) {
    // White space alone is treated as an empty file in each of the three formats, before a parser
    // could call it an error.
    for (DataFormat f : {DataFormat::Json, DataFormat::JsonLines, DataFormat::Xml})
        EXPECT_EQ(emitted(" \n\t\n", "f", "x", f), "#dvx-empty()\n\n");
    ConvertOptions options;
    // Returns the problem of a text that has to be refused. If it is accepted after all, the test
    // fails and an empty problem comes back.
    auto fail = [&](std::string_view text, DataFormat f) {
        const DataSource source{"f", "x", options, f};
        auto r = emit_data(text, source, dorvex_core::i18n::Lang::En);
        EXPECT_TRUE(r.is_err()) << text;
        return r.is_err() ? r.error() : DataProblem{};
    };
    EXPECT_EQ(fail("{\n\n\"a\": }", DataFormat::Json), (DataProblem{3, kJsonSyntax}));
    EXPECT_EQ(fail(std::string(513, '[') + "1" + std::string(513, ']'), DataFormat::Json).code, kJsonTooDeep);
    EXPECT_EQ(fail("<a>\n<b>\n</a>", DataFormat::Xml), (DataProblem{3, 0}));
    // data_problem gives the answer without building a view and has to agree with emit_data on
    // line and depth. Bad lines in JSON Lines are no problem of the file; they are skipped one by
    // one while the rest is shown.
    EXPECT_EQ(data_problem(DataFormat::Json, "{\n\"a\": }"), (DataProblem{2, kJsonSyntax}));
    EXPECT_EQ(data_problem(DataFormat::Json, std::string(513, '[') + std::string(513, ']')).code, kNoProblem);
    EXPECT_EQ(data_problem(DataFormat::JsonLines, "nope"), DataProblem{});
    EXPECT_EQ(data_problem(DataFormat::Xml, "<a>").code, 1);
}

TEST(DataEmit, JsonLinesRecordsAndBadLines) {
    std::vector<dorvex_core::Warning> warnings;
    std::string plain;
    // A single record is too few for a table, so it gets its own numbered heading.
    const std::string one =
        emitted("{\"a\": 1}\n", "d.jsonl", "jsonl", DataFormat::JsonLines, &warnings, &plain);
    EXPECT_NE(one.find("#heading(depth: 1)[#\"Record 1\"]"), std::string::npos);
    const std::string text = "{\"a\": 1}\n\n{\"a\": 2}\nbad\n{\"a\": 3}\nworse\n";
    const std::string src = emitted(text, "d.jsonl", "jsonl", DataFormat::JsonLines, &warnings, &plain);
    EXPECT_TRUE(src.starts_with("#dvx-csv(")) << src;
    EXPECT_NE(src.find("before: [#dvx-code-header(\"d.jsonl\", \"JSON Lines · 3 records\")]"),
              std::string::npos);
    EXPECT_NE(src.find("#heading(depth: 1)[#\"Lines that couldn't be read\"]"), std::string::npos);
    EXPECT_NE(src.find("#dvx-data-nest(\"Line 4\")[#dvx-code(\"bad\", lang: \"json\", numbers: false)]"),
              std::string::npos);
    EXPECT_NE(src.find("#dvx-data-nest(\"Line 6\")"), std::string::npos);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (dorvex_core::Warning{dorvex_core::Warning::DataLinesSkipped{"d.jsonl", 2}}));
    // With no good line the header still reports 0 records, and no record heading appears.
    const std::string all_bad = emitted("x\ny\n", "d.jsonl", "jsonl", DataFormat::JsonLines);
    EXPECT_EQ(summary_of(all_bad), "JSON Lines · 0 records");
    EXPECT_EQ(all_bad.find("Record"), std::string::npos);
    // Records count among records, with the catalogue's digit groups.
    std::string many;
    // Lists and objects alternate, so the records can't form a table and each gets a heading. The
    // last one shows the grouped number 1,234.
    for (int i = 0; i < 1234; ++i) many += i % 2 ? "{\"a\": 1}\n" : "[1]\n";
    EXPECT_NE(emitted(many, "m.jsonl", "jsonl", DataFormat::JsonLines).find("Record 1,234"),
              std::string::npos);
}

TEST(DataEmit, DuplicateKeysWarnOnce) {
    std::vector<dorvex_core::Warning> warnings;
    // Two objects repeat a key here, yet the file gets one warning, not one for each object.
    emitted(R"({"a": 1, "a": 2, "b": {"c": 1, "c": 2}})", "dup.json", "json", DataFormat::Json, &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (dorvex_core::Warning{dorvex_core::Warning::DuplicateKeys{"dup.json"}}));
}

TEST(DataEmit, ItemCounts) {
    // Containers count as well as simple values: the outer list, 1, the inner list, 2 and 3 make
    // 5. A text that breaks off gives false with what was found so far, here the list and its 1.
    EXPECT_EQ(data_item_count(DataFormat::Json, "[1, [2, 3]]"), (ItemCount{true, 5}));
    EXPECT_EQ(data_item_count(DataFormat::Json, "[1,\n"), (ItemCount{false, 2}));
    // The first line gives 3 and "bad" gives none. The last gives 3 before it fails: the object,
    // its list and the 1. A broken line doesn't make the count as a whole incomplete.
    EXPECT_EQ(data_item_count(DataFormat::JsonLines, "[1, 2]\n\nbad\n{\"a\": [1, x\n"),
              (ItemCount{true, 3 + 3}));
    // An element counts when a name can start right after the bracket, as in a, _b and é. A blank,
    // a digit or a slash there doesn't count.
    EXPECT_EQ(data_item_count(DataFormat::Xml, "<a><_b/><é/>< c/><1/></a>"), (ItemCount{true, 3}));
}

}  // namespace
}  // namespace dorvex_emit::formats::data

namespace dorvex_emit::formats::xml::readable {
namespace {

using dorvex_core::options::ConvertOptions;
using dorvex_core::options::XmlPrefixes;

// Text and tree stay together because the view context needs both of them.
struct Doc {
    std::string text;
    XmlTree tree;
};

// The text is parsed first and moved into the result afterwards. A text that doesn't parse fails
// the check and comes back with an empty tree.
Doc parsed(std::string text) {
    parse::Guarded g = parse::parse_guarded(text);
    EXPECT_TRUE(g.tree.has_value()) << text;
    return {std::move(text), g.tree ? std::move(*g.tree) : XmlTree{}};
}

// The root's content as the walker writes it.
std::pair<std::string, std::string> walk(std::string text, XmlPrefixes prefixes = XmlPrefixes::Show) {
    const Doc d = parsed(std::move(text));
    ConvertOptions options;
    data::ViewCtx view{{}, options};
    const XmlViewContext ctx{d.text, d.tree, prefixes};
    mrl::Fragment out;
    xml_readable(ctx, out, view, d.tree.root(), 1, true);
    return {out.text, view.plain_text};
}

TEST(ReadableXml, Pieces) {
    EXPECT_EQ(collapse_xml_whitespace(" \t a\r\n b  c \n"), "a b c");
    // A no-break space isn't white space to XML, so it survives the collapsing.
    EXPECT_EQ(collapse_xml_whitespace("a\u00A0b"), "a\u00A0b");
    EXPECT_EQ(collapse_xml_whitespace("   "), "");
    // The inner element asks for default handling, but the request to preserve on the outer one
    // still reaches x.
    const Doc d = parsed("<r xml:space='preserve'><e xml:space='default'><x/></e></r>");
    // From the root r to its first child e, and from there to x.
    const std::uint32_t x = d.tree.node(d.tree.node(d.tree.root()).first_child).first_child;
    EXPECT_TRUE(preserves_space(d.tree, x));
    const Doc e = parsed(R"(<e xmlns:ns="u" a="1" ns:b="2"><c> x  y </c><!--n--><d/></e>)");
    // Attributes come first, marked with @, and child elements after them, which makes four
    // entries. The namespace declaration and the comment give none. Hiding prefixes changes the
    // key to @b but not its value, and an element without content has an empty value.
    for (auto [prefixes, b] : {std::pair{XmlPrefixes::Hide, "@b"}, std::pair{XmlPrefixes::Show, "@ns:b"}}) {
        const XmlViewContext ctx{e.text, e.tree, prefixes};
        data::TextStore store;
        const auto entries = element_field_entries(ctx, e.tree.root(), store);
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[0].key, "@a");
        EXPECT_EQ(entries[1].key, b);
        EXPECT_EQ(entries[1].value.text, "2");
        EXPECT_EQ(entries[2].key, "c");
        EXPECT_EQ(entries[2].value.text, "x y");
        EXPECT_EQ(entries[3].value.text, "");
    }
    const Doc f = parsed("<e><c><!--n-->t</c></e>");
    data::TextStore store;
    // Text that follows a comment is not taken as the field's value, so the entry is empty here.
    EXPECT_EQ(element_field_entries({f.text, f.tree}, f.tree.root(), store)[0].value.text, "");
}

TEST(ReadableXml, MixedContent) {
    struct Case {
        std::string xml;
        std::string source;
        std::string plain;
    };
    std::string deep = "<p>x ", deep_out = "#\"x \"";
    // Thirteen nested b elements give twelve strong wrappers: past that depth the text is still
    // written, but without a further wrapper.
    for (int i = 0; i < 13; ++i) deep += "<b>";
    deep += "t";
    for (int i = 0; i < 13; ++i) deep += "</b>";
    deep += "</p>";
    for (int i = 0; i < 12; ++i) deep_out += "#strong[";
    deep_out += "#\"t\"";
    for (int i = 0; i < 12; ++i) deep_out += "]";
    // The local name picks the style, so x:b is bold like b. An element without a style, such as
    // q, adds just its text. An empty b keeps its wrapper, and the blanks on both sides of it
    // stay, which explains the double space in the plain text. A comment is collapsed and followed
    // by one space.
    const std::vector<Case> cases = {
        {"<p>a <b>bold</b> and <i>it</i></p>", R"(#"a "#strong[#"bold"]#" and "#emph[#"it"])",
         "a bold and it"},
        {"<p>see <b></b> here</p>", R"(#"see "#strong[]#" here")", "see  here"},
        {"<p>a <x:b xmlns:x='u'>t</x:b></p>", R"(#"a "#strong[#"t"])", "a t"},
        {"<p>a <!-- c  d --><q>z</q></p>", R"(#"a "#dvx-data-lit("c d") #"z")", "a c d z"},
        {deep, deep_out, "x t"},
    };
    for (const Case& c : cases) {
        auto [src, plain] = walk(c.xml);
        EXPECT_EQ(src, c.source + "\n\n") << c.xml;
        EXPECT_EQ(plain, c.plain + "\n") << c.xml;
    }
}

TEST(ReadableXml, RunsFieldsAndElements) {
    // Three siblings of one name become a table with attributes before child elements as columns;
    // the third book has no year and still fits. The heading takes depth 1, so the table's groups
    // start at 2.
    const auto books = walk(
        R"(<shelf><book id="b1"><title>Dune</title><year>1965</year></book><book id="b2"><title>Emma</title><year>1815</year></book><book id="b3"><title>Ubik</title></book></shelf>)");
    EXPECT_TRUE(books.first.starts_with("#dvx-csv(columns: 3, header: (\"@id\", \"title\", \"year\", )"))
        << books.first;
    EXPECT_NE(books.first.find("group-depth: 2, before: [#heading(depth: 1)[#\"book × 3\"]])"),
              std::string::npos);
    // One element further down, the same kind of run gets a bold label and the smaller nested
    // table instead.
    const auto nested = walk(
        R"(<r><shelf><book id="b1"><title>Dune</title></book><book id="b2"><title>Emma</title></book></shelf></r>)");
    EXPECT_NE(nested.first.find("#strong[#\"book × 2\"]\n\n#dvx-table("), std::string::npos) << nested.first;
    // An attribute makes an element a block of its own, while siblings without attributes, as on
    // the next line, share one block of fields.
    EXPECT_EQ(walk("<r><a x=\"1\"/></r>").first, "#dvx-xml-element(\"a\", (\"x=\\\"1\\\"\", ))[]\n\n");
    EXPECT_EQ(walk("<r><a/><b>t</b></r>").first, "#dvx-data-fields((\"a\", \"b\", ), ([], [#\"t\"], ))\n\n");
    // 39 is the length of the expected beginning; the rest of the table isn't compared.
    EXPECT_EQ(walk("<r><i a=\"1\"/><i a=\"2\"/></r>").first.substr(0, 39),
              "#dvx-csv(columns: 1, header: (\"@a\", ), ");
    EXPECT_EQ(walk("<note>Hello</note>").first, "#\"Hello\"\n\n");
    // A CDATA section is shown as code, so its characters appear as written.
    EXPECT_EQ(walk("<r><c><![CDATA[x < y]]></c></r>").first,
              "#dvx-xml-element(\"c\", ())[#dvx-code(\"x < y\", numbers: false)]\n\n");
    // A comment made up of white space is dropped, and the other one loses its outer blanks.
    EXPECT_EQ(walk("<r><!-- \n --><!-- a --></r>").first, "#dvx-xml-comment(\"a\")\n\n");
    // A refused run is written one by one and not counted again.
    const auto twice = walk("<r><e><author>a</author><author>b</author></e><e><author>c</author></e></r>");
    EXPECT_EQ(twice.first.find("#dvx-csv"), std::string::npos);
    EXPECT_NE(twice.first.find("#dvx-xml-element(\"e\", ())[#dvx-data-fields((\"author\", \"author\", )"),
              std::string::npos);
    // Hiding prefixes shortens dc:title to title and xml:lang to lang. The quotes around attribute
    // values stay as the source has them.
    EXPECT_EQ(walk("<r xmlns:dc='u'><dc:title xml:lang='en' a='1'>x</dc:title></r>", XmlPrefixes::Hide).first,
              "#dvx-xml-element(\"title\", (\"lang='en'\", \"a='1'\", ))[#\"x\"]\n\n");
}

TEST(ReadableXml, DeepBodiesAreCode) {
    std::string text = "<r>";
    for (int i = 0; i < 13; ++i) text += "<e a='1'>";
    text += "x";
    for (int i = 0; i < 13; ++i) text += "</e>";
    text += "</r>";
    const auto [src, plain] = walk(text);
    // Twelve elements get a head. The twelfth shows its body as code, which is its whole source
    // with its own tags, so two e elements appear there although one alone is nested inside it.
    EXPECT_NE(src.find("#dvx-code(\"<e a='1'><e a='1'>x</e></e>\", lang: \"xml\", numbers: false)"),
              std::string::npos)
        << src;
    std::size_t heads = 0;
    // Moving on by one character after each hit makes the search find the next head, not the same
    // one again.
    for (std::size_t at = 0; (at = src.find("#dvx-xml-element(", at)) != std::string::npos; ++at) ++heads;
    EXPECT_EQ(heads, 12u);
}

// Runs the XML entry of a file from its text. Unlike walk, this includes the header, the root's
// head and whatever surrounds the root.
std::string xml_view(std::string_view text, std::string_view name, std::string_view ext,
                     XmlPrefixes prefixes = XmlPrefixes::Show, std::string* plain = nullptr) {
    ConvertOptions options;
    options.xml_prefixes = prefixes;
    data::ViewCtx view{{}, options};
    const data::DataSource source{name, ext, options, dorvex_core::code_langs::DataFormat::Xml};
    mrl::Fragment out;
    const parse::XmlProblem p = emit_xml_data(out, view, source, text);
    EXPECT_TRUE(p.well_formed()) << text;
    if (plain) *plain = view.plain_text;
    return out.text;
}

TEST(XmlDataView, ElementView) {
    std::string plain;
    const std::string src =
        xml_view("<?xml version=\"1.0\"?>\n<!-- sample -->\n<note id=\"7\" lang=\"en\"><to>Tea</to></note>",
                 "note.xml", "xml", XmlPrefixes::Show, &plain);
    // The order is header, comments in front of the root, the root's name and attributes, then its
    // content. The XML declaration adds nothing.
    EXPECT_EQ(src,
              "#dvx-code-header(\"note.xml\", \"XML · <note> · 2 elements\")\n\n"
              "#dvx-xml-comment(\"sample\")\n\n"
              "#dvx-xml-head(\"note\", (\"id=\\\"7\\\"\", \"lang=\\\"en\\\"\", ))\n\n"
              "#dvx-data-fields((\"to\", ), ([#\"Tea\"], ))\n\n");
    EXPECT_EQ(plain, "note.xml\nXML · <note> · 2 elements\nsample\nnote\nid=\"7\"\nlang=\"en\"\nto Tea\n");
    // A processing instruction or a document type brings a note into the view; an XML declaration
    // alone does not.
    EXPECT_NE(xml_view("<r/><?pi x?>", "f", "xml").find("#dvx-xml-note("), std::string::npos);
    EXPECT_NE(xml_view("<!-- c --><!DOCTYPE r><r/>", "f", "xml").find("#dvx-xml-note("), std::string::npos);
    EXPECT_EQ(xml_view("<?xml version=\"1.0\"?><r/>", "f", "xml").find("#dvx-xml-note("), std::string::npos);
    // Hidden prefixes disappear from element and attribute names, but the declaration xmlns:ns
    // keeps its full name.
    EXPECT_NE(xml_view(R"(<ns:root xmlns:ns="u" ns:a="1"/>)", "f", "xml", XmlPrefixes::Hide)
                  .find("#dvx-xml-head(\"root\", (\"xmlns:ns=\\\"u\\\"\", \"a=\\\"1\\\"\", ))"),
              std::string::npos);
    // A comment after the root has to come after the root's content, as in the file.
    const std::string after = xml_view("<r>t</r><!-- late -->", "f", "xml");
    EXPECT_LT(after.find("#\"t\""), after.find("late"));
}

TEST(XmlDataView, PropertyLists) {
    struct Case {
        std::string xml;
        std::string summary;
    };
    // A property list needs exactly one value that can be read. An empty plist, bare text, two
    // values, a key without a value, a value without a key or an element inside true all fall back
    // to the ordinary element view, whose summary counts the plist itself. A prefix on plist
    // doesn't matter.
    const std::vector<Case> cases = {
        {"<plist/>", "XML · <plist> · 1 element"},
        {"<plist>text</plist>", "XML · <plist> · 1 element"},
        {"<plist><dict/><dict/></plist>", "XML · <plist> · 3 elements"},
        {"<plist><array/></plist>", "Property list · 0 items"},
        {"<plist><array><dict/><dict/></array></plist>", "Property list · 2 records"},
        {"<plist><array><dict/><string/></array></plist>", "Property list · 2 items"},
        {"<plist><string>x</string></plist>", "Property list · 1 value"},
        {"<plist><dict><key>a</key></dict></plist>", "XML · <plist> · 3 elements"},
        {"<plist><dict><string>x</string></dict></plist>", "XML · <plist> · 3 elements"},
        {"<plist><true><x/></true></plist>", "XML · <plist> · 3 elements"},
        {"<x:plist xmlns:x='u'><true/></x:plist>", "Property list · 1 value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data::summary_of_for_tests(xml_view(c.xml, "f.xml", "xml")), c.summary) << c.xml;
    data::TextStore store;
    // Each pair tests one rule. A comment ends the text of a key, giving a, but a string joins the
    // parts around it, giving ab. An integer is trimmed and a string keeps its blanks. The text
    // inside true is ignored, and white space is taken out of data, so both halves join into
    // QUJDREVG.
    const Doc d = parsed(
        "<plist><dict><key>a<!--c-->b</key><string>a<!--c-->b</string><key>n</key><integer> 12 </integer>"
        "<key>s</key><string> 12 </string><key>t</key><true>yes</true><key>d</key><data>QUJD\n "
        "REVG</data></dict></plist>");
    const auto v = plist_root(d.tree, store);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->children.size(), 5u);
    EXPECT_EQ(v->children[0].key, "a");
    EXPECT_EQ(v->children[0].value.text, "ab");
    EXPECT_EQ(v->children[0].value.raw, "\"ab\"");
    EXPECT_EQ(v->children[1].value.text, "12");
    EXPECT_EQ(v->children[2].value.text, " 12 ");
    EXPECT_EQ(v->children[3].value.text, "true");
    EXPECT_EQ(v->children[4].value.text, "QUJDREVG");
    // The short escapes are used where JSON has them, and other control characters become four
    // lowercase hex digits. The slash and U+007F are written as they are.
    EXPECT_EQ(dorvex_core::json::json_string("a\"\\\t\n\r\x1b/\x7f"), "\"a\\\"\\\\\\t\\n\\r\\u001b/\x7f\"");
}

TEST(XmlDataView, OneParseAndOnlyWrittenAttributes) {
    // The default of a declared attribute is not shown: only what the tag has.
    const std::string text = "<!DOCTYPE r [<!ATTLIST e a CDATA \"dflt\">]><r><e/><e/><e b='1'/></r>";
    const std::string src = xml_view(text, "f", "xml");
    EXPECT_EQ(src.find("dflt"), std::string::npos) << src;
    const Doc d = parsed(text);
    std::size_t attributes = 0;
    for (const XmlTree::Node& n : d.tree.nodes) attributes += n.attr_count;
    EXPECT_EQ(attributes, 1u);
    // The counter goes up by one for both calls together: the check after the view finds the same
    // text already parsed. Without that sharing the difference would be 2.
    const std::uint64_t before = parse::checks_on_this_thread();
    xml_view("<r><a>1</a></r>", "f", "xml");
    parse::xml_problem_cached("<r><a>1</a></r>");
    EXPECT_EQ(parse::checks_on_this_thread(), before + 1);
    ConvertOptions options;
    data::ViewCtx view{{}, options};
    mrl::Fragment out;
    const data::DataSource source{"f", "xml", options, dorvex_core::code_langs::DataFormat::Xml};
    const parse::XmlProblem p = emit_xml_data(out, view, source, "<a>\n<b></a>");
    EXPECT_EQ(p, (parse::XmlProblem{2, 0}));
    EXPECT_EQ(out.text, "");
}

}  // namespace
}  // namespace dorvex_emit::formats::xml::readable
