// Matrices, vectors and cases: their cells become a table item, fenced by
// delimiters that stretch to the table's height.
#include "morla_library/math/ir/matrix.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/frac.hpp"
#include "morla_library/math/ir/lines.hpp"
#include "morla_library/math/ir/lr.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;
using matrix::Delimiter;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// The symbol of a delimiter with the element's span, vertically at 110 %
// of what it fences; the horizontal record wants nothing.
diag::SourceResult<std::optional<MathItem>> fence_delimiter(MathResolveContext& ctx, Delimiter c, Span span,
                                                            const StyleChain& styles) {
    // No character means no delimiter on that side, which is not an error; the fence then has an
    // empty slot there.
    if (!c) return std::optional<MathItem>();
    std::string text;
    morla_utils::utf8::append(text, *c);
    MORLA_TRY_ASSIGN(MathItem item, resolve_made_symbol(ctx, text, span, styles));
    if (GlyphItem* g = item.glyph()) {
        g->horizontal_stretch.state = GlyphStretch::State::None;
        // The 1.1 sits in the accumulated size with no fixed length and no separate request, so
        // the delimiter grows in proportion to its table. Calling this after the symbol is made
        // replaces any vertical request it came with.
        write_single_stretch(g->vertical_stretch, GlyphStretch::Size{1.1, 0.0}, std::nullopt, 0.1);
    }
    return std::optional<MathItem>(std::move(item));
}

// A fixed horizontal alignment: 0 the left edge, 1 the centre, 2 the right.
std::uint8_t fixed_align(layout::HAlignment align, const StyleChain& styles) {
    // Alignment is resolved against the styles first, and the cast relies on the result using the
    // numbering above.
    return static_cast<std::uint8_t>(text::text_dir_resolve(align, styles));
}

// The ratio kept, the length at the effective font size.
std::pair<double, double> resolved_gap(const layout::Rel& gap, const StyleChain& styles) {
    // Without an em part the font size is not looked up. A gap of 20 % + 0.5em at a 10pt font
    // gives the ratio 0.2 and 5pt in raw units; the ratio stays open because its base is not known
    // here.
    const layout::Abs abs = gap.abs.em.is_zero()
                                ? gap.abs.abs
                                : text::deco::length_resolve_at(gap.abs, text::effective_font_size(styles));
    return {gap.rel.get(), abs.to_raw()};
}

// Every line must fall within the matrix; horizontal lines are checked
// first.
diag::SourceResult<void> check_offsets(const matrix::Augment& augment, std::size_t rows, std::size_t columns,
                                       Span span) {
    // The counts are made signed so that negative offsets compare correctly; against an unsigned
    // count, -1 would turn into a huge number.
    const auto r = static_cast<std::int64_t>(rows);
    const auto c = static_cast<std::int64_t>(columns);
    for (const std::int64_t h : augment.hline.view()) {
        // Both bounds are included: with 3 rows, -3 to 3 pass and 4 is refused. Without rows only
        // 0 passes.
        if (h < -r || h > r) {
            return err(diag::error_at_span_list(
                span, CompactStr("cannot draw a horizontal line at offset " + std::to_string(h) +
                                 " in a matrix with " + std::to_string(rows) + " rows")));
        }
    }
    for (const std::int64_t v : augment.vline.view()) {
        if (v < -c || v > c) {
            return err(diag::error_at_span_list(
                span, CompactStr("cannot draw a vertical line at offset " + std::to_string(v) +
                                 " in a matrix with " + std::to_string(columns) + " columns")));
        }
    }
    return morla_utils::ok;
}

// One row per child, each the child alone.
std::vector<std::span<const Content>> column_of(const morla_utils::CowVec<Content>& children) {
    // The spans point at the children themselves, so the vector passed in must outlive the rows.
    // One child per row also gives all rows the same length, which resolve_table_cells depends on.
    std::vector<std::span<const Content>> rows;
    rows.reserve(children.size());
    for (const Content& child : children) rows.emplace_back(&child, 1);
    return rows;
}

}  // namespace

// Last step for matrices, vectors and cases. Both delimiters are made before the fence is built,
// and an error in either returns without pushing the fence. The body is moved in, so the fence
// owns the table.
diag::SourceResult<void> fence_with_delimiters(MathResolveContext& ctx, const StyleChain& styles,
                                               MathItem body, Delimiter open, Delimiter close, Span span) {
    MORLA_TRY_ASSIGN(std::optional<MathItem> open_item, fence_delimiter(ctx, open, span, styles));
    MORLA_TRY_ASSIGN(std::optional<MathItem> close_item, fence_delimiter(ctx, close, span, styles));
    push_item(ctx, MathItem(equation::math_style_from_chain(styles, std::nullopt, span), &styles,
                            std::unique_ptr<FencedPayload>(new FencedPayload{
                                std::move(open_item), std::move(close_item), std::move(body), false})));
    return morla_utils::ok;
}

