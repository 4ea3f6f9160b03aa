#pragma once
// The `align` element, and the fold of one- and two-axis alignments that it
// shares with the origins of the transforms.
#include <optional>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/layout/grid/per_cell.hpp"

namespace morla_library::layout {

// Inner over outer: an axis the inner alignment leaves out comes from the
// outer one; an inner alignment with both axes stays as it is.
Alignment fold_alignment(Alignment inner, const Alignment& outer) noexcept;

inline constexpr auto kFoldAlignment = [](Alignment inner, const Alignment& outer) {
    return fold_alignment(inner, outer);
};

// An alignment field that folds, read from the chain alone: its newest
// entry folded onto each older one and finally onto the default.
Alignment style_chain_fold_alignment(const foundations::styles::StyleChain& chain,
                                     const foundations::content::ElementRecord& elem, std::uint8_t field,
                                     Alignment fallback);

}  // namespace morla_library::layout

namespace morla_library::layout::align {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;

struct AlignElem {
    std::optional<Alignment> alignment;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "align",
                                           .title = "Align",
                                           .docs = "Aligns content horizontally and vertically.",
                                           .source_path = "layout/align",
                                           .type_name = "AlignElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&AlignElem::alignment, args::AlignmentCast,
                     [] { return Alignment::both(HAlignment::Start, VAlignment::Top); }, kFoldAlignment>{
            "alignment", "The alignment along both axes.", true},
        el::Required<&AlignElem::body, args::ContentCast>{"body", "The content to align."},
    };
};

}  // namespace morla_library::layout::align

MORLA_DECLARE_ELEMENT(morla_library::layout::align::AlignElem)
