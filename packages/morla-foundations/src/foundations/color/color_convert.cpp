// Conversions of process colours between the colour spaces, and the
// colour-managed path from CMYK to sRGB.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <lcms2.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::visualize {

// Converts a process colour from its own space into a requested one, with process_color_to_space
// as the dispatcher. Each target has a function that switches on the source space and takes a
// short path where one exists, otherwise going through sRGB, linear RGB or Oklab. Colours carry
// four floats whose meaning depends on the space: grey keeps alpha in slot 1, CMYK has its key in
// slot 3 and no alpha, the others keep alpha in slot 3. CMYK sources go through a shared
// colour-managed transform built on first use, while conversion into CMYK uses plain arithmetic.
// Clamping differs from branch to branch, so check it before rerouting a path.
inline namespace color {

namespace {

// NaN passes through: nothing here reports it.
float clamp01(float x) noexcept { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }
float at_least_zero(float x) noexcept { return x < 0.0f ? 0.0f : x; }

Color make(ColorSpace space, Quad q) noexcept { return Color::in_space(space, q); }
// Grey uses two slots, the value and then alpha; the last two are filled with zero.
Color luma(float l, float alpha) noexcept { return make(ColorSpace::D65Gray, {l, alpha, 0.0f, 0.0f}); }

// ---- Oklab ----------------------------------------------------------------------

// Cube-rooted cone responses to Lab.
Triple lms_to_lab(float l, float m, float s) noexcept {
    // The first row sums to 1 and the other two to 0, so equal responses give a neutral colour:
    // (1, 1, 1) becomes lightness 1 with a and b at about 0.
    return {0.210454255f * l + 0.793617785f * m - 0.00407204684f * s,
            1.9779985f * l - 2.42859221f * m + 0.45059371f * s,
            0.0259040371f * l + 0.782771766f * m - 0.808675766f * s};
}

Triple linear_rgb_to_oklab(float r, float g, float b) noexcept {
    // Inputs must be linear light. The weights of each row sum to about 1, so a grey yields three
    // equal responses.
    const float l = 0.412221462f * r + 0.536332548f * g + 0.0514459945f * b;
    const float m = 0.211903498f * r + 0.680699527f * g + 0.10739696f * b;
    const float s = 0.0883024633f * r + 0.28171885f * g + 0.629978716f * b;
    // cbrt keeps the sign of a negative response, which colours outside the sRGB gamut can
    // produce; pow with a fractional exponent would give NaN there.
    return lms_to_lab(std::cbrt(l), std::cbrt(m), std::cbrt(s));
}

// Lab back to (uncube-rooted) cone responses.
Triple oklab_to_lms(float lightness, float a, float b) noexcept {
    const float l = lightness + 0.396337777f * a + 0.215803757f * b;
    const float m = lightness - 0.105561346f * a - 0.0638541728f * b;
    const float s = lightness - 0.0894841775f * a - 1.29148555f * b;
    // Cubing undoes the cube root, sign included.
    return {l * l * l, m * m * m, s * s * s};
}

// The result is not clamped, and colours outside the sRGB gamut give channels below 0 or above 1.
// Callers decide whether to clamp.
Triple oklab_to_linear_rgb(float lightness, float a, float b) noexcept {
    const auto [l, m, s] = oklab_to_lms(lightness, a, b);
    return {4.0767417f * l - 3.3077116f * m + 0.230969936f * s,
            -1.26843798f * l + 2.60975742f * m - 0.341319382f * s,
            -0.00419608643f * l - 0.703418612f * m + 1.70761466f * s};
}

// The grey (on the sRGB curve) of the luminance of an Oklab colour.
float oklab_to_grey(float lightness, float a, float b) noexcept {
    const auto [l, m, s] = oklab_to_lms(lightness, a, b);
    // The weights take the luminance straight from the cone responses, without a detour through
    // RGB. With lightness 0.5 and a and b at 0, each response is 0.125, the luminance is 0.125 and
    // the grey comes out near 0.389.
    return linear_to_srgb(-0.040575761f * l + 1.1122868f * m - 0.071711063f * s);
}

// Polar to rectangular; a negative chroma counts as 0.
Triple oklch_to_oklab(float lightness, float chroma, float hue) noexcept {
    const float c = at_least_zero(chroma);
    // The hue is in degrees and the factor is pi / 180. It needs no wrapping, since sine and
    // cosine are periodic.
    const float h = hue * 0.017453292f;
    return {lightness, c * std::cos(h), c * std::sin(h)};
}

// Expects linear channels. Values on the sRGB curve must go through srgb_to_linear first, or the
// grey comes out wrong.
float relative_luminance(float r, float g, float b) noexcept {
    return 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
}

// ---- hue spaces -----------------------------------------------------------------

// HSL (`hsl` true) or HSV of red, green and blue; the hue is not wrapped.
Quad rgb_to_hue_space(float r, float g, float b, float alpha, bool hsl) noexcept {
    // Callers may pass unclamped channels, for instance from Oklab. Negatives are cut here so that
    // the maximum and minimum stay at or above 0; values above 1 remain until the final clamps.
    r = at_least_zero(r);
    g = at_least_zero(g);
    b = at_least_zero(b);
    float max, min, sep, sector;
    // Finds the largest channel, the signed difference of the other two and the sector where that
    // channel's hue is centred. A tie of red and green takes the second branch and still works:
    // (1, 1, 0) gives sector 2 and difference -1, hence hue 60.
    if (r > g) {
        max = r, min = g, sep = g - b, sector = 0.0f;
    } else {
        max = g, min = r, sep = b - r, sector = 2.0f;
    }
    // If blue is largest, the smaller of red and green is already in min; otherwise blue may still
    // lower it.
    if (b > max) {
        max = b, sep = r - g, sector = 4.0f;
    } else {
        min = std::min(b, min);
    }
    float hue = 0.0f, saturation = 0.0f;
    const float d = max - min;
    // Greys skip the division by zero and keep hue 0. A red with more blue than green gets a
    // negative hue: (1, 0, 0.5) gives -30, which hue_sectors later wraps to 330.
    if (max != min) hue = (sector + sep / d) * 60.0f;
    if (hsl) {
        const float sum = max + min;
        // The divisor is the largest chroma possible at this lightness. For (1, 0.5, 0.5) the sum
        // is 1.5 and d is 0.5, so the saturation is 0.5 / 0.5 = 1.
        if (max != min) saturation = sum > 1.0f ? d / (2.0f - sum) : d / sum;
        return {hue, clamp01(saturation), clamp01(sum / 2.0f), clamp01(alpha)};
    }
    // max is above 0 here, because it differs from min and neither is negative.
    if (max != min) saturation = d / max;
    return {hue, clamp01(saturation), clamp01(max), clamp01(alpha)};
}

Quad hsv_to_hsl(const Quad& c) noexcept {
    const float s = c[1], v = c[2];
    // x is twice the HSL lightness. Saturation 0.5 at value 1 gives x = 1.5, divisor 0.5 and so
    // saturation 1 at lightness 0.75.
    const float x = (2.0f - s) * v;
    float saturation = 0.0f;
    // Black has value 0 and white has divisor 0; isnormal turns away both, along with subnormals,
    // infinities and NaN, and leaves the saturation at 0.
    if (std::isnormal(v)) {
        const float divisor = x < 1.0f ? x : 2.0f - x;
        if (std::isnormal(divisor)) saturation = s * v / divisor;
    }
    return {c[0], clamp01(saturation), clamp01(x / 2.0f), clamp01(c[3])};
}

Quad hsl_to_hsv(const Quad& c) noexcept {
    const float s = c[1], l = c[2];
    // x is half the chroma, so lightness plus x is the largest channel, which is the HSV value.
    // Saturation 1 at lightness 0.25 gives x = 0.25, value 0.5 and saturation 1.
    const float x = l < 0.5f ? s * l : s * (1.0f - l);
    const float value = l + x;
    const float saturation = std::isnormal(value) ? 2.0f * x / value : 0.0f;
    return {c[0], clamp01(saturation), clamp01(value), clamp01(c[3])};
}

// The sector formulas with chroma `c` and offset `m`.
Triple hue_sectors(float hue, float c, float m) noexcept {
    // Wraps hues of either sign into one turn: -30 becomes 330 and 390 becomes 30.
    float h = hue - 360.0f * std::floor(hue / 360.0f);
    // A tiny negative hue can round up to exactly 360 after the addition, which would select the
    // last sector instead of the first.
    if (h >= 360.0f || std::fpclassify(h) == FP_SUBNORMAL) h = 0.0f;
    const float hp = h / 60.0f;
    // The middle channel rises and falls linearly across a pair of sectors. At hue 90, hp is 1.5
    // and x is half of c, giving half red and full green before the offset.
    const float x = c * (1.0f - std::fabs(hp - 2.0f * std::floor(hp / 2.0f) - 1.0f));
    Triple rgb;
    if (hp < 1.0f) {
        rgb = {c, x, 0.0f};
    } else if (hp < 2.0f) {
        rgb = {x, c, 0.0f};
    } else if (hp < 3.0f) {
        rgb = {0.0f, c, x};
    } else if (hp < 4.0f) {
        rgb = {0.0f, x, c};
    } else if (hp < 5.0f) {
        rgb = {x, 0.0f, c};
    } else {
        rgb = {c, 0.0f, x};
    }
    return {rgb[0] + m, rgb[1] + m, rgb[2] + m};
}

// ---- CMYK -----------------------------------------------------------------------

// Without colour management; alpha is dropped.
Quad naive_cmyk(float r, float g, float b) noexcept {
    // fmax passes over a NaN channel.
    const float k = 1.0f - std::fmax(std::fmax(r, g), b);
    // For black, w would be 0 and the divisions below would fail, so pure key is returned.
    if (k == 1.0f) return {0.0f, 0.0f, 0.0f, 1.0f};
    const float w = 1.0f - k;
    // The key takes the darkness common to the channels and the inks cover the rest. For (0.5,
    // 0.25, 0) the key is 0.5 and w is 0.5, which gives cyan 0, magenta 0.5 and yellow 1.
    return {(1.0f - r - k) / w, (1.0f - g - k) / w, (1.0f - b - k) / w, k};
}

// The built-in CMYK input profile: a 6-point table per ink from CMYK to Lab
// (D50), filled from the plain ink model in which each ink takes away its
// share of one primary and the key of all three. Built with the
// colour-management library, written out and parsed back like an embedded
// profile would be.
int sample_ink_model(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    // The library calls this for each grid node with 16-bit inks, where 65535 is full ink. The
    // cargo is the sRGB-to-Lab transform that build_cmyk_profile passes in.
    const float c = in[0] / 65535.0f, m = in[1] / 65535.0f, y = in[2] / 65535.0f, k = in[3] / 65535.0f;
    const float rgb[3] = {(1.0f - c) * (1.0f - k), (1.0f - m) * (1.0f - k), (1.0f - y) * (1.0f - k)};
    cmsCIELab lab;
    // The float input and double Lab output must match the pixel formats that transform was
    // created with.
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    // The version 2 Lab encoding goes with the version 2.1 profile being built; the version 4
    // encoding scales differently.
    cmsFloat2LabEncodedV2(out, &lab);
    // A zero return would stop the sampling and make the build fail.
    return TRUE;
}

// Returns the serialised profile, or an empty vector if a step fails.
std::vector<std::uint8_t> build_cmyk_profile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_FLT, lab, TYPE_Lab_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    // Six points for each of four inks make 1296 nodes with three outputs each.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 6, 4, 3, nullptr);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    bool ok = srgb && lab && to_lab && p && lut && table && description;
    if (ok) {
        cmsSetProfileVersion(p, 2.1);
        cmsSetDeviceClass(p, cmsSigInputClass);
        cmsSetColorSpace(p, cmsSigCmykData);
        cmsSetPCS(p, cmsSigLabData);
        cmsSetHeaderRenderingIntent(p, INTENT_PERCEPTUAL);
        // The chain stops at the first failure. The table has to be sampled before it goes into
        // the pipeline, and the pipeline must be complete before it is written as a tag.
        ok = cmsMLUsetASCII(description, "en", "US", "uCMY") &&
             cmsWriteTag(p, cmsSigProfileDescriptionTag, description) &&
             cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
             cmsStageSampleCLut16bit(table, sample_ink_model, to_lab, 0) &&
             cmsPipelineInsertStage(lut, cmsAT_END, table);
        table = nullptr;  // owned by the pipeline now, or freed below
        // Writing the tag stores a copy in the profile, so the pipeline can be freed below before
        // the profile is closed.
        ok = ok && cmsWriteTag(p, cmsSigAToB0Tag, lut);
    }
    std::vector<std::uint8_t> bytes;
    cmsUInt32Number size = 0;
    // The first call has no buffer and just reports the size; the second fills the buffer. If that
    // one fails, the partial bytes are discarded.
    if (ok && cmsSaveProfileToMem(p, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(p, bytes.data(), &size)) bytes.clear();
    }
    if (description) cmsMLUfree(description);
    if (table) cmsStageFree(table);
    if (lut) cmsPipelineFree(lut);
    if (p) cmsCloseProfile(p);
    if (to_lab) cmsDeleteTransform(to_lab);
    if (lab) cmsCloseProfile(lab);
    if (srgb) cmsCloseProfile(srgb);
    return bytes;
}

// The CMYK-to-sRGB transform, built once and shared by every thread (without
// the library's one-pixel cache, which is not safe to share).
struct CmykTransform {
    // Stays null if the profile or the transform cannot be made; cmyk_to_srgb tests for that.
    cmsHTRANSFORM transform = nullptr;

    CmykTransform() {
        const std::vector<std::uint8_t> profile = build_cmyk_profile();
        if (profile.empty()) return;
        cmsHPROFILE cmyk =
            cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (cmyk && srgb) {
            // The 8-bit formats must match the four-byte input and three-byte output arrays in
            // cmyk_to_srgb.
            transform =
                cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        }
        // A finished transform no longer needs its profiles, so both are closed whether or not it
        // was created.
        if (cmyk) cmsCloseProfile(cmyk);
        if (srgb) cmsCloseProfile(srgb);
    }
};

std::uint8_t ink_byte(float v) noexcept {
    if (!(v > 0.0f)) return 0;  // NaN and below
    const float scaled = std::round(v * 255.0f);
    // The upper bound is tested before the cast, since converting an out-of-range float to a byte
    // is undefined. An ink of 0.5 scales to 127.5 and rounds to 128.
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

// ---- the sources, as sRGB and as Oklab ------------------------------------------

// sRGB of a hue-space or Oklab colour with alpha, all four clamped.
Quad clamped_srgb(const Color& c) {
    // Meant for the hue spaces, Oklch and Oklab: the default branch reads whatever else arrives as
    // Oklab, and alpha is taken from slot 3.
    const Quad& q = c.components();
    Triple rgb;
    switch (c.space()) {
        case ColorSpace::Hsl:
            rgb = hsl_to_rgb(q[0], q[1], q[2]);
            break;
        case ColorSpace::Hsv:
            rgb = hsv_to_rgb(q[0], q[1], q[2]);
            break;
        case ColorSpace::Oklch: {
            const Triple lab = oklch_to_oklab(q[0], q[1], q[2]);
            rgb = oklab_to_srgb(lab[0], lab[1], lab[2]);
            break;
        }
        default:
            rgb = oklab_to_srgb(q[0], q[1], q[2]);
            break;
    }
    return {clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2]), clamp01(q[3])};
}

