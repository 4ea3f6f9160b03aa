// The operators of a content stream: graphics state, paths, colour, text,
// images and marked content.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "adjust.hpp"
#include "paint_objects.hpp"
#include "surface_impl.hpp"
#include "text.hpp"

namespace platform_pdf {

using morla_utils::Arc;

namespace {

// TJ arrays and content strings stay well inside the array limit.
constexpr std::size_t kMaxTjItems = 8000;

// A matrix's six numbers at `p`, which has room for kMatrixRoom bytes.
constexpr std::size_t kMatrixRoom = 6 * (kRealRoom + 1);
char* put_matrix(char* p, const Transform& t, SurfaceImpl::PlaceTexts& places) {
    if (t.sx == 1 && t.ky == 0 && t.kx == 0 && t.sy == 1) {
        // A translation, as the numbers below would write it.
        std::memcpy(p, "1 0 0 1 ", 8);
        p = places.put(p + 8, t.tx);
        *p++ = ' ';
        return places.put(p, t.ty);
    }
    const float v[] = {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty};
    for (int i = 0; i < 6; ++i) {
        if (i) *p++ = ' ';
        p = put_real(p, v[i]);
    }
    return p;
}

void push_matrix(std::string& out, const Transform& t, SurfaceImpl::PlaceTexts& places) {
    char buf[kMatrixRoom];
    out.append(buf, static_cast<std::size_t>(put_matrix(buf, t, places) - buf));
}

std::string dash_text(const std::optional<Dash>& dash) {
    std::string s = "[";
    float phase = 0;
    if (dash) {
        bool any_positive = false;
        for (float v : dash->array) any_positive = any_positive || v > 0;
        if (any_positive) {
            for (std::size_t i = 0; i < dash->array.size(); ++i) {
                if (i) s += ' ';
                push_real(s, std::max(0.0f, dash->array[i]));
            }
            phase = dash->phase;
        }
    }
    s += "] ";
    push_real(s, phase);
    return s;
}

bool finite_positive(float v) { return std::isfinite(v) && v > 0; }

// Bit for bit, so that no two inputs that may write differently compare
// equal.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

// ---------------------------------------------------------------------------
// State

void SurfaceImpl::push_level(std::string ops, const Transform& new_ctm) {
    Level& l = levels.emplace_back();
    l.ctm_before = ctm;
    if (saved_depth < kMaxSaved) {
        l.saved = true;
        l.emitted_before = em;
        ++saved_depth;
        note_depth(0);
        out += "q\n";
    }
    out += ops;
    l.ops = std::move(ops);
    ctm = new_ctm;
}

void SurfaceImpl::set_alpha(float fa, float sa) {
    fa = std::clamp(std::isfinite(fa) ? fa : 1.0f, 0.0f, 1.0f);
    sa = std::clamp(std::isfinite(sa) ? sa : 1.0f, 0.0f, 1.0f);
    if (fa == em.fill_alpha && sa == em.stroke_alpha) return;
    Ref gs = detail::alpha_state(*doc, fa, sa);
    out += '/';
    out += res.name(detail::Resources::ExtGState, gs);
    out += " gs\n";
    em.fill_alpha = fa;
    em.stroke_alpha = sa;
}

void SurfaceImpl::make_color_text(bool stroke, const Color& color, std::string& want,
                                  std::string& want_space) {
    auto comps = [&](std::initializer_list<uint8_t> vs) {
        for (uint8_t v : vs) {
            want += detail::unit_byte(v);
            want += ' ';
        }
    };
    // Grey and RGB: in ICC-based spaces, or the device spaces' shorthands.
    auto gray_or_rgb = [&](Ref (DocumentImpl::*space)(), const char* fill_op, const char* stroke_op) {
        if (doc->settings.device_independent_color) {
            want_space = res.name(detail::Resources::ColorSpace, (doc->*space)());
            want += stroke ? "SCN" : "scn";
        } else {
            want += stroke ? stroke_op : fill_op;
        }
    };
    if (auto* g = std::get_if<Gray>(&color)) {
        comps({g->v});
        gray_or_rgb(&DocumentImpl::gray_space, "g", "G");
    } else if (auto* c = std::get_if<Rgb>(&color)) {
        comps({c->r, c->g, c->b});
        gray_or_rgb(&DocumentImpl::srgb_space, "rg", "RG");
    } else if (auto* k = std::get_if<Cmyk>(&color)) {
        doc->device_cmyk = true;
        comps({k->c, k->m, k->y, k->k});
        want += stroke ? "K" : "k";
    } else {
        const auto& sep = std::get<Separation>(color);
        comps({sep.tint});
        want_space = res.name(detail::Resources::ColorSpace, detail::separation_space(*doc, sep));
        want += stroke ? "SCN" : "scn";
    }
}

void SurfaceImpl::set_color(bool stroke, const Color& color) {
    uint32_t& space = stroke ? em.stroke_space : em.fill_space;
    uint32_t& current = stroke ? em.stroke_color : em.fill_color;
    ColorTexts& memo = color_texts[stroke ? 1 : 0];
    const ColorText* found = nullptr;
    for (std::size_t k = 0; k < memo.size && !found; ++k)
        if (memo.entries[k].color == color) found = &memo.entries[k];
    if (!found) {
        std::string want, want_space;
        make_color_text(stroke, color, want, want_space);
        ColorText& slot = memo.entries[memo.next];
        memo.next = (memo.next + 1) % kColorTexts;
        if (memo.size < kColorTexts) ++memo.size;
        slot.color = color;
        slot.want = texts.id(want);
        slot.space = texts.id(want_space);
        found = &slot;
    }
    const uint32_t want = found->want;
    const uint32_t want_space = found->space;
    if (want_space == Texts::kEmpty) {
        // Shorthand operators set the device space too.
        if (current != want || space != Texts::kEmpty) {
            out += texts[want];
            out += '\n';
            current = want;
            space = Texts::kEmpty;
        }
        return;
    }
    if (space != want_space) {
        out += '/';
        out += texts[want_space];
        out += stroke ? " CS\n" : " cs\n";
        space = want_space;
        current = Texts::kEmpty;
    }
    if (current != want) {
        out += texts[want];
        out += '\n';
        current = want;
    }
}

bool SurfaceImpl::set_paint(const Paint& paint, bool stroke, const Rect&) {
    if (auto* c = std::get_if<Color>(&paint)) {
        set_color(stroke, *c);
        return true;
    }
    auto pattern = detail::paint_pattern(*doc, paint, ctm);
    if (!pattern) return false;
    uint32_t& space = stroke ? em.stroke_space : em.fill_space;
    uint32_t& current = stroke ? em.stroke_color : em.fill_color;
    if (space != Texts::kPattern) {
        out += stroke ? "/Pattern CS\n" : "/Pattern cs\n";
        space = Texts::kPattern;
        current = Texts::kEmpty;
    }
    std::string want = "/" + res.name(detail::Resources::Pattern, *pattern) + (stroke ? " SCN" : " scn");
    if (texts[current] != want) {
        out += want;
        out += '\n';
        current = texts.id(want);
    }
    return true;
}

void SurfaceImpl::set_stroke_params(const Stroke& s) {
    float w = std::isfinite(s.width) ? std::max(0.0f, s.width) : 0.0f;
    if (w != em.line_width) {
        num(w);
        out += "w\n";
        em.line_width = w;
    }
    if (s.cap != em.cap) {
        out += static_cast<char>('0' + static_cast<int>(s.cap));
        out += " J\n";
        em.cap = s.cap;
    }
    if (s.join != em.join) {
        out += static_cast<char>('0' + static_cast<int>(s.join));
        out += " j\n";
        em.join = s.join;
    }
    float miter = std::isfinite(s.miter_limit) ? std::max(1.0f, s.miter_limit) : 10.0f;
    if (s.join == LineJoin::Miter && miter != em.miter_limit) {
        num(miter);
        out += "M\n";
        em.miter_limit = miter;
    }
    std::string d = dash_text(s.dash);
    if (d != texts[em.dash]) {
        out += d;
        out += " d\n";
        em.dash = texts.id(d);
    }
}

std::optional<Ref> SurfaceImpl::paint_mask(const Paint& paint, const Rect& bounds) {
    if (std::holds_alternative<Color>(paint) || std::holds_alternative<TilingPattern>(paint))
        return std::nullopt;
    if (paint_is_opaque(paint, 1)) return std::nullopt;
    return detail::paint_soft_mask(*doc, paint, bounds);
}

// ---------------------------------------------------------------------------
// Paths

void SurfaceImpl::write_path(const Path& path) { detail::write_path_ops(out, path, 1, &doc->limits); }

void SurfaceImpl::draw_path_once(const Path& path, const Fill* f, const Stroke* s) {
    Rect bounds = path.bounds();
    if (s) {
        float grow = s->width * std::max(1.0f, s->miter_limit);
        bounds = {bounds.x0 - grow, bounds.y0 - grow, bounds.x1 + grow, bounds.y1 + grow};
    }
    std::optional<Ref> mask;
    if (f) mask = paint_mask(f->paint, bounds);
    if (!mask && s) mask = paint_mask(s->paint, bounds);
    if (mask) {
        note_depth(1);
        out += "q\n/";
        out += res.name(detail::Resources::ExtGState, *mask);
        out += " gs\n";
    }
    std::optional<Emitted> before;
    if (mask) before = em;
    if (f && !set_paint(f->paint, false, bounds)) f = nullptr;
    if (s && !set_paint(s->paint, true, bounds)) s = nullptr;
    if (f || s) {
        set_alpha(f ? f->opacity : em.fill_alpha, s ? s->opacity : em.stroke_alpha);
        if (s) set_stroke_params(*s);
        write_path(path);
        if (f && s)
            out += f->rule == FillRule::EvenOdd ? "B*\n" : "B\n";
        else if (f)
            out += f->rule == FillRule::EvenOdd ? "f*\n" : "f\n";
        else
            out += "S\n";
    }
    if (mask) {
        out += "Q\n";
        em = std::move(*before);
    }
}

// ---------------------------------------------------------------------------
// Text

namespace {

// Equal texts; most are a character or two, too short to pay for a call.
bool same_text(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (b.size() > 4) return std::memcmp(a.data(), b.data(), b.size()) == 0;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A glyph that stands for its text may go through the plain paths
// (`write_plain_glyphs`), which read its width as made: it is made when
// the glyph's text is claimed.
void made_for_plain_paths(const detail::FontUsage& u, uint16_t g) { static_cast<void>(u.f->width1000(g)); }

// Whether the font's character map can give this cluster's text; claims
// the glyphs' texts when it can. Otherwise the cluster needs ActualText.
bool claim_text(detail::FontUsage& u, const uint16_t* gids, std::size_t n, std::string_view text) {
    using detail::GlyphText;
    auto& st = u.text_state;
    if (n == 1) {
        uint16_t g = gids[0];
        switch (st[g]) {
            case GlyphText::Unset:
                if (text.empty()) {
                    st[g] = GlyphText::Empty;
                } else {
                    st[g] = GlyphText::Text;
                    u.texts[g] = std::string(text);
                    made_for_plain_paths(u, g);
                }
                return true;
            case GlyphText::Text:
                return same_text(u.texts[g], text);
            case GlyphText::Empty:
                return text.empty();
        }
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (gids[i] == gids[j]) return text.empty();
    uint16_t first = gids[0];
    bool ok = st[first] == GlyphText::Unset ||
              (st[first] == GlyphText::Text && same_text(u.texts[first], text)) ||
              (st[first] == GlyphText::Empty && text.empty());
    for (std::size_t i = 1; ok && i < n; ++i) ok = st[gids[i]] != GlyphText::Text;
    if (!ok) return false;
    if (st[first] == GlyphText::Unset) {
        if (text.empty()) {
            st[first] = GlyphText::Empty;
        } else {
            st[first] = GlyphText::Text;
            u.texts[first] = std::string(text);
            made_for_plain_paths(u, first);
        }
    }
    for (std::size_t i = 1; i < n; ++i) st[gids[i]] = GlyphText::Empty;
    return true;
}

// The code of its own for a TrueType glyph drawn for another text than
// the one its code already stands for, or 0 when the codes ran out.
uint16_t alias_code(detail::FontUsage& u, uint16_t gid, std::string_view text) {
    auto key = std::make_pair(gid, std::string(text));
    if (auto it = u.alias_codes.find(key); it != u.alias_codes.end()) return it->second;
    const std::size_t code = std::size_t{u.f->glyph_count} + u.aliases.size();
    if (code > 0xFFFF) return 0;
    u.aliases.push_back(key);
    u.alias_codes.emplace(std::move(key), static_cast<uint16_t>(code));
    return static_cast<uint16_t>(code);
}

// Whether every glyph of a cluster after the first, each once and none the
// first, can stand for no text.
bool may_stand_for_nothing(const detail::FontUsage& u, const uint16_t* gids, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        if (u.text_state[gids[i]] == detail::GlyphText::Text) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (gids[i] == gids[j]) return false;
    }
    return true;
}

// What a byte of a literal string is written as: 0 as itself, else the
// character after a backslash.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> t{};
    t['('] = '(';
    t[')'] = ')';
    t['\\'] = '\\';
    t['\r'] = 'r';
    t['\n'] = 'n';
    return t;
}();

struct PlainGlyphs;

// A two-byte code's bytes in the order a string takes them, as they lie in
// memory.
inline uint16_t written_code(uint32_t code) {
    const char two[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    uint16_t v;
    std::memcpy(&v, two, 2);
    return v;
}

// Appends glyph codes to a TJ array, splitting it before the limit. The
// array's bytes gather in a buffer that goes to the stream in pieces and
// at the array's end, so the caller writes nothing else while it is open.
// The buffer lies outside the writer, so that its stores leave the
// writer's state in registers.
class TjWriter {
public:
    static constexpr std::size_t kRoom = 512;
    TjWriter(std::string& out, char* buf, bool hex) : out_(&out), buf_(buf), hex_(hex) {}
    bool open() const { return open_; }
    // Whether a string is open: codes then go on in it as they are.
    bool in_string() const { return in_string_; }
    void begin() {
        put('[');
        open_ = true;
        items_ = 0;
    }
    // An adjustment of `k` tenths (`n` = k / 10).
    void adjust(float k, float n) {
        count();
        // The string's end, a space and the number.
        room(2 + kRealRoom);
        char* p = buf_ + n_;
        if (in_string_) {
            *p++ = hex_ ? '>' : ')';
            in_string_ = false;
        }
        if (items_ > 1) *p++ = ' ';
        p = std::fabs(k) < detail::kTenthsLimit ? detail::put_tenths(p, k) : put_real(p, n);
        n_ = static_cast<std::size_t>(p - buf_);
    }
    // A two-byte code known to need no escape, in a literal string: its
    // bytes as FontUsage::plain_codes holds them.
    void plain_code(uint16_t written) {
        if (!in_string_) open_string();
        room(2);
        std::memcpy(buf_ + n_, &written, 2);
        n_ += 2;
    }
    void code(uint32_t c, int bytes) {
        if (!in_string_) open_string();
        room(kMostCode);
        n_ += encode(c, bytes, buf_ + n_);
    }
    // `times` copies of one code, one after the other in the string.
    void repeat_code(uint32_t c, int bytes, std::size_t times) {
        if (!in_string_) open_string();
        char one[kMostCode];
        const std::size_t length = encode(c, bytes, one);
        while (times > 0) {
            room(length);
            const std::size_t fit = std::min(times, (kRoom - n_) / length);
            char* const at = buf_ + n_;
            if (length == 2) {
                for (std::size_t k = 0; k < fit; ++k) std::memcpy(at + 2 * k, one, 2);
            } else {
                for (std::size_t k = 0; k < fit; ++k) std::memcpy(at + k * length, one, length);
            }
            n_ += fit * length;
            times -= fit;
        }
    }
    // Ends the string, if open: the next code begins another.
    void end_string() { close_string(); }
    // Closes the array, if open, keeping its bytes in the buffer: other
    // operators may follow them there (`raw`).
    void close() {
        if (!open_) return;
        close_string();
        room(4);
        std::memcpy(buf_ + n_, "]TJ\n", 4);
        n_ += 4;
        open_ = false;
    }
    // Closes the array, if open, writes `then` (a few bytes) after it and
    // hands the buffer to the stream: the caller may write to it next.
    void end(std::string_view then = {}) {
        close();
        raw(then);
        flush();
    }
    // Operator bytes between arrays, through the buffer, so that the
    // stream takes a run's set-up, place and codes in one piece.
    void raw(std::string_view bytes) {
        if (bytes.size() > kRoom) {
            flush();
            out_->append(bytes);
            return;
        }
        room(bytes.size());
        // An empty view may have no data at all, which memcpy may not take.
        if (!bytes.empty()) std::memcpy(buf_ + n_, bytes.data(), bytes.size());
        n_ += bytes.size();
    }
    // Makes room for `n` bytes now, so that none written next hands the
    // buffer on before they are all there.
    void room(std::size_t n) {
        if (n_ + n > kRoom) flush();
    }
    // How many bytes the buffer holds; `drop_to` takes back those after.
    std::size_t buffered() const { return n_; }
    void drop_to(std::size_t n) { n_ = n; }
    // Hands what the buffer holds to the stream.
    void flush() {
        out_->append(buf_, n_);
        n_ = 0;
    }

private:
    template <bool Flat>
    friend std::size_t append_known_codes(const PlainGlyphs& r, std::size_t i, TjWriter& w, float& tx,
                                          float& x, float& y, float seg_y);
    // At most four bytes' escapes or digits.
    static constexpr std::size_t kMostCode = 16;
    // Writes a code's bytes at `at`, as the string takes them, and returns
    // how many.
    std::size_t encode(uint32_t c, int bytes, char* at) const {
        if (bytes == 2 && !hex_) {
            const unsigned hi = (c >> 8) & 0xFF, lo = c & 0xFF;
            if ((kEscapes[hi] | kEscapes[lo]) == 0) {
                at[0] = static_cast<char>(hi);
                at[1] = static_cast<char>(lo);
                return 2;
            }
        }
        char* p = at;
        for (int b = bytes - 1; b >= 0; --b) {
            unsigned char byte = static_cast<unsigned char>((c >> (8 * b)) & 0xFF);
            if (hex_) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                *p++ = kHex[byte >> 4];
                *p++ = kHex[byte & 15];
                continue;
            }
            if (const char e = kEscapes[byte]) {
                *p++ = '\\';
                *p++ = e;
            } else {
                *p++ = static_cast<char>(byte);
            }
        }
        return static_cast<std::size_t>(p - at);
    }
    void put(char c) {
        room(1);
        buf_[n_++] = c;
    }
    void close_string() {
        if (!in_string_) return;
        put(hex_ ? '>' : ')');
        in_string_ = false;
    }
    // Counted before it is opened: an array split there never parts the
    // string from its opening.
    void open_string() {
        count();
        room(2);
        if (items_ > 1 && !hex_) buf_[n_++] = ' ';
        buf_[n_++] = hex_ ? '<' : '(';
        in_string_ = true;
    }
    // Counts the item about to be written (items_ is then the number in
    // the array with it); when the array is full, the item starts the next
    // one.
    void count() {
        if (++items_ <= kMaxTjItems) return;
        end();
        begin();
        items_ = 1;
    }

    std::string* out_;
    char* buf_;
    bool hex_;
    bool open_ = false;
    bool in_string_ = false;
    std::size_t items_ = 0;
    std::size_t n_ = 0;
};

// Where the text run's pen is: the segment begun by the last Tm (its
// line and where the codes written since leave the text position), and
// the pen of the shaped run.
struct TextPen {
    bool segment = false;
    float seg_y = 0, tx = 0, x = 0, y = 0;
};

// The adjustment that brings the text position from `tx` to `want_x`.
// Differences below half a thousandth of an em are carried on rather than
// written. (Zero, whatever its sign, is not written.)
inline void adjust_to(TjWriter& tj, float& tx, float want_x) {
    const float k = detail::round_adjust((tx - want_x) * 10000.0f);
    const float n = k / 10.0f;
    if (std::fabs(n) >= 0.5f) {
        if (!tj.open()) tj.begin();
        tj.adjust(k, n);
        tx -= n / 1000.0f;
    }
}

// A glyph's cluster, both ends in one word.
inline uint64_t text_range(const Glyph& g) {
    static_assert(offsetof(Glyph, text_end) == offsetof(Glyph, text_start) + 4);
    uint64_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&g) + offsetof(Glyph, text_start), sizeof v);
    return v;
}

// A run's glyphs and what the font's use says of them, read once: for all
// the compiler knows, the stores of the codes could change them.
struct PlainGlyphs {
    const Glyph* glyphs;
    const uint16_t* ids;  // clamped
    std::size_t count;
    std::string_view text;
    // Made: every glyph here stands for its text, claimed before.
    const std::atomic<float>* widths;
    const uint16_t* cids;  // null: the glyph ids
    uint8_t* used;
    const detail::GlyphText* states;
    const std::string* texts;
    uint32_t* plain_codes;  // FontUsage::plain_codes
    SurfaceImpl::TenthsTexts* tenths;
    bool hex;
    // No glyph has an offset or a vertical advance.
    bool flat;
};

// Within an open literal string (plain codes are kept for no other),
// glyphs whose one-byte text their code was written for before (so
// already used): their two bytes and the adjustments before them go
// straight into the writer's buffer, as `adjust_to` and `plain_code`
// would write them, while it has room and the array does not split.
// Returns where the first other glyph is, which the caller writes as
// before.
template <bool Flat>
[[gnu::always_inline]] inline std::size_t append_known_codes(const PlainGlyphs& r, std::size_t i, TjWriter& w,
                                                             float& tx, float& x, float& y, float seg_y) {
    // An adjustment between two strings and the code after it.
    constexpr std::size_t kMost = 2 + kRealRoom + 2 + 2;
    char* const buf = w.buf_;
    std::size_t n = w.n_;
    std::size_t items = w.items_;
    const std::size_t count = r.count;
    const std::size_t text_size = r.text.size();
    const char* const text = r.text.data();
    for (; i < count; ++i) {
        const Glyph& g = r.glyphs[i];
        if (i + 1 < count && text_range(r.glyphs[i + 1]) == text_range(g)) break;
        const uint32_t start = g.text_start, end = g.text_end;
        if (uint64_t{end} != uint64_t{start} + 1 || end > text_size) break;
        const uint16_t gid = r.ids[i];
        const uint32_t plain = r.plain_codes[gid];
        if ((plain >> 16) != (detail::FontUsage::kPlainCode >> 16 | uint8_t(text[start]))) break;
        const float want_x = Flat ? x : x + g.x_offset;
        if (!Flat && y + g.y_offset != seg_y) break;
        if (n + kMost > TjWriter::kRoom) break;
        const float d = (tx - want_x) * 10000.0f;
        if (!(std::fabs(d) < 4.5f)) {
            const float k = detail::round_adjust(d);
            const float tenths = k / 10.0f;
            if (std::fabs(tenths) >= 0.5f) {
                if (!(std::fabs(k) < detail::kTenthsLimit) || items + 2 > kMaxTjItems) break;
                // The string ends, the adjustment follows it, the next
                // string opens after it: each past the array's first item.
                buf[n] = ')';
                buf[n + 1] = ' ';
                n = static_cast<std::size_t>(r.tenths->put(buf + n + 2, k) - buf);
                buf[n] = ' ';
                buf[n + 1] = '(';
                n += 2;
                items += 2;
                tx -= tenths / 1000.0f;
            }
        }
        const auto written = static_cast<uint16_t>(plain);
        std::memcpy(buf + n, &written, 2);
        n += 2;
        tx += r.widths[gid].load(std::memory_order_relaxed) / 1000.0f;
        x += g.x_advance;
        if (!Flat) y += g.y_advance;
    }
    w.n_ = n;
    w.items_ = items;
    return i;
}

// Most glyphs of a run in an outline font each make a cluster of their
// own and already stand for its text, on the segment's line: they need
// nothing claimed, reported or marked, only their place and their code.
// Writes them from `i` on, with the writer's and the pen's state in
// registers, and returns where the first other glyph is. The glyph 0 and
// empty texts are left to the general path, which reports them. Kept out
// of draw_text, whose size would leave that state on the stack.
template <bool Flat>
[[gnu::noinline]] std::size_t write_plain_run(const PlainGlyphs& glyph_run, std::size_t i, TextPen& pen,
                                              TjWriter& tj) {
    // Copies, which no store through a pointer can change.
    const PlainGlyphs r = glyph_run;
    TjWriter w = tj;
    float tx = pen.tx, x = pen.x, y = pen.y;
    const float seg_y = pen.seg_y;
    for (; i < r.count; ++i) {
        if (w.in_string()) {
            i = append_known_codes<Flat>(r, i, w, tx, x, y, seg_y);
            if (i == r.count) break;
        }
        const Glyph& g = r.glyphs[i];
        if (i + 1 < r.count && text_range(r.glyphs[i + 1]) == text_range(g)) break;
        // Ranges out of order or past the text are the general path's to
        // clamp.
        const uint32_t start = g.text_start, end = g.text_end;
        if (start > end || end > r.text.size()) break;
        const uint16_t gid = r.ids[i];
        const std::size_t length = end - start;
        const char* const cluster = r.text.data() + start;
        // Mostly a glyph met before for the same single byte.
        const uint32_t plain = r.plain_codes[gid];
        const bool known_plain =
            length == 1 && (plain >> 16) == (detail::FontUsage::kPlainCode >> 16 | uint8_t(cluster[0]));
        if (!known_plain) {
            if (gid == 0 || r.states[gid] != detail::GlyphText::Text) break;
            const std::string& known = r.texts[gid];
            if (known.size() != length) break;
            if (length == 1 ? known[0] != cluster[0] : !same_text(known, std::string_view(cluster, length)))
                break;
        }
        const float want_x = Flat ? x : x + g.x_offset;
        if (!Flat && y + g.y_offset != seg_y) break;
        r.used[gid] = 1;
        // Below 4.5 ten-thousandths the rounded tenths stay under the half
        // that is written: no adjustment (most glyphs).
        if (!(std::fabs((tx - want_x) * 10000.0f) < 4.5f)) adjust_to(w, tx, want_x);
        if (!w.open()) w.begin();
        if (known_plain) {
            w.plain_code(static_cast<uint16_t>(plain));
        } else {
            const uint32_t code = r.cids ? r.cids[gid] : gid;
            w.code(code, 2);
            if (length == 1 && !r.hex && (kEscapes[code >> 8] | kEscapes[code & 0xFF]) == 0)
                r.plain_codes[gid] =
                    detail::FontUsage::kPlainCode | uint32_t(uint8_t(cluster[0])) << 16 | written_code(code);
        }
        tx += r.widths[gid].load(std::memory_order_relaxed) / 1000.0f;
        x += g.x_advance;
        if (!Flat) y += g.y_advance;
    }
    tj = w;
    pen.tx = tx;
    pen.x = x;
    pen.y = y;
    return i;
}

// A flat run's pen stays on its line, where its segment began: nothing
// moves it off, so that nothing is checked or added for it.
std::size_t write_plain_glyphs(const PlainGlyphs& r, std::size_t i, TextPen& pen, TjWriter& tj) {
    return r.flat ? write_plain_run<true>(r, i, pen, tj) : write_plain_run<false>(r, i, pen, tj);
}

// A string of copies of one glyph is split before a string grows past
// what archival readers take (32,767 bytes).
constexpr std::size_t kMaxStringCodes = 8000;

// A real as a reader takes it from what put_real writes.
double as_written(double v) {
    char buf[kRealRoom];
    const char* const end = put_real(buf, v);
    double r = 0;
    std::from_chars(buf, end, r);
    return r;
}

// Copies of one glyph each placed on its own, as a run of their own: the
// first at the origin, each next `step` further along the line.
void expand_spaced(std::span<const Glyph> glyphs, std::string_view text, float size,
                   const SurfaceImpl::Spaced& spaced, std::vector<Glyph>& run, std::string& texts) {
    run.reserve(spaced.count * glyphs.size());
    texts.reserve(spaced.count * text.size());
    const auto length = static_cast<uint32_t>(text.size());
    for (std::size_t k = 0; k < spaced.count; ++k) {
        const auto dx = static_cast<float>(static_cast<double>(k) * spaced.step / size);
        float x = 0, y = 0;
        for (const Glyph& g : glyphs) {
            Glyph c = g;
            c.x_offset = dx + (x + g.x_offset);
            c.y_offset = y + g.y_offset;
            c.x_advance = 0;
            c.y_advance = 0;
            c.text_start = static_cast<uint32_t>(k) * length + g.text_start;
            c.text_end = static_cast<uint32_t>(k) * length + g.text_end;
            run.push_back(c);
            x += g.x_advance;
            y += g.y_advance;
        }
        texts.append(text);
    }
}

// The character spacing of copies `step` apart: what the step leaves of
// the glyph's width as a reader takes it (the widths and the size as
// written). Written to eight decimals, so that a row of thousands of
// copies ends within a thousandth of a point of its place.
void write_spacing(SurfaceImpl& s, const Font::Impl& fi, uint16_t gid, float size, double step) {
    SurfaceImpl::LastSpacing& last = s.last_spacing;
    const float width1000 = fi.width1000(gid);
    const uint32_t width_bits = std::bit_cast<uint32_t>(width1000), size_bits = std::bit_cast<uint32_t>(size);
    const uint64_t step_bits = std::bit_cast<uint64_t>(step);
    const bool same_width = last.valid && last.width_bits == width_bits && last.size_bits == size_bits;
    if (!same_width || last.step_bits != step_bits) {
        const double width = same_width ? last.width : as_written(width1000) / 1000.0 * as_written(size);
        const double tc = step - width;
        char buf[64];
        const std::to_chars_result r =
            std::to_chars(buf, buf + sizeof buf - 4, tc, std::chars_format::fixed, 8);
        char* p = r.ptr;
        if (r.ec != std::errc{}) {
            p = put_real(buf, tc);
        } else {
            while (p[-1] == '0') --p;
            if (p[-1] == '.') --p;
            if (p - buf == 2 && buf[0] == '-' && buf[1] == '0') {
                buf[0] = '0';
                p = buf + 1;
            }
        }
        double written = 0;
        std::from_chars(buf, p, written);
        last = {true, width_bits, size_bits, step_bits, width, tc, written, static_cast<uint8_t>(p - buf),
                {}};
        std::memcpy(last.text, buf, last.length);
    }
    if (s.doc->limits.strict && std::fabs(last.tc) > Limits::kMaxReal) s.doc->limits.real_too_large = true;
    if (last.written == s.em.char_spacing) return;
    char line[sizeof last.text + 4];
    std::memcpy(line, last.text, last.length);
    std::memcpy(line + last.length, " Tc\n", 4);
    s.out.append(line, last.length + std::size_t{4});
    s.em.char_spacing = last.written;
}

}  // namespace

