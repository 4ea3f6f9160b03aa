// Defaults the layout side shares with the element library.
#include <gtest/gtest.h>

#include "morla_layout/pages/settings.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/line.hpp"

namespace {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::foundations::styles::StyleChain;
using lib::foundations::styles::Styles;

TEST(LayoutDefaults, PageTermFollowsTheLanguage) {
    // With no language entry in the chain, the lookup falls back to its default, which yields the
    // English term.
    EXPECT_EQ(morla_layout::pages::local_page_term(StyleChain()), "page");
    Styles es;
    es.push(el::property<lib::text::TextElem, lib::text::TextElem::kLang>(
        lib::text::lang::Lang::from_code("es")));
    EXPECT_EQ(morla_layout::pages::local_page_term(StyleChain(es, nullptr)), "página");
}

TEST(LayoutDefaults, BuiltDefaultsAreSharedSlots) {
    // One value for every request, never rebuilt.
    const auto a = lib::model::footnote::default_footnote_separator();
    // Field 1 is resolved through an empty chain, so this value arrives by the style lookup and
    // not by the direct call above.
    const auto b = el::get_from_styles<lib::model::footnote::FootnoteEntry, 1>(StyleChain());
    // This compares identity, not content: a default rebuilt with equal fields on each lookup
    // would fail here.
    EXPECT_TRUE(a.ptr_eq(b));
    const auto& line = a.as<lib::visualize::LineElem>();
    ASSERT_TRUE(line.length.has_value());
    // The length is purely relative to look at: 0.3 stands for 30%.
    EXPECT_DOUBLE_EQ(line.length->rel.get(), 0.3);
    // Comparing addresses shows that both calls hand out the same list, where a list built per
    // call would differ.
    EXPECT_EQ(&lib::text::default_font_list(), &lib::text::default_font_list());
    // Line numbering is off until a set rule gives a numbering.
    EXPECT_FALSE(lib::model::par::par_line_numbering_from_styles(StyleChain()).has_value());
    EXPECT_FALSE(lib::model::par::par_line_marker_from_styles(StyleChain()).has_value());
}

}  // namespace
