#pragma once
// Shaped text: runs of a paragraph turned into positioned glyphs with font
// fallback, what justification may do with each glyph, and the operations
// on shaped runs that lines need (cutting, hyphens, measuring).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/model.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/records.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace morla_layout::inline_layout {

using morla_library::engine::Engine;
using morla_library::foundations::styles::StyleChain;
using morla_library::layout::Abs;
using morla_library::layout::Dir;
using morla_library::text::font::Font;
using morla_library::text::font::FontVariant;
using morla_library::text::lang::Lang;
using morla_library::text::lang::Region;

// How far a glyph may stretch and shrink on each side, in em.
struct Adjustability {
    double stretch_left = 0;
    double stretch_right = 0;
    double shrink_left = 0;
    double shrink_right = 0;
};

struct ShapedGlyph {
    // The narrow members last, so that they share one word (a paragraph
    // holds a glyph per character).
    // In em of `size`.
    double x_advance = 0;
    double x_offset = 0;
    double y_offset = 0;  // upward
    Abs size;
    Adjustability adjustability;
    // The bytes of the paragraph text the glyph's cluster covers.
    std::size_t range_start = 0;
    std::size_t range_end = 0;
    char32_t c = 0;
    std::int16_t script = 0;  // UScriptCode
    std::uint16_t glyph_id = 0;
    // Its font among its block's (a glyph that held its font itself took a
    // count up and down the font's each).
    std::uint16_t font_index = 0;
    bool safe_to_break = true;
    bool is_justifiable = false;

    // The advance at the glyph's size; 0 when not finite.
    double width_raw() const noexcept {
        const double v = x_advance * size.to_raw();
        return std::isfinite(v) ? v : 0.0;
    }
};

// Sums over a range of glyphs (raw units).
struct GlyphSums {
    double width = 0;
    double stretch = 0;
    double shrink = 0;
    std::size_t justifiables = 0;
};

// The fonts a run's glyphs name by index: mostly one, held without an
// allocation (a short text's block is made for every piece of a line).
class GlyphFonts {
public:
    std::size_t size() const noexcept { return first_ ? 1 + rest_.size() : 0; }
    const Font& operator[](std::size_t i) const noexcept { return i == 0 ? *first_ : rest_[i - 1]; }
    const Font& back() const noexcept { return (*this)[size() - 1]; }
    void push_back(Font f) {
        if (!first_)
            first_.emplace(std::move(f));
        else
            rest_.push_back(std::move(f));
    }

private:
    std::optional<Font> first_;
    std::vector<Font> rest_;
};

// The glyphs of a run, shared between a run and the pieces cut from it
// (all within one paragraph, on one thread). Prefix sums make the measure
// of any window cheap; they are rebuilt after a change.
struct GlyphBlock final : morla_utils::RefCounted {
    std::vector<ShapedGlyph> glyphs;
    // The fonts its glyphs name by index, each once.
    GlyphFonts fonts;
    mutable std::vector<GlyphSums> prefix;
    mutable bool prefix_valid = false;
    // With the prefix sums: whether no glyph's width, stretch or shrink is
    // negative.
    mutable bool prefix_nonnegative = false;
    // The sums of all glyphs, summed directly while there are no prefix
    // sums: a run that stays whole (a line that fits) needs no more.
    mutable GlyphSums whole;
    mutable bool whole_valid = false;

    // For glyphs whose range starts rise (left-to-right runs): by byte, the
    // first glyph that starts at or after it.
    mutable std::vector<std::uint32_t> starts;
    mutable std::size_t starts_base = 0;
    mutable bool starts_valid = false;

    const Font& font_of(const ShapedGlyph& g) const noexcept { return fonts[g.font_index]; }
    // The index of the font among the block's, added when it is new.
    std::uint16_t font_index(const Font& f);
    // Appends glyphs [first, last) of another block, their fonts named
    // among this block's.
    void append(const GlyphBlock& from, std::size_t first, std::size_t last);

