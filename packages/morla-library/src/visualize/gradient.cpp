// Gradients: stop processing, sampling, the three constructors' bodies,
// sharp and repeated gradients, placement copies, equality, hashing, the
// text of gradients and the transforms the exporters place shadings with.
#include "morla_library/visualize/gradient.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/dir.hpp"
#include "platform_memo/memo.hpp"
#include "text_join.hpp"

// A gradient travels in a value's box: the value layer copies, drops,
// hashes and prints it through these operations.
template <>
struct morla_library::foundations::dynamic::DynamicTraits<morla_library::visualize::Gradient> {
    static constexpr std::string_view kTypeName = "morla_library::visualize::Gradient";
    static const ty::TypeRecord& type() { return ty::kGradientType; }
    static morla_utils::CompactStr repr(const visualize::Gradient& g) { return visualize::gradient_repr(g); }
    static bool equals(const visualize::Gradient& a, const visualize::Gradient& b) {
        // Values compare through gradient_eq and hash through gradient_hash, so both have to read
        // the same fields; a field added to one needs adding to the other.
        return visualize::gradient_eq(a, b);
    }
    static void hash(const visualize::Gradient& g, morla_utils::Hasher& h) { visualize::gradient_hash(g, h); }
};

namespace morla_library::visualize {

GradientData::~GradientData() = default;

// Because the namespace is inline, names such as visualize::gradient_repr, which the traits above
// use, reach the functions defined in here.
inline namespace gradient {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace cast = fnd::cast;
namespace repr = fnd::repr;
using diag::Diagnostic;
using diag::DiagnosticList;
using diag::HintedString;
using diag::SourceResult;
using fnd::Value;
using fnd::ValueKind;
using layout::Angle;
using layout::Axes;
using layout::Ratio;
using morla_syntax::Span;
using morla_utils::err;

// Replaces NaN with zero and passes every other value through, infinities included. Arithmetic
// below is wrapped in it step by step, so a form such as 0/0 cannot carry NaN into a comparison or
// a stored ratio.
double or_zero(double x) noexcept { return std::isnan(x) ? 0.0 : x; }

// Builds a failure holding one diagnostic, with the hints attached in the order given. It never
// yields success, so a call wrapped in MORLA_TRY always leaves the calling function, and the code
// after it may rely on the rejected case being gone.
SourceResult<void> one_error(Span span, std::string_view message,
                             std::initializer_list<std::string_view> hints = {}) {
    Diagnostic d = Diagnostic::error(span, diag::CompactStr(message));
    for (std::string_view h : hints) diag::diagnostic_push_hint(d, diag::CompactStr(h));
    return err(diag::diagnostic_list_of(std::move(d)));
}

// The cast is unchecked: T must be the payload's real type. Copying through T keeps the geometry
// fields that GradientData itself does not have.
template <class T>
morla_utils::Arc<GradientData> clone_payload(const GradientData& d) {
    return morla_utils::make_arc<T>(static_cast<const T&>(d));
}

// The kind must be the one the payload was built with, since it alone picks the type to copy as.
// Conic leaves the switch and is handled by the final return, so every path returns a payload.
morla_utils::Arc<GradientData> clone_data(GradientKind kind, const GradientData& d) {
    switch (kind) {
        case GradientKind::Linear:
            return clone_payload<LinearGradient>(d);
        case GradientKind::Radial:
            return clone_payload<RadialGradient>(d);
        case GradientKind::Conic:
            break;
    }
    return clone_payload<ConicGradient>(d);
}

// A gradient of the same kind and geometry with other stops.
Gradient with_stops(const Gradient& g, std::vector<GradientStop> stops, bool anti_alias) {
    // The copy is made first and changed afterwards, so the gradient passed in and whatever else
    // shares its payload keep their old stops.
    morla_utils::Arc<GradientData> data = clone_data(g.kind(), g.data());
    data->stops = std::move(stops);
    data->anti_alias = anti_alias;
    return Gradient(g.kind(), std::move(data));
}

// Sets the fields shared by all three kinds; each constructor adds its own geometry afterwards.
// Anti-aliasing starts out on, and gradient_sharp is where it gets turned off.
void fill_common(GradientData& d, ProcessedStops processed, std::optional<RelativeTo> relative) {
    d.stops = std::move(processed.stops);
    d.space = std::move(processed.space);
    d.relative = relative;
    d.anti_alias = true;
}

// Has to run before process_stops: even spacing divides by the stop count minus one, which would
// be 0/0 for a single stop and would wrap around for none.
SourceResult<void> stop_count_check(Span span, std::size_t n) {
    if (n >= 2) return {};
    return one_error(span, "a gradient must have at least two stops",
                     {"try filling the shape with a single color instead"});
}

}  // namespace

// ---- casts -------------------------------------------------------------------------

diag::HintedResult<SpannedStop> color_stop_from_value(Value v) {
    // A bare color carries no offset, which later asks for even spacing. Both accepted forms leave
    // the span at its default, because this function receives no source position.
    if (v.is(ValueKind::Color)) return SpannedStop{v.as_color(), std::nullopt, Span()};
    if (v.is(ValueKind::Array)) {
        const fnd::Array& items = v.as_array();
        // The size is checked before the entries are read, and the order is fixed: color first,
        // ratio second.
        if (items.size() != 2) return err(HintedString("a color stop must contain exactly two entries"));
        if (!items[0].is(ValueKind::Color)) return err(cast::expected_found_type(ty::kColorType, items[0]));
        if (!items[1].is(ValueKind::Ratio)) return err(cast::expected_found_type(ty::kRatioType, items[1]));
        return SpannedStop{items[0].as_color(), items[1].as_ratio(), Span()};
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kColorType, &ty::kArrayType}), v));
}

