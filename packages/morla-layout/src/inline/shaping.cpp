// Shaping runs with HarfBuzz through the families of the styles and the
// book's fallback, sub- and superscripts, and the memoised shape plans.
#include "morla_layout/inline/shaping.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <utility>

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include "inline/util.hpp"
#include "inline/word_cache.hpp"
#include "layout_hash.hpp"
#include "morla_layout/inline/collect.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/emoji.hpp"
#include "morla_library/text/font/provider.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout {

namespace text = morla_library::text;
namespace font = morla_library::text::font;
namespace el = morla_library::foundations::element;
using text::ShiftKind;
using text::ShiftSettings;
using text::TextElem;

ShapedGlyph* ShapedText::glyphs_make_mut() {
    if (!block) return nullptr;
    if (!block.is_unique() || begin != 0 || end != block->glyphs.size()) {
        auto fresh = morla_utils::make_arc<GlyphBlock>();
        fresh->glyphs.assign(block->glyphs.begin() + begin, block->glyphs.begin() + end);
        fresh->fonts = block->fonts;
        block = std::move(fresh);
        begin = 0;
        end = static_cast<std::uint32_t>(block->glyphs.size());
    }
    block->prefix_valid = false;
    block->whole_valid = false;
    block->starts_valid = false;
    return const_cast<GlyphBlock&>(*block).glyphs.data();
}

namespace {

// The index of the font in the list, added when it is new.
std::uint16_t font_index_in(GlyphFonts& fonts, const Font& f) {
    // A run has a font or two: the last is mostly the one asked for.
    for (std::size_t i = fonts.size(); i-- > 0;)
        if (fonts[i].ptr_eq(f)) return static_cast<std::uint16_t>(i);
    if (fonts.size() > 65535) morla_utils::panic("a run of more than 65,536 fonts");
    fonts.push_back(f);
    return static_cast<std::uint16_t>(fonts.size() - 1);
}

}  // namespace

std::uint16_t GlyphBlock::font_index(const Font& f) { return font_index_in(fonts, f); }

void GlyphBlock::append(const GlyphBlock& from, std::size_t first, std::size_t last) {
    if (&from == this) morla_utils::panic("a glyph block appended to itself");
    const std::size_t at = glyphs.size();
    glyphs.insert(glyphs.end(), from.glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                  from.glyphs.begin() + static_cast<std::ptrdiff_t>(last));
    // Renamed only where this block lists the other's fonts otherwise.
    const std::size_t n = from.fonts.size();
    std::array<std::uint16_t, 8> few;
    std::vector<std::uint16_t> many(n > few.size() ? n : 0);
    std::uint16_t* renamed = n > few.size() ? many.data() : few.data();
    bool same = true;
    for (std::size_t i = 0; i < from.fonts.size(); ++i) {
        renamed[i] = font_index(from.fonts[i]);
        same = same && renamed[i] == i;
    }
    if (same) return;
    for (std::size_t i = at; i < glyphs.size(); ++i) glyphs[i].font_index = renamed[glyphs[i].font_index];
}

namespace {

// Adds a glyph to running sums; whether none of its parts is negative.
bool add_glyph(GlyphSums& acc, const ShapedGlyph& g) noexcept {
    const double sz = g.size.to_raw();
    const double w = g.width_raw();
    const double stretch =
        finite_or_zero((g.adjustability.stretch_left + g.adjustability.stretch_right) * sz);
    const double shrink = finite_or_zero((g.adjustability.shrink_left + g.adjustability.shrink_right) * sz);
    acc.width += w;
    acc.stretch += stretch;
    acc.shrink += shrink;
    acc.justifiables += g.is_justifiable;
    return (w >= 0) & (stretch >= 0) & (shrink >= 0);
}

// The prefix sums; whether no glyph has a negative part.
bool build_prefix(const std::vector<ShapedGlyph>& glyphs, std::vector<GlyphSums>& prefix) {
    // Appended, not zeroed first: a long paragraph's sums are written once.
    prefix.clear();
    prefix.reserve(glyphs.size() + 1);
    GlyphSums acc;
    prefix.push_back(acc);
    bool nonnegative = true;
    for (const ShapedGlyph& g : glyphs) {
        nonnegative &= add_glyph(acc, g);
        prefix.push_back(acc);
    }
    return nonnegative;
}

}  // namespace

namespace {

// The sums of a block without prefix sums: of all its glyphs summed
// directly, or of a window once the prefix sums are made.
__attribute__((noinline)) GlyphSums sum_without_prefix(const GlyphBlock& block, std::size_t a,
                                                       std::size_t b) {
    // The whole block, summed in the order of the prefix sums: the same
    // bits as their last entry less the first (a zero).
    if (a == 0 && b == block.glyphs.size()) {
        if (!block.whole_valid) {
            GlyphSums acc;
            for (const ShapedGlyph& g : block.glyphs) add_glyph(acc, g);
            block.whole = acc;
            block.whole_valid = true;
        }
        const GlyphSums& w = block.whole;
        return {nan_to_zero(w.width - 0.0), nan_to_zero(w.stretch - 0.0), nan_to_zero(w.shrink - 0.0),
                w.justifiables};
    }
    block.prefix_sums();
    return block.sum(a, b);
}

// By byte from the first glyph's start, the first glyph that starts at or
// after it (the glyphs' count past the last).
__attribute__((noinline)) void build_starts(const GlyphBlock& block) {
    const std::vector<ShapedGlyph>& glyphs = block.glyphs;
    block.starts_base = glyphs.front().range_start;
    const std::size_t last = std::max(glyphs.back().range_start, glyphs.back().range_end);
    block.starts.assign(last - block.starts_base + 2, static_cast<std::uint32_t>(glyphs.size()));
    std::size_t b = block.starts_base;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (; b <= glyphs[i].range_start && b - block.starts_base < block.starts.size(); ++b)
            block.starts[b - block.starts_base] = static_cast<std::uint32_t>(i);
    block.starts_valid = true;
}

}  // namespace

// The usual ways through `sum` and `lower_bound` (prefix sums and the
// starts made: lines measured by the thousand ask for them) are kept short;
// the first call of each goes through the code that makes them.
GlyphSums GlyphBlock::sum(std::size_t a, std::size_t b) const {
    if (!prefix_valid) return sum_without_prefix(*this, a, b);
    const GlyphSums& x = prefix[a];
    const GlyphSums& y = prefix[b];
    return {nan_to_zero(y.width - x.width), nan_to_zero(y.stretch - x.stretch),
            nan_to_zero(y.shrink - x.shrink), y.justifiables - x.justifiables};
}

const std::vector<GlyphSums>& GlyphBlock::prefix_sums() const {
    if (!prefix_valid) {
        prefix_nonnegative = build_prefix(glyphs, prefix);
        prefix_valid = true;
    }
    return prefix;
}

std::size_t GlyphBlock::lower_bound(std::size_t offset) const {
    if (!starts_valid) {
        if (glyphs.empty()) return 0;
        build_starts(*this);
    }
    if (offset <= starts_base) return 0;
    if (offset - starts_base >= starts.size()) return glyphs.size();
    return starts[offset - starts_base];
}

bool GlyphBlock::clusters_follow(std::size_t end) const {
    const std::size_t n = glyphs.size();
    if (n == 0 || glyphs.front().range_start != 0 || glyphs.back().range_end != end) return false;
    // Checked and written in one pass: a glyph's start is its own, the
    // rest of its cluster the next glyph's. A table left half written when
    // they do not follow is not valid, and made anew when it is needed.
    const bool made = starts_valid;
    if (!made) starts.resize(end + 2);
    std::uint32_t* const s = starts.data();
    const ShapedGlyph* const g = glyphs.data();
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t start = g[k].range_start, stop = g[k].range_end;
        if (start != at || stop <= at) return false;
        if (!made) {
            s[at] = static_cast<std::uint32_t>(k);
            for (std::size_t b = at + 1; b < stop; ++b) s[b] = static_cast<std::uint32_t>(k + 1);
        }
        at = stop;
    }
    if (!made) {
        s[end] = s[end + 1] = static_cast<std::uint32_t>(n);
        starts_base = 0;
        starts_valid = true;
    }
    return true;
}

GlyphSums ShapedText::sums() const {
    if (!block || kept_len() == 0) return {};
    return block->sum(begin + kept_begin, begin + kept_end);
}

namespace {

// ---- shape plans -------------------------------------------------------------------

// Where runs shaped with a plan may be cut into pieces, decided once the
// plan has shaped enough runs, or enough text, for pieces to recur: a page
// of a few short paragraphs is shaped whole sooner than the decision is
// made (it reads the font's layout tables), while the words of a long text
// are cached from its first paragraph on, and its reshapes at line ends
// come from them.
class PlanCuts {
public:
    PlanCuts(hb_shape_plan_t* plan, hb_face_t* face, bool fractions_enabled) noexcept
        : plan_(plan), face_(face), fractions_enabled_(fractions_enabled) {}
    // The characters at which a run of `bytes` may be cut (`slash`: the run
    // has a fraction slash), or none yet.
    const words::CutChars* chars(bool slash, std::size_t bytes) {
        constexpr unsigned kRunsBeforeCuts = 32;
        constexpr std::size_t kBytesBeforeCuts = 768;
        if (runs_.load(std::memory_order_relaxed) < kRunsBeforeCuts &&
            shaped_.load(std::memory_order_relaxed) < kBytesBeforeCuts) {
            runs_.fetch_add(1, std::memory_order_relaxed);
            if (shaped_.fetch_add(bytes, std::memory_order_relaxed) + bytes < kBytesBeforeCuts)
                return nullptr;
        }
        Decision& d = slash || fractions_enabled_ ? with_fractions_ : plain_;
        // Made once: later runs see it made without the once flag's call.
        if (!d.made.load(std::memory_order_acquire)) {
            std::call_once(d.once, [&] {
                d.chars = words::plan_cut_chars(plan_, face_, slash || fractions_enabled_);
                d.made.store(true, std::memory_order_release);
            });
        }
        return &d.chars;
    }

private:
    struct Decision {
        std::once_flag once;
        std::atomic<bool> made{false};
        words::CutChars chars;
    };
    hb_shape_plan_t* plan_;
    hb_face_t* face_;
    bool fractions_enabled_;
    std::atomic<unsigned> runs_{0};
    std::atomic<std::size_t> shaped_{0};
    Decision plain_, with_fractions_;
};

// A plan, its key, and where runs shaped with it may be cut.
struct PlanChoice {
    hb_shape_plan_t* plan = nullptr;
    morla_utils::Hash128 key;
    PlanCuts* cuts = nullptr;
};

// Plans by face object and shaping properties. A plan refers to its face
// without holding it, so the cache holds every face it has a plan for.
struct PlanCache {
    std::shared_mutex mutex;
    std::unordered_map<morla_utils::Hash128, PlanChoice, Hash128Hasher> plans;
    std::vector<std::unique_ptr<PlanCuts>> cuts;
    std::vector<hb_face_t*> faces;
    ~PlanCache() {
        for (auto& [k, v] : plans) hb_shape_plan_destroy(v.plan);
        for (hb_face_t* f : faces) hb_face_destroy(f);
    }
};

PlanCache& plan_cache() {
    static PlanCache cache;
    return cache;
}

PlanChoice shared_shape_plan(const Font& f, hb_direction_t dir, hb_script_t script, hb_language_t lang,
                             const std::vector<hb_feature_t>& features);

// The thread's last plans, by the very font object and the properties:
// runs in a row mostly ask for the same few, and the shared cache's key
// costs a hash of the font.
PlanChoice create_shape_plan(const Font& f, hb_direction_t dir, hb_script_t script, hb_language_t lang,
                             const std::vector<hb_feature_t>& features) {
    struct Recent {
        std::optional<Font> font;
        hb_direction_t dir = HB_DIRECTION_INVALID;
        hb_script_t script = HB_SCRIPT_INVALID;
        hb_language_t lang = nullptr;
        std::vector<hb_feature_t> features;
        PlanChoice choice;
    };
    constexpr std::size_t kRecent = 4;
    thread_local std::array<Recent, kRecent> recent;
    thread_local std::size_t next = 0;
    const auto same_features = [&](const std::vector<hb_feature_t>& o) {
        if (o.size() != features.size()) return false;
        for (std::size_t i = 0; i < o.size(); ++i)
            if (o[i].tag != features[i].tag || o[i].value != features[i].value ||
                o[i].start != features[i].start || o[i].end != features[i].end)
                return false;
        return true;
    };
    for (const Recent& r : recent)
        if (r.choice.plan && r.font->ptr_eq(f) && r.dir == dir && r.script == script && r.lang == lang &&
            same_features(r.features))
            return r.choice;
    const PlanChoice choice = shared_shape_plan(f, dir, script, lang, features);
    Recent& slot = recent[next];
    next = (next + 1) % kRecent;
    slot = Recent{f, dir, script, lang, features, choice};
    return choice;
}

PlanChoice shared_shape_plan(const Font& f, hb_direction_t dir, hb_script_t script, hb_language_t lang,
                             const std::vector<hb_feature_t>& features) {
    hb_font_t* hf = f.shaping_face();
    hb_face_t* face = hb_font_get_face(hf);
    // The plan's key, which the shaped words' memo keys take in: the font by
    // its hash and the language by its tag, as addresses differ between runs.
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        f.hash_into(h);
        h.write_u32(static_cast<std::uint32_t>(dir));
        h.write_u32(static_cast<std::uint32_t>(script));
        const char* tag = lang ? hb_language_to_string(lang) : nullptr;
        h.write_str(tag ? std::string_view(tag) : std::string_view());
        h.write_usize(features.size());
        for (const hb_feature_t& ft : features) {
            h.write_u32(ft.tag);
            h.write_u32(ft.value);
            h.write_u32(ft.start);
            h.write_u32(ft.end);
        }
    });
    // A plan serves only the face it was made for, and equal fonts loaded
    // twice have faces of their own: the look-up within the run takes the
    // face's address too.
    const morla_utils::Hash128 slot = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(key);
        h.write_u64(reinterpret_cast<std::uintptr_t>(face));
    });
    PlanCache& cache = plan_cache();
    {
        std::shared_lock lock(cache.mutex);
        auto it = cache.plans.find(slot);
        if (it != cache.plans.end()) return it->second;
    }
    // Made under the lock, after a second look: threads that missed at once
    // each made the plan, and HarfBuzz the face's tables for it, to keep one.
    std::unique_lock lock(cache.mutex);
    if (auto it = cache.plans.find(slot); it != cache.plans.end()) return it->second;
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = dir;
    props.script = script;
    props.language = lang;
    unsigned int ncoords = 0;
    const int* coords = hb_font_get_var_coords_normalized(hf, &ncoords);
    PlanChoice choice;
    choice.key = key;
    choice.plan = hb_shape_plan_create2(face, &props, features.data(), static_cast<unsigned>(features.size()),
                                        coords, ncoords, nullptr);
    bool fractions = false;
    for (const hb_feature_t& ft : features)
        fractions = fractions || (ft.value != 0 && (ft.tag == HB_TAG('f', 'r', 'a', 'c') ||
                                                    ft.tag == HB_TAG('n', 'u', 'm', 'r') ||
                                                    ft.tag == HB_TAG('d', 'n', 'o', 'm')));
    auto it = cache.plans.emplace(slot, choice).first;
    cache.faces.push_back(hb_face_reference(face));
    it->second.cuts = cache.cuts.emplace_back(std::make_unique<PlanCuts>(choice.plan, face, fractions)).get();
    return it->second;
}