    GlyphSums sum(std::size_t a, std::size_t b) const;
    // The prefix sums, one more than the glyphs (made first if need be).
    const std::vector<GlyphSums>& prefix_sums() const;
    // The first glyph whose range starts at or after `offset`.
    std::size_t lower_bound(std::size_t offset) const;
    // Whether the glyphs' clusters follow each other from byte 0 to `end`,
    // a glyph each; then `starts` is made as `lower_bound` makes it.
    bool clusters_follow(std::size_t end) const;
};

// Japanese, traditional Chinese, simplified Chinese (the default).
enum class CjkPunctStyle : std::uint8_t { Jis, Cns, Gb };

// One shaped run. Its glyphs are a window [begin, end) of a shared block;
// `kept` narrows that window further (trailing spaces cut at a line end).
struct ShapedText {
    std::size_t base = 0;
    std::string_view text;
    Dir dir = Dir::Ltr;
    Lang lang;
    std::optional<Region> region;
    StyleChain styles;
    // The hash of what shaping reads of `styles` (their properties of text,
    // paragraphs and equations), when the run was shaped from them: runs
    // with equal hashes read the same from those properties.
    std::optional<morla_utils::Hash128> properties;
    FontVariant variant;
    morla_utils::Arc<GlyphBlock> block;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t kept_begin = 0;  // relative to `begin`
    std::uint32_t kept_end = 0;

    std::size_t len() const noexcept { return end - begin; }
    const ShapedGlyph* data() const noexcept { return block ? block->glyphs.data() + begin : nullptr; }
    // All glyphs of the window, kept or not.
    std::pair<const ShapedGlyph*, const ShapedGlyph*> all() const noexcept {
        return {data(), data() + len()};
    }
    const ShapedGlyph* kept_data() const noexcept { return data() + kept_begin; }
    std::size_t kept_len() const noexcept { return kept_end - kept_begin; }
    const ShapedGlyph& kept(std::size_t i) const noexcept { return data()[kept_begin + i]; }
    // The font of one of its glyphs.
    const Font& font_of(const ShapedGlyph& g) const noexcept { return block->font_of(g); }
    // The window's glyphs, copied first when the block is shared.
    ShapedGlyph* glyphs_make_mut();
    // The sum of the kept glyphs' advances (raw units).
    double width_raw() const { return sums().width; }
    // Width, adjustability and justifiable count of the kept glyphs (the
    // block's prefix sums may be made for them: this allocates).
    GlyphSums sums() const;
    // Left to right: the first kept glyph (index among the kept) whose range
    // starts at or after `offset`.
    // Inline: a line's measure asks at each of its ends.
    std::size_t kept_lower_bound(std::size_t offset) const {
        const std::size_t g0 = begin + kept_begin;
        return std::clamp(block->lower_bound(offset), g0, g0 + kept_len()) - g0;
    }
    bool is_rtl() const noexcept { return dir == Dir::Rtl; }
};

// The family's font that best matches the variant, made for the size and
// variations; none when the book has no such family or it does not load.
std::optional<Font> family_font(Engine& engine, const morla_library::text::font::FontFamily& family,
                                FontVariant variant, Abs size,
                                const morla_library::text::font::FontVariations& variations);
// Whether a family's `covers` takes the character.
bool covers_char(const morla_library::text::font::Covers& covers, std::string_view ch);

// How short texts a thread shapes are kept in the shape cache.
enum class Unkept : std::uint8_t {
    // Kept (outside every scope).
    No,
    // Not kept: for a layout that its caller keeps and whose texts it asks
    // for nowhere else (an enumeration's numbers, placed from their
    // measure).
    Always,
    // Not kept unless the thread shaped the text unkept before: for texts
    // that mostly stand once (a table's values), some of which recur.
    Once,
    // As `Once`, and a text not kept is shaped whole, its words not kept
    // in the word cache instead: for the pieces of a token cut at its
    // breaks, which share few words.
    OnceWhole,
};

// How this thread keeps the short texts it shapes now.
Unkept unkept_shaping() noexcept;

// Within the scope, this thread keeps the short texts it shapes as `how`
// says. A paragraph keeps the pieces it shapes again at its breaks (with
// `Unkept::No`): they recur.
class UnkeptShapingScope {
public:
    explicit UnkeptShapingScope(Unkept how = Unkept::Always) noexcept;
    ~UnkeptShapingScope();
    UnkeptShapingScope(const UnkeptShapingScope&) = delete;
    UnkeptShapingScope& operator=(const UnkeptShapingScope&) = delete;

private:
    Unkept was_;
};

