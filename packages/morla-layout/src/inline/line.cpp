// Building a line from a range of a prepared paragraph.
#include "morla_layout/inline/line.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include <unicode/uchar.h>

#include "inline/util.hpp"
#include "morla_hyphen/hyphenate.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout {

InlineItem& LineItem::make_owned() {
    if (!owned) owned = *borrowed;
    return *owned;
}

const LineItem* Line::last_non_tag() const noexcept {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!std::holds_alternative<TagItem>(it->item())) return &*it;
    return nullptr;
}

bool Line::has_negative_width_items() const noexcept {
    for (const LineItem& li : items) {
        const InlineItem& item = li.item();
        if (const auto* a = std::get_if<AbsoluteItem>(&item); a && a->amount < Abs()) return true;
        if (const auto* f = std::get_if<FrameItem>(&item); f && f->frame.width() < Abs()) return true;
    }
    return false;
}

double Line::fr_sum() const noexcept {
    double fr = 0;
    for (const LineItem& li : items)
        if (const auto* f = std::get_if<FractionalItem>(&li.item())) fr += f->share.get();
    return fr;
}

namespace {

// A line's last glyph that is CJ text or CJK punctuation is not justified.
std::size_t less_last_cj(std::size_t count, const ShapedGlyph* last) noexcept {
    // (No character below U+00B7 is CJK punctuation.)
    if (last && (is_cj_script(last->c, last->script) || (last->c >= 0xB7 && is_cjk_punctuation(*last))) &&
        count > 0)
        --count;
    return count;
}

const ShapedGlyph* last_kept(const ShapedText* t) noexcept {
    return t && t->kept_len() > 0 ? &t->kept(t->kept_len() - 1) : nullptr;
}

}  // namespace

std::size_t line_justifiables(const Line& line) {
    std::size_t count = 0;
    for (const LineItem& li : line.items)
        if (const ShapedText* t = li.text()) count += t->sums().justifiables;
    const LineItem* last = line.last_non_tag();
    return less_last_cj(count, last ? last_kept(last->text()) : nullptr);
}

std::pair<double, double> line_adjustability(const Line& line) {
    double stretch = 0, shrink = 0;
    for (const LineItem& li : line.items) {
        if (const ShapedText* t = li.text()) {
            const GlyphSums s = t->sums();
            stretch += s.stretch;
            shrink += s.shrink;
        }
    }
    return {stretch, shrink};
}

LineMeasure measure_line(const Line& line) {
    LineMeasure m;
    m.width = line.width;
    std::tie(m.stretch, m.shrink) = line_adjustability(line);
    m.justifiables = line_justifiables(line);
    m.justify = line.justify;
    m.dash = line.dash;
    m.has_negative_width_items = line.has_negative_width_items();
    return m;
}