void SurfaceImpl::write_spaced(const Font::Impl& fi, uint16_t gid, float size, const Glyph& g,
                               const Spaced& spaced) {
    write_spacing(*this, fi, gid, size, spaced.step);
    // Where a run of the glyph alone would begin.
    char tm[9 + 2 * (kRealRoom + 1) + 3];
    std::memcpy(tm, "1 0 0 -1 ", 9);
    char* p = put_num(tm + 9, g.x_offset * size);
    p = put_num(p, -g.y_offset * size);
    std::memcpy(p, "Tm\n", 3);
    out.append(tm, static_cast<std::size_t>(p + 3 - tm));
    char tj_buf[TjWriter::kRoom];
    TjWriter tj(out, tj_buf, doc->settings.readable);
    tj.begin();
    const uint32_t code = fi.cid(gid);
    for (std::size_t k = 0; k < spaced.count; k += kMaxStringCodes) {
        if (k) tj.end_string();
        tj.repeat_code(code, 2, std::min(kMaxStringCodes, spaced.count - k));
    }
    tj.end("ET\n");
}

void SurfaceImpl::draw_text(const Arc<Font>& font, float size, std::span<const Glyph> glyphs,
                            std::string_view text, const Fill* f, const Stroke* s, const Spaced* spaced,
                            bool flat) {
    detail::FontUsage& usage = doc->font_usage(font);
    const Font::Impl& fi = *usage.f;
    bool type3 = fi.embedding == FontEmbedding::OutlineType3 || fi.embedding == FontEmbedding::BitmapType3;
    uint16_t spaced_gid = 0;
    if (spaced) {
        // One string only where its code stands for the glyph's text and
        // the font's widths place it; else each copy placed on its own.
        const Glyph& g = glyphs[0];
        spaced_gid = fi.clamp(g.id);
        const bool fits =
            glyphs.size() == 1 && !type3 && f && !s && std::holds_alternative<Color>(f->paint) &&
            spaced_gid != 0 && g.text_start < g.text_end && g.text_end <= text.size() &&
            claim_text(usage, &spaced_gid, 1, text.substr(g.text_start, g.text_end - g.text_start));
        if (!fits) {
            std::vector<Glyph> run;
            std::string texts;
            expand_spaced(glyphs, text, size, *spaced, run, texts);
            draw_text(font, size, run, texts, f, s);
            return;
        }
    }

    // Bounds for soft masks: the run's advance by the font's box. Only a
    // gradient asks for them; a colour has no mask.
    Rect bounds{};
    if ((f && !std::holds_alternative<Color>(f->paint)) || (s && !std::holds_alternative<Color>(s->paint))) {
        float advance = 0;
        for (const auto& g : glyphs) advance += g.x_advance;
        float em_scale = size / static_cast<float>(fi.upem);
        bounds = {std::min(0.0f, advance * size), -fi.bbox.y1 * em_scale, std::max(0.0f, advance * size),
                  -fi.bbox.y0 * em_scale};
    }
    std::optional<Ref> mask;
    if (f) mask = paint_mask(f->paint, bounds);
    if (!mask && s) mask = paint_mask(s->paint, bounds);
    std::optional<Emitted> before;
    if (mask) {
        before = em;
        note_depth(1);
        out += "q\n/";
        out += res.name(detail::Resources::ExtGState, *mask);
        out += " gs\n";
    }
    run_plain = !type3 && !mask && f && !s && std::holds_alternative<Color>(f->paint);
    auto set_font = [&](Ref r) {
        if (em.font == r.num && em.font_size == size) return;
        out += '/';
        out += res.name(detail::Resources::Font, r);
        out += ' ';
        num(size);
        out += "Tf\n";
        em.font = r.num;
        em.font_size = size;
    };
    // What the run writes from here gathers in the writer's buffer, which
    // goes to the stream when the run ends or writes an operator of its own
    // (it starts empty: anything before may write to the stream).
    char tj_buf[TjWriter::kRoom];
    TjWriter tj(out, tj_buf, doc->settings.readable);
    // A plain run set up from the state the last one was set up from, in
    // its colour, font and size, writes what that one wrote; its resources
    // are named already.
    const bool same_head = run_plain && detail::text_shortcuts && run_head.valid && run_head.before == em &&
                           run_head.font == usage.ref.num && same_bits(run_head.size, size) &&
                           same_bits(run_head.opacity, f->opacity) &&
                           run_head.color == std::get<Color>(f->paint);
    if (same_head) {
        tj.raw(run_head.ops);
        em = run_head.after;
    } else {
        const std::size_t head_at = out.size();
        const Emitted head_before = em;
        if (f && !set_paint(f->paint, false, bounds)) f = nullptr;
        if (s && !set_paint(s->paint, true, bounds)) s = nullptr;
        if (!f && !s) {
            run_plain = false;
            if (mask) {
                out += "Q\n";
                em = std::move(*before);
            }
            return;
        }
        set_alpha(f ? f->opacity : em.fill_alpha, s ? s->opacity : em.stroke_alpha);
        if (s) set_stroke_params(*s);
        int mode = f && s ? 2 : s ? 1 : 0;
        if (mode != em.render_mode) {
            out += static_cast<char>('0' + mode);
            out += " Tr\n";
            em.render_mode = mode;
        }
        out += "BT\n";
        if (!type3) set_font(usage.ref);
        if (run_plain) {
            run_head.valid = true;
            run_head.before = head_before;
            run_head.after = em;
            run_head.color = std::get<Color>(f->paint);
            run_head.opacity = f->opacity;
            run_head.font = usage.ref.num;
            run_head.size = size;
            run_head.ops.assign(out, head_at);
        }
    }
    if (spaced) {
        tj.flush();
        write_spaced(fi, spaced_gid, size, glyphs[0], *spaced);
        usage.used[spaced_gid] = 1;
        if (mask) {
            out += "Q\n";
            em = std::move(*before);
        }
        return;
    }
    if (em.char_spacing != 0) {
        tj.raw("0 Tc\n");
        em.char_spacing = 0;
    }

    TextPen pen;
    // A segment's line and start, the text matrix at (x, y).
    constexpr std::size_t kTmRoom = 9 + 2 * (kRealRoom + 1) + 3;
    const auto write_tm = [this](TjWriter& w, float x, float y) {
        char tm[kTmRoom];
        std::memcpy(tm, "1 0 0 -1 ", 9);
        char* p = put_num(tm + 9, x);
        p = put_num(p, y);
        std::memcpy(p, "Tm\n", 3);
        w.raw(std::string_view(tm, static_cast<std::size_t>(p + 3 - tm)));
    };
    const std::size_t count = glyphs.size();
    gids.resize(count);
    uint16_t* const ids = gids.data();
    for (std::size_t i = 0; i < count; ++i) ids[i] = fi.clamp(glyphs[i].id);
    const PlainGlyphs plain{glyphs.data(),
                            ids,
                            count,
                            text,
                            fi.widths1000_made(),
                            fi.cids.empty() ? nullptr : fi.cids.data(),
                            usage.used.data(),
                            usage.text_state.data(),
                            usage.texts.data(),
                            usage.plain_codes.data(),
                            &tenths_texts,
                            doc->settings.readable,
                            flat};

    std::size_t i = 0;
    // Mostly a run begins with a glyph of one byte's text: its place, then
    // the glyph through the plain loop, as the general path below would
    // write them; taken back when the loop leaves the glyph to that path
    // (which may mark its text before the place). Other first clusters
    // (more glyphs or bytes, which would mostly be taken back) go to that
    // path at once.
    if (count > 0 && !type3 && detail::text_shortcuts &&
        uint64_t{glyphs[0].text_end} == uint64_t{glyphs[0].text_start} + 1 &&
        (count == 1 || text_range(glyphs[1]) != text_range(glyphs[0]))) {
        tj.room(kTmRoom);
        const std::size_t mark = tj.buffered();
        const float want_x = pen.x + glyphs[0].x_offset;
        const float want_y = pen.y + glyphs[0].y_offset;
        write_tm(tj, want_x * size, -want_y * size);
        pen.segment = true;
        pen.seg_y = want_y;
        pen.tx = want_x;
        i = write_plain_glyphs(plain, 0, pen, tj);
        if (i == 0) {
            tj.drop_to(mark);
            pen = TextPen{};
        }
    }
    while (i < count) {
        if (pen.segment && !type3 && detail::text_shortcuts) {
            i = write_plain_glyphs(plain, i, pen, tj);
            if (i == count) break;
        }
        // One cluster: glyphs that share a text range.
        std::size_t j = i + 1;
        while (j < count && glyphs[j].text_start == glyphs[i].text_start &&
               glyphs[j].text_end == glyphs[i].text_end)
            ++j;
        std::size_t a = std::min<std::size_t>(glyphs[i].text_start, text.size());
        std::size_t b =
            std::min<std::size_t>(std::max(glyphs[i].text_end, glyphs[i].text_start), text.size());
        std::string_view cluster_text = text.substr(a, b - a);
        if (cluster_text.empty() && doc->settings.ua1) {
            doc->missing_text(location);
            run_plain = false;
        }
        if (doc->pdfa2b() && !cluster_text.empty() && std::find(ids + i, ids + j, uint16_t{0}) != ids + j) {
            doc->text_not_shown(location, cluster_text, fi);
            run_plain = false;
        }
        bool actual = !claim_text(usage, ids + i, j - i, cluster_text);
        if (actual) run_plain = false;
        // In a TrueType font the cluster's first glyph takes a code of its
        // own for the other text, when the others can stand for no text:
        // nested marked content would cut the tagged run short for some
        // readers.
        uint16_t alias = 0;
        if (actual && !cluster_text.empty() && fi.embedding == FontEmbedding::TrueType &&
            may_stand_for_nothing(usage, ids + i, j - i)) {
            alias = alias_code(usage, ids[i], cluster_text);
            for (std::size_t k = i + 1; alias && k < j; ++k)
                usage.text_state[ids[k]] = detail::GlyphText::Empty;
        }
        if (alias) actual = false;
        if (actual) {
            tj.end();
            out += "/Span<</ActualText ";
            push_literal(out, text_string_bytes(cluster_text), doc->settings.readable);
            out += ">>BDC\n";
        }
        for (std::size_t k = i; k < j; ++k) {
            const Glyph& g = glyphs[k];
            uint16_t gid = ids[k];
            uint32_t code;
            int code_bytes;
            if (type3) {
                constexpr std::size_t per_chunk = detail::FontUsage::kType3Glyphs;
                if (usage.slot[gid] == 0) {
                    if (usage.chunks.empty() || usage.chunks.back().glyphs.size() == per_chunk)
                        usage.chunks.push_back({doc->alloc(), {}});
                    auto& chunk = usage.chunks.back();
                    chunk.glyphs.push_back(gid);
                    usage.slot[gid] =
                        static_cast<uint32_t>((usage.chunks.size() - 1) * per_chunk + chunk.glyphs.size());
                }
                uint32_t slot = usage.slot[gid] - 1;
                Ref chunk_ref = usage.chunks[slot / per_chunk].ref;
                if (em.font != chunk_ref.num || em.font_size != size) {
                    tj.end();
                    set_font(chunk_ref);
                }
                code = detail::FontUsage::type3_code(slot % per_chunk);
                code_bytes = 1;
            } else {
                usage.used[gid] = 1;
                code = alias && k == i ? alias : fi.cid(gid);
                code_bytes = 2;
            }
            float want_x = pen.x + g.x_offset;
            float want_y = pen.y + g.y_offset;
            if (!pen.segment || want_y != pen.seg_y) {
                tj.close();
                write_tm(tj, want_x * size, -want_y * size);
                pen.segment = true;
                pen.seg_y = want_y;
                pen.tx = want_x;
            } else {
                adjust_to(tj, pen.tx, want_x);
            }
            if (!tj.open()) tj.begin();
            tj.code(code, code_bytes);
            pen.tx += fi.width1000(gid) / 1000.0f;
            pen.x += g.x_advance;
            pen.y += g.y_advance;
        }
        if (actual) {
            tj.end();
            out += "EMC\n";
        }
        i = j;
    }
    tj.end("ET\n");
    if (mask) {
        out += "Q\n";
        em = std::move(*before);
    }
}

