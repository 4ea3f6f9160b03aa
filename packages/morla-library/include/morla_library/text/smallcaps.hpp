#pragma once
// Small capitals through the font's OpenType features (smcp, and c2sc for
// the capitals as well); nothing is synthesized.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::text {

using foundations::content::Content;

struct SmallcapsElem {
    std::optional<bool> all;
    Content body = Content::empty();

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "smallcaps",
        .title = "Small Capitals",
        .docs =
            "Displays text in small capitals.\n\nUses the OpenType features `smcp` and, with `all`, `c2sc` "
            "of the current font. Not all fonts support them; a dedicated small-capitals font can be chosen "
            "with a show-set rule. Synthesizing small capitals from normal letters is not implemented.",
        .source_path = "text/smallcaps",
        .type_name = "SmallcapsElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&SmallcapsElem::all, foundations::args::BoolCast,
                                       [] { return false; }>{
            "all", "Whether to turn uppercase letters into small capitals as well."},
        foundations::element::Required<&SmallcapsElem::body, foundations::args::ContentCast>{
            "body", "The content to display in small capitals."},
    };
};

// The paged show rule: the body with small capitals in the text style.
diag::SourceResult<Content> smallcaps_show(const Content& elem, engine::Engine& engine,
                                           const foundations::styles::StyleChain& styles);

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::SmallcapsElem)