namespace {

bool on_boundary(std::string_view s, std::size_t i) noexcept {
    return i == 0 || i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

ShapedText empty_text_like(const ShapedText& t, std::size_t at) {
    ShapedText e;
    e.base = at;
    e.dir = t.dir;
    e.lang = t.lang;
    e.region = t.region;
    e.styles = t.styles;
    e.properties = t.properties;
    e.variant = t.variant;
    return e;
}

struct Collecting {
    Engine& engine;
    const Preparation& p;
    std::size_t trim;
    std::size_t cut;
    Line& line;
    std::optional<ShapedText> pending_empty;

    void collect(std::size_t a, std::size_t b, bool reverse) {
        const std::size_t first = line.items.size();
        std::size_t idx = a == 0 ? 0 : p.item_index(a);
        if (a >= p.text.size() && !p.items.empty()) {
            // A range at the very end: only the empty items there.
            idx = p.items.size();
            for (std::size_t k = p.items.size(); k-- > 0;) {
                if (p.items[k].start < a) break;
                idx = k;
            }
        }
        for (; idx < p.items.size(); ++idx) {
            const PreparedItem& it = p.items[idx];
            if (it.start >= b && it.end > it.start) break;
            if (it.start >= b && a != b && it.start > b) break;
            const std::size_t key = idx + 1;
            const auto* t = std::get_if<ShapedText>(&it.item);
            if (!t) {
                line.items.push_back(LineItem{key, &it.item, std::nullopt});
                continue;
            }
            const std::size_t s = std::max(a, it.start);
            const std::size_t e = std::min({it.end, b, cut});
            if (s >= e) {
                pending_empty = empty_text_like(*t, s);
                continue;
            }
            const auto trimmed = [&](LineItem li) {
                if (trim < b) {
                    ShapedText& own = std::get<ShapedText>(li.make_owned());
                    // Glyphs whose cluster starts at or after the trim point
                    // are dropped from either end (right-to-left runs are
                    // visual).
                    const ShapedGlyph* g = own.data();
                    while (own.kept_begin < own.kept_end && g[own.kept_begin].range_start >= trim)
                        ++own.kept_begin;
                    while (own.kept_end > own.kept_begin && g[own.kept_end - 1].range_start >= trim)
                        --own.kept_end;
                }
                line.items.push_back(std::move(li));
            };
            if (s == it.start && e == it.end) {
                trimmed(LineItem{key, &it.item, std::nullopt});
            } else {
                // A cut run may come in parts of one key; commit joins them.
                ShapedParts parts = reshape_parts(*t, engine, s, e, &p.reshapes);
                for (ShapedText& part : parts) trimmed(LineItem{key, &it.item, InlineItem(std::move(part))});
            }
        }
        if (reverse) std::reverse(line.items.begin() + static_cast<std::ptrdiff_t>(first), line.items.end());
    }
};

// The hyphen for a run at a position, from the paragraph's own cache: the
// font lookups behind it are the same for every line of a run.
const Preparation::HyphenEntry& hyphen_entry(Engine& engine, const Preparation& p, const ShapedText& t,
                                             std::size_t position, HyphenSide side) {
    const Preparation::HyphenEntry* found = nullptr;
    for (const auto& e : p.hyphens)
        if (e.styles == t.styles && e.variant == t.variant && e.side == side) found = &e;
    if (!found) {
        std::optional<ShapedText> h = insert_hyphen(engine, p.config->fallback, t, position, side);
        const GlyphSums sums = h ? h->sums() : GlyphSums{};
        p.hyphens.push_back({t.styles, t.variant, side, std::move(h), sums});
        found = &p.hyphens.back();
    }
    return *found;
}

const std::optional<ShapedText>& hyphen_of(Engine& engine, const Preparation& p, const ShapedText& t,
                                           std::size_t position, HyphenSide side) {
    return hyphen_entry(engine, p, t, position, side).hyphen;
}

std::optional<ShapedText> paragraph_hyphen(Engine& engine, const Preparation& p, const ShapedText& t,
                                           std::size_t position, HyphenSide side) {
    const std::optional<ShapedText>& found = hyphen_of(engine, p, t, position, side);
    if (!found) return std::nullopt;
    ShapedText h = *found;
    if (h.base == position) return h;
    ShapedGlyph g = h.data()[0];
    g.range_start = position;
    g.range_end = position + h.text.size();
    auto block = morla_utils::make_arc<GlyphBlock>();
    const_cast<GlyphBlock&>(*block).fonts = h.block->fonts;
    const_cast<GlyphBlock&>(*block).glyphs.push_back(std::move(g));
    h.block = std::move(block);
    h.base = position;
    h.dir = t.dir;
    h.lang = t.lang;
    h.region = t.region;
    return h;
}

// The visual runs of [a, b) inside one bidirectional paragraph of level
// `level`: rule L1 over the stored classes, then L2.
void visual_runs(const BidiInfo& bidi, std::string_view text, std::size_t a, std::size_t b,
                 std::uint8_t level, std::vector<std::pair<std::size_t, std::size_t>>& runs,
                 std::vector<std::uint8_t>& levels_out) {
    std::vector<std::uint8_t> lv(bidi.levels.begin() + static_cast<std::ptrdiff_t>(a),
                                 bidi.levels.begin() + static_cast<std::ptrdiff_t>(b));
    const auto cls_at = [&](std::size_t i) { return static_cast<UCharDirection>(bidi.classes[i]); };
    const auto trailing = [&](UCharDirection d) {
        return d == U_WHITE_SPACE_NEUTRAL || d == U_LEFT_TO_RIGHT_ISOLATE || d == U_RIGHT_TO_LEFT_ISOLATE ||
               d == U_FIRST_STRONG_ISOLATE || d == U_POP_DIRECTIONAL_ISOLATE || d == U_BOUNDARY_NEUTRAL ||
               d == U_LEFT_TO_RIGHT_EMBEDDING || d == U_RIGHT_TO_LEFT_EMBEDDING ||
               d == U_LEFT_TO_RIGHT_OVERRIDE || d == U_RIGHT_TO_LEFT_OVERRIDE ||
               d == U_POP_DIRECTIONAL_FORMAT;
    };
    // L1: separators and the white space before them or at the line end.
    std::size_t i = b;
    bool reset = true;
    while (i > a) {
        std::size_t cs = 0;
        decode_before(text, i, &cs);
        const UCharDirection d = cls_at(cs);
        if (d == U_SEGMENT_SEPARATOR || d == U_BLOCK_SEPARATOR) {
            reset = true;
        } else if (!trailing(d)) {
            reset = false;
        }
        if (reset || d == U_SEGMENT_SEPARATOR || d == U_BLOCK_SEPARATOR)
            for (std::size_t k = cs; k < i; ++k) lv[k - a] = level;
        i = cs;
    }
    // Runs of equal level.
    std::vector<std::pair<std::size_t, std::size_t>> logical;
    std::vector<std::uint8_t> run_level;
    for (std::size_t k = a; k < b;) {
        std::size_t e = k + 1;
        while (e < b && lv[e - a] == lv[k - a]) ++e;
        logical.emplace_back(k, e);
        run_level.push_back(lv[k - a]);
        k = e;
    }
    // L2: from the highest level down to the lowest odd one, reverse every
    // sequence of runs at that level or above.
    std::vector<std::size_t> order(logical.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::uint8_t highest = 0, lowest_odd = 255;
    for (std::uint8_t l : run_level) {
        highest = std::max(highest, l);
        if (l & 1) lowest_odd = std::min(lowest_odd, l);
    }
    for (int l = highest; l >= lowest_odd && l > 0; --l) {
        for (std::size_t k = 0; k < order.size();) {
            if (run_level[order[k]] < l) {
                ++k;
                continue;
            }
            std::size_t e = k;
            while (e < order.size() && run_level[order[e]] >= l) ++e;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k),
                         order.begin() + static_cast<std::ptrdiff_t>(e));
            k = e;
        }
    }
    for (std::size_t k : order) {
        runs.push_back(logical[k]);
        levels_out.push_back(run_level[k]);
    }
}

// How a line over [start, end) ends: whether it is justified, its dash,
// where its trailing white space (or mandatory break) starts and where its
// text is cut.
LineEnds line_ends(const InlineConfig& config, std::string_view text, std::size_t start, std::size_t end,
                   Breakpoint bp) {
    const std::string_view full = text.substr(start, end - start);
    LineEnds out;
    out.justify = (full.size() >= 3 && full.substr(full.size() - 3) == "\u2028") ||
                  (config.justify && !bp.is_mandatory());

    if (bp.is_hyphen()) {
        out.dash = Dash::Soft;
    } else if (!full.empty()) {
        const char32_t last = decode_before(full, full.size());
        if (last == 0xAD)
            out.dash = Dash::Soft;
        else if (last == '-')
            out.dash = Dash::Hard;
        else if (last == 0x2013 || last == 0x2014)
            out.dash = Dash::Other;
    }

    std::size_t trim = end;
    if (bp.kind == Breakpoint::Kind::Normal) {
        while (trim > start) {
            std::size_t cs = 0;
            const char32_t c = decode_before(text, trim, &cs);
            if (!is_white_space(c) && !is_default_ignorable(c)) break;
            trim = cs;
        }
    } else if (bp.is_mandatory()) {
        while (trim > start) {
            std::size_t cs = 0;
            const char32_t c = decode_before(text, trim, &cs);
            if (!is_mandatory_break_class(line_break_class(c))) break;
            trim = cs;
        }
    }
    out.trim = trim;
    out.cut = bp.is_mandatory() ? trim : end;
    return out;
}

}  // namespace

