/*
 * Turns grids and tables into blocks around their layouters, and their cells into bodies that are
 * padded and aligned. The grid and table rules only wrap the element and keep its span. Both cell
 * rules go through one template, which resolves inset and alignment against the styles and hands
 * them to the function that wraps the body. Whether an inset pads is decided in one place, so the
 * answer given about a cell agrees with what its show rule does.
 */
#include "rules/grid.hpp"

#include <cmath>

#include "morla_layout/grid/layout.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/model/table.hpp"
#include "rules/blocks.hpp"

namespace morla_layout::rules {

namespace {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
using lib::layout::grid::InsetSides;
using lib::layout::grid::SmartAlign;

// NaN differs from 0 and would pass for real padding, so it stops the program instead.
bool nonzero(double v) {
    if (std::isnan(v)) morla_utils::panic("float is NaN");
    return v != 0.0;
}

template <class Cell>
SourceResult<Content> cell_rule(const Content& elem, const StyleChain& styles) {
    const auto& c = elem.as<Cell>();
    return pad_and_align_cell_body(c.body, el::get_resolved<&Cell::inset>(c, styles),
                                   el::get_resolved<&Cell::align>(c, styles));
}

}  // namespace

// The ratio, absolute and em parts are tested one by one and not as a sum, so 12pt - 1em pads even
// where the font size makes it come to nothing. An unset side counts as zero.
bool inset_pads(const lib::foundations::smart::Smart<InsetSides>& inset) {
    if (inset.is_auto()) return false;
    const InsetSides& s = inset.get();
    bool any = false;
    for (const auto* side : {&s.left, &s.top, &s.right, &s.bottom}) {
        const lib::layout::Rel r = side->value_or(lib::layout::Rel());
        // Every number is checked, so that a NaN anywhere stops.
        const bool ratio = nonzero(r.rel.get());
        const bool abs = nonzero(r.abs.abs.to_raw());
        const bool em = nonzero(r.abs.em.get());
        any = any || ratio || abs || em;
    }
    return any;
}

// Resolves the inset just as the cell rules do. Content that is neither a table cell nor a grid
// cell gives false.
bool cell_body_padded(const Content& cell, const StyleChain& styles) {
    using lib::layout::grid::GridCell;
    using lib::model::table::TableCell;
    if (const auto* t = cell.to_packed<TableCell>())
        return inset_pads(el::get_resolved<&TableCell::inset>(*t, styles));
    if (const auto* g = cell.to_packed<GridCell>())
        return inset_pads(el::get_resolved<&GridCell::inset>(*g, styles));
    return false;
}

Content pad_and_align_cell_body(Content body, const lib::foundations::smart::Smart<InsetSides>& inset,
                                const SmartAlign& align) {
    if (inset_pads(inset)) {
        // Reading the inset is allowed here, because an auto inset has already failed the test
        // above.
        const InsetSides& s = inset.get();
        const morla_syntax::Span span = body.span();
        lib::layout::pad::PadElem pad;
        pad.left = s.left.value_or(lib::layout::Rel());
        pad.top = s.top.value_or(lib::layout::Rel());
        pad.right = s.right.value_or(lib::layout::Rel());
        pad.bottom = s.bottom.value_or(lib::layout::Rel());
        pad.body = std::move(body);
        body = fc::content_new(std::move(pad)).spanned(span);
    }
    // The alignment is styled around the pad, so it covers the padding and the body together. Auto
    // sets nothing, and the alignment from outside stays in force.
    if (!align.is_auto())
        body = lib::foundations::styles::content_styled(
            std::move(body), el::property<lib::layout::align::AlignElem, 0>(align.get()));
    return body;
}

SourceResult<Content> grid_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&grid::layout_grid>(elem).spanned(elem.span());
}

SourceResult<Content> table_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&grid::layout_table>(elem).spanned(elem.span());
}

SourceResult<Content> grid_cell_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return cell_rule<lib::layout::grid::GridCell>(elem, styles);
}

SourceResult<Content> table_cell_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return cell_rule<lib::model::table::TableCell>(elem, styles);
}

}  // namespace morla_layout::rules
