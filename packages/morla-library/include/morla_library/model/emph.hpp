/*
 * Describes emphasis to the element system as data, one stored body plus compile-time tables, and
 * leaves the switch between italic and upright to code reached through the capability lookup.
 */
#pragma once
// Emphasis: its body in italics (upright again inside italics).
#include <array>
#include <string_view>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::model::emph {

using foundations::content::Content;
namespace el = foundations::element;

struct EmphElem {
    // Not wrapped in an optional, unlike settable fields elsewhere, because a required field has
    // no unset state for styles to fill.
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "emph",
        .title = "Emphasis",
        .docs =
            "Emphasizes content by toggling italics.\n\n- If the current text style is `normal`, this "
            "turns it into `italic`.\n- If it is already `italic` or `oblique`, it turns it back to "
            "`normal`.\n\n# Syntax\nThis function also has dedicated syntax: To emphasize content, "
            "simply enclose it in underscores (`_`).",
        .source_path = "model/emph",
        .type_name = "EmphElem"};
    static constexpr std::array<std::string_view, 1> kKeywords{"italic"};
    // Order matters: a field's index is its position here, so `body` is 0.
    static constexpr auto kFields = std::tuple{
        el::Required<&EmphElem::body, foundations::args::ContentCast>{"body", "The content to emphasize."},
    };
    // The result is untyped; callers must read it as the type belonging to `id`.
    static const void* capability(foundations::content::CapabilityId id);
};

}  // namespace morla_library::model::emph

MORLA_DECLARE_ELEMENT(morla_library::model::emph::EmphElem)
