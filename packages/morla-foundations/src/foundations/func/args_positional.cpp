// The members of positional, required and receiver parameters, and the named
// instances that native functions call, for the runtime's own types (those
// of element types are in casts/).
#include <cmath>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_internal.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/rel_cast.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/str/str_patterns.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::args {

namespace {

using cast::AcceptedTypes;
using layout::Angle;
using layout::Length;
using morla_utils::err;

// Shorthand for casts whose input() names a single type.
AcceptedTypes one(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }

using internal::kContentKinds;
using internal::kFuncKinds;
using internal::kRelKinds;

// Collapses two levels of optional into one. The outer level says whether an argument was there,
// the inner one whether it was something other than none. No argument and an explicit none both
// become empty, while 5 stays 5. An error is passed on unchanged.
template <class T>
SourceResult<std::optional<T>> flatten(SourceResult<std::optional<std::optional<T>>> r) {
    if (r.is_err()) return err(std::move(r).error());
    std::optional<std::optional<T>> v = std::move(r).value();
    // The outer level has to be tested first, since *v may only be read when v holds something.
    if (!v || !*v) return std::optional<T>();
    return std::optional<T>(std::move(**v));
}

// The alignment value, if it holds one.
const layout::Alignment* alignment_in(const Value& v) noexcept { return layout::alignment_of_value(v); }

}  // namespace

namespace detail {

// Extends the accepted types of an inner cast by one more type. It sits outside the anonymous
// namespace, so code in other files can link to it.
cast::AcceptedTypes accepted_then(cast::AcceptedTypes inner, const ty::TypeRecord& last) {
    return cast::accepted_types_union(std::move(inner), AcceptedTypes::of_type(last));
}

}  // namespace detail

// ---- plain kinds ------------------------------------------------------------------

HintedResult<Str> StrCast::cast(Value&& v) { return str::str_from_value(std::move(v)); }
// Symbols count as strings, although input() names only the string type. Several other casts, such
// as those for string lists, scripts and regions, build on this test, so a change here also
// changes what they admit.
bool StrCast::admits(const Value& v) noexcept { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }
AcceptedTypes StrCast::input() { return one(ty::kStrType); }

HintedResult<Content> ContentCast::cast(Value&& v) { return cast::content_from_value(std::move(v)); }
// Uses the shared castability test, so values other than content itself may pass. cast then does
// the conversion through content_from_value.
bool ContentCast::admits(const Value& v) noexcept { return cast::is_content_castable(v); }
AcceptedTypes ContentCast::input() { return one(ty::kContentType); }

// Unlike ContentCast, this one declares any type as input and goes through value_display, for
// parameters where a value is to be shown and not merely accepted as content.
HintedResult<Content> DisplayContentCast::cast(Value&& v) { return value::value_display(std::move(v)); }
AcceptedTypes DisplayContentCast::input() { return AcceptedTypes::any(); }

HintedResult<IntOrNoneCast::Output> IntOrNoneCast::cast(Value&& v) {
    if (v.is(ValueKind::Int)) return Output(v.as_int());
    // none becomes an empty Output and so stays distinct from the integer 0.
    // cast_positional_arg_integer_or_none later merges this empty result with a missing argument.
    if (v.is_none()) return Output();
    return err(cast::expected_found_error(input(), v));
}
bool IntOrNoneCast::admits(const Value& v) noexcept { return v.is(ValueKind::Int) || v.is_none(); }
AcceptedTypes IntOrNoneCast::input() { return cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}); }

HintedResult<std::int64_t> PositiveIntCast::cast(Value&& v) {
    // The range check sits in the helper. The three integer casts here differ in the helper they
    // call and in the type they return: signed 64-bit, unsigned 64-bit and unsigned 32-bit.
    return cast::nonzero_int_from_value(std::move(v));
}
// Looks at the kind only, so 0 and negative numbers pass here and are left to cast. The two
// integer casts below do the same.
bool PositiveIntCast::admits(const Value& v) noexcept { return v.is(ValueKind::Int); }
AcceptedTypes PositiveIntCast::input() { return one(ty::kIntType); }

