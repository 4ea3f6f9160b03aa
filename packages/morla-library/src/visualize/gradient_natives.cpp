// The natives of the gradient type: the three constructors and the methods.
#include <cmath>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/paint.hpp"

namespace morla_library::visualize {

// Because the namespace is inline, its names can also be used directly through
// morla_library::visualize. A call runs through one of the *_call functions, which read their
// arguments from Args and hand the typed values to the gradient functions. The *_params and
// returns_* functions describe the same calls for the native function records, and gradient_scope
// gathers those records into one scope.
inline namespace gradient {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace native = fnd::native;
using diag::SourceResult;
using fnd::Value;
using fnd::ValueKind;
using fnd::args::Args;
using fnd::args::Spanned;
using fnd::args::WithSpan;
using fnd::cast::AcceptedTypes;
using layout::Angle;
using layout::Axes;
using layout::Ratio;
using native::ParamInfo;

// Shared by the records of the constructors and the methods as their source_path, so a change here
// reaches them all.
constexpr std::string_view kSource = "visualize/gradient";

using StopCast = fnd::args::ColorStopCast;
using SpaceCast = fnd::args::ColorSpaceCast;
using AxesRatioCast = fnd::args::RatioPairCast;
using SmartAxesRatioCast = fnd::args::SmartRatioPairCast;
using fnd::args::AngleCast;
using fnd::args::BoolCast;
using fnd::args::GradientCast;
using fnd::args::IntCast;
using fnd::args::RatioCast;
// A position: a ratio, or an angle as a fraction of a full turn.
using PositionCast = fnd::args::GradientPositionCast;

// The variant has just two alternatives, so when it holds no Ratio the std::get for Angle must
// match. A ratio is passed on as its plain number, so 25% samples at 0.25, while an angle goes to
// its own sampling function unchanged.
Color sample_position(const Gradient& g, const std::variant<Ratio, Angle>& at) {
    if (const Ratio* r = std::get_if<Ratio>(&at)) return gradient_sample_at(g, r->get());
    return gradient_sample_at_angle(g, std::get<Angle>(at));
}

// The arguments every constructor shares.
struct Common {
    std::vector<SpannedStop> stops;
    // Stays empty when the argument is omitted instead of being filled with Oklab here. The
    // documented default depends on the stops, so the gradient constructors must be able to tell
    // an omitted space from a chosen one.
    std::optional<SpotOrProcessSpace> space;
    // Has a meaningful value only when space is set; otherwise it keeps its default-constructed
    // value.
    morla_syntax::Span space_span;
    // Empty stands for auto, whether the caller wrote auto or left the argument out.
    std::optional<RelativeTo> relative;
};

// Reads the stops, the space and the relative placement, and leaves the arguments that belong to a
// single kind of gradient in args. It does not call args.finish(), because its callers still have
// arguments to take after it returns.
SourceResult<Common> read_common(Args& args) {
    Common c;
    MORLA_TRY_ASSIGN(c.stops, fnd::args::take_all_positional<StopCast>(args));
    MORLA_TRY_ASSIGN(std::optional<Spanned<SpotOrProcessSpace>> space,
                     fnd::args::take_named<WithSpan<SpaceCast>>(args, "space"));
    if (space) {
        c.space = std::move(space->v);
        c.space_span = space->span;
    }
    MORLA_TRY_ASSIGN(auto relative, fnd::args::take_named<fnd::args::SmartRelativeToCast>(args, "relative"));
    // An omitted argument and an explicit auto both leave the field empty, so later code has one
    // case to handle. Here "self" or "parent" is the only input that sets it.
    if (relative && !relative->is_auto()) c.relative = relative->get();
    return c;
}

Value gradient_value(Gradient g) { return from_gradient(std::move(g)); }

// The dir and angle arguments listed in linear_params are not read here. Args itself is passed to
// gradient_linear_new for that, so args.finish() has to come after that call; finishing earlier
// would close the arguments before they had been taken.
SourceResult<Value> linear_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Common c, read_common(args));
    MORLA_TRY_ASSIGN(Gradient g,
                     gradient_linear_new(args.span, args, c.stops, c.space, c.space_span, c.relative));
    MORLA_TRY(args.finish());
    return gradient_value(std::move(g));
}

