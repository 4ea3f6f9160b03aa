// Glyph fragments: shaping, metrics, kerning and construction.
#include "math/fragment/glyph.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "inline/util.hpp"
#include "math/fragment/assembly.hpp"
#include "math/fragment/font_math.hpp"
#include "math/shaping.hpp"
#include "math/warn.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::math {

namespace el = lib::foundations::element;
namespace font = lib::text::font;
using lib::text::TextElem;

// ---- shaping -------------------------------------------------------------------

namespace {

// Does the work behind shape_glyph: shapes the text with font fallback, wraps the glyphs in a text
// item and measures them. It sets no span, because the result is shared between places in the
// source.
std::optional<GlyphFragment> shape_glyph_uncached(Engine& engine, const StyleChain& styles,
                                                  const ShapingFeatures& features, std::string_view text,
                                                  MathClass class_, MathSize size) {
    const Abs font_size = lib::text::effective_font_size(styles);
    MathShapingContext ctx{engine,
                           {},
                           lib::text::font_variant_from_styles(styles),
                           font_size,
                           inline_layout::font_variations_of(styles)};
    // The context keeps a pointer to the caller's features, which must outlive the shaping call
    // below.
    ctx.features = &features;
    ctx.language = lib::text::shaping_language_from_styles(styles);
    ctx.fallback = el::get_from_styles<TextElem, TextElem::kFallback>(styles);
    shape_segment_with_fallback(ctx, text, lib::text::text_fallback_from_styles_for_math(styles));
    // An empty result ends here, which keeps the rule that a fragment has at least one glyph;
    // update_metrics and math_glyph_stretch_axis panic without one.
    if (!ctx.font || ctx.glyphs.empty()) return std::nullopt;

    const lib::text::Locale locale = lib::text::locale_from_styles(styles);
    TextItem item{*ctx.font,
                  font_size,
                  el::get_from_styles<TextElem, TextElem::kFill>(styles),
                  inline_layout::text_stroke(styles),
                  locale.lang,
                  locale.region,
                  morla_utils::StrSlice(text),
                  lib::layout::frame::GlyphRun(ctx.glyphs)};
    GlyphFragment g{.item = std::move(item)};
    g.link = link_and_hidden_from_styles(styles);
    // The text baseline setting is resolved against the font size and only stored. It moves the
    // ink once the fragment becomes a frame and leaves the ascent and height alone.
    g.shift = inline_layout::length_at(el::get_from_styles<TextElem, TextElem::kBaseline>(styles), font_size);
    g.math_size = size;
    g.class_ = class_;
    // Must come after the item is in place, since the metrics are read from its font, size and
    // glyphs.
    update_metrics(g);
    return g;
}

// The count goes first so that lists of different lengths cannot run into the text hashed after
// them.
void hash_features(morla_utils::Hasher& h, const ShapingFeatures& features) {
    h.write_u64(features.size());
    for (const auto& f : features) {
        h.write_u32(f.tag);
        h.write_u32(f.value);
        h.write_u32(f.start);
        h.write_u32(f.end);
    }
}

}  // namespace

// Memoised shaping. The key holds every argument that shapes the result: styles, features, text,
// class and size. A new parameter that affects the fragment has to be hashed too, or calls that
// differ only in it would share one entry.
std::optional<GlyphFragment> shape_glyph(Engine& engine, const StyleChain& styles,
                                         const ShapingFeatures& features, std::string_view text,
                                         MathClass class_, MathSize size) {
    // The memo is allocated once and never deleted, so no destructor runs for it at program exit.
    static platform_memo::Memo<std::optional<GlyphFragment>>& memo =
        *new platform_memo::Memo<std::optional<GlyphFragment>>("morla_layout::math::shape_glyph");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        lib::foundations::styles::style_chain_hash(h, styles);
        hash_features(h, features);
        h.write_str(text);
        h.write_u8(static_cast<std::uint8_t>(class_));
        h.write_u8(static_cast<std::uint8_t>(size));
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w) {
            // Shaping sees the tracked world handed in by the memo instead of the engine's own;
            // the other members are passed through.
            Engine e{engine.routines, w, engine.introspector, engine.sink, engine.route};
            return shape_glyph_uncached(e, styles, features, text, class_, size);
        },
        engine.world);
}

