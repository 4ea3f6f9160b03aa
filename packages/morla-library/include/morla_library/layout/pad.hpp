/*
 * Describes the padding element as data: four optional relative lengths, a body, and a field tuple
 * that ties each of them to its argument cast and help text, with a zero default for the sides.
 * Both argument readers, `construct` and `set_rule`, are declared by hand next to that tuple.
 */
#pragma once
// `pad` adds space around its body, per side or for all sides at once.
#include <optional>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/units.hpp"

namespace morla_library::layout::pad {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;

struct PadElem {
    // An empty optional records that the side was not given, which stays distinct from a side
    // given as zero.
    std::optional<Rel> left;
    std::optional<Rel> top;
    std::optional<Rel> right;
    std::optional<Rel> bottom;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "pad",
                                           .title = "Padding",
                                           .docs = "Adds spacing around content.",
                                           .source_path = "layout/pad",
                                           .type_name = "PadElem"};
    // The entries `x`, `y` and `rest` point at no member, so a value given under those names has
    // to reach the four sides through the argument readers below. They also take up tuple
    // positions: `body` is the fifth member but stands at position 7.
    static constexpr auto kFields = std::tuple{
        el::Settable<&PadElem::left, args::RelCast, [] { return Rel(); }>{"left",
                                                                          "The padding at the left side."},
        el::Settable<&PadElem::top, args::RelCast, [] { return Rel(); }>{"top",
                                                                         "The padding at the top side."},
        el::Settable<&PadElem::right, args::RelCast, [] { return Rel(); }>{"right",
                                                                           "The padding at the right side."},
        el::Settable<&PadElem::bottom, args::RelCast, [] { return Rel(); }>{
            "bottom", "The padding at the bottom side."},
        el::External<args::RelCast>{"x", "A shorthand to set `left` and `right` to the same value."},
        el::External<args::RelCast>{"y", "A shorthand to set `top` and `bottom` to the same value."},
        el::External<args::RelCast>{"rest", "A shorthand to set all four sides to the same value."},
        el::Required<&PadElem::body, args::ContentCast>{"body", "The content to pad at the sides."},
    };

    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine, args::Args& a);
};

}  // namespace morla_library::layout::pad

MORLA_DECLARE_ELEMENT(morla_library::layout::pad::PadElem)