diag::HintedResult<Axes<Ratio>> axes_ratio_from_value(Value v) {
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_type(ty::kArrayType, v));
    const fnd::Array& items = v.as_array();
    // Exactly two entries are needed before indexing below; the first becomes x and the second y.
    if (items.size() != 2) {
        return err(HintedString("array must contain exactly two items",
                                {"the first item determines the value for the X axis and the second item the "
                                 "value for the Y axis"}));
    }
    for (const Value& item : items)
        if (!item.is(ValueKind::Ratio)) return err(cast::expected_found_type(ty::kRatioType, item));
    return Axes<Ratio>{items[0].as_ratio(), items[1].as_ratio()};
}

// ---- stop processing -------------------------------------------------------------------

SourceResult<GradientStop> convert_stop_color(const SpotOrProcessSpace& space, std::optional<Span> space_span,
                                              const SpannedStop& stop) {
    diag::HintedResult<Color> c = color_to_space(stop.color, space);
    // A missing offset is stored as zero for the moment. That value is only a placeholder, which
    // process_stops_impl overwrites when it spaces the stops evenly.
    if (c.is_ok()) return GradientStop{std::move(c).value(), stop.offset.value_or(Ratio())};
    // The conversion error is placed at the stop's color, not at the space argument, so the
    // argument is pointed out by a separate hint.
    DiagnosticList errors = diag::error_at_span_list_lib(stop.span, std::move(c).error());
    // The span is present only when the caller named a space. For an automatically chosen space
    // there is no source text to point at, so the hint is left out.
    if (space_span) {
        diag::diagnostic_push_spanned_hint(errors.make_mut()[0], *space_span,
                                           "gradient color mixing space specified here");
    }
    return err(std::move(errors));
}

