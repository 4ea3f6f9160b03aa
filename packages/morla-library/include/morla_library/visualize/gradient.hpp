#pragma once
// Gradient: a linear, radial or conic colour gradient, a shared immutable
// record of its stops (already in the mixing space), its geometry, its
// mixing space and its placement. Functions live in the inline namespace
// `gradient`.
#include <cstdint>
#include <optional>
#include <vector>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::args {
class Args;
}

namespace morla_library::visualize {

enum class GradientKind : std::uint64_t { Linear = 0, Radial = 1, Conic = 2 };

// The box that 0% and 100% of a gradient or tiling refer to: the painted
// shape's ("self") or the enclosing box's ("parent").
using RelativeTo = foundations::enums::RelativeTo;

struct GradientStop {
    Color color;
    layout::Ratio offset;
};

// The parts every kind has.
struct GradientData : morla_utils::RefCounted {
    std::vector<GradientStop> stops;
    SpotOrProcessSpace space;
    std::optional<RelativeTo> relative;  // unset: self on shapes, parent on text
    bool anti_alias = true;

    virtual ~GradientData();
};

struct LinearGradient final : GradientData {
    layout::Angle angle;
};

struct RadialGradient final : GradientData {
    layout::Axes<layout::Ratio> center;
    layout::Ratio radius;
    layout::Axes<layout::Ratio> focal_center;  // the centre when given as auto
    layout::Ratio focal_radius;
};

struct ConicGradient final : GradientData {
    layout::Angle angle;
    layout::Axes<layout::Ratio> center;
};

class Gradient {
public:
    Gradient(GradientKind kind, morla_utils::Arc<GradientData> data) noexcept
        : kind_(kind), data_(std::move(data)) {}

    GradientKind kind() const noexcept { return kind_; }
    const GradientData& data() const noexcept { return *data_; }
    const morla_utils::Arc<GradientData>& shared() const noexcept { return data_; }

    // The payload of the gradient's own kind.
    const LinearGradient& linear() const noexcept { return static_cast<const LinearGradient&>(*data_); }
    const RadialGradient& radial() const noexcept { return static_cast<const RadialGradient&>(*data_); }
    const ConicGradient& conic() const noexcept { return static_cast<const ConicGradient&>(*data_); }

    const std::vector<GradientStop>& stops() const noexcept { return data_->stops; }
    const SpotOrProcessSpace& space() const noexcept { return data_->space; }
    std::optional<RelativeTo> relative() const noexcept { return data_->relative; }
    bool anti_alias() const noexcept { return data_->anti_alias; }

private:
    GradientKind kind_;
    morla_utils::Arc<GradientData> data_;
};

static_assert(sizeof(Gradient) == 16 && alignof(Gradient) <= 8);

// The affine matrix (sx, ky, kx, sy, tx, ty) with which exporters place
// gradient shadings.
struct Transform {
    layout::Ratio sx{1.0};
    layout::Ratio ky;
    layout::Ratio kx;
    layout::Ratio sy{1.0};
    layout::Abs tx;
    layout::Abs ty;

