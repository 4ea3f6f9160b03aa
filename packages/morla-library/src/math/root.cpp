// The root element.
#include "morla_library/math/root.hpp"

#include "morla_library/foundations/styles.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::root::RootElem)

namespace morla_library::math::root {

namespace fnd = foundations;

diag::SourceResult<Content> RootElem::construct(engine::Engine&, fnd::args::Args& args) {
    RootElem e;
    MORLA_TRY_ASSIGN(e.index, fnd::args::find_positional<OptionalContentCast>(args));
    MORLA_TRY_ASSIGN(e.radicand, fnd::args::expect_positional<fnd::args::ContentCast>(args, "radicand"));
    return fnd::content::content_new(std::move(e));
}

diag::SourceResult<fnd::styles::Styles> RootElem::set_rule(engine::Engine&, fnd::args::Args& args) {
    fnd::styles::Styles out;
    MORLA_TRY_ASSIGN(std::optional<std::optional<Content>> index,
                     fnd::args::find_positional<OptionalContentCast>(args));
    if (index) out.push(el::property<RootElem, 0>(std::move(*index)));
    return out;
}

}  // namespace morla_library::math::root
