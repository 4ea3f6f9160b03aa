#pragma once
// A forced line break, optionally justifying the line before it. Markup
// line breaks all share one instance with `justify` unset.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::text {

using foundations::content::Content;

struct LinebreakElem {
    std::optional<bool> justify;

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "linebreak",
        .title = "Line Break",
        .docs =
            "Inserts a line break.\n\nAdvances the paragraph to the next line. A single trailing line "
            "break at the end of a paragraph is ignored, but more than one creates additional empty "
            "lines.\n\n# Syntax\nThis function also has dedicated syntax: To insert a line break, "
            "simply write a backslash followed by whitespace. This always creates an unjustified "
            "break.",
        .source_path = "text/linebreak",
        .type_name = "LinebreakElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&LinebreakElem::justify, foundations::args::BoolCast,
                                       [] { return false; }>{
            "justify",
            "Whether to justify the line before the break.\n\nThis is useful if you found a better line "
            "break opportunity in your justified text than Morla did."},
    };
};

// The one markup line-break content of the process (`justify` unset), built
// on first use; every call hands out a new reference to it.
Content linebreak_content();

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::LinebreakElem)
