// The members of paints, colours, gradients and tilings: each reads its
// value through the conversion of its type.
#include "morla_library/foundations/args.hpp"
#include "morla_library/visualize/color.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/tiling.hpp"

namespace morla_library::foundations::args {

using cast::AcceptedTypes;
using morla_utils::err;

// The conversion receives only the value and not its place in the source, so the span passed in is
// written onto the finished stop. A failed conversion returns before that.
HintedResult<ColorStopCast::Output> ColorStopCast::cast(Value&& v, Span span) {
    MORLA_TRY_ASSIGN(Output s, visualize::color_stop_from_value(std::move(v)));
    s.span = span;
    return s;
}

// Works in two steps, because the check needs a finished paint: a value can convert to a paint and
// still be refused as a text fill.
HintedResult<TextFillCast::Output> TextFillCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(visualize::Paint p, visualize::paint_from_value(std::move(v)));
    // Only the failure matters here; on success the paint from the step above is returned
    // unchanged.
    MORLA_TRY(visualize::text_fill_check(p));
    return p;
}

HintedResult<ColorSpaceCast::Output> ColorSpaceCast::cast(Value&& v) {
    return visualize::color_space_from_value(std::move(v));
}
AcceptedTypes ColorSpaceCast::input() { return cast::accepted_types_of({&ty::kFuncType, &ty::kSpotType}); }

// Auto becomes an empty optional and anything else goes through the same conversion as
// ColorSpaceCast. The auto test must come first, because the conversion takes the value over.
HintedResult<SmartColorSpaceCast::Output> SmartColorSpaceCast::cast(Value&& v) {
    if (v.is_auto()) return Output();
    MORLA_TRY_ASSIGN(visualize::SpotOrProcessSpace s, visualize::color_space_from_value(std::move(v)));
    return Output(std::move(s));
}

HintedResult<ProcessColorSpaceCast::Output> ProcessColorSpaceCast::cast(Value&& v) {
    return visualize::process_color_space_from_value(std::move(v));
}
HintedResult<ProcessColorCast::Output> ProcessColorCast::cast(Value&& v) {
    return visualize::process_color_from_value(std::move(v));
}
HintedResult<SpotColorantCast::Output> SpotColorantCast::cast(Value&& v) {
    return visualize::spot_colorant_from_value(std::move(v));
}
HintedResult<WeightedColorCast::Output> WeightedColorCast::cast(Value&& v) {
    return visualize::weighted_color_from_value(std::move(v));
}
// The conversion works in double and the result is narrowed to float, so a component of 0.1 comes
// back as the nearest float.
HintedResult<float> RatioComponentCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(double r, visualize::ratio_component_from_value(std::move(v)));
    return static_cast<float>(r);
}
bool RatioComponentCast::admits(const Value& v) noexcept { return v.is(ValueKind::Ratio); }
AcceptedTypes RatioComponentCast::input() { return cast::AcceptedTypes::of_type(ty::kRatioType); }

HintedResult<float> ColorComponentCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(double c, visualize::rgb_component_from_value(std::move(v)));
    return static_cast<float>(c);
}
// Looks at the kind alone and says nothing about the size of the number; that is left to
// rgb_component_from_value in cast.
bool ColorComponentCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Int) || v.is(ValueKind::Ratio);
}
AcceptedTypes ColorComponentCast::input() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kRatioType});
}

// Does not look inside an array, so one with the wrong length or contents is admitted here and
// left for color_stop_from_value to judge.
bool ColorStopCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Color) || v.is(ValueKind::Array);
}
AcceptedTypes ColorStopCast::input() { return cast::accepted_types_of({&ty::kColorType, &ty::kArrayType}); }
HintedResult<float> FloatOrRatioComponentCast::cast(Value&& v) {
    return visualize::float_or_ratio_from_value(std::move(v));
}

HintedResult<RatioPairCast::Output> RatioPairCast::cast(Value&& v) {
    return visualize::axes_ratio_from_value(std::move(v));
}
namespace {

// Auto (none) or the pair that `C` reads from an array.
template <class C>
HintedResult<std::optional<typename C::Output>> auto_or_pair(Value&& v) {
    using Output = std::optional<typename C::Output>;
    // Has to precede the array test, which would otherwise turn auto into an error.
    if (v.is_auto()) return Output();
    if (!v.is(ValueKind::Array))
        return err(cast::expected_found_error(cast::accepted_types_of({&ty::kArrayType, &ty::kAutoType}), v));
    // Only arrays get this far. One whose contents do not form a pair fails with the error of C,
    // while a value of another kind has already got the message naming both array and auto.
    MORLA_TRY_ASSIGN(typename C::Output pair, C::cast(std::move(v)));
    return Output(pair);
}

}  // namespace

HintedResult<SmartRatioPairCast::Output> SmartRatioPairCast::cast(Value&& v) {
    return auto_or_pair<RatioPairCast>(std::move(v));
}

// The output keeps a ratio and an angle apart, so the caller can still see which was given. Both
// are read without a move, which leaves the value whole for the error.
HintedResult<GradientPositionCast::Output> GradientPositionCast::cast(Value&& v) {
    if (v.is(ValueKind::Ratio)) return Output(v.as_ratio());
    if (v.is(ValueKind::Angle)) return Output(v.as_angle());
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kRatioType, &ty::kAngleType}), v));
}

HintedResult<LengthPairCast::Output> LengthPairCast::cast(Value&& v) {
    return visualize::length_pair_from_value(std::move(v));
}
// Follows the same path as SmartRatioPairCast, but with lengths: auto gives an empty optional and
// an array must hold a pair of lengths.
HintedResult<TilingSizeCast::Output> TilingSizeCast::cast(Value&& v) {
    return auto_or_pair<LengthPairCast>(std::move(v));
}

}  // namespace morla_library::foundations::args
