// Accents: a mark above or below a base, stretched along its width. A top
// accent's base is cramped and, when dotless, drops the dots of i and j.
#include "morla_library/math/ir/accent.hpp"

#include <string>
#include <utility>

#include <unicode/uchar.h>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_library/math/ir/frac.hpp"
#include "morla_library/math/ir/lr.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;

namespace {

// Class 220 is Unicode's canonical combining class for marks placed below, such as U+0323. The
// four listed characters are bottom brackets, which are not combining marks, so the class test
// alone would miss them.
bool goes_below(char32_t c) noexcept {
    return c == U'\u23B5' || c == U'\u23DD' || c == U'\u23DF' || c == U'\u23E1' ||
           u_getCombiningClass(static_cast<UChar32>(c)) == 220;
}

}  // namespace

// The class is set on components only, and the stretch on glyphs only; any other item is left as
// it is. The width stretch is recorded as a single step, while the vertical axis is put back to no
// stretch and marked explicit.
void make_diacritic(MathItem& item, GlyphStretch::Size accumulated, double short_fall) {
    if (item.is_component()) item.props().class_ = MathClass::Diacritic;
    GlyphItem* g = item.glyph();
    if (!g) return;
    write_single_stretch(g->horizontal_stretch, accumulated, std::nullopt, short_fall);
    g->vertical_stretch.state = GlyphStretch::State::None;
    g->vertical_stretch.explicit_ = true;
}

diag::SourceResult<void> resolve_accent(MathResolveContext& ctx, const Content& elem,
                                        const StyleChain& styles) {
    const auto& a = elem.as<accent::AccentElem>();
    const bool below = goes_below(a.accent.c);
    const bool dotless = fnd::element::get_resolved<&accent::AccentElem::dotless>(a, styles);

    const StyleChain* base_styles = &styles;
    // Dotless matters only for a top accent. A bottom accent leaves the base in the incoming
    // styles, neither cramped nor dotless.
    if (!below && dotless) {
        text::FontFeatures features;
        features.push_back(text::Feature{text::font::font_tag("dtls"), 1});
        base_styles = &chain_style_pair(
            ctx.arenas, styles, equation::cramped_property(true),
            fnd::element::property<text::TextElem, text::TextElem::kFeatures>(std::move(features)));
    } else if (!below) {
        base_styles = &chain_styles(ctx.arenas, styles, equation::cramped_property(true));
    }
    MORLA_TRY_ASSIGN(MathItem base, math_ir_resolve_item(ctx, a.base, *base_styles));

    std::string mark;
    morla_utils::utf8::append(mark, a.accent.c);
    // The mark is resolved with `styles`, not `base_styles`, so the cramping and the font feature
    // reach the base alone.
    MORLA_TRY_ASSIGN(MathItem glyph, resolve_made_symbol(ctx, mark, elem.span(), styles));
    const Rel size = fnd::element::get_resolved<&accent::AccentElem::size>(a, styles);
    make_diacritic(glyph,
                   GlyphStretch::Size{size.rel.get(), equation::resolve_length_raw(
                                                          size.abs.abs.to_raw(), size.abs.em.get(), styles)},
                   0.5);
    push_item(ctx,
              two_part_item(std::move(base), std::move(glyph), below ? 1 : 0, dotless ? 1 : 0, 0, styles));
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
