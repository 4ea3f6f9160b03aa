// The natives of the colour type: the eight constructors, the methods,
// `color.spot` with a colorant's `tint`, and the `map` module.
#include <cmath>
#include <string>
#include <vector>

#include "color_maps_table.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::visualize {

// Exposes colours to scripts: it turns call arguments into Color values, runs the colour methods
// on them and hands the results back as script values. An operation consists of a call function
// that takes its arguments out of Args, a function that lists its parameters, and a
// NativeFuncRecord that joins the two under the script name. Constructors first look for a whole
// colour to convert and read single components only if there is none; methods read their self
// value, then their own arguments, then call finish(). color_scope and spot_colorant_scope gather
// the records, named colours and colour maps into scopes. The maps are built once and shared
// through color_maps.
inline namespace color {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace native = fnd::native;
using diag::SourceResult;
using fnd::Value;
using fnd::args::Arg;
using fnd::args::Args;
using fnd::args::FnCast;
using fnd::cast::AcceptedTypes;
using native::ParamInfo;

// Shared by all the records below as their source_path. It is constexpr, so it is ready before any
// record that copies it is initialised.
constexpr std::string_view kSource = "visualize/color";

using fnd::args::AngleCast;
using fnd::args::BoolCast;
using fnd::args::ColorCast;
using fnd::args::ProcessColorCast;
using fnd::args::RatioCast;
using fnd::args::RatioComponentCast;
using RgbComponentCast = fnd::args::ColorComponentCast;
using fnd::args::SpotColorantCast;
using FloatOrRatioCast = fnd::args::FloatOrRatioComponentCast;
using WeightedCast = fnd::args::WeightedColorCast;
using ProcessSpaceCast = fnd::args::ProcessColorSpaceCast;
using SmartSpaceCast = fnd::args::SmartColorSpaceCast;

// A string or symbol, for `rgb`'s hex form.
struct HexTextCast {
    using Output = fnd::Str;
    // Delegates to StrCast, so the hex form gets the same conversion and the same error text as
    // other string arguments.
    static diag::HintedResult<fnd::Str> cast(Value&& v) { return fnd::args::StrCast::cast(std::move(v)); }
    // The scan in rgb_call uses this test to decide whether a call is in hex form at all. It has
    // to accept no more than cast can convert, since a value admitted here is no longer considered
    // as a component.
    static bool admits(const Value& v) noexcept {
        return v.is(fnd::ValueKind::Str) || v.is(fnd::ValueKind::Symbol);
    }
};

// Colour components hold hues in degrees, while Angle is read here in radians. The divisor is pi /
// 180, so an angle of pi / 2 radians gives 90. The division runs in double and is narrowed to
// float only at the end.
float degrees(layout::Angle a) { return static_cast<float>(a.to_rad() / 0.017453292519943295); }

// Single exit from Color to script value, used by the constructors and methods that return a
// colour.
Value color_value(Color c) { return Value::from_color(c); }

// A named space that was absent or auto.
std::optional<SpotOrProcessSpace> flatten(std::optional<std::optional<SpotOrProcessSpace>> s) {
    // The outer optional is empty when the argument was not given, the inner one when it was given
    // as auto. Both end up as nullopt, so color_negate and color_mix see a single "choose for me"
    // case.
    return s ? std::move(*s) : std::nullopt;
}

// The common first step: a colour among the positional arguments is
// converted into the constructor's space.
template <Color (*Convert)(const Color&)>
SourceResult<std::optional<Color>> converted_color(Args& args) {
    // A positional colour is found wherever it stands, not just in first place. An empty optional
    // is no error: it tells the constructor to go on and read components.
    MORLA_TRY_ASSIGN(std::optional<Color> c, fnd::args::find_positional<ColorCast>(args));
    if (!c) return std::optional<Color>();
    // process_equivalent comes first because Convert works between process spaces; a spot colour
    // is thereby reduced to a process colour before the conversion. The explicit
    // std::optional<Color> keeps "converted" apart from the empty result above.
    return std::optional<Color>(Convert(process_equivalent(*c)));
}

// Reads the next positional argument as a mandatory component. C fixes which kinds are accepted
// and how they are scaled, `what` names the component in the error. The constructors call this
// once per component, so the order of their calls is the order of the arguments in the script.
template <class C>
SourceResult<float> required(Args& args, std::string_view what) {
    // `auto` because the output type belongs to the cast C; the line below narrows whatever number
    // it yields to the float that Quad stores.
    MORLA_TRY_ASSIGN(auto v, fnd::args::expect_positional<C>(args, what));
    return static_cast<float>(v);
}

// Reads the alpha, which has to be the last component read: it takes the first positional argument
// still left. Called earlier it would swallow a colour component.
template <class C>
SourceResult<float> optional_alpha(Args& args) {
    MORLA_TRY_ASSIGN(auto v, fnd::args::take_first_positional<C>(args));
    // An absent alpha means fully opaque, 1.0.
    return v ? static_cast<float>(*v) : 1.0f;
}

// Hue components must be angles; a bare number is not taken as degrees. The result is in degrees,
// the unit hue_value expects when the components are read back.
SourceResult<float> required_hue(Args& args) {
    // The component name is fixed here, unlike in required, because every caller reads a hue.
    MORLA_TRY_ASSIGN(layout::Angle a, fnd::args::expect_positional<AngleCast>(args, "hue component"));
    return degrees(a);
}

// ---- constructors --------------------------------------------------------------

SourceResult<Value> luma_call(native::Engine&, const native::Context&, Args& args) {
    // With a colour argument the result is that colour as grey, so `luma(red)` never reaches the
    // component code below. The other constructors open with the same step.
    MORLA_TRY_ASSIGN(auto converted, converted_color<&color_to_luma>(args));
    if (converted) return color_value(*converted);
    // Without a lightness the grey is white; a lightness of the wrong kind
    // is an error like any other component's.
    MORLA_TRY_ASSIGN(std::optional<double> l, fnd::args::take_first_positional<RgbComponentCast>(args));
    // Only a ratio is accepted as alpha here, whereas the lightness above may also be an integer.
    // luma_params states the same difference.
    MORLA_TRY_ASSIGN(float alpha, optional_alpha<RatioComponentCast>(args));
    // Grey uses two of the four slots: lightness in 0 and alpha in 1, the rest zero.
    // components_call reads alpha from slot 1 for this space, so the two must change together.
    // `luma()` gives {1, 1, 0, 0}, opaque white.
    return color_value(
        Color::in_space(ColorSpace::D65Gray, {static_cast<float>(l.value_or(1.0)), alpha, 0, 0}));
}

// Lightness and alpha are ratios, while a and b may be plain floats or ratios. For those two the
// ratio is scaled by the cast: by the record's docs `50%` becomes 0.2.
SourceResult<Value> oklab_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto converted, converted_color<&color_to_oklab>(args));
    if (converted) return color_value(*converted);
    MORLA_TRY_ASSIGN(float l, required<RatioComponentCast>(args, "lightness component"));
    MORLA_TRY_ASSIGN(float a, required<FloatOrRatioCast>(args, "A component"));
    MORLA_TRY_ASSIGN(float b, required<FloatOrRatioCast>(args, "B component"));
    MORLA_TRY_ASSIGN(float alpha, optional_alpha<RatioComponentCast>(args));
    // Slot order is lightness, a, b, alpha; components_call relies on it when it gives each slot
    // its own value type.
    return color_value(Color::in_space(ColorSpace::Oklab, {l, a, b, alpha}));
}