// ---- the context -------------------------------------------------------------------

// What shaping reads of a run's styles: properties of text, paragraphs
// and equations only (the families, which borrow the chain's lists, are
// read for each run).
struct RunStyle {
    Abs size;
    FontVariant variant;
    std::optional<ShiftSettings> shift;
    std::vector<hb_feature_t> features;
    font::FontVariations variations;
    bool fallback = true;
    hb_language_t language = nullptr;
    std::optional<hb_script_t> script;
    morla_library::layout::Length tracking;
    morla_library::layout::Rel spacing;
    Limits limits;
};

RunStyle read_run_style(const StyleChain& styles) {
    RunStyle st;
    st.size = text::effective_font_size(styles);
    st.variant = text::font_variant_from_styles(styles);
    if (const ShiftSettings* s = morla_library::foundations::styles::style_chain_get<ShiftSettings>(
            styles, morla_library::foundations::content::element_of<TextElem>(), TextElem::kShift))
        st.shift = *s;
    for (const text::ShapingFeature& f : text::font_features_from_styles(styles))
        st.features.push_back(hb_feature_t{f.tag, f.value, f.start, f.end});
    st.variations = font_variations_of(styles);
    st.fallback = el::get_from_styles<TextElem, TextElem::kFallback>(styles);
    st.language = text::shaping_language_from_styles(styles);
    const auto script = el::get_from_styles<TextElem, TextElem::kScript>(styles);
    if (!script.is_auto() && script.get().len == 4) {
        const auto& code = script.get().code;
        st.script = hb_script_from_iso15924_tag(HB_TAG(code[0], code[1], code[2], code[3]));
    }
    st.tracking = el::get_from_styles<TextElem, TextElem::kTracking>(styles);
    st.spacing = el::get_from_styles<TextElem, TextElem::kSpacing>(styles);
    st.limits = justification_limits_from_styles(styles);
    return st;
}

// The properties shaping reads, by their hash.
std::shared_ptr<const RunStyle> run_style(const StyleChain& styles, const morla_utils::Hash128& properties) {
    return recent_by_hash<RunStyle>(properties,
                                    [&] { return std::make_shared<const RunStyle>(read_run_style(styles)); });
}

// The elements whose properties shaping reads.
const std::array<const morla_library::foundations::content::ElementRecord*, 3>& shaping_elements() {
    static const std::array<const morla_library::foundations::content::ElementRecord*, 3> elems{
        &morla_library::foundations::content::element_of<TextElem>(),
        &morla_library::foundations::content::element_of<morla_library::model::par::ParElem>(),
        &morla_library::foundations::content::element_of<morla_library::math::equation::EquationElem>()};
    return elems;
}

// Glyphs never depend on a highlighted piece's source offset (only a
// line's spans do): the glyph key leaves it out, so the pieces of one long
// line share their glyphs and their run style.
void feed_shaping_link(ShapingKeysState& st, const StyleChain& link) {
    const auto& e = shaping_elements();
    for (std::size_t i = link.len; i-- > 0;) {
        const auto& entry = link.entries[i];
        if (!entry.key_elem || std::find(e.begin(), e.end(), entry.key_elem) == e.end()) continue;
        const morla_utils::Hash128 eh = morla_library::foundations::styles::style_entry_hash(entry);
        st.all.write_hash(eh);
        ++st.n;
        if (entry.key_elem == e[0] && entry.key_field == TextElem::kSourceOffset) continue;
        st.glyphs.write_hash(eh);
        ++st.m;
    }
}

ShapingKeys finish_shaping_keys(ShapingKeysState st) {
    st.all.write_usize(st.n);
    st.glyphs.write_usize(st.m);
    return ShapingKeys{st.all.finish128(), st.glyphs.finish128()};
}

// The hashes of what shaping reads of a chain, its links oldest first.
ShapingKeys read_shaping_properties_hash(const StyleChain& styles) {
    std::array<const StyleChain*, 64> near;
    std::vector<const StyleChain*> far;
    std::size_t depth = 0;
    for (const StyleChain* link = &styles; link; link = link->parent) {
        if (depth < near.size())
            near[depth] = link;
        else
            far.push_back(link);
        ++depth;
    }
    ShapingKeysState st;
    for (std::size_t i = far.size(); i-- > 0;) feed_shaping_link(st, *far[i]);
    for (std::size_t i = std::min(depth, near.size()); i-- > 0;) feed_shaping_link(st, *near[i]);
    return finish_shaping_keys(st);
}

// Whether a link holds a property that shaping reads.
bool holds_shaping_property(const StyleChain& link) { return holds_property_of(link, shaping_elements()); }

// The same, kept by the digest of the link that stands for what shaping
// reads (`read_by_reading_link`): the runs of like paragraphs share their
// chain's content, and walking a long chain's properties costs more than
// a digest.
ShapingKeys shaping_properties_hash(const StyleChain& styles) {
    return read_by_reading_link<ShapingKeys>(
        styles, [](const StyleChain& link) { return holds_shaping_property(link); },
        [](const StyleChain& at) { return read_shaping_properties_hash(at); });
}

struct ShapingContext {
    ShapingContext(Engine& e, const RunStyle& st)
        : engine(e),
          size(st.size),
          style(st),
          variant(st.variant),
          features(&st.features),
          variations(st.variations),
          fallback(st.fallback),
          shift(st.shift),
          language(st.language),
          script(st.script) {}
    Engine& engine;
    Abs size;
    std::vector<ShapedGlyph> glyphs;
    // The fonts the glyphs name by index.
    GlyphFonts fonts;
    std::vector<Font> used;
    const RunStyle& style;
    FontVariant variant;
    const std::vector<hb_feature_t>* features;
    const font::FontVariations& variations;
    bool fallback = true;
    Dir dir = Dir::Ltr;
    std::optional<ShiftSettings> shift;
    hb_language_t language = nullptr;
    std::optional<hb_script_t> script;
};

bool all_ignorable(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decode_at(text, i);
        i += utf8_len(c);
        if (c == U'\t' || c == U'\n') continue;
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
        return false;
    }
    return true;
}

// More marks on one character than any script stacks (text defaced with
// piles of them): the shaper's work on a cluster grows with the square of
// its marks, so a longer run of them is shaped in parts of this many. A
// part's text, its letter and marks of up to four bytes in UTF-16, then
// fits the 512 bytes that PDF lets a glyph's text take.
constexpr std::size_t kMarkRun = 127;

// The byte offsets at which `text` is cut so that no part holds more than
// kMarkRun marks in a row; none for text without such a run. Marks lie
// outside ASCII, so only long runs of non-ASCII bytes are looked into.
void mark_run_cuts(std::string_view text, std::vector<std::size_t>& cuts) {
    const std::size_t n = text.size();
    if (n <= 2 * kMarkRun) return;
    for (std::size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            // ASCII eight bytes at a time.
            std::uint64_t w;
            while (i + 8 <= n && (std::memcpy(&w, text.data() + i, 8), (w & 0x8080808080808080ull) == 0))
                i += 8;
            while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
        if (end - i > 2 * kMarkRun) {
            std::size_t marks = 0;
            for (std::size_t at = i; at < end;) {
                // U+4000 to U+9FFF, Han mostly, the long runs of most text
                // outside ASCII, hold no marks: not decoded.
                const auto lead = static_cast<unsigned char>(text[at]);
                if (lead >= 0xE4 && lead <= 0xE9) {
                    marks = 0;
                    at += 3;
                    continue;
                }
                const char32_t c = decode_at(text, at);
                const int gcb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
                if (gcb == U_GCB_EXTEND || gcb == U_GCB_SPACING_MARK) {
                    if (marks == kMarkRun) {
                        cuts.push_back(at);
                        marks = 0;
                    }
                    ++marks;
                } else {
                    marks = 0;
                }
                at += utf8_len(c);
            }
        }
        i = end;
    }
}

std::optional<Font> family_font(ShapingContext& ctx, const font::FontFamily& family) {
    return inline_layout::family_font(ctx.engine, family, ctx.variant, ctx.size, ctx.variations);
}

bool glyph_in_feature(hb_face_t* face, hb_tag_t feature, hb_codepoint_t glyph) {
    unsigned int index = 0;
    if (!hb_ot_layout_language_find_feature(face, HB_OT_TAG_GSUB, 0, HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX,
                                            feature, &index)) {
        // Not under the default script: search the feature list.
        const unsigned int count =
            hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
        std::vector<hb_tag_t> tags(count);
        unsigned int n = count;
        hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, &n, tags.data());
        bool found = false;
        for (unsigned int i = 0; i < n; ++i) {
            if (tags[i] == feature) {
                index = i;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    unsigned int lookups[64];
    unsigned int nl = 64;
    hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, index, 0, &nl, lookups);
    if (nl == 0) return false;
    hb_set_t* set = hb_set_create();
    bool covered = false;
    for (unsigned int i = 0; i < nl && !covered; ++i) {
        hb_set_clear(set);
        hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, lookups[i], nullptr, set, nullptr, nullptr);
        covered = hb_set_has(set, glyph);
    }
    hb_set_destroy(set);
    return covered;
}

bool feature_covers(const Font& f, hb_tag_t feature, std::string_view text) {
    hb_font_t* hf = f.shaping_face();
    hb_face_t* face = hb_font_get_face(hf);
    if (!hb_ot_layout_has_substitution(face)) return false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decode_at(text, i);
        i += utf8_len(c);
        hb_codepoint_t g = 0;
        if (!hb_font_get_nominal_glyph(hf, c, &g)) return false;
        if (!glyph_in_feature(face, feature, g)) return false;
    }
    return true;
}

}  // namespace