namespace {

// Picks a spot colorant's own space only if every stop uses an equal colorant; then mixing can
// stay within that ink. One process color or one different colorant among the stops makes the
// result Oklab, as does an empty list.
SpotOrProcessSpace choose_space(const std::vector<SpannedStop>& stops) {
    if (stops.empty() || !stops.front().color.is_spot()) return ColorSpace::Oklab;
    const SpotColorant& first = *stops.front().color.colorant();
    for (const SpannedStop& s : stops)
        if (!s.color.is_spot() || !spot_colorant_eq(*s.color.colorant(), first)) return ColorSpace::Oklab;
    return stops.front().color.colorant_ref();
}

// Works in one of two modes. With no offsets at all, the stops are spread evenly; as soon as one
// stop has an offset, all must have one, and the offsets must rise from exactly 0 to exactly 1.
SourceResult<ProcessedStops> process_stops_impl(const std::vector<SpannedStop>& stops,
                                                const std::optional<SpotOrProcessSpace>& given,
                                                Span given_span) {
    ProcessedStops out;
    out.space = given ? *given : choose_space(stops);
    const std::optional<Span> space_span = given ? std::optional<Span>(given_span) : std::nullopt;
    out.stops.reserve(stops.size());
    const bool any_offset =
        std::any_of(stops.begin(), stops.end(), [](const SpannedStop& s) { return s.offset.has_value(); });
    if (!any_offset) {
        // Needs at least two stops, which the constructors check beforehand. Three stops give last
        // = 2 and offsets 0, 0.5 and 1.
        const double last = static_cast<double>(stops.size() - 1);
        for (std::size_t i = 0; i < stops.size(); ++i) {
            MORLA_TRY_ASSIGN(GradientStop s, convert_stop_color(out.space, space_span, stops[i]));
            s.offset = Ratio(static_cast<double>(i) / last);
            out.stops.push_back(std::move(s));
        }
        return out;
    }
    // Starting below every finite number lets the first offset pass the order test whatever it is;
    // its range is checked in the second loop.
    double previous = -HUGE_VAL;
    // This loop finishes before any color is converted, so a missing or misordered offset anywhere
    // is reported ahead of a color that cannot be converted.
    for (const SpannedStop& s : stops) {
        if (!s.offset) {
            MORLA_TRY(one_error(s.span, "either all stops must have an offset or none of them can",
                                {"try adding an offset to all stops"}));
        }
        // Only a decrease is refused. Two stops with the same offset are allowed and make a hard
        // change of color at that point.
        if (s.offset->get() < previous) MORLA_TRY(one_error(s.span, "offsets must be in monotonic order"));
        previous = s.offset->get();
    }
    for (const SpannedStop& s : stops) {
        MORLA_TRY_ASSIGN(GradientStop converted, convert_stop_color(out.space, space_span, s));
        const double o = s.offset->get();
        if (o > 1.0 || o < 0.0) MORLA_TRY(one_error(s.span, "offset must be between 0 and 1"));
        out.stops.push_back(std::move(converted));
    }
    // The ends are compared exactly. Offsets of 10%, 50% and 100% are ordered and in range, yet
    // they fail here because the first is not 0. Together with the order check, this makes the
    // stops cover the whole of [0, 1].
    if (out.stops.front().offset.get() != 0.0) {
        MORLA_TRY(one_error(stops.front().span, "first stop must have an offset of 0",
                            {"try setting this stop to `0%`"}));
    }
    if (out.stops.back().offset.get() != 1.0) {
        MORLA_TRY(one_error(stops.back().span, "last stop must have an offset of 100%",
                            {"try setting this stop to `100%`"}));
    }
    return out;
}

}  // namespace

SourceResult<ProcessedStops> process_stops(const std::vector<SpannedStop>& stops,
                                           const std::optional<SpotOrProcessSpace>& space, Span space_span) {
    // The cache is created on first use and never deleted, so no destructor runs for it at program
    // exit.
    static platform_memo::Memo<SourceResult<ProcessedStops>>& memo =
        *new platform_memo::Memo<SourceResult<ProcessedStops>>("process_stops");
    // The hash is all the memo receives to tell calls apart, so everything process_stops_impl
    // reads must go into it. An input added there without being hashed here could return a result
    // computed for other arguments.
    morla_utils::Hasher h;
    h.write_usize(stops.size());
    for (const SpannedStop& s : stops) {
        color_hash(s.color, h);
        h.write_bool(s.offset.has_value());
        if (s.offset) s.offset->hash_into(h);
        // Spans do not affect the colors, but failures are cached too and their diagnostics point
        // at these spans. Equal stops written in two places therefore need separate entries.
        h.write_u64(s.span.raw());
    }
    h.write_bool(space.has_value());
    // The space's span is hashed only together with a space, matching process_stops_impl, which
    // ignores the span when no space is given.
    if (space) {
        h.write_bool(space->is_spot());
        if (space->is_spot()) {
            spot_colorant_hash(*space->spot(), h);
        } else {
            h.write_u8(static_cast<std::uint8_t>(space->process()));
        }
        h.write_u64(space_span.raw());
    }
    return memo.call(h.finish128(), [&] { return process_stops_impl(stops, space, space_span); });
}

// Squeezes n copies of the stops into [0, 1], copy k covering k/n to (k+1)/n. Stops at 0 and 1
// with n = 2 become 0, 0.5, 0.5, 1. Copies meet at equal offsets, and the doubled stops are left
// for dedup_stops.
std::vector<GradientStop> repeated_stops(const std::vector<GradientStop>& stops, std::size_t n, bool mirror) {
    std::vector<GradientStop> out;
    out.reserve(stops.size() * n);
    const double count = static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double base = static_cast<double>(k);
        // Odd copies run backwards when mirrored. The stops are walked in reverse while their
        // offsets are flipped, which keeps the output ascending: for k = 1 and n = 2, offsets 1
        // and 0 become (2 - 1)/2 = 0.5 and (2 - 0)/2 = 1.
        if (mirror && k % 2 == 1) {
            for (auto it = stops.rbegin(); it != stops.rend(); ++it)
                out.push_back({it->color, Ratio(or_zero((base + 1.0 - it->offset.get()) / count))});
        } else {
            for (const GradientStop& s : stops)
                out.push_back({s.color, Ratio(or_zero((base + s.offset.get()) / count))});
        }
    }
    return out;
}

