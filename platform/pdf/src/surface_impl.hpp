#pragma once
// A surface: the operators of one content stream, its resources, and two
// views of the graphics state: the one the caller asked for and the one the
// stream has set so far (so that unchanged state is not written again).
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adjust.hpp"
#include "doc_impl.hpp"

namespace platform_pdf {

namespace detail {
// Whether text runs take the shortcuts made for the common case (the loop
// for plain glyphs, the set-up of the last run written again); tests turn
// them off to compare their bytes with the general path's.
inline bool text_shortcuts = true;
// Whether a path drawn again in colours from the same state copies the
// operators it wrote the last time; tests compare with the general path.
inline bool path_shortcuts = true;
}  // namespace detail

struct SurfaceImpl {
    // The operator texts the state below holds, each kept once and named by
    // its number, so that saving and restoring the state copies no text and
    // equal numbers mean equal texts.
    class Texts {
    public:
        static constexpr uint32_t kEmpty = 0, kNoDash = 1, kPattern = 2;
        Texts() {
            for (std::string_view t : {"", "[] 0", "Pattern"}) id(t);
        }
        uint32_t id(std::string_view text) {
            auto [it, added] = ids_.try_emplace(std::string(text), static_cast<uint32_t>(texts_.size()));
            if (added) texts_.push_back(&it->first);
            return it->second;
        }
        const std::string& operator[](uint32_t id) const { return *texts_[id]; }

    private:
        std::unordered_map<std::string, uint32_t> ids_;
        std::vector<const std::string*> texts_;
    };

    // The graphics state as the stream has set it.
    struct Emitted {
        uint32_t fill_space = Texts::kEmpty,
                 stroke_space = Texts::kEmpty;  // empty: a device space set by shorthand
        uint32_t fill_color = Texts::kEmpty, stroke_color = Texts::kEmpty;  // the operator text last written
        float line_width = 1, miter_limit = 10;
        LineCap cap = LineCap::Butt;
        LineJoin join = LineJoin::Miter;
        uint32_t dash = Texts::kNoDash;
        float fill_alpha = 1, stroke_alpha = 1;
        int32_t font = -1;  // object number of the font set by Tf
        float font_size = -1;
        int render_mode = 0;
        double char_spacing = 0;  // Tc, in text space, as written
        friend bool operator==(const Emitted&, const Emitted&) = default;
    };

    // One pushed transform or clip. Only the outer levels save the state
    // with `q`; deeper ones are applied in place and re-applied after a
    // `Q q` when they are popped, so that nesting stays within the limit.
    struct Level {
        bool saved = false;
        Transform ctm_before;
        std::string ops;
        Emitted emitted_before;
    };
    static constexpr int kMaxSaved = 20;

    DocumentImpl* doc = nullptr;
    Texts texts;
    bool is_page = false;
    uint32_t index = 0;  // page index or content-stream id
    float height = 0;    // page height
    float unit = 1;      // the page's points per default user space unit
    std::string out;
    detail::Resources res;

    Transform ctm;  // user space to the stream's own space
    std::optional<Fill> fill;
    std::optional<Stroke> stroke;
    std::optional<uint64_t> location;
    Emitted em;
    std::vector<Level> levels;
    // The operator strings of popped levels, kept for their capacity.
    std::vector<std::string> spare_ops;
    // The last colours set on each side and the operator texts they made:
    // items that take turns in a few colours (text over striped cells)
    // build each once.
    struct ColorText {
        Color color;
        uint32_t want = Texts::kEmpty, space = Texts::kEmpty;
    };
    static constexpr std::size_t kColorTexts = 4;
    struct ColorTexts {
        ColorText entries[kColorTexts];
        std::size_t size = 0, next = 0;
    };
    ColorTexts color_texts[2];
    // The glyph codes of the run being drawn.
    std::vector<uint16_t> gids;
    // Whether the run `draw_text` last wrote made its operators from its
    // inputs and `em` alone: one colour, no mask, no marked text, nothing
    // reported, no Type 3 font.
    bool run_plain = false;
    // The last plain run `Surface::draw_glyphs_at` wrote, and its operators
    // between the transform and the `Q`: the same run drawn again from the
    // same state writes the same operators (a dotted fill repeats one dot
    // dozens of times), so they are copied instead of made again.
    struct LastRun {
        // Runs drawn again are dots, bullets and short words; a longer run
        // (a line) is not kept, which spares copying every line's glyphs.
        static constexpr std::size_t kMaxGlyphs = 32;
        bool valid = false;
        morla_utils::Arc<Font> font;
        float size = 0;
        std::vector<Glyph> glyphs;
        std::string text;
        Color color;
        float opacity = 1;
        Emitted before;
        // Where its operators are in `out`, which only grows.
        std::size_t ops_at = 0, ops_size = 0;
    };
    LastRun last_run;
    // The texts numbers were spelt to, in a small table in which a number
    // takes the slot of the one before with its hash: what `Spell` writes
    // for `v` at `p`, which has room for `Room` bytes. `Key` tells the
    // numbers apart (those that spell alike may share one).
    template <std::size_t Room, char* (*Spell)(char*, float), uint32_t (*Key)(float)>
    class SpeltTexts {
    public:
        char* put(char* p, float v) {
            const uint32_t key = Key(v);
            Entry& e = entries_[(key * 0x9E3779B1u) >> (32 - kBits)];
            if (e.size == 0 || e.key != key) {
                e.size = static_cast<uint8_t>(Spell(e.text, v) - e.text);
                e.key = key;
            }
            // The whole room: the bytes past the text are the caller's.
            std::memcpy(p, e.text, Room);
            return p + e.size;
        }

