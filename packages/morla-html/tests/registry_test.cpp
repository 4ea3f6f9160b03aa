// The table of the HTML target's rules and the routines of the package.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "morla_html/elem.hpp"
#include "morla_html/footnotes.hpp"
#include "morla_html/rules.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/raw.hpp"

namespace {

namespace lib = morla_library;
using lib::foundations::content::element_of;
using lib::foundations::target::Target;

// Checks the table of show rules that the HTML target registers, along with small helpers for tags
// and elements. The tests of the table start from a new map filled by one registration, so no test
// sees another's changes. Rules are looked up by element and target, and one of them is also run
// directly on a hand-built element. The other tests call the helpers and read tag, style and body
// from the element that comes back.
lib::native_rules::NativeRuleMap html_rules() {
    lib::native_rules::NativeRuleMap map;
    morla_html::rules::register_html_rules(map);
    return map;
}

// The size is compared with the constant and with the number itself, so adding a rule means
// changing both the constant and this test.
TEST(HtmlRegistry, EntersThirtyNineRulesAllButFrameForHtml) {
    const auto map = html_rules();
    ASSERT_EQ(map.size(), morla_html::rules::kHtmlRuleCount);
    EXPECT_EQ(map.size(), 39u);
    std::size_t paged = 0;
    for (const auto& e : map.entries()) {
        if (e.target == Target::Paged) {
            ++paged;
            // Compares addresses, as an element type is identified by its one descriptor object.
            EXPECT_EQ(e.elem, &element_of<morla_html::FrameElem>());
        }
    }
    EXPECT_EQ(paged, 1u);
    // The frame has a rule for Paged alone, so asking for the HTML target finds nothing. The
    // generic HTML element has none for any of the three targets.
    EXPECT_EQ(map.get(element_of<morla_html::FrameElem>(), Target::Html), nullptr);
    for (Target t : {Target::Paged, Target::Html, Target::Bundle})
        EXPECT_EQ(map.get(element_of<morla_html::HtmlElem>(), t), nullptr);
}

// Both elements are named "entry", so a table keyed by name would mix them up; the lookup goes by
// the element type and finds two different rules.
TEST(HtmlRegistry, BothEntryElementsAreSeparateKeys) {
    const auto map = html_rules();
    const auto* footnote = map.get(element_of<lib::model::footnote::FootnoteEntry>(), Target::Html);
    const auto* outline = map.get(element_of<lib::model::outline::OutlineEntry>(), Target::Html);
    ASSERT_NE(footnote, nullptr);
    ASSERT_NE(outline, nullptr);
    EXPECT_NE(footnote->rule, outline->rule);
    EXPECT_EQ(std::string(element_of<lib::model::footnote::FootnoteEntry>().name), "entry");
    EXPECT_EQ(std::string(element_of<lib::model::outline::OutlineEntry>().name), "entry");
}

TEST(HtmlRegistry, ADuplicateStopsWithItsMessage) {
    auto map = html_rules();
    try {
        morla_html::rules::register_html_rules(map);
        // FAIL returns from the test and by default throws nothing, so the handler below doesn't
        // swallow it.
        FAIL() << "a second registration went through";
    } catch (const std::exception& e) {
        // Only part of the message is compared. It names `par`, the first rule that the second
        // registration finds already entered.
        EXPECT_NE(std::string(e.what()).find("duplicate native show rule for `par` on Html target"),
                  std::string::npos)
            << e.what();
    }
}

TEST(HtmlRegistry, InlineTags) {
    using morla_utils::pico::pico_intern;
    for (const char* t :
         {"strong", "em", "sub", "sup", "s", "mark", "span", "a", "code", "math", "br", "img"})
        EXPECT_TRUE(morla_html::is_listed_tag(pico_intern(t))) << t;
    // "mi" is not a listed tag, although listed_elem_body further down does give a body for it:
    // the two functions answer different questions.
    for (const char* t : {"p", "hr", "h1", "div", "li", "table", "script", "template", "my-widget", "mi"})
        EXPECT_FALSE(morla_html::is_listed_tag(pico_intern(t))) << t;
}

// The colour goes into the CSS property and not into an attribute. Channels of 1, 0 and 0 become
// ff, 00 and 00, and the full alpha adds no digits.
TEST(HtmlRegistry, ColorWrapKeepsTheContentsSpan) {
    const auto body = lib::foundations::content::Content::empty();
    const auto c = morla_html::color_wrap(
        body, lib::visualize::Color::in_space(lib::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
    const auto& e = c.as<morla_html::HtmlElem>();
    EXPECT_EQ(morla_utils::pico::pico_resolve(e.tag.name).view(), "span");
    ASSERT_NE(e.css.get("color"), nullptr);
    EXPECT_EQ(e.css.get("color")->view(), "#ff0000");
    EXPECT_FALSE(e.attrs.has_value());
}

TEST(HtmlRegistry, ListedBodyIsForMathmlTagsOnly) {
    morla_html::HtmlElem mi = morla_html::elem_with_tag(morla_utils::pico::pico_intern("mi"));
    // The body has to be set before finish_element turns the element into content, which is what
    // listed_elem_body takes.
    mi.body = morla_html::HtmlBody(lib::foundations::content::Content::empty());
    const auto styles = lib::foundations::styles::StyleChain();
    EXPECT_TRUE(morla_html::listed_elem_body(morla_html::finish_element(mi), styles).has_value());
    const morla_html::HtmlElem div = morla_html::elem_with_tag(morla_utils::pico::pico_intern("div"));
    EXPECT_FALSE(morla_html::listed_elem_body(morla_html::finish_element(div), styles).has_value());
    // Content that is no HTML element at all gives no body either, rather than an error.
    EXPECT_FALSE(
        morla_html::listed_elem_body(lib::foundations::content::Content::empty(), styles).has_value());
}

}  // namespace

namespace {

// A raw element whose lines were prepared as none: its code element is
// empty, and room is made for no separators (not for 2n - 1 of them, which
// at n = 0 is the largest size there is).
TEST(HtmlRegistry, RawWithoutLinesIsAnEmptyCodeElement) {
    lib::text::RawElem raw;
    // Sets the lines by hand to an empty list, which is not the same as leaving them unprepared.
    raw.lines = morla_utils::CowVec<lib::foundations::content::Content>();
    const auto map = html_rules();
    const auto* rule = map.get(element_of<lib::text::RawElem>(), Target::Html);
    ASSERT_NE(rule, nullptr);
    lib::engine::Engine engine;
    const auto out = rule->rule(lib::foundations::content::content_new(std::move(raw)), engine,
                                lib::foundations::styles::StyleChain());
    ASSERT_TRUE(out.is_ok());
    // The reference points into out, so out has to stay alive for the checks that follow.
    const auto& code = out.value().as<morla_html::HtmlElem>();
    EXPECT_EQ(morla_utils::pico::pico_resolve(code.tag.name).view(), "code");
    // Both levels of the optional must be set: the code element has a body, and that body is an
    // empty sequence rather than nothing.
    ASSERT_TRUE(code.body.has_value() && code.body->has_value());
    EXPECT_TRUE((**code.body).is<lib::foundations::content::SequenceElem>());
    EXPECT_FALSE(code.attrs.has_value());
}

}  // namespace
