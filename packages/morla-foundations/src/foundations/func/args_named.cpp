// The members of named parameters that accept auto, of resources and of
// none-accepting parameters, for the runtime's own types (those of element
// types are in casts/).
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_internal.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/cast_func.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::args {

namespace {

using cast::AcceptedTypes;
using morla_utils::err;

// Shorthand for the input() members below that accept a single type. Members with several types
// call accepted_types_of with a list instead.
AcceptedTypes one(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }

using internal::kFuncKinds;
using internal::kRelKinds;
}  // namespace

// ---- auto-accepting members ---------------------------------------------------------

HintedResult<std::monostate> NoneCast::cast(Value&& v) {
    if (v.is_none()) return std::monostate{};
    // The monostate carries no data, so success by itself tells the caller that the value was
    // none. Any other kind gives an error naming the none type and what was found.
    return err(cast::expected_found_type(ty::kNoneType, v));
}
bool NoneCast::admits(const Value& v) noexcept { return v.is_none(); }
AcceptedTypes NoneCast::input() { return one(ty::kNoneType); }

HintedResult<AngleOrFuncCast::Output> AngleOrFuncCast::cast(Value&& v) {
    return cast::angle_or_func_from_value(std::move(v));
}
bool AngleOrFuncCast::admits(const Value& v) noexcept {
    // Only looks at the kind and leaves the value untouched, whereas cast takes the value by
    // rvalue and may consume it. Functions are tested with a mask because more than one kind can
    // stand for a function, the same mask that FuncCast::admits uses.
    return v.is(ValueKind::Angle) || v.in_mask(kFuncKinds);
}
AcceptedTypes AngleOrFuncCast::input() { return cast::accepted_types_of({&ty::kAngleType, &ty::kFuncType}); }

HintedResult<RelOrFuncCast::Output> RelOrFuncCast::cast(Value&& v) {
    return cast::rel_or_func_from_value(std::move(v));
}
// The two masks are joined, so a value passes if its kind is in either set.
bool RelOrFuncCast::admits(const Value& v) noexcept { return v.in_mask(kRelKinds | kFuncKinds); }
AcceptedTypes RelOrFuncCast::input() { return cast::accepted_types_of({&ty::kRelativeType, &ty::kFuncType}); }

HintedResult<enums::WritingScript> WritingScriptCast::cast(Value&& v) {
    return enums::writing_script_from_value(std::move(v));
}
// Checks only that the value is text, symbols included. Whether the text names a script is left to
// cast, so passing here does not mean that the cast succeeds.
bool WritingScriptCast::admits(const Value& v) noexcept { return StrCast::admits(v); }
AcceptedTypes WritingScriptCast::input() { return one(ty::kStrType); }

HintedResult<enums::ExportFormat> ExportFormatCast::cast(Value&& v) {
    return enums::export_format_from_value(std::move(v));
}
bool ExportFormatCast::admits(const Value& v) noexcept { return cast::export_format_admits(v); }
AcceptedTypes ExportFormatCast::input() { return enums::export_format_accepted(); }

bool SpaceCast::admits(const Value& v) noexcept {
    // Types are compared by the address of their record, which relies on there being one record
    // per type. A function passes whichever function it is, so admitting it does not yet show that
    // it stands for a colour space.
    return v.is(ValueKind::Func) || &ty::value_type(v) == &ty::kSpotType;
}
HintedString SpaceCast::space_error(const Value& found) {
    return HintedString(
        diag::concat({"expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, "
                      "`color.hsl`, `color.hsv`, or spot colorant, found ",
                      ty::value_type(found).long_name}));
}

// ---- resources -----------------------------------------------------------------------

HintedResult<std::vector<Str>> StrListCast::cast(Value&& v) {
    // A lone string counts as a list of one, so "a" gives the same result as ("a",). Symbols take
    // this path too, since StrCast admits them.
    if (StrCast::admits(v)) {
        MORLA_TRY_ASSIGN(Str s, StrCast::cast(std::move(v)));
        return std::vector<Str>{std::move(s)};
    }
    // The value has not been moved from on this path, so it can still be described in the error.
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_error(input(), v));
    // Elements go through StrCast and not through this cast, so the shortcut for a lone string
    // does not apply again inside the array and nested arrays are not unpacked.
    return internal::cast_items<std::vector<Str>>(std::move(v.as_array()),
                                                  [](Value item) { return StrCast::cast(std::move(item)); });
}
// An array passes whatever it holds. Its elements are first looked at in cast, which can still
// fail.
bool StrListCast::admits(const Value& v) noexcept { return StrCast::admits(v) || v.is(ValueKind::Array); }
AcceptedTypes StrListCast::input() { return cast::accepted_types_of({&ty::kStrType, &ty::kArrayType}); }