// Starts from the defaults of RadialGeometry and overwrites just the fields whose argument was
// given. All arguments are taken here, so args.finish() can run before the gradient is built,
// unlike in linear_call.
SourceResult<Value> radial_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Common c, read_common(args));
    RadialGeometry geo;
    MORLA_TRY_ASSIGN(auto center, fnd::args::take_named<AxesRatioCast>(args, "center"));
    if (center) geo.center = *center;
    MORLA_TRY_ASSIGN(auto radius, fnd::args::take_named<RatioCast>(args, "radius"));
    if (radius) geo.radius = *radius;
    MORLA_TRY_ASSIGN(auto focal_center, fnd::args::take_named<SmartAxesRatioCast>(args, "focal-center"));
    // The value may still be auto at this point and is stored that way. Working out the actual
    // point is left to gradient_radial_new, which receives the center in the same struct.
    if (focal_center) geo.focal_center = *focal_center;
    MORLA_TRY_ASSIGN(auto focal_radius, fnd::args::take_named<WithSpan<RatioCast>>(args, "focal-radius"));
    // The span travels with the value so that an error about the focal radius can point at that
    // argument. Without the argument, both fields keep their defaults.
    if (focal_radius) {
        geo.focal_radius = focal_radius->v;
        geo.focal_radius_span = focal_radius->span;
    }
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Gradient g,
                     gradient_radial_new(args.span, c.stops, c.space, c.space_span, c.relative, geo));
    return gradient_value(std::move(g));
}

// The defaults are applied in the call below: a zero angle and a center of 50% by 50%. The same
// values are listed for the parameter records through zero_angle and mid_point, so a change of
// default has to be made in both places.
SourceResult<Value> conic_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Common c, read_common(args));
    MORLA_TRY_ASSIGN(auto angle, fnd::args::take_named<AngleCast>(args, "angle"));
    MORLA_TRY_ASSIGN(auto center, fnd::args::take_named<AxesRatioCast>(args, "center"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Gradient g,
                     gradient_conic_new(args.span, c.stops, angle.value_or(Angle()), c.space, c.space_span,
                                        c.relative, center.value_or(Axes<Ratio>{Ratio(0.5), Ratio(0.5)})));
    return gradient_value(std::move(g));
}

// Takes the next positional argument, so a method must call this before it reads other
// positionals. In samples_call, for example, taking the positions first would put the gradient
// itself among the candidates.
SourceResult<Gradient> self_of(Args& args) {
    return fnd::args::expect_positional<GradientCast>(args, "self");
}

SourceResult<Value> sharp_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Gradient self, self_of(args));
    MORLA_TRY_ASSIGN(Spanned<std::int64_t> steps,
                     fnd::args::expect_positional<WithSpan<IntCast>>(args, "steps"));
    MORLA_TRY_ASSIGN(auto smoothness, fnd::args::take_named<WithSpan<RatioCast>>(args, "smoothness"));
    MORLA_TRY(args.finish());
    // Zero passes this check and goes on to gradient_sharp together with its span, so any stricter
    // limit has to be applied there. A value of -1 stops here with an error at the steps argument.
    if (steps.v < 0)
        return morla_utils::err(diag::error_at_span_list(steps.span, "number must be at least zero"));
    // Smoothness is passed as a plain number, so 30% arrives as 0.3. When it is omitted, the value
    // is 0.0 and the span of the whole call stands in, which gives gradient_sharp a span in either
    // case.
    MORLA_TRY_ASSIGN(Gradient g,
                     gradient_sharp(self, steps.v, steps.span, smoothness ? smoothness->v.get() : 0.0,
                                    smoothness ? smoothness->span : args.span));
    return gradient_value(std::move(g));
}

