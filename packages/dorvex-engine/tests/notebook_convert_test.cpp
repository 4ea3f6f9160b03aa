// Notebooks through the engine: read once into their model, converted on
// every render, large by their printable text.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/events.hpp"
#include "fixtures.hpp"

namespace dorvex_engine::convert {
namespace {

using dorvex_core::options::ConvertOptions;

const char* const kSales = R"nb({"nbformat":4,"nbformat_minor":5,
 "metadata":{"kernelspec":{"language":"python"}},
 "cells":[
  {"cell_type":"markdown","metadata":{},"source":"# Sales"},
  {"cell_type":"code","execution_count":1,"metadata":{},"source":"print(\"hi\")",
   "outputs":[{"output_type":"stream","name":"stdout","text":"hi\n"}]},
  {"cell_type":"code","execution_count":2,"metadata":{},"source":"int(\"x\")",
   "outputs":[{"output_type":"error","ename":"ValueError","evalue":"bad",
               "traceback":["\u001b[0;31mValueError\u001b[0m: bad"]}]}]})nb";

// The code is the only printable text in this notebook, so code_bytes is also the size that the
// large test measures.
std::string code_notebook(std::size_t code_bytes) {
    return R"({"nbformat":4,"cells":[{"cell_type":"code","source":")" + std::string(code_bytes, 'x') +
           R"(","outputs":[]}]})";
}

TEST(ConvertNotebook, ReadOnceAndConverted) {
    fixtures::TempDir dir;
    auto read = source::read_source(dir.file("Sales.ipynb", kSales));
    ASSERT_TRUE(read.is_ok()) << read.error().fmt();
    const source::SharedSource src = std::move(read).value();
    EXPECT_EQ(src->kind, source::SourceKind::Notebook);
    ASSERT_TRUE(src->notebook);
    EXPECT_TRUE(src->text.empty()) << "the file's bytes are not kept";
    EXPECT_FALSE(src->large);
    images::UncachedImages images;
    auto c = convert_source(*src, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(c.is_ok()) << c.error().fmt();
    const Converted& out = c.value();
    EXPECT_EQ(out.facts.kind, source::SourceKind::Notebook);
    EXPECT_EQ(out.output.kind, source::SourceKind::Notebook);
    EXPECT_EQ(out.output.title, "Sales");
    // An execution_count of 1 has to show up as the prompt "In [1]:".
    EXPECT_NE(out.output.body.text.find(R"(#dvx-nb-input(prompt: "In [1]:", widest: "In [ ]:"))"),
              std::string::npos);
    EXPECT_NE(out.output.body.text.find(R"(title: "ValueError: bad")"), std::string::npos);
    // Looks for the code without its escape character, so that a conversion which drops only that
    // character fails too.
    EXPECT_EQ(out.output.body.text.find("[0;31m"), std::string::npos);
}

TEST(ConvertNotebook, Refusals) {
    fixtures::TempDir dir;
    struct Case {
        std::string name;
        std::string content;
        std::string code;
    };
    // "[1]" is valid JSON but no notebook object, while "{" breaks off. Five million commas aren't
    // valid JSON either, yet the answer is too_complex and not damaged, so the size of the
    // structure has to be judged before the syntax is.
    const Case cases[] = {
        {"old.ipynb", R"({"nbformat":3,"worksheets":[]})", "notebook.old_format"},
        {"arr.ipynb", "[1]", "notebook.damaged"},
        {"bad.ipynb", "{", "notebook.damaged"},
        {"many.ipynb", std::string(5'000'000, ','), "notebook.too_complex"},
    };
    for (const Case& c : cases) {
        auto r = source::read_source(dir.file(c.name, c.content));
        ASSERT_TRUE(r.is_err()) << c.name;
        EXPECT_EQ(events::error_code_key(r.error()), c.code) << c.name;
    }
}

TEST(ConvertNotebook, LargeByPrintableText) {
    fixtures::TempDir dir;
    // With the JSON around the code the file is longer than LARGE_FILE_BYTES, and still it isn't
    // large: only the printable text counts. The limit itself is allowed, and one more letter
    // crosses it.
    auto at = source::read_source(dir.file("at.ipynb", code_notebook(source::LARGE_FILE_BYTES)));
    ASSERT_TRUE(at.is_ok());
    EXPECT_FALSE(at.value()->large);
    EXPECT_EQ(at.value()->notebook_bytes, source::LARGE_FILE_BYTES);
    auto over = source::read_source(dir.file("over.ipynb", code_notebook(source::LARGE_FILE_BYTES + 1)));
    ASSERT_TRUE(over.is_ok());
    EXPECT_TRUE(over.value()->large);
}

}  // namespace
}  // namespace dorvex_engine::convert
