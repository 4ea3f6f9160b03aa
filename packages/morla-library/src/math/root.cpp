// The root element and the square root.
#include "morla_library/math/root.hpp"

#include <vector>

#include "morla_library/foundations/value/ty.hpp"

// Defines the root element and `sqrt`, a native function that builds a root from a single
// positional argument. The record kSqrt ties the call, its parameter description and its return
// type together, and define_math_module binds it.
MORLA_DEFINE_ELEMENT(morla_library::math::root::RootElem)

namespace morla_library::math::root {

namespace fnd = foundations;

namespace {

diag::SourceResult<fnd::Value> sqrt_call(engine::Engine&, const fnd::context::Context&,
                                         fnd::args::Args& args) {
    MORLA_TRY_ASSIGN(Content radicand,
                     fnd::args::expect_positional<fnd::args::ContentCast>(args, "radicand"));
    // Everything expected has been taken by now, so whatever is left over is an error, reported
    // before anything is built.
    MORLA_TRY(args.finish());
    RootElem e;
    // Only the radicand is set. The element's other fields keep their defaults, which is what
    // makes this the plain square root.
    e.radicand = std::move(radicand);
    Content out = fnd::content::content_new(std::move(e));
    // Content made here has no place in the source by itself; giving it the span of the call ties
    // it to where `sqrt` was written.
    out.set_span(args.span);
    return fnd::Value::from_content(std::move(out));
}

// Describes the same single argument that sqrt_call takes; the two have to be changed together.
std::vector<fnd::native::ParamInfo> sqrt_params() {
    return {fnd::native::param_positional("radicand",
                                          fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType),
                                          "The expression to take the square root of.", "radicand")};
}

}  // namespace

const fnd::native::NativeFuncRecord kSqrt = {
    .call = &sqrt_call,
    .name = "sqrt",
    .title = "Square Root",
    .docs = "A square root.\n\n```example\n$ sqrt(3 - 2 sqrt(2)) = sqrt(2) - 1 $\n```",
    .source_path = "math/root",
    .qualified_name = "math::sqrt",
    .params = &sqrt_params,
    .returns = &returns_content,
};

}  // namespace morla_library::math::root
