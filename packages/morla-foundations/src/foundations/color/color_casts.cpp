// The casts of the colour functions' arguments: colour spaces, components,
// mixing operands, spot colorants and their names, process colours.
#include <cmath>
#include <string>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::visualize {

// Turns loosely typed values passed to colour functions into typed arguments, or into an error
// whose text names what was expected. The casts test a value's kind first and read it through the
// matching accessor afterwards. Both space casts rest on one lookup that recognises a space by its
// constructor function, and the spot casts look for a colorant reference inside a dynamic value.
// The last function runs the other way and produces values that the space cast reads back.
inline namespace color {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace cast = fnd::cast;
using diag::HintedResult;
using diag::HintedString;
using fnd::Value;
using fnd::ValueKind;
using morla_utils::err;

constexpr std::string_view kProcessSpaces =
    "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or `color.hsv`";
constexpr std::string_view kSpaces =
    "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, `color.hsv`, or spot "
    "colorant";

// The space a function value selects, by identity with the constructors.
std::optional<ColorSpace> constructor_space(const Value& v) {
    if (!v.is(ValueKind::Func)) return std::nullopt;
    const fnd::func::Func& f = v.as_func();
    // The native record may be read only once the function is known to be native, so other kinds
    // of function leave here.
    if (f.kind() != fnd::func::FuncKind::Native) return std::nullopt;
    // The index is cast straight to the enum, so the enumerators must run from 0 without gaps up
    // to the count.
    for (std::size_t i = 0; i < kColorSpaceCount; ++i) {
        const auto space = static_cast<ColorSpace>(i);
        // Addresses are compared, not names: a constructor bound to another name still matches,
        // while a different function of the same name does not. This needs one lasting record per
        // constructor.
        if (&f.native_record() == &color_space_constructor(space)) return space;
    }
    return std::nullopt;
}

// A function that is no constructor gets the bare list; other kinds also get the name of the type
// that was found.
HintedString space_error(std::string_view expectation, const Value& v) {
    if (v.is(ValueKind::Func)) return HintedString(expectation);
    return HintedString(std::string(expectation) + ", found " + std::string(ty::value_type(v).long_name));
}

const HintedString& ratio_range_error() {
    static const HintedString e("ratio must be between 0% and 100%");
    return e;
}

}  // namespace

HintedResult<ColorSpace> process_color_space_from_value(Value v) {
    if (auto s = constructor_space(v)) return *s;
    return err(space_error(kProcessSpaces, v));
}

HintedResult<SpotOrProcessSpace> color_space_from_value(Value v) {
    if (auto s = constructor_space(v)) return SpotOrProcessSpace(*s);
    if (v.is(ValueKind::Dyn)) {
        // The downcast gives null for a dynamic value of another type, which then falls through to
        // the error.
        if (const auto* c = v.as_dynamic().downcast<ColorantRef>()) return SpotOrProcessSpace(*c);
    }
    return err(space_error(kSpaces, v));
}

HintedResult<double> rgb_component_from_value(Value v) {
    if (v.is(ValueKind::Int)) {
        const std::int64_t i = v.as_int();
        if (i < 0 || i > 255) return err(HintedString("number must be between 0 and 255"));
        // Integers count in steps of 1/255, so 51 becomes 0.2 and 255 becomes 1.
        return static_cast<double>(i) / 255.0;
    }
    if (v.is(ValueKind::Ratio)) {
        const double r = v.as_ratio().get();
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // as well. Both 0% and 100% pass.
        if (!(r >= 0.0 && r <= 1.0)) return err(ratio_range_error());
        return r;
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kIntType, &ty::kRatioType}), v));
}

HintedResult<double> ratio_component_from_value(Value v) {
    if (!v.is(ValueKind::Ratio)) return err(cast::expected_found_type(ty::kRatioType, v));
    const double r = v.as_ratio().get();
    if (!(r >= 0.0 && r <= 1.0)) return err(ratio_range_error());
    return r;
}

