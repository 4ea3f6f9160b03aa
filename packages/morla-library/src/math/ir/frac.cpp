// Fractions in their three styles, and binomials.
#include "morla_library/math/ir/frac.hpp"

#include <utility>

#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/ir/lr.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/math/lr.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;

namespace {

// Resolves fraction elements into math items and pushes them to the context. Vertical fractions
// and binomials share resolve_frac_like, which builds one item from a numerator and a list of
// denominators; skewed ones also become one item, while horizontal ones push their parts and slash
// side by side. Slashes, commas and parentheses are made as symbol elements and resolved like
// written ones. Contents made along the way that get resolved by reference are put in the arenas
// of the context first.
Content made_symbol(std::string_view text, Span span) {
    Content symbol = fnd::content::content_new(fnd::symbol::SymbolElem{fnd::Str(text)});
    symbol.set_span(span);
    return symbol;
}

// The chains of the upper and the lower part: one size smaller, the lower
// one cramped too.
std::pair<const StyleChain*, const StyleChain*> part_chains(MathResolveContext& ctx,
                                                            const StyleChain& styles) {
    const StyleChain& upper = chain_styles(ctx.arenas, styles, equation::equation_style_props(styles));
    const StyleChain& lower = chain_style_pair(ctx.arenas, styles, equation::equation_style_props(styles),
                                               equation::cramped_property(true));
    // The addresses stay valid after the return because both chains are stored in the context's
    // arenas, not in this frame.
    return {&upper, &lower};
}

// A part of a horizontal fraction, its parentheses given back as a group.
diag::SourceResult<void> push_inline_part(MathResolveContext& ctx, const Content& part, bool deparenthesized,
                                          const StyleChain& styles) {
    // Points at the caller's part, or at the rebuilt group in the arena. The group is made inside
    // the block below, so a pointer to a local would dangle by the time it is resolved.
    const Content* content = &part;
    if (deparenthesized) {
        lr::LrElem group;
        // The restored parentheses get a detached span, since they are not tied to a place in the
        // source here.
        group.body =
            fnd::content::content_sequence_of_three(made_symbol("(", Span()), part, made_symbol(")", Span()));
        content = &content_arena_alloc(ctx.arenas, fnd::content::content_new(std::move(group)));
    }
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, *content, styles));
    push_item(ctx, std::move(item));
    return morla_utils::ok;
}

}  // namespace

// Goes through the normal resolver, so the symbol gets the class, styling and size a written one
// would. The content is stored in the arena because the resolver takes it by reference.
diag::SourceResult<MathItem> resolve_made_symbol(MathResolveContext& ctx, std::string_view text, Span span,
                                                 const StyleChain& styles) {
    return math_ir_resolve_item(ctx, content_arena_alloc(ctx.arenas, made_symbol(text, span)), styles);
}

// Marks a glyph as stretching vertically only. The horizontal axis is set to None with the
// explicit flag, which distinguishes it from an axis nobody has set. Items that are not glyphs are
// left unchanged.
void write_delimiter_stretch(MathItem& item, double short_fall) {
    GlyphItem* g = item.glyph();
    if (!g) return;
    g->horizontal_stretch.state = GlyphStretch::State::None;
    g->horizontal_stretch.explicit_ = true;
    write_single_stretch(g->vertical_stretch, GlyphStretch::Size{}, std::nullopt, short_fall);
}

