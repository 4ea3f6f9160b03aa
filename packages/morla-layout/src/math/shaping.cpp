// Formula text shaping with whole-text fallback.
#include "math/shaping.hpp"

#include <algorithm>
#include <cmath>

#include <hb.h>

#include "inline/util.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/provider.hpp"

namespace morla_layout::math {

namespace font = lib::text::font;
using inline_layout::decode_at;
using inline_layout::utf8_len;

namespace {

// Shapes a text as a whole in a single font. shape_segment_with_fallback goes through the families
// in order, then asks the font book once, and stops at the first font for which shape_with finds
// no missing glyph; failing that, it writes the missing-glyph box of the first font it recorded.
// The context carries the state: `used` holds the fonts already tried without a character
// restriction, so none of them comes up twice, `glyphs` is appended to, and `font` is set only
// when glyphs were chosen.
bool covers_some(const font::Covers& covers, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(utf8_len(decode_at(text, i)), text.size() - i);
        if (inline_layout::covers_char(covers, text.substr(i, n))) return true;
        i += n;
    }
    return false;
}

bool is_used(const MathShapingContext& ctx, const Font& f) {
    // Identity is tested first and equality second, so two handles to equal fonts count as the
    // same font.
    for (const Font& u : ctx.used)
        if (u.ptr_eq(f) || u == f) return true;
    return false;
}

// The glyphs of `text` in `f`, or false when some glyph is missing.
bool shape_with(MathShapingContext& ctx, std::string_view text, const Font& f) {
    struct Buffer {
        hb_buffer_t* b = hb_buffer_create();
        ~Buffer() { hb_buffer_destroy(b); }
    };
    // One buffer per thread is reused for each call and destroyed when the thread ends. Its
    // contents must therefore be cleared before new text goes in.
    thread_local Buffer holder;
    hb_buffer_t* buf = holder.b;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Direction, script and language are given explicitly, so HarfBuzz does not have to guess them
    // from the characters.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_MATH);
    hb_buffer_set_language(buf, const_cast<hb_language_t>(ctx.language));
    hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    thread_local std::vector<hb_feature_t> features;
    features.clear();
    if (ctx.features)
        for (const lib::text::ShapingFeature& x : *ctx.features)
            features.push_back(hb_feature_t{x.tag, x.value, x.start, x.end});
    hb_shape(f.shaping_face(), buf, features.data(), static_cast<unsigned>(features.size()));
    unsigned int n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // After shaping, `codepoint` holds a glyph index, and 0 is the missing glyph. The test runs
    // over all glyphs before the first is appended, so a font that fails adds nothing to the
    // context.
    for (unsigned int i = 0; i < n; ++i)
        if (infos[i].codepoint == 0) return false;
    const double upem = f.units_per_em();
    // Font units become em: an advance of 500 in a font of 1000 units per em is 0.5.
    const auto em = [&](double v) { return lib::layout::Em(inline_layout::nan_to_zero(v / upem)); };
    // Each glyph's range covers the whole text and not its own cluster. The end is held in 16
    // bits, so a text of 70000 bytes gets 65535.
    const auto end = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    ctx.glyphs.reserve(ctx.glyphs.size() + n);
    for (unsigned int i = 0; i < n; ++i) {
        lib::layout::frame::Glyph g;
        g.id = static_cast<std::uint16_t>(infos[i].codepoint);
        g.x_advance = em(pos[i].x_advance);
        g.x_offset = em(pos[i].x_offset);
        g.y_advance = em(pos[i].y_advance);
        g.y_offset = em(pos[i].y_offset);
        g.range = {0, end};
        ctx.glyphs.push_back(g);
    }
    return true;
}

}  // namespace

std::optional<Font> math_font_for_family(lib::engine::Engine& engine, const lib::text::FontFamily& family,
                                         font::FontVariant variant, lib::layout::Abs size,
                                         const font::FontVariations& variations) {
    if (family.covers) return std::nullopt;
    return inline_layout::family_font(engine, family, variant, size, variations);
}

// A loop over the families, not a call per failing family: a list of
// thousands of families that all turn the text away must not grow the stack.
void shape_segment_with_fallback(MathShapingContext& ctx, std::string_view text,
                                 const lib::text::FontFamilies& families) {
    // Kept outside the loop, so each pass resumes after the family that was chosen last and the
    // walk ends after at most one round.
    std::size_t fi = 0;
    bool fallback_tried = false;
    for (;;) {
        std::optional<Font> chosen;
        const font::Covers* covers = nullptr;
        for (; fi < families.size(); ++fi) {
            const lib::text::FontFamily& family = families[fi];
            std::optional<Font> f =
                inline_layout::family_font(ctx.engine, family, ctx.variant, ctx.size, ctx.variations);
            // A family without a usable font is skipped, and so is a font that has already turned
            // this text away.
            if (!f || is_used(ctx, *f)) continue;
            chosen = std::move(f);
            covers = family.covers ? &*family.covers : nullptr;
            ++fi;
            break;
        }
        if (!chosen && ctx.fallback && !fallback_tried) {
            // Set before the search, so the font book is asked at most once. Without this the loop
            // could go on choosing fallback fonts.
            fallback_tried = true;
            const font::FontBook& book = font::tracked_book(ctx.engine.world);
            // The first recorded font serves as the model for the search; without one the book
            // gets no model.
            const font::FontInfo* like = ctx.used.empty() ? nullptr : &ctx.used.front().info();
            if (auto index = font::font_book_select_fallback(book, like, ctx.variant, text)) {
                if (auto data = font::tracked_font(ctx.engine.world, *index)) {
                    Font f = font::font_with_variations(*data, ctx.variant, ctx.size, ctx.variations);
                    // The book may name a font that was already tried; then nothing is chosen and
                    // the loop ends.
                    if (!is_used(ctx, f)) chosen = std::move(f);
                }
            }
        }
        if (!chosen) break;
        // Recorded before shaping, so a failing font is known as tried and the first one can
        // supply the boxes at the end. A font restricted to certain characters is left out, so a
        // later family may still bring it in unrestricted.
        if (!covers) ctx.used.push_back(*chosen);
        // One covered character is enough to try the font, and it then has to set the whole text,
        // covered or not.
        if (covers && !covers_some(*covers, text)) continue;
        const std::size_t before = ctx.glyphs.size();
        if (shape_with(ctx, text, *chosen)) {
            ctx.font = std::move(chosen);
            return;
        }
        // Cuts the list back to what it held before this attempt, so earlier segments keep their
        // glyphs.
        ctx.glyphs.resize(before);
    }
    // No font sets it: the first font's notdef glyphs, one per character.
    if (ctx.used.empty()) return;
    const Font& first = ctx.used.front();
    const double upem = first.units_per_em();
    const double adv = inline_layout::finite_or_zero(first.glyph_advance(0) / upem);
    const auto end = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    // Steps by decoded characters and not by bytes, so a three-byte character gets one box. Each
    // box has the same advance and the range of the whole text.
    for (std::size_t i = 0; i < text.size();) {
        i += utf8_len(decode_at(text, i));
        lib::layout::frame::Glyph g;
        g.x_advance = lib::layout::Em(adv);
        g.range = {0, end};
        ctx.glyphs.push_back(g);
    }
    ctx.font = first;
}

}  // namespace morla_layout::math