HintedResult<std::uint64_t> NonNegativeIntCast::cast(Value&& v) {
    return cast::uint_from_value(std::move(v));
}
bool NonNegativeIntCast::admits(const Value& v) noexcept { return v.is(ValueKind::Int); }
AcceptedTypes NonNegativeIntCast::input() { return one(ty::kIntType); }

HintedResult<std::uint32_t> PositiveLevelCast::cast(Value&& v) {
    return cast::positive_int_from_value(std::move(v));
}
bool PositiveLevelCast::admits(const Value& v) noexcept { return v.is(ValueKind::Int); }
AcceptedTypes PositiveLevelCast::input() { return one(ty::kIntType); }

HintedResult<double> FloatCast::cast(Value&& v) {
    if (v.is(ValueKind::Float)) return v.as_float();
    // Integers are widened silently. Above 2^53 not every integer has an exact double, so
    // 9007199254740993 becomes 9007199254740992.
    if (v.is(ValueKind::Int)) return static_cast<double>(v.as_int());
    // Names only float as the expected type, in line with input(), although integers are accepted
    // too.
    return err(cast::expected_found_type(ty::kFloatType, v));
}
bool FloatCast::admits(const Value& v) noexcept { return v.is(ValueKind::Float) || v.is(ValueKind::Int); }
AcceptedTypes FloatCast::input() { return one(ty::kFloatType); }

HintedResult<Func> FuncCast::cast(Value&& v) { return func::func_from_value(std::move(v)); }
// Tests a mask and not one kind, because values of more than one kind can act as a function.
bool FuncCast::admits(const Value& v) noexcept { return v.in_mask(kFuncKinds); }
AcceptedTypes FuncCast::input() { return one(ty::kFuncType); }

HintedResult<StrPatternCast::Output> StrPatternCast::cast(Value&& v) {
    return str::str_pattern_from_value(std::move(v));
}
bool StrPatternCast::admits(const Value& v) noexcept {
    // A regex has no kind of its own and is held in a dynamic value. The kind must be checked
    // before as_dynamic is called, and the downcast gives null if the dynamic value holds some
    // other type.
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) ||
           (v.is(ValueKind::Dyn) && v.as_dynamic().downcast<str::Regex>() != nullptr);
}
AcceptedTypes StrPatternCast::input() { return cast::accepted_types_of({&ty::kStrType, &ty::kRegexType}); }

HintedResult<StrPatternOrNoneCast::Output> StrPatternOrNoneCast::cast(Value&& v) {
    // none is handled first because StrPatternCast does not admit it and would send it to the
    // error.
    if (v.is_none()) return Output();
    // Checking here lets the error list none among the accepted types, which the plain pattern
    // conversion has no reason to mention.
    if (!StrPatternCast::admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(str::StrPattern p, str::str_pattern_from_value(std::move(v)));
    return Output(std::move(p));
}
bool StrPatternOrNoneCast::admits(const Value& v) noexcept {
    return v.is_none() || StrPatternCast::admits(v);
}
AcceptedTypes StrPatternOrNoneCast::input() {
    return cast::accepted_types_of({&ty::kStrType, &ty::kRegexType, &ty::kNoneType});
}

HintedResult<path::PathOrStr> PathOrStrCast::cast(Value&& v) {
    return path::path_or_str_from_value(std::move(v));
}
bool PathOrStrCast::admits(const Value& v) noexcept {
    // value_as_path gives null for values that are not paths, so this accepts text and real paths.
    // Text is not inspected, and cast may still refuse it.
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || path::value_as_path(v) != nullptr;
}
AcceptedTypes PathOrStrCast::input() { return cast::accepted_types_of({&ty::kPathType, &ty::kStrType}); }

HintedResult<morla_syntax::path::VirtualPath> BundlePathCast::cast(Value&& v) {
    // Yields a VirtualPath directly, whereas PathOrStrCast keeps the choice between a path and a
    // string open for the caller.
    return path::bundle_path_from_value(std::move(v));
}
AcceptedTypes BundlePathCast::input() { return one(ty::kStrType); }

HintedResult<PointCast::Output> PointCast::cast(Value&& v) {
    return layout::axes_rel_from_value(std::move(v));
}
// Passes an array of any length and content; its shape and items are checked by cast.
bool PointCast::admits(const Value& v) noexcept { return v.is(ValueKind::Array); }
AcceptedTypes PointCast::input() { return one(ty::kArrayType); }

HintedResult<ContentArrayCast::Output> ContentArrayCast::cast(Value&& v) {
    // A single piece of content is not wrapped into a list, in contrast to StrListCast, which
    // takes a lone string. The kind check also has to precede as_array.
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_type(ty::kArrayType, v));
    // The array is moved in and its items are converted one by one, with the same conversion that
    // ContentCast uses.
    return internal::cast_items<Output>(std::move(v.as_array()),
                                        [](Value item) { return cast::content_from_value(std::move(item)); });
}
bool ContentArrayCast::admits(const Value& v) noexcept { return v.is(ValueKind::Array); }
AcceptedTypes ContentArrayCast::input() { return one(ty::kArrayType); }