// Oklab with alpha, nothing clamped.
Quad raw_oklab(const Color& c) {
    const Quad& q = c.components();
    Triple lab;
    float alpha = q[3];
    switch (c.space()) {
        case ColorSpace::Oklab:
            return q;
        case ColorSpace::D65Gray:
            lab = luma_to_oklab(q[0]);
            // Grey keeps its alpha in slot 1, so the value preset from slot 3 must be replaced.
            alpha = q[1];
            break;
        case ColorSpace::Oklch:
            lab = oklch_to_oklab(q[0], q[1], q[2]);
            break;
        case ColorSpace::Srgb:
            lab = srgb_to_oklab(q[0], q[1], q[2]);
            break;
        case ColorSpace::LinearRgb:
            lab = linear_rgb_to_oklab(q[0], q[1], q[2]);
            break;
        case ColorSpace::Cmyk: {
            const Quad rgb = cmyk_to_srgb(q[0], q[1], q[2], q[3]);
            lab = srgb_to_oklab(rgb[0], rgb[1], rgb[2]);
            // Slot 3 of a CMYK colour is the key. Left alone, it would be passed on as alpha.
            alpha = 1.0f;
            break;
        }
        case ColorSpace::Hsl:
        case ColorSpace::Hsv: {
            // Unlike the other sources, hue-space colours are clamped in sRGB on the way, alpha
            // included.
            const Quad rgb = clamped_srgb(c);
            lab = srgb_to_oklab(rgb[0], rgb[1], rgb[2]);
            alpha = rgb[3];
            break;
        }
    }
    return {lab[0], lab[1], lab[2], alpha};
}

}  // namespace