// Differs from the HSL and HSV constructors in where the hue stands: here it is the third
// component and goes into slot 2, there it is the first and goes into slot 0.
SourceResult<Value> oklch_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto converted, converted_color<&color_to_oklch>(args));
    if (converted) return color_value(*converted);
    MORLA_TRY_ASSIGN(float l, required<RatioComponentCast>(args, "lightness component"));
    MORLA_TRY_ASSIGN(float c, required<FloatOrRatioCast>(args, "chroma component"));
    // Stored in degrees as given; an angle outside one full turn is not reduced here.
    MORLA_TRY_ASSIGN(float h, required_hue(args));
    MORLA_TRY_ASSIGN(float alpha, optional_alpha<RatioComponentCast>(args));
    return color_value(Color::in_space(ColorSpace::Oklch, {l, c, h, alpha}));
}

// Shared by gamma-encoded and linear RGB, which take the same arguments and differ just in the
// target space S and in Convert. The two template arguments must name the same space, or a
// converted colour and one built from components would disagree.
template <ColorSpace S, Color (*Convert)(const Color&)>
SourceResult<Value> rgb_like(Args& args) {
    MORLA_TRY_ASSIGN(auto converted, converted_color<Convert>(args));
    if (converted) return color_value(*converted);
    MORLA_TRY_ASSIGN(float r, required<RgbComponentCast>(args, "red component"));
    MORLA_TRY_ASSIGN(float g, required<RgbComponentCast>(args, "green component"));
    MORLA_TRY_ASSIGN(float b, required<RgbComponentCast>(args, "blue component"));
    // Alpha uses the same cast as the channels, so it may be an integer from 0 to 255 as well as a
    // ratio. The perceptual and grey constructors accept only a ratio.
    MORLA_TRY_ASSIGN(float alpha, optional_alpha<RgbComponentCast>(args));
    return color_value(Color::in_space(S, {r, g, b, alpha}));
}

// Tries three forms in order: hex text, then a colour to convert, then single components. Hex text
// wins wherever it stands among the positional arguments, so `rgb(red, "#00ff00")` yields green.
SourceResult<Value> rgb_call(native::Engine&, const native::Context&, Args& args) {
    // A hex string comes before anything else.
    const Arg* items = args.items.data();
    // Looks for the first positional string or symbol without taking anything, because its span is
    // needed for the error message. The loop body past the `continue` always returns, so the list
    // is not walked further once args has been changed.
    for (std::size_t i = 0, n = args.items.size(); i < n; ++i) {
        // Named arguments are skipped even if they hold a string; the hex form is positional only.
        if (items[i].name || !HexTextCast::admits(items[i].value)) continue;
        // Copied before find_positional works on args, which may take the item out of the list and
        // leave `items[i]` meaning something else.
        const morla_syntax::Span span = items[i].value_span;
        // The optional is dereferenced below without a check: the scan has just seen a positional
        // value that HexTextCast admits, so there is one to find.
        MORLA_TRY_ASSIGN(std::optional<fnd::Str> text, fnd::args::find_positional<HexTextCast>(args));
        auto parsed = color_from_hex_str(text->view());
        // The parser knows only the text, not its place in the source. The saved span puts its
        // message on the string itself and not on the whole call.
        if (parsed.is_err()) return morla_utils::err(diag::error_at_span_list(span, parsed.error()));
        return color_value(std::move(parsed).value());
    }
    // Reached when no positional argument is text, including the empty call, which then fails on
    // the missing red component.
    return rgb_like<ColorSpace::Srgb, &color_to_rgba>(args);
}

// Has no hex form: text is not looked for here and meets the component cast like any other value.
SourceResult<Value> linear_rgb_call(native::Engine&, const native::Context&, Args& args) {
    return rgb_like<ColorSpace::LinearRgb, &color_to_linear_rgb>(args);
}

// All four slots hold inks, so there is no alpha to read. That is why components_call leaves CMYK
// out when it drops the last entry.
SourceResult<Value> cmyk_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto converted, converted_color<&color_to_cmyk>(args));
    if (converted) return color_value(*converted);
    MORLA_TRY_ASSIGN(float c, required<RatioComponentCast>(args, "cyan component"));
    MORLA_TRY_ASSIGN(float m, required<RatioComponentCast>(args, "magenta component"));
    MORLA_TRY_ASSIGN(float y, required<RatioComponentCast>(args, "yellow component"));
    // The key is mandatory like the other inks; nothing is assumed for it when three ratios are
    // given.
    MORLA_TRY_ASSIGN(float k, required<RatioComponentCast>(args, "key/black component"));
    return color_value(Color::in_space(ColorSpace::Cmyk, {c, m, y, k}));
}

// Common body for HSL and HSV. Both take hue, saturation, a third component and alpha; `third` is
// only the name of the third component for error messages and has no effect on the value.
template <ColorSpace S, Color (*Convert)(const Color&)>
SourceResult<Value> hue_space_call(Args& args, std::string_view third) {
    MORLA_TRY_ASSIGN(auto converted, converted_color<Convert>(args));
    if (converted) return color_value(*converted);
    // The hue is read first and lands in slot 0, the slot components_call reports as an angle for
    // these two spaces.
    MORLA_TRY_ASSIGN(float h, required_hue(args));
    MORLA_TRY_ASSIGN(float s, required<RgbComponentCast>(args, "saturation component"));
    MORLA_TRY_ASSIGN(float x, required<RgbComponentCast>(args, third));
    MORLA_TRY_ASSIGN(float alpha, optional_alpha<RgbComponentCast>(args));
    // Slot order is hue, saturation, lightness or value, alpha. For example, an angle of 120
    // degrees with two full components and no alpha is stored as {120, 1, 1, 1}.
    return color_value(Color::in_space(S, {h, s, x, alpha}));
}