std::optional<GlyphFragment> glyph_from_char(Engine& engine, const StyleChain& styles, char32_t c,
                                             Span span) {
    // A character without a default math class is treated as normal.
    const MathClass class_ = morla_syntax::math_class::default_math_class(c).value_or(MathClass::Normal);
    const MathSize size = lib::math::equation::math_size_of(styles);
    std::string text;
    inline_layout::push_utf8(text, c);
    std::optional<GlyphFragment> g =
        shape_glyph(engine, styles, lib::text::font_features_from_styles(styles), text, class_, size);
    // The span is not part of the memo key, so it is set on the result after the call. The same
    // character at two places shares one entry but still points to its own source.
    if (g) g->item.glyphs.set_spans({span, 0});
    return g;
}

// ---- metrics -------------------------------------------------------------------

void update_metrics(GlyphFragment& g) {
    // Bounds, accent point and italic correction come from the first glyph alone, while the width
    // sums all advances. Call this once per fresh run: for a shape that is not extended it widens
    // the first advance, and a second call would add the correction again.
    if (g.item.glyphs.empty()) morla_utils::panic("a glyph fragment without glyphs");
    const font::Font& f = g.item.font();
    const std::uint16_t id = g.item.glyphs.front().id;
    const double upem = f.units_per_em();
    const double s = g.item.size().to_raw();
    const GlyphMathInfo info = glyph_math_info(f, id);
    g.extended_shape = info.extended_shape;
    const double i = finite_or_zero(info.italic_correction.value_or(0) / upem);
    // The width before the italic correction is added; the accent points below are derived from
    // it.
    double w0 = 0;
    for (const auto& x : g.item.glyphs) w0 += x.x_advance.get();
    w0 = finite_or_zero(w0 * s);
    // The correction becomes part of the advance. At size 10 with an advance of 0.5 em and a
    // correction of 0.05 em, w0 is 5 and the final width 5.5. Extended shapes keep their plain
    // advance.
    if (!g.extended_shape)
        g.item.glyphs.set_x_advance(0, g.item.glyphs.front().x_advance + lib::layout::Em(i));
    double ascent = 0, descent = 0;
    // A glyph without an outline keeps zero ascent and descent, and so has a width but no height.
    if (const auto b = glyph_outline_bounds(f, id)) {
        ascent = finite_or_zero(b->y_max / upem);
        // The sign is flipped and not clamped. With 1000 units per em at size 10, a y_max of 700
        // and a y_min of 200 give an ascent of 7, a descent of -2 and a height of 5, the height of
        // the ink.
        descent = finite_or_zero(-b->y_min / upem);
    }
    double width = 0;
    for (const auto& x : g.item.glyphs) width += x.x_advance.get();
    g.baseline = finite_abs(ascent * s);
    g.size = Size{finite_abs(width * s), finite_abs((ascent + descent) * s)};
    g.italics_correction = finite_abs(i * s);
    // Without an attachment in the font the top point is the middle of the plain width moved right
    // by half the correction. With w0 5 and a correction of 0.5 that is 2.75, and the bottom point
    // is 2.25.
    const Abs top = info.top_accent ? finite_abs(*info.top_accent / upem * s)
                                    : (Abs::raw(w0) + g.italics_correction) / 2.0;
    g.accent_attach = {top, (Abs::raw(w0) - g.italics_correction) / 2.0};
}

