// The members of the argument-casting family: one cast trait per parameter
// type, each member one instance of the generic operations.
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/bytes.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/datetime.hpp"
#include "morla_library/foundations/dict.hpp"
#include "morla_library/foundations/duration.hpp"
#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/str.hpp"
#include "morla_library/foundations/symbol.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/visualize/gradient.hpp"

namespace morla_library::foundations::args {

namespace {

using layout::Angle;
using layout::Length;

using ArrayCast =
    KindCast<ValueKind::Array, ty::kArrayType, Array, [](Value& v) { return std::move(v.as_array()); }>;
using ArgsCast =
    KindCast<ValueKind::Args, ty::kArgsType, Args, [](Value& v) { return std::move(v.as_args()); }>;
using DictCast =
    KindCast<ValueKind::Dict, ty::kDictType, Dict, [](Value& v) { return std::move(v.as_dict()); }>;
using DatetimeCast =
    KindCast<ValueKind::Datetime, ty::kDatetimeType, Datetime, [](Value& v) { return v.as_datetime(); }>;
using DurationCast =
    KindCast<ValueKind::Duration, ty::kDurationType, Duration, [](Value& v) { return v.as_duration(); }>;
using GradientCast = KindCast<ValueKind::Gradient, ty::kGradientType, visualize::Gradient,
                              [](Value& v) { return std::move(v.as_gradient()); }>;
using LengthCast =
    KindCast<ValueKind::Length, ty::kLengthType, Length, [](Value& v) { return v.as_length(); }>;
using AngleCast = KindCast<ValueKind::Angle, ty::kAngleType, Angle, [](Value& v) { return v.as_angle(); }>;
using BytesCast =
    KindCast<ValueKind::Bytes, ty::kBytesType, Bytes, [](Value& v) { return std::move(v.as_bytes()); }>;

using U8Cast = FnCast<std::uint8_t, &cast::bounded_int_from_value>;
using NonzeroCast = FnCast<std::int64_t, &cast::nonzero_int_from_value>;
using IntOrFloatCast = FnCast<cast::IntOrFloat, &cast::int_or_float_from_value>;
using IntFloatAngleCast = FnCast<cast::IntFloatOrAngle, &cast::int_float_or_angle_from_value>;
using FuncCast = FnCast<Func, &func::func_from_value>;

// An integer, with none standing for "not given".
struct IntOrNoneCast {
    using Output = std::optional<std::int64_t>;
    // Tries the two accepted kinds in turn and builds the error last. Neither branch moves
    // anything out of the value, so it is still whole when the error describes it. An integer 7
    // gives an optional holding 7, none gives an empty optional, and a string gives an error that
    // lists the integer and none types.
    static HintedResult<Output> cast(Value&& v) {
        if (v.is(ValueKind::Int)) return Output(v.as_int());
        // An empty optional here is a success: none is an accepted input, and only a value of
        // another kind ends in an error.
        if (v.is_none()) return Output();
        return morla_utils::err(
            cast::expected_found_error(cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}), v));
    }
};

// Merges two layers of optional into one. The outer layer comes from the argument reader and tells
// whether there was an argument; the inner one comes from the cast and tells whether that argument
// was none. An argument of 5 ends as 5, while none and a missing argument both end as an empty
// optional.
template <class T>
SourceResult<std::optional<T>> flatten(SourceResult<std::optional<std::optional<T>>> r) {
    // The error has to be wrapped again because the incoming result and the returned one have
    // different value types. It must also be handled before the value is taken out on the next
    // line.
    if (r.is_err()) return morla_utils::err(std::move(r).error());
    std::optional<std::optional<T>> v = std::move(r).value();
    // The outer layer has to be tested first, since looking into an empty optional is undefined
    // behaviour.
    if (!v || !*v) return std::optional<T>();
    // Both layers are known to be filled here, so the double dereference is valid and the payload
    // can be moved out.
    return std::optional<T>(std::move(**v));
}

}  // namespace