SourceResult<Value> hsl_call(native::Engine&, const native::Context&, Args& args) {
    return hue_space_call<ColorSpace::Hsl, &color_to_hsl>(args, "lightness component");
}
SourceResult<Value> hsv_call(native::Engine&, const native::Context&, Args& args) {
    return hue_space_call<ColorSpace::Hsv, &color_to_hsv>(args, "value component");
}

// ---- parameter lists -------------------------------------------------------------

AcceptedTypes of(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }
// Describes what RgbComponentCast takes. Nothing links the two by type, so a change in one
// accepted kind needs a change in both.
AcceptedTypes int_or_ratio() { return fnd::cast::accepted_types_of({&ty::kIntType, &ty::kRatioType}); }
// Counterpart of FloatOrRatioCast, used for the a, b and chroma components.
AcceptedTypes float_or_ratio() { return fnd::cast::accepted_types_of({&ty::kFloatType, &ty::kRatioType}); }
// A function and not a constant because the records store a pointer to it; the list is built when
// somebody asks for it.
AcceptedTypes returns_color() { return of(ty::kColorType); }

// Shorthand for a positional parameter without a default value. `qualified` is a unique path built
// as type, function and parameter, for example "Color::luma::alpha".
ParamInfo p(std::string_view name, AcceptedTypes a, std::string_view docs, std::string_view qualified) {
    return native::param_positional(name, std::move(a), docs, qualified);
}

// The parameter lists describe the calls and do not drive them: the call functions read Args on
// their own. Keep the order, names and kinds here in step with the reads above. The `color` entry
// stands last in each constructor's list although the code looks for it before the components.
std::vector<ParamInfo> luma_params() {
    return {p("lightness", int_or_ratio(), "The lightness component.", "Color::luma::lightness"),
            p("alpha", of(ty::kRatioType), "The alpha component.", "Color::luma::alpha"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to grayscale.\n\nIf this is given, the `lightness` should "
              "not be given.",
              "Color::luma::color")};
}
// Lightness and alpha are ratio-only while a and b also allow floats, matching the casts in
// oklab_call.
std::vector<ParamInfo> oklab_params() {
    return {p("lightness", of(ty::kRatioType), "The lightness component.", "Color::oklab::lightness"),
            p("a", float_or_ratio(), "The a (\"green/red\") component.", "Color::oklab::a"),
            p("b", float_or_ratio(), "The b (\"blue/yellow\") component.", "Color::oklab::b"),
            p("alpha", of(ty::kRatioType), "The alpha component.", "Color::oklab::alpha"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to Oklab.\n\nIf this is given, the individual components "
              "should not be given.",
              "Color::oklab::color")};
}
// The hue is declared as an angle, as required_hue demands. It stands third, which is also its
// place in the stored components.
std::vector<ParamInfo> oklch_params() {
    return {p("lightness", of(ty::kRatioType), "The lightness component.", "Color::oklch::lightness"),
            p("chroma", float_or_ratio(), "The chroma component.", "Color::oklch::chroma"),
            p("hue", of(ty::kAngleType), "The hue component.", "Color::oklch::hue"),
            p("alpha", of(ty::kRatioType), "The alpha component.", "Color::oklch::alpha"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to Oklch.\n\nIf this is given, the individual components "
              "should not be given.",
              "Color::oklch::color")};
}
// The only constructor list with a `hex` entry. Like `color`, it is an alternative to the
// components and not a further argument after alpha.
std::vector<ParamInfo> rgb_params() {
    return {p("red", int_or_ratio(), "The red component.", "Color::rgb::red"),
            p("green", int_or_ratio(), "The green component.", "Color::rgb::green"),
            p("blue", int_or_ratio(), "The blue component.", "Color::rgb::blue"),
            p("alpha", int_or_ratio(), "The alpha component.", "Color::rgb::alpha"),
            p("hex", of(ty::kStrType),
              "Alternatively: The color in hexadecimal notation.\n\nAccepts three, four, six or eight "
              "hexadecimal digits and optionally a leading hash.",
              "Color::rgb::hex"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to RGB(a).\n\nIf this is given, the individual components "
              "should not be given.",
              "Color::rgb::color")};
}
// Same as the RGB list minus `hex`, because linear_rgb_call goes straight to rgb_like.
std::vector<ParamInfo> linear_rgb_params() {
    return {p("red", int_or_ratio(), "The red component.", "Color::linear_rgb::red"),
            p("green", int_or_ratio(), "The green component.", "Color::linear_rgb::green"),
            p("blue", int_or_ratio(), "The blue component.", "Color::linear_rgb::blue"),
            p("alpha", int_or_ratio(), "The alpha component.", "Color::linear_rgb::alpha"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to linear RGB(A).\n\nIf this is given, the individual "
              "components should not be given.",
              "Color::linear_rgb::color")};
}
// Ratios only: integer components, valid for RGB, are not accepted for inks. There is no alpha
// entry because the space has none.
std::vector<ParamInfo> cmyk_params() {
    return {p("cyan", of(ty::kRatioType), "The cyan component.", "Color::cmyk::cyan"),
            p("magenta", of(ty::kRatioType), "The magenta component.", "Color::cmyk::magenta"),
            p("yellow", of(ty::kRatioType), "The yellow component.", "Color::cmyk::yellow"),
            p("key", of(ty::kRatioType), "The key component.", "Color::cmyk::key"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to CMYK.\n\nIf this is given, the individual components "
              "should not be given.",
              "Color::cmyk::color")};
}
// Hue comes first, then the components that may be integers or ratios, in the order hue_space_call
// reads them.
std::vector<ParamInfo> hsl_params() {
    return {p("hue", of(ty::kAngleType), "The hue angle.", "Color::hsl::hue"),
            p("saturation", int_or_ratio(), "The saturation component.", "Color::hsl::saturation"),
            p("lightness", int_or_ratio(), "The lightness component.", "Color::hsl::lightness"),
            p("alpha", int_or_ratio(), "The alpha component.", "Color::hsl::alpha"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to HSL.\n\nIf this is given, the individual components "
              "should not be given.",
              "Color::hsl::color")};
}
// Parallel to hsl_params; only the third component differs, as it does in the calls.
std::vector<ParamInfo> hsv_params() {
    return {p("hue", of(ty::kAngleType), "The hue angle.", "Color::hsv::hue"),
            p("saturation", int_or_ratio(), "The saturation component.", "Color::hsv::saturation"),
            p("value", int_or_ratio(), "The value component.", "Color::hsv::value"),
            p("alpha", int_or_ratio(), "The alpha component.", "Color::hsv::alpha"),
            p("color", of(ty::kColorType),
              "Alternatively: The color to convert to HSL.\n\nIf this is given, the individual components "
              "should not be given.",
              "Color::hsv::color")};
}