// ---- building blocks --------------------------------------------------------------

float srgb_to_linear(float x) noexcept {
    // The straight segment near black, with the factor 1 / 12.92. Negative inputs land here too,
    // so pow does not see a negative base.
    if (x <= 0.04045f) return x * 0.0773993805f;
    // The fma computes (x + 0.055) / 1.055. An input of 0.5 gives about 0.214.
    return std::pow(std::fma(x, 0.947867274f, 0.0521326996f), 2.4f);
}

float linear_to_srgb(float x) noexcept {
    if (x <= 0.0031308f) return 12.92f * x;
    // The exponent is 1 / 2.4, the inverse of the curve in srgb_to_linear: 0.214 gives back about
    // 0.5.
    return 1.055f * std::pow(x, 0.41666666f) - 0.055f;
}

Triple srgb_to_oklab(float r, float g, float b) noexcept {
    return linear_rgb_to_oklab(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b));
}

Triple luma_to_oklab(float y) noexcept {
    const float ly = srgb_to_linear(y);
    // Scales the D65 white point by the grey's luminance, then maps that XYZ to cone responses.
    // For white they come to about 1.00004, 0.99999 and 0.99986, so a grey's a and b end up near 0
    // but not exactly there.
    const float x = 0.950469971f * ly, z = 1.08882999f * ly;
    const float l = 0.819022417f * x + 0.36190626f * ly - 0.12887378f * z;
    const float m = 0.0329836681f * x + 0.929286838f * ly + 0.0361446664f * z;
    const float s = 0.0481772013f * x + 0.26423952f * ly + 0.633547843f * z;
    return lms_to_lab(std::cbrt(l), std::cbrt(m), std::cbrt(s));
}