// Drops a stop only if its direct neighbor has both the same offset and the same color. Neighbors
// with equal offsets but different colors stay, since such a pair is what forms a hard edge. A
// mirrored two-stop repeat of 2 shrinks from four stops to three.
std::vector<GradientStop> dedup_stops(std::vector<GradientStop> stops) {
    auto same = [](const GradientStop& a, const GradientStop& b) {
        return a.offset == b.offset && color_eq(a.color, b.color);
    };
    stops.erase(std::unique(stops.begin(), stops.end(), same), stops.end());
    return stops;
}

// ---- sampling ----------------------------------------------------------------------------

Color sample_stops(const std::vector<GradientStop>& stops, const SpotOrProcessSpace& space, double t) {
    // NaN counts as 0, and values outside the range take the color at the nearer end. The list
    // must hold at least one stop and be sorted by offset, as the binary search below depends on
    // it.
    t = std::clamp(or_zero(t), 0.0, 1.0);
    // The number of stops below t.
    std::size_t j = static_cast<std::size_t>(
        std::partition_point(stops.begin(), stops.end(),
                             [t](const GradientStop& s) { return s.offset.get() < t; }) -
        stops.begin());
    // No stop lies below t, so there is no left neighbor to mix with. When several stops share
    // offset 0, the loop moves on to the last of them, the color the gradient continues with.
    if (j == 0) {
        while (j + 1 < stops.size() && stops[j + 1].offset.get() == 0.0) ++j;
        return stops[j].color;
    }
    // Reached when t lies beyond the last offset; without this, the lookup of the right neighbor
    // would run off the end.
    if (j >= stops.size()) return stops.back().color;
    const GradientStop& lo = stops[j - 1];
    const GradientStop& hi = stops[j];
    // Here lo lies strictly below t and hi at or above it, so the divisor is positive. With stops
    // at 0 and 0.5, t = 0.25 gives w = 0.5, an equal mix. If several stops share the offset t, the
    // first of them is returned in effect, with w = 1.
    const float w = static_cast<float>((t - lo.offset.get()) / (hi.offset.get() - lo.offset.get()));
    return color_mix_two(lo.color, 1.0f - w, hi.color, w, space);
}

Color gradient_sample_at(const Gradient& g, double t) { return sample_stops(g.stops(), g.space(), t); }

Color gradient_sample_at_angle(const Gradient& g, Angle a) {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // fmod keeps the sign of its input, so negative angles get one turn added. An angle of -pi/2
    // becomes 3 pi/2 and samples at 0.75.
    double r = std::fmod(a.to_rad(), kTurn);
    if (r < 0.0) r += kTurn;
    return gradient_sample_at(g, or_zero(r / kTurn));
}

// ---- constructors ---------------------------------------------------------------------------

SourceResult<Gradient> gradient_linear_new(Span span, fnd::args::Args& args,
                                           const std::vector<SpannedStop>& stops,
                                           const std::optional<SpotOrProcessSpace>& space, Span space_span,
                                           std::optional<RelativeTo> relative) {
    using foundations::args::AngleCast;
    using foundations::args::DirCast;
    // An explicit angle wins. The dir argument is taken only if no angle was given, so when both
    // are passed, dir stays untaken in args.
    MORLA_TRY_ASSIGN(std::optional<Angle> angle, fnd::args::take_named<AngleCast>(args, "angle"));
    if (!angle) {
        MORLA_TRY_ASSIGN(std::optional<layout::Dir> dir, fnd::args::take_named<DirCast>(args, "dir"));
        constexpr double kPi = std::numbers::pi;
        // Without a direction the gradient runs left to right. The angles written here are the
        // ones gradient_linear_repr compares against to print a dir again, so the two lists must
        // stay in step.
        switch (dir.value_or(layout::Dir::Ltr)) {
            case layout::Dir::Ltr:
                angle = Angle::rad(0.0);
                break;
            case layout::Dir::Rtl:
                angle = Angle::rad(kPi);
                break;
            case layout::Dir::Ttb:
                angle = Angle::rad(kPi / 2.0);
                break;
            case layout::Dir::Btt:
                angle = Angle::rad(3.0 * kPi / 2.0);
                break;
        }
    }
    // Both arguments are read before this check, so a bad angle or dir is reported ahead of too
    // few stops.
    MORLA_TRY(stop_count_check(span, stops.size()));
    MORLA_TRY_ASSIGN(ProcessedStops processed, process_stops(stops, space, space_span));
    auto data = morla_utils::make_arc<LinearGradient>();
    fill_common(*data, std::move(processed), relative);
    data->angle = *angle;
    return Gradient(GradientKind::Linear, std::move(data));
}