// ---- methods ----------------------------------------------------------------------

SourceResult<Color> self_of(Args& args) { return fnd::args::expect_positional<ColorCast>(args, "self"); }

// For a spot colour the "space" is its colorant, which takes precedence over the process space.
// The test has to come first, since space() is meant for process colours. returns_space therefore
// lists both the function and the spot type.
SourceResult<Value> space_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    // finish() runs after all reads and before any work, so leftover arguments are reported rather
    // than ignored. The other methods follow the same order.
    MORLA_TRY(args.finish());
    if (self.is_spot()) return color_space_value(self.colorant_ref());
    return color_space_value(self.space());
}

// Makes a spot colour with the same colorant and a new tint. The caller must have checked
// is_spot(), since the colorant is dereferenced. The tint is held in 0 to 1: 1.3 becomes 1 and
// -0.2 becomes 0.
Color spot_tint(const Color& c, double tint) {
    double t = tint < 0.0 ? 0.0 : tint > 1.0 ? 1.0 : tint;
    // NaN fails both comparisons above and comes through the clamp unchanged, so it needs its own
    // test.
    if (std::isnan(t)) t = 0.0;
    return Color::spot(*c.colorant(), layout::Ratio(t));
}

template <bool Lighten>
SourceResult<Value> lightness_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY_ASSIGN(layout::Ratio factor, fnd::args::expect_positional<RatioCast>(args, "factor"));
    MORLA_TRY(args.finish());
    const double f = factor.get();
    if (self.is_spot()) {
        const double t = self.tint().get();
        // Both formulas move the tint by a share of the distance left to the end of the range, 0
        // for lighten and 1 for darken. Factors within 0 to 1 thus stay in range by themselves; a
        // larger or negative factor is caught by the clamp in spot_tint.
        return color_value(spot_tint(self, Lighten ? t - t * f : t + (1.0 - t) * f));
    }
    return color_value(Lighten ? color_lighten(self, f) : color_darken(self, f));
}

// Frame for saturate and desaturate. Body is chosen at compile time and may fail, for instance on
// a colour without saturation, so it gets the span of the call and builds its own located error.
// That is why its result needs no hinted_at_span, unlike in the methods below.
template <diag::SourceResult<Color> (*Body)(const Color&, double, morla_syntax::Span)>
SourceResult<Value> factor_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY_ASSIGN(layout::Ratio factor, fnd::args::expect_positional<RatioCast>(args, "factor"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Color out, Body(self, factor.get(), args.span));
    return color_value(out);
}

// Neither an absent space nor auto is replaced by a default here; color_negate receives nullopt
// and chooses. A colorant is also a valid space, hence the smart cast.
SourceResult<Value> negate_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY_ASSIGN(auto space, fnd::args::take_named<SmartSpaceCast>(args, "space"));
    MORLA_TRY(args.finish());
    // color_negate reports errors without a position. hinted_at_span adds the span of the whole
    // call, as it does for rotate, mix, the alpha methods and tint.
    MORLA_TRY_ASSIGN(Color out,
                     diag::hinted_at_span(color_negate(self, flatten(std::move(space))), args.span));
    return color_value(out);
}

// Takes a process space only, not a colorant or auto, since rotating needs a hue. An absent space
// means Oklch, the same default that oklch_value announces in the parameter list.
SourceResult<Value> rotate_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY_ASSIGN(layout::Angle angle, fnd::args::expect_positional<AngleCast>(args, "angle"));
    MORLA_TRY_ASSIGN(std::optional<ColorSpace> space, fnd::args::take_named<ProcessSpaceCast>(args, "space"));
    MORLA_TRY(args.finish());
    // The angle goes on in radians here, while stored hue components are in degrees.
    MORLA_TRY_ASSIGN(
        Color out, diag::hinted_at_span(
                       color_rotate_hue(self, angle.to_rad(), space.value_or(ColorSpace::Oklch)), args.span));
    return color_value(out);
}

// opacify and transparentize are one operation with opposite signs: color_scale_alpha gets the
// scale as it is or negated. By the formulas in the records' docs, an alpha of 0.5 and a scale of
// 0.5 give 0.75 for opacify and 0.25 for transparentize.
template <bool Opacify>
SourceResult<Value> alpha_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY_ASSIGN(layout::Ratio scale, fnd::args::expect_positional<RatioCast>(args, "scale"));
    MORLA_TRY(args.finish());
    // With this sign rule a negative scale turns each method into the other, which the docs of
    // both records promise.
    const double s = Opacify ? scale.get() : -scale.get();
    MORLA_TRY_ASSIGN(Color out, diag::hinted_at_span(color_scale_alpha(self, s), args.span));
    return color_value(out);
}

// Takes no options; the choice between six and eight digits depends on the colour's alpha alone.
SourceResult<Value> to_hex_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY(args.finish());
    return Value::from_str(std::string_view(color_to_hex(self)));
}

// Components may be NaN after a conversion; scripts get 0 in that case. The widening to double
// happens only for real numbers.
Value ratio_value(float v) {
    return Value::from_ratio(layout::Ratio(std::isnan(v) ? 0.0 : static_cast<double>(v)));
}
// The float is in degrees, matching what required_hue stores. hue_for_display prepares the number
// for output before it becomes an angle.
Value hue_value(float v) { return Value::from_angle(layout::Angle::deg(hue_for_display(v))); }
// Same NaN rule as ratio_value, for components reported as plain floats: Oklab's a and b and
// Oklch's chroma.
Value float_value(float v) { return Value::from_float(std::isnan(v) ? 0.0 : static_cast<double>(v)); }

