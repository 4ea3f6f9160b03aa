// The casts of gradient, tiling and paint parameters: colour stops, text
// fills, ratio and length pairs, gradient positions.
#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/tiling.hpp"

namespace morla_library::foundations::args {

using cast::AcceptedTypes;
using morla_utils::err;

HintedResult<ColorStopCast::Output> ColorStopCast::cast(Value&& v, Span span) {
    // The conversion sees the value without its position, so the span is filled in afterwards.
    // Without that step the stop would keep whatever span the conversion left in it.
    MORLA_TRY_ASSIGN(Output s, visualize::color_stop_from_value(std::move(v)));
    s.span = span;
    return s;
}

HintedResult<TextFillCast::Output> TextFillCast::cast(Value&& v) {
    // Two stages: any paint is converted first, then text_fill_check may still refuse it as a fill
    // for text.
    MORLA_TRY_ASSIGN(visualize::Paint p, visualize::paint_from_value(std::move(v)));
    MORLA_TRY(visualize::text_fill_check(p));
    return p;
}

// An array passes whatever its length or items; color_stop_from_value judges those.
bool ColorStopCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Color) || v.is(ValueKind::Array);
}
AcceptedTypes ColorStopCast::input() { return cast::accepted_types_of({&ty::kColorType, &ty::kArrayType}); }

HintedResult<RatioPairCast::Output> RatioPairCast::cast(Value&& v) {
    return visualize::axes_ratio_from_value(std::move(v));
}
namespace {

// Auto (none) or the pair that `C` reads from an array.
template <class C>
HintedResult<std::optional<typename C::Output>> auto_or_pair(Value&& v) {
    using Output = std::optional<typename C::Output>;
    if (v.is_auto()) return Output();
    // This test names both array and auto in its error. The array's length and item types are left
    // to C: with LengthPairCast, three lengths get past this line and fail in the cast below.
    if (!v.is(ValueKind::Array))
        return err(cast::expected_found_error(cast::accepted_types_of({&ty::kArrayType, &ty::kAutoType}), v));
    MORLA_TRY_ASSIGN(typename C::Output pair, C::cast(std::move(v)));
    return Output(pair);
}

}  // namespace

HintedResult<SmartRatioPairCast::Output> SmartRatioPairCast::cast(Value&& v) {
    return auto_or_pair<RatioPairCast>(std::move(v));
}

// The result keeps whether a ratio or an angle was given; neither is converted into the other.
HintedResult<GradientPositionCast::Output> GradientPositionCast::cast(Value&& v) {
    if (v.is(ValueKind::Ratio)) return Output(v.as_ratio());
    if (v.is(ValueKind::Angle)) return Output(v.as_angle());
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kRatioType, &ty::kAngleType}), v));
}

HintedResult<LengthPairCast::Output> LengthPairCast::cast(Value&& v) {
    return visualize::length_pair_from_value(std::move(v));
}
HintedResult<TilingSizeCast::Output> TilingSizeCast::cast(Value&& v) {
    return auto_or_pair<LengthPairCast>(std::move(v));
}

// Reads the gradient as a positional argument reported under the name "self".
SourceResult<visualize::Gradient> cast_self_arg_gradient(Args& args) {
    return expect_positional<GradientCast>(args, "self");
}

}  // namespace morla_library::foundations::args