HintedResult<float> float_or_ratio_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Int:
            return static_cast<float>(v.as_int());
        case ValueKind::Float:
            return static_cast<float>(v.as_float());
        case ValueKind::Ratio:
            // A ratio is scaled so that 100% means 0.4, hence 50% gives 0.2. Plain numbers are
            // taken as they stand, and no branch checks a range.
            return static_cast<float>(v.as_ratio().get() * 0.4);
        default:
            return err(
                cast::expected_found_error(cast::accepted_types_of({&ty::kFloatType, &ty::kRatioType}), v));
    }
}

// No range is enforced, so negative and zero weights pass through to the caller.
HintedResult<double> mix_weight_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Int:
            return static_cast<double>(v.as_int());
        case ValueKind::Float:
            return v.as_float();
        case ValueKind::Ratio:
            return v.as_ratio().get();
        default:
            return err(
                cast::expected_found_error(cast::accepted_types_of({&ty::kFloatType, &ty::kRatioType}), v));
    }
}

HintedResult<WeightedColor> weighted_color_from_value(Value v) {
    if (v.is(ValueKind::Color)) return WeightedColor{v.as_color(), 1.0};
    if (v.is(ValueKind::Array)) {
        const fnd::Array& items = v.as_array();
        // The length must be settled before the two items are indexed.
        if (items.size() != 2) return err(HintedString("expected a color or color-weight pair"));
        if (!items[0].is(ValueKind::Color)) return err(cast::expected_found_type(ty::kColorType, items[0]));
        MORLA_TRY_ASSIGN(double weight, mix_weight_from_value(items[1]));
        return WeightedColor{items[0].as_color(), weight};
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kColorType, &ty::kArrayType}), v));
}

HintedResult<ColorantRef> spot_colorant_from_value(Value v) {
    if (v.is(ValueKind::Dyn)) {
        if (const auto* c = v.as_dynamic().downcast<ColorantRef>()) return *c;
    }
    return err(cast::expected_found_type(ty::kSpotType, v));
}

HintedResult<std::pair<ColorantName, morla_utils::CompactStr>> spot_colorant_name_from_value(Value v) {
    using Out = std::pair<ColorantName, morla_utils::CompactStr>;
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
        // The value is moved from here, which is allowed because both paths below return and the
        // error at the end reads it only when this branch was not taken.
        MORLA_TRY_ASSIGN(fnd::Str text, fnd::args::StrCast::cast(std::move(v)));
        // The match is exact: "all" selects every plate and carries an empty name, while "All"
        // would become a custom colorant.
        if (text.view() == "all") return Out(ColorantName::All, morla_utils::CompactStr());
        return Out(ColorantName::Custom, std::move(text));
    }
    const cast::AcceptedTypes accepted = cast::AcceptedTypes::union_of(
        {cast::AcceptedTypes::of_value(Value::from_str("all"),
                                       "Use all available color plates instead of only a specific colorant."),
         cast::AcceptedTypes::of_type(ty::kStrType)});
    return err(cast::expected_found_error(accepted, v));
}

HintedResult<Color> process_color_from_value(Value v) {
    if (!v.is(ValueKind::Color)) return err(cast::expected_found_type(ty::kColorType, v));
    Color c = v.as_color();
    // Spot colours are colour values too, so the kind test above does not rule them out.
    if (c.is_spot()) return err(HintedString("spot color found where process color is required"));
    return c;
}

// Inverse of color_space_from_value: a spot space becomes a dynamic holding the reference that
// cast looks for, a process space the constructor that constructor_space finds by address.
Value color_space_value(const SpotOrProcessSpace& space) {
    if (space.is_spot()) return Value::from_dynamic(fnd::dynamic::Dynamic::make(space.spot_ref()));
    return Value::from_func(fnd::func::Func::native(color_space_constructor(space.process())));
}

}  // namespace color

}  // namespace morla_library::visualize