// ---- library types -----------------------------------------------------------------

HintedResult<layout::Alignment> AlignmentCast::cast(Value&& v) {
    // The pointer leads into v, so the alignment is copied out before v goes away.
    if (const layout::Alignment* a = alignment_in(v)) return *a;
    return err(cast::expected_found_type(ty::kAlignmentType, v));
}
bool AlignmentCast::admits(const Value& v) noexcept { return alignment_in(v) != nullptr; }
AcceptedTypes AlignmentCast::input() { return one(ty::kAlignmentType); }

HintedResult<introspection::location::Location> LocationCast::cast(Value&& v) {
    // cast and admits run the same lookup, so they agree on what a location is. Here the result is
    // kept, there only its presence matters.
    if (std::optional<introspection::location::Location> l = introspection::location::location_from_value(v))
        return *l;
    return err(cast::expected_found_type(ty::kLocationType, v));
}
bool LocationCast::admits(const Value& v) noexcept {
    return introspection::location::location_from_value(v).has_value();
}
AcceptedTypes LocationCast::input() { return one(ty::kLocationType); }

HintedResult<selector::Selector> SelectorCast::cast(Value&& v) {
    // The three selector casts share a result type and differ in the conversion and in the list of
    // accepted types. Each conversion has to stay paired with its own list, or errors would name
    // the wrong types.
    return selector::selector_from_value(std::move(v));
}
AcceptedTypes SelectorCast::input() { return selector::selector_accepted(); }

HintedResult<selector::Selector> LocatableSelectorCast::cast(Value&& v) {
    return selector::locatable_selector_from_value(std::move(v));
}
bool LocatableSelectorCast::admits(const Value& v) noexcept { return selector::selector_admits(v, true); }
AcceptedTypes LocatableSelectorCast::input() { return selector::locatable_selector_accepted(); }

HintedResult<selector::Selector> ShowableSelectorCast::cast(Value&& v) {
    return selector::showable_selector_from_value(std::move(v));
}
AcceptedTypes ShowableSelectorCast::input() { return selector::showable_selector_accepted(); }

// ---- colours -----------------------------------------------------------------------------

// ---- positional settable fields ---------------------------------------------------------

HintedResult<ScaleCast::Output> ScaleCast::cast(Value&& v) {
    // Ratios and lengths are kept apart in the Scale and not combined, so the reader can tell
    // which of the two was given.
    if (v.is(ValueKind::Ratio)) return cast::Scale(v.as_ratio());
    if (v.is(ValueKind::Length)) return cast::Scale(v.as_length());
    return err(cast::expected_found_error(input(), v));
}
bool ScaleCast::admits(const Value& v) noexcept { return v.is(ValueKind::Length) || v.is(ValueKind::Ratio); }
AcceptedTypes ScaleCast::input() { return cast::accepted_types_of({&ty::kRatioType, &ty::kLengthType}); }