Triple oklab_to_srgb(float l, float a, float b) noexcept {
    const Triple rgb = oklab_to_linear_rgb(l, a, b);
    return {linear_to_srgb(rgb[0]), linear_to_srgb(rgb[1]), linear_to_srgb(rgb[2])};
}

Triple hsl_to_rgb(float h, float s, float l) noexcept {
    // c is the spread between the largest and smallest channel, centred on the lightness.
    // Saturation 0.5 at lightness 0.75 gives c = 0.25, so the channels run from 0.625 to 0.875.
    const float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
    return hue_sectors(h, c, l - c / 2.0f);
}

Triple hsv_to_rgb(float h, float s, float v) noexcept {
    const float c = v * s;
    // In HSV the value is the largest channel, so the offset is whatever lies below the chroma.
    return hue_sectors(h, c, v - c);
}

std::array<float, 4> cmyk_to_srgb(float c, float m, float y, float k) {
    // Built by the first call; the language makes other threads wait until construction ends. A
    // failed build is not retried, so later calls panic as well.
    static const CmykTransform kTransform;
    if (!kTransform.transform) morla_utils::panic("the CMYK colour transform could not be built");
    // Inks are reduced to bytes, so nearby inputs can give the same colour. Inks above 1 count as
    // full, negative ones and NaN as none.
    const std::uint8_t in[4] = {ink_byte(c), ink_byte(m), ink_byte(y), ink_byte(k)};
    std::uint8_t out[3] = {0, 0, 0};
    cmsDoTransform(kTransform.transform, in, out, 1);
    return {out[0] / 255.0f, out[1] / 255.0f, out[2] / 255.0f, 1.0f};
}