SourceResult<Gradient> gradient_radial_new(Span span, const std::vector<SpannedStop>& stops,
                                           const std::optional<SpotOrProcessSpace>& space, Span space_span,
                                           std::optional<RelativeTo> relative, const RadialGeometry& geo) {
    MORLA_TRY(stop_count_check(span, stops.size()));
    // Equal radii pass this test but fail the containment test below, where the difference of the
    // radii is then 0.
    if (geo.focal_radius.get() > geo.radius.get()) {
        MORLA_TRY(one_error(geo.focal_radius_span, "the focal radius must be smaller than the end radius",
                            {"try using a focal radius of `0%` instead"}));
    }
    // An absent focal center is resolved to the center now, so the payload always holds a concrete
    // point. gradient_radial_repr relies on this and omits the focal center when the two are
    // equal.
    const Axes<Ratio> focal = geo.focal_center.value_or(geo.center);
    const double dx = or_zero(focal.x.get() - geo.center.x.get());
    const double dy = or_zero(focal.y.get() - geo.center.y.get());
    const double d = or_zero(std::sqrt(or_zero(or_zero(dx * dx) + or_zero(dy * dy))));
    const double r = or_zero(geo.radius.get() - geo.focal_radius.get());
    // The focal circle fits inside only if the distance between centers is less than the
    // difference of the radii; touching is refused as well. With radii 50% and 10% the difference
    // is 0.4: centers 0.3 apart are accepted, 0.45 apart are not.
    if (d >= r) {
        MORLA_TRY(one_error(span, "the focal circle must be inside of the end circle",
                            {"try using a focal center of `auto` instead"}));
    }
    MORLA_TRY_ASSIGN(ProcessedStops processed, process_stops(stops, space, space_span));
    auto data = morla_utils::make_arc<RadialGradient>();
    fill_common(*data, std::move(processed), relative);
    data->center = geo.center;
    data->radius = geo.radius;
    data->focal_center = focal;
    data->focal_radius = geo.focal_radius;
    return Gradient(GradientKind::Radial, std::move(data));
}

SourceResult<Gradient> gradient_conic_new(Span span, const std::vector<SpannedStop>& stops, Angle angle,
                                          const std::optional<SpotOrProcessSpace>& space, Span space_span,
                                          std::optional<RelativeTo> relative, Axes<Ratio> center) {
    MORLA_TRY(stop_count_check(span, stops.size()));
    MORLA_TRY_ASSIGN(ProcessedStops processed, process_stops(stops, space, space_span));
    auto data = morla_utils::make_arc<ConicGradient>();
    fill_common(*data, std::move(processed), relative);
    data->angle = angle;
    data->center = center;
    return Gradient(GradientKind::Conic, std::move(data));
}

// ---- derived gradients ------------------------------------------------------------------------

namespace {

// Bounds on the counts of `sharp` and `repeat`: each stop costs memory, and
// exporters walk every one.
constexpr std::int64_t kMaxSharpSteps = 10000;
// Counts stops before duplicates are removed, so it limits the memory reserved in repeated_stops.
constexpr std::size_t kMaxRepeatedStops = 100000;

}  // namespace

// Turns the gradient into equal bands of flat color, two stops per band. Smoothness 0 puts the end
// of one band and the start of the next at the same offset; larger values pull them apart, leaving
// a short blend between bands.
SourceResult<Gradient> gradient_sharp(const Gradient& g, std::int64_t steps, Span steps_span,
                                      double smoothness, Span smoothness_span) {
    if (steps < 2) MORLA_TRY(one_error(steps_span, "sharp gradients must have at least two stops"));
    if (steps > kMaxSharpSteps)
        MORLA_TRY(one_error(steps_span, "sharp gradients can have at most 10000 steps"));
    if (smoothness < 0.0 || smoothness > 1.0)
        MORLA_TRY(one_error(smoothness_span, "smoothness must be between 0 and 1"));
    const std::size_t n = static_cast<std::size_t>(steps);
    const double nd = static_cast<double>(n);
    // Both sides of a border move by d, so the blend is 2d wide, at most half a band. Four steps
    // at smoothness 1 give d = 0.0625: the first band ends at 0.1875 and the second starts at
    // 0.3125.
    const double d = smoothness / (4.0 * nd);
    std::vector<GradientStop> stops;
    stops.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by n - 1 makes the first and last bands take the gradient's two end colors;
        // four steps sample at 0, 1/3, 2/3 and 1. The lower limit of two steps keeps the divisor
        // from being zero.
        const Color c = gradient_sample_at(g, static_cast<double>(i) / (nd - 1.0));
        double first = static_cast<double>(i) / nd;
        double second = static_cast<double>(i + 1) / nd;
        // The outer edges are not moved, so the stops still begin at 0 and end at 1.
        if (i > 0) first += d;
        if (i + 1 < n) second -= d;
        stops.push_back({c, Ratio(or_zero(first))});
        stops.push_back({c, Ratio(or_zero(second))});
    }
    // Anti-aliasing is switched off for the stepped result, whatever the source gradient had.
    return with_stops(g, dedup_stops(std::move(stops)), false);
}

