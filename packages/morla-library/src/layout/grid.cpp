// The grid elements, their line casts, and the conversion of values into
// grid and table children.
#include "morla_library/layout/grid.hpp"

#include "layout/grid_elems.hpp"
#include "morla_library/foundations/dynamic.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/model/table.hpp"

MORLA_DEFINE_ELEMENT(morla_library::layout::grid::GridElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::grid::GridCell)
MORLA_DEFINE_ELEMENT(morla_library::layout::grid::GridHeader)
MORLA_DEFINE_ELEMENT(morla_library::layout::grid::GridFooter)
MORLA_DEFINE_ELEMENT(morla_library::layout::grid::GridHLine)
MORLA_DEFINE_ELEMENT(morla_library::layout::grid::GridVLine)

namespace morla_library::layout::grid {

using foundations::ValueKind;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

namespace {

diag::HintedString expected_alignment(std::string_view names, const Alignment& a) {
    return diag::HintedString(diag::concat(
        {"expected ", names, ", found ", foundations::dynamic::DynamicTraits<Alignment>::repr(a).view()}));
}

}  // namespace

// ---- line casts -------------------------------------------------------------------------

diag::HintedResult<OuterVAlignment> HLinePositionCast::cast(Value&& v) {
    const Alignment* a = alignment_of_value(v);
    if (!a) return err(cast::expected_found_type(ty::kAlignmentType, v));
    if (a->shape() == Alignment::Shape::V) {
        if (a->y() == VAlignment::Top) return OuterVAlignment::Top;
        if (a->y() == VAlignment::Bottom) return OuterVAlignment::Bottom;
    }
    return err(expected_alignment("`top` or `bottom`", *a));
}

cast::AcceptedTypes HLinePositionCast::input() { return cast::AcceptedTypes::of_type(ty::kAlignmentType); }

diag::HintedResult<OuterHAlignment> VLinePositionCast::cast(Value&& v) {
    const Alignment* a = alignment_of_value(v);
    if (!a) return err(cast::expected_found_type(ty::kAlignmentType, v));
    if (a->shape() == Alignment::Shape::H) {
        switch (*a->x()) {
            case HAlignment::Start:
                return OuterHAlignment::Start;
            case HAlignment::Left:
                return OuterHAlignment::Left;
            case HAlignment::Right:
                return OuterHAlignment::Right;
            case HAlignment::End:
                return OuterHAlignment::End;
            case HAlignment::Center:
                break;
        }
    }
    return err(expected_alignment("`start`, `left`, `right`, or `end`", *a));
}

cast::AcceptedTypes VLinePositionCast::input() { return cast::AcceptedTypes::of_type(ty::kAlignmentType); }

diag::HintedResult<OptionalPositiveIntCast::Output> OptionalPositiveIntCast::cast(Value&& v) {
    if (v.is_none()) return Output();
    if (!v.is(ValueKind::Int)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(std::int64_t n, cast::nonzero_int_from_value(std::move(v)));
    return Output(static_cast<std::uint64_t>(n));
}

cast::AcceptedTypes OptionalPositiveIntCast::input() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kNoneType});
}

diag::HintedResult<LineStrokeCast::Output> LineStrokeCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(std::optional<visualize::Stroke> s, optional_stroke_from_value(std::move(v)));
    if (!s) return Output();
    return Output(SharedStroke(std::move(*s)));
}

cast::AcceptedTypes LineStrokeCast::input() { return StrokeSidesCast::input(); }

cast::AcceptedTypes PositiveLevelCast::input() { return cast::AcceptedTypes::of_type(ty::kIntType); }

// ---- the grid family ----------------------------------------------------------------

PerCell<InsetSides> GridFamily::default_inset() {
    static const PerCell<InsetSides> inset = PerCell<InsetSides>::of_value(InsetSides{});
    return inset;
}

PerCell<StrokeSides> GridFamily::default_stroke() {
    static const PerCell<StrokeSides> stroke = PerCell<StrokeSides>::of_value(StrokeSides{});
    return stroke;
}

const void* GridFamily::elem_capability(foundations::content::CapabilityId id) noexcept {
    return foundations::content::marker_capability<foundations::content::Taggable>(id);
}

const GridFamilyRecords& grid_family_records() { return family_records_of<GridFamily>(); }

// ---- conversions ------------------------------------------------------------------------