// Hands the value over as an rvalue, so the caller must not count on its contents afterwards, even
// if the conversion fails.
HintedResult<Str> StrCast::cast(Value&& v) { return str::str_from_value(std::move(v)); }
// This list is written apart from the conversion, so a change in what str_from_value takes needs a
// matching change here.
cast::AcceptedTypes StrCast::input() { return cast::AcceptedTypes::of_type(ty::kStrType); }

HintedResult<content::Content> ContentCast::cast(Value&& v) { return cast::content_from_value(std::move(v)); }
cast::AcceptedTypes ContentCast::input() { return cast::AcceptedTypes::of_type(ty::kContentType); }
// Answers from a const reference without consuming the value, so it can be asked before deciding
// to call cast, which takes the value over.
bool ContentCast::admits(const Value& v) noexcept { return cast::is_content_castable(v); }

// The receiver is read like an ordinary positional argument, with "self" as its fixed name.
// ArrayCast moves the array out of the value instead of copying the handle, so the value gives up
// its hold on the storage.
SourceResult<Array> cast_self_arg_array(Args& args) { return expect_positional<ArrayCast>(args, "self"); }
SourceResult<Args> cast_self_arg_arguments(Args& args) { return expect_positional<ArgsCast>(args, "self"); }
SourceResult<Dict> cast_self_arg_dictionary(Args& args) { return expect_positional<DictCast>(args, "self"); }
// Unlike the array, args and dictionary receivers, the datetime is read from the value without a
// move; the duration and length receivers work the same way.
SourceResult<Datetime> cast_self_arg_datetime(Args& args) {
    return expect_positional<DatetimeCast>(args, "self");
}
SourceResult<Duration> cast_self_arg_duration(Args& args) {
    return expect_positional<DurationCast>(args, "self");
}
SourceResult<visualize::Gradient> cast_self_arg_gradient(Args& args) {
    return expect_positional<GradientCast>(args, "self");
}
SourceResult<layout::Length> cast_self_arg_length(Args& args) {
    return expect_positional<LengthCast>(args, "self");
}

// FuncCast runs func_from_value instead of picking out a single value kind, so what counts as a
// function is decided by that conversion.
SourceResult<Func> cast_required_arg_function(Args& args, std::string_view name) {
    return expect_positional<FuncCast>(args, name);
}
SourceResult<std::uint32_t> cast_required_arg_uint32(Args& args, std::string_view name) {
    return expect_positional<U32Cast>(args, name);
}
SourceResult<double> cast_required_arg_float(Args& args, std::string_view name) {
    return expect_positional<F64Cast>(args, name);
}
// WithSpan wraps the plain float cast, so the caller gets the number together with its source
// position and can point at it in a later error. The argument name is fixed to "value".
SourceResult<Spanned<double>> cast_required_arg_value_float(Args& args) {
    return expect_positional<WithSpan<F64Cast>>(args, "value");
}
// Uses the same cast as cast_required_arg_number_2 and differs only in keeping the span; a change
// to IntOrFloatCast reaches both.
SourceResult<Spanned<cast::IntOrFloat>> cast_required_arg_number(Args& args, std::string_view name) {
    return expect_positional<WithSpan<IntOrFloatCast>>(args, name);
}
SourceResult<cast::IntOrFloat> cast_required_arg_number_2(Args& args, std::string_view name) {
    return expect_positional<IntOrFloatCast>(args, name);
}
// Shares NumCast with cast_required_arg_number_or_decimal_2, which returns the bare number without
// its span.
SourceResult<Spanned<cast::Num>> cast_required_arg_number_or_decimal(Args& args, std::string_view name) {
    return expect_positional<WithSpan<NumCast>>(args, name);
}
SourceResult<cast::Num> cast_required_arg_number_or_decimal_2(Args& args, std::string_view name) {
    return expect_positional<NumCast>(args, name);
}
SourceResult<cast::IntFloatOrAngle> cast_required_arg_angle_or_number(Args& args, std::string_view name) {
    return expect_positional<IntFloatAngleCast>(args, name);
}
SourceResult<layout::Angle> cast_required_arg_angle(Args& args, std::string_view name) {
    return expect_positional<AngleCast>(args, name);
}
SourceResult<std::uint64_t> cast_required_arg_nonnegative_integer_2(Args& args, std::string_view name) {
    return expect_positional<UintCast>(args, name);
}
// The result is a signed integer, so its type alone promises nothing about sign or zero; any such
// limit comes from nonzero_int_from_value.
SourceResult<std::int64_t> cast_required_arg_positive_integer(Args& args, std::string_view name) {
    return expect_positional<NonzeroCast>(args, name);
}
SourceResult<Spanned<Value>> cast_required_arg_value(Args& args, std::string_view name) {
    return expect_positional<SpannedValueCast>(args, name);
}
SourceResult<Str> cast_required_arg_string(Args& args, std::string_view name) {
    return expect_positional<StrCast>(args, name);
}
SourceResult<content::Content> cast_required_arg_content(Args& args, std::string_view name) {
    return expect_positional<ContentCast>(args, name);
}