namespace {

// The text item a direct measure can use for a line from `start` (or to
// `end`): a left-to-right run holding the byte, without right-to-left
// text, tracking or a bidirectional reordering in the paragraph.
const ShapedText* direct_item(const Preparation& p, std::size_t idx) {
    const InlineConfig& config = *p.config;
    if (p.bidi || config.dir == Dir::Rtl || !config.justification_limits.tracking_is_zero()) return nullptr;
    if (idx >= p.items.size()) return nullptr;
    const PreparedItem& it = p.items[idx];
    const auto* t = std::get_if<ShapedText>(&it.item);
    if (!t || t->is_rtl() || !t->block || it.start == it.end) return nullptr;
    return t;
}

}  // namespace

LineStartSide line_start_side(const Preparation& p, std::size_t start) {
    LineStartSide out;
    out.start = start;
    const std::string_view text = p.text;
    if (start >= text.size() || !on_boundary(text, start)) return out;
    out.item = start == 0 ? 0 : p.item_index(start);
    const ShapedText* t = direct_item(p, out.item);
    if (!t || p.items[out.item].start > start) return out;
    out.text = t;
    out.safe = find_safe_to_break(*t, start);
    const char32_t first = decode_at(text, start);
    out.adjusts = is_cjk_opening_punctuation(first) ||
                  (p.config->cjk_latin_spacing && is_cj_script(first, char_script(first)));
    return out;
}

