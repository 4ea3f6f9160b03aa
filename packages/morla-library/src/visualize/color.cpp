// Equality, hashing and the text of colours; saturation and the colour
// type's methods.
#include "morla_library/visualize/color.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/native.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/scope.hpp"
#include "morla_library/foundations/ty.hpp"

namespace morla_library::visualize {

// Compares by representation: the same visible colour in two spaces is unequal. Components compare
// as floats, so 0.0 equals -0.0, and a NaN component makes a colour unequal even to itself.
bool color_eq(const Color& a, const Color& b) noexcept {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == ColorKind::Spot) {
        const SpotColorant* x = a.colorant();
        const SpotColorant* y = b.colorant();
        // A shared colorant settles the matter by pointer; separate ones are equal when both name
        // and fallback match. The fallback is a colour itself, hence the recursion.
        if (x != y && (x->name != y->name || !color_eq(x->fallback, y->fallback))) return false;
        return a.tint() == b.tint();
    }
    return a.space() == b.space() && a.components() == b.components();
}

// Must stay in step with color_eq: whatever that treats as equal has to feed the same bytes here,
// so the colorant's pointer is never hashed, only its name and fallback.
void color_hash(const Color& c, morla_utils::Hasher& h) {
    h.write_u8(static_cast<std::uint8_t>(c.kind()));
    if (c.kind() == ColorKind::Spot) {
        h.write_str(c.colorant()->name.view());
        color_hash(c.colorant()->fallback, h);
        c.tint().hash_into(h);
        return;
    }
    h.write_u8(static_cast<std::uint8_t>(c.space()));
    // The two zeros compare equal but differ in their sign bit, so -0.0 is replaced by 0.0 before
    // its bits are taken.
    for (float f : c.components()) h.write_u32(std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f));
}

namespace {

// Gives the callable name that color_repr prints; some spaces are reached through the `color`
// scope and carry that prefix.
std::string_view space_constructor(ColorSpace s) {
    switch (s) {
        case ColorSpace::Oklab:
            return "oklab";
        case ColorSpace::Oklch:
            return "oklch";
        case ColorSpace::LinearRgb:
            return "color.linear-rgb";
        case ColorSpace::Srgb:
            return "rgb";
        case ColorSpace::Luma:
            return "luma";
        case ColorSpace::Cmyk:
            return "cmyk";
        case ColorSpace::Hsl:
            return "color.hsl";
        case ColorSpace::Hsv:
            return "color.hsv";
    }
    return "color";
}

// The number of leading components that color_repr prints. Four are stored for every space, but
// Luma shows only the first two.
std::size_t space_components(ColorSpace s) {
    switch (s) {
        case ColorSpace::Luma:
            return 2;
        case ColorSpace::Cmyk:
            return 4;
        default:
            return 4;
    }
}

}  // namespace

// A plain constructor call with the raw components; the colour layer gives
// each space its own form.
morla_utils::CompactStr color_repr(const Color& c) {
    namespace repr = foundations::repr;
    std::string out;
    if (c.kind() == ColorKind::Spot) {
        // A spot colour prints as two calls in a row, the colorant and then its tint as a
        // percentage: a tint of 0.5 ends in `(50%)`.
        out = "spot(" + repr::string_repr(c.colorant()->name.view()) + ")(" +
              repr::format_float(c.tint().get() * 100.0, 2, false, "%") + ")";
        return morla_utils::CompactStr(out);
    }
    out += space_constructor(c.space());
    out += "(";
    std::size_t n = space_components(c.space());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += repr::format_float(c.components()[i], 2, false, "");
    }
    out += ")";
    return morla_utils::CompactStr(out);
}

// ---- saturation -------------------------------------------------------------------

namespace {

namespace fnd = foundations;
using diag::HintedString;
using morla_utils::err;

// A ratio narrowed to 32 bits; beyond the float range it is an infinity.
float narrow(double x) noexcept {
    // Converting a finite double outside the float range is undefined in C++, so it is caught
    // before the cast: 1e300 becomes positive infinity. NaN and infinities go straight to the
    // cast.
    if (std::isfinite(x) && std::fabs(x) > static_cast<double>(FLT_MAX))
        return x < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(x);
}

diag::HintedResult<Color> adjust_saturation(const Color& c, double factor, bool saturate) {
    if (c.space() == ColorSpace::Luma) {
        return err(
            HintedString(saturate ? "cannot saturate grayscale color" : "cannot desaturate grayscale color",
                         {"try converting your color to RGB first"}));
    }
    const float f = narrow(factor);
    // HSL and HSV already carry a saturation and are changed in place; every other space takes a
    // detour through HSV.
    const bool hue_space = c.space() == ColorSpace::Hsl || c.space() == ColorSpace::Hsv;
    const Color hsx = hue_space ? c : color_to_hsv(c);
    std::array<float, 4> q = hsx.components();
    // Slot 1 is the saturation in HSL and in HSV alike.
    const float s = q[1];
    float moved;
    if (saturate) {
        // A negative factor turns the direction round, so the room is then the distance to 0: at
        // 0.4, a factor of -0.5 gives 0.4 - 0.4 * 0.5 = 0.2.
        const float d = f >= 0.0f ? 1.0f - s : s;
        // A saturation above 1 would make the room negative and reverse the movement, so the room
        // is held at 0 or more.
        moved = s + std::max(d, 0.0f) * f;
    } else {
        // The mirror image of the branch above: a negative factor here moves towards 1, so the
        // room is 1 - s.
        const float d = f > 0.0f ? s : 1.0f - s;
        moved = s - std::max(d, 0.0f) * f;
    }
    // Large factors overshoot, so the result is clamped; an infinite factor on a saturation of 0.4
    // ends at exactly 1 or 0.
    q[1] = moved < 0.0f ? 0.0f : moved > 1.0f ? 1.0f : moved;
    // The result goes back to the space the caller's colour was in, so the HSV detour does not
    // show in its type.
    return process_color_to_space(Color::in_space(hsx.space(), q), c.space());
}

diag::SourceResult<Color> at_span(diag::HintedResult<Color> r, morla_syntax::Span span) {
    return diag::hinted_at_span(std::move(r), span);
}

HintedString spot_refusal(std::string_view verb) {
    return HintedString(diag::CompactStr("cannot " + std::string(verb) + " spot color"),
                        {"try using the fallback color instead"});
}

}  // namespace

