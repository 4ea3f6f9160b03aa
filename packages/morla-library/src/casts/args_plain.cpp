// The members of named parameters of plain types: numbers, text settings,
// paragraph settings, alignments and sizes, and the element-specific ones.
#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_internal.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/raw.hpp"

namespace morla_library::foundations::args {

namespace {

using cast::AcceptedTypes;
using layout::Alignment;
using layout::HAlignment;
using layout::VAlignment;
using morla_utils::err;

// Wraps one type record for the casts below that accept a single type.
AcceptedTypes one(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }

using internal::kRelKinds;

// Accepts an alignment on either axis or both; the casts that need one axis check that themselves.
bool is_alignment(const Value& v) noexcept { return layout::alignment_of_value(v) != nullptr; }

// "expected {names}, found {alignment}".
HintedString expected_alignment(std::string_view names, const Alignment& a) {
    // Unlike a message about one component, this shows the whole alignment as written. The view
    // points into a temporary string that lives until the end of this statement, so concat has to
    // stay in the same expression.
    return HintedString(
        diag::concat({"expected ", names, ", found ", dynamic::DynamicTraits<Alignment>::repr(a).view()}));
}

}  // namespace

// ---- numbers -------------------------------------------------------------------------

HintedResult<std::uint32_t> AlternatesCast::cast(Value&& v) {
    // The value is passed on unchecked; admits below serves callers that want to ask first, and
    // plays no part in this conversion.
    return cast::alternates_from_value(std::move(v));
}
bool AlternatesCast::admits(const Value& v) noexcept { return v.is(ValueKind::Bool) || v.is(ValueKind::Int); }
AcceptedTypes AlternatesCast::input() { return cast::accepted_types_of({&ty::kBoolType, &ty::kIntType}); }

// Type values are admitted together with functions, though input() names the function type alone.
// Array items are not examined here.
bool ListMarkerCast::admits(const Value& v) noexcept {
    return cast::is_content_castable(v) ||
           v.in_mask(kind_bit(ValueKind::Array) | kind_bit(ValueKind::Func) | kind_bit(ValueKind::Type));
}
AcceptedTypes ListMarkerCast::input() {
    return cast::accepted_types_of({&ty::kContentType, &ty::kArrayType, &ty::kFuncType});
}

// ---- text settings ----------------------------------------------------------------------

HintedResult<cast::TopEdge> TopEdgeCast::cast(Value&& v) { return cast::top_edge_from_value(std::move(v)); }
// A length or the name of a top edge metric. The names have their own test in cast, whereas
// BottomEdgeCast uses the general enum test.
bool TopEdgeCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Length) || cast::top_edge_metric_admits(v);
}
AcceptedTypes TopEdgeCast::input() {
    return detail::accepted_then(enums::enum_accepted<cast::TopEdgeMetric>(), ty::kLengthType);
}

HintedResult<enums::BottomEdge> BottomEdgeCast::cast(Value&& v) {
    return enums::bottom_edge_from_value(std::move(v));
}
// A length or one of the BottomEdgeMetric names; input() builds its list from the same enum, so a
// new metric shows up in both.
bool BottomEdgeCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Length) || enums::enum_admits<enums::BottomEdgeMetric>(v);
}
AcceptedTypes BottomEdgeCast::input() {
    return detail::accepted_then(enums::enum_accepted<enums::BottomEdgeMetric>(), ty::kLengthType);
}

HintedResult<TextDirCast::Output> TextDirCast::cast(Value&& v) {
    return layout::text_dir_from_value(std::move(v));
}
// Any direction value is admitted, whichever way it runs; a narrower choice is up to
// text_dir_from_value.
bool TextDirCast::admits(const Value& v) noexcept {
    return v.is_auto() || layout::value_as_dir(v) != nullptr;
}
AcceptedTypes TextDirCast::input() { return cast::accepted_types_of({&ty::kDirectionType, &ty::kAutoType}); }

HintedResult<text::lang::Lang> LangCast::cast(Value&& v) { return text::lang::lang_from_value(std::move(v)); }
// Accepts what StrCast accepts and does not look at the text, so a string that is no language code
// is left to lang_from_value.
bool LangCast::admits(const Value& v) noexcept { return StrCast::admits(v); }
AcceptedTypes LangCast::input() { return one(ty::kStrType); }

