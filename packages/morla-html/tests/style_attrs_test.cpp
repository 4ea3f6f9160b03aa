// The style a MathML conversion puts on its element, through wrappers.
#include "morla_html/style_attrs.hpp"

#include <gtest/gtest.h>

#include "morla_html/elem.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fnd = morla_library::foundations;
using morla_html::HtmlElem;
using morla_utils::pico::pico_intern;
using morla_utils::pico::pico_resolve;

// The flags only decide which optional attributes are set; the padding is pushed in every case, so
// even style(false, false) has CSS to apply.
morla_html::mathml::StyleAttrs style(bool display, bool level) {
    morla_html::mathml::StyleAttrs s;
    if (display) s.display_style = morla_utils::CompactStr("true");
    if (level) s.script_level = morla_utils::CompactStr("1");
    s.css.push_str("padding-left", "0.2em");
    return s;
}

TEST(MathmlStyleAttrs, AppendsLevelThenDisplayAndReplacesTheCss) {
    HtmlElem mi = morla_html::elem_with_tag(pico_intern("mi"));
    morla_html::with_attr(mi, pico_intern("mathvariant"), morla_utils::CompactStr("normal"));
    mi.css.push_str("color", "red");
    fnd::content::Content inner = morla_html::finish_element(std::move(mi));
    fnd::styles::Styles styles;
    styles.push(morla_html::role_style("math"));
    fnd::content::Content c = fnd::styles::content_styled_with_map(inner, std::move(styles));
    // Taken before the call, so the content has a second holder while the style is applied.
    const fnd::content::Content before = c;
    ASSERT_TRUE(morla_html::mathml::apply_style_attrs(c, style(true, true)));
    ASSERT_TRUE(c.is<fnd::content::StyledElem>());
    const HtmlElem& out = c.as<fnd::content::StyledElem>().child.as<HtmlElem>();
    // The mathvariant attribute stays at index 0 and the two new ones follow it, which makes 1 + 2
    // = 3.
    ASSERT_EQ(out.attrs->size(), 3u);
    EXPECT_EQ(pico_resolve((*out.attrs)[1].name).view(), "scriptlevel");
    EXPECT_EQ(pico_resolve((*out.attrs)[2].name).view(), "displaystyle");
    // One entry means that color is gone: the style's CSS takes the place of the old properties
    // and is not merged into them.
    EXPECT_EQ(out.css.size(), 1u);
    EXPECT_EQ(out.css.get("padding-left")->view(), "0.2em");
    // The original, shared with `before`, is left as it was.
    const HtmlElem& old = before.as<fnd::content::StyledElem>().child.as<HtmlElem>();
    EXPECT_EQ(old.attrs->size(), 1u);
    EXPECT_NE(old.css.get("color"), nullptr);
    // A hash carried over from the unstyled content would compare equal here.
    EXPECT_NE(fnd::content::content_field_hash(c), fnd::content::content_field_hash(before));
}

TEST(MathmlStyleAttrs, OtherContentIsLeftAlone) {
    fnd::content::Content c = fnd::content::Content::empty();
    // Empty content holds no HTML element that could take the style, so the call reports false.
    EXPECT_FALSE(morla_html::mathml::apply_style_attrs(c, style(true, false)));
    HtmlElem bare = morla_html::elem_with_tag(pico_intern("mn"));
    fnd::content::Content e = morla_html::finish_element(std::move(bare));
    // The result is true because an element was found, even with no attribute to add; attrs then
    // stays unset and does not become an empty list.
    ASSERT_TRUE(morla_html::mathml::apply_style_attrs(e, style(false, false)));
    EXPECT_FALSE(e.as<HtmlElem>().attrs.has_value());
}

}  // namespace