HintedResult<AxesRatioCast::Output> AxesRatioCast::cast(Value&& v) {
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_type(ty::kArrayType, v));
    // This is a reference into v, so v must not be moved from until both items have been
    // converted.
    const Array& items = v.as_array();
    // The length is checked before indexing, which makes items[0] and items[1] valid below. Both
    // shorter and longer arrays are refused.
    if (items.size() != 2) {
        return err(HintedString("array must contain exactly two items",
                                {"the first item determines the value for the X axis and the second item "
                                 "the value for the Y axis"}));
    }
    // The items are copied because the array is only borrowed as const. X is converted first, so
    // if both items are bad the error is about X.
    MORLA_TRY_ASSIGN(layout::Ratio x, RatioCast::cast(Value(items[0])));
    MORLA_TRY_ASSIGN(layout::Ratio y, RatioCast::cast(Value(items[1])));
    return Output{x, y};
}
bool AxesRatioCast::admits(const Value& v) noexcept { return v.is(ValueKind::Array); }
AcceptedTypes AxesRatioCast::input() { return one(ty::kArrayType); }

// ---- none-accepting members -------------------------------------------------------------

HintedResult<PlacementCast::Output> PlacementCast::cast(Value&& v) {
    using layout::Alignment;
    using layout::VAlignment;
    // Three outcomes are kept apart: none gives a default Output, auto gives a Smart holding auto,
    // and a vertical alignment such as `top` gives a Smart holding that alignment.
    if (v.is_none()) return Output();
    if (v.is_auto()) return Output(smart::Smart<VAlignment>::auto_());
    if (const Alignment* a = layout::alignment_of_value(v)) {
        // The shape test must come before y() is dereferenced, since it establishes that there is
        // a vertical part. Alignments of another shape, such as `left` or `top + left`, fall
        // through to the error.
        if (a->shape() == Alignment::Shape::V) return Output(smart::Smart<VAlignment>::custom(*a->y()));
        // Shows the value and not its type: the type is already the right one here, so "found
        // alignment" would not explain the refusal.
        return err(HintedString(
            diag::concat({"expected `top`, `horizon`, or `bottom`, found ", repr::value_repr(v).view()})));
    }
    return err(cast::expected_found_error(input(), v));
}
bool PlacementCast::admits(const Value& v) noexcept {
    // Wider than cast: a horizontal alignment passes here and is refused only in cast.
    return v.is_none() || v.is_auto() || layout::alignment_of_value(v) != nullptr;
}
AcceptedTypes PlacementCast::input() {
    return cast::accepted_types_of({&ty::kAlignmentType, &ty::kAutoType, &ty::kNoneType});
}

HintedResult<OptionalPositiveIntCast::Output> OptionalPositiveIntCast::cast(Value&& v) {
    if (v.is_none()) return Output();
    // The kind is tested here so that the error lists both integer and none. The helper called
    // next deals with integers alone and knows nothing of the none case.
    if (!v.is(ValueKind::Int)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(std::int64_t n, cast::nonzero_int_from_value(std::move(v)));
    return Output(static_cast<std::uint64_t>(n));
}
// Tests the kind and not the number, so an integer outside the allowed range passes here and is
// dealt with by cast.
bool OptionalPositiveIntCast::admits(const Value& v) noexcept { return v.is_none() || v.is(ValueKind::Int); }
AcceptedTypes OptionalPositiveIntCast::input() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kNoneType});
}

HintedResult<enums::Region> RegionCast::cast(Value&& v) { return enums::region_from_value(std::move(v)); }
bool RegionCast::admits(const Value& v) noexcept { return StrCast::admits(v); }
AcceptedTypes RegionCast::input() { return one(ty::kStrType); }

HintedResult<ContentOrLabelCast::Output> ContentOrLabelCast::cast(Value&& v) {
    // Labels are picked out before the content test, so a label stays a label whatever
    // is_content_castable says about it.
    if (v.is(ValueKind::Label)) return Output(v.as_label());
    // Testing first lets the error name both content and label, which a failure from
    // content_from_value could not be relied on to do.
    if (!cast::is_content_castable(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    return Output(std::move(c));
}
bool ContentOrLabelCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Label) || cast::is_content_castable(v);
}
AcceptedTypes ContentOrLabelCast::input() {
    return cast::accepted_types_of({&ty::kContentType, &ty::kLabelType});
}

}  // namespace morla_library::foundations::args
