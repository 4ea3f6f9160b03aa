#pragma once
// The grid and its children: `grid`, `grid.cell`, `grid.header`,
// `grid.footer`, `grid.hline` and `grid.vline`, and the conversion of the
// values given as children into them.
//
// Tables (model/table.hpp) are a twin family with the same fields and casts
// but their own element records, so rules on one never reach the other.
// Both are instances of the templates below over a family: the family gives
// the records' texts, the defaults that differ, and the casts of children.
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/shared_field.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/grid/cell_grid.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::layout::grid {

using foundations::Str;
using foundations::content::Content;
using foundations::content::ElementRecord;
namespace el = foundations::element;
namespace ar = foundations::args;

// ---- children ------------------------------------------------------------------------

// What a child of a grid or table is. Headers and footers hold only lines
// and cells (their items).
enum class GridChildKind : std::uint8_t { Header, Footer, HLine, VLine, Cell };

// A converted child: its kind and its element, which keeps its span.
struct CellGridChild {
    GridChildKind kind;
    Content elem;
};
// A child of a header or footer: a line or a cell.
using CellGridItem = CellGridChild;

struct GridFamilyRecords;

// The children of a grid, table, header or footer as stored: the elements in
// argument order (each element's type tells its kind). Content given as a
// cell stays as it is until the grid is prepared: there it becomes a cell,
// and it is seen as one everywhere else (its value, equality), so that a
// long table does not hold every cell twice (as given and resolved).
struct GridChildren {
    using value_type = Content;
    morla_utils::CowVec<Content> items;
    // The family whose cells the plain items become; none: no item is plain.
    const GridFamilyRecords* family = nullptr;

    void push_back(Content c) { items.push_back(std::move(c)); }
    std::size_t size() const noexcept { return items.size(); }
    const Content* begin() const noexcept { return items.begin(); }
    const Content* end() const noexcept { return items.end(); }
};

// ---- line positions -------------------------------------------------------------------

// Where a line lies with respect to its row (above or below) or column
// (before or after, following the text direction).
using layout::OuterHAlignment;
using layout::OuterVAlignment;

// One stroke with every part unset, shared by all lines of one element type
// that take the default.
template <class E>
SharedStroke default_line_stroke() {
    static const SharedStroke stroke{visualize::Stroke{}};
    return stroke;
}

// ---- one-word fields --------------------------------------------------------------

// A settable field of one word, unset held as a value the field never takes
// (Unset::value(), told by Unset::is), not beside it: a grid keeps a
// prepared copy of every cell, and these four fields are set in each.
template <class T, class Unset>
class WordField {
public:
    WordField() noexcept = default;
    WordField(std::nullopt_t) noexcept {}
    WordField(T v) : v_(v) {
        if (Unset::is(v_)) morla_utils::panic("a cell's position or span too large to tell from unset");
    }
    WordField(const std::optional<T>& o) : WordField() {
        if (o) *this = WordField(*o);
    }

    bool has_value() const noexcept { return !Unset::is(v_); }
    explicit operator bool() const noexcept { return has_value(); }
    const T& operator*() const noexcept { return v_; }
    const T* operator->() const noexcept { return &v_; }
    template <class U>
    T value_or(U&& fallback) const {
        return has_value() ? v_ : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() noexcept { v_ = Unset::value(); }
    operator std::optional<T>() const { return has_value() ? std::optional<T>(v_) : std::nullopt; }

    friend bool operator==(const WordField& a, const WordField& b) noexcept { return a.v_ == b.v_; }
    friend bool operator==(const WordField& a, const std::optional<T>& b) noexcept {
        return a.has_value() ? b && *b == a.v_ : !b;
    }

private:
    T v_ = Unset::value();
};

// A cell's column or row: one below auto, which no integer of the language
// reaches either.
struct UnsetIndex {
    static constexpr std::uint64_t kRaw = ~std::uint64_t{0} - 1;
    static Smart<std::uint64_t> value() noexcept { return Smart<std::uint64_t>::custom(kRaw); }
    static bool is(const Smart<std::uint64_t>& v) noexcept { return v.is_custom() && v.get() == kRaw; }
};
// A cell's span, which is positive.
struct UnsetSpan {
    static constexpr std::int64_t value() noexcept { return 0; }
    static constexpr bool is(std::int64_t v) noexcept { return v == 0; }
};
using IndexField = WordField<Smart<std::uint64_t>, UnsetIndex>;
using SpanField = WordField<std::int64_t, UnsetSpan>;
static_assert(sizeof(IndexField) == 8 && sizeof(SpanField) == 8);

}  // namespace morla_library::layout::grid

// Fields of one word are settable fields like optional ones.
template <class T, class Unset>
struct morla_library::foundations::element::optional_inner<morla_library::layout::grid::WordField<T, Unset>> {
    using type = T;
};

namespace morla_library::layout::grid {

// ---- the element templates ----------------------------------------------------------
//
// A family F provides:
//   kElemInfo, kCellInfo, kHeaderInfo, kFooterInfo, kHLineInfo, kVLineInfo
//   ChildCast, ItemCast        the casts of the element's and a section's children
//   default_inset(), default_stroke()   the element's per-cell defaults
//   elem_capability(id)        the element's capabilities
//   CellRole, kCellHasRole      the table cell's tagging role (an empty type
//                               for grids)
//   Summary                     the table's summary (an empty type for grids)

template <class F>
struct GridLikeElem {
    std::optional<TrackSizings> columns;
    std::optional<TrackSizings> rows;
    std::optional<TrackSizings> column_gutter;
    std::optional<TrackSizings> row_gutter;
    std::optional<PerCell<InsetSides>> inset;
    std::optional<PerCell<SmartAlign>> align;
    std::optional<PerCell<OptionalPaint>> fill;
    std::optional<PerCell<StrokeSides>> stroke;
    GridChildren children;
    [[no_unique_address]] typename F::Summary summary;  // internal
    // Internal: the resolved cell grid, once the element was prepared for
    // layout; whether preparing it gave its own cells their resolved look
    // (then they are the grid's cells, and preparing again changes nothing).
    morla_utils::Arc<CellGrid> grid;
    bool cells_resolved = false;

    static constexpr el::ElementInfo kInfo = F::kElemInfo;
    static constexpr auto kFields = std::tuple{
        el::Settable<&GridLikeElem::columns, ar::TrackSizingsCast, [] { return TrackSizings(); }>{
            "columns",
            "The column sizes: a list of track sizes, or an integer for that many `auto` columns."},
        el::Settable<&GridLikeElem::rows, ar::TrackSizingsCast, [] { return TrackSizings(); }>{
            "rows", "The row sizes; if there are more cells than fit the rows, the last row size repeats."},
        el::External<ar::TrackSizingsCast>{"gutter",
                                           "The gaps between rows and columns: a shorthand for both."},
        el::Settable<&GridLikeElem::column_gutter, ar::TrackSizingsCast, [] { return TrackSizings(); }>{
            "column-gutter", "The gaps between columns; the last one repeats."},
        el::Settable<&GridLikeElem::row_gutter, ar::TrackSizingsCast, [] { return TrackSizings(); }>{
            "row-gutter", "The gaps between rows; the last one repeats."},
        el::Settable<&GridLikeElem::inset, ar::PerCellCast<ar::RelSidesCast>,
                     [] { return F::default_inset(); },
                     [](PerCell<InsetSides> inner, const PerCell<InsetSides>& outer) {
                         return fold_per_cell(std::move(inner), outer);
                     }>{"inset",
                        "How much to pad the cells' content: one value, an array by column, or a function of "
                        "the column and row."},
        el::Settable<&GridLikeElem::align, ar::PerCellCast<ar::SmartAlignmentCast>,
                     [] { return PerCell<SmartAlign>::of_value(SmartAlign::auto_()); }>{
            "align", "How to align the cells' content: one value, an array by column, or a function."},
        el::Settable<&GridLikeElem::fill, ar::PerCellCast<ar::OptionalPaintCast>,
                     [] { return PerCell<OptionalPaint>::of_value(OptionalPaint()); }>{
            "fill", "How to fill the cells: one value, an array by column, or a function."},
        el::Settable<&GridLikeElem::stroke, ar::PerCellCast<ar::StrokeSidesCast>,
                     [] { return F::default_stroke(); },
                     [](PerCell<StrokeSides> inner, const PerCell<StrokeSides>& outer) {
                         return fold_per_cell(std::move(inner), outer);
                     }>{"stroke", "How to stroke the cells: one value, an array by column, or a function."},
        el::Required<&GridLikeElem::children, typename F::ChildCast>{
            "children", "The contents of the cells, with any headers, footers and lines.", true, true},
    };

    // The family's translated name, when it has one (tables do, grids do not).
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang,
                                                             std::string_view region) requires
        requires(std::string_view a) {
        F::local_name(a, a);
    }
    { return F::local_name(lang, region); }

    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    // `cell`, `hline`, `vline`, `header`, `footer`.
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id) { return F::elem_capability(id); }
    void hash_internal(morla_utils::Hasher& h) const;
};