HintedResult<BlockBodyCast::Output> BlockBodyCast::cast(Value&& v) {
    if (v.is_none()) return Output();
    // Tested up front so that the error mentions none as well as content. none itself has already
    // returned an empty Output above.
    if (!cast::is_content_castable(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(Content c, cast::block_body_from_value(std::move(v)));
    return Output(std::move(c));
}
bool BlockBodyCast::admits(const Value& v) noexcept { return v.in_mask(kContentKinds); }
AcceptedTypes BlockBodyCast::input() { return cast::accepted_types_of({&ty::kContentType, &ty::kNoneType}); }

HintedResult<void> check_length_finite(const layout::Length& l) {
    // A length has an absolute part and a part in em, and both must be finite. Infinity or NaN in
    // either one is refused, even if the other is an ordinary number.
    if (l.abs.is_finite() && std::isfinite(l.em.get())) return morla_utils::ok;
    return err(diag::hinted_from_str("length must be finite"));
}
HintedResult<void> check_rel_finite(const layout::Rel& r) {
    // The ratio is checked first and the length part afterwards. The message therefore tells which
    // part failed: "relative length" for the ratio, "length" for the rest.
    if (std::isfinite(r.rel.get())) return check_length_finite(r.abs);
    return err(diag::hinted_from_str("relative length must be finite"));
}
HintedResult<void> check_opposite_ratios(layout::Ratio a, layout::Ratio b) {
    // The bound is strict: 40% and 50% pass with 0.9, while 50% and 50% give 1.0 and are refused.
    // Only the sum counts, so -50% and 120% pass with 0.7. A NaN makes the comparison false and
    // ends in the error.
    if (a.get() + b.get() < 1.0) return morla_utils::ok;
    return err(diag::hinted_from_str("relative insets of opposite sides must sum to less than 100%"));
}

HintedResult<layout::Length> LengthCast::cast(Value&& v) {
    // Converts with AnyLengthCast and adds the finite check on top. Parameters that can deal with
    // infinite lengths use AnyLengthCast directly.
    MORLA_TRY_ASSIGN(layout::Length l, AnyLengthCast::cast(std::move(v)));
    MORLA_TRY(check_length_finite(l));
    return l;
}

HintedResult<layout::Rel> RelCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(layout::Rel r, layout::rel_from_value(std::move(v)));
    // Checked after the conversion, so that ratios and plain lengths which rel_from_value has
    // turned into a Rel go through the same test.
    MORLA_TRY(check_rel_finite(r));
    return r;
}
// A kind test only: an infinite length passes here and is refused in cast.
bool RelCast::admits(const Value& v) noexcept { return v.in_mask(kRelKinds); }
AcceptedTypes RelCast::input() { return one(ty::kRelativeType); }

// ---- the named instances ---------------------------------------------------------------

SourceResult<Array> cast_self_arg_array(Args& args) { return expect_positional<ArrayCast>(args, "self"); }
// Supplies the receiver for the methods of the arguments type. It returns a list of its own,
// separate from the args of the call, and filter and map move the items out of it.
SourceResult<Args> cast_self_arg_arguments(Args& args) { return expect_positional<ArgsCast>(args, "self"); }
SourceResult<Dict> cast_self_arg_dictionary(Args& args) { return expect_positional<DictCast>(args, "self"); }
SourceResult<Datetime> cast_self_arg_datetime(Args& args) {
    return expect_positional<DatetimeCast>(args, "self");
}
SourceResult<Duration> cast_self_arg_duration(Args& args) {
    return expect_positional<DurationCast>(args, "self");
}
SourceResult<layout::Length> cast_self_arg_length(Args& args) {
    // Uses AnyLengthCast and not LengthCast, so methods can also be called on lengths that are not
    // finite.
    return expect_positional<AnyLengthCast>(args, "self");
}

// Required parameters go through expect_positional and return the plain value, not an optional, so
// a missing argument is an error that the caller only has to pass on. The name comes from the
// caller, for example "test" for filter and "mapper" for map.
SourceResult<Func> cast_required_arg_function(Args& args, std::string_view name) {
    return expect_positional<FuncCast>(args, name);
}
SourceResult<std::uint32_t> cast_required_arg_uint32(Args& args, std::string_view name) {
    return expect_positional<U32Cast>(args, name);
}
SourceResult<double> cast_required_arg_float(Args& args, std::string_view name) {
    // Integers are accepted too and arrive as doubles, because FloatCast widens them.
    return expect_positional<FloatCast>(args, name);
}
SourceResult<Spanned<double>> cast_required_arg_value_float(Args& args) {
    // WithSpan keeps the source position next to the number, so the caller can point at this
    // argument when it later refuses the value. The parameter name is fixed to "value".
    return expect_positional<WithSpan<FloatCast>>(args, "value");
}
SourceResult<Spanned<cast::IntOrFloat>> cast_required_arg_number(Args& args, std::string_view name) {
    // Gives the same number as cast_required_arg_number_2 but with its span. Use this form when
    // the caller has to report errors about the argument itself.
    return expect_positional<WithSpan<IntOrFloatCast>>(args, name);
}
SourceResult<cast::IntOrFloat> cast_required_arg_number_2(Args& args, std::string_view name) {
    // The form without a span, for callers that need just the number.
    return expect_positional<IntOrFloatCast>(args, name);
}
SourceResult<Spanned<cast::Num>> cast_required_arg_number_or_decimal(Args& args, std::string_view name) {
    // Paired in the same way with cast_required_arg_number_or_decimal_2 below, which drops the
    // span.
    return expect_positional<WithSpan<NumCast>>(args, name);
}
SourceResult<cast::Num> cast_required_arg_number_or_decimal_2(Args& args, std::string_view name) {
    return expect_positional<NumCast>(args, name);
}
SourceResult<cast::IntFloatOrAngle> cast_required_arg_angle_or_number(Args& args, std::string_view name) {
    return expect_positional<IntFloatOrAngleCast>(args, name);
}
SourceResult<layout::Angle> cast_required_arg_angle(Args& args, std::string_view name) {
    return expect_positional<AngleCast>(args, name);
}
SourceResult<std::uint64_t> cast_required_arg_nonnegative_integer_2(Args& args, std::string_view name) {
    // Returns an unsigned number, so callers need no sign check of their own.
    return expect_positional<NonNegativeIntCast>(args, name);
}
SourceResult<std::int64_t> cast_required_arg_positive_integer(Args& args, std::string_view name) {
    // The result type is still signed; the range rule comes from PositiveIntCast and is not
    // visible in the type.
    return expect_positional<PositiveIntCast>(args, name);
}
SourceResult<Spanned<Value>> cast_required_arg_value(Args& args, std::string_view name) {
    // Asks for the value together with its span instead of for a particular type, which leaves any
    // further check to the caller.
    return expect_positional<SpannedValueCast>(args, name);
}
SourceResult<Str> cast_required_arg_string(Args& args, std::string_view name) {
    // A symbol is admitted here as well, and the caller receives a Str in either case.
    return expect_positional<StrCast>(args, name);
}
SourceResult<Content> cast_required_arg_content(Args& args, std::string_view name) {
    return expect_positional<ContentCast>(args, name);
}
SourceResult<str::StrPattern> cast_required_arg_pattern(Args& args) {
    // The caller gets one StrPattern for strings, symbols and regexes and need not look at the
    // value again.
    return expect_positional<StrPatternCast>(args, "pattern");
}
SourceResult<path::PathOrStr> cast_required_arg_path(Args& args) {
    // Shares the name "path" with the next function but leaves open whether a path or a string was
    // given. The next one returns a VirtualPath and names only string as its input.
    return expect_positional<PathOrStrCast>(args, "path");
}
SourceResult<morla_syntax::path::VirtualPath> cast_required_arg_path_string(Args& args) {
    return expect_positional<BundlePathCast>(args, "path");
}

SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer(Args& args) {
    // Optional positional parameters return an empty optional when there is nothing to take, so
    // the caller chooses the default. The functions up to the one for content work this way.
    return take_first_positional<IntCast>(args);
}
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer_or_none(Args& args) {
    // IntOrNoneCast has an optional result of its own, so the call gives two nested levels. After
    // flatten the caller can no longer tell an explicit none from a missing argument.
    return flatten(take_first_positional<IntOrNoneCast>(args));
}
SourceResult<std::optional<str::StrPattern>> cast_positional_arg_string_or_regex_or_none(Args& args) {
    // Flattened for the same reason as above: StrPatternOrNoneCast already returns an optional.
    return flatten(take_first_positional<StrPatternOrNoneCast>(args));
}
SourceResult<std::optional<Bytes>> cast_positional_arg_bytes(Args& args) {
    return take_first_positional<BytesCast>(args);
}
SourceResult<std::optional<Value>> cast_positional_arg_value(Args& args) {
    // Not flattened, as AnyValueCast gives a plain Value. A caller that treats none specially has
    // to test the value itself.
    return take_first_positional<AnyValueCast>(args);
}
SourceResult<std::optional<Content>> cast_positional_arg_content(Args& args) {
    return take_first_positional<ContentCast>(args);
}

SourceResult<std::vector<Spanned<Value>>> cast_all_positional_args_spanned_value(Args& args) {
    // Collects the positional arguments into a vector, each with its span. A function that also
    // has fixed positional parameters must read those first, or they would end up in this list.
    return take_all_positional<SpannedValueCast>(args);
}
SourceResult<std::vector<Bytes>> cast_all_positional_args_bytes(Args& args) {
    // Each argument has to convert to bytes by itself.
    return take_all_positional<BytesCast>(args);
}

SourceResult<std::optional<Value>> cast_named_arg_value(Args& args, std::string_view name) {
    // The optional keeps a missing argument apart from a given one. at_call depends on this for
    // `default`: an empty result means that a failed lookup is an error.
    return take_named<AnyValueCast>(args, name);
}
SourceResult<std::optional<bool>> cast_named_arg_boolean(Args& args, std::string_view name) {
    // Empty means that the argument was not given, which is different from false; the caller has
    // to supply its own default.
    return take_named<BoolCast>(args, name);
}
SourceResult<std::optional<std::int64_t>> cast_named_arg_integer(Args& args, std::string_view name) {
    return take_named<IntCast>(args, name);
}
SourceResult<std::optional<Func>> cast_named_arg_function(Args& args, std::string_view name) {
    // Accepts the same values as the required form, since both go through FuncCast.
    return take_named<FuncCast>(args, name);
}
SourceResult<std::optional<Spanned<double>>> cast_named_arg_float(Args& args, std::string_view name) {
    // Carries the span along, and takes integers as well as floats.
    return take_named<WithSpan<FloatCast>>(args, name);
}
SourceResult<std::optional<std::uint64_t>> cast_named_arg_nonnegative_integer(Args& args,
                                                                              std::string_view name) {
    // Applies the same rule as the required form, with an empty optional if the name was not
    // given.
    return take_named<NonNegativeIntCast>(args, name);
}
SourceResult<std::optional<Spanned<std::int64_t>>> cast_named_arg_base_integer(Args& args) {
    // The name "base" is fixed, and the span travels with the number. No range is applied here
    // beyond what IntCast does, so the caller has to check the base and can use the span to report
    // it.
    return take_named<WithSpan<IntCast>>(args, "base");
}
SourceResult<std::optional<std::uint8_t>> cast_named_arg_uint8(Args& args, std::string_view name) {
    // BoundedIntCast does the narrowing to 8 bits, so the caller receives a number that already
    // fits.
    return take_named<BoundedIntCast>(args, name);
}
SourceResult<std::optional<Str>> cast_named_arg_string(Args& args, std::string_view name) {
    return take_named<StrCast>(args, name);
}
SourceResult<std::optional<Str>> cast_named_arg_default_string(Args& args) {
    // Reads the same name as at_call does for its default, but insists on text where at_call takes
    // any value.
    return take_named<StrCast>(args, "default");
}
SourceResult<std::optional<int_::Endianness>> cast_named_arg_endian(Args& args) {
    // Returns the parsed Endianness and not the text; if the name is not given, the caller decides
    // on the byte order.
    return take_named<EndianCast>(args, "endian");
}

}  // namespace morla_library::foundations::args