LineEndSide line_end_side(Engine& engine, const Preparation& p, std::size_t end, Breakpoint bp) {
    LineEndSide out;
    out.end = end;
    out.bp = bp;
    const std::string_view text = p.text;
    if (end == 0 || end > text.size() || !on_boundary(text, end)) return out;
    // The ends as seen from the paragraph start; a line that starts later
    // sees the same unless it is only white space.
    out.ends = line_ends(*p.config, text, 0, end, bp);
    out.u2028 = end >= 3 && text.substr(end - 3, 3) == "\u2028";
    out.item = p.item_index(end - 1);
    const ShapedText* t = direct_item(p, out.item);
    if (!t || p.items[out.item].end < end) return out;
    if (out.item + 1 < p.items.size()) {
        const PreparedItem& next = p.items[out.item + 1];
        if (next.start < end || (next.start == end && next.end == next.start)) return out;
    }
    out.text = t;
    if (out.ends.cut >= p.items[out.item].start) out.safe = find_safe_to_break(*t, out.ends.cut);
    if (out.ends.trim > 0) {
        const char32_t last = decode_before(text, out.ends.trim);
        out.adjusts = is_cjk_closing_punctuation(last) ||
                      (p.config->cjk_latin_spacing && is_cj_script(last, char_script(last)));
    }
    if (out.ends.dash == Dash::Soft) {
        const Preparation::HyphenEntry& e = hyphen_entry(engine, p, *t, end, HyphenSide::End);
        if (e.hyphen) {
            out.hyphen = e.sums;
            out.hyphen_glyph = last_kept(&*e.hyphen);
            out.has_hyphen = true;
        }
    }
    return out;
}

namespace {

struct PartSums {
    GlyphSums sums;
    const ShapedGlyph* last = nullptr;
};

// Glyphs [kb, ke) of a window of a block starting at `begin`, less those
// from the trim point on when the line is trimmed before its end.
PartSums part_sums(const ShapedText& x, std::size_t begin, std::size_t kb, std::size_t ke, std::size_t trim,
                   std::size_t end) {
    const ShapedGlyph* g = x.block ? x.block->glyphs.data() + begin : nullptr;
    if (trim < end) {
        while (kb < ke && g[kb].range_start >= trim) ++kb;
        while (ke > kb && g[ke - 1].range_start >= trim) --ke;
    }
    PartSums out;
    if (x.block && ke > kb) out.sums = x.block->sum(begin + kb, begin + ke);
    if (ke > kb) out.last = &g[ke - 1];
    return out;
}

// What a piece of the run shaped on its own depends on besides its text:
// what the kept glyphs' key holds but the text, and the run's fonts, which
// stand for the world's (a font changed between compilations changes it).
morla_utils::Hash128 run_piece_key(const ShapedText& t) {
    const morla_utils::Hash128 glyph_key = shaping_properties_of(t.styles).glyphs;
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(glyph_key);
        h.write_u8(static_cast<std::uint8_t>(t.dir));
        h.write_str(t.lang.as_str());
        h.write_bool(t.region.has_value());
        if (t.region) h.write_str(t.region->as_str());
        if (!t.block) return;
        const GlyphFonts& fonts = t.block->fonts;
        h.write_u64(fonts.size());
        for (std::size_t i = 0; i < fonts.size(); ++i) fonts[i].hash_into(h);
    });
}

// With the piece's text, a key under which pieces shape to the same glyphs.
morla_utils::Hash128 piece_key(const morla_utils::Hash128& run, std::string_view piece) {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(run);
        h.write_str(piece);
    });
}