template <class F>
struct CellElem {
    Content body = Content::empty();
    IndexField x;
    IndexField y;
    SpanField colspan;
    SpanField rowspan;
    // Boxed: every position of a grid gets its own resolved copy of its
    // cell, and these take most of a cell's room; copies share them.
    std::optional<foundations::Shared<Smart<InsetSides>>> inset;
    std::optional<SmartAlign> align;
    std::optional<foundations::Shared<Smart<OptionalPaint>>> fill;
    std::optional<foundations::Shared<StrokeSides>> stroke;
    std::optional<Smart<bool>> breakable;
    [[no_unique_address]] typename F::CellRole kind;  // internal (tables)
    bool is_repeated = false;                         // internal

    static constexpr el::ElementInfo kInfo = F::kCellInfo;
    static constexpr auto kFields = std::tuple{
        el::Required<&CellElem::body, ar::ContentCast>{"body", "The cell's body."},
        el::Settable<&CellElem::x, ar::SmartNonNegativeIntCast, [] { return Smart<std::uint64_t>::auto_(); }>{
            "x", "The cell's column (zero-based)."},
        el::Settable<&CellElem::y, ar::SmartNonNegativeIntCast, [] { return Smart<std::uint64_t>::auto_(); }>{
            "y", "The cell's row (zero-based)."},
        el::Settable<&CellElem::colspan, ar::PositiveIntCast, [] { return std::int64_t{1}; }>{
            "colspan", "The number of columns the cell spans."},
        el::Settable<&CellElem::rowspan, ar::PositiveIntCast, [] { return std::int64_t{1}; }>{
            "rowspan", "The number of rows the cell spans."},
        el::Settable<&CellElem::inset, ar::SmartRelSidesCast, [] { return Smart<InsetSides>::auto_(); }>{
            "inset", "The cell's inset override."},
        el::Settable<&CellElem::align, ar::SmartAlignmentCast, [] { return SmartAlign::auto_(); }>{
            "align", "The cell's alignment override."},
        el::Settable<&CellElem::fill, ar::SmartOptionalPaintCast,
                     [] { return Smart<OptionalPaint>::auto_(); }>{"fill", "The cell's fill override."},
        el::Settable<&CellElem::stroke, ar::StrokeSidesCast, [] { return StrokeSides(); },
                     foundations::kSharedFold<&fold_stroke_sides>>{"stroke", "The cell's stroke override."},
        el::Settable<&CellElem::breakable, ar::SmartBoolCast, [] { return Smart<bool>::auto_(); }>{
            "breakable", "Whether rows spanned by this cell can be placed in different pages."},
    };