text::font::ScriptMetrics script_metrics_or_default(const Font* f, ShiftKind kind) {
    if (f) {
        const auto& m = f->metrics();
        const auto& s = kind == ShiftKind::Sub ? m.subscript : m.superscript;
        if (s) return *s;
    }
    using morla_library::layout::Em;
    return kind == ShiftKind::Sub ? text::font::ScriptMetrics{Em(0.6), Em(0.6), Em(0), Em(-0.2)}
                                  : text::font::ScriptMetrics{Em(0.6), Em(0.6), Em(0), Em(0.5)};
}

namespace {

// Glyphs of scratch a thread keeps between texts; a longer text's room
// goes once it is shaped, so that one long paragraph does not leave each
// thread holding its size.
constexpr std::size_t kKeptScratch = std::size_t{1} << 16;

hb_buffer_t* thread_buffer() {
    thread_local struct Holder {
        hb_buffer_t* b = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(b); }
    } holder;
    // HarfBuzz keeps a buffer's room: the one a long text grew is let go.
    // One made when memory had run out is the library's inert buffer, which
    // never holds text: it is made again.
    if (hb_buffer_get_length(holder.b) > kKeptScratch || holder.b == hb_buffer_get_empty()) {
        hb_buffer_destroy(holder.b);
        holder.b = hb_buffer_create();
    }
    hb_buffer_clear_contents(holder.b);
    return holder.b;
}

void push_tofu_glyph(ShapingContext& ctx, std::size_t base, std::string_view text, std::size_t o, char32_t c,
                     const Font& f, double adv);

// The text into the buffer, with the properties when given.
void fill_buffer(hb_buffer_t* buf, std::string_view text, const hb_segment_properties_t* props) {
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    if (props) hb_buffer_set_segment_properties(buf, props);
    hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
}

// The properties HarfBuzz would guess for the buffer of an ASCII text
// under the context's settings: the script of its first letter (Latin) or
// none, the default language when the context has none.
std::optional<hb_segment_properties_t> ascii_properties(const ShapingContext& ctx, std::string_view text) {
    bool letter = false;
    std::size_t i = 0;
    for (; i < text.size() && !letter; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) return std::nullopt;
        letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    }
    // Past the first letter only ASCII is asked about: eight bytes at a time.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if (w & 0x8080808080808080ull) return std::nullopt;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return std::nullopt;
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = ctx.dir == Dir::Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    props.script = ctx.script ? *ctx.script : HB_SCRIPT_INVALID;
    if (props.script == HB_SCRIPT_INVALID && letter) props.script = HB_SCRIPT_LATIN;
    props.language = ctx.language ? ctx.language : hb_language_get_default();
    return props;
}

void shape_tofus(ShapingContext& ctx, std::size_t base, std::string_view text, const Font& f) {
    const double upem = f.units_per_em();
    const double adv = nan_to_zero(f.glyph_advance(0) / upem);
    std::vector<std::pair<std::size_t, char32_t>> chars;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decode_at(text, i);
        chars.emplace_back(i, c);
        i += utf8_len(c);
    }
    if (ctx.dir == Dir::Rtl) {
        for (auto it = chars.rbegin(); it != chars.rend(); ++it)
            push_tofu_glyph(ctx, base, text, it->first, it->second, f, adv);
    } else {
        for (auto& [o, c] : chars) push_tofu_glyph(ctx, base, text, o, c, f, adv);
    }
}

void push_tofu_glyph(ShapingContext& ctx, std::size_t base, std::string_view, std::size_t o, char32_t c,
                     const Font& f, double adv) {
    ShapedGlyph g;
    g.font_index = font_index_in(ctx.fonts, f);
    g.glyph_id = 0;
    g.x_advance = adv;
    g.size = ctx.size;
    g.range_start = base + o;
    g.range_end = base + o + utf8_len(c);
    g.safe_to_break = true;
    g.c = c;
    g.script = char_script(c);
    g.is_justifiable = glyph_is_justifiable(c, g.script, adv, 0);
    ctx.glyphs.push_back(std::move(g));
}

// The thread's glyph storage for one level of fallback shaping.
class GlyphScratch {
public:
    GlyphScratch() {
        if (depth_ == levels_.size()) levels_.push_back(std::make_unique<Level>());
        level_ = levels_[depth_++].get();
        level_->infos.clear();
        level_->positions.clear();
    }
    ~GlyphScratch() {
        if (level_->infos.capacity() > kKeptScratch) {
            level_->infos = {};
            level_->positions = {};
        }
        --depth_;
    }
    GlyphScratch(const GlyphScratch&) = delete;
    GlyphScratch& operator=(const GlyphScratch&) = delete;
    struct Level {
        std::vector<hb_glyph_info_t> infos;
        std::vector<hb_glyph_position_t> positions;
    };
    Level* operator->() const noexcept { return level_; }

private:
    static thread_local std::vector<std::unique_ptr<Level>> levels_;
    static thread_local std::size_t depth_;
    Level* level_;
};
thread_local std::vector<std::unique_ptr<GlyphScratch::Level>> GlyphScratch::levels_;
thread_local std::size_t GlyphScratch::depth_ = 0;

// Set while a short text is shaped for the memo that keeps it whole: its
// words go to the word cache only once they recur, as the cache held every
// chunk of a block of base64 a second time (a word a few digits apart,
// 180 MB for 4 MB).
thread_local bool t_shaping_kept_whole = false;

// Whether words of a run may be shaped apart under these properties: left
// to right in a script that HarfBuzz shapes without script-specific
// machinery, with features that apply to the whole run.
bool words_apart(const hb_segment_properties_t& props, const std::vector<hb_feature_t>& features) {
    if (props.direction != HB_DIRECTION_LTR) return false;
    switch (props.script) {
        case HB_SCRIPT_LATIN:
        case HB_SCRIPT_GREEK:
        case HB_SCRIPT_CYRILLIC:
        case HB_SCRIPT_COMMON:
        case HB_SCRIPT_INVALID:
            break;
        default:
            return false;
    }
    for (const hb_feature_t& f : features)
        if (f.start != HB_FEATURE_GLOBAL_START || f.end != HB_FEATURE_GLOBAL_END) return false;
    return true;
}

// Whether text may hold an emoji: every emoji sequence has a character at or
// above U+2000, which UTF-8 writes with a lead byte of 0xE2 or more.
bool may_hold_emoji(std::string_view text) noexcept {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0xE2) return true;
    return false;
}

// The font that turned text away for its presentation (a text face for an
// emoji, a colour face for text): it sets the text when no other font takes
// it, as it would have without that rule.
struct KeptFont {
    const Font* font = nullptr;
    const font::Covers* covers = nullptr;
};

// The glyphs of a font's shaping of a segment as the paragraph keeps them.
struct TakenGlyphs {
    std::size_t base;
    std::string_view text;
    const hb_glyph_info_t* infos;
    const hb_glyph_position_t* pos;
    unsigned int n;
    bool forward;
    std::uint16_t font_index;
    double upem;
    // What every glyph shares: its size, and what an offset of no units
    // comes to (most glyphs have both offsets so).
    Abs size;
    double off_x, off_y;
    double no_units = nan_to_zero(0.0 / upem);

