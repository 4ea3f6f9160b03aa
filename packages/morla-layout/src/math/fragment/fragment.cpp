// Fragment metrics and their frames.
#include "math/fragment/fragment.hpp"

#include "math/fragment/glyph.hpp"
#include "morla_library/text/resolve.hpp"

namespace morla_layout::math {

// Takes every metric from the frame and the styles. The italics correction stays zero and
// text_like false, so a wrapper that should keep its body's values must apply WrappedMetrics
// afterwards.
FrameFragment FrameFragment::from_frame(Frame frame, const StyleChain& styles, MathSize size,
                                        std::optional<MathClass> class_) {
    apply_link_and_hidden(frame, link_and_hidden_from_styles(styles));
    FrameFragment f;
    f.font_size = lib::text::effective_font_size(styles);
    // A frame without a baseline counts as all ascent: its base descent is then 0. The measuring
    // must precede the move of the frame into the fragment below.
    f.base_ascent = frame.baseline() ? *frame.baseline() : frame.height();
    f.base_descent = frame.height() - f.base_ascent;
    f.accent_attach = {frame.width() / 2.0, frame.width() / 2.0};
    f.math_size = size;
    f.class_ = class_.value_or(MathClass::Normal);
    f.frame = std::move(frame);
    return f;
}

namespace {

Abs frame_ascent(const Frame& f) noexcept { return f.baseline() ? *f.baseline() : f.height(); }

}  // namespace

Abs MathFragment::width() const noexcept {
    if (const auto* g = get_if<GlyphFragment>()) return g->size.x;
    if (const auto* f = get_if<FrameFragment>()) return f->frame.width();
    if (const auto* s = get_if<SpaceFragment>()) return s->width;
    return Abs::zero();
}

Abs MathFragment::ascent() const noexcept {
    if (const auto* g = get_if<GlyphFragment>()) return g->ascent();
    if (const auto* f = get_if<FrameFragment>()) return frame_ascent(f->frame);
    return Abs::zero();
}

Abs MathFragment::height() const noexcept {
    if (const auto* g = get_if<GlyphFragment>()) return g->size.y;
    if (const auto* f = get_if<FrameFragment>()) return f->frame.height();
    return Abs::zero();
}

// Derived, so that ascent and descent always add up to the height. It is negative where the
// baseline lies below the box, as for a glyph whose ink floats above its baseline.
Abs MathFragment::descent() const noexcept { return height() - ascent(); }

MathClass MathFragment::class_() const noexcept {
    if (const auto* g = get_if<GlyphFragment>()) return g->class_;
    if (const auto* f = get_if<FrameFragment>()) return f->class_;
    if (is_space()) return MathClass::Space;
    return MathClass::Special;
}

Abs MathFragment::italics_correction() const noexcept {
    if (const auto* g = get_if<GlyphFragment>()) return g->italics_correction;
    if (const auto* f = get_if<FrameFragment>()) return f->italics_correction;
    return Abs::zero();
}

std::array<Abs, 2> MathFragment::accent_attach() const noexcept {
    if (const auto* g = get_if<GlyphFragment>()) return g->accent_attach;
    if (const auto* f = get_if<FrameFragment>()) return f->accent_attach;
    // A space takes accents at its middle, while a tag falls through to zero on both sides.
    if (const auto* s = get_if<SpaceFragment>()) return {s->width / 2.0, s->width / 2.0};
    return {};
}

bool MathFragment::is_text_like() const noexcept {
    // Stretched assemblies are marked as extended shapes, so they stop being text-like here.
    if (const auto* g = get_if<GlyphFragment>()) return !g->extended_shape;
    if (const auto* f = get_if<FrameFragment>()) return f->text_like;
    return false;
}

// Spaces and tags store no size of their own, so the answer for them depends on the styles passed
// in.
Abs MathFragment::font_size(const StyleChain& styles) const {
    if (const auto* g = get_if<GlyphFragment>()) return g->font_size();
    if (const auto* f = get_if<FrameFragment>()) return f->font_size;
    return lib::text::effective_font_size(styles);
}

// A size that is not finite panics here, which is why the metrics code turns such values into 0
// before storing them.
Frame glyph_fragment_into_frame(GlyphFragment glyph) {
    if (!glyph.size.x.is_finite() || !glyph.size.y.is_finite())
        morla_utils::panic("assertion failed: size.is_finite()");
    const Abs a = glyph.ascent();
    Frame frame = Frame::soft(glyph.size);
    frame.set_baseline(a);
    // The pen sits at the ascent plus both offsets. center_on_axis changes the baseline and align
    // by opposite amounts, so the sum, and with it the ink's place in the frame, stays the same
    // while the baseline moves.
    frame.push_item(Point{Abs::zero(), a + glyph.shift + glyph.align}, std::move(glyph.item));
    apply_link_and_hidden(frame, glyph.link);
    return frame;
}

Frame math_fragment_into_frame(MathFragment fragment) {
    if (auto* g = fragment.get_if<GlyphFragment>()) return glyph_fragment_into_frame(std::move(*g));
    if (auto* f = fragment.get_if<FrameFragment>()) return std::move(f->frame);
    if (const auto* s = fragment.get_if<SpaceFragment>()) {
        if (!s->width.is_finite()) morla_utils::panic("assertion failed: size.is_finite()");
        return Frame::soft(Size{s->width, Abs::zero()});
    }
    // The tests above leave only the tag alternative, so the pointer is not null. A new
    // alternative in the variant needs its own branch before this point. The tag travels in a
    // frame of zero size and takes up no room.
    Frame frame = Frame::soft(Size::zero());
    frame.push_item(Point::zero(), std::move(fragment.get_if<TagFragment>()->tag));
    return frame;
}

}  // namespace morla_layout::math
