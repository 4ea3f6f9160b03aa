// Cancel lines: the body, and everything layout needs to draw the line over
// it, resolved at the effective font size.
#include "morla_library/math/ir/cancel.hpp"

#include <utility>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/cancel.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;
namespace vis = visualize;
using cancel::CancelElem;

diag::SourceResult<void> resolve_cancel(MathResolveContext& ctx, const Content& elem,
                                        const StyleChain& styles) {
    const auto& c = elem.as<CancelElem>();
    MORLA_TRY_ASSIGN(MathItem body, math_ir_resolve_item(ctx, c.body, styles));

    const layout::Abs font_size = text::effective_font_size(styles);
    const layout::Rel length = fnd::element::get_resolved<&CancelElem::length>(c, styles);
    const vis::Stroke stroke = fnd::element::get_resolved<&CancelElem::stroke>(c, styles);
    // What the folded stroke leaves unset: the text's paint (a gradient or
    // tiling placed as on text) and the plain line.
    vis::FixedStroke fallback = vis::FixedStroke::layout_default();
    fallback.paint =
        vis::paint_as_text_fill(fnd::element::get_from_styles<text::TextElem, text::TextElem::kFill>(styles));

    auto payload = std::make_unique<CancelPayload>(CancelPayload{
        std::move(body),
        vis::stroke_resolve_with_default(vis::stroke_resolve_with_font_size(stroke, font_size),
                                         std::move(fallback)),
        length.rel.get(),
        text::deco::length_resolve_at(length.abs, font_size),
        fnd::element::get_resolved<&CancelElem::angle>(c, styles),
        fnd::element::get_resolved<&CancelElem::cross>(c, styles),
        false,
    });
    payload->inverted = !payload->cross && fnd::element::get_resolved<&CancelElem::inverted>(c, styles);
    const MathItemProps props =
        equation::math_style_from_chain(styles, item_class(payload->body), elem.span());
    push_item(ctx, MathItem(props, &styles, std::move(payload)));
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