// ---- into each space ----------------------------------------------------------------

Color color_to_rgba(const Color& c) {
    const Quad& q = c.components();
    switch (c.space()) {
        case ColorSpace::Srgb:
            return c;
        case ColorSpace::D65Gray: {
            const float l = clamp01(q[0]);
            // The grey value is already on the sRGB curve, so it is copied to the three channels
            // without encoding.
            return make(ColorSpace::Srgb, {l, l, l, clamp01(q[1])});
        }
        case ColorSpace::LinearRgb:
            // This branch clamps nothing: channels beyond 0 to 1, and the alpha, carry over.
            return make(ColorSpace::Srgb,
                        {linear_to_srgb(q[0]), linear_to_srgb(q[1]), linear_to_srgb(q[2]), q[3]});
        case ColorSpace::Cmyk: {
            const Quad rgb = cmyk_to_srgb(q[0], q[1], q[2], q[3]);
            return make(ColorSpace::Srgb, {clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2]), 1.0f});
        }
        case ColorSpace::Oklab:
        case ColorSpace::Oklch:
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            return make(ColorSpace::Srgb, clamped_srgb(c));
    }
    return c;
}

Color color_to_linear_rgb(const Color& c) {
    const Quad& q = c.components();
    // Decodes first and clamps afterwards. For CMYK, slot 3 of the sRGB result is the opaque
    // alpha, not the key.
    auto decoded = [](const Quad& rgb) {
        return make(ColorSpace::LinearRgb, {clamp01(srgb_to_linear(rgb[0])), clamp01(srgb_to_linear(rgb[1])),
                                            clamp01(srgb_to_linear(rgb[2])), clamp01(rgb[3])});
    };
    switch (c.space()) {
        case ColorSpace::LinearRgb:
            return c;
        case ColorSpace::D65Gray: {
            const float y = clamp01(srgb_to_linear(q[0]));
            return make(ColorSpace::LinearRgb, {y, y, y, clamp01(q[1])});
        }
        case ColorSpace::Oklab:
        case ColorSpace::Oklch: {
            const Triple lab =
                c.space() == ColorSpace::Oklab ? Triple{q[0], q[1], q[2]} : oklch_to_oklab(q[0], q[1], q[2]);
            // Oklab leads to linear RGB directly, so no encoding and decoding through the sRGB
            // curve is needed.
            const Triple rgb = oklab_to_linear_rgb(lab[0], lab[1], lab[2]);
            return make(ColorSpace::LinearRgb,
                        {clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2]), clamp01(q[3])});
        }
        case ColorSpace::Srgb:
            return decoded(q);
        case ColorSpace::Cmyk:
            return decoded(cmyk_to_srgb(q[0], q[1], q[2], q[3]));
        case ColorSpace::Hsl:
        case ColorSpace::Hsv: {
            // Clamped in sRGB first, then decoded.
            const Quad rgb = clamped_srgb(c);
            // No second clamp is needed for the channels, since decoding keeps 0 to 1 within 0 to
            // 1.
            return make(ColorSpace::LinearRgb,
                        {srgb_to_linear(rgb[0]), srgb_to_linear(rgb[1]), srgb_to_linear(rgb[2]), rgb[3]});
        }
    }
    return c;
}

