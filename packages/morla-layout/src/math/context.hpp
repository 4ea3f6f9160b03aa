#pragma once
// The state one equation is laid out through: its font stack, the fragments
// laid out so far and the region; the dispatch of every item kind.
#include <vector>

#include "math/fragment/fragment.hpp"
#include "morla_library/diag.hpp"
#include "morla_library/engine.hpp"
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

    Engine& engine;
    std::vector<Font> fonts;
    std::vector<MathFragment> fragments;
    Size region;
    morla_syntax::Span span;  // the equation's, where an item has none
};

// The chain styles of an item: a component's own, else the given.
inline const StyleChain& item_styles(const MathItem& item, const StyleChain& styles) noexcept {
    return item.styles() ? *item.styles() : styles;
}

}  // namespace morla_layout::math