// Returns the components as an array in the order the constructor takes them, each with a type the
// constructor accepts. Oklch, for example, gives a ratio, a float, an angle and a ratio. In the
// spaces that have an alpha it is the last entry, and the shortening at the end depends on that.
SourceResult<Value> components_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Color self, self_of(args));
    MORLA_TRY_ASSIGN(std::optional<bool> alpha, fnd::args::take_named<BoolCast>(args, "alpha"));
    MORLA_TRY(args.finish());
    morla_utils::CowVec<Value> out;
    // A spot colour is a single tint. It returns before the alpha option is looked at, so `alpha:
    // false` does not remove the one entry it has.
    if (self.is_spot()) {
        out.push_back(Value::from_ratio(self.tint()));
        return Value::from_array(std::move(out));
    }
    const Quad& q = self.components();
    // One case per space because the same slot means different things: slot 2 is a float in Oklab,
    // a hue in Oklch and unused in grey. There is no default label, so a compiler with switch
    // warnings can point out a space that was added but not handled.
    switch (self.space()) {
        // Only the first two slots carry data; the two zero slots that luma_call fills in are not
        // shown.
        case ColorSpace::D65Gray:
            out.push_back(ratio_value(q[0]));
            out.push_back(ratio_value(q[1]));
            break;
        case ColorSpace::Oklab:
            out.push_back(ratio_value(q[0]));
            out.push_back(float_value(q[1]));
            out.push_back(float_value(q[2]));
            out.push_back(ratio_value(q[3]));
            break;
        case ColorSpace::Oklch:
            out.push_back(ratio_value(q[0]));
            out.push_back(float_value(q[1]));
            out.push_back(hue_value(q[2]));
            out.push_back(ratio_value(q[3]));
            break;
        // All four slots are ratios in these three spaces. For CMYK the fourth is the key and not
        // an alpha.
        case ColorSpace::Srgb:
        case ColorSpace::LinearRgb:
        case ColorSpace::Cmyk:
            for (float f : q) out.push_back(ratio_value(f));
            break;
        // Slot 0 is the hue, so the loop over the ratios starts at 1.
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            out.push_back(hue_value(q[0]));
            for (std::size_t i = 1; i < 4; ++i) out.push_back(ratio_value(q[i]));
            break;
    }
    // Drops the alpha, which every case above except CMYK pushes last; there the last entry is the
    // key and has to stay. Grey shrinks from two entries to one, the others from four to three. An
    // absent option counts as true.
    if (!alpha.value_or(true) && self.space() != ColorSpace::Cmyk) out.truncate(out.size() - 1);
    return Value::from_array(std::move(out));
}

// Collects every positional argument as a colour with a weight, then reads the named space. The
// number of colours is not examined here, and the list goes to color_mix as it is.
SourceResult<Value> mix_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::vector<WeightedColor> colors, fnd::args::take_all_positional<WeightedCast>(args));
    MORLA_TRY_ASSIGN(auto space, fnd::args::take_named<SmartSpaceCast>(args, "space"));
    MORLA_TRY(args.finish());
    // With nullopt as space the choice is left to color_mix, which needs to see all the colours to
    // notice a colorant they share.
    MORLA_TRY_ASSIGN(Color out,
                     diag::hinted_at_span(color_mix(colors, flatten(std::move(space))), args.span));
    return color_value(out);
}

// Describes the receiver of a method. It stands first in each method's list, just as self_of is
// the first read in each call.
ParamInfo self_param(std::string_view qualified) { return native::param_self(of(ty::kColorType), qualified); }

// Writes a parameter list with a receiver and one ratio. `method` and `word` must be string
// literals, because the qualified name is joined from adjacent literals: "lighten" and "factor"
// give "Color::lighten::factor".
#define MORLA_FACTOR_PARAMS(fn, method, word, what)                             \
    std::vector<ParamInfo> fn() {                                               \
        return {self_param("Color::" method "::self_"),                         \
                p(word, of(ty::kRatioType), what, "Color::" method "::" word)}; \
    }
// The alpha methods further down name their parameter "scale" where the saturation and lightness
// methods say "factor". The name is part of the qualified path, so renaming one changes both.
MORLA_FACTOR_PARAMS(lighten_params, "lighten", "factor", "The factor to lighten the color by.")
MORLA_FACTOR_PARAMS(darken_params, "darken", "factor", "The factor to darken the color by.")
MORLA_FACTOR_PARAMS(saturate_params, "saturate", "factor", "The factor to saturate the color by.")
MORLA_FACTOR_PARAMS(desaturate_params, "desaturate", "factor", "The factor to desaturate the color by.")
MORLA_FACTOR_PARAMS(opacify_params, "opacify", "scale", "The scale to change the alpha value by.")
MORLA_FACTOR_PARAMS(transparentize_params, "transparentize", "scale",
                    "The factor to change the alpha value by.")
#undef MORLA_FACTOR_PARAMS

AcceptedTypes space_or_auto() {
    return fnd::cast::accepted_types_of({&ty::kFuncType, &ty::kSpotType, &ty::kAutoType});
}
// Default values are given to param_named as function pointers, so they are produced on request.
// They only describe the default: the calls apply their own, and the two have to agree.
Value auto_value() { return Value::auto_(); }
// Matches `alpha.value_or(true)` in components_call.
Value true_value() { return Value::from_bool(true); }
// Matches the fallback to ColorSpace::Oklch in rotate_call. The value is the kind of thing a
// script would pass as `space`.
Value oklch_value() { return color_space_value(ColorSpace::Oklch); }

std::vector<ParamInfo> space_params() { return {self_param("Color::space::self_")}; }
std::vector<ParamInfo> to_hex_params() { return {self_param("Color::to_hex::self_")}; }
// The default shown is auto, and flatten treats auto and an absent argument alike.
std::vector<ParamInfo> negate_params() {
    return {self_param("Color::negate::self_"),
            native::param_named("space", space_or_auto(),
                                "The color space used for the transformation. By default, a perceptual "
                                "color space is used.",
                                &auto_value, "Color::negate::space")};
}
// The space accepts a function only, without auto or a spot colorant, in line with
// ProcessSpaceCast in rotate_call.
std::vector<ParamInfo> rotate_params() {
    return {self_param("Color::rotate::self_"),
            p("angle", of(ty::kAngleType), "The angle to rotate the hue by.", "Color::rotate::angle"),
            native::param_named("space", of(ty::kFuncType),
                                "The color space used to rotate. By default, this happens in a perceptual "
                                "color space (Oklch).",
                                &oklch_value, "Color::rotate::space")};
}
std::vector<ParamInfo> components_params() {
    return {self_param("Color::components::self_"),
            native::param_named("alpha", of(ty::kBoolType), "Whether to include the alpha component.",
                                &true_value, "Color::components::alpha")};
}
// A colour may come alone or as an array with its weight, so both types are listed. Weights count
// relative to their sum: 1 and 3 stand for 25% and 75%.
std::vector<ParamInfo> mix_params() {
    return {
        native::param_variadic("colors", fnd::cast::accepted_types_of({&ty::kColorType, &ty::kArrayType}),
                               "The colors, optionally with weights, specified as a pair (array of length "
                               "two) of color and weight (float or ratio). The weights do not need to add "
                               "to 100%, they are relative to their sum.",
                               "Color::mix::colors"),
        native::param_named("space", space_or_auto(),
                            "The color space to mix in. By default, this happens in a perceptual color "
                            "space (Oklab), or in the common spot colorant of all colors.",
                            &auto_value, "Color::mix::space")};
}