namespace {

Color to_hue_space(const Color& c, ColorSpace target) {
    const bool hsl = target == ColorSpace::Hsl;
    const Quad& q = c.components();
    auto from_rgb = [&](float r, float g, float b, float alpha) {
        return make(target, rgb_to_hue_space(r, g, b, alpha, hsl));
    };
    switch (c.space()) {
        case ColorSpace::D65Gray:
            // A grey has no hue or saturation, and its HSL lightness equals its HSV value, so one
            // layout serves both targets.
            return make(target, {0.0f, 0.0f, clamp01(q[0]), clamp01(q[1])});
        case ColorSpace::Oklab:
        case ColorSpace::Oklch: {
            const Triple lab =
                c.space() == ColorSpace::Oklab ? Triple{q[0], q[1], q[2]} : oklch_to_oklab(q[0], q[1], q[2]);
            const Triple rgb = oklab_to_srgb(lab[0], lab[1], lab[2]);
            // Channels go in unclamped; rgb_to_hue_space cuts the negatives and clamps saturation,
            // lightness or value, and alpha.
            return from_rgb(rgb[0], rgb[1], rgb[2], q[3]);
        }
        case ColorSpace::Srgb:
            return from_rgb(q[0], q[1], q[2], q[3]);
        case ColorSpace::LinearRgb:
            return from_rgb(linear_to_srgb(q[0]), linear_to_srgb(q[1]), linear_to_srgb(q[2]), q[3]);
        case ColorSpace::Cmyk: {
            const Quad rgb = cmyk_to_srgb(q[0], q[1], q[2], q[3]);
            return from_rgb(rgb[0], rgb[1], rgb[2], 1.0f);
        }
        case ColorSpace::Hsl:
            // The two hue spaces convert into each other directly, which keeps the hue even for
            // greys; a detour through RGB would reset it to 0.
            return hsl ? c : make(target, hsl_to_hsv(q));
        case ColorSpace::Hsv:
            return hsl ? make(target, hsv_to_hsl(q)) : c;
    }
    return c;
}

}  // namespace