Abs MathFragment::kern_at_height(Corner corner, Abs height) const {
    const auto* g = get_if<GlyphFragment>();
    // Only glyph fragments have corner kerns; frames, spaces and tags give zero.
    if (!g || g->item.glyphs.empty()) return Abs::zero();
    const auto& glyphs = g->item.glyphs;
    // A run counts as vertical when every glyph has a y advance, as the parts of a vertical
    // assembly do. Such a run goes from bottom to top, so its top corners belong to the last glyph
    // and its bottom corners to the first. In a horizontal run the right corners belong to the
    // last.
    bool vertical = true;
    for (const auto& x : glyphs) vertical = vertical && !x.y_advance.is_zero();
    bool last = false;
    if (vertical)
        last = corner == Corner::TopLeft || corner == Corner::TopRight;
    else
        last = corner == Corner::TopRight || corner == Corner::BottomRight;
    const std::uint16_t id = last ? glyphs.back().id : glyphs.front().id;
    const double s = g->item.size().to_raw();
    const double upem = g->item.font().units_per_em();
    // The height goes from a length to em and then to font units, and the kern comes back the same
    // way. A font size of 0 would make the quotient infinite or NaN, which counts as 0.
    const double em = finite_or_zero(height.to_raw() / s);
    const std::optional<double> kern = glyph_kern(g->item.font(), id, corner, em * upem);
    if (!kern) return Abs::zero();
    return finite_abs(*kern / upem * s);
}

// ---- the stretch decision ---------------------------------------------------------

namespace {

bool stretch_none(const StretchRequest& r) noexcept { return r.state == StretchRequest::State::None; }

}  // namespace

// Turns a request into a target length for one axis and says whether the glyph can be stretched,
// needs no stretching, or is too small and has no construction to grow with.
AxisNeed check_glyph_stretch(const GlyphFragment& glyph, const StretchRequest& request, bool has_construction,
                             bool vertical) {
    if (stretch_none(request)) return {};
    const double s = glyph.font_size().to_raw();
    double own = vertical ? glyph.size.y.to_raw() : glyph.size.x.to_raw();
    // A large operator in display size is measured by the font's minimum display height instead of
    // its own. At size 10 with a minimum of 1.4 em, a request for 100% aims at 14 even if the
    // shaped glyph is 10 high.
    if (vertical && glyph.class_ == MathClass::Large && glyph.math_size == MathSize::Display)
        own = finite_or_zero(glyph.item.font().math().display_operator_min_height.get() * s);
    // A single request's size is the one it accumulated (accents and
    // delimiters write nothing else); a composed one scales it by `target`.
    double x = request.accumulated.ratio, y = request.accumulated.abs;
    // Ratios refer to the given length if the request has one, else to the glyph's own size.
    const double base = request.relative_to ? *request.relative_to : own;
    if (request.state == StretchRequest::State::Composed) {
        // With a reference length the accumulated part is dropped and only the target counts.
        // Otherwise the target scales what was accumulated: 120% + 2 under a target of 50% + 1
        // gives 60% + 2, which for an own size of 10 is 8.
        if (request.relative_to) {
            x = request.target.ratio;
            y = request.target.abs;
        } else {
            x = finite_or_zero(request.target.ratio * request.accumulated.ratio);
            y = inline_layout::nan_to_zero(finite_or_zero(request.target.ratio * request.accumulated.abs) +
                                           request.target.abs);
        }
    }
    const Abs target = Abs::raw(inline_layout::nan_to_zero(finite_or_zero(x * base) + y));
    // The short fall is given in em, of the hinted font size if there is one and of the glyph's
    // size otherwise.
    const double fs = request.layout_hint ? *request.layout_hint : s;
    const Abs short_fall = finite_abs(request.short_fall * fs);
    // Returned even when the glyph is already large enough. stretch_glyph compares the sizes later
    // and centers vertical requests in either case.
    if (has_construction) return {AxisNeed::Kind::Stretch, target, short_fall};
    double current = own = vertical ? glyph.size.y.to_raw() : glyph.size.x.to_raw();
    // Takes back the italic correction that update_metrics put into the width of shapes that are
    // not extended.
    if (!vertical && !glyph.extended_shape)
        current = inline_layout::nan_to_zero(current - glyph.italics_correction.to_raw());
    // Ink can reach further than the advance, so the larger of the two decides whether the glyph
    // is too small.
    if (!glyph.item.glyphs.empty())
        if (const auto b = glyph_outline_bounds(glyph.item.font(), glyph.first_id())) {
            const double upem = glyph.item.font().units_per_em();
            const double extent = vertical ? b->y_max - b->y_min : b->x_max - b->x_min;
            current = std::max(current, finite_or_zero(inline_layout::nan_to_zero(extent / upem) * s));
        }
    if (current < (target - short_fall).to_raw()) return {AxisNeed::Kind::TooSmall, {}, {}};
    return {};
}