// ---------------------------------------------------------------------------
// The public surface

Surface::Surface(std::unique_ptr<SurfaceImpl> impl) : impl_(std::move(impl)) {}
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;
Surface::~Surface() = default;

void Surface::push_transform(const Transform& t) {
    std::string ops;
    if (!impl_->spare_ops.empty()) {
        ops = std::move(impl_->spare_ops.back());
        impl_->spare_ops.pop_back();
        ops.clear();
    }
    if (!t.is_identity()) {
        push_matrix(ops, t, impl_->place_texts);
        ops += " cm\n";
    }
    impl_->push_level(std::move(ops), impl_->ctm.pre_concat(t));
}

void Surface::push_clip(const Path& path, FillRule rule) {
    std::string saved;
    std::swap(saved, impl_->out);
    impl_->write_path(path);
    impl_->out += rule == FillRule::EvenOdd ? "W* n\n" : "W n\n";
    std::string ops;
    std::swap(ops, impl_->out);
    impl_->out = std::move(saved);
    impl_->push_level(std::move(ops), impl_->ctm);
}

void Surface::pop() {
    auto& s = *impl_;
    if (s.levels.empty()) morla_utils::panic("a surface was popped more often than pushed");
    SurfaceImpl::Level& l = s.levels.back();
    s.ctm = l.ctm_before;
    if (s.spare_ops.size() < SurfaceImpl::kMaxSaved) s.spare_ops.push_back(std::move(l.ops));
    if (l.saved) {
        s.out += "Q\n";
        s.em = std::move(l.emitted_before);
        --s.saved_depth;
        s.levels.pop_back();
        return;
    }
    s.levels.pop_back();
    // Back to the innermost saved level, then on again to the level below
    // the popped one.
    std::size_t r = s.levels.size();
    while (r > 0 && !s.levels[r - 1].saved) --r;
    if (r == 0) morla_utils::panic("a surface lost its saved graphics state");
    s.out += "Q\nq\n";
    s.em = s.levels[r - 1].emitted_before;
    for (std::size_t k = r - 1; k < s.levels.size(); ++k) s.out += s.levels[k].ops;
}

