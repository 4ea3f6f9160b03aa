// The listing languages' table: lookups, names in both catalogues, and the
// kind table's Code row taken from it.
#include "dorvex_core/code_langs.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"

namespace {

using namespace dorvex_core;
using code_langs::code_lang;
using code_langs::CODE_LANGS;

TEST(CodeLangs, Lookups) {
    struct Case {
        std::string_view ext;
        std::string_view key;  // empty: no row
        std::string_view syntax;
    };
    // Case is ignored, so "PY" and "Py" find the row "py". Only a whole extension matches: neither
    // "pyx" nor "p" does. The key and the syntax may differ, as for "jsx", and a row may exist
    // with no syntax at all, as for "vb", which is not the same as having no row.
    const Case cases[] = {
        {"py", "python", "python"},
        {"PY", "python", "python"},
        {"Py", "python", "python"},
        {"vb", "vb", ""},
        {"jsx", "jsx", "tsx"},
        {"ndjson", "jsonl", "json"},
        {"CONFIG", "xml_config", "xml"},
        {"conf", "config", "ini"},
        {"h", "c", "c"},
        {"xyz", "", ""},
        {"", "", ""},
        {"pyx", "", ""},
        {"p", "", ""},
        {"txt", "", ""},
        {"md", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ext));
        const code_langs::CodeLang* row = code_lang(c.ext);
        if (c.key.empty()) {
            EXPECT_EQ(row, nullptr);
            // There is no row to look into, so the checks that read through the pointer are
            // skipped.
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->key, c.key);
        EXPECT_EQ(row->syntax, c.syntax);
    }
}

TEST(CodeLangs, TableAgreesWithKindsAndCatalogues) {
    const kinds::KindRow& code = kinds::kind_row(SourceKind::Code);
    // The loop reads both tables with one index, so the sizes must agree before it starts; a fatal
    // check stops the test otherwise.
    ASSERT_EQ(code.extensions.size(), CODE_LANGS.size());
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < CODE_LANGS.size(); ++i) {
        const code_langs::CodeLang& row = CODE_LANGS[i];
        SCOPED_TRACE(std::string(row.ext));
        EXPECT_EQ(code.extensions[i], row.ext);
        // insert reports false for an extension already seen, so no extension has two rows.
        EXPECT_TRUE(seen.insert(row.ext).second);
        // Lookup takes any letter case, while the table itself is kept in lower case.
        for (char c : row.ext) EXPECT_FALSE(c >= 'A' && c <= 'Z');
        // The address is compared, not the contents: lookup must answer with this very row of the
        // table.
        EXPECT_EQ(code_lang(row.ext), &row);
        // Every XML-family extension is highlighted as XML, and only those.
        EXPECT_EQ(code_langs::is_xml_family(row.ext), row.syntax == "xml");
        const std::string key = "pdf.code.lang." + std::string(row.key);
        EXPECT_TRUE(i18n::lookup_text(i18n::Lang::En, key)) << key;
        EXPECT_TRUE(i18n::lookup_text(i18n::Lang::Es, key)) << key;
    }
    EXPECT_EQ(i18n::t(i18n::Lang::En, "pdf.code.lang.vb"), "Visual Basic");
    EXPECT_EQ(i18n::t(i18n::Lang::En, "pdf.code.lang.xml_config"), "XML configuration");
    EXPECT_FALSE(code_langs::is_xml_family(""));
    EXPECT_FALSE(code_langs::is_xml_family("html"));
}

}  // namespace