// Settles everything that depends on the styles, turns the cells into one table item and fences
// it. The rows are borrowed from the element, not copied.
diag::SourceResult<void> resolve_mat(MathResolveContext& ctx, const Content& elem, const StyleChain& styles) {
    const auto& mat = elem.as<matrix::MatElem>();
    std::vector<std::span<const Content>> rows;
    rows.reserve(mat.rows.size());
    for (const auto& row : mat.rows) rows.push_back(row.as_span());
    // Taken from the first row, and 0 for a matrix without rows. It counts the cells as written,
    // not the sub-columns that alignment points add later.
    const std::size_t columns = rows.empty() ? 0 : rows.front().size();

    std::optional<matrix::Augment> augment = matrix::mat_augment(mat, styles);
    if (augment) {
        // Lengths in the line's stroke are fixed at the current font size here, before the augment
        // is moved into the table.
        if (augment->stroke)
            augment->stroke = text::deco::stroke_resolve_lengths(std::move(*augment->stroke),
                                                                 text::effective_font_size(styles));
        // Checked before any cell is resolved, so a bad offset is reported ahead of errors inside
        // the cells.
        MORLA_TRY(check_offsets(*augment, rows.size(), columns, elem.span()));
    }

    const std::uint8_t align =
        fixed_align(fnd::element::get_resolved<&matrix::MatElem::align>(mat, styles), styles);
    const auto [column_ratio, column_abs] =
        resolved_gap(fnd::element::get_resolved<&matrix::MatElem::column_gap>(mat, styles), styles);
    const auto [row_ratio, row_abs] =
        resolved_gap(fnd::element::get_resolved<&matrix::MatElem::row_gap>(mat, styles), styles);
    // The augment is given away in this call and must not be read afterwards. The gaps go in as
    // column ratio, column length, row ratio, row length, and the last word only completes the
    // line break warning.
    MORLA_TRY_ASSIGN(MathItem table,
                     resolve_table_cells(ctx, styles, rows, elem.span(), align, 2, std::move(augment),
                                         TableGaps{column_ratio, column_abs, row_ratio, row_abs}, "cells"));
    const matrix::DelimiterPair delim = fnd::element::get_resolved<&matrix::MatElem::delim>(mat, styles);
    return fence_with_delimiters(ctx, styles, std::move(table), delim.open, delim.close, elem.span());
}

// A vector is a table with one child per row. It takes the same path as a matrix, but has no
// augment lines to check.
diag::SourceResult<void> resolve_vec(MathResolveContext& ctx, const Content& elem, const StyleChain& styles) {
    const auto& vec = elem.as<matrix::VecElem>();
    const std::vector<std::span<const Content>> rows = column_of(vec.children);
    const std::uint8_t align =
        fixed_align(fnd::element::get_resolved<&matrix::VecElem::align>(vec, styles), styles);
    const auto [row_ratio, row_abs] =
        resolved_gap(fnd::element::get_resolved<&matrix::VecElem::gap>(vec, styles), styles);
    // Both column gaps are zero because there is just one column; the element's gap applies
    // between rows.
    MORLA_TRY_ASSIGN(MathItem table,
                     resolve_table_cells(ctx, styles, rows, elem.span(), align, 2, std::nullopt,
                                         TableGaps{0.0, 0.0, row_ratio, row_abs}, "elements"));
    const matrix::DelimiterPair delim = fnd::element::get_resolved<&matrix::VecElem::delim>(vec, styles);
    return fence_with_delimiters(ctx, styles, std::move(table), delim.open, delim.close, elem.span());
}

// Differs from a vector in its fixed settings: alignment 0, the left edge, and alternation 0 where
// matrices and vectors pass 2. The styles are therefore not asked for an alignment.
diag::SourceResult<void> resolve_cases(MathResolveContext& ctx, const Content& elem,
                                       const StyleChain& styles) {
    const auto& cases = elem.as<matrix::CasesElem>();
    const std::vector<std::span<const Content>> rows = column_of(cases.children);
    const auto [row_ratio, row_abs] =
        resolved_gap(fnd::element::get_resolved<&matrix::CasesElem::gap>(cases, styles), styles);
    MORLA_TRY_ASSIGN(MathItem table,
                     resolve_table_cells(ctx, styles, rows, elem.span(), 0, 0, std::nullopt,
                                         TableGaps{0.0, 0.0, row_ratio, row_abs}, "branches"));
    // The pair is read whole although one half goes unused; the reverse flag picks the half, and
    // the other side is passed as empty.
    const matrix::DelimiterPair delim = fnd::element::get_resolved<&matrix::CasesElem::delim>(cases, styles);
    // One side only: the opening delimiter on the left, or reversed the
    // closing one on the right.
    if (fnd::element::get_resolved<&matrix::CasesElem::reverse>(cases, styles))
        return fence_with_delimiters(ctx, styles, std::move(table), std::nullopt, delim.close, elem.span());
    return fence_with_delimiters(ctx, styles, std::move(table), delim.open, std::nullopt, elem.span());
}

}  // namespace morla_library::math::ir