    double em(hb_position_t units) const noexcept {
        return units == 0 ? no_units : nan_to_zero(units / upem);
    }
    // Glyph `i` into `g`, its adjustability left as it is. (Inlined in the
    // passes over the glyphs: left out, it costs a call a glyph.)
    [[gnu::always_inline]] void fill(ShapedGlyph& g, unsigned int i) const noexcept {
        const std::size_t cluster = infos[i].cluster;
        std::size_t end = text.size();
        if (forward && i + 1 < n && infos[i + 1].cluster != cluster) {
            // Mostly the next glyph's cluster.
            end = infos[i + 1].cluster;
        } else if (forward) {
            for (unsigned int k = i + 1; k < n; ++k)
                if (infos[k].cluster != cluster) {
                    end = infos[k].cluster;
                    break;
                }
        } else {
            for (unsigned int k = i; k-- > 0;)
                if (infos[k].cluster != cluster) {
                    end = infos[k].cluster;
                    break;
                }
        }
        g.font_index = font_index;
        g.glyph_id = static_cast<std::uint16_t>(infos[i].codepoint);
        g.x_advance = nan_to_zero(pos[i].x_advance / upem);
        g.x_offset = em(pos[i].x_offset) + off_x;
        g.y_offset = em(pos[i].y_offset) + off_y;
        g.size = size;
        g.safe_to_break = !(hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
        g.range_start = base + cluster;
        g.range_end = base + end;
        g.c = decode_at(text, cluster);
        g.script = char_script(g.c);
        // Of ASCII (Latin or common script) only the space.
        g.is_justifiable = g.c < 0x80 ? g.c == U' ' : glyph_is_justifiable(g.c, g.script, g.x_advance, 0);
    }
    // Every glyph, when the font takes them all: each filled in one glyph
    // and copied, not made empty first and then filled.
    void push_all(std::vector<ShapedGlyph>& out) const {
        ShapedGlyph g;
        for (unsigned int i = 0; i < n; ++i) {
            fill(g, i);
            out.push_back(g);
        }
    }
};

void shape_segment(ShapingContext& ctx, std::size_t base, std::string_view text,
                   const text::FontFamilies& families, std::size_t fi, KeptFont kept = {}) {
    if (all_ignorable(text)) return;
    std::size_t pushed_fonts = 0;
    for (;;) {
        std::optional<Font> chosen;
        const font::Covers* covers = nullptr;
        for (; fi < families.size(); ++fi) {
            const font::FontFamily& family = families[fi];
            std::optional<Font> f = family_font(ctx, family);
            if (!f) continue;
            bool seen = false;
            for (const Font& u : ctx.used) seen = seen || u == *f;
            if (seen) continue;
            chosen = std::move(f);
            covers = family.covers ? &*family.covers : nullptr;
            ++fi;
            break;
        }
        if (!chosen && ctx.fallback) {
            const font::FontBook& book = font::tracked_book(ctx.engine.world);
            const font::FontInfo* like = ctx.used.empty() ? nullptr : &ctx.used.front().info();
            if (auto index = font::font_book_select_fallback(book, like, ctx.variant, text)) {
                if (auto data = font::tracked_font(ctx.engine.world, *index)) {
                    Font f = font::font_with_variations(*data, ctx.variant, ctx.size, ctx.variations);
                    bool seen = false;
                    for (const Font& u : ctx.used) seen = seen || u == f;
                    if (!seen) chosen = std::move(f);
                }
            }
        }
        const bool keeping = !chosen && kept.font;
        if (keeping) {
            chosen = *kept.font;
            covers = kept.covers;
        }
        if (!chosen) {
            if (!ctx.used.empty()) shape_tofus(ctx, base, text, ctx.used.front());
            break;
        }
        const Font font = *chosen;
        const std::uint16_t font_index = font_index_in(ctx.fonts, font);
        const bool pushed = covers == nullptr;
        if (pushed) {
            ctx.used.push_back(font);
            ++pushed_fonts;
        }

        // Sub- and superscripts.
        double size_factor = 1;
        double off_x = 0, off_y = 0;
        bool feature_added = false;
        std::vector<hb_feature_t> with_shift;
        if (ctx.shift) {
            const hb_tag_t tag =
                ctx.shift->kind == ShiftKind::Super ? HB_TAG('s', 'u', 'p', 's') : HB_TAG('s', 'u', 'b', 's');
            if (ctx.shift->typographic && feature_covers(font, tag, text)) {
                with_shift = *ctx.features;
                with_shift.push_back(hb_feature_t{tag, 1, 0, 0xFFFFFFFFu});
                feature_added = true;
            } else {
                const text::font::ScriptMetrics m = script_metrics_or_default(&font, ctx.shift->kind);
                size_factor = ctx.shift->size.is_auto() ? m.height.get() : ctx.shift->size.get();
                off_x = m.horizontal_offset.get();
                off_y = ctx.shift->shift.is_auto() ? m.vertical_offset.get() : ctx.shift->shift.get();
            }
        }

        const std::vector<hb_feature_t>& features = feature_added ? with_shift : *ctx.features;
        hb_buffer_t* buf = thread_buffer();
        hb_segment_properties_t props;
        // ASCII text's properties are known without the buffer (its letters
        // are Latin, the rest common), which runs shaped by words then never
        // fill.
        const std::optional<hb_segment_properties_t> known = ascii_properties(ctx, text);
        if (known) {
            props = *known;
        } else {
            fill_buffer(buf, text, nullptr);
            hb_buffer_set_language(buf, ctx.language);
            if (ctx.script) hb_buffer_set_script(buf, *ctx.script);
            hb_buffer_set_direction(buf, ctx.dir == Dir::Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buf);
            hb_buffer_get_segment_properties(buf, &props);
        }
        const PlanChoice plan =
            create_shape_plan(font, props.direction, props.script, props.language, features);
        // Glyphs of this level of fallback kept apart from the thread's
        // buffer, in storage the thread reuses.
        const GlyphScratch scratch;
        std::vector<hb_glyph_info_t>& own_infos = scratch->infos;
        std::vector<hb_glyph_position_t>& own_pos = scratch->positions;
        unsigned int n = 0;
        const hb_glyph_info_t* infos = nullptr;
        const hb_glyph_position_t* pos = nullptr;
        thread_local std::vector<std::uint32_t> cuts;
        // U+2044 FRACTION SLASH starts automatic fractions.
        // (ASCII text has none.)
        const words::CutChars* cut_at =
            plan.cuts->chars(!known && text.find("\xE2\x81\x84") != std::string_view::npos, text.size());
        // Whether a glyph is the font's missing one, told by the words.
        bool notdef = false;
        const bool by_words = cut_at && cut_at->any() && words_apart(props, features) &&
                              (words::word_cuts(text, *cut_at, cuts), !cuts.empty()) &&
                              (!t_shaping_kept_whole || words::pieces_recur(plan.key, text, cuts)) &&
                              words::shape_by_words(plan.plan, plan.key, font.shaping_face(), props,
                                                    features.data(), static_cast<unsigned>(features.size()),
                                                    text, cuts, own_infos, own_pos, &notdef);
        if (cuts.capacity() > kKeptScratch) cuts = {};
        if (by_words) {
            n = static_cast<unsigned int>(own_infos.size());
            infos = own_infos.data();
            pos = own_pos.data();
        } else {
            if (known) fill_buffer(buf, text, &props);
            hb_shape_plan_execute(plan.plan, font.shaping_face(), buf, features.data(),
                                  static_cast<unsigned>(features.size()));
            // HarfBuzz answers running out of memory with an empty buffer:
            // the text would vanish as if no font had it.
            if (!hb_buffer_allocation_successful(buf)) throw std::bad_alloc();
            infos = hb_buffer_get_glyph_infos(buf, &n);
            pos = hb_buffer_get_glyph_positions(buf, &n);
        }

        // A character that a face of the other presentation covers goes there:
        // emoji to colour faces, text (spaces and digits included) to text faces.
        const bool color = font.info().flags.color();
        // ASCII text holds no emoji.
        const bool check_presentation = !keeping && (color || (!known && may_hold_emoji(text)));
        // Asked only when it is read: choosing the font asked for it already
        // (here or in the call that kept the font), so a memoised caller's
        // record of the world's answers is the same without the repeat.
        const font::FontBook* book = check_presentation ? &font::tracked_book(ctx.engine.world) : nullptr;
        const auto turned_away = [&](unsigned int i) {
            if (!check_presentation) return false;
            const std::size_t cl = infos[i].cluster;
            const bool emoji = font::emoji_presentation(text.substr(cl));
            return emoji != color && font::font_book_covers(*book, decode_at(text, cl), emoji);
        };

        // The buffer is the thread's and fallback shaping reuses it: when a
        // glyph may need the fallback, the results are copied out first.
        bool may_fall_back = covers != nullptr || check_presentation || notdef;
        if (!by_words)
            for (unsigned int i = 0; i < n && !may_fall_back; ++i) may_fall_back = infos[i].codepoint == 0;
        if (may_fall_back && !by_words) {
            own_infos.assign(infos, infos + n);
            own_pos.assign(pos, pos + n);
            infos = own_infos.data();
            pos = own_pos.data();
        }
        const bool forward = props.direction != HB_DIRECTION_RTL;
        const double upem = font.units_per_em();

        // Without a coverage rule or a presentation to check, a font takes
        // every glyph it has.
        const bool plain = covers == nullptr && !check_presentation;
        const auto takes = [&](unsigned int i) {
            if (covers) {
                const std::size_t cl = infos[i].cluster;
                const char32_t c = decode_at(text, cl);
                if (!covers_char(*covers, text.substr(cl, utf8_len(c)))) return false;
            }
            return !turned_away(i);
        };
        const TakenGlyphs taken{base,  text, infos, pos, n, forward, font_index, upem, ctx.size * size_factor,
                                off_x, off_y};
        // With nothing to fall back for, the font takes every glyph.
        if (!may_fall_back) {
            taken.push_all(ctx.glyphs);
            break;
        }
        // Asked of every glyph: the plain answer stays where it is asked.
        const auto accepted = [&](unsigned int i) { return infos[i].codepoint != 0 && (plain || takes(i)); };
        // A font that takes none of the text hands all of it to the next
        // family here, in this loop: a call per family would grow the stack
        // with the length of the font list.
        bool any_accepted = false, any_turned_away = false;
        for (unsigned int i = 0; i < n && !any_accepted; ++i) {
            any_accepted = accepted(i);
            any_turned_away = any_turned_away || (infos[i].codepoint != 0 && turned_away(i));
        }
        if (n > 0 && !any_accepted && !any_turned_away) continue;
        for (unsigned int i = 0; i < n; ++i) {
            if (accepted(i)) {
                taken.fill(ctx.glyphs.emplace_back(), i);
            } else {
                const unsigned int k = i;
                while (i + 1 < n && !accepted(i + 1)) ++i;
                bool presentation = false;
                for (unsigned int j = k; j <= i && !presentation; ++j)
                    presentation = infos[j].codepoint != 0 && turned_away(j);
                std::size_t start, end;
                if (forward) {
                    start = infos[k].cluster;
                    end = i + 1 < n ? infos[i + 1].cluster : text.size();
                } else {
                    start = infos[i].cluster;
                    end = k > 0 ? infos[k - 1].cluster : text.size();
                }
                while (!ctx.glyphs.empty() && ctx.glyphs.back().range_start >= base + start &&
                       ctx.glyphs.back().range_start < base + end)
                    ctx.glyphs.pop_back();
                shape_segment(ctx, base + start, text.substr(start, end - start), families, fi,
                              presentation ? KeptFont{&font, covers} : KeptFont{});
            }
        }
        break;
    }
    while (pushed_fonts-- > 0) ctx.used.pop_back();
}

}  // namespace

// ---- tracking, spacing and adjustability -----------------------------------------

namespace {

double em_of(const morla_library::layout::Length& l, Abs font_size, Abs size) {
    const double em = finite_or_zero(l.em.get() * font_size.to_raw());
    return finite_or_zero(nan_to_zero(l.abs.to_raw() + em) / size.to_raw());
}

// What the limits come to at a run's size, the same for all its glyphs.
struct LimitsAt {
    const Limits& limits;
    // A space's share beyond its advance's, in em: kept apart, added in
    // the order the sums are made.
    double space_stretch_abs, space_stretch_em;
    double space_shrink_abs, space_shrink_em;
    double tracking_stretch;  // of the last glyph of a cluster
    double tracking_shrink;
    LimitsAt(const Limits& l, Abs size) : limits(l) {
        const double sz = size.to_raw();
        const auto q = [&](Abs v) { return finite_or_zero(v.to_raw() / sz); };
        const SpacingBound& mn = l.spacing_min;
        const SpacingBound& mx = l.spacing_max;
        space_stretch_abs = q(mx.abs + l.tracking_max.abs);
        space_stretch_em = mx.em + l.tracking_max.em;
        space_shrink_abs = q(mn.abs + l.tracking_min.abs);
        space_shrink_em = mn.em + l.tracking_min.em;
        tracking_stretch = std::max(0.0, nan_to_zero(q(l.tracking_max.abs) + l.tracking_max.em));
        tracking_shrink = nan_to_zero(-(q(l.tracking_min.abs) + l.tracking_min.em));
    }
};

// Inlined in the pass over every glyph (once left out of it, a call a glyph).
[[gnu::always_inline]] inline Adjustability base_adjustability(const ShapedGlyph& g, CjkPunctStyle style,
                                                               const LimitsAt& at, bool last_of_cluster) {
    const double a = g.x_advance;
    Adjustability out;
    if (is_space(g.c)) {
        const SpacingBound& mn = at.limits.spacing_min;
        const SpacingBound& mx = at.limits.spacing_max;
        out.stretch_right =
            std::max(0.0, nan_to_zero((mx.ratio - 1) * a + at.space_stretch_abs + at.space_stretch_em));
        out.shrink_right =
            std::min(nan_to_zero((1 - mn.ratio) * a - at.space_shrink_abs - at.space_shrink_em), 0.75 * a);
        return out;
    }
    if (g.c >= 0xB7) {
        if (is_cjk_left_aligned_punctuation(g.c, a, g.adjustability.stretch_right, style)) {
            out.shrink_right = a / 2;
            return out;
        }
        if (is_cjk_right_aligned_punctuation(g.c, a + g.adjustability.stretch_left)) {
            out.shrink_left = a / 2;
            return out;
        }
        if (is_cjk_center_aligned_punctuation(g.c, style)) {
            out.shrink_left = a / 4;
            out.shrink_right = a / 4;
            return out;
        }
    }
    if (!last_of_cluster) return out;
    out.stretch_right = at.tracking_stretch;
    out.shrink_right = std::min(at.tracking_shrink, 0.75 * a);
    return out;
}

// Tracking and spacing, then what justification may do with each glyph,
// in one pass over the glyphs (each glyph's adjustability reads its own
// advance, which its tracking alone changes), and the adjustment of CJK
// punctuation pairs after it.
// The sums of the glyphs as they end up, when they are known in the pass
// (no pair of CJK punctuation is adjusted after it): summed in the order
// `GlyphBlock::sum` sums them. With `prefix`, the running sums too, as
// `GlyphBlock::prefix_sums` makes them, and whether no glyph has a
// negative part (the prefix left empty where the sums are not known).
// (Made apart with and without the prefix: the check a glyph cost the
// runs that keep none.)
template <bool kPrefix>
std::optional<GlyphSums> track_space_and_adjust_with(ShapingContext& ctx, Lang lang,
                                                     std::optional<Region> region,
                                                     std::vector<GlyphSums>* prefix, bool* nonnegative) {
    // The context's size is the effective font size of its styles.
    const Abs efs = ctx.size;
    const morla_library::layout::Length& tracking_l = ctx.style.tracking;
    const morla_library::layout::Rel& spacing_r = ctx.style.spacing;
    const double tracking = em_of(tracking_l, efs, ctx.size);
    const double r = spacing_r.rel.get();
    const double s = em_of(spacing_r.abs, efs, ctx.size);
    const CjkPunctStyle style = cjk_punct_style(lang, region);
    const LimitsAt at(ctx.style.limits, ctx.size);
    std::vector<ShapedGlyph>& gs = ctx.glyphs;
    ShapedGlyph* const glyphs = gs.data();
    const std::size_t n = gs.size();
    // No character below U+00B7 is CJK punctuation.
    bool maybe_cjk_punctuation = false;
    GlyphSums sums;
    [[maybe_unused]] bool all_nonnegative = true;
    if constexpr (kPrefix) {
        prefix->clear();
        prefix->reserve(n + 1);
        prefix->push_back(sums);
    }
    for (std::size_t i = 0; i < n; ++i) {
        ShapedGlyph& g = glyphs[i];
        if (g.c == 0xA0) {
            const Font& font = ctx.fonts[g.font_index];
            hb_font_t* hf = font.shaping_face();
            hb_codepoint_t nb = 0, sp = 0;
            if (hb_font_get_nominal_glyph(hf, 0xA0, &nb) && hb_font_get_nominal_glyph(hf, 0x20, &sp)) {
                const double a = font.glyph_advance(static_cast<std::uint16_t>(nb));
                const double b = font.glyph_advance(static_cast<std::uint16_t>(sp));
                if (a != 0 && b != 0) g.x_advance = nan_to_zero(g.x_advance - (a - b) / font.units_per_em());
            }
        }
        if (is_space(g.c)) g.x_advance = nan_to_zero(r * g.x_advance + s);
        // The last glyph of a cluster that is not the run's last.
        const bool last = i + 1 == n || glyphs[i + 1].range_start != g.range_start;
        if (last && i + 1 < n) g.x_advance += tracking;
        g.adjustability = base_adjustability(g, style, at, last);
        maybe_cjk_punctuation = maybe_cjk_punctuation || g.c >= 0xB7;
        if constexpr (kPrefix) {
            all_nonnegative &= add_glyph(sums, g);
            prefix->push_back(sums);
        } else {
            add_glyph(sums, g);
        }
    }
    if (!maybe_cjk_punctuation) {
        if constexpr (kPrefix) *nonnegative = all_nonnegative;
        return sums;
    }
    if constexpr (kPrefix) *prefix = {};
    for (std::size_t i = 0; i + 1 < gs.size(); ++i) {
        ShapedGlyph& g = gs[i];
        if (style == CjkPunctStyle::Cns && is_cjk_punctuation(g)) continue;
        ShapedGlyph& n = gs[i + 1];
        if (!is_cjk_punctuation(g) || !is_cjk_punctuation(n)) continue;
        const double delta = g.x_advance / 2;
        if (g.adjustability.shrink_right + n.adjustability.shrink_left < delta) continue;
        const double d = std::min(g.adjustability.shrink_right, delta);
        g.x_advance -= d;
        g.adjustability.shrink_right -= d;
        const double e = delta - d;
        n.x_advance -= e;
        n.x_offset -= e;
        n.adjustability.shrink_left -= e;
    }
    return std::nullopt;
}

std::optional<GlyphSums> track_space_and_adjust(ShapingContext& ctx, Lang lang, std::optional<Region> region,
                                                std::vector<GlyphSums>* prefix = nullptr,
                                                bool* nonnegative = nullptr) {
    if (prefix && nonnegative)
        return track_space_and_adjust_with<true>(ctx, lang, region, prefix, nonnegative);
    return track_space_and_adjust_with<false>(ctx, lang, region, nullptr, nullptr);
}

}  // namespace

