#pragma once
// Lines and alignment columns: a run with line breaks becomes rows of
// alignment cells; the cells of math tables are split the same way.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/math/ir/process.hpp"
#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

using Row = std::vector<MathItem>;

// The cells of one line (no line breaks inside): a cell is its single item
// or a group; the first binary or relation item of an odd cell gets
// `suppress_left_space`.
Row math_ir_multiline_process(std::span<MathItem> items, const StyleChain& styles);

// Yields one row per line of a processed run, the last after the last break.
class ItemGroups {
public:
    ItemGroups(ItemRun& items, const StyleChain& styles) noexcept : items_(items), styles_(styles) {}
    std::optional<Row> next();

private:
    ItemRun& items_;
    const StyleChain& styles_;
    std::size_t at_ = 0;
    bool done_ = false;
};
inline ItemGroups next_item_group(ItemRun& items, const StyleChain& styles) {
    return ItemGroups(items, styles);
}

// An empty group for the chain.
MathItem filler_cell(const StyleChain& styles);

// A processed run with line breaks as a `lines` item, every row padded to
// the widest; "too many cells in math" (at `span`) before padding more.
diag::SourceResult<MathItem> multiline_item(ProcessedRun run, const StyleChain& styles, Span span);

// The cells of a matrix, vector or cases as a `table` item; every row has at
// least as many cells as the first. The rows refer to the element's cells.
diag::SourceResult<MathItem> resolve_table_cells(MathResolveContext& ctx, const StyleChain& styles,
                                                 std::span<const std::span<const Content>> rows, Span span,
                                                 std::uint8_t align, std::uint8_t alternation,
                                                 std::optional<matrix::Augment> augment, TableGaps gaps,
                                                 std::string_view noun);

}  // namespace morla_library::math::ir
