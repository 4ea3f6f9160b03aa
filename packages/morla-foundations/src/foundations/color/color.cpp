// Equality, hashing and the text of colours; hex strings; lightening,
// darkening, saturation and negation; spot colours and conversion into a
// space; mixing, hue rotation and alpha scaling.
#include "morla_library/foundations/color/color.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/round.hpp"

namespace morla_library::visualize {

ColorantRef make_colorant(ColorantName kind, morla_utils::CompactStr name, Color fallback) {
    return morla_utils::make_arc<SpotColorant>(kind, std::move(name), std::move(fallback));
}

inline namespace color {

namespace {

using diag::HintedString;
using morla_utils::err;
namespace repr = foundations::repr;

// A ratio narrowed to 32 bits; beyond the float range it is an infinity.
float narrow(double x) noexcept {
    // Converting a finite double outside the float range is undefined in C++, so such values are
    // replaced first: 1e39 becomes infinity. NaN and infinities pass through the cast unchanged.
    if (std::isfinite(x) && std::fabs(x) > static_cast<double>(FLT_MAX))
        return x < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(x);
}

// NaN fails both comparisons and comes back as NaN, so callers that need a number must test for it
// themselves, as from_mean does.
float clamp01(float x) noexcept { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

bool is_hue_space(ColorSpace s) noexcept {
    return s == ColorSpace::Oklch || s == ColorSpace::Hsl || s == ColorSpace::Hsv;
}
// Meaningful only for the spaces that is_hue_space accepts: Oklch keeps its hue third, Hsl and Hsv
// keep it first.
std::size_t hue_index(ColorSpace s) noexcept { return s == ColorSpace::Oklch ? 2 : 0; }

// Rounded half away from zero and limited to 0..255; NaN gives 0.
std::uint8_t eq_byte(float v) noexcept {
    // This rounding differs from the one in color_to_hex: 0.3 scales to 76.5, which becomes 77
    // here and 76 there. The two cannot be swapped without changing which colours are equal or
    // what is printed.
    const float r = std::round(v * 255.0f);
    if (!(r > 0.0f)) return 0;
    return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

// The reduction of equality: h - 360 floor(h / 360), 360 and subnormals as 0.
float eq_hue(float h) noexcept {
    float r = h - 360.0f * std::floor(h / 360.0f);
    // A tiny negative hue such as -0.000001 gives a remainder that rounds up to 360 in float, so
    // the upper end has to be folded back to 0. Ordinary values need only the subtraction: -30
    // becomes 330.
    if (r >= 360.0f || std::fpclassify(r) == FP_SUBNORMAL) r = 0.0f;
    return r;
}

// -0 hashes like 0.
void hash_float(morla_utils::Hasher& h, float f) {
    h.write_u32(std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f));
}

// Turns a four-lane vector back into a colour. Grey stores just lightness and alpha, so its alpha
// moves from the last lane to the second slot, undoing what color_components_vec4 does.
Color build(ColorSpace space, const Quad& m) noexcept {
    if (space == ColorSpace::D65Gray) return Color::in_space(space, {m[0], m[3], 0.0f, 0.0f});
    return Color::in_space(space, m);
}

}  // namespace

// ---- component vector -------------------------------------------------------------

float wrap_hue(float h) noexcept {
    // The subtraction brings the hue into the half turn either side of 0, and negative results
    // then gain a full turn. 450 becomes 90; 190 becomes -170 and then 190 again.
    float n = h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f);
    if (n < 0.0f) n += 360.0f;
    return n;
}

// Gives every space the same four lanes, so that mixing can average them blindly. Grey repeats its
// lightness three times and puts alpha last. For Cmyk the last lane is the fourth ink, not alpha.
Quad color_components_vec4(const Color& c) noexcept {
    const Quad& q = c.components();
    switch (c.space()) {
        case ColorSpace::D65Gray:
            return {q[0], q[0], q[0], q[1]};
        case ColorSpace::Oklch:
            return {q[0], q[1], wrap_hue(q[2]), q[3]};
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            return {wrap_hue(q[0]), q[1], q[2], q[3]};
        default:
            return q;
    }
}

// Computes in double so that the printed digits are not disturbed by float rounding: -90 shows as
// 270. NaN shows as 0, and a result that rounds up to a full turn is folded to 0.
double hue_for_display(float h) noexcept {
    if (std::isnan(h)) return 0.0;
    const double d = static_cast<double>(h);
    const double r = d - 360.0 * std::floor(d / 360.0);
    return r >= 360.0 ? 0.0 : r;
}

// ---- equality, hashing -----------------------------------------------------------

bool spot_colorant_eq(const SpotColorant& a, const SpotColorant& b) noexcept {
    if (&a == &b) return true;
    if (a.kind != b.kind) return false;
    // The name carries meaning only for custom colorants, so it is ignored for the other kinds,
    // and spot_colorant_hash leaves it out in the same cases. The fallback always counts.
    if (a.kind == ColorantName::Custom && a.name != b.name) return false;
    return color_eq(a.fallback, b.fallback);
}

void spot_colorant_hash(const SpotColorant& c, morla_utils::Hasher& h) {
    h.write_variant(static_cast<std::size_t>(c.kind));
    if (c.kind == ColorantName::Custom) h.write_str(c.name.view());
    color_hash(c.fallback, h);
}

bool color_eq(const Color& a, const Color& b) noexcept {
    if (a.kind() != b.kind()) return false;
    // Two spot colours are equal when tint and colorant agree, with the colorants compared by
    // content, so separately built ones can match.
    if (a.is_spot()) return a.tint() == b.tint() && spot_colorant_eq(*a.colorant(), *b.colorant());
    // No conversion takes place: the same visible colour written in two spaces counts as two
    // colours.
    if (a.space() != b.space()) return false;
    const Quad& x = a.components();
    const Quad& y = b.components();
    switch (a.space()) {
        case ColorSpace::D65Gray:
            // Alpha counts too: two greys of unlike opacity are different colours.
            return eq_byte(x[0]) == eq_byte(y[0]) && eq_byte(x[1]) == eq_byte(y[1]);
        case ColorSpace::Srgb:
            for (std::size_t i = 0; i < 4; ++i)
                if (eq_byte(x[i]) != eq_byte(y[i])) return false;
            return true;
        case ColorSpace::Oklch:
            // Only the hue is reduced before comparing, so 330 and -30 match. The other components
            // are compared as exact floats, which means a NaN there makes a colour unequal even to
            // itself.
            return x[0] == y[0] && x[1] == y[1] && eq_hue(x[2]) == eq_hue(y[2]) && x[3] == y[3];
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            return eq_hue(x[0]) == eq_hue(y[0]) && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
        default:
            return x == y;
    }
}

// What equality compares, fed in the same form.
void color_hash(const Color& c, morla_utils::Hasher& h) {
    // Each branch must apply the same reduction as its counterpart in color_eq. If one of them
    // changes alone, equal colours may hash differently and lookups by hash would miss them.
    h.write_u8(static_cast<std::uint8_t>(c.kind()));
    if (c.is_spot()) {
        spot_colorant_hash(*c.colorant(), h);
        c.tint().hash_into(h);
        return;
    }
    h.write_u8(static_cast<std::uint8_t>(c.space()));
    const Quad& q = c.components();
    switch (c.space()) {
        case ColorSpace::D65Gray:
            h.write_u8(eq_byte(q[0]));
            h.write_u8(eq_byte(q[1]));
            return;
        case ColorSpace::Srgb:
            for (float f : q) h.write_u8(eq_byte(f));
            return;
        case ColorSpace::Oklch:
            hash_float(h, q[0]);
            hash_float(h, q[1]);
            hash_float(h, eq_hue(q[2]));
            hash_float(h, q[3]);
            return;
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            hash_float(h, eq_hue(q[0]));
            for (std::size_t i = 1; i < 4; ++i) hash_float(h, q[i]);
            return;
        default:
            for (float f : q) hash_float(h, f);
    }
}

// A spot space never equals a process space. Spot spaces are compared by their colorants' content
// rather than by reference.
bool color_space_eq(const SpotOrProcessSpace& a, const SpotOrProcessSpace& b) noexcept {
    if (a.is_spot() != b.is_spot()) return false;
    if (a.is_spot()) return spot_colorant_eq(*a.spot(), *b.spot());
    return a.process() == b.process();
}

// ---- text ----------------------------------------------------------------------

namespace {

std::string ratio_text(float v) {
    // NaN is written as zero. The value is scaled to percent before formatting, so 0.5 is passed
    // on as 50 with the percent sign.
    const double x = std::isnan(v) ? 0.0 : static_cast<double>(v);
    return repr::format_float(x * 100.0, 2, false, "%");
}
std::string float_text(float v) { return repr::format_float(static_cast<double>(v), 3, false, ""); }
std::string hue_text(float v) { return repr::format_float(hue_for_display(v), 2, false, "deg"); }

// Writes a constructor call such as luma(50%). Alpha is appended only when it is not exactly 1, so
// opaque colours stay short; at half opacity the same grey ends in a second 50%.
std::string call_text(std::string_view name, std::initializer_list<std::string> parts, float alpha,
                      bool with_alpha) {
    std::string out(name);
    out += "(";
    bool first = true;
    for (const std::string& p : parts) {
        if (!first) out += ", ";
        out += p;
        first = false;
    }
    if (with_alpha && alpha != 1.0f) out += ", " + ratio_text(alpha);
    out += ")";
    return out;
}

}  // namespace

std::string colorant_name_repr(const SpotColorant& c) {
    switch (c.kind) {
        case ColorantName::All:
            return repr::string_repr("all");
        case ColorantName::Custom:
            return repr::string_repr(c.name.view());
        case ColorantName::None:
            break;
    }
    // The colorant without a name is written as a bare none, in contrast to the quoted strings
    // above.
    return "none";
}

// This calls color_repr for the fallback, which would come back here if the fallback were a spot
// colour itself, so the nesting ends with a process colour.
morla_utils::CompactStr spot_colorant_repr(const SpotColorant& c) {
    return morla_utils::CompactStr("color.spot(" + colorant_name_repr(c) + ", " +
                                   color_repr(c.fallback).to_string() + ")");
}

morla_utils::CompactStr color_repr(const Color& c) {
    if (c.is_spot()) {
        return morla_utils::CompactStr(spot_colorant_repr(*c.colorant()).to_string() + ".tint(" +
                                       ratio_text(static_cast<float>(c.tint().get())) + ")");
    }
    const Quad& q = c.components();
    std::string out;
    switch (c.space()) {
        case ColorSpace::D65Gray:
            out = call_text("luma", {ratio_text(q[0])}, q[1], true);
            break;
        case ColorSpace::Oklab:
            out = call_text("oklab", {ratio_text(q[0]), float_text(q[1]), float_text(q[2])}, q[3], true);
            break;
        case ColorSpace::Oklch:
            out = call_text("oklch", {ratio_text(q[0]), float_text(q[1]), hue_text(q[2])}, q[3], true);
            break;
        case ColorSpace::Srgb:
            // The only space written as hex digits. Components are therefore rounded to whole
            // bytes in the text, and color_to_hex decides whether alpha shows.
            out = "rgb(" + repr::string_repr(color_to_hex(c)) + ")";
            break;
        case ColorSpace::LinearRgb:
            out = call_text("color.linear-rgb", {ratio_text(q[0]), ratio_text(q[1]), ratio_text(q[2])}, q[3],
                            true);
            break;
        case ColorSpace::Cmyk:
            // All four values are inks, so alpha is switched off; a fixed 1 fills the argument.
            out = call_text("cmyk", {ratio_text(q[0]), ratio_text(q[1]), ratio_text(q[2]), ratio_text(q[3])},
                            1.0f, false);
            break;
        case ColorSpace::Hsl:
            out = call_text("color.hsl", {hue_text(q[0]), ratio_text(q[1]), ratio_text(q[2])}, q[3], true);
            break;
        case ColorSpace::Hsv:
            out = call_text("color.hsv", {hue_text(q[0]), ratio_text(q[1]), ratio_text(q[2])}, q[3], true);
            break;
    }
    return morla_utils::CompactStr(out);
}

// ---- hex strings --------------------------------------------------------------------

std::string color_to_hex(const Color& c) {
    // Spot colours have no rgb components, so they are first replaced by their process equivalent.
    const Quad q = color_to_rgba(process_equivalent(c)).components();
    auto byte = [](float v) -> unsigned {
        // As a result, a NaN component prints as 255, whereas eq_byte counts it as 0.
        float s = std::fmin(v * 255.0f, 255.0f);  // fmin passes over NaN
        if (!(s > 0.0f)) return 0;
        return static_cast<unsigned>(std::nearbyint(s));  // halves to even
    };
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    const unsigned alpha = byte(q[3]);
    // Alpha gets its two digits only when it is below 255: opaque red is #ff0000, and at half
    // opacity, where 127.5 rounds to 128, it is #ff000080.
    for (std::size_t i = 0; i < (alpha == 255 ? 3u : 4u); ++i) {
        const unsigned b = i == 3 ? alpha : byte(q[i]);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// One leading # is optional. Letters are checked before the length, so a text with both problems
// reports the letters. The messages are string literals, so the returned views remain valid.
morla_utils::Result<Color, std::string_view> color_from_hex_str(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    for (char ch : text)
        if (digit(ch) < 0) return err(std::string_view("color string contains non-hexadecimal letters"));
    const std::size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return err(std::string_view("color string has wrong length"));
    const bool long_form = n >= 6;
    const std::size_t channels = (n == 4 || n == 8) ? 4 : 3;
    std::array<unsigned, 4> bytes{0, 0, 0, 255};
    for (std::size_t i = 0; i < channels; ++i) {
        // In the short form a digit stands for itself written twice, which is the same as
        // multiplying by 17: "f80" gives 255, 136 and 0. Without alpha digits the preset 255
        // stays, so the colour is opaque.
        bytes[i] = long_form ? static_cast<unsigned>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]))
                             : static_cast<unsigned>(digit(text[i]) * 17);
    }
    return Color::in_space(ColorSpace::Srgb,
                           {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f});
}

// ---- lightening, darkening, negation ----------------------------------------------------

namespace {

// The components that lightness moves, per space.
template <class F>
Color move_lightness(const Color& c, F move) {
    // Expects a process colour. Alpha is not touched in any space, and Cmyk comes back unchanged
    // because it has no lightness component; color_lighten and color_darken deal with it before
    // calling this.
    Quad q = c.components();
    switch (c.space()) {
        case ColorSpace::D65Gray:
        case ColorSpace::Oklab:
        case ColorSpace::Oklch:
            q[0] = move(q[0]);
            break;
        case ColorSpace::Srgb:
        case ColorSpace::LinearRgb:
            for (std::size_t i = 0; i < 3; ++i) q[i] = move(q[i]);
            break;
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            q[2] = move(q[2]);
            break;
        case ColorSpace::Cmyk:
            break;
    }
    return Color::in_space(c.space(), q);
}

}  // namespace

Color color_lighten(const Color& c, double factor) {
    const float f = narrow(factor);
    if (c.space() == ColorSpace::Cmyk) {
        Quad q = c.components();
        // Lightening takes away a share of each ink: 0.8 with a factor of 0.25 becomes 0.6.
        for (float& v : q) v = clamp01(v - v * f);
        return Color::in_space(ColorSpace::Cmyk, q);
    }
    return move_lightness(c, [f](float v) {
        // A positive factor covers a share of the way up to 1, and a negative one a share of the
        // way down to 0. For 0.2, a factor of 0.5 gives 0.6 and -0.5 gives 0.1. The maximum with 0
        // stops a component already past the limit from being pushed the opposite way.
        const float d = f >= 0.0f ? 1.0f - v : v;
        return clamp01(v + std::max(d, 0.0f) * f);
    });
}

Color color_darken(const Color& c, double factor) {
    const float f = narrow(factor);
    if (c.space() == ColorSpace::Cmyk) {
        Quad q = c.components();
        // Darkening adds ink in proportion to what is missing: 0.2 with a factor of 0.5 becomes
        // 0.6.
        for (float& v : q) v = clamp01(v + (1.0f - v) * f);
        return Color::in_space(ColorSpace::Cmyk, q);
    }
    return move_lightness(c, [f](float v) {
        // The mirror of color_lighten: a positive factor moves towards 0 and a negative one
        // towards 1, so 0.8 with 0.5 gives 0.4.
        const float d = f > 0.0f ? v : 1.0f - v;
        return clamp01(v - std::max(d, 0.0f) * f);
    });
}

// Negates in the given space and converts back, so the result is in the space c came in. The
// choice of space changes the outcome, because each negates different components.
Color color_negate_process(const Color& c, ColorSpace space) {
    Quad q = process_color_to_space(c, space).components();
    // Wraps the hue to the half turn either side of 0 and then adds half a turn, which gives the
    // opposite hue without leaving one turn: 30 becomes 210, and 200 goes by -160 to 20.
    auto turn = [](float h) { return h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f) + 180.0f; };
    switch (space) {
        case ColorSpace::D65Gray:
            q[0] = 1.0f - q[0];
            break;
        case ColorSpace::Oklab:
            q = {1.0f - q[0], -q[1], -q[2], q[3]};
            break;
        case ColorSpace::Oklch:
            q = {1.0f - q[0], q[1], turn(q[2]), q[3]};
            break;
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            // Only the hue turns; saturation and the third component stay, unlike Oklch, where
            // lightness is inverted as well.
            q[0] = turn(q[0]);
            break;
        case ColorSpace::Srgb:
        case ColorSpace::LinearRgb:
            for (std::size_t i = 0; i < 3; ++i) q[i] = 1.0f - q[i];
            break;
        case ColorSpace::Cmyk:
            // The first three inks are inverted and the fourth, black, is kept.
            for (std::size_t i = 0; i < 3; ++i) q[i] = 1.0f - q[i];
            break;
    }
    return process_color_to_space(Color::in_space(space, q), c.space());
}