// Both forms are admitted by their outer kind; the tags and numbers inside are not looked at.
bool FontFeaturesCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Array) || v.is(ValueKind::Dict);
}
AcceptedTypes FontFeaturesCast::input() { return cast::accepted_types_of({&ty::kArrayType, &ty::kDictType}); }

bool FontVariationsCast::admits(const Value& v) noexcept { return v.is(ValueKind::Dict); }
AcceptedTypes FontVariationsCast::input() { return one(ty::kDictType); }

// Checks kinds and no ranges: an integer of any size is admitted here.
bool StylisticSetCast::admits(const Value& v) noexcept {
    return v.is_none() || v.is(ValueKind::Int) || v.is(ValueKind::Array);
}
AcceptedTypes StylisticSetCast::input() {
    return cast::accepted_types_of({&ty::kNoneType, &ty::kIntType, &ty::kArrayType});
}

bool CostsCast::admits(const Value& v) noexcept { return v.is(ValueKind::Dict); }
AcceptedTypes CostsCast::input() { return one(ty::kDictType); }

// ---- paragraph settings -----------------------------------------------------------------

HintedResult<model::par::FirstLineIndent> FirstLineIndentCast::cast(Value&& v) {
    return model::par::first_line_indent_from_value(std::move(v));
}
// Either a bare length or a dictionary; the dictionary's keys are left to
// first_line_indent_from_value.
bool FirstLineIndentCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Length) || v.is(ValueKind::Dict);
}
AcceptedTypes FirstLineIndentCast::input() {
    return cast::accepted_types_of({&ty::kLengthType, &ty::kDictType});
}

HintedResult<model::par::JustificationLimits> JustificationLimitsCast::cast(Value&& v) {
    return model::par::justification_limits_from_value(std::move(v));
}
bool JustificationLimitsCast::admits(const Value& v) noexcept { return v.is(ValueKind::Dict); }
AcceptedTypes JustificationLimitsCast::input() { return one(ty::kDictType); }

// ---- alignments ---------------------------------------------------------------------------

HintedResult<HAlignment> HAlignmentCast::cast(Value&& v) {
    // Null when the value is no alignment. Otherwise it points at the alignment in v, which
    // therefore must not be moved from before the return.
    const Alignment* a = layout::alignment_of_value(v);
    if (!a) return err(cast::expected_found_type(ty::kAlignmentType, v));
    // The alignment has to be horizontal and nothing more: `left` passes, `top` and `left + top`
    // do not. This check is also what makes the unguarded dereference of x() below valid.
    if (a->shape() != Alignment::Shape::H) {
        return err(expected_alignment("`start`, `left`, `center`, `right`, or `end`", *a));
    }
    return *a->x();
}
bool HAlignmentCast::admits(const Value& v) noexcept { return is_alignment(v); }
AcceptedTypes HAlignmentCast::input() { return one(ty::kAlignmentType); }

HintedResult<layout::OuterHAlignment> OuterHAlignmentCast::cast(Value&& v) {
    using layout::OuterHAlignment;
    const Alignment* a = layout::alignment_of_value(v);
    if (!a) return err(cast::expected_found_type(ty::kAlignmentType, v));
    if (a->shape() == Alignment::Shape::H) {
        // Maps each side to its counterpart in the narrower enum. With no default label, a
        // compiler can warn when HAlignment gains a value that is not handled.
        switch (*a->x()) {
            case HAlignment::Start:
                return OuterHAlignment::Start;
            case HAlignment::Left:
                return OuterHAlignment::Left;
            case HAlignment::Right:
                return OuterHAlignment::Right;
            case HAlignment::End:
                return OuterHAlignment::End;
            // Centre is horizontal but not an outer side, so it leaves the switch and shares the
            // error below with alignments of another shape.
            case HAlignment::Center:
                break;
        }
    }
    return err(expected_alignment("`start`, `left`, `right`, or `end`", *a));
}
bool OuterHAlignmentCast::admits(const Value& v) noexcept { return is_alignment(v); }
AcceptedTypes OuterHAlignmentCast::input() { return one(ty::kAlignmentType); }