namespace {

// The glyphs of `str` shaped at offset 0: what shaping makes of a text and
// its styles, whatever its place in the paragraph; `fonts` the fonts they
// name.
std::vector<ShapedGlyph> shape_glyphs(Engine& engine, std::string_view str, const StyleChain& styles,
                                      const RunStyle& style, Dir dir, Lang lang, std::optional<Region> region,
                                      FontVariant& variant, GlyphFonts& fonts,
                                      std::optional<GlyphSums>* whole = nullptr,
                                      std::vector<GlyphSums>* prefix = nullptr, bool* nonnegative = nullptr) {
    ShapingContext ctx(engine, style);
    ctx.dir = dir;
    if (!str.empty()) {
        ctx.glyphs.reserve(str.size());
        std::vector<std::size_t> cuts;
        mark_run_cuts(str, cuts);
        if (cuts.empty()) {
            shape_segment(ctx, 0, str, text::text_fallback_from_styles(styles), 0);
        } else {
            // The parts in logical order, right to left reversed: glyphs are
            // kept leftmost first.
            const text::FontFamilies families = text::text_fallback_from_styles(styles);
            cuts.insert(cuts.begin(), 0);
            cuts.push_back(str.size());
            const std::size_t parts = cuts.size() - 1;
            for (std::size_t k = 0; k < parts; ++k) {
                const std::size_t p = dir == Dir::Rtl ? parts - 1 - k : k;
                shape_segment(ctx, cuts[p], str.substr(cuts[p], cuts[p + 1] - cuts[p]), families, 0);
            }
        }
    }
    const std::optional<GlyphSums> sums = track_space_and_adjust(ctx, lang, region, prefix, nonnegative);
    if (whole) *whole = sums;
    variant = ctx.variant;
    fonts = std::move(ctx.fonts);
    return std::move(ctx.glyphs);
}

// What most glyphs of a short text share: offsets, size, adjustability
// and script (a text has a few: its letters', its spaces').
struct GlyphLook {
    double x_offset = 0;
    double y_offset = 0;
    Abs size;
    Adjustability adjustability;
    std::int16_t script = 0;

    // By the bits, so that a look stands for exactly its glyphs' values.
    bool same(const GlyphLook& o) const noexcept {
        const auto b = [](double v) { return std::bit_cast<std::uint64_t>(v); };
        return b(x_offset) == b(o.x_offset) && b(y_offset) == b(o.y_offset) &&
               b(size.to_raw()) == b(o.size.to_raw()) &&
               b(adjustability.stretch_left) == b(o.adjustability.stretch_left) &&
               b(adjustability.stretch_right) == b(o.adjustability.stretch_right) &&
               b(adjustability.shrink_left) == b(o.adjustability.shrink_left) &&
               b(adjustability.shrink_right) == b(o.adjustability.shrink_right) && script == o.script;
    }
};

// One glyph of a remembered text: its cluster in bytes of the text, its
// font and look by index; its character is the text's at the cluster.
struct PackedGlyph {
    double x_advance;
    std::uint16_t glyph_id;
    std::uint8_t range_start;
    std::uint8_t range_end;
    std::uint8_t font;
    std::uint8_t look;
    std::uint8_t flags;
};
constexpr std::uint8_t kSafeToBreak = 1, kJustifiable = 2;

// The looks of a remembered text, shared with the texts before it that
// have the same (a table's numbers all have one, its words two).
struct LookSet final : morla_utils::RefCounted {
    std::vector<GlyphLook> looks;
};

// The same set as a recent text's, or a new one.
morla_utils::Arc<LookSet> shared_looks(std::span<const GlyphLook> looks) {
    constexpr std::size_t kRecent = 4;
    thread_local std::array<morla_utils::Arc<LookSet>, kRecent> recent;
    thread_local std::size_t next = 0;
    const auto same = [&](const LookSet& set) {
        if (set.looks.size() != looks.size()) return false;
        for (std::size_t i = 0; i < looks.size(); ++i)
            if (!set.looks[i].same(looks[i])) return false;
        return true;
    };
    for (const morla_utils::Arc<LookSet>& set : recent)
        if (set && same(*set)) return set;
    auto fresh = morla_utils::make_arc<LookSet>();
    const_cast<LookSet&>(*fresh).looks.assign(looks.begin(), looks.end());
    recent[next] = fresh;
    next = (next + 1) % kRecent;
    return fresh;
}

// A shaped text as remembered: its glyphs at offset 0, packed in one
// buffer with their few fonts, their looks shared with like texts (16
// bytes a glyph, not 104: the texts of a long table's cells are a large
// part of its peak). A text that does not pack keeps its glyphs as they
// are. (Their sums are made again where a paragraph needs them: kept, they
// would add a third to every remembered text.)
class ShapedGlyphs {
public:
    FontVariant variant;

    ShapedGlyphs() = default;
    ShapedGlyphs(const ShapedGlyphs&) = delete;
    ShapedGlyphs& operator=(const ShapedGlyphs&) = delete;
    ~ShapedGlyphs() { std::destroy_n(fonts(), n_fonts_); }

    // The glyphs and the fonts they name.
    void pack(std::string_view str, const std::vector<ShapedGlyph>& glyphs, const GlyphFonts& fonts);
    // The glyphs into an empty block, their ranges moved to `base`.
    void unpack(std::string_view str, std::size_t base, GlyphBlock& out) const;
    // The number of glyphs and their advances summed as a run of them all
    // sums them, without unpacking them.
    std::size_t size() const noexcept { return wide_ ? wide_->glyphs.size() : n_; }
    double width_raw() const noexcept;

private:
    const PackedGlyph* packed() const noexcept {
        return std::launder(reinterpret_cast<const PackedGlyph*>(data_.get()));
    }
    Font* fonts() const noexcept {
        return std::launder(reinterpret_cast<Font*>(data_.get() + n_ * sizeof(PackedGlyph)));
    }

    std::unique_ptr<std::byte[]> data_;
    morla_utils::Arc<LookSet> looks_;
    std::uint16_t n_ = 0;
    std::uint8_t n_fonts_ = 0;
    // Held apart: a text almost never needs it.
    struct Wide {
        std::vector<ShapedGlyph> glyphs;
        GlyphFonts fonts;
    };
    std::unique_ptr<Wide> wide_;
};

void ShapedGlyphs::pack(std::string_view str, const std::vector<ShapedGlyph>& glyphs,
                        const GlyphFonts& glyph_fonts) {
    // A short text has a few dozen glyphs at most; their fonts and looks
    // are gathered here, on the stack, and stored once.
    constexpr std::size_t kMaxGlyphs = 64, kMaxByte = 255;
    std::array<PackedGlyph, kMaxGlyphs> packed;
    // Left unmade until used: most texts have one or two.
    union Looks {
        Looks() noexcept {}
        GlyphLook at[kMaxGlyphs];
    } looks;
    std::array<const Font*, kMaxGlyphs> fonts;
    std::size_t n_looks = 0, n_fonts = 0;
    std::size_t prev_look = 0, prev_font = 0;
    bool fits = glyphs.size() <= kMaxGlyphs;
    for (std::size_t i = 0; fits && i < glyphs.size(); ++i) {
        const ShapedGlyph& g = glyphs[i];
        if (g.range_start > kMaxByte || g.range_end > kMaxByte || g.range_start >= str.size() ||
            decode_at(str, g.range_start) != g.c) {
            fits = false;
            break;
        }
        // Fonts and looks are listed once each: the previous glyph's, which
        // a glyph mostly shares, is the only match when it matches.
        const Font& font = glyph_fonts[g.font_index];
        std::size_t f = prev_font;
        if (f == n_fonts || !fonts[f]->ptr_eq(font)) {
            f = 0;
            while (f < n_fonts && !fonts[f]->ptr_eq(font)) ++f;
            if (f == n_fonts) fonts[n_fonts++] = &font;
        }
        const GlyphLook look{g.x_offset, g.y_offset, g.size, g.adjustability, g.script};
        std::size_t l = prev_look;
        if (l == n_looks || !looks.at[l].same(look)) {
            l = 0;
            while (l < n_looks && !looks.at[l].same(look)) ++l;
            if (l == n_looks) new (&looks.at[n_looks++]) GlyphLook(look);
        }
        prev_font = f;
        prev_look = l;
        PackedGlyph& p = packed[i];
        p.x_advance = g.x_advance;
        p.glyph_id = g.glyph_id;
        p.range_start = static_cast<std::uint8_t>(g.range_start);
        p.range_end = static_cast<std::uint8_t>(g.range_end);
        p.font = static_cast<std::uint8_t>(f);
        p.look = static_cast<std::uint8_t>(l);
        p.flags = static_cast<std::uint8_t>((g.safe_to_break ? kSafeToBreak : 0) |
                                            (g.is_justifiable ? kJustifiable : 0));
    }
    if (!fits) {
        wide_ = std::make_unique<Wide>(Wide{glyphs, glyph_fonts});
        return;
    }
    n_ = static_cast<std::uint16_t>(glyphs.size());
    n_fonts_ = static_cast<std::uint8_t>(n_fonts);
    if (n_ == 0) return;
    looks_ = shared_looks(std::span<const GlyphLook>(looks.at, n_looks));
    data_ = std::make_unique_for_overwrite<std::byte[]>(n_ * sizeof(PackedGlyph) + n_fonts_ * sizeof(Font));
    std::uninitialized_copy_n(packed.begin(), n_, reinterpret_cast<PackedGlyph*>(data_.get()));
    Font* out = reinterpret_cast<Font*>(data_.get() + n_ * sizeof(PackedGlyph));
    for (std::size_t f = 0; f < n_fonts; ++f) new (out + f) Font(*fonts[f]);
}

double ShapedGlyphs::width_raw() const noexcept {
    // In the glyphs' order, as `GlyphBlock::sum` adds them.
    double width = 0;
    if (wide_) {
        for (const ShapedGlyph& g : wide_->glyphs) width += g.width_raw();
    } else {
        const PackedGlyph* ps = packed();
        const GlyphLook* ls = n_ ? looks_->looks.data() : nullptr;
        for (std::size_t i = 0; i < n_; ++i) {
            const double v = ps[i].x_advance * ls[ps[i].look].size.to_raw();
            width += std::isfinite(v) ? v : 0.0;
        }
    }
    return nan_to_zero(width - 0.0);
}

void ShapedGlyphs::unpack(std::string_view str, std::size_t base, GlyphBlock& block) const {
    std::vector<ShapedGlyph>& out = block.glyphs;
    if (wide_) {
        block.fonts = wide_->fonts;
        out.reserve(wide_->glyphs.size());
        for (const ShapedGlyph& g : wide_->glyphs) {
            ShapedGlyph& c = out.emplace_back(g);
            c.range_start += base;
            c.range_end += base;
        }
        return;
    }
    block.fonts = GlyphFonts();
    if (n_ == 0) return;
    for (std::size_t f = 0; f < n_fonts_; ++f) block.fonts.push_back(fonts()[f]);
    out.reserve(n_);
    const PackedGlyph* ps = packed();
    const GlyphLook* ls = looks_->looks.data();
    for (std::size_t i = 0; i < n_; ++i) {
        const PackedGlyph& p = ps[i];
        const GlyphLook& look = ls[p.look];
        ShapedGlyph& g = out.emplace_back();
        g.font_index = p.font;
        g.glyph_id = p.glyph_id;
        g.x_advance = p.x_advance;
        g.x_offset = look.x_offset;
        g.y_offset = look.y_offset;
        g.size = look.size;
        g.adjustability = look.adjustability;
        g.range_start = base + p.range_start;
        g.range_end = base + p.range_end;
        g.safe_to_break = p.flags & kSafeToBreak;
        g.is_justifiable = p.flags & kJustifiable;
        g.c = decode_at(str, p.range_start);
        g.script = look.script;
    }
}

ShapedText shaped_text_of(morla_utils::Arc<GlyphBlock> block, std::size_t base, std::string_view str,
                          const StyleChain& styles, const morla_utils::Hash128& properties, Dir dir,
                          Lang lang, std::optional<Region> region, FontVariant variant) {
    ShapedText out;
    out.base = base;
    out.text = str;
    out.dir = dir;
    out.lang = lang;
    out.region = region;
    out.styles = styles;
    out.properties = properties;
    out.variant = variant;
    out.end = static_cast<std::uint32_t>(block->glyphs.size());
    out.kept_end = out.end;
    out.block = std::move(block);
    return out;
}

// Short texts recur (numbers, labels, the pieces of a fill, words) and are
// shaped once per text and styles; longer ones rarely repeat outside the
// layouts that are memoised already. A kept run costs about 150 bytes a
// glyph, so a sentence (a list item's) is not kept: at 128 bytes, the runs
// kept for a list of 20,000 items were a third of its peak.
constexpr std::size_t kMemoisedShapingBytes = 32;

// Texts from this long on get their prefix sums as they are shaped (a
// paragraph's: some 90 characters fill a line of A4 at 11pt).
constexpr std::size_t kSummedAsShapedBytes = 512;

thread_local Unkept t_unkept_shaping = Unkept::No;

// The texts this thread shaped unkept, by a slot of their key: one shaped
// unkept again is kept from then on. A value that recurs (a column's
// "yes") is then found in the cache, one that does not is not held there.
// A slot another text took only decides what is kept.
class UnkeptSeen {
public:
    // Whether `key` was shaped unkept before; notes it when not.
    bool again(const morla_utils::Hash128& key) noexcept {
        std::uint64_t& slot = slots_[key.lo % kSlots];
        if (slot == key.hi) return true;
        slot = key.hi;
        return false;
    }

private:
    // 32 KB a thread, made when it first shapes unkept.
    static constexpr std::size_t kSlots = 4096;
    std::array<std::uint64_t, kSlots> slots_{};
};

UnkeptSeen& unkept_seen() {
    thread_local const std::unique_ptr<UnkeptSeen> seen = std::make_unique<UnkeptSeen>();
    return *seen;
}

std::atomic<bool> g_fresh_glyphs{true};
bool fresh_glyphs_used() noexcept { return g_fresh_glyphs.load(std::memory_order_relaxed); }

}  // namespace