void Surface::set_fill(std::optional<Fill> fill) { impl_->fill = std::move(fill); }
void Surface::set_fill_paint(const Paint& paint, FillRule rule, float opacity) {
    std::optional<Fill>& fill = impl_->fill;
    if (!fill) fill.emplace();
    // Mostly the colour set before (each text run sets its fill): kept
    // rather than copied over itself.
    const Color* now = std::get_if<Color>(&fill->paint);
    const Color* next = std::get_if<Color>(&paint);
    if (!now || !next || !(*now == *next)) fill->paint = paint;
    fill->rule = rule;
    fill->opacity = opacity;
}
void Surface::set_stroke(std::optional<Stroke> stroke) { impl_->stroke = std::move(stroke); }

bool Surface::fill_is_opaque() const {
    return impl_->fill && paint_is_opaque(impl_->fill->paint, impl_->fill->opacity);
}

namespace {

template <class T>
bool same_items(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Fills and strokes in colours, equal bit for bit.
bool same_fill(const std::optional<Fill>& a, const Fill* b) {
    if (!a || !b) return !a && !b;
    return std::get<Color>(a->paint) == std::get<Color>(b->paint) && a->rule == b->rule &&
           same_bits(a->opacity, b->opacity);
}
bool same_stroke(const std::optional<Stroke>& a, const Stroke* b) {
    if (!a || !b) return !a && !b;
    if (a->dash.has_value() != b->dash.has_value()) return false;
    if (a->dash &&
        (!same_items(a->dash->array, b->dash->array) || !same_bits(a->dash->phase, b->dash->phase)))
        return false;
    return std::get<Color>(a->paint) == std::get<Color>(b->paint) && same_bits(a->width, b->width) &&
           same_bits(a->miter_limit, b->miter_limit) && a->cap == b->cap && a->join == b->join &&
           same_bits(a->opacity, b->opacity);
}

}  // namespace

void Surface::draw_path(const Path& path) {
    auto& s = *impl_;
    const Fill* f = s.fill ? &*s.fill : nullptr;
    const Stroke* st = s.stroke ? &*s.stroke : nullptr;
    if (!f && !st) return;
    if (detail::path_shortcuts && (!f || std::holds_alternative<Color>(f->paint)) &&
        (!st || std::holds_alternative<Color>(st->paint))) {
        // Colours set no mask and name resources the page has named
        // already: from the same state the same path writes the same
        // operators.
        SurfaceImpl::LastPath& last = s.last_path;
        if (last.valid && last.before == s.em && same_items(last.points, path.points()) &&
            same_items(last.verbs, path.verbs()) && same_fill(last.fill, f) && same_stroke(last.stroke, st)) {
            // The operators are in `out`, which the append may move.
            s.out.append(s.out, last.ops_at, last.ops_size);
            s.em = last.after;
            return;
        }
        last.valid = true;
        last.before = s.em;
        last.ops_at = s.out.size();
        s.draw_path_once(path, f, st);
        last.ops_size = s.out.size() - last.ops_at;
        last.after = s.em;
        last.verbs = path.verbs();
        last.points = path.points();
        if (f)
            last.fill = *f;
        else
            last.fill.reset();
        if (st)
            last.stroke = *st;
        else
            last.stroke.reset();
        return;
    }
    bool fill_mask = f && !paint_is_opaque(f->paint, 1) && !std::holds_alternative<TilingPattern>(f->paint);
    bool stroke_mask =
        st && !paint_is_opaque(st->paint, 1) && !std::holds_alternative<TilingPattern>(st->paint);
    if (f && st && (fill_mask || stroke_mask)) {
        // One soft mask at a time: fill and stroke apart.
        s.draw_path_once(path, f, nullptr);
        s.draw_path_once(path, nullptr, st);
        return;
    }
    s.draw_path_once(path, f, st);
}

void Surface::draw_glyphs(const Arc<Font>& font, float size, std::span<const Glyph> glyphs,
                          std::string_view text, bool flat) {
    auto& s = *impl_;
    if (!font || glyphs.empty() || !finite_positive(size)) return;
    const Fill* f = s.fill ? &*s.fill : nullptr;
    const Stroke* st = s.stroke ? &*s.stroke : nullptr;
    if (!f && !st) return;
    bool fill_mask = f && !paint_is_opaque(f->paint, 1) && !std::holds_alternative<TilingPattern>(f->paint);
    bool stroke_mask =
        st && !paint_is_opaque(st->paint, 1) && !std::holds_alternative<TilingPattern>(st->paint);
    if (f && st && (fill_mask || stroke_mask)) {
        s.draw_text(font, size, glyphs, text, f, nullptr, nullptr, flat);
        s.draw_text(font, size, glyphs, text, nullptr, st, nullptr, flat);
        return;
    }
    s.draw_text(font, size, glyphs, text, f, st, nullptr, flat);
}

namespace {

bool same_glyphs(std::span<const Glyph> a, const std::vector<Glyph>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Glyph &x = a[i], &y = b[i];
        if (x.id != y.id || !same_bits(x.x_advance, y.x_advance) || !same_bits(x.x_offset, y.x_offset) ||
            !same_bits(x.y_advance, y.y_advance) || !same_bits(x.y_offset, y.y_offset) ||
            x.text_start != y.text_start || x.text_end != y.text_end)
            return false;
    }
    return true;
}

}  // namespace