// The caller's styles must outlive the pushed item, which keeps a pointer to them. Nothing is
// pushed here until the parts have resolved, so a failing denominator or delimiter adds no
// half-built fraction.
diag::SourceResult<void> resolve_frac_like(MathResolveContext& ctx, const StyleChain& styles,
                                           const Content& num, const morla_utils::CowVec<Content>& denoms,
                                           bool binom, Span span) {
    const auto [upper, lower] = part_chains(ctx, styles);
    MORLA_TRY_ASSIGN(MathItem numerator, math_ir_resolve_item(ctx, num, *upper));
    const Content* denom = nullptr;
    // A single denominator is used in place, without a copy or a sequence around it.
    if (denoms.size() == 1) {
        denom = &denoms[0];
    } else {
        morla_utils::CowVec<Content> joined;
        for (std::size_t i = 0; i < denoms.size(); ++i) {
            // Commas go between entries only: a, b and c become the five contents a , b , c.
            if (i > 0) joined.push_back(made_symbol(",", span));
            joined.push_back(denoms[i]);
        }
        // An empty list still needs a denominator to resolve, so it becomes empty content.
        denom = &content_arena_alloc(
            ctx.arenas, denoms.empty() ? Content::empty() : fnd::content::content_sequence(joined));
    }
    MORLA_TRY_ASSIGN(MathItem denominator, math_ir_resolve_item(ctx, *denom, *lower));
    const MathItemProps props = equation::math_style_from_chain(styles, std::nullopt, span);
    // The last field says whether a line is drawn, so a binomial stacks its parts without one.
    MathItem fraction(props, &styles,
                      std::unique_ptr<FractionPayload>(
                          new FractionPayload{std::move(numerator), std::move(denominator), 0.1, !binom}));
    if (!binom) {
        push_item(ctx, std::move(fraction));
        return morla_utils::ok;
    }
    MORLA_TRY_ASSIGN(MathItem open, resolve_made_symbol(ctx, "(", span, styles));
    write_delimiter_stretch(open, 0.1);
    MORLA_TRY_ASSIGN(MathItem close, resolve_made_symbol(ctx, ")", span, styles));
    write_delimiter_stretch(close, 0.1);
    // The whole fraction becomes the body of the fence. Both items use the same properties, which
    // carry no class.
    push_item(ctx, MathItem(props, &styles,
                            std::unique_ptr<FencedPayload>(new FencedPayload{
                                std::move(open), std::move(close), std::move(fraction), false})));
    return morla_utils::ok;
}

diag::SourceResult<void> resolve_frac(MathResolveContext& ctx, const Content& elem,
                                      const StyleChain& styles) {
    const auto& f = elem.as<frac::FracElem>();
    switch (fnd::element::get_resolved<&frac::FracElem::style>(f, styles)) {
        case frac::FracStyle::Vertical: {
            // A plain fraction is the case of one denominator, so it passes a list of one and
            // shares the code of binomials.
            morla_utils::CowVec<Content> denoms;
            denoms.push_back(f.denom);
            return resolve_frac_like(ctx, styles, f.num, denoms, false, elem.span());
        }
        case frac::FracStyle::Skewed: {
            // The parts shrink as in a vertical fraction, but the slash below is resolved with the
            // outer styles and keeps the full size.
            const auto [upper, lower] = part_chains(ctx, styles);
            MORLA_TRY_ASSIGN(MathItem numerator, math_ir_resolve_item(ctx, f.num, *upper));
            MORLA_TRY_ASSIGN(MathItem denominator, math_ir_resolve_item(ctx, f.denom, *lower));
            MORLA_TRY_ASSIGN(MathItem slash, resolve_made_symbol(ctx, "\u2044", elem.span(), styles));
            write_delimiter_stretch(slash, 0.1);
            push_item(ctx,
                      MathItem(equation::math_style_from_chain(styles, std::nullopt, elem.span()), &styles,
                               std::unique_ptr<SkewedFractionPayload>(new SkewedFractionPayload{
                                   std::move(numerator), std::move(denominator), std::move(slash)})));
            return morla_utils::ok;
        }
        case frac::FracStyle::Horizontal: {
            // Horizontal parts use the outer styles unchanged, so they do not shrink. The order of
            // the pushes is the order on the line: numerator, slash, denominator.
            MORLA_TRY(push_inline_part(ctx, f.num, frac::frac_num_deparenthesized(f, styles), styles));
            MORLA_TRY_ASSIGN(MathItem slash, resolve_made_symbol(ctx, "/", elem.span(), styles));
            // Only a component has properties to change. Spaces already set on the slash are kept,
            // and missing ones become zero, so that its Binary class does not bring in its own
            // spacing.
            if (slash.is_component()) {
                if (!slash.props().has_left_space()) slash.props().left_space = 0.0;
                if (!slash.props().has_right_space()) slash.props().right_space = 0.0;
                slash.props().class_ = MathClass::Binary;
            }
            push_item(ctx, std::move(slash));
            return push_inline_part(ctx, f.denom, frac::frac_denom_deparenthesized(f, styles), styles);
        }
    }
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