void set_fresh_shaped_glyphs(bool on) noexcept { g_fresh_glyphs.store(on, std::memory_order_relaxed); }

Unkept unkept_shaping() noexcept { return t_unkept_shaping; }

UnkeptShapingScope::UnkeptShapingScope(Unkept how) noexcept : was_(t_unkept_shaping) {
    t_unkept_shaping = how;
}
UnkeptShapingScope::~UnkeptShapingScope() { t_unkept_shaping = was_; }

namespace {

// A family's face and font as last found. A paragraph asks for the same
// few families at one size on every shaping call; the world is still asked
// for the book and the face each time (a memoised caller depends on those
// reads), only what follows from their answers is kept.
struct FamilyPick {
    morla_utils::Hash128 book;
    std::string family;
    FontVariant variant;
    std::optional<std::size_t> index;
    std::optional<font::FontData> data;
    std::uint64_t size = 0;
    font::FontVariations variations;
    std::optional<Font> font;
};

// By their bits, as the font's own memo tells them apart.
bool same_variations(const font::FontVariations& a, const font::FontVariations& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first ||
            std::bit_cast<std::uint32_t>(a[i].second) != std::bit_cast<std::uint32_t>(b[i].second))
            return false;
    return true;
}

}  // namespace

std::optional<Font> family_font(Engine& engine, const font::FontFamily& family, FontVariant variant, Abs size,
                                const font::FontVariations& variations) {
    thread_local std::array<FamilyPick, 4> picks;
    thread_local std::size_t next_pick = 0;
    const font::FontBook& book = font::tracked_book(engine.world);
    const morla_utils::Hash128 book_hash = book.hash();
    FamilyPick* pick = nullptr;
    for (FamilyPick& p : picks)
        if (p.book == book_hash && p.variant == variant && p.family == family.name) pick = &p;
    if (!pick) {
        pick = &picks[next_pick];
        next_pick = (next_pick + 1) % picks.size();
        *pick = FamilyPick{
            book_hash,    family.name, variant, font::font_book_select_family(book, family.name, variant),
            std::nullopt, 0,           {},      std::nullopt};
    }
    if (!pick->index) return std::nullopt;
    std::optional<font::FontData> data = font::tracked_font(engine.world, *pick->index);
    if (!data) return std::nullopt;
    const auto size_bits = std::bit_cast<std::uint64_t>(size.to_raw());
    if (!pick->font || !(*pick->data == *data) || pick->size != size_bits ||
        !same_variations(pick->variations, variations)) {
        pick->font = font::font_with_variations(*data, variant, size, variations);
        pick->data = std::move(data);
        pick->size = size_bits;
        pick->variations = variations;
    }
    return pick->font;
}

bool covers_char(const font::Covers& covers, std::string_view ch) {
    if (std::holds_alternative<font::LatinInCjk>(covers))
        return morla_library::foundations::elem_casts::latin_in_cjk_pattern().is_match(ch);
    return std::get<morla_library::foundations::str::Regex>(covers).is_match(ch);
}

namespace {

// The key of a short text's kept glyphs (`glyph_key`: what its glyphs
// depend on of the chain, `ShapingKeys::glyphs`).
morla_utils::Hash128 kept_key(const morla_utils::Hash128& glyph_key, std::string_view str, Dir dir, Lang lang,
                              std::optional<Region> region) {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        // The properties go first, while the hasher is on its aligned
        // path.
        h.write_hash(glyph_key);
        h.write_str(str);
        h.write_u8(static_cast<std::uint8_t>(dir));
        h.write_str(lang.as_str());
        h.write_bool(region.has_value());
        if (region) h.write_str(region->as_str());
    });
}

// The kept glyphs of a short text; shaped on a miss, when `made` is set
// and `glyphs`, `fonts` and `whole` hold what shaping gave.
morla_utils::Arc<ShapedGlyphs> kept_glyphs(Engine& engine, const morla_utils::Hash128& key,
                                           std::string_view str, const StyleChain& styles,
                                           const morla_utils::Hash128& glyph_key, Dir dir, Lang lang,
                                           std::optional<Region> region, std::vector<ShapedGlyph>& glyphs,
                                           GlyphFonts& fonts, std::optional<GlyphSums>& whole, bool& made) {
    // A text recurs under paragraphs that a later pass lays out anew (a
    // heading's title under its settled number): what a pass shaped
    // stays for the next.
    static platform_memo::Memo<morla_utils::Arc<ShapedGlyphs>>& memo = *[] {
        auto* m = new platform_memo::Memo<morla_utils::Arc<ShapedGlyphs>>("morla_layout::shape_text");
        m->kept_for_next_pass();
        return m;
    }();
    return memo.call(
        key,
        [&](const morla_library::engine::TrackedWorld& w) {
            Engine e{engine.routines, w, engine.introspector, engine.sink, engine.route};
            auto out = morla_utils::make_arc<ShapedGlyphs>();
            ShapedGlyphs& o = const_cast<ShapedGlyphs&>(*out);
            struct KeptWhole {
                bool was = std::exchange(t_shaping_kept_whole, true);
                ~KeptWhole() { t_shaping_kept_whole = was; }
            } kept_whole;
            glyphs = shape_glyphs(e, str, styles, *run_style(styles, glyph_key), dir, lang, region, o.variant,
                                  fonts, &whole);
            o.pack(str, glyphs, fonts);
            made = true;
            return morla_utils::Arc<ShapedGlyphs>(std::move(out));
        },
        engine.world);
}

}  // namespace

ShapingKeys shaping_properties_of(const StyleChain& styles) { return shaping_properties_hash(styles); }

ShapingKeys ShapingKeysAlong::of(const StyleChain& styles) {
    // A chain with a digest made is found among the thread's recent ones.
    if (recent_settings()) {
        const StyleChain* read = &styles;
        while (!read->digest.get() && read->parent && !holds_shaping_property(*read)) read = read->parent;
        if (read->digest.get()) return shaping_properties_hash(styles);
    }
    path_.clear();
    for (const StyleChain* link = &styles; link; link = link->parent) path_.push_back(link);
    std::reverse(path_.begin(), path_.end());
    std::size_t k = 0;
    while (k < path_.size() && k < links_.size() && *path_[k] == *links_[k]) ++k;
    links_.assign(path_.begin(), path_.end());
    states_.resize(k);
    for (std::size_t i = k; i < path_.size(); ++i) {
        states_.push_back(i == 0 ? ShapingKeysState() : states_[i - 1]);
        feed_shaping_link(states_.back(), *path_[i]);
    }
    return finish_shaping_keys(states_.empty() ? ShapingKeysState() : states_.back());
}

ShapedText shape_text(Engine& engine, std::size_t base, std::string_view str, const StyleChain& styles,
                      Dir dir, Lang lang, std::optional<Region> region) {
    // Shaping reads the properties of text, paragraphs and equations only:
    // links, blocks and show rules around a text do not part it from the
    // same text elsewhere.
    return shape_text(engine, base, str, styles, shaping_properties_hash(styles), dir, lang, region);
}

ShapedText shape_text(Engine& engine, std::size_t base, std::string_view str, const StyleChain& styles,
                      const ShapingKeys& keys, Dir dir, Lang lang, std::optional<Region> region) {
    if (dir != Dir::Ltr && dir != Dir::Rtl) morla_utils::panic("vertical text layout is not supported");
    const morla_utils::Hash128& properties = keys.properties;
    FontVariant variant;
    std::vector<ShapedGlyph> glyphs;
    const auto key_of = [&] { return kept_key(keys.glyphs, str, dir, lang, region); };
    const bool once = t_unkept_shaping == Unkept::Once || t_unkept_shaping == Unkept::OnceWhole;
    // A plain pair, not an optional: the compiler cannot follow the
    // optional through the shaping call once it is inlined here.
    morla_utils::Hash128 unkept_hash{};
    bool unkept_key = false;
    if (str.size() <= kMemoisedShapingBytes && once) {
        unkept_hash = key_of();
        unkept_key = true;
        // Shaped unkept before, the text recurs: it is kept.
        if (!unkept_seen().again(unkept_hash)) unkept_key = false;
    }
    if (str.size() <= kMemoisedShapingBytes && (t_unkept_shaping == Unkept::No || unkept_key)) {
        const morla_utils::Hash128 key = unkept_key ? unkept_hash : key_of();
        // Shaped here (a miss), the glyphs serve as they are: unpacked,
        // they would be the same.
        std::optional<GlyphSums> whole;
        bool made = false;
        auto block = morla_utils::make_arc<GlyphBlock>();
        GlyphBlock& b = const_cast<GlyphBlock&>(*block);
        const morla_utils::Arc<ShapedGlyphs> shaped = kept_glyphs(engine, key, str, styles, keys.glyphs, dir,
                                                                  lang, region, glyphs, b.fonts, whole, made);
        variant = shaped->variant;
        if (made && fresh_glyphs_used()) {
            if (base != 0) {
                for (ShapedGlyph& g : glyphs) {
                    g.range_start += base;
                    g.range_end += base;
                }
            }
            b.glyphs = std::move(glyphs);
            if (whole) {
                b.whole = *whole;
                b.whole_valid = true;
            }
        } else {
            shaped->unpack(str, base, b);
        }
        return shaped_text_of(std::move(block), base, str, styles, properties, dir, lang, region, variant);
    }
    std::optional<GlyphSums> whole;
    // A text left unkept as `OnceWhole` asks keeps no words either.
    const bool whole_only = str.size() <= kMemoisedShapingBytes && t_unkept_shaping == Unkept::OnceWhole;
    struct Whole {
        bool was;
        ~Whole() { t_shaping_kept_whole = was; }
    } shaped_whole{std::exchange(t_shaping_kept_whole, t_shaping_kept_whole || whole_only)};
    // A text this long is broken into lines (where its prefix sums are
    // needed) nearly always: they are summed as the glyphs are made.
    auto block = morla_utils::make_arc<GlyphBlock>();
    GlyphBlock& b = const_cast<GlyphBlock&>(*block);
    const bool prefixed = str.size() >= kSummedAsShapedBytes;
    bool nonnegative = false;
    glyphs = shape_glyphs(engine, str, styles, *run_style(styles, keys.glyphs), dir, lang, region, variant,
                          b.fonts, &whole, prefixed ? &b.prefix : nullptr, &nonnegative);
    if (base != 0) {
        for (ShapedGlyph& g : glyphs) {
            g.range_start += base;
            g.range_end += base;
        }
    }
    b.glyphs = std::move(glyphs);
    if (prefixed && b.prefix.size() == b.glyphs.size() + 1) {
        b.prefix_valid = true;
        b.prefix_nonnegative = nonnegative;
    } else {
        b.prefix = {};
    }
    // The whole run's sums, made as the glyphs were: a run that stays whole
    // needs no pass over its glyphs for them.
    if (whole) {
        b.whole = *whole;
        b.whole_valid = true;
    }
    return shaped_text_of(std::move(block), base, str, styles, properties, dir, lang, region, variant);
}

