// Data files through the dispatch: the Readable view, the Code view after a
// problem, the data facts, and the hold on files whose values are many.
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/job.hpp"
#include "dorvex_engine/large.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"

// The XML check's count of parses on this thread (an emitter's test hook).
namespace dorvex_emit::formats::xml::parse {
// Declared by hand here, so name, namespace and parameters must match the definition or the test
// does not link. The count belongs to one thread and keeps rising, so tests compare it before and
// after a conversion.
std::uint64_t checks_on_this_thread();
}

namespace dorvex_engine::convert {
namespace {

using dorvex_core::Warning;
using dorvex_core::code_langs::DataFormat;
using dorvex_core::options::AutoToggle;
using dorvex_core::options::ConvertOptions;
using dorvex_core::options::DataView;
using View = readable::DataFacts::View;

// Goes through a real file, so that the source gets what reading sets, such as its count of
// values.
source::SharedSource read(const fixtures::TempDir& dir, std::string_view name, std::string_view content) {
    auto r = source::read_source(dir.file(name, content));
    if (r.is_err()) ADD_FAILURE() << r.error().fmt();
    return std::move(r).value();
}

Converted convert(const source::LoadedSource& src, const ConvertOptions& options) {
    // A new image store for each call, so no image is carried from one conversion to the next.
    images::UncachedImages images;
    auto r = convert_source(src, options, ConvertContext{}, std::nullopt, images);
    EXPECT_TRUE(r.is_ok());
    return std::move(r).value();
}

ConvertOptions with_view(DataView view, AutoToggle pretty = AutoToggle::Auto) {
    ConvertOptions o;
    o.data_view = view;
    o.pretty_json = pretty;
    return o;
}

std::size_t count_json_not_formatted(const Converted& c) {
    std::size_t n = 0;
    for (const Warning& w : c.output.warnings)
        n += std::holds_alternative<Warning::JsonNotFormatted>(w.value);
    return n;
}

TEST(ConvertData, ReadableOrTheListingAfterItsProblem) {
    fixtures::TempDir dir;
    const auto good = read(dir, "ada.json", R"({"name": "Ada", "age": 36})");
    const Converted shown = convert(*good, with_view(DataView::Readable));
    // The facts are, in order, the format, whether the data can be read, the line of the problem
    // if there is one to name, and the view shown.
    EXPECT_EQ(shown.facts.data, (readable::DataFacts{DataFormat::Json, true, std::nullopt, View::Readable}));
    EXPECT_NE(shown.output.body.text.find("#dvx-data-fields("), std::string::npos);

    const std::string bad = "{\n\n\n\n\n\n\"a\": }\n";  // the error on line 7
    const auto broken = read(dir, "bad.json", bad);
    // Asking for the Readable view is enough to get the warning once, even with formatting set to
    // Off: the listing shown in its place has to be explained.
    for (AutoToggle pretty : {AutoToggle::On, AutoToggle::Off, AutoToggle::Auto}) {
        const Converted c = convert(*broken, with_view(DataView::Readable, pretty));
        EXPECT_EQ(c.facts.data, (readable::DataFacts{DataFormat::Json, false, 7, View::Code}));
        EXPECT_NE(c.output.body.text.find("#dvx-code-header("), std::string::npos);
        EXPECT_EQ(count_json_not_formatted(c), 1u) << static_cast<int>(pretty);
    }

    // These 513 nested arrays are correct JSON, so there is no faulty line to name. The depth
    // alone rules out the Readable view, and with formatting Off no warning follows.
    const auto deep = read(dir, "deep.json", std::string(513, '[') + "1" + std::string(513, ']'));
    const Converted d = convert(*deep, with_view(DataView::Readable, AutoToggle::Off));
    EXPECT_EQ(d.facts.data, (readable::DataFacts{DataFormat::Json, false, std::nullopt, View::Code}));
    EXPECT_TRUE(d.output.warnings.empty());
}

TEST(ConvertData, CodeViewTellsWhetherReadable) {
    fixtures::TempDir dir;
    struct Case {
        std::string name, text;
        readable::DataFacts facts;
    };
    const Case cases[] = {
        {"a.json", "[1]", {DataFormat::Json, true, std::nullopt, View::Code}},
        {"b.json", "[1,\n\n]", {DataFormat::Json, false, 3, View::Code}},
        {"c.jsonl", "nope\n", {DataFormat::JsonLines, true, std::nullopt, View::Code}},
        {"d.xml", "<a>\n</b>", {DataFormat::Xml, false, 2, View::Code}},
        {"e.xml", "<a/>", {DataFormat::Xml, true, std::nullopt, View::Code}},
    };
    for (const Case& c : cases) {
        const Converted out = convert(*read(dir, c.name, c.text), with_view(DataView::Code));
        EXPECT_EQ(out.facts.data, c.facts) << c.name;
    }
    // Not a data file: no data facts.
    EXPECT_EQ(convert(*read(dir, "m.py", "x = 1\n"), with_view(DataView::Readable)).facts.data, std::nullopt);
}

TEST(ConvertData, XmlReadableRendersParseOnce) {
    fixtures::TempDir dir;
    const auto good = read(dir, "note.xml", "<note id=\"7\"><to>Tea</to></note>");
    const auto bad = read(dir, "bad.xml", "<a>\n<b>\n</a>\n");
    std::uint64_t before = dorvex_emit::formats::xml::parse::checks_on_this_thread();
    const Converted shown = convert(*good, with_view(DataView::Readable));
    // One parse has to serve both the check and the Readable view.
    EXPECT_EQ(dorvex_emit::formats::xml::parse::checks_on_this_thread(), before + 1);
    EXPECT_EQ(shown.facts.data, (readable::DataFacts{DataFormat::Xml, true, std::nullopt, View::Readable}));
    before = dorvex_emit::formats::xml::parse::checks_on_this_thread();
    const Converted code = convert(*bad, with_view(DataView::Readable));
    EXPECT_EQ(dorvex_emit::formats::xml::parse::checks_on_this_thread(), before + 1);
    EXPECT_EQ(code.facts.data, (readable::DataFacts{DataFormat::Xml, false, 3, View::Code}));
    // This one is an ASSERT because the next line reads the first warning, which must exist.
    ASSERT_EQ(code.output.warnings.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Warning::XmlNotWellFormed>(code.output.warnings[0].value));
    // A blank file is no problem in the Readable view.
    const Converted blank = convert(*read(dir, "blank.xml", "\n"), with_view(DataView::Readable));
    EXPECT_EQ(blank.output.body.text, "#dvx-empty()\n\n");
}

TEST(ConvertData, ValuesCountedWhenRead) {
    fixtures::TempDir dir;
    // Arrays count as values too: the outer one, 1, the inner one, 2 and 3 make five.
    EXPECT_EQ(read(dir, "a.json", "[1, [2, 3]]")->data_values, 5u);
    // Text that breaks off has no count at all, rather than the count up to the break.
    EXPECT_EQ(read(dir, "b.json", "[1, ")->data_values, std::nullopt);
    // Two values on each line: the array and its 1, then the object and its 2. The name of a
    // member is not counted.
    EXPECT_EQ(read(dir, "c.jsonl", "[1]\n{\"a\": 2}\n")->data_values, 4u);
    // For XML the two elements are counted.
    EXPECT_EQ(read(dir, "d.xml", "<a><b/></a>")->data_values, 2u);
    // The same kind of text in a file that is not data gets no count.
    EXPECT_EQ(read(dir, "e.py", "[1]")->data_values, std::nullopt);
}

TEST(ConvertData, OneLineOfManyValuesIsHeld) {
    // 300,000 members on one line: few bytes and one line, but a row each.
    std::string text = "{";
    // The members read "0":0,"1":0 and so on, with a comma before all but the first. Together with
    // the object around them that makes 300,001 values.
    for (int i = 0; i < 300'000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    text += "}";
    fixtures::TempDir dir;
    auto src = read(dir, "wide.json", text);
    ASSERT_TRUE(src);
    files::JobFile f;
    f.state = files::Loaded{src};
    // Called again with the same name and text to get the path, so the file stays as it was read.
    f.path = dir.file("wide.json", text);
    f.name = "wide.json";
    f.id = ids::FileId{1};
    std::vector<files::JobFile> list;
    list.push_back(std::move(f));
    Job job = job_files::job_of(std::move(list));
    job.options.data_view = DataView::Readable;
    // The options were set on the job directly and not through the engine, so the held files are
    // worked out by this call, after the view is chosen.
    job.refresh_held_files();
    ASSERT_EQ(job.held.size(), 1u);
    const auto q = large::large_question(job);
    // The question is tested before its page count is read, as it may be empty.
    ASSERT_TRUE(q);
    // Only a lower bound is checked, so the test does not depend on the exact estimate.
    EXPECT_GT(q->pages, 100u);
}

}  // namespace
}  // namespace dorvex_engine::convert
