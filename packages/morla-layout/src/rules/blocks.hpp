#pragma once
// The pieces the paged show rules build their results from: blocks around
// content or a layouter, weak attached spacing, the shared hole and
// paragraph break, marker tags and the side where text starts.
#include <type_traits>
#include <utility>

#include "morla_layout/flow/fragment.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/pdf/pdf.hpp"

namespace morla_layout::rules {

using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

// A block whose only set field is its body.
Content content_block(Content body);
// A block around a layouter of `elem`: one that lays it into regions, or
// one into a single region (such a block does not break).
Content multi_layouter_block(Content elem, morla_library::layout::Layouter layouter);
Content single_layouter_block(Content elem, morla_library::layout::Layouter layouter);
// The same for the layouter function F, by its type.
template <auto F>
Content layouter_block(Content elem) {
    if constexpr (std::is_same_v<decltype(F), flow::MultiLayouterFn>) {
        return multi_layouter_block(std::move(elem), morla_library::layout::layouter_of<F>());
    } else {
        static_assert(std::is_same_v<decltype(F), flow::SingleLayouterFn>, "not a block layouter");
        return single_layouter_block(std::move(elem), morla_library::layout::layouter_of<F>());
    }
}
// Weak vertical spacing that attaches to the paragraph before it.
Content weak_attached_spacing(morla_library::layout::Length amount);
// A weak horizontal spacing of 0pt, shared.
const Content& hole();
// The paragraph break, shared.
const Content& shared_parbreak();
// `body` delimited for tagged PDF.
Content marker_tag(Content body, morla_library::pdf::PdfMarkerKind kind);
// Where text of the chain's direction starts.
morla_library::layout::Side start_side(const StyleChain& styles);

}  // namespace morla_layout::rules