// ---- saturation ---------------------------------------------------------------------

namespace {

diag::HintedResult<Color> adjust_saturation(const Color& c, double factor, bool saturate) {
    if (c.space() == ColorSpace::D65Gray) {
        return err(
            HintedString(saturate ? "cannot saturate grayscale color" : "cannot desaturate grayscale color",
                         {"try converting your color to RGB first"}));
    }
    const float f = narrow(factor);
    const bool hue_space = c.space() == ColorSpace::Hsl || c.space() == ColorSpace::Hsv;
    // Hsl and Hsv both hold saturation in the second component, so such colours are changed
    // directly. Others make a round trip through Hsv and return to their own space at the end.
    const Color hsx = hue_space ? c : color_to_hsv(c);
    Quad q = hsx.components();
    const float s = q[1];
    float moved;
    if (saturate) {
        // The same rule as for lightness: the factor is a share of the distance left. A saturation
        // of 0.4 with a factor of 0.5 rises to 0.7, and desaturating by the same factor lowers it
        // to 0.2.
        const float d = f >= 0.0f ? 1.0f - s : s;
        moved = s + std::max(d, 0.0f) * f;
    } else {
        const float d = f > 0.0f ? s : 1.0f - s;
        moved = s - std::max(d, 0.0f) * f;
    }
    q[1] = clamp01(moved);
    return process_color_to_space(Color::in_space(hsx.space(), q), c.space());
}

HintedString spot_refusal(std::string_view verb) {
    return HintedString(diag::CompactStr("cannot " + std::string(verb) + " spot color"),
                        {"try using the fallback color instead"});
}

}  // namespace