namespace {

// Whether drawing `glyphs` now would write the last run again: the same
// run in the same colour from the same emitted state.
bool repeats_last_run(const SurfaceImpl& s, const Arc<Font>& font, float size, std::span<const Glyph> glyphs,
                      std::string_view text) {
    const SurfaceImpl::LastRun& last = s.last_run;
    const Color* color = s.fill && !s.stroke && font && s.saved_depth < SurfaceImpl::kMaxSaved
                             ? std::get_if<Color>(&s.fill->paint)
                             : nullptr;
    return color && last.valid && last.font.get() == font.get() && same_bits(last.size, size) &&
           last.color == *color && same_bits(last.opacity, s.fill->opacity) && last.text == text &&
           same_glyphs(glyphs, last.glyphs) && last.before == s.em;
}

// What push_transform(t), draw_glyphs and pop would write for the last
// run again under each of `ts`; the state after each `Q` is the one
// before its `q`. The copies gather in a buffer that goes to the stream in
// pieces, so that each costs its numbers and a few stores.
void write_last_run_each(SurfaceImpl& s, std::span<const Transform> ts) {
    SurfaceImpl::LastRun& last = s.last_run;
    s.note_depth(1);
    constexpr std::size_t kRoom = 8192;
    // The most one copy writes: its head, a matrix, its operators and `Q`.
    const std::size_t most = 2 + kMatrixRoom + 4 + last.ops_size + 2;
    if (most > kRoom / 2) {
        for (const Transform& t : ts) {
            s.out.append("q\n");
            if (!t.is_identity()) {
                push_matrix(s.out, t, s.place_texts);
                s.out.append(" cm\n");
            }
            s.out.append(s.out, last.ops_at, last.ops_size);
            s.out.append("Q\n");
        }
        return;
    }
    char buf[kRoom];
    char* p = buf;
    const std::size_t ops_size = last.ops_size;
    for (const Transform& t : ts) {
        if (static_cast<std::size_t>(buf + kRoom - p) < most) {
            s.out.append(buf, static_cast<std::size_t>(p - buf));
            p = buf;
        }
        *p++ = 'q';
        *p++ = '\n';
        if (!t.is_identity()) {
            p = put_matrix(p, t, s.place_texts);
            std::memcpy(p, " cm\n", 4);
            p += 4;
        }
        // The operators are in `out`, which the appends above may move.
        std::memcpy(p, s.out.data() + last.ops_at, ops_size);
        p += ops_size;
        *p++ = 'Q';
        *p++ = '\n';
    }
    s.out.append(buf, static_cast<std::size_t>(p - buf));
}

// What push_transform(t), `draw` and pop write for a saved level, without
// a level of its own: nothing that draws a run looks at them.
template <class Draw>
void draw_at_saved_level(SurfaceImpl& s, const Transform& t, Draw&& draw) {
    const Transform ctm_before = s.ctm;
    const SurfaceImpl::Emitted em_before = s.em;
    ++s.saved_depth;
    s.note_depth(0);
    {
        char head[kMatrixRoom + 8];
        char* p = head;
        *p++ = 'q';
        *p++ = '\n';
        if (!t.is_identity()) {
            p = put_matrix(p, t, s.place_texts);
            std::memcpy(p, " cm\n", 4);
            p += 4;
        }
        s.out.append(head, static_cast<std::size_t>(p - head));
    }
    s.ctm = ctm_before.pre_concat(t);
    draw();
    s.out.append("Q\n", 2);
    s.em = em_before;
    --s.saved_depth;
    s.ctm = ctm_before;
}

}  // namespace

