#include "dorvex_core/archive_names.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using dorvex_core::archive_names::has_entry_ignoring_case;

TEST(ArchiveNames, EntryFoundWhateverItsLetterCase) {
    const std::vector<std::string> entries{"mimetype", "META-INF/container.xml", "META-INF/Rights.XML"};
    EXPECT_TRUE(has_entry_ignoring_case(entries, "META-INF/rights.xml"));
    EXPECT_TRUE(has_entry_ignoring_case(entries, "meta-inf/CONTAINER.xml"));
    EXPECT_FALSE(has_entry_ignoring_case(entries, "META-INF/encryption.xml"));
    // A prefix or a longer name is another name.
    EXPECT_FALSE(has_entry_ignoring_case(entries, "META-INF/rights.xm"));
    EXPECT_FALSE(has_entry_ignoring_case(entries, "META-INF/rights.xml.bak"));
}

TEST(ArchiveNames, FullUnicodeLowerCase) {
    // Beyond A to Z: accented capitals, Greek, Cyrillic, and the capital
    // I with dot above, whose full lower case is two code points.
    const std::vector<std::string> entries{"OEBPS/ÉTÉ.xhtml", "ΣΟΦΊΑ/Книга.xml", "\u0130ndex.html"};
    EXPECT_TRUE(has_entry_ignoring_case(entries, "oebps/été.xhtml"));
    EXPECT_TRUE(has_entry_ignoring_case(entries, "σοφία/книга.XML"));
    EXPECT_TRUE(has_entry_ignoring_case(entries, "i\u0307ndex.html"));
    EXPECT_FALSE(has_entry_ignoring_case(entries, "oebps/ete.xhtml"));
}

TEST(ArchiveNames, EmptyArchiveHasNothing) {
    EXPECT_FALSE(has_entry_ignoring_case({}, "META-INF/rights.xml"));
    EXPECT_FALSE(has_entry_ignoring_case({}, ""));
}

}  // namespace