    // The set fields, then always the internal ones (unset role, not
    // repeated).
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
    void hash_internal(morla_utils::Hasher& h) const;
};

template <class F>
struct HeaderElem {
    std::optional<bool> repeat;
    std::optional<std::uint32_t> level;
    GridChildren children;

    static constexpr el::ElementInfo kInfo = F::kHeaderInfo;
    static constexpr auto kFields = std::tuple{
        el::Settable<&HeaderElem::repeat, ar::BoolCast, [] { return true; }>{
            "repeat", "Whether this header should be repeated across pages."},
        el::Settable<&HeaderElem::level, ar::PositiveLevelCast, [] { return std::uint32_t{1}; }>{
            "level", "The level of the header; headers of ascending levels repeat together."},
        el::Required<&HeaderElem::children, typename F::ItemCast>{
            "children", "The cells and lines in the header.", true, true},
    };
    // The named fields, then every positional argument as an item, all
    // errors reported.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

template <class F>
struct FooterElem {
    std::optional<bool> repeat;
    GridChildren children;

    static constexpr el::ElementInfo kInfo = F::kFooterInfo;
    static constexpr auto kFields = std::tuple{
        el::Settable<&FooterElem::repeat, ar::BoolCast, [] { return true; }>{
            "repeat", "Whether this footer should be repeated across pages."},
        el::Required<&FooterElem::children, typename F::ItemCast>{
            "children", "The cells and lines in the footer.", true, true},
    };
    // The named fields, then every positional argument as an item, all
    // errors reported.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

template <class F>
struct HLineElem {
    std::optional<Smart<std::uint64_t>> y;
    std::optional<std::uint64_t> start;
    std::optional<std::optional<std::uint64_t>> end;
    std::optional<std::optional<SharedStroke>> stroke;
    std::optional<OuterVAlignment> position;