// Checks both axes and merges the outcomes. An axis that can stretch wins over one that is too
// small, so Impossible means that neither axis has a usable construction and at least one falls
// short.
StretchDecision math_glyph_stretch_axis(const GlyphFragment& glyph, const StretchRequest& horizontal,
                                        const StretchRequest& vertical) {
    if (glyph.item.glyphs.empty()) morla_utils::panic("a glyph fragment without glyphs");
    if (stretch_none(horizontal) && stretch_none(vertical)) return {};
    const std::uint16_t id = glyph.first_id();
    const AxisNeed h =
        check_glyph_stretch(glyph, horizontal, glyph_has_construction(glyph.item.font(), id, false), false);
    const AxisNeed v =
        check_glyph_stretch(glyph, vertical, glyph_has_construction(glyph.item.font(), id, true), true);
    using K = AxisNeed::Kind;
    // Constructions on both requested axes leave no single direction to choose; construct_glyph
    // warns and keeps the glyph as shaped.
    if (h.kind == K::Stretch && v.kind == K::Stretch) return {StretchDecision::Kind::Both};
    if (h.kind == K::Stretch) return {StretchDecision::Kind::Stretch, false, h.target, h.short_fall};
    if (v.kind == K::Stretch) return {StretchDecision::Kind::Stretch, true, v.target, v.short_fall};
    if (h.kind == K::TooSmall || v.kind == K::TooSmall) return {StretchDecision::Kind::Impossible};
    return {};
}

// ---- construction ----------------------------------------------------------------

namespace {

constexpr std::uint32_t kFlac = 0x666C6163;  // 'flac'
constexpr std::uint32_t kSsty = 0x73737479;  // 'ssty'

// The memoised unit of construct_glyph: the glyph as shaped, not yet stretched, with what to do
// about it. Without a glyph the decision keeps its default.
struct Shaped {
    std::optional<GlyphFragment> glyph;
    StretchDecision decision;
};

Shaped shape_and_decide(Engine& engine, std::string_view text, const StretchRequest& horizontal,
                        const StretchRequest& vertical, const StyleChain& styles, MathClass class_,
                        MathSize size) {
    const ShapingFeatures features = lib::text::font_features_from_styles(styles);
    bool flac = false;
    std::uint32_t ssty = 0;
    // If a tag occurs more than once, the last entry decides.
    for (const auto& f : features) {
        if (f.tag == kFlac) flac = f.value != 0;
        if (f.tag == kSsty) ssty = f.value;
    }
    Shaped out;
    out.glyph = shape_glyph(engine, styles, features, text, class_, size);
    if (!out.glyph) return out;
    out.decision = math_glyph_stretch_axis(*out.glyph, horizontal, vertical);
    // Only an impossible stretch is worth shaping again; the other outcomes keep the first form.
    if (out.decision.kind != StretchDecision::Kind::Impossible) return out;
    // Other forms of the glyph may have the constructions the first lacks.
    static constexpr std::array<std::pair<bool, std::uint32_t>, 6> kForms{
        {{true, 2}, {true, 1}, {true, 0}, {false, 2}, {false, 1}, {false, 0}}};
    for (const auto& [f, st] : kForms) {
        // Alternatives only take features away: flac is not tried unless it was on, ssty is never
        // raised, and the form already shaped is skipped. With flac on and ssty 1 the order is
        // flac with ssty 0, then no flac with ssty 1, then neither.
        if ((f && !flac) || st > ssty || (f == flac && st == ssty)) continue;
        ShapingFeatures other;
        // Both tags are removed first, so the entries added below are the only ones for them.
        for (const auto& x : features)
            if (x.tag != kFlac && x.tag != kSsty) other.push_back(x);
        if (f) other.push_back({kFlac, 1});
        if (st != 0) other.push_back({kSsty, st});
        std::optional<GlyphFragment> g = shape_glyph(engine, styles, other, text, class_, size);
        if (!g) continue;
        const StretchDecision d = math_glyph_stretch_axis(*g, horizontal, vertical);
        // A form that is large enough without stretching is accepted as well as one that can
        // stretch. If none qualifies, the first glyph stays, with its impossible decision.
        if (d.kind == StretchDecision::Kind::Impossible) continue;
        out.glyph = std::move(g);
        out.decision = d;
        break;
    }
    return out;
}

// A request that asks for nothing is hashed by its state alone, so leftover values in its other
// fields do not split the cache. The flags before the optional values keep an absent value
// distinct from a present 0. Each field check_glyph_stretch reads must be written here.
void hash_stretch(morla_utils::Hasher& h, const StretchRequest& s) {
    h.write_u8(static_cast<std::uint8_t>(s.state));
    if (s.state == StretchRequest::State::None) return;
    h.write_f64(s.accumulated.ratio);
    h.write_f64(s.accumulated.abs);
    h.write_f64(s.target.ratio);
    h.write_f64(s.target.abs);
    h.write_f64(s.short_fall);
    h.write_bool(s.relative_to.has_value());
    if (s.relative_to) h.write_f64(*s.relative_to);
    h.write_bool(s.layout_hint.has_value());
    if (s.layout_hint) h.write_f64(*s.layout_hint);
}

}  // namespace