// Shapes one run of one direction, script and style chain.
ShapedText shape_text(Engine& engine, std::size_t base, std::string_view text, const StyleChain& styles,
                      Dir dir, Lang lang, std::optional<Region> region);
// The hashes of what shaping reads of a chain: every property (what a run
// keeps as its `properties`), and those its glyphs depend on (all but a
// highlighted piece's source offset), which key the shaped glyphs.
struct ShapingKeys {
    morla_utils::Hash128 properties;
    morla_utils::Hash128 glyphs;
};
ShapingKeys shaping_properties_of(const StyleChain& styles);

// The two hashes part way along a chain, its links oldest first.
struct ShapingKeysState {
    morla_utils::Hasher all;
    morla_utils::Hasher glyphs;
    std::size_t n = 0;
    std::size_t m = 0;
};
// The keys of the chains of one paragraph's runs, each after the one
// before: runs whose chains share their older links (the pieces of a
// highlighted line, each its own colour and offset over the same listing)
// hash only the links they do not share. The chains must stay alive while
// it is used.
class ShapingKeysAlong {
public:
    ShapingKeys of(const StyleChain& styles);

private:
    std::vector<const StyleChain*> path_;
    std::vector<const StyleChain*> links_;
    std::vector<ShapingKeysState> states_;
};
// The same, given the chain's keys: the runs of one chain (a token cut into
// thousands of chunks) read them once.
ShapedText shape_text(Engine& engine, std::size_t base, std::string_view text, const StyleChain& styles,
                      const ShapingKeys& keys, Dir dir, Lang lang, std::optional<Region> region);

// The width of the run `shape_text` makes of the text and its number of
// glyphs, read off the kept glyphs of a short text without making the run.
struct ShapedWidth {
    double width = 0;
    std::size_t glyphs = 0;
};
ShapedWidth shaped_width(Engine& engine, std::string_view text, const StyleChain& styles, Dir dir, Lang lang,
                         std::optional<Region> region);

// The pieces of one paragraph shaped again while its lines are built, by
// byte range: candidate lines that share an end share its piece. A word's
// piece recurs wherever the word does: shaped pieces are also kept by their
// text and run, and a piece of the same text elsewhere takes their glyphs.
struct ReshapeCache {
    std::unordered_map<std::uint64_t, ShapedText> pieces;
    // The keys in `pieces` of the pieces of each text.
    std::unordered_map<std::string_view, std::vector<std::uint64_t>> by_text;
};

// The run cut to [start, end) of the paragraph text: borrowed glyphs when
// both ends are safe to break, shaped again otherwise.
ShapedText reshape(const ShapedText& text, Engine& engine, std::size_t start, std::size_t end,
                   ReshapeCache* cache = nullptr);
// One to three runs side by side.
struct ShapedParts {
    std::array<ShapedText, 3> parts;
    std::size_t n = 0;
    void push(ShapedText t) { parts[n++] = std::move(t); }
    ShapedText* begin() noexcept { return parts.data(); }
    ShapedText* end() noexcept { return parts.data() + n; }
    const ShapedText* begin() const noexcept { return parts.data(); }
    const ShapedText* end() const noexcept { return parts.data() + n; }
};

// The same as up to three parts side by side: a shaped head, borrowed
// glyphs, a shaped tail (left-to-right runs cut at unsafe points).
ShapedParts reshape_parts(const ShapedText& text, Engine& engine, std::size_t start, std::size_t end,
                          ReshapeCache* cache = nullptr);
// The same parts without copies: borrowed kept glyphs [a, c) of the run,
// or a piece shaped again (kept in the cache) standing for [start, end).
// `i` and `j` are the safe cuts at the left and right end.
struct ReshapePart {
    const ShapedText* text = nullptr;
    std::size_t a = 0;
    std::size_t c = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    bool borrowed = true;
};
struct ReshapePlan {
    std::array<ReshapePart, 3> parts;
    std::size_t n = 0;
    void push(ReshapePart p) { parts[n++] = p; }
    const ReshapePart* begin() const noexcept { return parts.data(); }
    const ReshapePart* end() const noexcept { return parts.data() + n; }
};
ReshapePlan reshape_plan(const ShapedText& text, Engine& engine, std::size_t start, std::size_t end,
                         ReshapeCache& cache, std::optional<std::size_t> i, std::optional<std::size_t> j);
