/*
 * Turns loosely typed argument values into colours, ratios and angles for native functions. Each
 * cast is bound to one value kind and the type that goes with it; a colour argument of another
 * kind yields an error naming the colour type.
 */
#pragma once
// The argument casts the natives of colours and gradients share.
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/visualize/color.hpp"

namespace morla_library::visualize::arg_casts {

struct ColorCast {
    using Output = Color;
    static diag::HintedResult<Color> cast(foundations::Value&& v) {
        if (v.is(foundations::ValueKind::Color)) return v.as_color();
        return morla_utils::err(foundations::cast::expected_found_type(foundations::ty::kColorType, v));
    }
    // Makes the same test as `cast`, so a value admitted here is one that `cast` accepts. Change
    // the two together.
    static bool admits(const foundations::Value& v) noexcept { return v.is(foundations::ValueKind::Color); }
};
using RatioCast =
    foundations::args::KindCast<foundations::ValueKind::Ratio, foundations::ty::kRatioType, layout::Ratio,
                                [](foundations::Value& v) { return v.as_ratio(); }>;
using AngleCast =
    foundations::args::KindCast<foundations::ValueKind::Angle, foundations::ty::kAngleType, layout::Angle,
                                [](foundations::Value& v) { return v.as_angle(); }>;

}  // namespace morla_library::visualize::arg_casts
