// Lines and alignment cells of processed runs, and the cells of math tables.
#include "morla_library/math/ir/lines.hpp"

#include <algorithm>

#include "morla_library/math/ir/style.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::ir {

using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// One item is returned as it is and keeps its own properties. None or several are wrapped in a
// group made from the given styles with a detached span, so an empty cell is still a real item.
MathItem cell_of(std::vector<MathItem> items, const StyleChain& styles) {
    if (items.size() == 1) return std::move(items.front());
    return group_item(std::move(items), equation::math_style_from_chain(styles, std::nullopt, Span()),
                      &styles);
}

diag::DiagnosticList too_many_cells(Span span) {
    return diag::error_at_span_list(span, CompactStr("too many cells in math"));
}

}  // namespace

// An empty group, used to pad short rows to the common width.
MathItem filler_cell(const StyleChain& styles) { return cell_of({}, styles); }

// Cuts one line at its alignment points: k points give k + 1 cells, so an empty line still yields
// a row with one empty cell. The items are moved out of the span. The caller must have split at or
// dropped the line breaks, since one found here panics.
Row math_ir_multiline_process(std::span<MathItem> items, const StyleChain& styles) {
    std::vector<std::vector<MathItem>> cells(1);
    // Set from an alignment point until the first item after it that is not passed over; the first
    // cell is therefore left alone.
    bool deciding = false;
    for (MathItem& item : items) {
        if (item.is(MathItemVariant::Linebreak)) morla_utils::panic("a line break inside one line of math");
        if (item.is(MathItemVariant::AlignPoint)) {
            cells.emplace_back();
            deciding = true;
            continue;
        }
        if (deciding && !passed_over(item)) {
            deciding = false;
            const auto c = item.props().class_;
            // The cell after an odd-numbered point has an even count here. In a &= b the point
            // makes the count 2, so the equals sign loses its left space; after a second point the
            // count is 3 and nothing is suppressed.
            if (cells.size() % 2 == 0 && item.is_component() &&
                (c == MathClass::Binary || c == MathClass::Relation))
                item.props().suppress_left_space = true;
        }
        cells.back().push_back(std::move(item));
    }
    Row row;
    row.reserve(cells.size());
    for (auto& cell : cells) row.push_back(cell_of(std::move(cell), styles));
    return row;
}

// Yields one row per call, consuming the items up to the next line break, so n breaks give n + 1
// rows.
std::optional<Row> ItemGroups::next() {
    if (done_) return std::nullopt;
    std::size_t end = at_;
    while (end < items_.size() && !items_[end].is(MathItemVariant::Linebreak)) ++end;
    Row row = math_ir_multiline_process(std::span<MathItem>(items_.data() + at_, end - at_), styles_);
    // The end needs a flag of its own. After a trailing break at_ equals the item count while one
    // empty row is still due, so the position alone cannot tell that state from being finished.
    if (end == items_.size()) {
        done_ = true;
    } else {
        at_ = end + 1;
    }
    return row;
}

diag::SourceResult<MathItem> multiline_item(ProcessedRun run, const StyleChain& styles, Span span) {
    std::vector<Row> rows;
    rows.reserve(run.linebreak_count + 1);
    ItemGroups groups = next_item_group(run.items, styles);
    std::size_t width = 0;
    while (std::optional<Row> row = groups.next()) {
        width = std::max(width, row->size());
        rows.push_back(std::move(*row));
    }
    // Dividing the limit avoids overflow in rows times width, and the zero test guards the
    // division. With a limit of 10 and a width of 3, three rows pass and four are refused. The
    // check comes before the padding, so an oversized grid is never filled.
    if (width != 0 && rows.size() > kMathCellLimit / width) return err(too_many_cells(span));
    for (Row& row : rows)
        while (row.size() < width) row.push_back(filler_cell(styles));
    return MathItem(equation::math_style_from_chain(styles, std::nullopt, Span()), &styles,
                    LinesPayload{std::move(rows), false});
}

