// The members of colours and colour spaces: each reads its value through the
// conversion of its type.
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"

namespace morla_library::foundations::args {

using cast::AcceptedTypes;
using morla_utils::err;

HintedResult<ColorSpaceCast::Output> ColorSpaceCast::cast(Value&& v) {
    return visualize::color_space_from_value(std::move(v));
}
// A colour space can arrive as a function or as a spot colorant, so both types are offered.
AcceptedTypes ColorSpaceCast::input() { return cast::accepted_types_of({&ty::kFuncType, &ty::kSpotType}); }

HintedResult<SmartColorSpaceCast::Output> SmartColorSpaceCast::cast(Value&& v) {
    // The value auto is settled before the conversion and gives a default-made Output, so callers
    // can tell it from a space that was named.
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
HintedResult<float> RatioComponentCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(double r, visualize::ratio_component_from_value(std::move(v)));
    // The conversion works in double, while colour components are stored as float.
    return static_cast<float>(r);
}
// This looks only at the kind of the value, so cast can still fail on a value admitted here. It
// must stay in step with the type that input names.
bool RatioComponentCast::admits(const Value& v) noexcept { return v.is(ValueKind::Ratio); }
AcceptedTypes RatioComponentCast::input() { return cast::AcceptedTypes::of_type(ty::kRatioType); }

HintedResult<float> ColorComponentCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(double c, visualize::rgb_component_from_value(std::move(v)));
    return static_cast<float>(c);
}
bool ColorComponentCast::admits(const Value& v) noexcept {
    // Integers and ratios are let in, and plain floats are not. The same two types appear in
    // input, so extend both together.
    return v.is(ValueKind::Int) || v.is(ValueKind::Ratio);
}
AcceptedTypes ColorComponentCast::input() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kRatioType});
}
HintedResult<float> FloatOrRatioComponentCast::cast(Value&& v) {
    return visualize::float_or_ratio_from_value(std::move(v));
}

}  // namespace morla_library::foundations::args