// An end's piece measured: its sums and last glyph, less the glyphs from
// `trim` (from its start) on.
struct TailMeasure {
    std::size_t trim = 0;
    GlyphSums sums;
    std::optional<ShapedGlyph> last;
};

// The thread's end pieces measured, by `piece_key`; let go when they grow
// past a bound, and with emptied caches, so that a compile after `evict(0)`
// measures as a process's first compile does.
std::unordered_map<morla_utils::Hash128, TailMeasure>& known_tails() {
    thread_local std::unordered_map<morla_utils::Hash128, TailMeasure> tails;
    thread_local std::uint64_t emptied = 0;
    if (const std::uint64_t now = platform_memo::times_emptied(); now != emptied) {
        tails.clear();
        emptied = now;
    }
    return tails;
}
constexpr std::size_t kKeptTails = std::size_t{1} << 12;

// The end's piece at an unsafe cut `e` of `t`, as `reshape_plan` finds it
// for a start at a safe cut: from the last glyph before the cut that is
// safe to break (range starts rise, so a start before that glyph stops at
// it, any other start at none). False when there is no such glyph.
__attribute__((noinline)) void find_end_tail(Engine& engine, const Preparation& p, const ShapedText& t,
                                         std::size_t e, const LineEndSide& to) {
    to.tail_known = true;
    const std::size_t n = t.kept_len();
    if (n == 0) return;
    const ShapedGlyph* g = t.kept_data();
    std::size_t c = t.kept_lower_bound(e);
    while (c > 0 && !g[c - 1].safe_to_break) --c;
    if (c == 0) return;
    to.tail_first = c - 1;
    // A piece wholly from the trim point on (the space before the
    // break) keeps no glyph: it need not be shaped.
    const std::size_t a = g[c - 1].range_start;
    if (to.ends.trim < to.end && a >= to.ends.trim) return;
    const std::size_t trim = to.ends.trim < to.end ? std::clamp(to.ends.trim, a, e) - a : e - a;
    const auto measure = [&] {
        const ShapedText& piece = reshaped_piece(t, engine, a, e, p.reshapes);
        const PartSums sums =
            part_sums(piece, piece.begin, piece.kept_begin, piece.kept_end, to.ends.trim, to.end);
        TailMeasure m{trim, sums.sums, std::nullopt};
        if (sums.last) m.last = *sums.last;
        return m;
    };
    // Caching off, every end is measured afresh.
    if (platform_memo::passes_through()) {
        const TailMeasure m = measure();
        to.tail_sums = m.sums;
        to.tail_last = m.last;
        return;
    }
    // Mostly a word's head before a hyphenation point: the same heads
    // recur at every line end the breaker tries, in every paragraph.
    if (p.keyed_run != &t) {
        p.run_key = run_piece_key(t);
        p.keyed_run = &t;
    }
    const morla_utils::Hash128 key = piece_key(p.run_key, t.text.substr(a - t.base, e - a));
    auto& tails = known_tails();
    auto it = tails.find(key);
    if (it == tails.end() || it->second.trim != trim) {
        TailMeasure m = measure();
        // (Found again: shaping may have measured pieces of its own.)
        if (tails.size() >= kKeptTails) tails.clear();
        it = tails.insert_or_assign(key, std::move(m)).first;
    }
    to.tail_sums = it->second.sums;
    to.tail_last = it->second.last;
}

bool end_tail(Engine& engine, const Preparation& p, const ShapedText& t, std::size_t e, const LineEndSide& to) {
    if (!to.tail_known) find_end_tail(engine, p, t, e, to);
    return to.tail_first.has_value();
}

}  // namespace

