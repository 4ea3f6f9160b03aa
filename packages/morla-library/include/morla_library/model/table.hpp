#pragma once
// The table and its children: `table`, `table.cell`, `table.header`,
// `table.footer`, `table.hline` and `table.vline` — the grid's twin family
// (layout/grid.hpp) with a cell inset of 5pt and a stroke on every side by
// default, and the conversion of values into table children.
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/grid.hpp"

namespace morla_library::model::table {

using foundations::Str;
using foundations::Value;
using foundations::content::Content;
using layout::grid::GridFamilyRecords;
namespace el = foundations::element;
namespace lg = layout::grid;

// A table cell's role: set by the PDF module's `header-cell` and
// `data-cell`, else settled when the table is resolved into its cell grid
// (header cells with their header's level, for columns).
enum class TableCellKind : std::uint8_t { Header, Footer, Data };
enum class TableHeaderScope : std::uint8_t { Both, Column, Row };
struct TableCellRole {
    TableCellKind kind = TableCellKind::Data;
    std::uint32_t level = 1;                            // headers only
    TableHeaderScope scope = TableHeaderScope::Column;  // headers only
    friend bool operator==(const TableCellRole&, const TableCellRole&) = default;
};

struct TableFamily {
    static constexpr std::string_view kName = "table";
    static constexpr el::ElementInfo kElemInfo{.name = "table",
                                               .title = "Table",
                                               .docs = "A table of items.",
                                               .source_path = "model/table",
                                               .type_name = "TableElem"};
    static constexpr el::ElementInfo kCellInfo{
        .name = "cell",
        .title = "Table Cell",
        .docs = "A cell in the table. Use it to override the table's styling or to position one cell.",
        .source_path = "model/table",
        .type_name = "TableCell"};
    static constexpr el::ElementInfo kHeaderInfo{.name = "header",
                                                 .title = "Table Header",
                                                 .docs = "A repeatable table header.",
                                                 .source_path = "model/table",
                                                 .type_name = "TableHeader"};
    static constexpr el::ElementInfo kFooterInfo{.name = "footer",
                                                 .title = "Table Footer",
                                                 .docs = "A repeatable table footer.",
                                                 .source_path = "model/table",
                                                 .type_name = "TableFooter"};
    static constexpr el::ElementInfo kHLineInfo{.name = "hline",
                                                .title = "Table Horizontal Line",
                                                .docs = "A horizontal line in the table.",
                                                .source_path = "model/table",
                                                .type_name = "TableHLine"};
    static constexpr el::ElementInfo kVLineInfo{.name = "vline",
                                                .title = "Table Vertical Line",
                                                .docs = "A vertical line in the table.",
                                                .source_path = "model/table",
                                                .type_name = "TableVLine"};
    using ChildCast = foundations::args::TableChildCast;
    using ItemCast = foundations::args::TableSectionChildCast;
    using CellRole = std::optional<TableCellRole>;
    // Unset, none, or the summary that `table-summary` attached.
    using Summary = std::optional<std::optional<Str>>;
    static constexpr bool kCellHasRole = true;

    // 5pt on every side.
    static lg::PerCell<lg::InsetSides> default_inset();
    // One shared stroke with every part unset on every side.
    static lg::PerCell<lg::StrokeSides> default_stroke();
    // Locatable, taggable, and what a figure holding it counts as.
    static const void* elem_capability(foundations::content::CapabilityId id) noexcept;
    // The term "table".
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang, std::string_view region);
};

using TableElem = lg::GridLikeElem<TableFamily>;
using TableCell = lg::CellElem<TableFamily>;
using TableHeader = lg::HeaderElem<TableFamily>;
using TableFooter = lg::FooterElem<TableFamily>;
using TableHLine = lg::HLineElem<TableFamily>;
using TableVLine = lg::VLineElem<TableFamily>;

// A stored child of a table, and of a table header or footer.
using TableChildEntry = lg::CellGridChild;
using TableSectionChild = lg::CellGridItem;

const GridFamilyRecords& table_family_records();

// None, a symbol, a string or content, made content, then converted; other
// values fail with the content cast error.
diag::HintedResult<TableChildEntry> table_child_from_value(Value v);
diag::HintedResult<TableSectionChild> table_section_child_from_value(Value v);
// A table header or footer as such; a grid header or footer is refused with
// a hint; anything else is a section child.
diag::HintedResult<TableChildEntry> table_child_from_content(Content c);
// Table lines and cells as they are; any header or footer and the grid's
// lines and cells are refused; other content becomes a new cell's body.
diag::HintedResult<TableSectionChild> table_section_child_from_content(Content c);

// The fields of a table given as content; other content fails with
// "expected table", other values with the content cast error.
diag::HintedResult<TableElem> table_from_value(Value v);

// The table's preparation for layout: resolves its children into its cell
// grid and stores it in the table (copied first when shared); on failure
// the table is left as it was.
diag::SourceResult<void> prepare_table(Content& table, engine::Engine& engine,
                                       const foundations::styles::StyleChain& styles);

// The cell-grid resolution's error for a cell whose position does not fit.
diag::HintedString cell_position_too_large();

// `pdf.table-summary(summary: .., table)`: the table's fields in a new
// content (without the table's label and location) whose summary is the
// given string, or none when `summary` was not given. Bound only with the
// tagged-table feature of the library.
extern const foundations::native::NativeFuncRecord kTableSummary;

}  // namespace morla_library::model::table

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::table::TableCellRole> {
    static Value into_value(const model::table::TableCellRole& r) {
        using model::table::TableCellKind;
        return Value::from_str(r.kind == TableCellKind::Header   ? "header"
                               : r.kind == TableCellKind::Footer ? "footer"
                                                                 : "data");
    }
    static void hash(const model::table::TableCellRole& r, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(r.kind));
        h.write_u32(r.level);
        h.write_u8(static_cast<std::uint8_t>(r.scope));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::model::table::TableElem)
MORLA_DECLARE_ELEMENT(morla_library::model::table::TableCell)
MORLA_DECLARE_ELEMENT(morla_library::model::table::TableHeader)
MORLA_DECLARE_ELEMENT(morla_library::model::table::TableFooter)
MORLA_DECLARE_ELEMENT(morla_library::model::table::TableHLine)
MORLA_DECLARE_ELEMENT(morla_library::model::table::TableVLine)