Color color_to_hsl(const Color& c) { return to_hue_space(c, ColorSpace::Hsl); }
Color color_to_hsv(const Color& c) { return to_hue_space(c, ColorSpace::Hsv); }

Color color_to_cmyk(const Color& c) {
    const Quad& q = c.components();
    switch (c.space()) {
        case ColorSpace::Cmyk:
            return c;
        case ColorSpace::D65Gray: {
            // A rich grey rather than key alone.
            const float d = 1.0f - q[0];
            // A grey of 0.5 gives d = 0.5 and the inks 0.375, 0.34, 0.335 and 0.45. Alpha is
            // dropped.
            return make(ColorSpace::Cmyk, {0.75f * d, 0.68f * d, 0.67f * d, 0.90f * d});
        }
        case ColorSpace::Srgb:
            // Plain arithmetic, not the profile behind cmyk_to_srgb, so going to CMYK and back
            // need not return the same colour.
            return make(ColorSpace::Cmyk, naive_cmyk(q[0], q[1], q[2]));
        case ColorSpace::LinearRgb:
            return make(ColorSpace::Cmyk,
                        naive_cmyk(linear_to_srgb(q[0]), linear_to_srgb(q[1]), linear_to_srgb(q[2])));
        case ColorSpace::Oklab:
        case ColorSpace::Oklch:
        case ColorSpace::Hsl:
        case ColorSpace::Hsv: {
            const Quad rgb = clamped_srgb(c);
            return make(ColorSpace::Cmyk, naive_cmyk(rgb[0], rgb[1], rgb[2]));
        }
    }
    return c;
}