// The spot type is listed because space_call returns the colorant itself for a spot colour.
AcceptedTypes returns_space() { return fnd::cast::accepted_types_of({&ty::kFuncType, &ty::kSpotType}); }
AcceptedTypes returns_str() { return native::returns_str(); }
AcceptedTypes returns_array() { return native::returns_array(); }

// ---- spot colorants ------------------------------------------------------------------

struct ColorantNameCast {
    using Output = std::pair<ColorantName, morla_utils::CompactStr>;
    // Reads a colorant's name as a kind plus text. `none` is answered here with its own kind,
    // before the general conversion; other values go to spot_colorant_name_from_value, which may
    // refuse them.
    static diag::HintedResult<Output> cast(Value&& v) {
        if (v.is_none()) return Output(ColorantName::None, morla_utils::CompactStr());
        return spot_colorant_name_from_value(std::move(v));
    }
};

// Builds a colorant and not a colour: a script gets a colour only by calling `tint` on the result.
// The fallback must be a process colour, so a colorant cannot fall back on another colorant.
SourceResult<Value> spot_construct_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto name, fnd::args::expect_positional<ColorantNameCast>(args, "name"));
    MORLA_TRY_ASSIGN(Color fallback, fnd::args::expect_positional<ProcessColorCast>(args, "fallback"));
    MORLA_TRY(args.finish());
    // The same wrapping as in space_call, so `color.spot(...)` and the space of a spot colour
    // yield values of one kind.
    return color_space_value(make_colorant(name.first, std::move(name.second), std::move(fallback)));
}

// Here self is the colorant, not a colour, so self_of does not fit. The tint is passed on
// unclamped, unlike in spot_tint, and a refusal from spot_color_with_tint is reported at the call.
SourceResult<Value> tint_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(ColorantRef self, fnd::args::expect_positional<SpotColorantCast>(args, "self"));
    MORLA_TRY_ASSIGN(layout::Ratio value, fnd::args::expect_positional<RatioCast>(args, "value"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Color out, diag::hinted_at_span(spot_color_with_tint(self, value.get()), args.span));
    return color_value(out);
}

// Names the literal "all" beside the general string type. It is a string as well, but as a
// separate entry it carries its own explanation.
std::vector<ParamInfo> spot_params() {
    const AcceptedTypes name = AcceptedTypes::union_of(
        {AcceptedTypes::of_value(Value::from_str("all"),
                                 "Use all available color plates instead of only a specific colorant."),
         of(ty::kStrType), of(ty::kNoneType)});
    return {
        p("name", name,
          "The name of the colorant.\n\nPrint shops match it by hand and may treat it case-sensitively; take "
          "it from a color registry. `{\"all\"}` applies the tint to all plates and `{none}` applies no "
          "colorant at all. Avoid the names of process inks such as \"Cyan\" or \"Black\".",
          "SpotColorant::construct::name"),
        p("fallback", of(ty::kColorType),
          "How to render the color where the colorant is not available, for example on screen or on a "
          "household printer.",
          "SpotColorant::construct::fallback")};
}
// The receiver has the spot type, since this method belongs to the scope of colorants and not to
// that of colours.
std::vector<ParamInfo> tint_params() {
    return {native::param_self(of(ty::kSpotType), "SpotColorant::tint::self_"),
            p("value", of(ty::kRatioType), "The tint percentage, between `{0%}` and `{100%}`.",
              "SpotColorant::tint::value")};
}
AcceptedTypes returns_spot() { return of(ty::kSpotType); }

}  // namespace

// ---- records ------------------------------------------------------------------------

const native::NativeFuncRecord kColorLuma = {
    .call = &luma_call,
    .name = "luma",
    .title = "Luma",
    .docs =
        "Create a grayscale color.\n\nA grayscale color is represented internally by a single `lightness` "
        "component.",
    .source_path = kSource,
    .qualified_name = "Color::luma",
    .params = &luma_params,
    .returns = &returns_color};
