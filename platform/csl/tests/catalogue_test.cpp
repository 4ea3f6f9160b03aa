/*
 * Checks the built-in tables of styles and locales through their lookup functions. Style names are
 * resolved to row numbers, and those numbers index both the rows and the embedded sources, so a
 * shifted row shows up as a wrong name or title. Locale codes are looked up directly and must lead
 * to a text that declares the same code.
 */
#include "platform_csl/catalogue.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace platform_csl {
namespace {

// The text of the first <title> of a CSL file, with &amp; decoded.
std::string file_title(const std::string& xml) {
    const std::size_t open = xml.find("<title>");
    const std::size_t close = xml.find("</title>", open);
    // The 7 is the length of the opening tag, so the view starts right after it and ends before
    // the closing tag.
    const std::string_view raw = std::string_view(xml).substr(open + 7, close - open - 7);
    std::string t;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        t += raw[i];
        // For "A &amp; B" the ampersand is already appended, and skipping 4 more characters lets
        // the loop's own step land after the semicolon.
        if (raw.substr(i, 5) == "&amp;") i += 4;
    }
    return t;
}

TEST(CslStyles, CatalogueRowsNamesAndAliases) {
    const auto rows = builtin_styles();
    ASSERT_EQ(rows.size(), kBuiltinStyleCount);
    struct Case {
        std::size_t row;
        std::vector<std::string_view> names;
    };
    const Case cases[] = {
        {0, {"alphanumeric"}},
        {11, {"american-psychological-association", "apa"}},
        {26, {"chicago-notes", "chicago-fullnotes"}},
        {32, {"deutsche-gesellschaft-für-psychologie"}},
        {46, {"institute-of-electrical-and-electronics-engineers", "ieee"}},
        {53, {"modern-language-association", "mla", "modern-language-association-8", "mla-8"}},
        {56, {"nlm-citation-sequence", "vancouver"}},
        {79, {"turabian-fullnote-8"}},
    };
    for (const Case& c : cases) {
        const auto names = rows[c.row].names;
        EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), c.names) << c.row;
        // The reverse lookup: each alias must lead back to the row it was read from.
        for (std::string_view n : c.names) EXPECT_EQ(builtin_style_by_name(n), c.row) << n;
    }
    // Names are unique across the catalogue and matched exactly.
    std::set<std::string_view> seen;
    // insert reports false for a name already in the set, so a name shared by two rows fails here.
    for (const BuiltinStyleRow& r : rows)
        for (std::string_view n : r.names) EXPECT_TRUE(seen.insert(n).second) << n;
    EXPECT_EQ(builtin_style_by_name("IEEE"), std::nullopt);
    EXPECT_EQ(builtin_style_by_name("ieee "), std::nullopt);
    EXPECT_EQ(builtin_style_by_name(""), std::nullopt);
}

TEST(CslStyles, DisplayTitles) {
    const auto rows = builtin_styles();
    EXPECT_EQ(rows[0].title, "Alphanumeric");
    EXPECT_EQ(rows[11].title, "APA Style 7th edition");
    EXPECT_EQ(rows[26].title, "Chicago Manual of Style 18th edition (notes and bibliography)");
    EXPECT_EQ(rows[46].title, "IEEE Reference Guide version 11.29.2023");
    EXPECT_EQ(rows[53].title, "MLA Handbook 9th edition (in-text citations)");
    // Every other row shows the title of its file, which also checks that
    // each row is mapped to the file meant for it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // These rows have display titles that are checked literally above.
        if (i == 11 || i == 26 || i == 46 || i == 53) continue;
        EXPECT_EQ(rows[i].title, file_title(builtin_style_source(i))) << i;
    }
}

TEST(CslStyles, EmbeddedLocales) {
    const auto codes = builtin_locale_codes();
    EXPECT_EQ(codes.size(), 54u);
    for (std::string_view code : {"en-US", "en-GB", "de-AT", "de-DE", "zh-TW", "la", "eu"}) {
        const auto text = builtin_locale_source(code);
        // Ends the test before an empty optional is dereferenced below.
        ASSERT_TRUE(text) << code;
        EXPECT_NE(text->find("xml:lang=\"" + std::string(code) + "\""), std::string::npos) << code;
    }
    EXPECT_EQ(builtin_locale_source("en"), std::nullopt);
    EXPECT_EQ(builtin_locale_source("en-us"), std::nullopt);
    EXPECT_EQ(builtin_locale_source("../styles/apa"), std::nullopt);
}

}  // namespace
}  // namespace platform_csl
