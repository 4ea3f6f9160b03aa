// Style attributes of converted MathML elements.
#include "morla_html/style_attrs.hpp"

#include "morla_html/elem.hpp"
#include "morla_library/foundations/content/content_elems.hpp"

namespace morla_html::mathml {

bool apply_style_attrs(Content& content, StyleAttrs attrs) {
    // Steps through nested style wrappers to the innermost child, so the wrappers stay in place
    // and only the element inside them is changed.
    Content* at = &content;
    while (at->is<fnd::content::StyledElem>()) at = &at->as_mut<fnd::content::StyledElem>().child;
    if (!at->is<HtmlElem>()) return false;
    static const PicoStr kScriptLevel = morla_utils::pico::pico_intern("scriptlevel");
    static const PicoStr kDisplayStyle = morla_utils::pico::pico_intern("displaystyle");
    HtmlElem elem = at->as<HtmlElem>();
    if (attrs.script_level) with_attr(elem, kScriptLevel, std::move(*attrs.script_level));
    if (attrs.display_style) with_attr(elem, kDisplayStyle, std::move(*attrs.display_style));
    // Replaces the element's whole CSS, so earlier declarations don't survive, whereas the
    // attributes above are touched only when a value is present.
    elem.css = std::move(attrs.css);
    *at = finish_element(std::move(elem));
    return true;
}

}  // namespace morla_html::mathml
