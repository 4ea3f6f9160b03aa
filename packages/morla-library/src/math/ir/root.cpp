// Roots: a cramped radicand under the radical sign, with an optional index
// in script-script size.
#include "morla_library/math/ir/root.hpp"

#include <utility>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/frac.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/math/root.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;

// Resolves a root into a radical item made of a radicand, a sign and an optional index, each
// resolved on its own into a single item before they are joined and pushed. The sign uses the
// outer styles, while the other two use chains derived from them.
diag::SourceResult<void> resolve_root(MathResolveContext& ctx, const Content& elem,
                                      const StyleChain& styles) {
    const auto& r = elem.as<root::RootElem>();
    const StyleChain& cramped = chain_styles(ctx.arenas, styles, equation::cramped_property(true));
    MORLA_TRY_ASSIGN(MathItem radicand, math_ir_resolve_item(ctx, r.radicand, cramped));
    // A radicand with line breaks comes back as a lines item, which is marked here so that its
    // lines are set as text lines.
    if (auto* lines = radicand.get_if<LinesPayload>()) lines->text_lines = true;
    std::optional<MathItem> index;
    if (std::optional<Content> given = fnd::element::get_resolved<&root::RootElem::index>(r, styles)) {
        // Built on the cramped chain, so the index is both cramped and in the smallest size.
        const StyleChain& small =
            chain_styles(ctx.arenas, cramped, equation::math_size_property(MathSizeLevel::ScriptScript));
        const Content& stored = content_arena_alloc(ctx.arenas, std::move(*given));
        MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, stored, small));
        index.emplace(std::move(item));
    }
    MORLA_TRY_ASSIGN(MathItem sign, resolve_made_symbol(ctx, "\u221A", elem.span(), styles));
    // The sign has to be stretchable before it is moved into the payload.
    write_delimiter_stretch(sign, 0.0);
    push_item(ctx, MathItem(equation::math_style_from_chain(styles, std::nullopt, elem.span()), &styles,
                            std::unique_ptr<RadicalPayload>(
                                new RadicalPayload{std::move(radicand), std::move(sign), std::move(index)})));
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