// Places the baseline so that the middle of the box lies on the math axis, and lets align make up
// for the move. With height 10, axis height 2.5 and ascent 8, the baseline becomes 7.5 and align
// grows by 0.5, so the ink still starts at 8. A second call changes nothing.
void center_on_axis(GlyphFragment& g) {
    const Abs h = g.size.y;
    const Abs x = finite_abs(g.item.font().math().axis_height.get() * g.font_size().to_raw());
    const Abs old_ascent = g.baseline ? *g.baseline : h;
    const Abs baseline = (h + 2.0 * x) / 2.0;
    g.align = g.align + (old_ascent - baseline);
    g.baseline = baseline;
}

// Shapes and decides under the memo, then stretches outside it. The split lets equal requests at
// different spans share the shaping while the warnings of each call name its own span.
std::optional<GlyphFragment> construct_glyph(Engine& engine, std::string_view text,
                                             const StretchRequest& horizontal, const StretchRequest& vertical,
                                             const StyleChain& styles, Span span, MathClass class_,
                                             MathSize size) {
    static platform_memo::Memo<Shaped>& memo =
        *new platform_memo::Memo<Shaped>("morla_layout::math::construct_glyph");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        lib::foundations::styles::style_chain_hash(h, styles);
        h.write_str(text);
        h.write_u8(static_cast<std::uint8_t>(size));
        h.write_u8(static_cast<std::uint8_t>(class_));
        hash_stretch(h, horizontal);
        hash_stretch(h, vertical);
    });
    Shaped shaped = memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w) {
            Engine e{engine.routines, w, engine.introspector, engine.sink, engine.route};
            return shape_and_decide(e, text, horizontal, vertical, styles, class_, size);
        },
        engine.world);
    if (!shaped.glyph) return std::nullopt;
    GlyphFragment& g = *shaped.glyph;
    // Must come before the stretch, which copies the first glyph's span into each glyph it
    // creates.
    g.item.glyphs.set_spans({span, 0});
    switch (shaped.decision.kind) {
        case StretchDecision::Kind::None:
        case StretchDecision::Kind::Impossible:
            break;
        case StretchDecision::Kind::Both:
            warn_once(engine, span, "glyph has both vertical and horizontal constructions",
                      {"this is probably a font bug", kIssues});
            break;
        case StretchDecision::Kind::Stretch:
            stretch_glyph(engine, g, shaped.decision.vertical, shaped.decision.target,
                          shaped.decision.short_fall, span);
            break;
    }
    return std::move(shaped.glyph);
}