ShapedWidth shaped_width(Engine& engine, std::string_view str, const StyleChain& styles, Dir dir, Lang lang,
                         std::optional<Region> region) {
    // Where shaping would not look in the kept glyphs, the run is made.
    if (str.size() > kMemoisedShapingBytes || t_unkept_shaping != Unkept::No ||
        (dir != Dir::Ltr && dir != Dir::Rtl)) {
        const ShapedText t = shape_text(engine, 0, str, styles, dir, lang, region);
        return {t.width_raw(), t.len()};
    }
    const ShapingKeys keys = shaping_properties_hash(styles);
    std::vector<ShapedGlyph> glyphs;
    GlyphFonts fonts;
    std::optional<GlyphSums> whole;
    bool made = false;
    const morla_utils::Arc<ShapedGlyphs> shaped =
        kept_glyphs(engine, kept_key(keys.glyphs, str, dir, lang, region), str, styles, keys.glyphs, dir,
                    lang, region, glyphs, fonts, whole, made);
    // What the run `shape_text` makes of them would sum.
    if (made && fresh_glyphs_used()) {
        if (glyphs.empty()) return {0, 0};
        if (whole) return {nan_to_zero(whole->width - 0.0), glyphs.size()};
        double width = 0;
        for (const ShapedGlyph& g : glyphs) width += g.width_raw();
        return {nan_to_zero(width - 0.0), glyphs.size()};
    }
    if (shaped->size() == 0) return {0, 0};
    return {shaped->width_raw(), shaped->size()};
}

// ---- reshaping, hyphens and measuring ----------------------------------------------

namespace {

// [a, b) of the run shaped on its own, from the cache when it has it.
const ShapedText& shape_piece(Engine& engine, const ShapedText& t, std::size_t a, std::size_t b,
                              ReshapeCache* cache) {
    thread_local ShapedText scratch;
    const auto shape = [&] {
        return shape_text(engine, a, t.text.substr(a - t.base, b - a), t.styles, t.dir, t.lang, t.region);
    };
    if (!cache) {
        scratch = shape();
        return scratch;
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) ^ static_cast<std::uint64_t>(b);
    auto it = cache->pieces.find(key);
    if (it != cache->pieces.end()) return it->second;
    // Shaping does not depend on where the text stands: the glyphs of the
    // same text of the same run, shifted, are the glyphs of this piece.
    const std::string_view str = t.text.substr(a - t.base, b - a);
    std::vector<std::uint64_t>& same = cache->by_text[str];
    for (const std::uint64_t k : same) {
        const ShapedText& o = cache->pieces.at(k);
        if (!(o.styles == t.styles && o.dir == t.dir && o.lang == t.lang &&
              o.region.has_value() == t.region.has_value() &&
              (!o.region || o.region->code == t.region->code)))
            continue;
        ShapedText moved = o;
        moved.base = a;
        moved.text = str;
        if (o.block) {
            auto block = morla_utils::make_arc<GlyphBlock>();
            auto& glyphs = const_cast<GlyphBlock&>(*block).glyphs;
            glyphs = o.block->glyphs;
            const_cast<GlyphBlock&>(*block).fonts = o.block->fonts;
            for (ShapedGlyph& g : glyphs) {
                g.range_start = g.range_start - o.base + a;
                g.range_end = g.range_end - o.base + a;
            }
            moved.block = std::move(block);
        }
        return cache->pieces.emplace(key, std::move(moved)).first->second;
    }
    const ShapedText& shaped = cache->pieces.emplace(key, shape()).first->second;
    // Runs of many styles may share a text: a few of them are enough to
    // keep the search short.
    if (same.size() < 8) same.push_back(key);
    return shaped;
}

}  // namespace

std::optional<std::size_t> find_safe_to_break(const ShapedText& t, std::size_t offset) {
    const std::size_t n = t.kept_len();
    const bool forward = !t.is_rtl();
    if (offset == t.base) return forward ? 0 : n;
    if (offset == t.base + t.text.size()) return forward ? n : 0;
    if (n == 0) return std::nullopt;
    const ShapedGlyph* g = t.kept_data();
    // Range starts rise forwards and fall backwards.
    std::size_t lo = 0, hi = n;
    if (forward) {
        lo = t.kept_lower_bound(offset);
    } else {
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (g[mid].range_start > offset)
                lo = mid + 1;
            else
                hi = mid;
        }
    }
    if (lo >= n || g[lo].range_start != offset) {
        const std::size_t p = lo;
        if (p > 0 && g[p - 1].range_end == offset && decode_at(t.text, offset - t.base) == U'\n') return p;
        return std::nullopt;
    }
    std::size_t i = lo;
    if (forward) {
        while (i > 0 && g[i - 1].range_start == offset) --i;
        if (!g[i].safe_to_break) return std::nullopt;
        return i;
    }
    // Backwards the first match of the search is the leftmost; the glyphs
    // after the cut lie towards the right.
    while (i + 1 < n && g[i + 1].range_start == offset) ++i;
    if (!g[i].safe_to_break) return std::nullopt;
    return i + 1;
}

namespace {

// Kept glyphs [a, c) of the run, borrowed, standing for [start, end).
ShapedText window(const ShapedText& t, std::size_t a, std::size_t c, std::size_t start, std::size_t end) {
    ShapedText out = t;
    out.base = start;
    out.text = t.text.substr(start - t.base, end - start);
    out.begin = t.begin + t.kept_begin + static_cast<std::uint32_t>(a);
    out.end = t.begin + t.kept_begin + static_cast<std::uint32_t>(c);
    out.kept_begin = 0;
    out.kept_end = out.end - out.begin;
    return out;
}

}  // namespace

ReshapePlan reshape_plan(const ShapedText& t, Engine& engine, std::size_t start, std::size_t end,
                         ReshapeCache& cache, std::optional<std::size_t> i, std::optional<std::size_t> j) {
    const bool forward = !t.is_rtl();
    ReshapePlan plan;
    if (i && j) {
        if (*j < *i) morla_utils::panic("a cut of shaped text ends before it starts");
        plan.push({&t, *i, *j, start, end});
        return plan;
    }
    // Left to right, only the ends up to the nearest safe cut inside the
    // range are shaped again; the glyphs between are borrowed, as shaping
    // the range whole would give them.
    if (forward && t.kept_len() > 0) {
        const ShapedGlyph* g = t.kept_data();
        const std::size_t n = t.kept_len();
        std::size_t a = 0, c = 0, s1 = start, s2 = end;
        bool ok = true;
        if (i) {
            a = *i;
        } else {
            a = t.kept_lower_bound(start + 1);
            while (a < n && !g[a].safe_to_break && g[a].range_start < end) ++a;
            ok = a < n && g[a].range_start < end;
            if (ok) s1 = g[a].range_start;
        }
        if (ok && j) {
            c = *j;
        } else if (ok) {
            c = std::max(a, t.kept_lower_bound(end));
            while (c > a && !(g[c - 1].safe_to_break && g[c - 1].range_start > s1)) --c;
            ok = c > a;
            if (ok) {
                --c;
                s2 = g[c].range_start;
            }
        }
        if (ok && a <= c && s1 <= s2) {
            if (!i) plan.push({&shape_piece(engine, t, start, s1, &cache), 0, 0, start, s1, false});
            if (c > a) plan.push({&t, a, c, s1, s2});
            if (!j) plan.push({&shape_piece(engine, t, s2, end, &cache), 0, 0, s2, end, false});
            return plan;
        }
    }
    plan.push({&shape_piece(engine, t, start, end, &cache), 0, 0, start, end, false});
    return plan;
}

const ShapedText& reshaped_piece(const ShapedText& t, Engine& engine, std::size_t start, std::size_t end,
                                 ReshapeCache& cache) {
    return shape_piece(engine, t, start, end, &cache);
}

ShapedParts reshape_parts(const ShapedText& t, Engine& engine, std::size_t start, std::size_t end,
                          ReshapeCache* cache) {
    const bool forward = !t.is_rtl();
    const std::optional<std::size_t> i = find_safe_to_break(t, forward ? start : end);
    const std::optional<std::size_t> j = find_safe_to_break(t, forward ? end : start);
    ReshapeCache local;
    const ReshapePlan plan = reshape_plan(t, engine, start, end, cache ? *cache : local, i, j);
    ShapedParts parts;
    for (const ReshapePart& part : plan)
        parts.push(part.borrowed ? window(t, part.a, part.c, part.start, part.end) : *part.text);
    return parts;
}

std::optional<ShapedText> join_shaped(const std::vector<const ShapedText*>& parts) {
    if (parts.empty()) return std::nullopt;
    if (parts.size() == 1) return *parts.front();
    // The kept glyphs must run on from part to part.
    std::size_t last_kept = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const ShapedText& p = *parts[k];
        if (p.kept_len() > 0) last_kept = k;
        if (k > 0 && p.base != parts[k - 1]->base + parts[k - 1]->text.size()) return std::nullopt;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const ShapedText& p = *parts[k];
        const bool full = p.kept_begin == 0 && p.kept_end == p.len();
        if (k > 0 && k < last_kept && !full) return std::nullopt;
        if (k > 0 && k <= last_kept && p.kept_begin != 0) return std::nullopt;
        if (k < last_kept && p.kept_end != p.len()) return std::nullopt;
    }
    ShapedText out = *parts.front();
    auto block = morla_utils::make_arc<GlyphBlock>();
    GlyphBlock& joined = const_cast<GlyphBlock&>(*block);
    std::uint32_t kept_end = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const ShapedText& p = *parts[k];
        if (k == last_kept) kept_end = static_cast<std::uint32_t>(joined.glyphs.size()) + p.kept_end;
        if (p.block) joined.append(*p.block, p.begin, p.end);
    }
    const ShapedText& back = *parts.back();
    out.text = std::string_view(out.text.data(), back.base + back.text.size() - out.base);
    out.block = std::move(block);
    out.begin = 0;
    out.end = static_cast<std::uint32_t>(out.block->glyphs.size());
    out.kept_begin = parts.front()->kept_begin;
    out.kept_end = std::max(kept_end, out.kept_begin);
    return out;
}

ShapedText reshape(const ShapedText& t, Engine& engine, std::size_t start, std::size_t end,
                   ReshapeCache* cache) {
    const ShapedParts parts = reshape_parts(t, engine, start, end, cache);
    std::vector<const ShapedText*> ptrs;
    for (const ShapedText& p : parts) ptrs.push_back(&p);
    return *join_shaped(ptrs);
}

