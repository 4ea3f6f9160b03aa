#pragma once
// The state one equation is laid out through: its font stack, the fragments
// laid out so far and the region; the dispatch of every item kind.
#include <unordered_map>
#include <vector>

#include "math/fragment/fragment.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/math/ir/item.hpp"
#include "morla_library/text/font/font.hpp"

namespace morla_layout::math {

using lib::diag::SourceResult;
using lib::engine::Engine;
using lib::math::ir::MathItem;
using lib::text::font::Font;

class MathContext {
public:
    MathContext(Engine& engine, Font font, Size region, morla_syntax::Span span = {})
        : engine(engine), region(region), span(span) {
        fonts.push_back(std::move(font));
    }

    const Font& font() const noexcept { return fonts.back(); }
    void push(MathFragment f) { fragments.push_back(std::move(f)); }
    void push_frame_fragment(FrameFragment f) { fragments.emplace_back(std::move(f)); }

    SourceResult<void> layout_item(const MathItem& item, const StyleChain& styles);
    // What the item appended, taken off the end again.
    SourceResult<std::vector<MathFragment>> layout_into_fragments(const MathItem& item,
                                                                  const StyleChain& styles);
    // The same as one fragment (several are joined into a line frame).
    SourceResult<MathFragment> layout_into_fragment(const MathItem& item, const StyleChain& styles);
    // One child of a group laid out under the group's chain (a child in
    // other font families switches the font for itself).
    SourceResult<void> layout_child(const MathItem& child, const StyleChain& group_styles);

    Engine& engine;
    std::vector<Font> fonts;
    std::vector<MathFragment> fragments;
    Size region;
    morla_syntax::Span span;  // the equation's, where an item has none
    // When set, the next group laid out into fragments records where each
    // of its children's fragments start (fences lay out again only their
    // middle delimiters).
    std::vector<std::size_t>* child_marks = nullptr;
    // The fragments of shared fence bodies from their measuring pass, by
    // list, taken by the fence of each part.
    struct SharedParts {
        std::vector<std::vector<MathFragment>> parts;
        std::vector<std::vector<std::size_t>> marks;
        std::vector<bool> taken;
    };
    std::unordered_map<const lib::math::ir::SharedItemList*, SharedParts> shared_parts;
};

// The font a fragment was set in: a glyph's own, else the current one.
inline const Font& fragment_font(const MathFragment& f, const MathContext& ctx) noexcept {
    if (const auto* g = f.get_if<GlyphFragment>()) return g->item.font();
    return ctx.font();
}

// Gives a glyph item's request on one axis the size it stretches relative
// to, when it asks for something and has none yet. The tree belongs to one
// layout call, which alone writes it. True when written.
bool write_stretch_base(const MathItem& item, bool vertical, Abs base) noexcept;

// The current font's axis height at the styles' size.
Abs axis_height(const MathContext& ctx, const StyleChain& styles);

// The chain styles of an item: a component's own, else the given.
inline const StyleChain& item_styles(const MathItem& item, const StyleChain& styles) noexcept {
    return item.styles() ? *item.styles() : styles;
}

}  // namespace morla_layout::math
