// The grid elements, their line casts, and the conversion of values into
// grid and table children.
#include "morla_library/layout/grid.hpp"

#include "layout/grid_elems.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/grid/resolve.hpp"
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

// ---- the grid family ----------------------------------------------------------------

PerCell<InsetSides> GridFamily::default_inset() {
    // Built at the first call and kept for the program's life; later calls return a copy of the
    // same value.
    static const PerCell<InsetSides> inset = PerCell<InsetSides>::of_value(InsetSides{});
    return inset;
}

PerCell<StrokeSides> GridFamily::default_stroke() {
    static const PerCell<StrokeSides> stroke = PerCell<StrokeSides>::of_value(StrokeSides{});
    return stroke;
}

const void* GridFamily::elem_capability(foundations::content::CapabilityId id) noexcept {
    namespace c = foundations::content;
    // Static because its address is handed out and must outlive the call.
    static const c::Synthesizable kSynthesizable{&prepare_grid};
    // Capabilities are told apart by the address of their tag, not by a value.
    if (id == &c::Synthesizable::kTag) return &kSynthesizable;
    return c::marker_capability<c::Taggable>(id);
}

const GridFamilyRecords& grid_family_records() { return family_records_of<GridFamily>(); }

// ---- conversions ------------------------------------------------------------------------

namespace {

diag::HintedString misplaced(std::string_view twin, std::string_view what, std::string_view own,
                             std::string_view role) {
    // With twin `table`, own `grid`, what `hline` and role `line` this reads "cannot use
    // `table.hline` as a grid line", and the hint says to use `grid.hline`.
    diag::HintedString e(diag::concat({"cannot use `", twin, ".", what, "` as a ", own, " ", role}));
    e.push_hint(diag::concat({"use `", own, ".", what, "` instead"}));
    return e;
}

}  // namespace

diag::HintedResult<CellGridChild> child_from_content(const GridFamilyRecords& own,
                                                     const GridFamilyRecords& twin, Content c) {
    // Elements are recognised by the address of their record. The pointer is taken first because
    // `c` is moved away in the returns below.
    const ElementRecord* e = &c.elem();
    if (e == own.header) return CellGridChild{GridChildKind::Header, std::move(c)};
    if (e == own.footer) return CellGridChild{GridChildKind::Footer, std::move(c)};
    if (e == twin.header) return err(misplaced(twin.name, "header", own.name, "header"));
    if (e == twin.footer) return err(misplaced(twin.name, "footer", own.name, "footer"));
    // Headers and footers of both families have returned by now, so the nesting errors in
    // `item_from_content` can't arise on this path. They appear when that function is called
    // directly, for content that may not hold a section.
    return item_from_content(own, twin, std::move(c));
}

diag::HintedResult<CellGridItem> item_from_content(const GridFamilyRecords& own,
                                                   const GridFamilyRecords& twin, Content c) {
    const ElementRecord* e = &c.elem();
    // Both families are tested, so a header or footer of the twin gets the nesting error too,
    // rather than advice to swap it for the own family's, which would be refused here as well.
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
    // Any other content is accepted as a cell but left unwrapped. `child_as_written` makes the
    // real cell element when one is needed.
    return CellGridItem{GridChildKind::Cell, std::move(c)};
}

namespace {

// Only the five records of the given family count, so a cell of the twin family is plain here.
bool is_plain(const GridFamilyRecords& f, const Content& c) noexcept {
    const ElementRecord* e = &c.elem();
    return e != f.cell && e != f.hline && e != f.vline && e != f.header && e != f.footer;
}

}  // namespace

Content child_as_written(const GridChildren& c, const Content& item) {
    // Without a family there is no cell constructor to call, so the item comes back as it is.
    return c.family && is_plain(*c.family, item) ? c.family->new_cell(item) : item;
}

morla_utils::CowVec<Content> children_as_written(const GridChildren& c) {
    if (!c.family) return c.items;
    // Looks for the first child that needs wrapping. If there is none, the list is returned
    // without building a new one. For cell, text, hline the scan stops at index 1, and the rebuild
    // gives cell, cell around the text, hline.
    std::size_t i = 0;
    while (i < c.items.size() && !is_plain(*c.family, c.items[i])) ++i;
    if (i == c.items.size()) return c.items;
    morla_utils::CowVec<Content> out;
    out.reserve(c.items.size());
    // Starts again from the first child; those that are not plain pass through `child_as_written`
    // unchanged.
    for (const Content& item : c.items) out.push_back(child_as_written(c, item));
    return out;
}

bool children_equal(const GridChildren& a, const GridChildren& b) {
    // Must come first, since the loop indexes both lists by the size of `a`.
    if (a.items.size() != b.items.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const Content& x = a.items[i];
        const Content& y = b.items[i];
        // Children of the same element are compared directly, which saves building cells. If the
        // elements differ, each side is wrapped by its own list's family first, so a bare text
        // equals a cell that holds the same text and has its other fields at their defaults.
        if (&x.elem() == &y.elem()) {
            if (!foundations::content::content_equals(x, y)) return false;
        } else if (!foundations::content::content_equals(child_as_written(a, x), child_as_written(b, y))) {
            return false;
        }
    }
    return true;
}

diag::HintedResult<CellGridChild> grid_child_from_content(Content c) {
    // The first argument is the family whose children are accepted, the second the one whose
    // elements are refused with a hint; swapping them would reverse both.
    return child_from_content(grid_family_records(), model::table::table_family_records(), std::move(c));
}

diag::HintedResult<CellGridItem> grid_item_from_content(Content c) {
    return item_from_content(grid_family_records(), model::table::table_family_records(), std::move(c));
}

diag::HintedResult<CellGridChild> grid_child_from_value(Value v) {
    // The type is checked before the conversion, so a value that can't become content is reported
    // with the expected and the found type.
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return grid_child_from_content(std::move(c));
}

diag::HintedResult<CellGridItem> grid_item_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    // The value is moved from here on; the type error above still needed it whole.
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return grid_item_from_content(std::move(c));
}

diag::HintedResult<Content> grid_cell_from_value(Value v) {
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    // An existing grid cell is kept with all its fields. Everything else becomes the body of a new
    // cell, even a line or a header, because this path does not go through
    // `grid_item_from_content` and its errors.
    if (c.is<GridCell>()) return c;
    return new_cell_of<GridFamily>(std::move(c));
}

// ---- lines for the cell grid -----------------------------------------------------------

}  // namespace morla_library::layout::grid
