// The table elements and the conversion of values into table children.
#include "morla_library/model/table.hpp"

#include "layout/grid_elems.hpp"
#include "morla_library/casts.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/translations.hpp"

// Converts script values into tables, table children and section children, supplies the defaults
// and capabilities of tables, and defines a function that attaches a summary to a table. A value
// is first checked, then turned into content, and the content is sorted by routines shared with
// grids, which receive the records of both families. The summary function uses the same kind of
// conversion for its argument and returns the changed table.
MORLA_DEFINE_ELEMENT(morla_library::model::table::TableElem)
MORLA_DEFINE_ELEMENT(morla_library::model::table::TableCell)
MORLA_DEFINE_ELEMENT(morla_library::model::table::TableHeader)
MORLA_DEFINE_ELEMENT(morla_library::model::table::TableFooter)
MORLA_DEFINE_ELEMENT(morla_library::model::table::TableHLine)
MORLA_DEFINE_ELEMENT(morla_library::model::table::TableVLine)

namespace morla_library::model::table {

using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

lg::PerCell<lg::InsetSides> TableFamily::default_inset() {
    // An inset of 5pt on each side, built on the first call; callers receive copies of it.
    static const lg::PerCell<lg::InsetSides> inset = lg::PerCell<lg::InsetSides>::of_value(
        lg::InsetSides::splat(layout::Rel::from_length(layout::Length::from_abs(layout::Abs::pt(5.0)))));
    return inset;
}

lg::PerCell<lg::StrokeSides> TableFamily::default_stroke() {
    // One default-constructed stroke is shared by the sides, so a table has lines unless a setting
    // removes them.
    static const lg::PerCell<lg::StrokeSides> stroke = lg::PerCell<lg::StrokeSides>::of_value(
        lg::StrokeSides::splat(layout::SharedStrokeSide(layout::SharedStroke(visualize::Stroke{}))));
    return stroke;
}

const void* TableFamily::elem_capability(foundations::content::CapabilityId id) noexcept {
    namespace c = foundations::content;
    static const c::Synthesizable kSynthesizable{&prepare_table};
    if (id == &c::Synthesizable::kTag) return &kSynthesizable;
    // The figure marker is what lets reference_realize suggest a figure when somebody refers to a
    // table directly.
    return c::marker_capability<c::Locatable, c::Taggable, c::FigureBodyKind>(id);
}

std::optional<morla_utils::CompactStr> TableFamily::local_name(std::string_view lang,
                                                               std::string_view region) {
    return text::local_name_term(lang, region, "table");
}

const GridFamilyRecords& table_family_records() { return lg::family_records_of<TableFamily>(); }

diag::HintedResult<TableChildEntry> table_child_from_content(Content c) {
    // The table's own records go first and the grid's second. The order tells the shared routine
    // which family the child is being added to.
    return lg::child_from_content(table_family_records(), lg::grid_family_records(), std::move(c));
}

diag::HintedResult<TableSectionChild> table_section_child_from_content(Content c) {
    return lg::item_from_content(table_family_records(), lg::grid_family_records(), std::move(c));
}

diag::HintedResult<TableChildEntry> table_child_from_value(Value v) {
    // Checked before the conversion because the error describes the value, which the next step
    // moves away.
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return table_child_from_content(std::move(c));
}

diag::HintedResult<TableSectionChild> table_section_child_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return table_section_child_from_content(std::move(c));
}

diag::HintedResult<TableElem> table_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    // The content itself must be a table. One that is wrapped in other content, such as a
    // sequence, is refused.
    if (!c.is<TableElem>()) return err(diag::HintedString("expected table"));
    return c.as<TableElem>();
}

diag::HintedString cell_position_too_large() { return diag::HintedString("cell position too large"); }

// ---- the table summary ----------------------------------------------------------------

namespace {

namespace args = foundations::args;
namespace native = foundations::native;

diag::SourceResult<Value> table_summary_call(engine::Engine&, const foundations::context::Context&,
                                             args::Args& a) {
    // The named argument is taken first, then the table, and finish comes last so that it sees
    // just the arguments neither of them used.
    MORLA_TRY_ASSIGN(std::optional<Str> summary, args::take_named<args::StrCast>(a, "summary"));
    MORLA_TRY_ASSIGN(Content table, args::expect_positional<args::TableContentCast>(a, "table"));
    MORLA_TRY(a.finish());
    // Assigned even when no summary was passed, so calling the function without one replaces a
    // summary that the table already had.
    table.as_mut<TableElem>().summary = TableFamily::Summary(std::move(summary));
    return Value::from_content(std::move(table));
}

// The names and casts must match what table_summary_call reads, since this list merely describes
// the parameters and does not fetch them.
std::vector<native::ParamInfo> table_summary_params() {
    return {native::param_named("summary", args::StrCast::input(), "The summary of the table.", nullptr,
                                "table_summary::summary"),
            native::param_positional("table", args::TableContentCast::input(), "The table.",
                                     "table_summary::table")};
}

}  // namespace

// Ties the call to its description. The parameter list is given as a function, so it is built when
// asked for and not at program start.
const native::NativeFuncRecord kTableSummary = {
    .call = &table_summary_call,
    .name = "table-summary",
    .title = "Table Summary",
    .docs =
        "A summary of the purpose and structure of a complex table.\n\n"
        "The summary reaches assistive technology such as screen readers in PDF export only. It "
        "should help a reader find their way through the table rather than repeat its contents.\n\n"
        "This interface is temporary and tied to an accessibility feature flag.\n\n"
        "```example\n"
        "#figure(\n"
        "  pdf.table-summary(\n"
        "    summary: \"The number of items sold per month.\",\n"
        "    table(columns: 2, [Month], [Sold], [May], [12]),\n"
        "  ),\n"
        "  caption: [Sales],\n"
        ")\n"
        "```",
    .source_path = "model/table",
    .qualified_name = "table_summary",
    .params = &table_summary_params,
    .returns = &native::returns_content,
};

}  // namespace morla_library::model::table

// The names of TableHeaderScope, as settings spell them.
namespace morla_library::foundations::enums {
namespace {
constexpr EnumEntry kTableHeaderScope[] = {
    {"both", "The header cell refers to both the row and the column."},
    {"column", "The header cell refers to the column."},
    {"row", "The header cell refers to the row."},
};
}  // namespace
// Names are matched to enumerators by position, so the table above must keep this order: "column"
// is entry 1 and Column has the value 1. Reordering the enum stops the build here instead of
// silently swapping names.
static_assert(static_cast<int>(model::table::TableHeaderScope::Both) == 0 &&
              static_cast<int>(model::table::TableHeaderScope::Column) == 1 &&
              static_cast<int>(model::table::TableHeaderScope::Row) == 2);
template <>
std::span<const EnumEntry> enum_entries<model::table::TableHeaderScope>() noexcept {
    return kTableHeaderScope;
}
}  // namespace morla_library::foundations::enums