diag::SourceResult<MathItem> resolve_table_cells(MathResolveContext& ctx, const StyleChain& styles,
                                                 std::span<const std::span<const Content>> rows, Span span,
                                                 std::uint8_t align, std::uint8_t alternation,
                                                 std::optional<matrix::Augment> augment, TableGaps gaps,
                                                 std::string_view noun) {
    // The table item is given the address of this chain, so it takes the reference from the arenas
    // and not the parameter.
    const StyleChain& stable = ctx.arenas.store_chain(styles);
    const StyleChain& cell_styles = chain_style_pair(
        ctx.arenas, styles, equation::equation_style_props(styles), equation::cramped_property(true));
    std::vector<std::vector<std::vector<MathItem>>> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<std::vector<MathItem>> out_row;
        out_row.reserve(row.size());
        for (const Content& content : row) {
            // The shared item list serves as a stack: what lies above the mark belongs to this
            // cell, and the caller's items below it stay untouched.
            const std::size_t mark = ctx.items.size();
            MORLA_TRY(resolve_dispatch(ctx, content, cell_styles));
            // Line breaks are dropped here, which is what lets the split below run without
            // panicking; the run still records that there was one.
            ProcessedRun run =
                process_items(std::span<MathItem>(ctx.items.data() + mark, ctx.items.size() - mark), true);
            // Only now may the slots go, as process_items has moved their contents into the run.
            ctx.items.erase(ctx.items.begin() + static_cast<std::ptrdiff_t>(mark), ctx.items.end());
            std::vector<MathItem> parts;
            if (run.has_alignment) {
                // Alignment points split one cell into several parts, which become sub-columns of
                // its column.
                parts = math_ir_multiline_process(std::span<MathItem>(run.items.data(), run.items.size()),
                                                  cell_styles);
            } else {
                std::vector<MathItem> items;
                items.reserve(run.items.size());
                for (MathItem& item : run.items) items.push_back(std::move(item));
                parts.push_back(cell_of(std::move(items), cell_styles));
            }
            out_row.push_back(std::move(parts));
            if (run.has_linebreak) {
                std::string message = "linebreaks are ignored in ";
                message += noun;
                diag::warn_with_hints(ctx.engine, content.span(),
                                      diag::push_new_string(diag::hinted_from_str(message),
                                                            "use commas instead to separate each line"));
            }
        }
        cells.push_back(std::move(out_row));
    }
    // The loops below index every row with this count, so no row may be shorter than the first.
    const std::size_t columns = cells.empty() ? 0 : cells.front().size();
    std::size_t total = 0;
    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t c = 0; c < columns; ++c) {
        for (const auto& row : cells) widths[c] = std::max(widths[c], row[c].size());
        total += widths[c];
        // Each column is checked by itself, then the sum. With a limit of 10, two rows and widths
        // 3 and 3, each column passes (10 / 3 = 3), but the total of 6 allows one row only, and
        // the table is refused.
        if (widths[c] != 0 && cells.size() > kMathCellLimit / widths[c]) return err(too_many_cells(span));
    }
    if (total != 0 && cells.size() > kMathCellLimit / total) return err(too_many_cells(span));
    // Pads each cell to the parts of its column: beside a cell of three parts, a cell of one part
    // gets two fillers.
    for (auto& row : cells)
        for (std::size_t c = 0; c < columns; ++c)
            while (row[c].size() < widths[c]) row[c].push_back(filler_cell(cell_styles));
    auto payload = std::make_unique<TablePayload>();
    payload->augment = std::move(augment);
    payload->cells = std::move(cells);
    payload->gaps = gaps;
    payload->align = align;
    payload->alternation = alternation;
    return MathItem(equation::math_style_from_chain(stable, std::nullopt, span), &stable, std::move(payload));
}

}  // namespace morla_library::math::ir
