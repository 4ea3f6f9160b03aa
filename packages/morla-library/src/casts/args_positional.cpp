// The casts of element types among positional, required and receiver
// parameters: directions, states and counters, sides, spacing, and the
// children of lists, tables, grids, stacks and outlines.

#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_internal.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/layout/stack.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/table.hpp"
namespace morla_library::foundations::args {

namespace {

using cast::AcceptedTypes;
using morla_utils::err;

AcceptedTypes one(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }

using internal::kRelKinds;

// The alignment value, if it holds one.
const layout::Alignment* alignment_in(const Value& v) noexcept { return layout::alignment_of_value(v); }

}  // namespace

// Conversion comes first, so a value that is no usable integer fails with that conversion's own
// message and the limit is tested just on a converted number. The message spells the limit out, so
// it has to change together with kMaxTrackCount.
HintedResult<std::int64_t> ColumnCountCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(std::int64_t n, cast::nonzero_int_from_value(std::move(v)));
    if (n > layout::kMaxTrackCount) return err(diag::hinted_from_str("number must be at most 65536"));
    return n;
}
// The test looks at the kind alone. An integer such as 70000 is admitted here and then refused by
// cast, so the user reads the limit message and not a type mismatch.
bool ColumnCountCast::admits(const Value& v) noexcept { return v.is(ValueKind::Int); }
AcceptedTypes ColumnCountCast::input() { return one(ty::kIntType); }

// The direction is copied out through the pointer and v is not moved from, so the error branch can
// still name the type it found.
HintedResult<layout::Dir> DirCast::cast(Value&& v) {
    if (const layout::Dir* d = layout::value_as_dir(v)) return *d;
    return err(cast::expected_found_type(ty::kDirectionType, v));
}
bool DirCast::admits(const Value& v) noexcept { return layout::value_as_dir(v) != nullptr; }
AcceptedTypes DirCast::input() { return one(ty::kDirectionType); }

// Both the conversion and its error come from state_from_value, while admits asks state_of_value.
// The two have to agree on which values hold a state, or an admitted value would fail in the cast.
HintedResult<StateCast::Output> StateCast::cast(Value&& v) {
    return introspection::state::state_from_value(std::move(v));
}
bool StateCast::admits(const Value& v) noexcept { return introspection::state::state_of_value(v) != nullptr; }
AcceptedTypes StateCast::input() { return one(ty::kStateType); }

HintedResult<CounterCast::Output> CounterCast::cast(Value&& v) {
    // The result is a copy of the counter inside v. As v stays whole, it can still be described
    // when it holds no counter.
    if (const introspection::counter::Counter* c = introspection::counter::counter_of_value(v)) return *c;
    return err(cast::expected_found_type(ty::kCounterType, v));
}
bool CounterCast::admits(const Value& v) noexcept {
    return introspection::counter::counter_of_value(v) != nullptr;
}
AcceptedTypes CounterCast::input() { return one(ty::kCounterType); }

// ---- children -------------------------------------------------------------------------

HintedResult<Content> ListItemCast::cast(Value&& v) { return elem_casts::list_item_from_value(std::move(v)); }
// Whatever can become content is admitted, not just list items, because list_item_from_value wraps
// other content in a new item.
bool ListItemCast::admits(const Value& v) noexcept { return cast::is_content_castable(v); }
AcceptedTypes ListItemCast::input() { return one(ty::kContentType); }

HintedResult<Content> EnumItemCast::cast(Value&& v) { return elem_casts::enum_item_from_value(std::move(v)); }
// An array is admitted by its kind. Its size is checked in enum_item_from_value, so an array of
// three entries passes here and fails in the cast with the message about two entries.
bool EnumItemCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Array) || cast::is_content_castable(v);
}
// The same two types are listed again in the error at the end of enum_item_from_value; a type
// added to one list belongs in the other too.
AcceptedTypes EnumItemCast::input() { return cast::accepted_types_of({&ty::kArrayType, &ty::kContentType}); }

HintedResult<Content> TermItemCast::cast(Value&& v) { return elem_casts::term_item_from_value(std::move(v)); }
// This is wider than what the cast takes: content that is not a term item is admitted here, and
// term_item_from_value then refuses it with a message of its own.
bool TermItemCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Array) || cast::is_content_castable(v);
}
AcceptedTypes TermItemCast::input() { return cast::accepted_types_of({&ty::kArrayType, &ty::kContentType}); }