SourceResult<Value> repeat_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Gradient self, self_of(args));
    MORLA_TRY_ASSIGN(Spanned<std::int64_t> n,
                     fnd::args::expect_positional<WithSpan<IntCast>>(args, "repetitions"));
    MORLA_TRY_ASSIGN(std::optional<bool> mirror, fnd::args::take_named<BoolCast>(args, "mirror"));
    MORLA_TRY(args.finish());
    // As with the steps of sharp, just negative counts are refused here; zero reaches
    // gradient_repeat with the span of the argument.
    if (n.v < 0) return morla_utils::err(diag::error_at_span_list(n.span, "number must be at least zero"));
    MORLA_TRY_ASSIGN(Gradient g, gradient_repeat(self, n.span, n.v, mirror.value_or(false)));
    return gradient_value(std::move(g));
}

Value ratio(Ratio r) { return Value::from_ratio(r); }
// Builds a two-element array with x first and y second, so a center of x 0.5 and y 0.25 becomes an
// array of 50% and 25%. The default center and the center getters share this form.
Value point(const Axes<Ratio>& p) {
    morla_utils::CowVec<Value> items;
    items.push_back(ratio(p.x));
    items.push_back(ratio(p.y));
    return Value::from_array(std::move(items));
}

// Turns a plain getter into a native call. Get is a template argument and not a captured value, so
// every instantiation is an ordinary function whose address fits the call field of a record.
// Finishing the arguments before Get runs means that self is the only argument a getter takes.
template <Value (*Get)(const Gradient&)>
SourceResult<Value> getter_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Gradient self, self_of(args));
    MORLA_TRY(args.finish());
    return Get(self);
}

// Declared ahead of its body because the body refers to the constructor records, which are defined
// further down and themselves need the call functions above them.
Value get_kind(const Gradient& g);
// Returns one inner array per stop, in stored order, with the color first and the offset second.
// This is the same shape that the stops parameter describes for a stop with an explicit offset.
// Red at 0% and blue at 100% give two arrays of two items each.
Value get_stops(const Gradient& g) {
    morla_utils::CowVec<Value> out;
    out.reserve(g.stops().size());
    for (const GradientStop& s : g.stops()) {
        morla_utils::CowVec<Value> pair;
        pair.push_back(Value::from_color(s.color));
        pair.push_back(ratio(s.offset));
        out.push_back(Value::from_array(std::move(pair)));
    }
    return Value::from_array(std::move(out));
}
Value get_space(const Gradient& g) { return color_space_value(g.space()); }
// The empty optional is turned back into auto, mirroring read_common. It must be tested first,
// since the next line dereferences it.
Value get_relative(const Gradient& g) {
    if (!g.relative()) return Value::auto_();
    return Value::from_str(*g.relative() == RelativeTo::Self ? "self" : "parent");
}
// The kind is checked before the matching accessor is used. A radial gradient has no angle, so
// that case leaves the switch and returns none instead of raising an error.
Value get_angle(const Gradient& g) {
    switch (g.kind()) {
        case GradientKind::Linear:
            return Value::from_angle(g.linear().angle);
        case GradientKind::Conic:
            return Value::from_angle(g.conic().angle);
        case GradientKind::Radial:
            break;
    }
    return Value::none();
}
// Radial and conic gradients keep their centers in separate structs, hence the two cases. A linear
// gradient leaves the switch and yields none.
Value get_center(const Gradient& g) {
    switch (g.kind()) {
        case GradientKind::Radial:
            return point(g.radial().center);
        case GradientKind::Conic:
            return point(g.conic().center);
        case GradientKind::Linear:
            break;
    }
    return Value::none();
}
// This getter and the two focal ones below test the kind before they touch radial(), because the
// conditional operator evaluates just the chosen branch. Linear and conic gradients give none.
Value get_radius(const Gradient& g) {
    return g.kind() == GradientKind::Radial ? ratio(g.radial().radius) : Value::none();
}
Value get_focal_center(const Gradient& g) {
    return g.kind() == GradientKind::Radial ? point(g.radial().focal_center) : Value::none();
}
Value get_focal_radius(const Gradient& g) {
    return g.kind() == GradientKind::Radial ? ratio(g.radial().focal_radius) : Value::none();
}

