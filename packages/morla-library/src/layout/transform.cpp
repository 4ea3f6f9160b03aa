// The transform elements; `scale` reads its factor shorthand itself.
#include "morla_library/layout/transform.hpp"

namespace morla_library::layout::transform {

namespace detail = foundations::element::detail;
using foundations::styles::Styles;

namespace {

// Reads the scale factors for both the constructor and the set rule through take_scale_axes, so
// the shorthand means the same in each. The two then differ: construct stores both axes in the
// element, while set_rule pushes style properties only for axes that have a value.
struct ScaleAxes {
    std::optional<SmartScale> x;
    std::optional<SmartScale> y;
};

// The factor, then `x` and `y`, each falling back to the factor.
diag::SourceResult<ScaleAxes> take_scale_axes(args::Args& a) {
    MORLA_TRY_ASSIGN(auto factor, args::find_positional<args::SmartScaleCast>(a));
    MORLA_TRY_ASSIGN(auto x, args::take_named<args::SmartScaleCast>(a, "x"));
    MORLA_TRY_ASSIGN(auto y, args::take_named<args::SmartScaleCast>(a, "y"));
    // A factor of 50% with y given as 200% yields x = 50% and y = 200%. With no factor, an axis
    // that is not named stays empty.
    return ScaleAxes{x ? x : factor, y ? y : factor};
}

// Field indexes of x and y within ScaleElem, used to address their style properties; they must
// follow the element's field order.
constexpr std::size_t kX = 1;
constexpr std::size_t kY = 2;

}  // namespace

diag::SourceResult<Content> ScaleElem::construct(engine::Engine&, args::Args& a) {
    ScaleElem e;
    MORLA_TRY_ASSIGN(ScaleAxes axes, take_scale_axes(a));
    e.x = axes.x;
    e.y = axes.y;
    MORLA_TRY((detail::construct_field<ScaleElem, 3>(e, a)));
    MORLA_TRY((detail::construct_field<ScaleElem, 4>(e, a)));
    MORLA_TRY((detail::construct_field<ScaleElem, 5>(e, a)));
    return foundations::content::content_new(std::move(e));
}

diag::SourceResult<Styles> ScaleElem::set_rule(engine::Engine&, args::Args& a) {
    Styles out;
    MORLA_TRY_ASSIGN(ScaleAxes axes, take_scale_axes(a));
    // An axis without a value pushes nothing, so this rule does not override what other styles say
    // about it.
    if (axes.x) out.push(el::property<ScaleElem, kX>(*axes.x));
    if (axes.y) out.push(el::property<ScaleElem, kY>(*axes.y));
    MORLA_TRY((detail::set_rule_field<ScaleElem, 3>(out, a)));
    MORLA_TRY((detail::set_rule_field<ScaleElem, 4>(out, a)));
    return out;
}

}  // namespace morla_library::layout::transform

MORLA_DEFINE_ELEMENT(morla_library::layout::transform::MoveElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::transform::ScaleElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::transform::SkewElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::transform::RotateElem)