// [start, end) of the run shaped on its own, kept in the cache.
const ShapedText& reshaped_piece(const ShapedText& text, Engine& engine, std::size_t start, std::size_t end,
                                 ReshapeCache& cache);
// Parts of one run side by side as one run; none when their kept glyphs do
// not run on.
std::optional<ShapedText> join_shaped(const std::vector<const ShapedText*>& parts);
// The kept-glyph index at which a cut at `offset` is safe, or none.
std::optional<std::size_t> find_safe_to_break(const ShapedText& text, std::size_t offset);

enum class HyphenSide : std::uint8_t { Start, End };
// A one-glyph run showing a hyphen, or none when no font has one.
std::optional<ShapedText> insert_hyphen(Engine& engine, bool fallback, const ShapedText& text,
                                        std::size_t position, HyphenSide side);

// The extent above and below the baseline (raw units, not negative).
std::pair<Abs, Abs> measure_text(const ShapedText& text, Engine& engine);
// The same, given the effective font size of the text's styles.
std::pair<Abs, Abs> measure_text(const ShapedText& text, Engine& engine, Abs size);
// The same, given also the top and bottom edges of the text's styles.
std::pair<Abs, Abs> measure_text(const ShapedText& text, Engine& engine, Abs size,
                                 const morla_library::foundations::cast::TopEdge& top_edge,
                                 const morla_library::foundations::enums::BottomEdge& bottom_edge);

// The font's metrics for sub- or superscripts, or the defaults (0.6 em
// wide and high; lowered by 0.2 em or raised by 0.5 em).
morla_library::text::font::ScriptMetrics script_metrics_or_default(const Font* font,
                                                                   morla_library::text::ShiftKind kind);

// The top and bottom edges for a font at a size (and a glyph, for bounds).
std::pair<Abs, Abs> text_edges_with(const Font& font, const morla_library::foundations::cast::TopEdge& top,
                                    const morla_library::foundations::enums::BottomEdge& bottom, Abs size,
                                    std::optional<std::uint16_t> glyph);
// The same with the edges of the text's styles.
std::pair<Abs, Abs> text_edges(const Font& font, const StyleChain& styles, Abs size,
                               std::optional<std::uint16_t> glyph);
// The same with a frame (its baseline and height) as the bounds.
std::pair<Abs, Abs> text_edges_of_frame(const Font& font, const StyleChain& styles, Abs size,
                                        std::optional<Abs> baseline, Abs height);

// ---- character classes and adjustability ----------------------------------------

CjkPunctStyle cjk_punct_style(Lang lang, std::optional<Region> region) noexcept;
// Asked of every glyph, so inline.
inline bool is_space(char32_t c) noexcept { return c == 0x20 || c == 0xA0 || c == 0x3000; }
// Han, Hiragana or Katakana (the ICU script codes, checked where ICU is
// at hand), or the prolonged sound mark.
inline constexpr std::int16_t kScriptHan = 17, kScriptHiragana = 20, kScriptKatakana = 22;
inline bool is_cj_script(char32_t c, std::int16_t script) noexcept {
    return script == kScriptHan || script == kScriptHiragana || script == kScriptKatakana || c == 0x30FC;
}
bool is_cjk_left_aligned_punctuation(char32_t c, double x_advance, double stretch_right,
                                     CjkPunctStyle style) noexcept;
bool is_cjk_right_aligned_punctuation(char32_t c, double advance_with_left) noexcept;
bool is_cjk_center_aligned_punctuation(char32_t c, CjkPunctStyle style) noexcept;
bool is_cjk_punctuation(const ShapedGlyph& g) noexcept;
bool is_cjk_opening_punctuation(char32_t c) noexcept;
bool is_cjk_closing_punctuation(char32_t c) noexcept;

}  // namespace morla_layout::inline_layout