// Has no check for spot colours; use the guarded form when the kind is not known.
diag::HintedResult<Color> color_saturate(const Color& c, double factor) {
    return adjust_saturation(c, factor, true);
}

diag::HintedResult<Color> color_desaturate(const Color& c, double factor) {
    return adjust_saturation(c, factor, false);
}

// The kind is tested first, because adjust_saturation goes straight to the colour space, which
// belongs to process colours. Both this refusal and the grayscale one are reported at `span`.
diag::SourceResult<Color> color_saturate_guarded(const Color& self, double factor, morla_syntax::Span span) {
    if (self.kind() == ColorKind::Spot)
        return err(diag::error_at_span_list_lib(span, spot_refusal("saturate")));
    return at_span(color_saturate(self, factor), span);
}

diag::SourceResult<Color> Color::desaturate_impl(const Color& self, double factor, morla_syntax::Span span) {
    if (self.kind() == ColorKind::Spot) {
        return err(diag::error_at_span_list_lib(span, spot_refusal("desaturate")));
    }
    return at_span(color_desaturate(self, factor), span);
}

// ---- the methods -------------------------------------------------------------------

namespace {

using fnd::args::Args;
using fnd::cast::AcceptedTypes;
using fnd::native::ParamInfo;

using fnd::args::ColorCast;
using fnd::args::RatioCast;

constexpr std::string_view kSource = "visualize/color";

// The common reading of `saturate` and `desaturate`: self, then the factor.
template <diag::SourceResult<Color> (*Body)(const Color&, double, morla_syntax::Span)>
diag::SourceResult<fnd::Value> factor_call(fnd::native::Engine&, const fnd::native::Context&, Args& args) {
    // Positional arguments are read in order, so the colour has to come before the factor, as
    // factor_params also lists them.
    MORLA_TRY_ASSIGN(Color self, fnd::args::expect_positional<ColorCast>(args, "self"));
    MORLA_TRY_ASSIGN(layout::Ratio factor, fnd::args::expect_positional<RatioCast>(args, "factor"));
    // An error from here ends the call before Body does any colour work.
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Color out, Body(self, factor.get(), args.span));
    return fnd::Value::from_color(out);
}

// Describes to callers what factor_call reads; a change to the parameters or their order has to be
// made in both.
std::vector<ParamInfo> factor_params(std::string_view self_qualified, std::string_view docs,
                                     std::string_view factor_qualified) {
    return {fnd::native::param_self(AcceptedTypes::of_type(fnd::ty::kColorType), self_qualified),
            fnd::native::param_positional("factor", AcceptedTypes::of_type(fnd::ty::kRatioType), docs,
                                          factor_qualified)};
}

std::vector<ParamInfo> saturate_params() {
    return factor_params("Color::saturate::self_", "The factor to saturate the color by.",
                         "Color::saturate::factor");
}
std::vector<ParamInfo> desaturate_params() {
    return factor_params("Color::desaturate::self_", "The factor to desaturate the color by.",
                         "Color::desaturate::factor");
}

AcceptedTypes returns_color() { return AcceptedTypes::of_type(fnd::ty::kColorType); }

}  // namespace

// Binds the guarded function, so calling the method on a spot colour reports the refusal with its
// hint.
const fnd::native::NativeFuncRecord kColorSaturate = {
    .call = &factor_call<&color_saturate_guarded>,
    .name = "saturate",
    .title = "Saturate",
    .docs =
        "Increases the saturation of a color by a given factor.\n\nWorks only on process colors; a grayscale "
        "color must be converted to RGB first.",
    .source_path = kSource,
    .qualified_name = "Color::saturate",
    .params = &saturate_params,
    .returns = &returns_color,
};

const fnd::native::NativeFuncRecord kColorDesaturate = {
    .call = &factor_call<&Color::desaturate_impl>,
    .name = "desaturate",
    .title = "Desaturate",
    .docs =
        "Decreases the saturation of a color by a given factor.\n\nWorks only on process colors; a grayscale "
        "color must be converted to RGB first.",
    .source_path = kSource,
    .qualified_name = "Color::desaturate",
    .params = &desaturate_params,
    .returns = &returns_color,
};

// A record becomes a method of the colour type by being defined here; declaring it above is not
// enough.
fnd::scope::Scope color_scope() {
    fnd::scope::Scope s;
    s.define_native(kColorSaturate);
    s.define_native(kColorDesaturate);
    return s;
}

}  // namespace morla_library::visualize