std::optional<LineMeasure> measure_line_direct(Engine& engine, const Preparation& p,
                                               const LineStartSide& from, const LineEndSide& to,
                                               std::optional<Dash> previous_dash) {
    const std::size_t start = from.start, end = to.end;
    if (!from.text || from.text != to.text || previous_dash == Dash::Hard || start >= end)
        return std::nullopt;
    // A line of only white space trims (and cuts) at its own start.
    const std::size_t trim = to.ends.trim;
    if (trim < start) return std::nullopt;
    const std::size_t e = std::min(end, to.ends.cut);
    if (start >= e || (trim > start && (from.adjusts || to.adjusts))) return std::nullopt;
    const ShapedText& t = *from.text;

    // The run cut to the line as `build_line` cuts it (shaping pieces again
    // where the cut is unsafe), less the glyphs from the trim point on;
    // summed in the order of the line's items.
    LineMeasure m;
    double width = 0;
    std::size_t count = 0;
    const ShapedGlyph* final_glyph = nullptr;
    const auto sum_up = [&](const GlyphSums& sums, const ShapedGlyph* last) {
        width += sums.width;
        m.stretch += sums.stretch;
        m.shrink += sums.shrink;
        count += sums.justifiables;
        final_glyph = last;
    };
    const auto add = [&](const ShapedText& x, std::size_t begin, std::size_t kb, std::size_t ke) {
        const PartSums s = part_sums(x, begin, kb, ke, trim, end);
        sum_up(s.sums, s.last);
    };
    if (from.safe && to.safe && *from.safe <= *to.safe) {
        // Both cuts safe: the line borrows the kept glyphs between them.
        add(t, t.begin + t.kept_begin + *from.safe, 0, *to.safe - *from.safe);
    } else if (from.safe && !to.safe && end_tail(engine, p, t, e, to) && *to.tail_first >= *from.safe &&
               t.kept_data()[*to.tail_first].range_start > start) {
        // As `reshape_plan` cuts it: borrowed glyphs up to the end's piece.
        add(t, t.begin + t.kept_begin + *from.safe, 0, *to.tail_first - *from.safe);
        sum_up(to.tail_sums, to.tail_last ? &*to.tail_last : nullptr);
    } else {
        for (const ReshapePart& part : reshape_plan(t, engine, start, e, p.reshapes, from.safe, to.safe)) {
            if (part.borrowed)
                add(t, t.begin + t.kept_begin + part.a, 0, part.c - part.a);
            else
                add(*part.text, part.text->begin, part.text->kept_begin, part.text->kept_end);
        }
    }
    if (to.has_hyphen) sum_up(to.hyphen, to.hyphen_glyph);
    m.width = nan_to_zero(width);
    m.justifiables = less_last_cj(count, final_glyph);
    m.justify = (end - start >= 3 && to.u2028) || (p.config->justify && !to.bp.is_mandatory());
    m.dash = to.ends.dash;
    return m;
}