SourceResult<Gradient> gradient_repeat(const Gradient& g, Span span, std::int64_t repetitions, bool mirror) {
    if (repetitions <= 0) MORLA_TRY(one_error(span, "must repeat at least once"));
    // Dividing the limit avoids a product that could overflow for a huge count. A gradient with
    // three stops may repeat at most 33333 times. The cast to unsigned is valid because counts of
    // zero or less were refused just above.
    if (static_cast<std::uint64_t>(repetitions) > kMaxRepeatedStops / g.stops().size()) {
        MORLA_TRY(one_error(span, "a repeated gradient can have at most 100000 stops"));
    }
    return with_stops(g,
                      dedup_stops(repeated_stops(g.stops(), static_cast<std::size_t>(repetitions), mirror)),
                      g.anti_alias());
}

// Changes the payload in place when this gradient is its only owner and otherwise works on a copy,
// so that other holders never see the change.
Gradient gradient_with_relative(Gradient g, RelativeTo relative) {
    if (g.relative() == relative) return g;
    morla_utils::Arc<GradientData> data =
        g.shared().is_unique() ? g.shared() : clone_data(g.kind(), g.data());
    // Saved now, because g is overwritten on the next line and the result still needs its kind.
    const GradientKind kind = g.kind();
    g = Gradient(kind, morla_utils::Arc<GradientData>());  // drop our count before changing in place
    data->relative = relative;
    return Gradient(kind, std::move(data));
}

const SpotOrProcessSpace& gradient_space(const Gradient& g) noexcept { return g.space(); }

// ---- equality, hashing -------------------------------------------------------------------------

bool gradient_eq(const Gradient& a, const Gradient& b) {
    // Kinds are compared first: the typed accessors further down read both payloads as the kind of
    // a. Gradients sharing one payload then count as equal without a walk over their stops.
    if (a.kind() != b.kind()) return false;
    if (a.shared().ptr_eq(b.shared())) return true;
    const GradientData& x = a.data();
    const GradientData& y = b.data();
    if (x.stops.size() != y.stops.size() || x.relative != y.relative || x.anti_alias != y.anti_alias ||
        !color_space_eq(x.space, y.space))
        return false;
    for (std::size_t i = 0; i < x.stops.size(); ++i) {
        if (x.stops[i].offset != y.stops[i].offset || !color_eq(x.stops[i].color, y.stops[i].color))
            return false;
    }
    switch (a.kind()) {
        case GradientKind::Linear:
            return a.linear().angle == b.linear().angle;
        case GradientKind::Radial: {
            const RadialGradient& p = a.radial();
            const RadialGradient& q = b.radial();
            return p.center == q.center && p.radius == q.radius && p.focal_center == q.focal_center &&
                   p.focal_radius == q.focal_radius;
        }
        case GradientKind::Conic:
            break;
    }
    return a.conic().angle == b.conic().angle && a.conic().center == b.conic().center;
}