void Surface::draw_glyphs_at(const Transform& t, const Arc<Font>& font, float size,
                             std::span<const Glyph> glyphs, std::string_view text, bool flat) {
    auto& s = *impl_;
    if (repeats_last_run(s, font, size, glyphs, text)) {
        write_last_run_each(s, std::span<const Transform>(&t, 1));
        return;
    }
    SurfaceImpl::LastRun& last = s.last_run;
    if (s.saved_depth >= SurfaceImpl::kMaxSaved) {
        // Past the saved levels the transform is undone by the levels'
        // replay, and the run is not kept.
        push_transform(t);
        draw_glyphs(font, size, glyphs, text, flat);
        pop();
        return;
    }
    const Color* color = s.fill && !s.stroke && font ? std::get_if<Color>(&s.fill->paint) : nullptr;
    draw_at_saved_level(s, t, [&] {
        const std::size_t start = s.out.size();
        if (color) {
            last.valid = false;
            last.before = s.em;
        }
        s.run_plain = false;
        draw_glyphs(font, size, glyphs, text, flat);
        if (color && s.run_plain && glyphs.size() <= SurfaceImpl::LastRun::kMaxGlyphs) {
            last.valid = true;
            // Mostly the font of the run before, whose count stays.
            if (last.font.get() != font.get()) last.font = font;
            last.size = size;
            last.glyphs.assign(glyphs.begin(), glyphs.end());
            last.text.assign(text);
            last.color = *color;
            last.opacity = s.fill->opacity;
            last.ops_at = start;
            last.ops_size = s.out.size() - start;
        }
    });
}