HintedResult<layout::OuterVAlignment> OuterVAlignmentCast::cast(Value&& v) {
    using layout::OuterVAlignment;
    const Alignment* a = layout::alignment_of_value(v);
    if (!a) return err(cast::expected_found_type(ty::kAlignmentType, v));
    if (a->shape() == Alignment::Shape::V) {
        // y() is optional, and comparing an empty one with a value gives false, so no dereference
        // is needed. Horizon matches neither line and falls through to the error.
        if (a->y() == VAlignment::Top) return OuterVAlignment::Top;
        if (a->y() == VAlignment::Bottom) return OuterVAlignment::Bottom;
    }
    return err(expected_alignment("`top` or `bottom`", *a));
}
// Says yes to any alignment, so `horizon` or `left` is admitted here and refused by cast.
bool OuterVAlignmentCast::admits(const Value& v) noexcept { return is_alignment(v); }
AcceptedTypes OuterVAlignmentCast::input() { return one(ty::kAlignmentType); }

// ---- sizes -----------------------------------------------------------------------------------

HintedResult<layout::Sizing> SizingCast::cast(Value&& v) { return layout::sizing_from_value(std::move(v)); }
// One mask covers auto, fractions and the group of kinds in kRelKinds, which input() presents as
// the single relative type.
bool SizingCast::admits(const Value& v) noexcept {
    return v.in_mask(kRelKinds | kind_bit(ValueKind::Auto) | kind_bit(ValueKind::Fraction));
}
AcceptedTypes SizingCast::input() {
    return cast::accepted_types_of({&ty::kAutoType, &ty::kRelativeType, &ty::kFractionType});
}

HintedResult<layout::TrackSizings> TrackSizingsCast::cast(Value&& v) {
    return layout::track_sizings_from_value(std::move(v));
}
// Extends SizingCast with integers and arrays. Array items are not checked, so an array with an
// unsuitable item is admitted and left to track_sizings_from_value.
bool TrackSizingsCast::admits(const Value& v) noexcept {
    return SizingCast::admits(v) || v.is(ValueKind::Int) || v.is(ValueKind::Array);
}
// The list is written out in full and not derived from SizingCast::input(), while admits does
// follow SizingCast. A kind added to single sizes has to be added here by hand.
AcceptedTypes TrackSizingsCast::input() {
    return cast::accepted_types_of(
        {&ty::kAutoType, &ty::kRelativeType, &ty::kFractionType, &ty::kIntType, &ty::kArrayType});
}

HintedResult<BaselinePosCast::Output> BaselinePosCast::cast(Value&& v) {
    return layout::baseline_pos_from_value(std::move(v));
}
// Alignments need the helper because they are found through alignment_of_value; the other choices
// are visible from the value's kind. Either axis is admitted.
bool BaselinePosCast::admits(const Value& v) noexcept {
    return v.is_auto() || is_alignment(v) || v.in_mask(kRelKinds) || v.is(ValueKind::Dict);
}
AcceptedTypes BaselinePosCast::input() {
    return cast::accepted_types_of({&ty::kAlignmentType, &ty::kAutoType, &ty::kRelativeType, &ty::kDictType});
}

HintedResult<math::matrix::DelimiterPair> DelimiterPairCast::cast(Value&& v) {
    return math::matrix::delimiter_pair_from_value(std::move(v));
}
// None is a valid value in its own right here, not a missing argument. The contents of an array or
// string are not examined.
bool DelimiterPairCast::admits(const Value& v) noexcept {
    return v.in_mask(kind_bit(ValueKind::Array) | kind_bit(ValueKind::None) | kind_bit(ValueKind::Symbol) |
                     kind_bit(ValueKind::Str));
}
AcceptedTypes DelimiterPairCast::input() {
    return cast::accepted_types_of({&ty::kArrayType, &ty::kNoneType, &ty::kSymbolType, &ty::kStrType});
}

// ---- element-specific parameters --------------------------------------------------------

HintedResult<model::link::LinkTarget> LinkTargetCast::cast(Value&& v) {
    // There is no kind check in front, so errors for unsuitable values are those of
    // link_target_from_value.
    return model::link::link_target_from_value(std::move(v));
}
AcceptedTypes LinkTargetCast::input() {
    return cast::accepted_types_of({&ty::kStrType, &ty::kDictType, &ty::kLocationType, &ty::kLabelType});
}

HintedResult<text::RawTextValue> RawTextCast::cast(Value&& v) {
    // The text is read by StrCast, so raw text accepts exactly what a string parameter does and
    // fails with the same error; the string is then moved into the raw text value without further
    // processing here.
    MORLA_TRY_ASSIGN(Str s, StrCast::cast(std::move(v)));
    return text::RawTextValue(std::move(s));
}
AcceptedTypes RawTextCast::input() { return one(ty::kStrType); }

}  // namespace morla_library::foundations::args