    static Transform identity() noexcept { return {}; }
    friend bool operator==(const Transform&, const Transform&) = default;
};

inline namespace gradient {

// A stop as a constructor receives it, with the span of its argument.
struct SpannedStop {
    Color color;
    std::optional<layout::Ratio> offset;
    morla_syntax::Span span;
};

struct ProcessedStops {
    std::vector<GradientStop> stops;
    SpotOrProcessSpace space;
};

// A colour, or an array of exactly a colour and an offset.
diag::HintedResult<SpannedStop> color_stop_from_value(foundations::Value v);
// A two-item array of ratios (x, y).
diag::HintedResult<layout::Axes<layout::Ratio>> axes_ratio_from_value(foundations::Value v);

// The finished stop list and mixing space (memoised): offsets checked or
// spread evenly, colours converted into the space.
diag::SourceResult<ProcessedStops> process_stops(const std::vector<SpannedStop>& stops,
                                                 const std::optional<SpotOrProcessSpace>& space,
                                                 morla_syntax::Span space_span);
// One stop's colour in the mixing space.
diag::SourceResult<GradientStop> convert_stop_color(const SpotOrProcessSpace& space,
                                                    std::optional<morla_syntax::Span> space_span,
                                                    const SpannedStop& stop);
// The stops of `n` repetitions (n >= 1), mirrored on odd ones when asked.
std::vector<GradientStop> repeated_stops(const std::vector<GradientStop>& stops, std::size_t n, bool mirror);
// Without consecutive stops of equal colour and offset.
std::vector<GradientStop> dedup_stops(std::vector<GradientStop> stops);

// The colour at t in [0, 1] (clamped) of stops already in `space`.
Color sample_stops(const std::vector<GradientStop>& stops, const SpotOrProcessSpace& space, double t);
// At a ratio, or at an angle taken as a fraction of a full turn.
Color gradient_sample_at(const Gradient& g, double t);
Color gradient_sample_at_angle(const Gradient& g, layout::Angle a);

// The constructors' bodies.
diag::SourceResult<Gradient> gradient_linear_new(morla_syntax::Span span, foundations::args::Args& args,
                                                 const std::vector<SpannedStop>& stops,
                                                 const std::optional<SpotOrProcessSpace>& space,
                                                 morla_syntax::Span space_span,
                                                 std::optional<RelativeTo> relative);
struct RadialGeometry {
    layout::Axes<layout::Ratio> center{layout::Ratio(0.5), layout::Ratio(0.5)};
    layout::Ratio radius{0.5};
    std::optional<layout::Axes<layout::Ratio>> focal_center;
    layout::Ratio focal_radius;
    morla_syntax::Span focal_radius_span;
};
diag::SourceResult<Gradient> gradient_radial_new(morla_syntax::Span span,
                                                 const std::vector<SpannedStop>& stops,
                                                 const std::optional<SpotOrProcessSpace>& space,
                                                 morla_syntax::Span space_span,
                                                 std::optional<RelativeTo> relative,
                                                 const RadialGeometry& geo);
diag::SourceResult<Gradient> gradient_conic_new(morla_syntax::Span span,
                                                const std::vector<SpannedStop>& stops, layout::Angle angle,
                                                const std::optional<SpotOrProcessSpace>& space,
                                                morla_syntax::Span space_span,
                                                std::optional<RelativeTo> relative,
                                                layout::Axes<layout::Ratio> center);

// `steps` bands; `smoothness` blends their edges.
diag::SourceResult<Gradient> gradient_sharp(const Gradient& g, std::int64_t steps,
                                            morla_syntax::Span steps_span, double smoothness,
                                            morla_syntax::Span smoothness_span);
diag::SourceResult<Gradient> gradient_repeat(const Gradient& g, morla_syntax::Span span,
                                             std::int64_t repetitions, bool mirror);
// A copy placed relative to the given box (changed in place when unshared).
Gradient gradient_with_relative(Gradient g, RelativeTo relative);
const SpotOrProcessSpace& gradient_space(const Gradient& g) noexcept;

bool gradient_eq(const Gradient& a, const Gradient& b);
void gradient_hash(const Gradient& g, morla_utils::Hasher& h);
morla_utils::CompactStr gradient_repr(const Gradient& g);
// A gradient as a value (its payload boxed), and the gradient of a value of
// that kind (the caller has checked the kind).
foundations::Value from_gradient(Gradient g);
inline const Gradient& as_gradient(const foundations::Value& v) noexcept {
    return *static_cast<const Gradient*>(v.as_dynamic().object());
}
std::string gradient_linear_repr(const LinearGradient& g);
std::string gradient_radial_repr(const RadialGradient& g);
std::string gradient_conic_repr(const ConicGradient& g);

bool transform_is_identity(const Transform& t) noexcept;
// None for a singular matrix.
std::optional<Transform> transform_invert(const Transform& t) noexcept;
Transform transform_rotate_at(layout::Angle a, layout::Abs x, layout::Abs y) noexcept;

// The gradient type's scope (`linear`, `radial`, `conic` and the methods).
foundations::scope::Scope gradient_scope();
extern const foundations::native::NativeFuncRecord kGradientLinear, kGradientRadial, kGradientConic;

}  // namespace gradient

}  // namespace morla_library::visualize