void Surface::draw_glyph_copies_at(const Transform& t, const Arc<Font>& font, float size, const Glyph& glyph,
                                   std::string_view text, std::size_t count, double step) {
    auto& s = *impl_;
    const SurfaceImpl::Spaced spaced{count, step};
    const std::span<const Glyph> one(&glyph, 1);
    if (!font || !finite_positive(size) || !std::isfinite(step) || count == 0 || !s.fill || s.stroke ||
        !std::holds_alternative<Color>(s.fill->paint) || s.saved_depth >= SurfaceImpl::kMaxSaved) {
        std::vector<Glyph> run;
        std::string texts;
        expand_spaced(one, text, size, spaced, run, texts);
        draw_glyphs_at(t, font, size, run, texts);
        return;
    }
    draw_at_saved_level(s, t, [&] {
        s.run_plain = false;
        s.draw_text(font, size, one, text, &*s.fill, nullptr, &spaced);
    });
}

void Surface::draw_glyphs_at_each(std::span<const Transform> ts, const Arc<Font>& font, float size,
                                  std::span<const Glyph> glyphs, std::string_view text) {
    auto& s = *impl_;
    std::size_t k = 0;
    while (k < ts.size()) {
        draw_glyphs_at(ts[k++], font, size, glyphs, text);
        // Writing the last run again changes nothing the check reads, so
        // once it holds it holds for the rest.
        if (k < ts.size() && repeats_last_run(s, font, size, glyphs, text)) break;
    }
    if (k == ts.size()) return;
    s.out.reserve(s.out.size() + (ts.size() - k) * (s.last_run.ops_size + 40));
    write_last_run_each(s, ts.subspan(k));
}