SourceResult<Value> sample_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Gradient self, self_of(args));
    MORLA_TRY_ASSIGN(auto t, fnd::args::expect_positional<PositionCast>(args, "t"));
    MORLA_TRY(args.finish());
    return Value::from_color(sample_position(self, t));
}

// The result keeps the order of the positions and has one color for each, duplicates included.
// With no positions it is an empty array.
SourceResult<Value> samples_call(native::Engine&, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Gradient self, self_of(args));
    MORLA_TRY_ASSIGN(auto ts, fnd::args::take_all_positional<PositionCast>(args));
    MORLA_TRY(args.finish());
    morla_utils::CowVec<Value> out;
    out.reserve(ts.size());
    for (const auto& t : ts) out.push_back(Value::from_color(sample_position(self, t)));
    return Value::from_array(std::move(out));
}

// ---- parameter lists ---------------------------------------------------------------------

AcceptedTypes of(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }
AcceptedTypes stop_types() { return fnd::cast::accepted_types_of({&ty::kColorType, &ty::kArrayType}); }
// Used for the space parameter and, through returns_space, for the return type of the space
// method, so the two stay in step.
AcceptedTypes space_types() { return fnd::cast::accepted_types_of({&ty::kFuncType, &ty::kSpotType}); }
Value auto_value() { return Value::auto_(); }
// Describes the default for the parameter record only. The call functions do not use it; they pass
// an omitted space on as empty.
Value oklab_value() { return color_space_value(ColorSpace::Oklab); }
Value ltr_value() { return layout::dir_value(layout::Dir::Ltr); }
Value zero_angle() { return Value::from_angle(Angle()); }
Value mid_point() { return point({Ratio(0.5), Ratio(0.5)}); }
Value half() { return ratio(Ratio(0.5)); }
Value zero_ratio() { return ratio(Ratio()); }
Value false_value() { return Value::from_bool(false); }

// The helpers from here to center_param are shared by several constructors. The texts and types
// are the same each time, and only the qualified name differs, so the caller supplies it.
ParamInfo stops_param(std::string_view qualified) {
    return native::param_variadic(
        "stops", stop_types(), "The color stops of the gradient: colors, or arrays of a color and an offset.",
        qualified);
}
ParamInfo space_param(std::string_view qualified) {
    return native::param_named(
        "space", space_types(),
        "The color space in which to interpolate the gradient. Defaults to `oklab`, or to "
        "the spot colorant all stops share.",
        &oklab_value, qualified);
}
// The accepted types come from the same cast that read_common uses to read the argument, so the
// description follows the cast when it changes.
ParamInfo relative_param(std::string_view qualified) {
    return native::param_named(
        "relative", fnd::args::SmartRelativeToCast::input(),
        "The relative placement of the gradient: its own box (\"self\") or the box of "
        "its parent (\"parent\"). By default, shapes use \"self\" and text \"parent\".",
        &auto_value, qualified);
}
ParamInfo center_param(std::string_view qualified) {
    return native::param_named("center", of(ty::kArrayType), "The center of the gradient.", &mid_point,
                               qualified);
}