Line build_line(Engine& engine, const Preparation& p, std::size_t start, std::size_t end, Breakpoint bp,
                const Line* previous) {
    const std::string_view text = p.text;
    if (start > end || end > text.size() || !on_boundary(text, start) || !on_boundary(text, end))
        morla_utils::panic("a line off the paragraph's character boundaries");
    const InlineConfig& config = *p.config;
    const std::string_view full = text.substr(start, end - start);
    const LineEnds ends = line_ends(config, text, start, end, bp);
    Line line;
    // An item for each prepared item the line touches, with room for a
    // hyphen and the parts of a cut run.
    if (start < end) {
        const std::size_t first = p.item_index(start), last = p.item_index(end - 1);
        if (last >= first) line.items.reserve(last - first + 3);
    }
    line.justify = ends.justify;
    line.dash = ends.dash;
    const std::size_t trim = ends.trim;
    const std::size_t cut = ends.cut;

    // A hard hyphen repeated at the start of the line.
    if (previous && previous->dash == Dash::Hard) {
        if (const LineItem* last = previous->last_non_tag()) {
            if (const ShapedText* t = last->text()) {
                const auto repeat = morla_hyphen::hard_hyphen_repeat(t->lang.as_str());
                bool ok = repeat == morla_hyphen::HyphenRepeat::Always;
                if (repeat == morla_hyphen::HyphenRepeat::BeforeLowercase && !full.empty())
                    ok = !u_isupper(static_cast<UChar32>(decode_at(full, 0)));
                if (ok)
                    if (auto h = paragraph_hyphen(engine, p, *t, start, HyphenSide::Start))
                        line.items.push_back(LineItem{0, nullptr, InlineItem(std::move(*h))});
            }
        }
    }

    Collecting col{engine, p, trim, cut, line, std::nullopt};
    if (!p.bidi || start == end) {
        col.collect(start, end, config.dir == Dir::Rtl);
    } else {
        // Each bidirectional paragraph's part of the line is reordered on
        // its own: a line may span a paragraph separator.
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        std::vector<std::uint8_t> levels;
        std::size_t a = start;
        while (a < end) {
            const BidiParagraph& para = p.bidi_paragraph(a);
            const std::size_t b = std::min(end, std::max(para.end, a + 1));
            visual_runs(*p.bidi, text, a, b, para.level, runs, levels);
            a = b;
        }
        for (std::size_t k = 0; k < runs.size(); ++k)
            col.collect(runs[k].first, runs[k].second, levels[k] & 1);
    }

    bool has_text = false;
    for (const LineItem& li : line.items) has_text = has_text || li.text();
    if (!has_text && col.pending_empty)
        line.items.push_back(LineItem{0, nullptr, InlineItem(std::move(*col.pending_empty))});

    // A hyphen after a broken word.
    if (line.dash == Dash::Soft && !line.items.empty()) {
        for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
            const InlineItem& item = it->item();
            if (std::holds_alternative<TagItem>(item)) continue;
            if (const auto* t = std::get_if<ShapedText>(&item))
                if (auto h = paragraph_hyphen(engine, p, *t, end, HyphenSide::End))
                    line.items.push_back(LineItem{LineItem::kEndKey, nullptr, InlineItem(std::move(*h))});
            break;
        }
    }

    // Weak spacing at the edges.
    const auto weak = [](const LineItem& li) {
        const auto* a = std::get_if<AbsoluteItem>(&li.item());
        return a && a->weak;
    };
    while (!line.items.empty() && weak(line.items.front())) line.items.erase(line.items.begin());
    while (!line.items.empty() && weak(line.items.back())) line.items.pop_back();

    // Chinese and Japanese punctuation at the line's edges.
    if (trim > start) {
        const char32_t first = decode_at(full, 0);
        const bool cjl = config.cjk_latin_spacing;
        if (is_cjk_opening_punctuation(first) || (cjl && is_cj_script(first, char_script(first)))) {
            for (LineItem& li : line.items) {
                if (std::holds_alternative<TagItem>(li.item())) continue;
                if (li.text() && li.text()->kept_len() > 0) {
                    ShapedText& t = std::get<ShapedText>(li.make_owned());
                    ShapedGlyph& g = t.glyphs_make_mut()[t.kept_begin];
                    const bool quote = g.c == 0x2018 || g.c == 0x201C;
                    if (is_cjk_opening_punctuation(g.c) &&
                        (!quote || g.x_advance + g.adjustability.stretch_left == 1.0)) {
                        g.x_advance -= g.adjustability.shrink_left;
                        g.x_offset -= g.adjustability.shrink_left;
                        g.adjustability.shrink_left = 0;
                    } else if (cjl && is_cj_script(g.c, g.script) && g.x_offset > 0) {
                        g.x_advance -= g.x_offset;
                        g.x_offset = 0;
                        g.adjustability.shrink_left = 0;
                    }
                }
                break;
            }
        }
        const char32_t lastc = decode_before(text, trim);
        if (is_cjk_closing_punctuation(lastc) || (cjl && is_cj_script(lastc, char_script(lastc)))) {
            for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
                if (std::holds_alternative<TagItem>(it->item())) continue;
                if (it->text() && it->text()->kept_len() > 0) {
                    ShapedText& t = std::get<ShapedText>(it->make_owned());
                    ShapedGlyph& g = t.glyphs_make_mut()[t.kept_end - 1];
                    const CjkPunctStyle style = cjk_punct_style(t.lang, t.region);
                    if (is_cjk_left_aligned_punctuation(g.c, g.x_advance, g.adjustability.stretch_right,
                                                        style)) {
                        g.x_advance -= g.adjustability.shrink_right;
                        g.adjustability.shrink_right = 0;
                    } else if (cjl && is_cj_script(g.c, g.script) && g.x_advance - g.x_offset > 1.0) {
                        g.x_advance = g.x_offset + 1.0;
                        g.adjustability.shrink_right = 0;
                    }
                }
                break;
            }
        }
    }

    // No tracking after the last character.
    if (!config.justification_limits.tracking_is_zero()) {
        for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
            if (std::holds_alternative<TagItem>(it->item())) continue;
            if (it->text() && it->text()->kept_len() > 0) {
                ShapedText& t = std::get<ShapedText>(it->make_owned());
                ShapedGlyph& g = t.glyphs_make_mut()[t.kept_end - 1];
                g.adjustability = Adjustability{};
            }
            break;
        }
    }

    double width = 0;
    for (const LineItem& li : line.items) width += inline_item_width(li.item());
    line.width = nan_to_zero(width);
    return line;
}

}  // namespace morla_layout::inline_layout