namespace {

std::optional<ShapedText> hyphen_text_for_font(Engine& engine, std::optional<std::size_t> index,
                                               const ShapedText& t, std::size_t position, HyphenSide side) {
    if (!index) return std::nullopt;
    const Abs size = text::effective_font_size(t.styles);
    std::optional<font::FontData> data = font::tracked_font(engine.world, *index);
    if (!data) return std::nullopt;
    Font f = font::font_with_variations(*data, t.variant, size, font_variations_of(t.styles));
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(f.shaping_face(), U'-', &g)) return std::nullopt;
    const double advance = f.glyph_advance(static_cast<std::uint16_t>(g));
    if (!(advance >= 0 && advance <= 65535)) return std::nullopt;
    static constexpr std::string_view kStart = "-";
    static constexpr std::string_view kEnd = "\u00AD";
    ShapedText out;
    out.base = position;
    out.text = side == HyphenSide::Start ? kStart : kEnd;
    out.dir = t.dir;
    out.lang = t.lang;
    out.region = t.region;
    out.styles = t.styles;
    out.properties = t.properties;
    out.variant = t.variant;
    ShapedGlyph glyph;
    glyph.glyph_id = static_cast<std::uint16_t>(g);
    glyph.x_advance = advance / f.units_per_em();
    glyph.size = size;
    glyph.range_start = position;
    glyph.range_end = position + out.text.size();
    glyph.c = side == HyphenSide::Start ? U'-' : U'\u00AD';
    glyph.script = static_cast<std::int16_t>(USCRIPT_COMMON);
    auto block = morla_utils::make_arc<GlyphBlock>();
    const_cast<GlyphBlock&>(*block).fonts.push_back(std::move(f));
    const_cast<GlyphBlock&>(*block).glyphs.push_back(std::move(glyph));
    out.block = std::move(block);
    out.end = 1;
    out.kept_end = 1;
    return out;
}

}  // namespace

std::optional<ShapedText> insert_hyphen(Engine& engine, bool fallback, const ShapedText& t,
                                        std::size_t position, HyphenSide side) {
    const font::FontBook& book = font::tracked_book(engine.world);
    const text::FontFamilies families = text::text_fallback_from_styles(t.styles);
    for (std::size_t i = 0; i < families.size(); ++i) {
        const font::FontFamily& family = families[i];
        if (family.covers && !covers_char(*family.covers, "-")) continue;
        if (auto h = hyphen_text_for_font(engine, font::font_book_select_family(book, family.name, t.variant),
                                          t, position, side))
            return h;
    }
    if (fallback)
        return hyphen_text_for_font(engine, font::font_book_select_fallback(book, nullptr, t.variant, "-"), t,
                                    position, side);
    return std::nullopt;
}

namespace {

// What edge resolution reads of one of our fonts.
struct EdgeFontView {
    const Font& font;
    morla_library::layout::FontEdgeMetrics edge_metrics() const {
        const auto& m = font.metrics();
        return {m.units_per_em, m.ascender, m.cap_height, m.x_height, m.descender};
    }
    std::optional<morla_library::layout::GlyphBox> glyph_box(std::uint16_t id) const {
        const auto b = font.glyph_bounds(id);
        if (!b) return std::nullopt;
        return morla_library::layout::GlyphBox{b->y_max, b->y_min};
    }
};

}  // namespace

namespace {

std::atomic<bool> g_recent_edges{true};
bool recent_edges_used() noexcept { return g_recent_edges.load(std::memory_order_relaxed); }

// A font's edges by metrics at a size, as last found on this thread: the
// runs of a table's cells and of a list's items ask for the same one or
// two. The font is held, so that its object is not another font's later.
std::pair<Abs, Abs> metric_edges(const Font& f, morla_library::foundations::cast::TopEdgeMetric top,
                                 morla_library::foundations::enums::BottomEdgeMetric bottom, Abs size) {
    struct Last {
        std::optional<Font> font;
        std::uint64_t size = 0;
        morla_library::foundations::cast::TopEdgeMetric top{};
        morla_library::foundations::enums::BottomEdgeMetric bottom{};
        std::pair<Abs, Abs> edges;
    };
    thread_local std::array<Last, 2> recent;
    thread_local std::size_t next = 0;
    const auto size_bits = std::bit_cast<std::uint64_t>(size.to_raw());
    for (const Last& l : recent)
        if (l.font && l.font->ptr_eq(f) && l.size == size_bits && l.top == top && l.bottom == bottom)
            return l.edges;
    Last& slot = recent[next];
    next = (next + 1) % recent.size();
    slot = Last{f, size_bits, top, bottom, text_edges_with(f, top, bottom, size, std::nullopt)};
    return slot.edges;
}

}  // namespace

void set_recent_edges(bool on) noexcept { g_recent_edges.store(on, std::memory_order_relaxed); }

std::pair<Abs, Abs> text_edges_with(const Font& f, const morla_library::foundations::cast::TopEdge& top,
                                    const morla_library::foundations::enums::BottomEdge& bottom, Abs size,
                                    std::optional<std::uint16_t> glyph) {
    morla_library::layout::EdgeBounds bounds;
    if (glyph) bounds = morla_library::layout::EdgeGlyph{*glyph};
    return morla_library::layout::text_edge_resolve(EdgeFontView{f}, top, bottom, size, bounds);
}

std::pair<Abs, Abs> text_edges(const Font& f, const StyleChain& styles, Abs size,
                               std::optional<std::uint16_t> glyph) {
    return text_edges_with(f, el::get_from_styles<TextElem, TextElem::kTopEdge>(styles),
                           el::get_from_styles<TextElem, TextElem::kBottomEdge>(styles), size, glyph);
}

std::pair<Abs, Abs> text_edges_of_frame(const Font& f, const StyleChain& styles, Abs size,
                                        std::optional<Abs> baseline, Abs height) {
    return morla_library::layout::text_edge_resolve(
        EdgeFontView{f}, el::get_from_styles<TextElem, TextElem::kTopEdge>(styles),
        el::get_from_styles<TextElem, TextElem::kBottomEdge>(styles), size,
        morla_library::layout::EdgeBounds{morla_library::layout::EdgeFrame{baseline, height}});
}

std::pair<Abs, Abs> measure_text(const ShapedText& t, Engine& engine) {
    return measure_text(t, engine, text::effective_font_size(t.styles));
}

std::pair<Abs, Abs> measure_text(const ShapedText& t, Engine& engine, Abs size) {
    if (t.len() == 0 || t.kept_len() == 0) return measure_text(t, engine, size, {}, {});
    // The edges are read once for the run, not for each of its glyphs.
    return measure_text(t, engine, size, el::get_from_styles<TextElem, TextElem::kTopEdge>(t.styles),
                        el::get_from_styles<TextElem, TextElem::kBottomEdge>(t.styles));
}

std::pair<Abs, Abs> measure_text(const ShapedText& t, Engine& engine, Abs size,
                                 const morla_library::foundations::cast::TopEdge& top_edge,
                                 const morla_library::foundations::enums::BottomEdge& bottom_edge) {
    if (t.len() == 0) {
        const font::FontBook& book = font::tracked_book(engine.world);
        const text::FontFamilies families = text::text_fallback_from_styles(t.styles);
        for (std::size_t i = 0; i < families.size(); ++i) {
            auto index = font::font_book_select_family(book, families[i].name, t.variant);
            if (!index) continue;
            auto data = font::tracked_font(engine.world, *index);
            if (!data) continue;
            Font f = font::font_with_variations(*data, t.variant, size, font_variations_of(t.styles));
            auto [top, bottom] = text_edges(f, t.styles, size, std::nullopt);
            return {std::max(top, Abs()), std::max(bottom, Abs())};
        }
        return {Abs(), Abs()};
    }
    if (t.kept_len() == 0) return {Abs(), Abs()};
    // Edges of metrics, not bounds, are the same for every glyph of a font.
    const auto* top_metric = std::get_if<morla_library::foundations::cast::TopEdgeMetric>(&top_edge);
    const auto* bottom_metric =
        std::get_if<morla_library::foundations::enums::BottomEdgeMetric>(&bottom_edge);
    const bool by_glyph =
        (top_metric && *top_metric == morla_library::foundations::cast::TopEdgeMetric::Bounds) ||
        (bottom_metric && *bottom_metric == morla_library::foundations::enums::BottomEdgeMetric::Bounds);
    // Metric edges alone: the font's, as the thread last found them.
    const bool metrics_only = !by_glyph && top_metric && bottom_metric && recent_edges_used();
    Abs top, bottom;
    const Font* last = nullptr;
    const ShapedGlyph* const from = t.kept_data();
    const ShapedGlyph* const to = from + t.kept_len();
    // A block names each of its fonts once: with one font, the first glyph
    // stands for all (a paragraph's run has thousands).
    const ShapedGlyph* const e = !by_glyph && t.block->fonts.size() == 1 ? from + 1 : to;
    for (const ShapedGlyph* g = from; g != e; ++g) {
        const Font& font = t.font_of(*g);
        if (!by_glyph && last && last->ptr_eq(font)) continue;
        last = &font;
        auto [a, b] = metrics_only ? metric_edges(font, *top_metric, *bottom_metric, size)
                                   : text_edges_with(font, top_edge, bottom_edge, size, g->glyph_id);
        top = std::max(top, a);
        bottom = std::max(bottom, b);
    }
    return {top, bottom};
}

// ---- character classes ---------------------------------------------------------------

CjkPunctStyle cjk_punct_style(Lang lang, std::optional<Region> region) noexcept {
    if (lang.as_str() == "ja") return CjkPunctStyle::Jis;
    if (lang.as_str() == "zh" && region) {
        const std::string_view r(region->code.data(), 2);
        if (r == "TW" || r == "HK") return CjkPunctStyle::Cns;
    }
    return CjkPunctStyle::Gb;
}

static_assert(kScriptHan == USCRIPT_HAN && kScriptHiragana == USCRIPT_HIRAGANA &&
              kScriptKatakana == USCRIPT_KATAKANA);

namespace {
bool one_of(char32_t c, std::initializer_list<char32_t> set) noexcept {
    for (char32_t x : set)
        if (x == c) return true;
    return false;
}
constexpr std::initializer_list<char32_t> kClosing = {0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
                                                      0x3015, 0x3017, 0xFF09, 0xFF3D, 0xFF5D};
constexpr std::initializer_list<char32_t> kOpening = {0x3008, 0x300A, 0x300C, 0x300E, 0x3010,
                                                      0x3014, 0x3016, 0xFF08, 0xFF3B, 0xFF5B};
constexpr std::initializer_list<char32_t> kStops = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B};
}  // namespace

bool is_cjk_left_aligned_punctuation(char32_t c, double x_advance, double stretch_right,
                                     CjkPunctStyle style) noexcept {
    if (c < 0x2019) return false;
    if ((c == 0x2019 || c == 0x201D) && x_advance + stretch_right == 1.0) return true;
    if (one_of(c, kClosing)) return true;
    if ((style == CjkPunctStyle::Gb || style == CjkPunctStyle::Jis) && one_of(c, kStops)) return true;
    return style == CjkPunctStyle::Gb && (c == 0xFF01 || c == 0xFF1F);
}

bool is_cjk_right_aligned_punctuation(char32_t c, double advance_with_left) noexcept {
    if (c < 0x2018) return false;
    if ((c == 0x2018 || c == 0x201C) && advance_with_left == 1.0) return true;
    return one_of(c, kOpening);
}

bool is_cjk_center_aligned_punctuation(char32_t c, CjkPunctStyle style) noexcept {
    if (c < 0xB7) return false;
    if (c == 0xB7 || c == 0x30FB) return true;
    return style == CjkPunctStyle::Cns && one_of(c, kStops);
}

bool is_cjk_punctuation(const ShapedGlyph& g) noexcept {
    if (g.c < 0xB7) return false;
    return is_cjk_left_aligned_punctuation(g.c, g.x_advance, g.adjustability.stretch_right,
                                           CjkPunctStyle::Gb) ||
           is_cjk_right_aligned_punctuation(g.c, g.x_advance + g.adjustability.stretch_left) ||
           is_cjk_center_aligned_punctuation(g.c, CjkPunctStyle::Gb);
}

// (Every character of both sets is from U+2018 on: asked at each line end,
// the others leave at once.)
bool is_cjk_opening_punctuation(char32_t c) noexcept {
    if (c < 0x2018) return false;
    return one_of(c, kOpening) || c == 0x2018 || c == 0x201C;
}

bool is_cjk_closing_punctuation(char32_t c) noexcept {
    if (c < 0x2018) return false;
    return one_of(c, kClosing) || one_of(c, kStops) || c == 0x2019 || c == 0x201D || c == 0xFF01 ||
           c == 0xFF1F;
}

}  // namespace morla_layout::inline_layout