// Feeds in the same fields gradient_eq compares. The kind and the stop count come ahead of the
// data they describe, so lists of different length or payloads of different kinds do not run
// together.
void gradient_hash(const Gradient& g, morla_utils::Hasher& h) {
    h.write_variant(static_cast<std::size_t>(g.kind()));
    const GradientData& d = g.data();
    h.write_usize(d.stops.size());
    for (const GradientStop& s : d.stops) {
        color_hash(s.color, h);
        s.offset.hash_into(h);
    }
    h.write_bool(d.space.is_spot());
    if (d.space.is_spot()) {
        spot_colorant_hash(*d.space.spot(), h);
    } else {
        h.write_u8(static_cast<std::uint8_t>(d.space.process()));
    }
    // The number 2 marks an absent setting, so it must stay different from the numeric value of
    // every RelativeTo entry.
    h.write_u8(d.relative ? static_cast<std::uint8_t>(*d.relative) : 2);
    h.write_bool(d.anti_alias);
    auto axes = [&](const Axes<Ratio>& a) {
        a.x.hash_into(h);
        a.y.hash_into(h);
    };
    switch (g.kind()) {
        case GradientKind::Linear:
            g.linear().angle.hash_into(h);
            break;
        case GradientKind::Radial:
            axes(g.radial().center);
            g.radial().radius.hash_into(h);
            axes(g.radial().focal_center);
            g.radial().focal_radius.hash_into(h);
            break;
        case GradientKind::Conic:
            g.conic().angle.hash_into(h);
            axes(g.conic().center);
            break;
    }
}

// ---- text ----------------------------------------------------------------------------------------

namespace {

std::string ratio_text(Ratio r) { return repr::format_float(r.get() * 100.0, 2, false, "%"); }
std::string angle_text(Angle a) { return repr::format_float(a.to_deg(), 2, false, "deg"); }
std::string point_text(const Axes<Ratio>& p) {
    return join("(", ratio_text(p.x), ", ", ratio_text(p.y), ")");
}

// Oklab prints nothing, as it is the space chosen for ordinary process colors when none is given.
// Other results end in a comma and a space, because stops always follow.
std::string space_text(const SpotOrProcessSpace& s) {
    if (s.is_spot()) return join("space: ", spot_colorant_repr(*s.spot()).to_string(), ", ");
    switch (s.process()) {
        case ColorSpace::Oklab:
            return "";
        case ColorSpace::Oklch:
            return "space: oklch, ";
        case ColorSpace::Srgb:
            return "space: rgb, ";
        case ColorSpace::D65Gray:
            return "space: luma, ";
        case ColorSpace::LinearRgb:
            return "space: linear-rgb, ";
        case ColorSpace::Hsl:
            return "space: hsl, ";
        case ColorSpace::Hsv:
            return "space: hsv, ";
        case ColorSpace::Cmyk:
            break;
    }
    return "space: cmyk, ";
}

// Writes the part common to all kinds and the closing parenthesis; the opening one comes from the
// caller. Every optional argument brings its own trailing separator, so leaving any of them out
// still gives well-formed text.
std::string tail_text(const GradientData& d) {
    std::string out = space_text(d.space);
    if (d.relative)
        out +=
            join("relative: ", repr::string_repr(*d.relative == RelativeTo::Self ? "self" : "parent"), ", ");
    for (std::size_t i = 0; i < d.stops.size(); ++i) {
        if (i) out += ", ";
        out += join("(", color_repr(d.stops[i].color).to_string(), ", ", ratio_text(d.stops[i].offset), ")");
    }
    out += ")";
    return out;
}

// The angle reduced into [0, 2 pi).
double reduced(Angle a) {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    double r = std::fmod(a.to_rad(), kTurn);
    if (r < 0.0) r += kTurn;
    return r;
}

// The tolerance is one double rounding step at 1.0. It absorbs tiny noise around 0, while near pi
// neighboring doubles lie further apart than this, so there a match means equality.
bool near(double a, double b) { return std::fabs(a - b) <= 2.220446049250313e-16; }

}  // namespace

std::string gradient_linear_repr(const LinearGradient& g) {
    constexpr double kPi = std::numbers::pi;
    std::string out = "gradient.linear(";
    // The reduced angle only selects the wording. An angle of -pi/2 reduces to 3 pi/2 and prints
    // as btt, while an angle matching no direction is printed as stored, without reduction.
    const double r = reduced(g.angle);
    if (near(r, 0.0)) {
    } else if (near(r, kPi / 2.0)) {
        out += "dir: ttb, ";
    } else if (near(r, kPi)) {
        out += "dir: rtl, ";
    } else if (near(r, 3.0 * kPi / 2.0)) {
        out += "dir: btt, ";
    } else {
        out += join("angle: ", angle_text(g.angle), ", ");
    }
    return out + tail_text(g);
}

std::string gradient_radial_repr(const RadialGradient& g) {
    // Arguments equal to these defaults are left out of the text: center at 50%, radius 50%, focal
    // center equal to the center, and focal radius 0%.
    const Axes<Ratio> mid{Ratio(0.5), Ratio(0.5)};
    std::string out = "gradient.radial(";
    if (!(g.center == mid)) out += join("center: ", point_text(g.center), ", ");
    if (g.radius.get() != 0.5) out += join("radius: ", ratio_text(g.radius), ", ");
    if (!(g.focal_center == g.center)) out += join("focal-center: ", point_text(g.focal_center), ", ");
    if (g.focal_radius.get() != 0.0) out += join("focal-radius: ", ratio_text(g.focal_radius), ", ");
    return out + tail_text(g);
}