    static constexpr el::ElementInfo kInfo = F::kHLineInfo;
    static constexpr auto kFields = std::tuple{
        el::Settable<&HLineElem::y, ar::SmartNonNegativeIntCast,
                     [] { return Smart<std::uint64_t>::auto_(); }>{
            "y", "The row above which the line is placed (zero-based)."},
        el::Settable<&HLineElem::start, ar::NonNegativeIntCast, [] { return std::uint64_t{0}; }>{
            "start", "The column at which the line starts (zero-based, inclusive)."},
        el::Settable<&HLineElem::end, ar::OptionalPositiveIntCast,
                     [] { return std::optional<std::uint64_t>(); }>{
            "end", "The column before which the line ends (zero-based, exclusive); none for the last one."},
        el::Settable<&HLineElem::stroke, ar::OptionalSharedStrokeCast,
                     [] { return std::optional<SharedStroke>(default_line_stroke<HLineElem>()); },
                     [](std::optional<SharedStroke> inner, const std::optional<SharedStroke>& outer) {
                         return fold_shared_stroke(std::move(inner), outer);
                     }>{"stroke", "The line's stroke; none removes the lines along its range."},
        el::Settable<&HLineElem::position, ar::OuterVAlignmentCast, [] { return OuterVAlignment::Top; }>{
            "position", "Whether the line lies above (top) or below (bottom) its row."},
    };
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

template <class F>
struct VLineElem {
    std::optional<Smart<std::uint64_t>> x;
    std::optional<std::uint64_t> start;
    std::optional<std::optional<std::uint64_t>> end;
    std::optional<std::optional<SharedStroke>> stroke;
    std::optional<OuterHAlignment> position;

    static constexpr el::ElementInfo kInfo = F::kVLineInfo;
    static constexpr auto kFields = std::tuple{
        el::Settable<&VLineElem::x, ar::SmartNonNegativeIntCast,
                     [] { return Smart<std::uint64_t>::auto_(); }>{
            "x", "The column before which the line is placed (zero-based)."},
        el::Settable<&VLineElem::start, ar::NonNegativeIntCast, [] { return std::uint64_t{0}; }>{
            "start", "The row at which the line starts (zero-based, inclusive)."},
        el::Settable<&VLineElem::end, ar::OptionalPositiveIntCast,
                     [] { return std::optional<std::uint64_t>(); }>{
            "end", "The row on top of which the line ends (zero-based, exclusive); none for the last one."},
        el::Settable<&VLineElem::stroke, ar::OptionalSharedStrokeCast,
                     [] { return std::optional<SharedStroke>(default_line_stroke<VLineElem>()); },
                     [](std::optional<SharedStroke> inner, const std::optional<SharedStroke>& outer) {
                         return fold_shared_stroke(std::move(inner), outer);
                     }>{"stroke", "The line's stroke; none removes the lines along its range."},
        el::Settable<&VLineElem::position, ar::OuterHAlignmentCast, [] { return OuterHAlignment::Start; }>{
            "position", "Whether the line lies before (start) or after (end) its column."},
    };
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

// ---- the grid family ----------------------------------------------------------------

struct NoCellRole {
    friend bool operator==(NoCellRole, NoCellRole) noexcept { return true; }
};
struct NoSummary {
    friend bool operator==(NoSummary, NoSummary) noexcept { return true; }
};

struct GridFamily {
    static constexpr std::string_view kName = "grid";
    static constexpr el::ElementInfo kElemInfo{.name = "grid",
                                               .title = "Grid",
                                               .docs = "Arranges content in a grid.",
                                               .source_path = "layout/grid",
                                               .type_name = "GridElem"};
    static constexpr el::ElementInfo kCellInfo{
        .name = "cell",
        .title = "Grid Cell",
        .docs = "A cell in the grid. Use it to override the grid's styling or to position one cell.",
        .source_path = "layout/grid",
        .type_name = "GridCell"};
    static constexpr el::ElementInfo kHeaderInfo{.name = "header",
                                                 .title = "Grid Header",
                                                 .docs = "A repeatable grid header.",
                                                 .source_path = "layout/grid",
                                                 .type_name = "GridHeader"};
    static constexpr el::ElementInfo kFooterInfo{.name = "footer",
                                                 .title = "Grid Footer",
                                                 .docs = "A repeatable grid footer.",
                                                 .source_path = "layout/grid",
                                                 .type_name = "GridFooter"};
    static constexpr el::ElementInfo kHLineInfo{.name = "hline",
                                                .title = "Grid Horizontal Line",
                                                .docs = "A horizontal line in the grid.",
                                                .source_path = "layout/grid",
                                                .type_name = "GridHLine"};
    static constexpr el::ElementInfo kVLineInfo{.name = "vline",
                                                .title = "Grid Vertical Line",
                                                .docs = "A vertical line in the grid.",
                                                .source_path = "layout/grid",
                                                .type_name = "GridVLine"};
    using ChildCast = ar::GridChildCast;
    using ItemCast = ar::GridSectionChildCast;
    using CellRole = NoCellRole;
    using Summary = NoSummary;
    static constexpr bool kCellHasRole = false;