HintedResult<Content> TableChildCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(model::table::TableChildEntry child, model::table::table_child_from_value(std::move(v)));
    // Just the element of the converted child is handed on. The move is spelled out because a
    // member of a local is not moved implicitly on return and would be copied.
    return std::move(child.elem);
}
AcceptedTypes TableChildCast::input() { return one(ty::kContentType); }

// The steps are those of TableChildCast, but what may stand inside a section is decided by
// table_section_child_from_value, so a rule for sections goes there.
HintedResult<Content> TableSectionChildCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(model::table::TableSectionChild child,
                     model::table::table_section_child_from_value(std::move(v)));
    return std::move(child.elem);
}
AcceptedTypes TableSectionChildCast::input() { return one(ty::kContentType); }

HintedResult<Content> GridChildCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(layout::grid::CellGridChild child, layout::grid::grid_child_from_value(std::move(v)));
    return std::move(child.elem);
}
AcceptedTypes GridChildCast::input() { return one(ty::kContentType); }

// A section takes its children through grid_item_from_value and not through grid_child_from_value,
// which keeps the two sets of accepted children apart.
HintedResult<Content> GridSectionChildCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(layout::grid::CellGridItem item, layout::grid::grid_item_from_value(std::move(v)));
    return std::move(item.elem);
}
AcceptedTypes GridSectionChildCast::input() { return one(ty::kContentType); }

HintedResult<Content> TableCellCast::cast(Value&& v) {
    // The check has to stand before the conversion, which moves v away; the error still needs the
    // value to name its type.
    if (!cast::is_content_castable(v)) return err(cast::expected_found_type(ty::kContentType, v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    // A value that already is a cell is returned unchanged, so it does not end up as the body of a
    // second cell. Other content gets a new cell around it.
    if (c.is<model::table::TableCell>()) return c;
    return model::table::table_family_records().new_cell(std::move(c));
}
bool TableCellCast::admits(const Value& v) noexcept { return cast::is_content_castable(v); }
AcceptedTypes TableCellCast::input() { return one(ty::kContentType); }

HintedResult<Content> TableContentCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(model::table::TableElem fields, model::table::table_from_value(std::move(v)));
    // table_from_value gives back the fields of a table, so the result is content built here from
    // those fields, not the content that was passed in.
    return content::content_new(std::move(fields));
}
AcceptedTypes TableContentCast::input() { return one(ty::kContentType); }

HintedResult<Content> OutlineEntryCast::cast(Value&& v) {
    return model::outline::outline_entry_from_value(std::move(v));
}
AcceptedTypes OutlineEntryCast::input() { return one(ty::kContentType); }

// The question is just whether the value holds an alignment, not which one it is.
bool SideCast::admits(const Value& v) noexcept { return alignment_in(v) != nullptr; }
AcceptedTypes SideCast::input() { return one(ty::kAlignmentType); }

HintedResult<SpacingCast::Output> SpacingCast::cast(Value&& v) {
    return layout::spacing_from_value(std::move(v));
}
HintedResult<StackChildCast::Output> StackChildCast::cast(Value&& v) {
    return layout::stack_child_from_value(std::move(v));
}
// Spacing is admitted through SpacingCast, so a kind added there is accepted here as well. The
// list in input below is written out by hand and has to follow.
bool StackChildCast::admits(const Value& v) noexcept {
    return SpacingCast::admits(v) || cast::is_content_castable(v);
}
AcceptedTypes StackChildCast::input() {
    return cast::accepted_types_of({&ty::kRelativeType, &ty::kFractionType, &ty::kContentType});
}

bool SpacingCast::admits(const Value& v) noexcept {
    // The mask has one bit per kind, so a single test covers the whole kRelKinds group and
    // fractions. In input that group appears under the one name of the relative type.
    return v.in_mask(kRelKinds | kind_bit(ValueKind::Fraction));
}
AcceptedTypes SpacingCast::input() {
    return cast::accepted_types_of({&ty::kRelativeType, &ty::kFractionType});
}
// ---- the named instances ---------------------------------------------------------------

SourceResult<layout::Dir> cast_self_arg_direction(Args& args) {
    // The receiver is read like an ordinary positional parameter under the name self, and DirCast
    // does the conversion.
    return expect_positional<DirCast>(args, "self");
}

}  // namespace morla_library::foundations::args