std::string gradient_conic_repr(const ConicGradient& g) {
    const Axes<Ratio> mid{Ratio(0.5), Ratio(0.5)};
    std::string out = "gradient.conic(";
    if (!near(reduced(g.angle), 0.0)) out += join("angle: ", angle_text(g.angle), ", ");
    if (!(g.center == mid)) out += join("center: ", point_text(g.center), ", ");
    return out + tail_text(g);
}

morla_utils::CompactStr gradient_repr(const Gradient& g) {
    switch (g.kind()) {
        case GradientKind::Linear:
            return morla_utils::CompactStr(gradient_linear_repr(g.linear()));
        case GradientKind::Radial:
            return morla_utils::CompactStr(gradient_radial_repr(g.radial()));
        case GradientKind::Conic:
            break;
    }
    return morla_utils::CompactStr(gradient_conic_repr(g.conic()));
}

// ---- transforms ------------------------------------------------------------------------------------

bool transform_is_identity(const Transform& t) noexcept { return t == Transform::identity(); }

// Returns nothing if the transform cannot be undone. The fields mean x' = sx*x + kx*y + tx and y'
// = ky*x + sy*y + ty.
std::optional<Transform> transform_invert(const Transform& t) noexcept {
    if (transform_is_identity(t)) return t;
    const double sx = t.sx.get(), ky = t.ky.get(), kx = t.kx.get(), sy = t.sy.get();
    const double tx = t.tx.to_pt(), ty = t.ty.to_pt();
    // Without skew each axis inverts by itself: sx = 2 with tx = 10 gives 0.5 and -5. Handling
    // this case apart also keeps very small scales invertible; 1e-7 on both axes has a determinant
    // of 1e-14, which the general path below would refuse.
    if (kx == 0.0 && ky == 0.0) {
        // A zero scale flattens the plane: nothing maps back.
        if (sx == 0.0 || sy == 0.0) return std::nullopt;
        return Transform{Ratio(or_zero(1.0 / sx)),
                         Ratio(),
                         Ratio(),
                         Ratio(or_zero(1.0 / sy)),
                         layout::Abs::pt(or_zero(-tx / sx)),
                         layout::Abs::pt(or_zero(-ty / sy))};
    }
    const double det = or_zero(or_zero(sx * sy) - or_zero(kx * ky));
    // A determinant this close to zero means the plane is squeezed almost onto a line, and
    // dividing by it would produce enormous entries.
    if (std::fabs(det) < 1e-12) return std::nullopt;
    return Transform{Ratio(or_zero(sy / det)),
                     Ratio(or_zero(-ky / det)),
                     Ratio(or_zero(-kx / det)),
                     Ratio(or_zero(sx / det)),
                     layout::Abs::pt(or_zero(or_zero(or_zero(kx * ty) - or_zero(sy * tx)) / det)),
                     layout::Abs::pt(or_zero(or_zero(or_zero(ky * tx) - or_zero(sx * ty)) / det))};
}

// Rotates about the point (x, y) by adding the translation p - R*p, which leaves that point where
// it is. A quarter turn about (10, 0) gives the translation (10, -10), and (10, 0) maps back to
// itself.
Transform transform_rotate_at(Angle a, layout::Abs x, layout::Abs y) noexcept {
    const double c = std::cos(a.to_rad()), s = std::sin(a.to_rad());
    const double px = x.to_raw(), py = y.to_raw();
    return Transform{Ratio(or_zero(c)),
                     Ratio(or_zero(s)),
                     Ratio(or_zero(-s)),
                     Ratio(or_zero(c)),
                     layout::Abs::raw(or_zero(px - or_zero(or_zero(px * c) - or_zero(py * s)))),
                     layout::Abs::raw(or_zero(py - or_zero(or_zero(px * s) + or_zero(py * c))))};
}

// The kind tag and the boxed type have to agree; the box works through the DynamicTraits
// specialization at the top.
foundations::Value from_gradient(Gradient g) {
    return foundations::Value::from_boxed(foundations::ValueKind::Gradient,
                                          foundations::dynamic::Dynamic::make<Gradient>(std::move(g)));
}

}  // namespace gradient

}  // namespace morla_library::visualize