// Alpha is kept (clamped): a semi-transparent colour stays semi-transparent
// as a grey.
Color color_to_luma(const Color& c) {
    const Quad& q = c.components();
    auto from_rgb = [](float r, float g, float b, float alpha) {
        // Channels are decoded, weighed in linear light and encoded again. Pure red has luminance
        // 0.2127 and becomes a grey of about 0.499.
        const float y = relative_luminance(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b));
        return luma(clamp01(linear_to_srgb(y)), clamp01(alpha));
    };
    switch (c.space()) {
        case ColorSpace::D65Gray:
            return c;
        case ColorSpace::LinearRgb:
            // The channels are linear already, so the decoding step in from_rgb must be skipped.
            return luma(clamp01(linear_to_srgb(relative_luminance(q[0], q[1], q[2]))), clamp01(q[3]));
        case ColorSpace::Srgb:
            return from_rgb(q[0], q[1], q[2], q[3]);
        case ColorSpace::Hsl:
        case ColorSpace::Hsv: {
            const Quad rgb = clamped_srgb(c);
            return from_rgb(rgb[0], rgb[1], rgb[2], rgb[3]);
        }
        case ColorSpace::Oklab:
            // Works from the unclamped Oklab values and clamps just the finished grey, so colours
            // outside the sRGB gamut are not cut channel by channel first.
            return luma(clamp01(oklab_to_grey(q[0], q[1], q[2])), clamp01(q[3]));
        case ColorSpace::Oklch: {
            const Triple lab = oklch_to_oklab(q[0], q[1], q[2]);
            return luma(clamp01(oklab_to_grey(lab[0], lab[1], lab[2])), clamp01(q[3]));
        }
        case ColorSpace::Cmyk: {
            const Quad rgb = cmyk_to_srgb(q[0], q[1], q[2], q[3]);
            return from_rgb(rgb[0], rgb[1], rgb[2], 1.0f);
        }
    }
    return c;
}

Color color_to_oklab(const Color& c) {
    if (c.space() == ColorSpace::Oklab) return c;
    const Quad lab = raw_oklab(c);
    // Lightness and alpha are clamped, while a and b may be negative and are left alone. A colour
    // already in Oklab returned above without clamping.
    return make(ColorSpace::Oklab, {clamp01(lab[0]), lab[1], lab[2], clamp01(lab[3])});
}

Color color_to_oklch(const Color& c) {
    if (c.space() == ColorSpace::Oklch) return c;
    const Quad lab = raw_oklab(c);
    const float chroma = at_least_zero(std::hypot(lab[1], lab[2]));
    // Negating both arguments turns the angle by half a circle, and adding pi turns it back, which
    // yields 0 to 360 degrees instead of -180 to 180. With a = 0 and b = -0.1, atan2 gives pi / 2
    // and the hue is 270.
    const float hue = (std::atan2(-lab[2], -lab[1]) + 3.1415927f) * 57.29578f;
    return make(ColorSpace::Oklch, {clamp01(lab[0]), chroma, hue, clamp01(lab[3])});
}

Color process_color_to_space(const Color& c, ColorSpace space) {
    // A colour already in the target space comes back untouched, so out-of-range components
    // survive here.
    if (c.space() == space) return c;
    switch (space) {
        case ColorSpace::Oklab:
            return color_to_oklab(c);
        case ColorSpace::Oklch:
            return color_to_oklch(c);
        case ColorSpace::LinearRgb:
            return color_to_linear_rgb(c);
        case ColorSpace::Srgb:
            return color_to_rgba(c);
        case ColorSpace::D65Gray:
            return color_to_luma(c);
        case ColorSpace::Cmyk:
            return color_to_cmyk(c);
        case ColorSpace::Hsl:
            return color_to_hsl(c);
        case ColorSpace::Hsv:
            return color_to_hsv(c);
    }
    return c;
}

}  // namespace color

}  // namespace morla_library::visualize