namespace {

// Variants, then an assembly, in place of the run.
void stretch_to(Engine& engine, GlyphFragment& g, bool vertical, Abs current, Abs target, Abs short_fall,
                Span span) {
    // Replaces the glyphs and refreshes the metrics; the text item, with its font, size and fill,
    // stays.
    const font::Font& f = g.item.font();
    const Abs size = g.font_size();
    const GlyphStretch s = glyph_stretch(f, g.first_id(), vertical, current, target, short_fall, size);
    if (s.warnings.low_overlap)
        warn_once(engine, span, kAssemblyOverlapWarning, {kAssemblyOverlapHint, kIssues});
    if (s.warnings.over_budget) warn_once(engine, span, kAssemblyBudgetWarning, {kAssemblyBudgetHint});
    auto& glyphs = g.item.glyphs;
    // A copy, not a reference: the run it comes from is replaced or cleared below, while its text
    // range and span are still needed for the new glyphs.
    const lib::layout::frame::Glyph first = glyphs.front();
    const auto part = [&](std::uint16_t id, double x_advance, double y_advance, double y_offset) {
        lib::layout::frame::Glyph x;
        x.id = id;
        x.x_advance = lib::layout::Em(x_advance);
        x.y_advance = lib::layout::Em(y_advance);
        x.y_offset = lib::layout::Em(y_offset);
        x.range = first.range;
        x.span = first.span;
        return x;
    };
    switch (s.kind) {
        case GlyphStretch::Kind::Unchanged:
            return;
        case GlyphStretch::Kind::Variant:
            glyphs = lib::layout::frame::GlyphRun{part(s.glyph, s.x_advance, s.y_advance, 0)};
            // The run is new, so the italic correction is added to its advance for the first time.
            // Bounds and accent points now follow the variant.
            update_metrics(g);
            return;
        case GlyphStretch::Kind::Assembly: {
            const GlyphAssemblyRun& run = s.assembly;
            glyphs.clear();
            glyphs.reserve(run.glyphs.size());
            // The advance goes to y or x depending on the axis and the other stays 0.
            // kern_at_height relies on this to tell the two kinds of run apart.
            for (const AssemblyGlyph& a : run.glyphs)
                glyphs.push_back(vertical ? part(a.glyph, 0, a.advance, a.y_offset)
                                          : part(a.glyph, a.advance, 0, 0));
            // The metrics come from the assembled run, because update_metrics would measure the
            // height of the first part only.
            g.size = Size{run.width, run.height};
            // A vertical run has no baseline, so its whole height counts as ascent until
            // center_on_axis sets one.
            g.baseline = run.baseline;
            g.italics_correction = run.italic_correction;
            // A vertical run brings no accent points, and the fragment then keeps those it had
            // before.
            if (run.accent_attach) g.accent_attach = {*run.accent_attach, *run.accent_attach};
            // Marks the width as free of italic correction, so later size checks do not subtract
            // it, and makes the fragment no longer text-like.
            g.extended_shape = true;
            return;
        }
    }
}

}  // namespace

void stretch_glyph(Engine& engine, GlyphFragment& g, bool vertical, Abs target, Abs short_fall, Span span) {
    // The width is compared without the italic correction unless the shape is extended, matching
    // check_glyph_stretch.
    const Abs current = vertical ? g.size.y : g.extended_shape ? g.size.x : g.size.x - g.italics_correction;
    if (current < target - short_fall) stretch_to(engine, g, vertical, current, target, short_fall, span);
    // Runs even if the glyph was large enough and kept its form. It has to follow the stretch,
    // since it works from the final height and baseline.
    if (vertical) center_on_axis(g);
}

}  // namespace morla_layout::math