namespace {

diag::HintedString misplaced(std::string_view twin, std::string_view what, std::string_view own,
                             std::string_view role) {
    diag::HintedString e(diag::concat({"cannot use `", twin, ".", what, "` as a ", own, " ", role}));
    e.push_hint(diag::concat({"use `", own, ".", what, "` instead"}));
    return e;
}

}  // namespace

diag::HintedResult<CellGridChild> child_from_content(const GridFamilyRecords& own,
                                                     const GridFamilyRecords& twin, Content c) {
    const ElementRecord* e = &c.elem();
    if (e == own.header) return CellGridChild{GridChildKind::Header, std::move(c)};
    if (e == own.footer) return CellGridChild{GridChildKind::Footer, std::move(c)};
    if (e == twin.header) return err(misplaced(twin.name, "header", own.name, "header"));
    if (e == twin.footer) return err(misplaced(twin.name, "footer", own.name, "footer"));
    return item_from_content(own, twin, std::move(c));
}

diag::HintedResult<CellGridItem> item_from_content(const GridFamilyRecords& own,
                                                   const GridFamilyRecords& twin, Content c) {
    const ElementRecord* e = &c.elem();
    for (const GridFamilyRecords* f : {&own, &twin}) {
        if (e == f->header) {
            return err(diag::HintedString(
                diag::concat({"cannot place a ", f->name, " header within another header or footer"})));
        }
        if (e == f->footer) {
            return err(diag::HintedString(
                diag::concat({"cannot place a ", f->name, " footer within another footer or header"})));
        }
    }
    if (e == own.hline) return CellGridItem{GridChildKind::HLine, std::move(c)};
    if (e == own.vline) return CellGridItem{GridChildKind::VLine, std::move(c)};
    if (e == own.cell) return CellGridItem{GridChildKind::Cell, std::move(c)};
    if (e == twin.cell) return err(misplaced(twin.name, "cell", own.name, "cell"));
    if (e == twin.hline) return err(misplaced(twin.name, "hline", own.name, "line"));
    if (e == twin.vline) return err(misplaced(twin.name, "vline", own.name, "line"));
    return CellGridItem{GridChildKind::Cell, own.new_cell(std::move(c))};
}

diag::HintedResult<CellGridChild> grid_child_from_content(Content c) {
    return child_from_content(grid_family_records(), model::table::table_family_records(), std::move(c));
}

diag::HintedResult<CellGridItem> grid_item_from_content(Content c) {
    return item_from_content(grid_family_records(), model::table::table_family_records(), std::move(c));
}

diag::HintedResult<CellGridChild> grid_child_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return grid_child_from_content(std::move(c));
}

diag::HintedResult<CellGridItem> grid_item_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return grid_item_from_content(std::move(c));
}

diag::HintedResult<Content> grid_cell_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    if (c.is<GridCell>()) return c;
    return new_cell_of<GridFamily>(std::move(c));
}

diag::HintedResult<Content> GridChildCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(CellGridChild child, grid_child_from_value(std::move(v)));
    return std::move(child.elem);
}

cast::AcceptedTypes GridChildCast::input() { return cast::AcceptedTypes::of_type(ty::kContentType); }

diag::HintedResult<Content> GridItemCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(CellGridItem item, grid_item_from_value(std::move(v)));
    return std::move(item.elem);
}

cast::AcceptedTypes GridItemCast::input() { return cast::AcceptedTypes::of_type(ty::kContentType); }

}  // namespace morla_library::layout::grid

namespace morla_library::foundations::field_value {

Value FieldValue<layout::grid::OuterVAlignment>::into_value(layout::grid::OuterVAlignment a) {
    using layout::VAlignment;
    return value_from_dynamic(layout::Alignment::vertical(
        a == layout::grid::OuterVAlignment::Top ? VAlignment::Top : VAlignment::Bottom));
}

Value FieldValue<layout::grid::OuterHAlignment>::into_value(layout::grid::OuterHAlignment a) {
    using layout::HAlignment;
    static constexpr HAlignment kAligns[] = {HAlignment::Start, HAlignment::Left, HAlignment::Right,
                                             HAlignment::End};
    return value_from_dynamic(layout::Alignment::horizontal(kAligns[static_cast<std::uint8_t>(a)]));
}

}  // namespace morla_library::foundations::field_value