// The names "dir" and "angle" are described here, but linear_call leaves reading them to
// gradient_linear_new. Dir is named, whereas the angle is positional and shares the positional
// arguments with the stops.
std::vector<ParamInfo> linear_params() {
    return {stops_param("Gradient::linear::stops"), space_param("Gradient::linear::space"),
            relative_param("Gradient::linear::relative"),
            native::param_named("dir", of(ty::kDirectionType), "The direction of the gradient.", &ltr_value,
                                "Gradient::linear::dir"),
            native::param_positional("angle", of(ty::kAngleType), "The angle of the gradient.",
                                     "Gradient::linear::angle")};
}
// The name strings must match the keys that radial_call passes to take_named, including the hyphen
// in "focal-center" and "focal-radius". The qualified names use an underscore instead.
std::vector<ParamInfo> radial_params() {
    return {
        stops_param("Gradient::radial::stops"),
        space_param("Gradient::radial::space"),
        relative_param("Gradient::radial::relative"),
        center_param("Gradient::radial::center"),
        native::param_named("radius", of(ty::kRatioType), "The radius of the end circle of the gradient.",
                            &half, "Gradient::radial::radius"),
        native::param_named("focal-center", fnd::cast::accepted_types_of({&ty::kArrayType, &ty::kAutoType}),
                            "The center of the focal circle of the gradient; by default its center.",
                            &auto_value, "Gradient::radial::focal_center"),
        native::param_named("focal-radius", of(ty::kRatioType), "The radius of the focal circle.",
                            &zero_ratio, "Gradient::radial::focal_radius")};
}
// Has the same arguments as conic_call reads, with the angle listed straight after the stops.
std::vector<ParamInfo> conic_params() {
    return {stops_param("Gradient::conic::stops"),
            native::param_named("angle", of(ty::kAngleType), "The angle of the gradient.", &zero_angle,
                                "Gradient::conic::angle"),
            space_param("Gradient::conic::space"), relative_param("Gradient::conic::relative"),
            center_param("Gradient::conic::center")};
}
ParamInfo self_param(std::string_view qualified) {
    return native::param_self(of(ty::kGradientType), qualified);
}
// The zero default for smoothness agrees with the 0.0 that sharp_call uses when the argument is
// missing.
std::vector<ParamInfo> sharp_params() {
    return {self_param("Gradient::sharp::self_"),
            native::param_positional("steps", of(ty::kIntType), "The number of stops in the gradient.",
                                     "Gradient::sharp::steps"),
            native::param_named("smoothness", of(ty::kRatioType),
                                "How much to smooth the gradient, between `{0%}` and `{100%}`.", &zero_ratio,
                                "Gradient::sharp::smoothness")};
}
std::vector<ParamInfo> repeat_params() {
    return {
        self_param("Gradient::repeat::self_"),
        native::param_positional("repetitions", of(ty::kIntType),
                                 "The number of times to repeat the gradient.",
                                 "Gradient::repeat::repetitions"),
        native::param_named("mirror", of(ty::kBoolType), "Whether to mirror the gradient at each repetition.",
                            &false_value, "Gradient::repeat::mirror")};
}
// Both types are accepted because PositionCast yields either a ratio or an angle, which
// sample_position then tells apart.
std::vector<ParamInfo> sample_params() {
    return {self_param("Gradient::sample::self_"),
            native::param_positional("t", fnd::cast::accepted_types_of({&ty::kRatioType, &ty::kAngleType}),
                                     "The position at which to sample the gradient.", "Gradient::sample::t")};
}
std::vector<ParamInfo> samples_params() {
    return {
        self_param("Gradient::samples::self_"),
        native::param_variadic("ts", fnd::cast::accepted_types_of({&ty::kRatioType, &ty::kAngleType}),
                               "The positions at which to sample the gradient.", "Gradient::samples::ts")};
}

// Getters take nothing but self, so their parameter lists differ only in function name and
// qualified name. The macro is undefined again right after its last use.
#define MORLA_GETTER_PARAMS(fn, q) \
    std::vector<ParamInfo> fn() { return {self_param(q)}; }
