// Lines under a body, and delimiters under or over it that stretch along
// its width, with an annotation beyond the delimiter in script size.
#include "morla_library/math/ir/underover.hpp"

#include <string>
#include <utility>

#include "morla_library/math/ir/accent.hpp"
#include "morla_library/math/ir/frac.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::math::ir {

// Resolves a body, joins it with a stretchable delimiter glyph and, if an annotation is given,
// attaches that to the joined pair on the same side. Body and glyph use the outer styles; the
// annotation gets a smaller chain. resolve_underline is the simpler case, with a drawn line in
// place of a glyph.
diag::SourceResult<void> resolve_underover_delimiter(MathResolveContext& ctx, const Content& body,
                                                     const std::optional<Content>& annotation,
                                                     char32_t delimiter, underover::Position side, Span span,
                                                     const StyleChain& styles) {
    MORLA_TRY_ASSIGN(MathItem base, math_ir_resolve_item(ctx, body, styles));
    std::string text;
    morla_utils::utf8::append(text, delimiter);
    MORLA_TRY_ASSIGN(MathItem glyph, resolve_made_symbol(ctx, text, span, styles));
    // Must happen before the glyph is moved into the accent item.
    make_diacritic(glyph, GlyphStretch::Size{}, 0.0);
    const bool under = side == underover::Position::Under;
    MathItem accent =
        two_part_item(std::move(base), std::move(glyph), static_cast<std::uint8_t>(side), 0, 1, styles);
    if (!annotation) {
        push_item(ctx, std::move(accent));
        return morla_utils::ok;
    }
    // An annotation below is cramped as well as smaller; one above is just smaller.
    const StyleChain& small = under
                                  ? chain_style_pair(ctx.arenas, styles, equation::script_size_style(styles),
                                                     equation::cramped_property(true))
                                  : chain_styles(ctx.arenas, styles, equation::script_size_style(styles));
    // Stored in the arena, since items may keep pointers to their content.
    const Content& stored = content_arena_alloc(ctx.arenas, *annotation);
    MORLA_TRY_ASSIGN(MathItem note, math_ir_resolve_item(ctx, stored, small));
    std::optional<MathItem> t, b;
    (under ? b : t).emplace(std::move(note));
    // The accent acts as the base, so the note lies beyond the delimiter. One of t and b is
    // filled, and the four remaining slots stay empty.
    push_item(ctx, seven_part_item(std::move(accent), std::move(t), std::move(b), std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt, styles));
    return morla_utils::ok;
}

diag::SourceResult<void> resolve_underline(MathResolveContext& ctx, const Content& elem,
                                           const StyleChain& styles) {
    MORLA_TRY_ASSIGN(MathItem body,
                     math_ir_resolve_item(ctx, elem.as<underover::UnderlineElem>().body, styles));
    push_item(ctx, line_item(std::move(body), 1, styles, elem.span()));
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