    // No side.
    static PerCell<InsetSides> default_inset();
    static PerCell<StrokeSides> default_stroke();
    static const void* elem_capability(foundations::content::CapabilityId id) noexcept;
};

using GridElem = GridLikeElem<GridFamily>;
using GridCell = CellElem<GridFamily>;
using GridHeader = HeaderElem<GridFamily>;
using GridFooter = FooterElem<GridFamily>;
using GridHLine = HLineElem<GridFamily>;
using GridVLine = VLineElem<GridFamily>;

// ---- conversions ------------------------------------------------------------------------

// The element records of one family, to tell twins apart.
struct GridFamilyRecords {
    std::string_view name;  // "grid", "table"
    const ElementRecord* header;
    const ElementRecord* footer;
    const ElementRecord* cell;
    const ElementRecord* hline;
    const ElementRecord* vline;
    Content (*new_cell)(Content body);  // a cell with that body, every other field unset
};
const GridFamilyRecords& grid_family_records();

// A child of a family's element: its own header or footer, else an item.
// The twin family's header and footer are refused with a hint.
diag::HintedResult<CellGridChild> child_from_content(const GridFamilyRecords& own,
                                                     const GridFamilyRecords& twin, Content c);
// An item of a family's header or footer: its own lines and cells; any
// header or footer, and the twin's lines and cells, are refused; any other
// content is a cell's body, kept as it is (see GridChildren).
diag::HintedResult<CellGridItem> item_from_content(const GridFamilyRecords& own,
                                                   const GridFamilyRecords& twin, Content c);

// None, a symbol, a string or content, made content, then converted; other
// values fail with the content cast error.
diag::HintedResult<CellGridChild> grid_child_from_value(Value v);
diag::HintedResult<CellGridItem> grid_item_from_value(Value v);
diag::HintedResult<CellGridChild> grid_child_from_content(Content c);
diag::HintedResult<CellGridItem> grid_item_from_content(Content c);

// The item as a cell when it is plain content given as one, else itself.
Content child_as_written(const GridChildren& c, const Content& item);
// The items with the plain ones made cells, as they were given.
morla_utils::CowVec<Content> children_as_written(const GridChildren& c);
// Item by item equal, a plain item and a cell of it with no field set alike.
bool children_equal(const GridChildren& a, const GridChildren& b);

// Content that is a grid cell is used as it is; other content becomes the
// body of a new cell; other values fail with the content cast error.
diag::HintedResult<Content> grid_cell_from_value(Value v);

}  // namespace morla_library::layout::grid

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<layout::grid::GridChildren> {
    static Value into_value(const layout::grid::GridChildren& c) {
        return elem_casts::grid_children_to_array(layout::grid::children_as_written(c));
    }
    static bool equals(const layout::grid::GridChildren& a, const layout::grid::GridChildren& b) {
        return layout::grid::children_equal(a, b);
    }
    static void hash(const layout::grid::GridChildren& c, morla_utils::Hasher& h) { field_hash(c.items, h); }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::layout::grid::GridElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::grid::GridCell)
MORLA_DECLARE_ELEMENT(morla_library::layout::grid::GridHeader)
MORLA_DECLARE_ELEMENT(morla_library::layout::grid::GridFooter)
MORLA_DECLARE_ELEMENT(morla_library::layout::grid::GridHLine)
MORLA_DECLARE_ELEMENT(morla_library::layout::grid::GridVLine)