MORLA_GETTER_PARAMS(kind_params, "Gradient::kind::self_")
MORLA_GETTER_PARAMS(stops_params, "Gradient::stops::self_")
MORLA_GETTER_PARAMS(space_params, "Gradient::space::self_")
MORLA_GETTER_PARAMS(relative_params, "Gradient::relative::self_")
MORLA_GETTER_PARAMS(angle_params, "Gradient::angle::self_")
MORLA_GETTER_PARAMS(center_params, "Gradient::center::self_")
MORLA_GETTER_PARAMS(radius_params, "Gradient::radius::self_")
MORLA_GETTER_PARAMS(focal_center_params, "Gradient::focal_center::self_")
MORLA_GETTER_PARAMS(focal_radius_params, "Gradient::focal_radius::self_")
#undef MORLA_GETTER_PARAMS

AcceptedTypes returns_gradient() { return of(ty::kGradientType); }
AcceptedTypes returns_color() { return of(ty::kColorType); }
// None is part of this list and the two below because the getters return it for kinds that lack
// the property.
AcceptedTypes returns_array_or_none() {
    return fnd::cast::accepted_types_of({&ty::kArrayType, &ty::kNoneType});
}
AcceptedTypes returns_ratio_or_none() {
    return fnd::cast::accepted_types_of({&ty::kRatioType, &ty::kNoneType});
}
AcceptedTypes returns_angle_or_none() {
    return fnd::cast::accepted_types_of({&ty::kAngleType, &ty::kNoneType});
}
AcceptedTypes returns_space() { return space_types(); }
// A string covers "self" and "parent", and auto covers a gradient without a stored placement, as
// get_relative returns them.
AcceptedTypes returns_relative() { return fnd::cast::accepted_types_of({&ty::kStrType, &ty::kAutoType}); }

}  // namespace

// Designated initializers have to follow the order in which the struct declares its fields, so
// keep that order when adding one. The same holds for the other records.
const native::NativeFuncRecord kGradientLinear = {
    .call = &linear_call,
    .name = "linear",
    .title = "Linear Gradient",
    .docs = "Creates a new linear gradient, in which colors transition along a straight line.",
    .source_path = kSource,
    .qualified_name = "Gradient::linear",
    .params = &linear_params,
    .returns = &returns_gradient};
const native::NativeFuncRecord kGradientRadial = {
    .call = &radial_call,
    .name = "radial",
    .title = "Radial Gradient",
    .docs = "Creates a new radial gradient, in which colors radiate away from an origin.",
    .source_path = kSource,
    .qualified_name = "Gradient::radial",
    .params = &radial_params,
    .returns = &returns_gradient};
const native::NativeFuncRecord kGradientConic = {
    .call = &conic_call,
    .name = "conic",
    .title = "Conic Gradient",
    .docs = "Creates a new conic gradient, in which colors change radially around a center point.",
    .source_path = kSource,
    .qualified_name = "Gradient::conic",
    .params = &conic_params,
    .returns = &returns_gradient};

