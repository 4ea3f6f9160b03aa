// The golden suites of plain text, code listings and data views: every file
// of tests/fixtures/text/ (a .text file in Document style, a .log file in
// Monospace), tests/fixtures/code/ and tests/fixtures/data/ (the Readable
// view) is emitted and compared with FILE.mrl
// (the document, then its title and warnings as comments) and FILE.txt (the
// plain text). DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/text.hpp"
#include "golden_support.hpp"

namespace dorvex_emit::text {
namespace {

namespace fs = std::filesystem;
using dorvex_core::options::ConvertOptions;
using golden::run_suite;

TEST(EmitGolden, Text) {
    run_suite("text", [](const fs::path& src, const std::string& text, ConvertOptions&) {
        const auto style = src.extension() == ".log" ? dorvex_core::options::TextStyle::Monospace
                                                     : dorvex_core::options::TextStyle::Document;
        return emit_text(text, src.stem().string(), 4, style, EmitContext{});
    });
}

TEST(EmitGolden, Code) {
    run_suite("code", [](const fs::path& src, const std::string& text, ConvertOptions&) {
        const std::string ext = src.extension().string();
        return emit_code(text, src.filename().string(), ext.empty() ? "" : ext.substr(1), ConvertOptions{},
                         EmitContext{});
    });
}

// Data files in the Readable view; NAME.hide.EXT hides namespace prefixes.
TEST(EmitGolden, Data) {
    run_suite("data", [](const fs::path& src, const std::string& text, ConvertOptions&) {
        const std::string ext = src.extension().string().substr(1);
        ConvertOptions options;
        if (src.stem().extension() == ".hide") options.xml_prefixes = dorvex_core::options::XmlPrefixes::Hide;
        const auto format = dorvex_core::code_langs::data_format(ext);
        const std::string name = src.filename().string();
        const formats::data::DataSource source{name, ext, options, *format};
        auto out = formats::data::emit_data(text, source, dorvex_core::i18n::Lang::En);
        EXPECT_TRUE(out.is_ok()) << src;
        return out.is_ok() ? std::move(*out) : EmittedBody{};
    });
}

}  // namespace
}  // namespace dorvex_emit::text