// The optional in the result sets this group apart from the required arguments above: an empty one
// is a success, and the caller picks the fallback.
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer(Args& args) {
    return take_first_positional<IntCast>(args);
}
// The cast yields an optional of its own, so the reader returns two nested ones and flatten merges
// them. Callers therefore cannot tell an explicit none from an argument that was left out.
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer_or_none(Args& args) {
    return flatten(take_first_positional<IntOrNoneCast>(args));
}
SourceResult<std::optional<Bytes>> cast_positional_arg_bytes(Args& args) {
    return take_first_positional<BytesCast>(args);
}
SourceResult<std::optional<Value>> cast_positional_arg_value(Args& args) {
    return take_first_positional<AnyValueCast>(args);
}
SourceResult<std::optional<content::Content>> cast_positional_arg_content(Args& args) {
    return take_first_positional<ContentCast>(args);
}

// Returns a plain vector without an optional around it, so having no arguments to collect shows as
// an empty vector. Each value carries its own span.
SourceResult<std::vector<Spanned<Value>>> cast_all_positional_args_spanned_value(Args& args) {
    return take_all_positional<SpannedValueCast>(args);
}
SourceResult<std::vector<Bytes>> cast_all_positional_args_bytes(Args& args) {
    return take_all_positional<BytesCast>(args);
}

SourceResult<std::optional<Value>> cast_named_arg_value(Args& args, std::string_view name) {
    return take_named<AnyValueCast>(args, name);
}
SourceResult<std::optional<bool>> cast_named_arg_boolean(Args& args, std::string_view name) {
    return take_named<BoolCast>(args, name);
}
SourceResult<std::optional<std::int64_t>> cast_named_arg_integer(Args& args, std::string_view name) {
    return take_named<IntCast>(args, name);
}
SourceResult<std::optional<Func>> cast_named_arg_function(Args& args, std::string_view name) {
    return take_named<FuncCast>(args, name);
}
// The span sits inside the optional, so there is a position to report only when the argument was
// given.
SourceResult<std::optional<Spanned<double>>> cast_named_arg_float(Args& args, std::string_view name) {
    return take_named<WithSpan<F64Cast>>(args, name);
}
SourceResult<std::optional<std::uint64_t>> cast_named_arg_nonnegative_integer(Args& args,
                                                                              std::string_view name) {
    return take_named<UintCast>(args, name);
}
SourceResult<std::optional<Spanned<std::int64_t>>> cast_named_arg_base_integer(Args& args) {
    return take_named<WithSpan<IntCast>>(args, "base");
}
// The result type holds 0 to 255. U8Cast ties bounded_int_from_value to that type, so the
// narrowing happens in the conversion and not at the call site.
SourceResult<std::optional<std::uint8_t>> cast_named_arg_uint8(Args& args, std::string_view name) {
    return take_named<U8Cast>(args, name);
}
SourceResult<std::optional<Str>> cast_named_arg_string(Args& args, std::string_view name) {
    return take_named<StrCast>(args, name);
}
// Same cast as cast_named_arg_string, with the name fixed to "default".
SourceResult<std::optional<Str>> cast_named_arg_default_string(Args& args) {
    return take_named<StrCast>(args, "default");
}

}  // namespace morla_library::foundations::args