namespace {

// The kind is represented by the constructor function itself, wrapped from its record, so a linear
// gradient returns the function behind kGradientLinear. The conic case breaks out to the final
// return, which gives every path through the function a value.
Value get_kind(const Gradient& g) {
    switch (g.kind()) {
        case GradientKind::Linear:
            return Value::from_func(fnd::func::Func::native(kGradientLinear));
        case GradientKind::Radial:
            return Value::from_func(fnd::func::Func::native(kGradientRadial));
        case GradientKind::Conic:
            break;
    }
    return Value::from_func(fnd::func::Func::native(kGradientConic));
}

// The qualified name comes before the docs in the argument list, though the record sets them the
// other way round. The preprocessor splits arguments at commas outside parentheses and does not
// know angle brackets, so getter_call must keep a single template argument when it is written
// directly in a use.
#define MORLA_GRADIENT_METHOD(var, fn, nm, ttl, qn, dc, ps, rt)   \
    const native::NativeFuncRecord var = {.call = fn,             \
                                          .name = nm,             \
                                          .title = ttl,           \
                                          .docs = dc,             \
                                          .source_path = kSource, \
                                          .qualified_name = qn,   \
                                          .params = ps,           \
                                          .returns = rt};
MORLA_GRADIENT_METHOD(kSharp, &sharp_call, "sharp", "Sharp", "Gradient::sharp",
                      "Creates a sharp version of this gradient: one with hard steps of color.",
                      &sharp_params, &returns_gradient)
MORLA_GRADIENT_METHOD(kRepeat, &repeat_call, "repeat", "Repeat", "Gradient::repeat",
                      "Repeats this gradient a given number of times, optionally mirroring it.",
                      &repeat_params, &returns_gradient)
MORLA_GRADIENT_METHOD(kKind, &getter_call<&get_kind>, "kind", "Kind", "Gradient::kind",
                      "Returns the kind of this gradient: its constructor function.", &kind_params,
                      &native::returns_func)
MORLA_GRADIENT_METHOD(kStops, &getter_call<&get_stops>, "stops", "Stops", "Gradient::stops",
                      "Returns the stops of this gradient, each a color and an offset.", &stops_params,
                      &native::returns_array)
MORLA_GRADIENT_METHOD(kSpace, &getter_call<&get_space>, "space", "Space", "Gradient::space",
                      "Returns the mixing space of this gradient.", &space_params, &returns_space)
MORLA_GRADIENT_METHOD(kRelative, &getter_call<&get_relative>, "relative", "Relative", "Gradient::relative",
                      "Returns the relative placement of this gradient.", &relative_params, &returns_relative)
MORLA_GRADIENT_METHOD(kAngle, &getter_call<&get_angle>, "angle", "Angle", "Gradient::angle",
                      "Returns the angle of this gradient; `{none}` for a radial one.", &angle_params,
                      &returns_angle_or_none)
MORLA_GRADIENT_METHOD(kCenter, &getter_call<&get_center>, "center", "Center", "Gradient::center",
                      "Returns the center of this gradient; `{none}` for a linear one.", &center_params,
                      &returns_array_or_none)
MORLA_GRADIENT_METHOD(kRadius, &getter_call<&get_radius>, "radius", "Radius", "Gradient::radius",
                      "Returns the radius of a radial gradient; `{none}` otherwise.", &radius_params,
                      &returns_ratio_or_none)
MORLA_GRADIENT_METHOD(kFocalCenter, &getter_call<&get_focal_center>, "focal-center", "Focal Center",
                      "Gradient::focal_center",
                      "Returns the focal center of a radial gradient; `{none}` otherwise.",
                      &focal_center_params, &returns_array_or_none)
MORLA_GRADIENT_METHOD(kFocalRadius, &getter_call<&get_focal_radius>, "focal-radius", "Focal Radius",
                      "Gradient::focal_radius",
                      "Returns the focal radius of a radial gradient; `{none}` otherwise.",
                      &focal_radius_params, &returns_ratio_or_none)
MORLA_GRADIENT_METHOD(kSample, &sample_call, "sample", "Sample", "Gradient::sample",
                      "Samples the gradient at a given position.", &sample_params, &returns_color)
MORLA_GRADIENT_METHOD(kSamples, &samples_call, "samples", "Samples", "Gradient::samples",
                      "Samples the gradient at the given positions.", &samples_params, &native::returns_array)
#undef MORLA_GRADIENT_METHOD

}  // namespace

// Builds a new scope on each call and defines the constructors first, then the methods. The method
// records are local to this source, so a new one must also be added to this list to be reachable.
// The list holds pointers to records with static storage, which outlive the loop.
fnd::scope::Scope gradient_scope() {
    fnd::scope::Scope s;
    for (const native::NativeFuncRecord* r :
         {&kGradientLinear, &kGradientRadial, &kGradientConic, &kSharp, &kRepeat, &kKind, &kStops, &kSpace,
          &kRelative, &kAngle, &kCenter, &kRadius, &kFocalCenter, &kFocalRadius, &kSample, &kSamples}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace gradient

}  // namespace morla_library::visualize
