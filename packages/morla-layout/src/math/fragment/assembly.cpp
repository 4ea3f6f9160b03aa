// Glyph stretching: variants first, then an assembly whose repeat count is
// found in closed form. For a repeat count r >= 1 the expanded sequence has
// every part, each extender r times; its total advance and its growable
// overlap are both affine in r, so the smallest r that reaches the target
// is computed, not searched for, and only that run is built.
#include "math/fragment/assembly.hpp"

#include <algorithm>
#include <cmath>

namespace morla_layout::math {

namespace {

double max_overlap(const font::MathGlyphPart& a, const font::MathGlyphPart& b) noexcept {
    return std::min(a.end_connector, b.start_connector);
}

}  // namespace

GlyphVariantPick glyph_variant_search(const font::MathGlyphConstruction& construction, std::uint16_t glyph,
                                      Abs current, Abs wanted, double units_per_em, Abs font_size) {
    GlyphVariantPick pick{glyph, current};
    for (const font::MathGlyphVariant v : construction.variants) {
        pick = {v.glyph, Abs::raw(v.advance / units_per_em * font_size.to_raw())};
        if (pick.advance >= wanted) break;
    }
    return pick;
}

std::optional<GlyphAssemblyRun> glyph_assembly(const font::Font& font,
                                               const font::MathGlyphAssembly& assembly, bool vertical,
                                               Abs target, Abs font_size, GlyphStretchWarnings& warnings) {
    const auto& parts = assembly.parts;
    const std::size_t n = parts.size();
    if (n == 0) return std::nullopt;
    const double upem = font.units_per_em();
    const double scale = font_size.to_raw() / upem;  // raw units per font unit
    const double min_overlap = font.math_table().min_connector_overlap();
    const double t = target.to_raw();
    // A pair overlaps too little when minOverlap > maxOverlap as lengths.
    auto low = [&](double mo) { return min_overlap * scale > mo * scale; };
    auto growable = [&](double mo) { return std::max(0.0, mo - min_overlap); };

    // r = 0: only the parts that are not extenders.
    double full0 = 0, grow0 = 0;
    bool low0 = false;
    {
        bool has_prev = false;
        font::MathGlyphPart prev;
        for (const font::MathGlyphPart p : parts) {
            if (p.extender()) continue;
            if (has_prev) {
                const double mo = max_overlap(prev, p);
                low0 = low0 || low(mo);
                full0 += prev.full_advance - mo;
                grow0 += growable(mo);
            }
            prev = p;
            has_prev = true;
        }
        if (has_prev) full0 += prev.full_advance;
    }
    // r >= 1: every part once (r = 1), and the slope per extra repetition.
    double full1 = 0, grow1 = 0, slope = 0;
    bool low1 = false, low_self = false;
    std::size_t extenders = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const font::MathGlyphPart p = parts[i];
        full1 += p.full_advance;
        if (i + 1 < n) {
            const double mo = max_overlap(p, parts[i + 1]);
            low1 = low1 || low(mo);
            full1 -= mo;
            grow1 += growable(mo);
        }
        if (p.extender()) {
            ++extenders;
            const double mo = max_overlap(p, p);
            low_self = low_self || low(mo);
            slope += p.full_advance - mo + growable(mo);
        }
    }
    // What the target asks of full + growable, in font units.
    const double want = scale > 0 ? t / scale : (t <= 0 ? 0.0 : HUGE_VAL);
    auto reach = [&](std::uint32_t r) { return full1 + grow1 + (double(r) - 1) * slope; };
    std::uint32_t r = 0;
    if (!(full0 + grow0 >= want)) {
        if (full1 + grow1 >= want) {
            r = 1;
        } else if (!(slope > 0) || extenders == 0) {
            r = kAssemblyMaxRepeats;
        } else {
            const double need = std::ceil((want - full1 - grow1) / slope) + 1;
            r = need >= kAssemblyMaxRepeats ? kAssemblyMaxRepeats
                                            : std::max<std::uint32_t>(1, std::uint32_t(need));
            while (r > 1 && reach(r - 1) >= want) --r;
            while (r < kAssemblyMaxRepeats && reach(r) < want) ++r;
        }
    }
    // A run of extenders alone has one of each at least: an empty run has
    // no size to measure.
    if (r == 0 && extenders == n) r = 1;
    // The warnings every count tried would have raised.
    warnings.low_overlap = warnings.low_overlap || low0 || (r >= 1 && low1) || (r >= 2 && low_self);

    const std::size_t count = r == 0 ? n - extenders : n - extenders + std::size_t(r) * extenders;
    if (count > kAssemblyGlyphBudget) {
        warnings.over_budget = true;
        return std::nullopt;
    }

