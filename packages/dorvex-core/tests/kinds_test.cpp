/*
 * Pins the table that links file extensions to source kinds, along with the smaller rules that
 * depend on an extension or a folder name. A path is reduced to its extension, which is looked up
 * among the kinds a caller has enabled. The later tests cover data formats, binary property lists,
 * the folders a scan skips and the style chosen for plain text. The tests share no state, since
 * each builds its own lists and options.
 */
#include "dorvex_core/kinds.hpp"

#include <gtest/gtest.h>

#include "dorvex_core/options.hpp"
#include "naming/paths.hpp"

namespace {

using namespace dorvex_core;
using kinds::kind_of_name;

TEST(Kinds, TableOrderAndExtensions) {
    const std::vector<SourceKind> all = kinds::all_kinds();
    ASSERT_EQ(all.size(), 9u);
    // The enum value doubles as the position in the list, so a new kind must take the same place
    // in both.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
    EXPECT_EQ(variant_name(SourceKind::Markdown), "Markdown");
    EXPECT_EQ(variant_name(SourceKind::Ebook), "Ebook");

    const std::vector<std::string_view> ext = kinds::all_extensions();
    // This stops the test on a mismatch, because the lines below index up to 78 and would read
    // past a shorter list.
    ASSERT_EQ(ext.size(), 79u);
    const std::vector<std::string_view> head(ext.begin(), ext.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string_view>{"md", "markdown", "mdown", "mkd", "mkdn", "txt"}));
    EXPECT_EQ(ext[77], "ipynb");
    EXPECT_EQ(ext[78], "epub");
    EXPECT_EQ(kinds::kind_row(SourceKind::Code).extensions.size(), 55u);
    // No extension selects two kinds; only Pdf is added as pages.
    for (std::size_t i = 0; i < ext.size(); ++i)
        for (std::size_t j = i + 1; j < ext.size(); ++j) EXPECT_NE(ext[i], ext[j]);
    // Comparing the two booleans checks both directions: Pdf must have the flag and the other
    // kinds must not.
    for (const kinds::KindRow& row : kinds::kind_table())
        EXPECT_EQ(row.added_as_pdf, row.kind == SourceKind::Pdf);
}

TEST(Kinds, KindOfName) {
    const std::vector<SourceKind> all = kinds::all_kinds();
    // The list acts as a filter: an extension whose kind is absent from it yields no kind.
    const std::vector<SourceKind> no_pdf = {SourceKind::Markdown, SourceKind::Text};
    struct Case {
        std::string_view path;
        std::optional<SourceKind> kind;
    };
    // A leading dot starts a hidden name and not an extension, so ".md" has no kind. Case is
    // ignored, a trailing "/" is dropped, and a byte that is not valid UTF-8 simply matches
    // nothing.
    const Case cases[] = {
        {"/x/README", std::nullopt},
        {"/x/.md", std::nullopt},
        {"/x/report.PDF", SourceKind::Pdf},
        {"Notes.MD", SourceKind::Markdown},
        {"archive.tar.gz", std::nullopt},
        {"a.", std::nullopt},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"/", std::nullopt},
        {"dir/sub/data.JSONL", SourceKind::Code},
        {"x.\xff", std::nullopt},
        {"/x/notes.md/", SourceKind::Markdown},
        // "\" is no separator here: the extension is what follows the dot.
        {"/x/notes.md\\", naming::paths::NATIVE == naming::paths::Style::Windows
                              ? std::optional(SourceKind::Markdown)
                              : std::nullopt},
        {"/x/a\\b.md", SourceKind::Markdown},
    };
    for (const Case& c : cases) EXPECT_EQ(kind_of_name(all, c.path), c.kind) << c.path;
    EXPECT_EQ(kind_of_name(no_pdf, "/x/report.PDF"), std::nullopt);
}

TEST(Kinds, DataFormatsAndPlists) {
    using code_langs::DataFormat;
    EXPECT_EQ(code_langs::data_format("JSON"), DataFormat::Json);
    EXPECT_EQ(code_langs::data_format("ndjson"), DataFormat::JsonLines);
    EXPECT_EQ(code_langs::data_format("plist"), DataFormat::Xml);
    EXPECT_EQ(code_langs::data_format("yml"), std::nullopt);
    EXPECT_EQ(code_langs::data_format("jsonc"), std::nullopt);
    EXPECT_TRUE(code_langs::is_xml_family("CONFIG"));
    EXPECT_FALSE(code_langs::is_xml_family("html"));
    // The signature is the six bytes "bplist", so five bytes are too few.
    EXPECT_FALSE(is_binary_plist("plist", "bplis"));
    EXPECT_TRUE(is_binary_plist("PList", "bplist00"));
    // The content alone does not decide; the extension must be plist as well.
    EXPECT_FALSE(is_binary_plist("xml", "bplist00"));
}

TEST(Kinds, SkipFolder) {
    scan::ScanOptions on;
    EXPECT_TRUE(on.skip_hidden);
    EXPECT_FALSE(on.subfolders);
    EXPECT_EQ(on.kinds.size(), 9u);
    // Names are matched whole and without regard to case, so "BUILD" is skipped while "builds"
    // below is kept.
    for (std::string_view name : {".vscode", "dist", "Node_Modules", "BUILD", "__pycache__"})
        EXPECT_TRUE(scan::skip_folder(on, name)) << name;
    for (std::string_view name : {"distribution", "builds", ""})
        EXPECT_FALSE(scan::skip_folder(on, name)) << name;
    scan::ScanOptions off;
    // One switch governs both dot folders and build output such as "dist".
    off.skip_hidden = false;
    for (std::string_view name : {".git", "dist", "node_modules"}) EXPECT_FALSE(scan::skip_folder(off, name));
}

TEST(Kinds, EffectiveTextStyle) {
    using options::TextStyle;
    options::ConvertOptions o;
    EXPECT_EQ(o.effective_text_style("LOG"), TextStyle::Monospace);
    EXPECT_EQ(o.effective_text_style("txt"), TextStyle::Document);
    EXPECT_EQ(o.effective_text_style(std::nullopt), TextStyle::Document);
    // An explicit Document must beat the monospace default for logs, so an unset style has to stay
    // distinct from Document.
    o.text_style = TextStyle::Document;
    EXPECT_EQ(o.effective_text_style("log"), TextStyle::Document);
    o.text_style = TextStyle::Monospace;
    EXPECT_EQ(o.effective_text_style("md"), TextStyle::Monospace);
}

}  // namespace