    private:
        static constexpr int kBits = 6;
        struct Entry {
            uint32_t key = 0;
            uint8_t size = 0;  // 0: none yet
            char text[Room] = {};
        };
        Entry entries_[std::size_t{1} << kBits];
    };
    static char* spell_real(char* p, float v) { return put_real(p, v); }
    static uint32_t bits_of(float v) { return std::bit_cast<uint32_t>(v); }
    // Whole tenths differ in their float's high bits alone, which the
    // hash would not spread: kept by their integer.
    static uint32_t whole_of(float k) { return static_cast<uint32_t>(static_cast<int32_t>(k)); }
    // The texts of the places that translations were written with, by
    // their bits: a table's cells share a few columns and each row its
    // line, and a row of dots its line.
    using PlaceTexts = SpeltTexts<kRealRoom, spell_real, bits_of>;
    PlaceTexts place_texts;
    // The texts of the adjustments written in text arrays, by their whole
    // tenths (below kTenthsLimit): a justified line's spaces share one,
    // and a font's kerning pairs come back to a few.
    using TenthsTexts = SpeltTexts<detail::kTenthsRoom, detail::put_tenths, whole_of>;
    TenthsTexts tenths_texts;
    // The last path drawn in colours alone (no pattern, no mask), what it
    // was drawn with, the states before and after, and where its operators
    // are in `out`: the rules and stripes of a table draw one path again
    // and again from the state a `Q` gives back, which writes the same
    // operators.
    struct LastPath {
        bool valid = false;
        std::vector<Path::Verb> verbs;
        std::vector<Point> points;
        std::optional<Fill> fill;
        std::optional<Stroke> stroke;
        Emitted before, after;
        std::size_t ops_at = 0, ops_size = 0;
    };
    LastPath last_path;
    // What set up the last plain run (its colour, opacity, render mode,
    // BT and font) from which state, and the state it left: runs after a
    // `Q` start from the same state, and most runs share their set-up.
    struct RunHead {
        bool valid = false;
        Emitted before, after;
        Color color;
        float opacity = 1;
        int32_t font = -1;
        float size = 0;
        std::string ops;
    };
    RunHead run_head;
    int saved_depth = 0;
    int marked_depth = 0;
    int32_t next_mcid = 0;

    // Records the q nesting reached with `extra` transient levels on top
    // of the saved ones.
    void note_depth(int extra) {
        if (saved_depth + extra > doc->max_q_depth) doc->max_q_depth = saved_depth + extra;
    }

    // Drawing helpers (surface.cpp).
    void push_level(std::string ops, const Transform& new_ctm);
    // Writes what makes `paint` current for filling or stroking; false when
    // it paints nothing. `bounds` (user space) bounds what is painted.
    bool set_paint(const Paint& paint, bool stroke, const Rect& bounds);
    void set_color(bool stroke, const Color& color);
    // The operator text that sets `color` and the colour space it needs
    // (empty: a device space set by the shorthand).
    void make_color_text(bool stroke, const Color& color, std::string& want, std::string& want_space);
    void set_alpha(float fill_alpha, float stroke_alpha);
    void set_stroke_params(const Stroke& s);
    // The soft mask (an ExtGState) of a paint whose stops are not all
    // opaque, or none.
    std::optional<Ref> paint_mask(const Paint& paint, const Rect& bounds);
    void write_path(const Path& path);
    void draw_path_once(const Path& path, const Fill* f, const Stroke* s);
    // Copies of a run's one glyph along its line, each `step` (text space)
    // after the one before: one string whose character spacing makes the
    // step.
    struct Spaced {
        std::size_t count = 0;
        double step = 0;
    };
    // `flat`: as draw_glyphs takes it.
    void draw_text(const morla_utils::Arc<Font>& font, float size, std::span<const Glyph> glyphs,
                   std::string_view text, const Fill* f, const Stroke* s, const Spaced* spaced = nullptr,
                   bool flat = false);
    // The spaced copies' spacing, place and string, after the run's set-up.
    void write_spaced(const Font::Impl& fi, uint16_t gid, float size, const Glyph& g, const Spaced& spaced);
    // The character spacing worked out last, by the bits of what it was
    // worked out from, and the glyph's width as a reader takes it: the rows
    // of dots of an outline share the glyph and size, each its own step.
    struct LastSpacing {
        bool valid = false;
        uint32_t width_bits = 0, size_bits = 0;
        uint64_t step_bits = 0;
        double width = 0;
        double tc = 0, written = 0;
        uint8_t length = 0;
        char text[64];
    };
    LastSpacing last_spacing;
    void num(float v) {
        char buf[kRealRoom + 1];
        out.append(buf, static_cast<std::size_t>(put_num(buf, v) - buf));
    }
    // The number and a space at `p`, which has room for kRealRoom + 1 bytes.
    char* put_num(char* p, float v) {
        if (doc->limits.strict && std::fabs(v) > Limits::kMaxReal && std::isfinite(v))
            doc->limits.real_too_large = true;
        p = put_real(p, v);
        *p++ = ' ';
        return p;
    }
};

}  // namespace platform_pdf