    GlyphAssemblyRun run;
    run.vertical = vertical;
    run.repeats = r;
    run.glyphs.reserve(count);
    // First pass: each glyph's advance without spreading, its growable
    // overlap held in y_offset until the ratio is known.
    double full = 0, grow = 0;
    {
        bool has_prev = false;
        font::MathGlyphPart prev;
        auto push = [&](const font::MathGlyphPart& p) {
            if (has_prev) {
                const double mo = max_overlap(prev, p);
                AssemblyGlyph& g = run.glyphs.back();
                g.advance -= mo;
                g.y_offset = growable(mo);
                full -= mo;
                grow += g.y_offset;
            }
            run.glyphs.push_back({p.glyph, double(p.full_advance), 0});
            full += p.full_advance;
            prev = p;
            has_prev = true;
        };
        for (const font::MathGlyphPart p : parts) {
            const std::uint32_t times = p.extender() ? r : 1;
            for (std::uint32_t k = 0; k < times; ++k) push(p);
        }
    }
    const double full_raw = full * scale;
    double ratio = 0;
    if (full_raw < t) {
        // growable 0 gives ratio 1, spending nothing.
        ratio = std::min(1.0, (t - full_raw) / (grow * scale));
        if (std::isnan(ratio)) ratio = 0;
        full += ratio * grow;
    }
    run.ratio = ratio;
    run.full = Abs::raw(full * scale);

    // Per part glyph: its box and advance, once.
    double ascent = 0, descent = 0, widest = 0;
    bool any_box = false;
    auto bounds_of = [&](std::uint16_t id) { return font.glyph_bounds(id); };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t id = parts[i].glyph;
        if (vertical) {
            widest = std::max(widest, font.glyph_advance(id));
        } else if (const auto b = bounds_of(id)) {
            any_box = true;
            ascent = std::max(ascent, b->y_max);
            descent = std::max(descent, -b->y_min);
        }
    }
    // Second pass: spread the overlaps, set the offsets, convert to em.
    std::uint16_t last_id = 0;
    double last_offset = 0;
    bool have_last = false;
    for (AssemblyGlyph& g : run.glyphs) {
        g.advance = (g.advance + ratio * g.y_offset) / upem;
        g.y_offset = 0;
        if (vertical) {
            if (!have_last || g.glyph != last_id) {
                const auto b = bounds_of(g.glyph);
                last_offset = b ? -b->y_min / upem : 0;
                last_id = g.glyph;
                have_last = true;
            }
            g.y_offset = last_offset;
        }
    }
    const double s = font_size.to_raw();
    run.italic_correction = Abs::raw(assembly.italic_correction / upem * s);
    if (vertical) {
        run.height = run.full;
        run.width = Abs::raw(widest / upem * s);
    } else {
        if (!any_box) ascent = descent = 0;
        run.width = run.full;
        run.baseline = Abs::raw(ascent / upem * s);
        run.height = Abs::raw((ascent + descent) / upem * s);
        run.accent_attach = Abs::raw(run.full.to_raw() / 2);
    }
    return run;
}

GlyphStretch glyph_stretch(const font::Font& font, std::uint16_t glyph, bool vertical, Abs current,
                           Abs target, Abs short_fall, Abs font_size) {
    GlyphStretch out;
    // Lengths that are not finite count as 0.
    auto finite = [](Abs a) { return std::isfinite(a.to_raw()) ? a : Abs(); };
    target = finite(target);
    short_fall = finite(short_fall);
    current = finite(current);
    font_size = finite(font_size);
    const Abs wanted = Abs::raw(target.to_raw() - short_fall.to_raw());
    if (current >= wanted) return out;
    const std::optional<font::MathGlyphConstruction> c = font.math_table().construction(glyph, vertical);
    if (!c) return out;
    const double upem = font.units_per_em();
    const GlyphVariantPick pick = glyph_variant_search(*c, glyph, current, wanted, upem, font_size);
    if (!(pick.advance >= wanted) && c->assembly) {
        std::optional<GlyphAssemblyRun> run =
            glyph_assembly(font, *c->assembly, vertical, target, font_size, out.warnings);
        if (run) {
            out.kind = GlyphStretch::Kind::Assembly;
            out.assembly = std::move(*run);
            return out;
        }
    }
    out.kind = GlyphStretch::Kind::Variant;
    out.glyph = pick.glyph;
    out.x_advance = font.glyph_advance(pick.glyph) / upem;
    out.y_advance = font::font_vertical_advance(font, pick.glyph).value_or(0);
    return out;
}

}  // namespace morla_layout::math
