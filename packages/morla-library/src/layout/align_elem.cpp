// The alignment fold and the `align` element.
#include "morla_library/layout/align_elem.hpp"

namespace morla_library::layout {

// Combines an inner alignment with an outer one axis by axis, the inner winning wherever it sets
// an axis, and applies this fold along a style chain for an element's field.
Alignment fold_alignment(Alignment inner, const Alignment& outer) noexcept {
    switch (inner.shape()) {
        case Alignment::Shape::H:
            // An inner left with an outer right + top becomes left + top; an outer without a
            // vertical part leaves the inner unchanged.
            if (auto y = outer.y()) return Alignment::both(*inner.x(), *y);
            return inner;
        case Alignment::Shape::V:
            if (auto x = outer.x()) return Alignment::both(*x, *inner.y());
            return inner;
        case Alignment::Shape::Both:
            return inner;
    }
    return inner;
}

Alignment style_chain_fold_alignment(const foundations::styles::StyleChain& chain,
                                     const foundations::content::ElementRecord& elem, std::uint8_t field,
                                     Alignment fallback) {
    return foundations::styles::style_chain_fold<Alignment>(chain, elem, field, fallback, kFoldAlignment);
}

}  // namespace morla_library::layout

MORLA_DEFINE_ELEMENT(morla_library::layout::align::AlignElem)