// Like color_desaturate, this expects a process colour. Where a spot colour may arrive,
// color_saturate_guarded and Color::desaturate_impl refuse it first.
diag::HintedResult<Color> color_saturate(const Color& c, double factor) {
    return adjust_saturation(c, factor, true);
}

diag::HintedResult<Color> color_desaturate(const Color& c, double factor) {
    return adjust_saturation(c, factor, false);
}

diag::SourceResult<Color> color_saturate_guarded(const Color& self, double factor, morla_syntax::Span span) {
    if (self.is_spot()) return err(diag::error_at_span_list_lib(span, spot_refusal("saturate")));
    return diag::hinted_at_span(color_saturate(self, factor), span);
}

}  // namespace color

// A member function has to be defined in a namespace that encloses its class, which is why the
// inline namespace is closed before this definition and opened again after it.
diag::SourceResult<Color> Color::desaturate_impl(const Color& self, double factor, morla_syntax::Span span) {
    if (self.is_spot()) return err(diag::error_at_span_list_lib(span, spot_refusal("desaturate")));
    return diag::hinted_at_span(color_desaturate(self, factor), span);
}

inline namespace color {

// ---- spot colours -------------------------------------------------------------------

Color process_equivalent(const Color& c) {
    if (!c.is_spot()) return c;
    const double tint = c.tint().get();
    // The tint says how much of the colorant is applied, so the fallback is lightened by the rest.
    // With a tint of 0.25, an rgb component of 0.2 becomes 0.8. A full tint gives the fallback
    // unlightened, and NaN is treated like a tint of 0.
    return color_lighten(c.colorant()->fallback, std::isnan(tint) ? 1.0 : 1.0 - tint);
}

// Conversion into a process space goes through the process equivalent and loses the colorant.
// There is no way back: a spot space accepts only colours that already use an equal colorant, and
// those are returned with their tint unchanged.
diag::HintedResult<Color> color_to_space(const Color& c, const SpotOrProcessSpace& space) {
    if (!space.is_spot()) return process_color_to_space(process_equivalent(c), space.process());
    const SpotColorant& target = *space.spot();
    if (!c.is_spot()) {
        return err(HintedString(
            "cannot convert process color to spot colorant space",
            {"process color cannot be expressed in spot colorant `" + colorant_name_repr(target) + "`",
             "try converting the spot color to the process space instead"}));
    }
    if (spot_colorant_eq(*c.colorant(), target)) return c;
    return err(HintedString("cannot convert spot color to different spot colorant",
                            {"colorant of the color is `" + colorant_name_repr(*c.colorant()) + "`",
                             "colorant of the color space is `" + colorant_name_repr(target) + "`"}));
}

diag::HintedResult<Color> spot_color_with_tint(const ColorantRef& colorant, double tint) {
    // Both ends of the range, 0 and 1, are allowed. NaN fails neither comparison and so passes;
    // process_equivalent has its own case for it.
    if (tint < 0.0) return err(HintedString("spot color tint must be positive"));
    if (tint > 1.0) return err(HintedString("spot color tint must not exceed 100%"));
    return Color::spot(*colorant, layout::Ratio(tint));
}

Quad color_for_tag_attr(const Color& c) { return color_to_rgba(process_equivalent(c)).components(); }

// ---- mixing ---------------------------------------------------------------------------

namespace {

Quad mix_lanes(const Color& c) {
    if (c.is_spot()) {
        // The tint fills all lanes so that spot colours can run through the same averaging as the
        // others. from_mean reads only the first one back.
        const float t = static_cast<float>(c.tint().get());
        return {t, t, t, t};
    }
    return color_components_vec4(c);
}

Color from_mean(const Quad& m, const SpotOrProcessSpace& space) {
    if (space.is_spot()) {
        float t = clamp01(m[0]);
        // clamp01 lets NaN through, so it is replaced here before it can become a tint.
        if (std::isnan(t)) t = 0.0f;
        return Color::spot(*space.spot(), layout::Ratio(static_cast<double>(t)));
    }
    return build(space.process(), m);
}

// The two-colour rule of the hue spaces: the hue goes the short way round.
Color mix_hue_pair(const Quad& a, float wa, const Quad& b, float wb, ColorSpace space) {
    const float total = wa + wb;
    Quad m;
    for (std::size_t i = 0; i < 4; ++i) m[i] = (a[i] * wa + b[i] * wb) / total;
    const std::size_t h = hue_index(space);
    float ha = a[h], hb = b[h];
    // Hues more than half a turn apart are closer across 0, so the smaller one is raised by a full
    // turn before averaging. For 350 and 10 with equal weights, 10 becomes 370 and the mean is
    // 360, where a plain mean would give 180.
    if (std::fabs(ha - hb) > 180.0f) {
        if (ha < hb) {
            ha += 360.0f;
        } else {
            hb += 360.0f;
        }
    }
    // Replaces the plain mean that the loop above wrote into the hue lane. The remaining lanes
    // keep theirs.
    m[h] = (ha * wa + hb * wb) / total;
    return build(space, m);
}

// Mixing stays in the spot space only if all the colours are spot colours of one equal colorant.
// An empty list or a single exception leads to Oklab, in which spot colours take part through
// their process equivalents.
SpotOrProcessSpace default_mix_space(const std::vector<WeightedColor>& colors) {
    if (colors.empty() || !colors.front().color.is_spot()) return ColorSpace::Oklab;
    const SpotColorant& first = *colors.front().color.colorant();
    for (const WeightedColor& w : colors) {
        if (!w.color.is_spot() || !spot_colorant_eq(*w.color.colorant(), first)) return ColorSpace::Oklab;
    }
    return colors.front().color.colorant_ref();
}

const HintedString& weights_error() {
    static const HintedString e("sum of weights must be positive");
    return e;
}

}  // namespace

diag::HintedResult<Color> color_mix(const std::vector<WeightedColor>& colors,
                                    const std::optional<SpotOrProcessSpace>& given) {
    const SpotOrProcessSpace space = given ? *given : default_mix_space(colors);
    const bool hue = !space.is_spot() && is_hue_space(space.process());
    // An average of three or more angles depends on the order in which they are joined, so hue
    // spaces take two at most. The check comes before any conversion, so this error is reported
    // ahead of conversion errors.
    if (hue && colors.size() >= 3)
        return err(HintedString("cannot mix more than two colors in a hue-based space"));
    if (hue && colors.size() == 2) {
        MORLA_TRY_ASSIGN(Color a, color_to_space(colors[0].color, space));
        MORLA_TRY_ASSIGN(Color b, color_to_space(colors[1].color, space));
        const float wa = static_cast<float>(colors[0].weight), wb = static_cast<float>(colors[1].weight);
        // Written as a negation so that a NaN sum is refused along with zero and negative ones.
        if (!(wa + wb > 0.0f)) return err(weights_error());
        return mix_hue_pair(mix_lanes(a), wa, mix_lanes(b), wb, space.process());
    }
    Quad sum{0, 0, 0, 0};
    float total = 0.0f;
    for (const WeightedColor& w : colors) {
        MORLA_TRY_ASSIGN(Color c, color_to_space(w.color, space));
        const Quad v = mix_lanes(c);
        const float weight = static_cast<float>(w.weight);
        // The weights need not add up to 1, since the sum is divided by their total. Values 0.2
        // and 0.6 with weights 1 and 3 add up to 2, and dividing by 4 gives 0.5.
        for (std::size_t i = 0; i < 4; ++i) sum[i] += weight * v[i];
        total += weight;
    }
    // An empty list also ends here, because its total is 0. The test must precede the division.
    if (!(total > 0.0f)) return err(weights_error());
    for (float& s : sum) s /= total;
    return from_mean(sum, space);
}

// The short form without checks: both colours must already be in the given space and the weights
// must have a positive sum, because nothing is converted or refused here.
Color color_mix_two(const Color& a, float wa, const Color& b, float wb, const SpotOrProcessSpace& space) {
    const Quad x = mix_lanes(a), y = mix_lanes(b);
    if (!space.is_spot() && is_hue_space(space.process())) return mix_hue_pair(x, wa, y, wb, space.process());
    const float total = wa + wb;
    Quad m;
    for (std::size_t i = 0; i < 4; ++i) m[i] = (wa * x[i] + wb * y[i]) / total;
    return from_mean(m, space);
}

// ---- rotation, alpha, negation ----------------------------------------------------------

diag::HintedResult<Color> color_rotate_hue(const Color& c, double radians, ColorSpace space) {
    if (!is_hue_space(space)) return err(HintedString("this color space does not support hue rotation"));
    Quad q = process_color_to_space(process_equivalent(c), space).components();
    // The angle comes in radians and hues are kept in degrees, so a quarter turn adds 90. The sum
    // is not wrapped here.
    q[hue_index(space)] += static_cast<float>(radians / 0.017453292519943295);
    const Color rotated = Color::in_space(space, q);
    if (c.is_spot()) {
        return color_to_space(rotated, c.colorant_ref());
    }
    return process_color_to_space(rotated, c.space());
}

diag::HintedResult<Color> color_scale_alpha(const Color& c, double scale) {
    if (c.is_spot()) return err(HintedString("spot colors do not have an alpha component"));
    if (c.space() == ColorSpace::Cmyk) return err(HintedString("CMYK does not have an alpha component"));
    Quad q = c.components();
    // Grey has only two components and keeps alpha in the second; the remaining spaces keep it in
    // the fourth. Cmyk was turned away above because its fourth component is ink.
    const std::size_t i = c.space() == ColorSpace::D65Gray ? 1 : 3;
    const float s = static_cast<float>(scale);
    const float a = q[i];
    // A positive scale moves alpha towards 1 by a share of what is missing, a negative one towards
    // 0: from 0.5, a scale of 0.5 gives 0.75 and -0.5 gives 0.25.
    q[i] = clamp01(scale > 0.0 ? a + s * (1.0f - a) : a + s * a);
    return Color::in_space(c.space(), q);
}

diag::HintedResult<Color> color_negate(const Color& c, const std::optional<SpotOrProcessSpace>& space) {
    SpotOrProcessSpace own;
    if (c.is_spot()) {
        own = c.colorant_ref();
    } else {
        own = c.space();
    }
    // Without a given space, a spot colour is negated within its own colorant, since a process
    // result could not be converted back to it. Process colours use Oklab.
    const SpotOrProcessSpace target =
        space ? *space : (c.is_spot() ? own : SpotOrProcessSpace(ColorSpace::Oklab));
    MORLA_TRY_ASSIGN(Color in, color_to_space(c, target));
    Color negated;
    if (in.is_spot()) {
        // The negative of a tint is the share left over: 0.3 becomes 0.7. NaN would survive the
        // subtraction, so it is set to 0.
        double t = 1.0 - in.tint().get();
        if (std::isnan(t)) t = 0.0;
        negated = Color::spot(*in.colorant(), layout::Ratio(t));
    } else {
        negated = color_negate_process(in, in.space());
    }
    return color_to_space(negated, own);
}

}  // namespace color

}  // namespace morla_library::visualize

namespace morla_library::foundations::dynamic {

const ty::TypeRecord& DynamicTraits<visualize::ColorantRef>::type() { return ty::kSpotType; }

// Builds the debugging text, which shows the name as an optional value and differs from the form
// that spot_colorant_repr writes.
std::string DynamicTraits<visualize::ColorantRef>::debug(const visualize::ColorantRef& c) {
    std::string name;
    switch (c->kind) {
        case visualize::ColorantName::All:
            name = "Some(All)";
            break;
        case visualize::ColorantName::Custom:
            name = "Some(Custom(" + repr::string_repr(c->name.view()) + "))";
            break;
        case visualize::ColorantName::None:
            name = "None";
            break;
    }
    return "SpotColorant { name: " + name + ", fallback: " + visualize::color_repr(c->fallback).to_string() +
           " }";
}

}  // namespace morla_library::foundations::dynamic
