#pragma once
// The style a MathML conversion puts on the element it made: script level
// and display style as attributes, and the inline CSS.
#include <optional>

#include "morla_html/attrs.hpp"
#include "morla_library/foundations/content/content.hpp"

namespace morla_html::mathml {

struct StyleAttrs {
    std::optional<CompactStr> display_style;
    std::optional<CompactStr> script_level;
    Properties css;
};

// Looks through styled wrappers to an `HtmlElem` and replaces it with a copy
// that has the script level, then the display style appended to its
// attributes and `css` as its declarations (with a detached span). False,
// and the content untouched, when no `HtmlElem` is reached.
bool apply_style_attrs(morla_library::foundations::content::Content& content, StyleAttrs attrs);

}  // namespace morla_html::mathml