void Surface::draw_glyph_outline(const Arc<Font>& font, uint16_t glyph, const Transform& t) {
    if (!font) return;
    auto outline = font->outline(glyph);
    if (!outline) return;
    PathBuilder b;
    const auto& pts = outline->points();
    std::size_t p = 0;
    for (auto v : outline->verbs()) {
        auto at = [&](std::size_t k) { return t.apply(pts[p + k]); };
        switch (v) {
            case Path::Verb::Move: {
                auto q = at(0);
                b.move_to(q.x, q.y);
                ++p;
                break;
            }
            case Path::Verb::Line: {
                auto q = at(0);
                b.line_to(q.x, q.y);
                ++p;
                break;
            }
            case Path::Verb::Cubic: {
                auto q1 = at(0), q2 = at(1), q3 = at(2);
                b.cubic_to(q1.x, q1.y, q2.x, q2.y, q3.x, q3.y);
                p += 3;
                break;
            }
            case Path::Verb::Close:
                b.close();
                break;
        }
    }
    if (auto path = b.finish()) draw_path(*path);
}

void Surface::draw_image(const Arc<Image>& image, float width, float height) {
    auto& s = *impl_;
    if (!image || !finite_positive(width) || !finite_positive(height)) return;
    auto& usage = s.doc->image_usage(image, s.location);
    s.note_depth(1);
    s.out += "q\n";
    s.num(width);
    s.out += "0 0 ";
    s.num(-height);
    s.out += "0 ";
    s.num(height);
    s.out += "cm\n/";
    s.out += s.res.name(detail::Resources::XObject, usage.ref);
    s.out += " Do\nQ\n";
}

ContentId Surface::begin_span(const SpanProperties& props) {
    auto& s = *impl_;
    ContentId id{s.index, -1};
    if (!props.lang && !props.alt && !props.actual_text && !props.expansion) {
        // Most spans: an identifier at most, written in one piece.
        char buf[32];
        std::memcpy(buf, "/Span<<", 7);
        char* p = buf + 7;
        if (s.doc->settings.tagged && s.is_page) {
            id.mcid = s.next_mcid++;
            std::memcpy(p, "/MCID ", 6);
            p = std::to_chars(p + 6, buf + sizeof buf, id.mcid).ptr;
        }
        std::memcpy(p, ">>BDC\n", 6);
        s.out.append(buf, static_cast<std::size_t>(p + 6 - buf));
        ++s.marked_depth;
        return id;
    }
    bool readable = s.doc->settings.readable;
    s.out += "/Span<<";
    auto text_entry = [&](const char* key, const std::optional<std::string>& v) {
        if (!v) return;
        s.out += key;
        push_literal(s.out, text_string_bytes(*v), readable);
    };
    text_entry("/Lang", props.lang);
    text_entry("/Alt", props.alt);
    text_entry("/ActualText", props.actual_text);
    text_entry("/E", props.expansion);
    if (s.doc->settings.tagged && s.is_page) {
        id.mcid = s.next_mcid++;
        s.out += "/MCID ";
        push_int(s.out, id.mcid);
    }
    s.out += ">>BDC\n";
    ++s.marked_depth;
    return id;
}

void Surface::begin_artifact(ArtifactType type, ArtifactSubtype subtype, std::optional<Rect> bbox) {
    auto& s = *impl_;
    static constexpr const char* kTypes[] = {"Pagination", "Layout", "Page", "Background"};
    static constexpr const char* kSubtypes[] = {"",        "Header", "Footer",  "Watermark",
                                                "PageNum", "Bates",  "LineNum", "Redaction"};
    if (subtype == ArtifactSubtype::Header || subtype == ArtifactSubtype::Footer) s.doc->header_footer = true;
    s.out += "/Artifact<</Type/";
    s.out += kTypes[static_cast<int>(type)];
    if (subtype != ArtifactSubtype::None) {
        s.out += "/Subtype/";
        s.out += kSubtypes[static_cast<int>(subtype)];
    }
    if (bbox) {
        Rect b = *bbox;
        if (s.is_page)
            b = {b.x0 / s.unit, (s.height - bbox->y1) / s.unit, b.x1 / s.unit,
                 (s.height - bbox->y0) / s.unit};
        s.out += "/BBox[";
        s.num(b.x0);
        s.num(b.y0);
        s.num(b.x1);
        push_real(s.out, b.y1);
        s.out += ']';
    }
    s.out += ">>BDC\n";
    ++s.marked_depth;
}

void Surface::end_marked() {
    auto& s = *impl_;
    if (s.marked_depth == 0) morla_utils::panic("marked content was ended more often than begun");
    --s.marked_depth;
    s.out += "EMC\n";
}

void Surface::set_location(std::optional<uint64_t> location) { impl_->location = location; }

}  // namespace platform_pdf