// As in the other records, params and returns are pointers to functions, so initialising the
// record allocates no lists.
const native::NativeFuncRecord kColorOklab = {
    .call = &oklab_call,
    .name = "oklab",
    .title = "Oklab",
    .docs =
        "Create an Oklab color.\n\nThe components are lightness (a ratio), a and b (each a float, or a ratio "
        "of 0.4: `{50%}` is 0.2) and alpha (a ratio).",
    .source_path = kSource,
    .qualified_name = "Color::oklab",
    .params = &oklab_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorOklch = {
    .call = &oklch_call,
    .name = "oklch",
    .title = "Oklch",
    .docs =
        "Create an Oklch color.\n\nThe components are lightness (a ratio), chroma (a float, or a ratio of "
        "0.4), hue (an angle) and alpha (a ratio).",
    .source_path = kSource,
    .qualified_name = "Color::oklch",
    .params = &oklch_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorRgb = {
    .call = &rgb_call,
    .name = "rgb",
    .title = "RGB",
    .docs =
        "Create an RGB(A) color.\n\nThe components red, green, blue and alpha are each a ratio or an "
        "integer from 0 to 255; alternatively, give the color as a hexadecimal string.",
    .source_path = kSource,
    .qualified_name = "Color::rgb",
    .params = &rgb_params,
    .returns = &returns_color};
// The script name has a hyphen while the qualified name has an underscore. The two serve different
// purposes and are not derived from each other.
const native::NativeFuncRecord kColorLinearRgb = {
    .call = &linear_rgb_call,
    .name = "linear-rgb",
    .title = "Linear RGB",
    .docs = "Create a color in linear RGB space.\n\nThe channels are in linear light, not gamma corrected.",
    .source_path = kSource,
    .qualified_name = "Color::linear_rgb",
    .params = &linear_rgb_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorCmyk = {
    .call = &cmyk_call,
    .name = "cmyk",
    .title = "CMYK",
    .docs =
        "Create a CMYK color.\n\nThe components cyan, magenta, yellow and key are ratios. A CMYK color has "
        "no alpha and cannot be used with PDF/A output.",
    .source_path = kSource,
    .qualified_name = "Color::cmyk",
    .params = &cmyk_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorHsl = {
    .call = &hsl_call,
    .name = "hsl",
    .title = "HSL",
    .docs = "Create an HSL color.\n\nThe components are hue (an angle), saturation, lightness and alpha.",
    .source_path = kSource,
    .qualified_name = "Color::hsl",
    .params = &hsl_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorHsv = {
    .call = &hsv_call,
    .name = "hsv",
    .title = "HSV",
    .docs = "Create an HSV color.\n\nThe components are hue (an angle), saturation, value and alpha.",
    .source_path = kSource,
    .qualified_name = "Color::hsv",
    .params = &hsv_params,
    .returns = &returns_color};

// The guarded variant is a free function that fits factor_call's Body signature: colour, factor
// and span in, a located result out.
const native::NativeFuncRecord kColorSaturate = {
    .call = &factor_call<&color_saturate_guarded>,
    .name = "saturate",
    .title = "Saturate",
    .docs =
        "Increases the saturation of a color by a given factor.\n\nWorks only on process colors; a "
        "grayscale color must be converted to RGB first.",
    .source_path = kSource,
    .qualified_name = "Color::saturate",
    .params = &saturate_params,
    .returns = &returns_color};
// Uses a static member of Color as Body; its signature is the same as that of the saturate
// variant, so one template serves both.
const native::NativeFuncRecord kColorDesaturate = {
    .call = &factor_call<&Color::desaturate_impl>,
    .name = "desaturate",
    .title = "Desaturate",
    .docs =
        "Decreases the saturation of a color by a given factor.\n\nWorks only on process colors; a "
        "grayscale color must be converted to RGB first.",
    .source_path = kSource,
    .qualified_name = "Color::desaturate",
    .params = &desaturate_params,
    .returns = &returns_color};
// A single record covers process and spot mixing; the difference lies in the space that color_mix
// settles on.
const native::NativeFuncRecord kColorMix = {
    .call = &mix_call,
    .name = "mix",
    .title = "Mix",
    .docs =
        "Create a color by mixing two or more colors.\n\nIn color spaces with a hue component (hsl, hsv, "
        "oklch), only two colors can be mixed at once.",
    .source_path = kSource,
    .qualified_name = "Color::mix",
    .params = &mix_params,
    .returns = &returns_color};

namespace {

// The records in this unnamed namespace are visible in this source file only and reach scripts
// through color_scope. A record that other files must name belongs outside of it.
const native::NativeFuncRecord kColorSpace = {
    .call = &space_call,
    .name = "space",
    .title = "Space",
    .docs = "Returns the constructor function for this color's space.",
    .source_path = kSource,
    .qualified_name = "Color::space",
    .params = &space_params,
    .returns = &returns_space};
// Shares lightness_call with darken; the bool picks the direction for process colours and for
// tints.
const native::NativeFuncRecord kColorLighten = {.call = &lightness_call<true>,
                                                .name = "lighten",
                                                .title = "Lighten",
                                                .docs = "Lightens a color by a given factor.",
                                                .source_path = kSource,
                                                .qualified_name = "Color::lighten",
                                                .params = &lighten_params,
                                                .returns = &returns_color};
const native::NativeFuncRecord kColorDarken = {.call = &lightness_call<false>,
                                               .name = "darken",
                                               .title = "Darken",
                                               .docs = "Darkens a color by a given factor.",
                                               .source_path = kSource,
                                               .qualified_name = "Color::darken",
                                               .params = &darken_params,
                                               .returns = &returns_color};
const native::NativeFuncRecord kColorNegate = {
    .call = &negate_call,
    .name = "negate",
    .title = "Negate",
    .docs =
        "Produces the complementary color using a provided color space: the color on the opposite side of "
        "a color wheel.",
    .source_path = kSource,
    .qualified_name = "Color::negate",
    .params = &negate_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorRotate = {
    .call = &rotate_call,
    .name = "rotate",
    .title = "Rotate",
    .docs =
        "Rotates the hue of the color by a given angle.\n\nWorks only in color spaces with a hue (Oklch, "
        "HSL, HSV).",
    .source_path = kSource,
    .qualified_name = "Color::rotate",
    .params = &rotate_params,
    .returns = &returns_color};
// `true` leaves the sign of the scale as it is; the record below passes the negated scale to the
// same function.
const native::NativeFuncRecord kColorOpacify = {
    .call = &alpha_call<true>,
    .name = "opacify",
    .title = "Opacify",
    .docs =
        "Increases the alpha of a color: alpha + scale - alpha * scale for a positive scale; a negative "
        "scale behaves like `transparentize` of the negated scale.",
    .source_path = kSource,
    .qualified_name = "Color::opacify",
    .params = &opacify_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorTransparentize = {
    .call = &alpha_call<false>,
    .name = "transparentize",
    .title = "Transparentize",
    .docs =
        "Decreases the alpha of a color: alpha - alpha * scale for a positive scale; a negative scale "
        "behaves like `opacify` of the negated scale.",
    .source_path = kSource,
    .qualified_name = "Color::transparentize",
    .params = &transparentize_params,
    .returns = &returns_color};
const native::NativeFuncRecord kColorToHex = {
    .call = &to_hex_call,
    .name = "to-hex",
    .title = "To Hex",
    .docs =
        "Returns the color's RGB(A) hex representation (such as `#ffaa32` or `#020304fe`). The alpha "
        "component (last two digits) is omitted if it is `ff`.",
    .source_path = kSource,
    .qualified_name = "Color::to_hex",
    .params = &to_hex_params,
    .returns = &returns_str};
const native::NativeFuncRecord kColorComponents = {
    .call = &components_call,
    .name = "components",
    .title = "Components",
    .docs =
        "Extracts the components of this color; the length of the array depends on the color space. The "
        "alpha component is included by default.",
    .source_path = kSource,
    .qualified_name = "Color::components",
    .params = &components_params,
    .returns = &returns_array};

}  // namespace

// The script name is "spot" although the title says "Construct", because color_scope binds it next
// to the colour constructors.
const native::NativeFuncRecord kSpotColorantConstruct = {.call = &spot_construct_call,
                                                         .name = "spot",
                                                         .title = "Construct",
                                                         .docs = "Create a new spot colorant.",
                                                         .source_path = kSource,
                                                         .qualified_name = "SpotColorant::construct",
                                                         .params = &spot_params,
                                                         .returns = &returns_spot};
// Bound in spot_colorant_scope and deliberately absent from color_scope: its receiver is a
// colorant.
const native::NativeFuncRecord kSpotColorantTint = {.call = &tint_call,
                                                    .name = "tint",
                                                    .title = "Tint",
                                                    .docs = "Create a spot color with this colorant.",
                                                    .source_path = kSource,
                                                    .qualified_name = "SpotColorant::tint",
                                                    .params = &tint_params,
                                                    .returns = &returns_color};

// Maps a space to the record of its constructor. The records have static storage, so the reference
// stays valid for the whole run and may be kept.
const native::NativeFuncRecord& color_space_constructor(ColorSpace space) noexcept {
    switch (space) {
        case ColorSpace::Oklab:
            return kColorOklab;
        case ColorSpace::Oklch:
            return kColorOklch;
        case ColorSpace::Srgb:
            return kColorRgb;
        case ColorSpace::D65Gray:
            return kColorLuma;
        case ColorSpace::LinearRgb:
            return kColorLinearRgb;
        case ColorSpace::Hsl:
            return kColorHsl;
        case ColorSpace::Hsv:
            return kColorHsv;
        case ColorSpace::Cmyk:
            // CMYK leaves the switch and is answered by the final return. This way every path
            // returns a value without a default label.
            break;
    }
    return kColorCmyk;
}

// Adds the named colours to the given scope and touches nothing else, so it can fill any scope
// that should know them. All of them are opaque.
void define_predefined_colors(fnd::scope::Scope& s) {
    // Greys from an 8-bit level: 170 becomes 170 / 255, about 0.667. Alpha goes into slot 1, as in
    // luma_call.
    auto luma = [](int v) {
        return Value::from_color(
            Color::in_space(ColorSpace::Luma, {static_cast<float>(v) / 255.0f, 1.0f, 0.0f, 0.0f}));
    };
    s.define_value("black", luma(0));
    s.define_value("gray", luma(170));
    s.define_value("silver", luma(221));
    s.define_value("white", luma(255));
    constexpr std::pair<std::string_view, std::uint32_t> kRgb[] = {
        {"navy", 0x001f3f},    {"blue", 0x0074d9},   {"aqua", 0x7fdbff},    {"teal", 0x39cccc},
        {"eastern", 0x239dad}, {"purple", 0xb10dc9}, {"fuchsia", 0xf012be}, {"maroon", 0x85144b},
        {"red", 0xff4136},     {"orange", 0xff851b}, {"yellow", 0xffdc00},  {"olive", 0x3d9970},
        {"green", 0x2ecc40},   {"lime", 0x01ff70},
    };
    for (const auto& [name, rgb] : kRgb) {
        // A plain copy for the lambda to capture; capturing a structured binding itself is allowed
        // only since C++20.
        const std::uint32_t hex = rgb;
        // Cuts one byte out of 0xRRGGBB and scales it to 0 to 1. Blue, 0x0074d9, gives 0, 0x74 /
        // 255 = 0.455 and 0xd9 / 255 = 0.851 for the shifts 16, 8 and 0.
        auto c = [hex](int shift) { return static_cast<float>((hex >> shift) & 0xFF) / 255.0f; };
        s.define_value(name, Value::from_color(Color::in_space(ColorSpace::Srgb, {c(16), c(8), c(0), 1.0f})));
    }
}

// Builds everything reachable as a member of the colour type: named colours, the `map` module,
// constructors and methods. A new record has to be added to the list below, or scripts cannot
// reach it.
fnd::scope::Scope color_scope() {
    fnd::scope::Scope s;
    define_predefined_colors(s);
    // The module comes from the shared instance, so further calls of color_scope do not convert
    // the tables again.
    s.define_value("map", Value::from_module(color_maps()));
    for (const native::NativeFuncRecord* r : {&kColorLuma,
                                              &kColorOklab,
                                              &kColorOklch,
                                              &kColorRgb,
                                              &kColorCmyk,
                                              &kColorLinearRgb,
                                              &kColorHsl,
                                              &kColorHsv,
                                              &kSpotColorantConstruct,
                                              &kColorComponents,
                                              &kColorSpace,
                                              &kColorToHex,
                                              &kColorLighten,
                                              &kColorDarken,
                                              &kColorSaturate,
                                              &kColorDesaturate,
                                              &kColorNegate,
                                              &kColorRotate,
                                              &kColorMix,
                                              &kColorTransparentize,
                                              &kColorOpacify}) {
        // The scope gets only the record, so the name it binds comes from there. The records
        // outlive the scope because they are static.
        s.define_native(*r);
    }
    return s;
}

// Members of a colorant value. The constructor is not among them, as it is reached through the
// colour type.
fnd::scope::Scope spot_colorant_scope() {
    fnd::scope::Scope s;
    s.define_native(kSpotColorantTint);
    return s;
}

// Turns each table into an array of opaque sRGB colours, bound under the table's name. The order
// of the tables is kept as the order of definition.
fnd::module::Module define_color_maps() {
    fnd::scope::Scope s;
    for (const color_map_tables::ColorMapTable& map : color_map_tables::kColorMapTables) {
        morla_utils::CowVec<Value> entries;
        // The size is known from the span, so the array is allocated once and does not grow during
        // the loop.
        entries.reserve(map.entries.size());
        for (std::uint32_t rgb : map.entries) {
            // Used only within this loop pass, so capturing `rgb` by reference is fine. The byte
            // split is the one used for the named colours.
            auto ch = [&](int shift) { return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f; };
            entries.push_back(
                Value::from_color(Color::in_space(ColorSpace::Srgb, {ch(16), ch(8), ch(0), 1.0f})));
        }
        // Moves the finished array out; `entries` is declared inside the loop and starts empty for
        // the next table.
        s.define_value(map.name, Value::from_array(std::move(entries)));
    }
    // The scope is moved into the module. The name given here is the same "map" under which
    // color_scope binds it.
    return fnd::module::module_from_scope("map", std::move(s));
}

const fnd::module::Module& color_maps() {
    // A function-local static is initialised on the first call, once even if several threads
    // arrive together. The work is thus put off until the maps are needed, and callers share one
    // module by const reference.
    static const fnd::module::Module kMaps = define_color_maps();
    return kMaps;
}

}  // namespace color

}  // namespace morla_library::visualize
