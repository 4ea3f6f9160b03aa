// The locale code a citation processor is given, and the BibLaTeX reader's
// errors turned into one load error.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/bibliography/sources.hpp"

namespace {

using namespace morla_library::model::bibliography;
using morla_library::loading::ErrorPosition;
using morla_library::text::lang::Lang;
using morla_library::text::lang::Region;
using platform_csl::BibError;

// The array reference takes exactly two characters plus the terminating NUL, so a region literal
// of another length does not compile.
std::optional<Region> region(const char (&code)[3]) { return Region{{code[0], code[1]}}; }

// Each row gives a language, an optional region and the joined code. Without a region there is no
// trailing hyphen, and a three-letter language such as "fil" is kept whole.
TEST(CitationLocale, LanguageThenRegion) {
    const struct {
        const char* lang;
        std::optional<Region> region;
        const char* code;
    } cases[] = {
        {"de", region("AT"), "de-AT"},
        {"en", std::nullopt, "en"},
        {"fil", region("PH"), "fil-PH"},
        {"zh", region("TW"), "zh-TW"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(citation_locale_code(Lang::from_code(c.lang), c.region), c.code) << c.code;
    }
}

TEST(CitationLocale, OnlyTheFirstBibLaTeXErrorCounts) {
    // The two errors differ in range and kind, so a result built from the second one, or from
    // both, would fail the message check or the position check.
    BibError first{.start = 10, .end = 12, .kind = BibError::Kind::expected_comma};
    BibError second{.start = 40, .end = 41, .kind = BibError::Kind::unexpected_eof};
    const auto e = biblatex_errors_to_load_error(std::vector<BibError>{first, second});
    EXPECT_EQ(e.message.view(), "failed to parse BibLaTeX (" + first.text() + ")");
    EXPECT_EQ(e.position, ErrorPosition::range(10, 12));
}

TEST(CitationLocale, AFieldTypeErrorGivesItsText) {
    // For this kind the text in brackets is the error's own message field, whereas the test above
    // takes it from text().
    BibError e{.start = 0, .end = 3, .kind = BibError::Kind::field_type, .message = "year is not a number"};
    EXPECT_EQ(biblatex_errors_to_load_error(std::vector<BibError>{e}).message.view(),
              "failed to parse BibLaTeX (year is not a number)");
}

TEST(CitationLocale, OffsetsBeyond4GiBAreClamped) {
    // 5 << 30 is 5368709120, above the 32-bit maximum of 4294967295. Both ends clamp to that
    // maximum, so the range becomes empty instead of wrapping round to a low offset.
    const std::size_t beyond = std::size_t(5) << 30;
    BibError e{.start = beyond, .end = beyond + 1, .kind = BibError::Kind::unexpected_eof};
    const auto out = biblatex_errors_to_load_error(std::vector<BibError>{e});
    EXPECT_EQ(out.position, ErrorPosition::range(4294967295u, 4294967295u));
}

TEST(CitationLocale, NoErrorAtAllHasNoPosition) {
    // An empty list has no first error to read, so a generic text stands in and the position is
    // nowhere, which is distinct from a range at offset 0.
    const auto e = biblatex_errors_to_load_error({});
    EXPECT_EQ(e.message.view(), "failed to parse BibLaTeX (something went wrong)");
    EXPECT_EQ(e.position, ErrorPosition::nowhere());
}

}  // namespace
