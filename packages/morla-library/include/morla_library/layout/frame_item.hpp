#pragma once
// What frames hold: groups, text runs, shapes, images, links and tags.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/image.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/lazy_hash.hpp"
#include "morla_utils/str_slice.hpp"

namespace morla_library::layout::frame {

// One positioned glyph of a text item.
struct Glyph {
    std::uint16_t id = 0;
    Em x_advance;
    Em x_offset;
    Em y_advance;
    Em y_offset;
    // The glyph's cluster in the item's text, in bytes.
    std::pair<std::uint16_t, std::uint16_t> range{0, 0};
    // The source span and the byte offset within it.
    std::pair<morla_syntax::Span, std::uint16_t> span{morla_syntax::Span(), 0};

    friend bool operator==(const Glyph&, const Glyph&) = default;
    void hash_into(morla_utils::Hasher& h) const;
};

// The glyphs of a text item, packed: for each an id and the length of its
// cluster, with the advance as an index into the run's own list of
// distinct advances (4 bytes, not the 64 of a `Glyph`: a line's glyphs
// share a few dozen advances). A cluster mostly starts where the one
// before ends, and its span offset is its start and one delta for the
// glyphs of its span (or, once set for them all, one offset): the starts
// and the offsets are kept one per glyph only in a run where that does not
// hold. The source spans as runs of glyphs that share one;
// the offsets and vertical advances only in a run that has one not zero,
// and so the clusters longer than the byte can tell and the advances of a
// run with too many distinct ones. Read as `Glyph` values.
class GlyphRun {
public:
    GlyphRun() noexcept = default;
    GlyphRun(std::initializer_list<Glyph> glyphs) {
        assign(std::span<const Glyph>(glyphs.begin(), glyphs.size()));
    }
    explicit GlyphRun(std::span<const Glyph> glyphs) { assign(glyphs); }
    GlyphRun(const GlyphRun& o);
    GlyphRun(GlyphRun&&) noexcept = default;
    GlyphRun& operator=(const GlyphRun& o);
    GlyphRun& operator=(GlyphRun&&) noexcept = default;
    ~GlyphRun();

    std::size_t size() const noexcept { return store_.size(); }
    bool empty() const noexcept { return store_.size() == 0; }
    // Const, so that a write to the copy does not compile. Where the starts
    // are not kept, glyph i's is found by walking the run to it: for a glyph
    // or two; iterate to read them all.
    const Glyph operator[](std::size_t i) const;
    const Glyph front() const { return (*this)[0]; }
    const Glyph back() const { return (*this)[size() - 1]; }
    std::vector<Glyph> to_vector() const;
    // The bytes of the packed glyphs' block (the rare parts not counted).
    std::size_t heap_bytes() const noexcept { return store_.bytes(); }
    // Where the bytes of the run's own blocks go, for measuring what
    // frames take: each glyph's id, cluster length and advance pick (of
    // the palette where there is one), the palette's picks, the listed
    // advances (codes or doubles), the doubles of advances not whole
    // units, a nominal block's table address and bits (which advances are
    // the font's), what alignment leaves between, and the rare parts.
    struct Parts {
        std::size_t ids = 0;
        std::size_t clusters = 0;
        std::size_t advance_picks = 0;
        std::size_t palette_picks = 0;
        std::size_t advances = 0;
        std::size_t odd_advances = 0;
        std::size_t nominal = 0;
        std::size_t padding = 0;
        std::size_t rare = 0;
        std::size_t blocks = 0;  // allocations, rare lists included
        Parts& operator+=(const Parts& o) noexcept;
        std::size_t total() const noexcept {
            return ids + clusters + advance_picks + palette_picks + advances + odd_advances + nominal +
                   padding + rare;
        }
    };
    Parts parts() const noexcept;

    void reserve(std::size_t n);
    void push_back(const Glyph& g);
    void clear() noexcept;
    void assign(std::span<const Glyph> glyphs);
    // Every glyph's span and offset made `span`.
    void set_spans(std::pair<morla_syntax::Span, std::uint16_t> span);
    void set_x_advance(std::size_t i, Em advance);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Glyph;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Glyph;
        const_iterator() noexcept = default;
        const Glyph operator*() const { return run_->at(i_, span_, start_); }
        const_iterator& operator++() noexcept {
            start_ = run_->end_from(i_, start_);
            ++i_;
            run_->advance_span(i_, span_);
            return *this;
        }
        const_iterator operator++(int) noexcept {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
            return a.i_ == b.i_;
        }

    private:
        friend class GlyphRun;
        const_iterator(const GlyphRun* run, std::size_t i, std::uint16_t start) noexcept
            : run_(run), i_(i), start_(start) {}
        const GlyphRun* run_ = nullptr;
        std::size_t i_ = 0;
        std::size_t span_ = 0;      // the span run of glyph i_
        std::uint16_t start_ = 0;  // glyph i_'s start when the starts are not kept
    };
    const_iterator begin() const noexcept { return {this, 0, start0_}; }
    const_iterator end() const noexcept { return {this, size(), 0}; }

    friend bool operator==(const GlyphRun& a, const GlyphRun& b);

    // Each glyph's placement, in order and without its span, as
    // f(id, x_advance, x_offset, y_advance, y_offset, range.first,
    // range.second): what export reads, the packed arrays read straight
    // rather than a `Glyph` made per glyph. The values are those `Glyph`
    // gives back.
    template <class F>
    [[gnu::always_inline]] inline void for_each_placement(F&& f) const {
        const std::size_t n = store_.size();
        std::array<Packed, Store::kMaxEntries> placed;
        const Packed* p = rare_ && store_.direct() ? store_.entries(placed.data())
                          : store_.in_place()      ? store_.unpack(placed.data())
                                                   : store_.glyphs();
        // Narrow, the glyphs may be indices into a palette of the distinct ones,
        // read a byte each.
        std::array<std::uint8_t, kUnpackedPicks> unpacked;
        std::vector<std::uint8_t> more;
        const std::uint8_t* pick = store_.indices().bytes(n, unpacked.data(), more);
        std::uint16_t start = start0_;
        // The listed advances, decoded once for the run when narrow.
        std::array<double, kMaxAdvances> decoded;
        const double* adv = store_.narrow()        ? (store_.decode(decoded.data()), decoded.data())
                            : store_.listed() != 0 ? store_.advances()
                                                   : nullptr;
        if (!rare_) {
            const auto plain = [&](const Packed& g) {
                const auto stop = static_cast<std::uint16_t>(start + g.length);
                f(g.id, adv[g.advance], 0.0, 0.0, 0.0, start, stop);
                start = stop;
            };
            if (store_.direct()) {
                // Read where they stand, not made packed glyphs first.
                std::array<std::uint16_t, Store::kMaxEntries> wide_ids;
                const std::uint16_t* ids = store_.direct_ids(wide_ids.data());
                const std::uint8_t* lengths = store_.direct_lengths();
                const std::uint8_t one = store_.direct_length();
                const auto each = [&](auto picked, auto one_length) {
                    for (std::size_t i = 0; i < n; ++i) {
                        const std::size_t e = picked ? pick[i] : i;
                        const auto stop = static_cast<std::uint16_t>(start + (one_length ? one : lengths[e]));
                        f(ids[e], adv[e], 0.0, 0.0, 0.0, start, stop);
                        start = stop;
                    }
                };
                if (pick) {
                    lengths ? each(std::true_type{}, std::false_type{})
                            : each(std::true_type{}, std::true_type{});
                } else {
                    lengths ? each(std::false_type{}, std::false_type{})
                            : each(std::false_type{}, std::true_type{});
                }
            } else if (pick) {
                for (std::size_t i = 0; i < n; ++i) plain(p[pick[i]]);
            } else {
                for (std::size_t i = 0; i < n; ++i) plain(p[i]);
            }
            return;
        }
        const Rare& r = *rare_;
        const bool moves = !r.moves.empty();
        const Loose* loose = r.loose.empty() ? nullptr : r.loose.data();
        const LongCluster* end = r.ends.data();
        for (std::size_t i = 0; i < n; ++i) {
            const Packed& g = pick ? p[pick[i]] : p[i];
            if (loose) start = loose[i].start;
            std::uint16_t stop;
            if (g.length != kLongCluster) {
                stop = static_cast<std::uint16_t>(start + g.length);
            } else {
                // The long clusters are listed by glyph.
                while (end->glyph < i) ++end;
                stop = end->end;
            }
            const double advance = r.advances.empty() ? adv[g.advance] : r.advances[i];
            if (moves) {
                const Moves& m = r.moves[i];
                f(g.id, advance, m.x_offset, m.y_advance, m.y_offset, start, stop);
            } else {
                f(g.id, advance, 0.0, 0.0, 0.0, start, stop);
            }
            start = stop;
        }
    }

private:
    // A cluster this long or longer is in `Rare::ends`.
    static constexpr std::uint8_t kLongCluster = 255;
    // Distinct advances a run lists; past that each glyph's is in
    // `Rare::advances`.
    static constexpr std::size_t kMaxAdvances = 256;
    // For each slot 0 or one more than an index into the listed advances; twice
    // the advances a run lists, so a probe always ends. A filler uses the
    // first 2^bits, at least twice the advances listed (a short run clears
    // a short table).
    static constexpr std::size_t kAdvanceSlots = 2 * kMaxAdvances;
    static constexpr unsigned kMaxSlotBits = 9;
    static_assert(std::size_t{1} << kMaxSlotBits == kAdvanceSlots);
    struct AdvanceSlots {
        std::array<std::uint16_t, kAdvanceSlots> slot;
        unsigned bits = kMaxSlotBits;
        std::size_t home(std::uint64_t advance_bits) const noexcept {
            return static_cast<std::size_t>((advance_bits * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        }
        std::size_t next(std::size_t h) const noexcept { return (h + 1) & ((std::size_t{1} << bits) - 1); }
    };
    struct Packed {
        std::uint16_t id;
        std::uint8_t length;   // end - start
        std::uint8_t advance;  // in the listed advances
    };
    // A narrow block's picks of its palette: a byte each, or in a direct
    // block the fewest bits that tell its entries apart (a line's glyphs
    // pick from a few dozen, five or six bits), little-endian from the
    // first byte's low bit, with a byte after them so that a pick is read
    // in one load of two.
    struct Picks {
        const std::uint8_t* at = nullptr;
        unsigned bits = 8;
        explicit operator bool() const noexcept { return at != nullptr; }
        [[gnu::always_inline]] std::size_t operator[](std::size_t i) const noexcept {
            if (bits == 8) return at[i];
            const std::size_t bit = i * bits;
            const std::uint8_t* b = at + (bit >> 3);
            const unsigned word = unsigned{b[0]} | unsigned{b[1]} << 8;
            return (word >> (bit & 7u)) & ((1u << bits) - 1u);
        }
        // The bits a pick of a palette of `entries` takes in a direct block.
        static constexpr unsigned bits_for(std::size_t entries) noexcept {
            return entries <= 2 ? 1u : static_cast<unsigned>(std::bit_width(entries - 1));
        }
        // The bytes of n picks of that many bits.
        static constexpr std::size_t bytes(std::size_t n, unsigned bits) noexcept {
            return bits == 8 ? n : (n * bits + 7) / 8 + 1;
        }
        // The n picks a byte each: where they are, or unpacked into `out`
        // (room for kUnpackedPicks) or, past that, into `more`; none
        // without a palette.
        [[gnu::always_inline]] const std::uint8_t* bytes(std::size_t n, std::uint8_t* out,
                                                         std::vector<std::uint8_t>& more) const {
            if (bits == 8 || !at) return at;
            if (n > kUnpackedPicks) {
                more.resize(n);
                out = more.data();
            }
            unpack(n, out);
            return out;
        }
        void unpack(std::size_t n, std::uint8_t* out) const noexcept;
        // The n picks into `to` (room for `bytes(n, bits)`), `bits` below 8.
        static void pack(const std::uint8_t* picks, std::size_t n, unsigned bits, std::uint8_t* to) noexcept;
    };
    // The most picks a reader unpacks on the stack: a line's.
    static constexpr std::size_t kUnpackedPicks = 512;
    // The packed glyphs and the distinct advances (in the order first
    // seen) in one allocation: the glyphs, then the advances from the next
    // multiple of 8. One block a run, not two lists: a page holds a great
    // many runs.
    //
    // A finished run whose font's units are known keeps its advances
    // narrow: each listed one as 2 bytes, a count of font units (the
    // advance is that count / `units_`, to the bit) or, for one that is
    // not (a justified space), an index into the few kept after them as
    // doubles. Shaped advances are mostly whole units, so a line's list
    // takes a quarter of the bytes. Its glyphs, where that is smaller, are
    // a palette of the distinct packed glyphs (`cap_` of them: a line has a
    // few dozen) and a byte a glyph picking one. Narrow, the block holds
    // exactly what the run has; any change first grows it back to the
    // wide form.
    //
    // Where it is smaller, a narrow block is direct (`room_` has kDirect):
    // its entries (the palette's, or else the glyphs themselves, at most
    // kMaxEntries) each have their own code, so that no list of distinct
    // advances is kept and entry e's advance is listed advance e. Their ids
    // come first, then their codes, then their cluster lengths unless all
    // have one (kOneLength and the length in `room_`'s low byte), then the
    // palette's picks. A line's glyphs mostly have distinct advances and
    // one length, so the list and the lengths cost more than a code each.
    //
    // A direct block filled with its font's advance table is nominal
    // (kNominal) where that is smaller: most glyphs of a line that is not
    // justified nor kerned advance by their font's own advance, so each
    // entry has a bit for whether it does, and only the others their codes.
    // The block starts with the table's address, a counted reference (a
    // copy of the run may outlive its item and so its font), then the bits;
    // its ids, lengths and picks follow, and the codes after them.
    //
    // A short narrow run (a list's marker, a table's number) has no block:
    // its glyph ids, a nibble a glyph for its advance and the advances'
    // codes are held in the store's own first 20 bytes, where a block's
    // address and sizes stand otherwise. It takes that form where every
    // advance is whole units, its clusters are all one length below 16 and
    // the parts fit; `odd_` then tells the form and its counts.
    class Store {
    public:
        Store() noexcept = default;
        // With room for exactly what it holds.
        Store(const Store& o);
        Store(Store&& o) noexcept
            : block_(std::exchange(o.block_, nullptr)),
              n_(std::exchange(o.n_, 0)),
              cap_(std::exchange(o.cap_, 0)),
              listed_(std::exchange(o.listed_, 0)),
              room_(std::exchange(o.room_, 0)),
              units_(std::exchange(o.units_, 0)),
              odd_(std::exchange(o.odd_, 0)) {}
        Store& operator=(Store&& o) noexcept {
            Store(std::move(o)).swap(*this);
            return *this;
        }
        Store& operator=(const Store&) = delete;
        ~Store();

        // The most entries a direct block has; room for them all in `entries`.
        static constexpr std::size_t kMaxEntries = 256;

        std::size_t size() const noexcept { return in_place() ? (odd_ >> 8) & 15u : n_; }
        std::size_t capacity() const noexcept { return units_ != 0 ? size() : cap_; }
        // Whether the glyphs are held in the store itself.
        bool in_place() const noexcept { return (odd_ & kInPlace) != 0; }
        // The glyphs held in place into `out` (room for kInPlaceGlyphs);
        // `out` itself.
        const Packed* unpack(Packed* out) const noexcept {
            for (std::size_t i = 0, n = size(); i < n; ++i) out[i] = placed_glyph(i);
            return out;
        }
        // The glyphs, or narrow with `indices()` the palette they pick from.
        const Packed* glyphs() const noexcept { return static_cast<const Packed*>(block_); }
        // The glyphs, or the palette they pick from, as packed glyphs: the
        // block's own, or those held in place or directly written into `out`
        // (room for kMaxEntries).
        const Packed* entries(Packed* out) const noexcept {
            if (in_place()) return unpack(out);
            if (!direct()) return glyphs();
            for (std::size_t e = 0, count = listed_; e < count; ++e) out[e] = direct_entry(e);
            return out;
        }
        // A direct block's entries' ids (into `out`, room for kMaxEntries,
        // where they are held a byte each), their lengths (none where all
        // have one) and that one length.
        bool direct() const noexcept { return units_ != 0 && !in_place() && (room_ & kDirect) != 0; }
        [[gnu::always_inline]] const std::uint16_t* direct_ids(std::uint16_t* out) const noexcept {
            const auto* b = static_cast<const unsigned char*>(block_);
            if ((room_ & kByteIds) == 0) return reinterpret_cast<const std::uint16_t*>(b + ids_at());
            const std::size_t count = listed_;
            const std::array<std::uint16_t, 2> bases = byte_id_bases();
            // Without a branch, so that it takes whole vectors of bytes.
            const auto gap = static_cast<std::uint16_t>(bases[1] - bases[0]);
            const unsigned char* bytes = b + ids_at();
            for (std::size_t e = 0; e < count; ++e)
                out[e] = static_cast<std::uint16_t>(bases[0] + (bytes[e] & 127u) + (bytes[e] >> 7) * gap);
            return out;
        }
        [[gnu::always_inline]] const std::uint8_t* direct_lengths() const noexcept {
            return (room_ & kOneLength) != 0
                       ? nullptr
                       : static_cast<const std::uint8_t*>(block_) + direct_at(cap_, n_, room_, 0).lengths;
        }
        std::uint8_t direct_length() const noexcept { return static_cast<std::uint8_t>(room_ & 0xFFu); }
        // Narrow with a palette, each glyph's place in it; else none.
        [[gnu::always_inline]] Picks indices() const noexcept {
            if (units_ == 0 || in_place() || cap_ == 0) return {};
            const auto* b = static_cast<const std::uint8_t*>(block_);
            if (!direct()) return {b + cap_ * sizeof(Packed), 8};
            return {b + direct_at(cap_, n_, room_, 0).picks, Picks::bits_for(cap_)};
        }
        Packed glyph(std::size_t i) const noexcept {
            if (units_ != 0) {
                if (in_place()) return placed_glyph(i);
                if (direct()) return direct_entry(cap_ != 0 ? indices()[i] : i);
                if (cap_ != 0)
                    return glyphs()[static_cast<const std::uint8_t*>(block_)[cap_ * sizeof(Packed) + i]];
            }
            return glyphs()[i];
        }
        Packed* glyphs() noexcept { return static_cast<Packed*>(block_); }
        std::size_t listed() const noexcept { return in_place() ? odd_ & 15u : listed_; }
        bool narrow() const noexcept { return units_ != 0; }
        // Listed advance k, in either form; `id` the glyph's, whose advance
        // a nominal block may leave to its font.
        double advance(std::size_t k, std::uint16_t id) const noexcept {
            if (units_ == 0) return advances()[k];
            const std::int16_t c = in_place() ? placed_code(k) : direct() ? direct_code(k, id) : codes()[k];
            return c >= kFirstUnit ? static_cast<double>(c) / static_cast<double>(units_)
                                   : odd()[c - kOddBase];
        }
        // Every listed advance into `out` (room for `listed()`).
        void decode(double* out) const noexcept;
        // The bytes of the block.
        std::size_t bytes() const noexcept {
            if (in_place() || !block_) return 0;
            if (units_ == 0) return advances_at(cap_) + room_ * sizeof(double);
            return (direct() ? direct_at(cap_, n_, room_, kept()).odd : narrow_at(cap_, n_, listed_).odd) +
                   odd_ * sizeof(double);
        }
        // The wide form only.
        const double* advances() const noexcept {
            return reinterpret_cast<const double*>(static_cast<const char*>(block_) + advances_at(cap_));
        }
        double* advances() noexcept {
            return reinterpret_cast<double*>(static_cast<char*>(block_) + advances_at(cap_));
        }

        // Lists the advances narrow in `units` a em, where that takes fewer
        // bytes; for a store of exactly its glyphs and advances. `table`,
        // if given, is the font's (its advances in `units` a em).
        void narrow_to(std::uint16_t units, const text::font::AdvanceTable* table = nullptr);
        void widen() {
            if (units_ != 0) regrow(size(), listed());
        }
        void push_glyph(Packed p) {
            widen();
            if (n_ == cap_) regrow(std::max<std::size_t>(4, 2 * std::size_t{cap_}), room_);
            glyphs()[n_++] = p;
        }
        void push_advance(double a) {
            widen();
            if (listed_ == room_) regrow(cap_, std::max<std::size_t>(4, 2 * std::size_t{room_}));
            advances()[listed_++] = a;
        }
        void reserve(std::size_t glyphs, std::size_t advances) {
            widen();
            if (glyphs > cap_ || advances > room_)
                regrow(std::max<std::size_t>(glyphs, cap_), std::max<std::size_t>(advances, room_));
        }
        void assign_advances(const double* a, std::size_t k);
        // The n glyphs and k advances given, in room for `cap` glyphs;
        // narrow in `units` a em where that holds them in fewer bytes and
        // `cap` is n.
        void adopt(const Packed* glyphs, std::size_t n, std::size_t cap, const double* a, std::size_t k,
                   std::uint16_t units = 0, const text::font::AdvanceTable* table = nullptr);
        // The advances' room given back, to what they hold or (`drop`) all.
        void shrink_advances(bool drop = false);
        void clear() noexcept {
            if (units_ != 0) {
                free_block();
                block_ = nullptr;
                cap_ = room_ = units_ = odd_ = 0;
            }
            n_ = listed_ = 0;
        }
        // The block's bytes by part into `out`.
        void count_parts(Parts& out) const noexcept;
        void swap(Store& o) noexcept {
            std::swap(block_, o.block_);
            std::swap(n_, o.n_);
            std::swap(cap_, o.cap_);
            std::swap(listed_, o.listed_);
            std::swap(room_, o.room_);
            std::swap(units_, o.units_);
            std::swap(odd_, o.odd_);
        }

    public:
        // The most glyphs held in place: seven of one advance fill the room.
        static constexpr std::size_t kInPlaceGlyphs = 7;

    private:
        // In place: `odd_` is this bit, the glyphs' count << 8, their
        // clusters' length << 4 and the advances listed; the first
        // kInPlaceBytes of the store are the ids, the nibbles and the codes.
        static constexpr std::uint16_t kInPlace = 0x8000;
        static constexpr std::size_t kInPlaceBytes = 20;
        static constexpr std::size_t in_place_bytes(std::size_t n, std::size_t k) noexcept {
            return 2 * n + (n + 1) / 2 + 2 * k;
        }
        const unsigned char* place() const noexcept { return reinterpret_cast<const unsigned char*>(this); }
        Packed placed_glyph(std::size_t i) const noexcept {
            std::uint16_t id;
            std::memcpy(&id, place() + 2 * i, 2);
            const std::size_t n = (odd_ >> 8) & 15u;
            const auto advance = static_cast<std::uint8_t>((place()[2 * n + i / 2] >> (4 * (i & 1))) & 15u);
            return Packed{id, static_cast<std::uint8_t>((odd_ >> 4) & 15u), advance};
        }
        std::int16_t placed_code(std::size_t k) const noexcept {
            const std::size_t n = (odd_ >> 8) & 15u;
            std::int16_t c;
            std::memcpy(&c, place() + 2 * n + (n + 1) / 2 + 2 * k, 2);
            return c;
        }
        // The n glyphs with these codes held in place, where they fit:
        // whether they were. Any block goes.
        bool hold_in_place(const Packed* glyphs, std::size_t n, const std::int16_t* codes, std::size_t k,
                           std::uint16_t units) noexcept;

        // Narrow codes: from kFirstUnit up a count of units, below it an
        // index (from kOddBase) into the advances kept as doubles.
        static constexpr int kOddBase = -32768;
        static constexpr int kFirstUnit = kOddBase + static_cast<int>(kMaxAdvances);
        static std::size_t advances_at(std::size_t cap) noexcept {
            return (cap * sizeof(Packed) + alignof(double) - 1) & ~(alignof(double) - 1);
        }
        // Where the narrow form's codes and doubles start: after the
        // palette of `pal` glyphs and n indices, or after n glyphs.
        struct NarrowAt {
            std::size_t codes;
            std::size_t odd;
        };
        static NarrowAt narrow_at(std::size_t pal, std::size_t n, std::size_t listed) noexcept {
            const std::size_t glyphs = pal != 0 ? pal * sizeof(Packed) + n : n * sizeof(Packed);
            const std::size_t codes = (glyphs + 1) & ~std::size_t{1};
            return {codes,
                    (codes + listed * sizeof(std::int16_t) + alignof(double) - 1) & ~(alignof(double) - 1)};
        }
        // A direct block's layout: its entries' ids from 0, then their
        // codes, their lengths (unless one) and the palette's picks (as
        // `Picks` reads them); `form` is its `room_`.
        //
        // Where the entries' ids lie in two windows of 128 from a multiple
        // of 128 (a line's letters and its punctuation mostly do), each is
        // a byte: below 128 over the first window's base, else over the
        // second's (kByteIds).
        // The codes come first, then the two bases, the bytes, the lengths
        // and the picks.
        static constexpr std::uint16_t kDirect = 0x8000;
        static constexpr std::uint16_t kOneLength = 0x4000;
        static constexpr std::uint16_t kByteIds = 0x2000;
        static constexpr std::uint16_t kNominal = 0x1000;
        // The fewest entries a block is made nominal for: fewer save less
        // than the table's address costs (and a word read from the bits
        // stays inside the block).
        static constexpr std::size_t kNominalEntries = 8;
        struct DirectAt {
            std::size_t ids;
            std::size_t codes;
            std::size_t lengths;
            std::size_t picks;
            std::size_t odd;
        };
        // A nominal block's table and bits, to an even offset.
        static constexpr std::size_t nominal_head(std::size_t entries) noexcept {
            return (8 + (entries + 7) / 8 + 1) & ~std::size_t{1};
        }
        // The bytes of a direct block's picks of a palette of `pal`.
        static constexpr std::size_t pick_bytes(std::size_t pal, std::size_t n) noexcept {
            return pal != 0 ? Picks::bytes(n, Picks::bits_for(pal)) : 0;
        }
        // `kept` the codes a nominal block keeps.
        [[gnu::always_inline]] static DirectAt direct_at(std::size_t pal, std::size_t n, std::uint16_t form,
                                                         std::size_t kept) noexcept {
            const std::size_t entries = pal != 0 ? pal : n;
            const bool bytes = (form & kByteIds) != 0;
            if ((form & kNominal) != 0) {
                const std::size_t ids = nominal_head(entries) + (bytes ? 4 : 0);
                const std::size_t lengths = ids + (bytes ? 1 : 2) * entries;
                const std::size_t picks = lengths + ((form & kOneLength) != 0 ? 0 : entries);
                const std::size_t codes = (picks + pick_bytes(pal, n) + 1) & ~std::size_t{1};
                return {ids, codes, lengths, picks,
                        (codes + 2 * kept + alignof(double) - 1) & ~(alignof(double) - 1)};
            }
            const std::size_t ids = bytes ? 2 * entries + 4 : 0;
            const std::size_t lengths = bytes ? ids + entries : 4 * entries;
            const std::size_t picks = lengths + ((form & kOneLength) != 0 ? 0 : entries);
            const std::size_t end = picks + pick_bytes(pal, n);
            return {ids, bytes ? 0 : 2 * entries, lengths, picks,
                    (end + alignof(double) - 1) & ~(alignof(double) - 1)};
        }
        // Where a direct block's ids (or their bytes, after the bases) start.
        std::size_t ids_at() const noexcept {
            const bool bytes = (room_ & kByteIds) != 0;
            if ((room_ & kNominal) != 0) return nominal_head(listed_) + (bytes ? 4 : 0);
            return bytes ? 2 * std::size_t{listed_} + 4 : 0;
        }
        // The windows' bases of a direct block whose ids are bytes.
        [[gnu::always_inline]] std::array<std::uint16_t, 2> byte_id_bases() const noexcept {
            std::array<std::uint16_t, 2> bases;
            std::memcpy(bases.data(), static_cast<const unsigned char*>(block_) + ids_at() - 4, 4);
            return bases;
        }
        // A nominal block's table, and whether entry e's advance is its.
        const text::font::AdvanceTable* table() const noexcept {
            const text::font::AdvanceTable* t;
            std::memcpy(&t, block_, sizeof t);
            return t;
        }
        bool nominal(std::size_t e) const noexcept {
            return ((static_cast<const unsigned char*>(block_)[8 + e / 8] >> (e % 8)) & 1u) != 0;
        }
        // The entries before e whose advance is the table's.
        std::size_t nominal_before(std::size_t e) const noexcept {
            const auto* bits = static_cast<const unsigned char*>(block_) + 8;
            std::size_t count = 0;
            std::size_t w = 0;
            std::uint64_t word;
            for (; w + 64 <= e; w += 64) {
                std::memcpy(&word, bits + w / 8, 8);
                count += static_cast<std::size_t>(std::popcount(word));
            }
            if (e > w) {
                std::memcpy(&word, bits + w / 8, 8);
                count += static_cast<std::size_t>(std::popcount(word & ((std::uint64_t{1} << (e - w)) - 1)));
            }
            return count;
        }
        // The codes a direct block keeps.
        std::size_t kept() const noexcept {
            return (room_ & kNominal) != 0 ? listed_ - nominal_before(listed_) : listed_;
        }
        // Entry e's code in a direct block, its id `id`.
        std::int16_t direct_code(std::size_t e, std::uint16_t id) const noexcept {
            if ((room_ & kNominal) == 0) return codes()[e];
            if (nominal(e)) return table()->units(id);
            return codes()[e - nominal_before(e)];
        }
        // The block freed, and its table's reference given back.
        void free_block() noexcept;
        static std::uint16_t byte_id(const std::array<std::uint16_t, 2>& bases, std::uint8_t b) noexcept {
            return static_cast<std::uint16_t>(bases[b >> 7] + (b & 127u));
        }
        Packed direct_entry(std::size_t e) const noexcept {
            const auto* b = static_cast<const unsigned char*>(block_);
            const std::size_t count = listed_;
            const std::size_t ids = ids_at();
            std::uint16_t id;
            std::size_t lengths;
            if ((room_ & kByteIds) != 0) {
                id = byte_id(byte_id_bases(), b[ids + e]);
                lengths = ids + count;
            } else {
                std::memcpy(&id, b + ids + 2 * e, 2);
                // A plain block's codes are between its ids and lengths.
                lengths = ids + ((room_ & kNominal) != 0 ? 2 : 4) * count;
            }
            const auto length =
                (room_ & kOneLength) != 0 ? static_cast<std::uint8_t>(room_ & 0xFFu) : b[lengths + e];
            return Packed{id, length, static_cast<std::uint8_t>(e)};
        }
        const std::int16_t* codes() const noexcept {
            return reinterpret_cast<const std::int16_t*>(
                static_cast<const char*>(block_) +
                (direct() ? direct_at(cap_, n_, room_, 0).codes : narrow_at(cap_, n_, listed_).codes));
        }
        const double* odd() const noexcept {
            return reinterpret_cast<const double*>(
                static_cast<const char*>(block_) +
                (direct() ? direct_at(cap_, n_, room_, kept()).odd : narrow_at(cap_, n_, listed_).odd));
        }
        // Codes for the k advances in `units` a em, the ones that are not
        // whole units into `odd`; how many those are.
        static std::size_t encode(const double* a, std::size_t k, std::uint16_t units, std::int16_t* codes,
                                  double* odd) noexcept;
        // The distinct glyphs of the n given into `pal` and each one's
        // place there into `pick`: how many, or `limit` + 1 (`limit` at
        // most kMaxPalette) when there are more.
        static constexpr std::size_t kMaxPalette = 256;
        static std::size_t palette(const Packed* glyphs, std::size_t n, std::size_t limit, Packed* pal,
                                   std::uint8_t* pick) noexcept;
        // The narrow block of n glyphs and k advances, when it is smaller
        // than the wide one of room for `wide` bytes: whether made.
        bool make_narrow(const Packed* glyphs, std::size_t n, const double* a, std::size_t k,
                         std::uint16_t units, std::size_t wide, const text::font::AdvanceTable* table);
        // The direct block of these `count` entries (the palette `pick`
        // picks from for n glyphs, or the n glyphs), their advances' codes
        // and the m doubles, when it is smaller than `other` bytes: whether
        // made. Nominal where `table` is given and that is smaller.
        bool make_direct(const Packed* entries, std::size_t count, const std::uint8_t* pick, std::size_t n,
                         const std::int16_t* codes, const double* odd, std::size_t m, std::uint16_t units,
                         std::size_t other, const text::font::AdvanceTable* table);
        // Room for `cap` glyphs and `room` advances, what is held kept.
        void regrow(std::size_t cap, std::size_t room);

        void* block_ = nullptr;
        std::uint32_t n_ = 0;
        std::uint32_t cap_ = 0;
        std::uint16_t listed_ = 0;
        std::uint16_t room_ = 0;
        std::uint16_t units_ = 0;  // a em, in the narrow form; else 0 (and `cap_` the palette's size)
        std::uint16_t odd_ = 0;    // the narrow form's doubles, or kInPlace and the counts
    };
    struct Moves {
        double x_offset;
        double y_advance;
        double y_offset;
    };
    struct SpanRun {
        std::uint32_t first;  // the run's first glyph
        std::uint16_t delta;  // its glyphs' span offset less their start, modulo 2^16
        morla_syntax::Span span;
    };
    struct Loose {
        std::uint16_t start;
        std::uint16_t offset;
    };
    struct LongCluster {
        std::uint32_t glyph;
        std::uint16_t end;
    };
    // A list of plain values in one block that starts with its size and
    // room: a word where a vector takes three. A run with a rare part has
    // mostly one of the five.
    template <class T>
    class RareList {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);

    public:
        RareList() noexcept = default;
        RareList(const RareList& o) {
            if (o.empty()) return;
            regrow(o.size());
            std::memcpy(data(), o.data(), o.size() * sizeof(T));
            head()->size = o.head()->size;
        }
        RareList(RareList&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
        RareList& operator=(RareList o) noexcept {
            std::swap(block_, o.block_);
            return *this;
        }
        ~RareList() { std::free(block_); }

        std::size_t size() const noexcept { return block_ ? head()->size : 0; }
        bool empty() const noexcept { return size() == 0; }
        std::size_t capacity() const noexcept { return block_ ? head()->room : 0; }
        T* data() noexcept {
            return block_ ? reinterpret_cast<T*>(static_cast<char*>(block_) + kHead) : nullptr;
        }
        const T* data() const noexcept {
            return block_ ? reinterpret_cast<const T*>(static_cast<const char*>(block_) + kHead) : nullptr;
        }
        T& operator[](std::size_t i) noexcept { return data()[i]; }
        const T& operator[](std::size_t i) const noexcept { return data()[i]; }
        T* begin() noexcept { return data(); }
        T* end() noexcept { return data() + size(); }
        const T* begin() const noexcept { return data(); }
        const T* end() const noexcept { return data() + size(); }
        const T& back() const noexcept { return data()[size() - 1]; }
        void clear() noexcept {
            if (block_) head()->size = 0;
        }
        void reserve(std::size_t n) {
            if (n > capacity()) regrow(n);
        }
        void push_back(T v) {
            if (size() == capacity()) regrow(std::max<std::size_t>(1, 2 * capacity()));
            data()[head()->size++] = v;
        }
        // New values are zero.
        void resize(std::size_t n) {
            reserve(n);
            if (n == 0 && !block_) return;
            const std::size_t had = size();
            if (n > had) std::memset(static_cast<void*>(data() + had), 0, (n - had) * sizeof(T));
            head()->size = static_cast<std::uint32_t>(n);
        }

    private:
        struct Head {
            std::uint32_t size;
            std::uint32_t room;
        };
        static constexpr std::size_t kHead = 8;
        Head* head() const noexcept { return static_cast<Head*>(block_); }
        void regrow(std::size_t room) {
            if (room > 0xFFFFFFFFu) throw std::bad_alloc();
            const std::size_t had = size();
            void* b = std::realloc(block_, kHead + room * sizeof(T));
            if (!b) throw std::bad_alloc();
            block_ = b;
            head()->size = static_cast<std::uint32_t>(had);
            head()->room = static_cast<std::uint32_t>(room);
        }
        void* block_ = nullptr;
    };
    // What few runs have: offsets, more than one span, long clusters, many
    // distinct advances, clusters that do not start where the one before
    // ends or span offsets that are not their starts and their delta.
    struct Rare {
        RareList<Moves> moves;       // empty or one per glyph
        RareList<SpanRun> spans;     // the runs after the first
        RareList<LongCluster> ends;  // by glyph
        RareList<double> advances;   // empty or one per glyph
        RareList<Loose> loose;       // empty or one per glyph
    };

    // Inline: export reads every glyph of every run through it. `start`
    // is glyph i's when the starts are not kept.
    Glyph at(std::size_t i, std::size_t span_run, std::uint16_t start) const {
        const Packed p = store_.glyph(i);
        const Loose* loose = rare_ && !rare_->loose.empty() ? &rare_->loose[i] : nullptr;
        if (loose) start = loose->start;
        Glyph g;
        g.id = p.id;
        g.x_advance = layout::Em(rare_ && !rare_->advances.empty() ? rare_->advances[i]
                                                                   : store_.advance(p.advance, p.id));
        if (rare_ && !rare_->moves.empty()) {
            const Moves& m = rare_->moves[i];
            g.x_offset = layout::Em(m.x_offset);
            g.y_advance = layout::Em(m.y_advance);
            g.y_offset = layout::Em(m.y_offset);
        }
        g.range = {start, p.length != kLongCluster ? static_cast<std::uint16_t>(start + p.length) : long_end(i)};
        g.span = {span_run == 0 ? first_span_ : rare_->spans[span_run - 1].span,
                  loose ? loose->offset : offset_for(start, span_run)};
        return g;
    }
    // The span offset of a glyph of span run `span_run` that starts at
    // `start`, when the offsets are not kept.
    std::uint16_t offset_for(std::uint16_t start, std::size_t span_run = 0) const noexcept {
        if (span_run == 0) return fixed_ ? delta_ : static_cast<std::uint16_t>(start + delta_);
        return static_cast<std::uint16_t>(start + rare_->spans[span_run - 1].delta);
    }
    // The end of glyph i, whose start is `start` when the starts are not
    // kept: the start of the next.
    std::uint16_t end_from(std::size_t i, std::uint16_t start) const noexcept {
        if (i >= store_.size()) return start;
        if (rare_ && !rare_->loose.empty()) start = rare_->loose[i].start;
        const Packed p = store_.glyph(i);
        return p.length != kLongCluster ? static_cast<std::uint16_t>(start + p.length) : long_end(i);
    }
    // Glyph i's start, found along the run when the starts are not kept.
    std::uint16_t start_of(std::size_t i) const noexcept;
    // The starts and offsets of the first n glyphs, kept from now on.
    void loosen(std::size_t n);
    // The end of a long cluster's glyph.
    std::uint16_t long_end(std::size_t i) const noexcept;
    // Sets glyph i's advance, listing it or going over to one per glyph;
    // found through `slots` when given (every listed advance is in them).
    void put_advance(std::size_t i, double advance, AdvanceSlots* slots = nullptr);
    void push_glyph(const Glyph& g, AdvanceSlots* slots);
    // The index of an advance in the list, listed when new and there is
    // room; kMaxAdvances when there is not.
    std::size_t listed_advance(AdvanceSlots& slots, double advance);
    // The span run of glyph i: 0 for the first, k + 1 for spans[k].
    std::size_t span_run_of(std::size_t i) const noexcept;
    void advance_span(std::size_t i, std::size_t& span_run) const noexcept {
        if (rare_ && span_run < rare_->spans.size() && rare_->spans[span_run].first <= i) ++span_run;
    }
    Rare& rare();

    Store store_;
    morla_syntax::Span first_span_;
    std::unique_ptr<Rare> rare_;
    std::uint16_t start0_ = 0;  // the first glyph's start
    std::uint16_t delta_ = 0;   // of the first span run: an offset less its start
    bool fixed_ = false;        // or the offset itself, set for all glyphs
    std::uint16_t next_ = 0;    // the last glyph's end

public:
    // Fills a run glyph by glyph as `push_back` does, finding each advance
    // in the run's list through a small table rather than by a search along
    // it: the same run, at a few instructions a glyph. The distinct advances
    // are gathered here and handed to the run once, in a list of their
    // exact number, when the filler is finished (or a glyph needs what only
    // the run's general path does).
    class Filler {
    public:
        // The run emptied, with room for n glyphs; `units` the em of the
        // font the advances are shaped in, if known (they are kept narrow
        // where they are whole units of it), and `table` that font's
        // advances (the run then leaves out those equal to them).
        Filler(GlyphRun& run, std::size_t n, std::uint16_t units = 0,
               const text::font::AdvanceTable* table = nullptr);
        Filler(const Filler&) = delete;
        Filler& operator=(const Filler&) = delete;
        ~Filler() { finish(); }
        void push_back(const Glyph& g) {
            if (std::bit_cast<std::uint64_t>(g.y_advance.get()) == 0 &&
                std::bit_cast<std::uint64_t>(g.y_offset.get()) == 0) {
                push_flat(g.id, g.x_advance.get(), g.x_offset.get(), g.range, g.span);
                return;
            }
            if (!handed_ && held() == 0) first_glyph(g.range.first, g.span);
            hand_over();
            run_.push_glyph(g, &slots_);
        }
        // A glyph with no vertical advance or offset, as `push_back` takes
        // it: its fields apart, so that a caller filling a run glyph by glyph
        // makes a `Glyph` only for the few the run's general path takes.
        // `x_advance` and `x_offset` are not NaN.
        void push_flat(std::uint16_t id, double x_advance, double x_offset,
                       std::pair<std::uint16_t, std::uint16_t> range,
                       std::pair<morla_syntax::Span, std::uint16_t> span) {
            // Most glyphs: nothing rare in the run or the glyph, the advance
            // listed or room in the table to list it; the rest as
            // `push_glyph` takes them.
            const std::uint16_t start = range.first;
            if (!handed_ && held() == 0) first_glyph(start, span);
            const bool plain = !handed_ && range.second >= start && range.second - start < kLongCluster &&
                               std::bit_cast<std::uint64_t>(x_offset) == 0 && span.first == run_.first_span_ &&
                               start == run_.next_ && span.second == run_.offset_for(start);
            if (plain) {
                const std::size_t k = advance_index(x_advance, listed_, std::size_t{1} << slots_.bits);
                if (k == kMaxAdvances) {
                    push_general(id, x_advance, x_offset, range, span);
                    return;
                }
                const Packed p{id, static_cast<std::uint8_t>(range.second - start), static_cast<std::uint8_t>(k)};
                if (!local_) {
                    run_.store_.push_glyph(p);
                } else if (count_ < kLocal) {
                    local_glyphs_[count_++] = p;
                } else {
                    // More glyphs than room was asked for: the run takes
                    // them from here.
                    push_general(id, x_advance, x_offset, range, span);
                    return;
                }
                run_.next_ = range.second;
                return;
            }
            push_general(id, x_advance, x_offset, range, span);
        }
        // A flat glyph's fields, for `push_flats`.
        struct Flat {
            std::uint16_t id;
            double x_advance;
            double x_offset;
            std::pair<std::uint16_t, std::uint16_t> range;
            std::pair<morla_syntax::Span, std::uint16_t> span;
        };
        // n flat glyphs, glyph i as `at(i)` gives it (called once for each,
        // in order), taken as `push_flat` takes them: the glyphs of a short
        // run gathered with what the filler keeps of them held in registers
        // rather than read back after every glyph it stores. With
        // `SpansFollow`, the caller's word that each glyph's span is the
        // run's first glyph's and its offset less its start the first's
        // (one source entry holds the bytes of them all): they are then not
        // compared glyph by glyph.
        template <bool SpansFollow = false, class At>
        [[gnu::always_inline]] inline void push_flats(std::size_t n, At&& at) {
            std::size_t i = 0;
            while (i < n) {
                if (handed_ || !local_ || count_ == 0) {
                    const Flat f = at(i++);
                    push_flat(f.id, f.x_advance, f.x_offset, f.range, f.span);
                    continue;
                }
                const morla_syntax::Span span0 = run_.first_span_;
                const bool fixed = run_.fixed_;
                const std::uint16_t delta = run_.delta_;
                const std::size_t slot_count = std::size_t{1} << slots_.bits;
                std::uint16_t next = run_.next_;
                std::size_t count = count_, listed = listed_;
                bool general = false;
                Flat f;
                for (; i < n; ++i) {
                    f = at(i);
                    const std::uint16_t start = f.range.first;
                    const auto span_follows = [&] {
                        if constexpr (SpansFollow) {
                            return true;
                        } else {
                            const std::uint16_t offset =
                                fixed ? delta : static_cast<std::uint16_t>(start + delta);
                            return f.span.first == span0 && f.span.second == offset;
                        }
                    };
                    if (!(f.range.second >= start && f.range.second - start < kLongCluster &&
                          std::bit_cast<std::uint64_t>(f.x_offset) == 0 && start == next && span_follows() &&
                          count < kLocal)) {
                        general = true;
                        break;
                    }
                    const std::size_t k = advance_index(f.x_advance, listed, slot_count);
                    if (k == kMaxAdvances) {
                        general = true;
                        break;
                    }
                    local_glyphs_[count++] =
                        Packed{f.id, static_cast<std::uint8_t>(f.range.second - start), static_cast<std::uint8_t>(k)};
                    next = f.range.second;
                }
                count_ = count;
                listed_ = listed;
                run_.next_ = next;
                if (general) {
                    // As `push_flat` takes it, the filler's state told first.
                    ++i;
                    push_flat(f.id, f.x_advance, f.x_offset, f.range, f.span);
                }
            }
        }
        // The run complete: what it keeps of the advances given to it, in
        // room for exactly the glyphs it has.
        void finish() {
            if (finished_) return;
            finished_ = true;
            if (!handed_ && local_) room_ = count_;
            if (!handed_ && local_ && units_ != 0) {
                handed_ = true;
                run_.store_.adopt(local_glyphs_.data(), count_, count_, adv_.data(), listed_, units_, table_);
                return;
            }
            hand_over();
            if (units_ != 0) run_.store_.narrow_to(units_, table_);
        }

    private:
        // A run of at most this many glyphs is gathered here and given its
        // block once, when its advances are known.
        static constexpr std::size_t kLocal = 256;

        std::size_t held() const noexcept { return local_ ? count_ : run_.store_.size(); }
        // The index of `advance` among those listed (`listed` of them, in
        // `slot_count` slots), listed when new and there is room;
        // kMaxAdvances when there is not. (Inlined in the passes over the
        // glyphs: they keep `listed` in a register.)
        [[gnu::always_inline]] std::size_t advance_index(double advance, std::size_t& listed,
                                                         std::size_t slot_count) {
            const auto bits = std::bit_cast<std::uint64_t>(advance);
            std::size_t h = slots_.home(bits);
            while (slots_.slot[h] != 0 && std::bit_cast<std::uint64_t>(adv_[slots_.slot[h] - 1u]) != bits)
                h = slots_.next(h);
            if (const std::size_t k = slots_.slot[h]; k != 0) return k - 1;
            const std::size_t k = listed;
            if (k >= kMaxAdvances || 2 * (k + 1) > slot_count) return kMaxAdvances;
            slots_.slot[h] = static_cast<std::uint16_t>(k + 1);
            adv_[listed++] = advance;
            return k;
        }
        // The run's first glyph starts at `start` with this span.
        void first_glyph(std::uint16_t start, const std::pair<morla_syntax::Span, std::uint16_t>& span) {
            run_.first_span_ = span.first;
            run_.start0_ = start;
            run_.delta_ = static_cast<std::uint16_t>(span.second - start);
            run_.fixed_ = false;
            run_.next_ = start;
        }
        // A flat glyph the way the run takes any.
        [[gnu::noinline]] void push_general(std::uint16_t id, double x_advance, double x_offset,
                                            std::pair<std::uint16_t, std::uint16_t> range,
                                            std::pair<morla_syntax::Span, std::uint16_t> span) {
            Glyph g;
            g.id = id;
            g.x_advance = Em(x_advance);
            g.x_offset = Em(x_offset);
            g.range = range;
            g.span = span;
            hand_over();
            run_.push_glyph(g, &slots_);
        }
        // The glyphs and advances gathered so far to the run, which lists
        // the rest.
        void hand_over() {
            if (handed_) return;
            handed_ = true;
            if (local_) {
                run_.store_.adopt(local_glyphs_.data(), count_, std::max(room_, count_), adv_.data(), listed_);
            } else {
                run_.store_.assign_advances(adv_.data(), listed_);
            }
        }

        GlyphRun& run_;
        AdvanceSlots slots_;
        const text::font::AdvanceTable* table_ = nullptr;
        std::uint16_t units_ = 0;
        bool finished_ = false;
        bool handed_ = false;
        bool local_ = false;      // the glyphs in `local_glyphs_` until handed over
        std::size_t room_ = 0;    // the glyphs room was asked for
        std::size_t count_ = 0;   // of `local_glyphs_`
        std::size_t listed_ = 0;  // of `adv_`
        // The distinct advances until they are handed over; `slots_` index
        // them as they do the run's list after.
        std::array<double, kMaxAdvances> adv_;
        std::array<Packed, kLocal> local_glyphs_;
    };
};

// A text run's stroke, if it has one. Few have, so it is held apart and
// shared (a run's look stays small); read as an optional.
class RunStroke {
public:
    RunStroke() noexcept = default;
    RunStroke(std::optional<visualize::FixedStroke> stroke) {
        if (stroke) stroke_ = morla_utils::make_arc<visualize::FixedStroke>(std::move(*stroke));
    }
    RunStroke(visualize::FixedStroke stroke)
        : stroke_(morla_utils::make_arc<visualize::FixedStroke>(std::move(stroke))) {}
    RunStroke(std::nullopt_t) noexcept {}
    explicit operator bool() const noexcept { return static_cast<bool>(stroke_); }
    bool has_value() const noexcept { return static_cast<bool>(stroke_); }
    const visualize::FixedStroke& operator*() const noexcept { return *stroke_; }
    const visualize::FixedStroke* operator->() const noexcept { return stroke_.get(); }
    operator std::optional<visualize::FixedStroke>() const {
        return stroke_ ? std::optional<visualize::FixedStroke>(*stroke_) : std::nullopt;
    }

private:
    morla_utils::Arc<visualize::FixedStroke> stroke_;
};

// What a text run is set in and painted and spoken with, held apart and
// shared: the runs of a page are mostly alike, and a paint alone takes 48
// bytes. A thread's runs made lately with the same font at the same size,
// an equal colour, no stroke and the same language share one box. The font
// and the size are here rather than in the run so that a run and its count
// take 80 bytes.
struct TextLook {
    text::font::Font font;
    Abs size;
    visualize::Paint fill;
    RunStroke stroke;
    text::lang::Lang lang;
    std::optional<foundations::enums::Region> region;
};

// A run of shaped glyphs in one font at one size.
struct TextItem {
    // The source text that the glyphs cover: mostly a piece of the
    // paragraph's own string.
    morla_utils::StrSlice text;
    GlyphRun glyphs;

    // With no text and no glyphs yet.
    TextItem(const text::font::Font& font, Abs size, const visualize::Paint& fill, RunStroke stroke = {},
             text::lang::Lang lang = {}, const std::optional<foundations::enums::Region>& region = {});
    TextItem(const text::font::Font& font, Abs size, const visualize::Paint& fill, RunStroke stroke,
             text::lang::Lang lang, const std::optional<foundations::enums::Region>& region,
             morla_utils::StrSlice text, GlyphRun glyphs = {});

    const text::font::Font& font() const noexcept { return look_->font; }
    Abs size() const noexcept { return look_->size; }
    const visualize::Paint& fill() const noexcept { return look_->fill; }
    const RunStroke& stroke() const noexcept { return look_->stroke; }
    text::lang::Lang lang() const noexcept { return look_->lang; }
    const std::optional<foundations::enums::Region>& region() const noexcept { return look_->region; }
    const TextLook& look() const noexcept { return *look_; }
    void set_fill(const visualize::Paint& fill);
    void set_stroke(RunStroke stroke);

    void hash_into(morla_utils::Hasher& h) const;

private:
    morla_utils::Arc<TextLook> look_;
};
// A node of 80 bytes with its count, mimalloc's bin of that size (the look
// apart, the text shared): a page holds a great many runs.
static_assert(sizeof(TextItem) <= 72);
static_assert(sizeof(morla_utils::ArcCell<TextItem>) <= 80);

// ---- items ----------------------------------------------------------------------------

struct GroupParent {
    introspection::location::Location location;
    std::uint8_t flag = 0;
    friend bool operator==(const GroupParent&, const GroupParent&) = default;
};

// What few groups have: a transform other than the identity, a clip, a
// label, a parent. Kept apart so that a frame's entries stay small.
struct GroupExtra {
    Transform transform;
    std::optional<visualize::Curve> clip;
    std::optional<foundations::Label> label;
    std::optional<GroupParent> parent;
};

struct GroupItem {
    Frame frame;

    explicit GroupItem(Frame f) noexcept : frame(std::move(f)) {}

    const Transform& transform() const noexcept { return extra_ ? extra_->transform : kIdentity; }
    const std::optional<visualize::Curve>& clip() const noexcept;
    const std::optional<foundations::Label>& label() const noexcept;
    const std::optional<GroupParent>& parent() const noexcept;
    // The rare parts for changing, made this group's own first.
    GroupExtra& extra_mut();

private:
    static constexpr Transform kIdentity{};
    morla_utils::Arc<GroupExtra> extra_;
};

struct ShapeItem {
    visualize::Shape shape;
    morla_syntax::Span span;
};

struct ImageItem {
    visualize::image::Image image;
    Size size;
    morla_syntax::Span span;
};

struct LinkItem {
    model::link::LinkDest dest;
    Size size;
};

// Copies of one frame side by side, held once: a fill of dots is one entry,
// not one per dot. The copies stand at x = `first`, then each next at the
// last + `advance` + `gap` (summed in that order, as they were laid out);
// `expanded` gives the entries that pushing them one by one makes. Made
// only for a frame with no tags or links, and always at (0, 0) of its
// frame: what would move it writes the copies out first.
struct RepeatItem {
    Frame piece;
    std::uint32_t count = 0;
    double first = 0;
    double advance = 0;
    double gap = 0;

    std::vector<Point> positions() const;
    // The copies as the entries of one soft frame of no size.
    Frame expanded() const;
    // How many entries `expanded` holds.
    std::size_t expanded_entries() const noexcept;
    void hash_into(morla_utils::Hasher& h) const;
};

// An item of a frame. Every kind is held by a shared, copy-on-write handle:
// one word, the kind in the low bits of the shared node's address, so that
// an entry is 24 bytes (a page's lines are mostly one text run each, kept in
// the page's entries and in the paragraph's cache entry); `get_if` answers
// with the item either way.
struct FrameItem {
    // The kinds, in the order of their index.
    using Kinds = std::tuple<GroupItem, TextItem, ShapeItem, ImageItem, LinkItem, introspection::tag::Tag,
                             RepeatItem>;
    // Whether `T` is one of the kinds (each held by a shared handle).
    template <class T>
    static constexpr bool kBoxed = []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::is_same_v<T, std::tuple_element_t<I, Kinds>> || ...);
    }(std::make_index_sequence<std::tuple_size_v<Kinds>>());

    template <class T, std::enable_if_t<kBoxed<std::decay_t<T>>, int> = 0>
    FrameItem(T&& item) : bits_(pack(morla_utils::make_arc<std::decay_t<T>>(std::forward<T>(item)))) {}
    // A handle shared as it is (not null).
    template <class T, std::enable_if_t<kBoxed<T>, int> = 0>
    FrameItem(morla_utils::Arc<T> item) noexcept : bits_(pack(std::move(item))) {}
    template <class T, class... A>
    requires(kBoxed<T>) explicit FrameItem(std::in_place_type_t<T>, A&&... args)
        : bits_(pack(morla_utils::make_arc<T>(std::forward<A>(args)...))) {}
    FrameItem(const FrameItem& o) noexcept : bits_(o.bits_) {
        visit([](const auto& a) {
            auto counted = a;
            (void)counted.release();
        });
    }
    FrameItem(FrameItem&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
    FrameItem& operator=(const FrameItem& o) noexcept {
        FrameItem(o).swap(*this);
        return *this;
    }
    FrameItem& operator=(FrameItem&& o) noexcept {
        FrameItem(std::move(o)).swap(*this);
        return *this;
    }
    ~FrameItem() { drop(); }
    void swap(FrameItem& o) noexcept { std::swap(bits_, o.bits_); }

    // The kind's place in `Kinds`.
    std::size_t index() const noexcept { return bits_ & kKindMask; }

    template <class T>
    const T* get_if() const noexcept {
        if (bits_ == 0 || index() != kIndex<T>) return nullptr;
        const Borrowed<T> b(node<T>());
        return b.arc.get();
    }
    // The item for changing; a shared one is copied first.
    template <class T>
    T* get_if() {
        if (bits_ == 0 || index() != kIndex<T>) return nullptr;
        // The handle goes back whether or not the copy could be made.
        struct Back {
            morla_utils::Arc<T> a;
            std::uintptr_t& bits;
            ~Back() { bits = pack(std::move(a)); }
        } back{morla_utils::Arc<T>::adopt(node<T>()), bits_};
        return &back.a.make_mut();
    }
    // A handle of the item's own, or none.
    template <class T>
    morla_utils::Arc<T> shared_if() const noexcept {
        if (bits_ == 0 || index() != kIndex<T>) return nullptr;
        const Borrowed<T> b(node<T>());
        return b.arc;  // a copy: the count taken is the caller's
    }
    // `f` with the handle (`const Arc<T>&`) of whatever kind the item is;
    // not called on an item moved from.
    template <class F>
    void visit(F&& f) const {
        if (bits_ == 0) return;
        visit_at(f, std::make_index_sequence<std::tuple_size_v<Kinds>>());
    }
    void hash_into(morla_utils::Hasher& h) const;

private:
    static constexpr std::uintptr_t kKindMask = 7;
    template <class T, std::size_t I = 0>
    static constexpr std::size_t index_of() {
        if constexpr (std::is_same_v<std::tuple_element_t<I, Kinds>, T>) {
            return I;
        } else {
            return index_of<T, I + 1>();
        }
    }
    template <class T>
    static constexpr std::size_t kIndex = index_of<T>();
    template <class T>
    using Node = std::remove_pointer_t<decltype(std::declval<morla_utils::Arc<T>&>().release())>;

    // A handle that does not own its count: given up again when it goes.
    template <class T>
    struct Borrowed {
        explicit Borrowed(Node<T>* n) noexcept : arc(morla_utils::Arc<T>::adopt(n)) {}
        ~Borrowed() { (void)arc.release(); }
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        morla_utils::Arc<T> arc;
    };

    template <class T>
    static std::uintptr_t pack(morla_utils::Arc<T> a) noexcept {
        static_assert(alignof(Node<T>) > kKindMask, "the kind needs the address's low bits");
        return reinterpret_cast<std::uintptr_t>(a.release()) | kIndex<T>;
    }
    template <class T>
    Node<T>* node() const noexcept {
        return reinterpret_cast<Node<T>*>(bits_ & ~kKindMask);
    }
    template <std::size_t I, class F>
    void visit_one(F& f) const {
        using T = std::tuple_element_t<I, Kinds>;
        const Borrowed<T> b(node<T>());
        f(std::as_const(b.arc));
    }
    template <class F, std::size_t... I>
    void visit_at(F& f, std::index_sequence<I...>) const {
        const std::size_t k = index();
        ((k == I ? visit_one<I>(f) : (void)0), ...);
    }
    void drop() noexcept {
        if (bits_ == 0) return;
        drop_at(std::make_index_sequence<std::tuple_size_v<Kinds>>());
        bits_ = 0;
    }
    template <std::size_t... I>
    void drop_at(std::index_sequence<I...>) noexcept {
        const std::size_t k = index();
        ((k == I ? (void)morla_utils::Arc<std::tuple_element_t<I, Kinds>>::adopt(
                       node<std::tuple_element_t<I, Kinds>>())
                 : (void)0),
         ...);
    }

    std::uintptr_t bits_;
};

struct FrameEntry {
    Point pos;
    FrameItem item;

    FrameEntry(Point p, FrameItem&& i) noexcept : pos(p), item(std::move(i)) {}
    FrameEntry(Point p, const FrameItem& i) : pos(p), item(i) {}
    // Builds the item in place.
    template <class T, class... A>
    FrameEntry(Point p, std::in_place_type_t<T> t, A&&... args) : pos(p), item(t, std::forward<A>(args)...) {}
};
// A position and a handle: pages keep a great many.
static_assert(sizeof(FrameEntry) == 24);

// Whether a block's entries, groups included, hold a tag or a link: known
// after the first request until the entries change. Racing threads store
// the same answer.
class MarkedFlag {
public:
    enum : std::uint8_t { kUnknown = 0, kNo = 1, kYes = 2 };
    MarkedFlag() noexcept = default;
    MarkedFlag(const MarkedFlag& o) noexcept : state_(o.state_.load(std::memory_order_relaxed)) {}
    MarkedFlag& operator=(const MarkedFlag& o) noexcept {
        state_.store(o.state_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    std::uint8_t get() const noexcept { return state_.load(std::memory_order_relaxed); }
    void set(bool yes) const noexcept { state_.store(yes ? kYes : kNo, std::memory_order_relaxed); }
    void reset() noexcept { state_.store(kUnknown, std::memory_order_relaxed); }

private:
    mutable std::atomic<std::uint8_t> state_{kUnknown};
};

// The shared block of a frame's entries: this header, then `capacity`
// entries' room, in one allocation (a frame of one entry is one block of
// 56 bytes). The count and sizes are 32 bits and the flags sit in the
// hash's tail, so that the header is 32 bytes.
struct ItemBlock {
    [[no_unique_address]] morla_utils::LazyHash128 hash;
    MarkedFlag marked;
    // Whether an entry may be a repeat item (set when one comes in).
    bool repeats = false;
    std::atomic<std::uint32_t> refs{1};
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;

    FrameEntry* entries() noexcept { return reinterpret_cast<FrameEntry*>(this + 1); }
    const FrameEntry* entries() const noexcept { return reinterpret_cast<const FrameEntry*>(this + 1); }

    // A block with room for `capacity` entries, none yet, a count of one.
    static ItemBlock* make(std::size_t capacity);
    // Its entries destroyed and its allocation freed.
    static void destroy(ItemBlock* b) noexcept;
    void retain() noexcept {
        // Past this, something leaks references in a loop: wrapping would
        // free live entries.
        if (refs.fetch_add(1, std::memory_order_relaxed) >= kMaxRefs) overflow();
    }
    // True when this was the last reference; the caller then destroys.
    bool release() noexcept { return refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool is_unique() const noexcept { return refs.load(std::memory_order_acquire) == 1; }

private:
    static constexpr std::uint32_t kMaxRefs = std::uint32_t{1} << 31;
    [[noreturn]] static void overflow() noexcept;
};
static_assert(sizeof(ItemBlock) == 32 && alignof(FrameEntry) <= alignof(ItemBlock));

// ---- the entry list ---------------------------------------------------------------------

inline std::size_t EntryList::size() const noexcept { return block_ ? block_->size : 0; }
inline std::size_t EntryList::capacity() const noexcept { return block_ ? block_->capacity : 0; }
inline FrameEntry* EntryList::data() noexcept { return block_ ? block_->entries() : nullptr; }
inline const FrameEntry* EntryList::data() const noexcept { return block_ ? block_->entries() : nullptr; }
inline EntryList::iterator EntryList::end() noexcept { return data() + size(); }
inline EntryList::const_iterator EntryList::end() const noexcept { return data() + size(); }
inline FrameEntry& EntryList::operator[](std::size_t i) noexcept { return data()[i]; }
inline const FrameEntry& EntryList::operator[](std::size_t i) const noexcept { return data()[i]; }
inline FrameEntry& EntryList::back() noexcept { return data()[size() - 1]; }
inline EntryList::operator std::span<const FrameEntry>() const noexcept { return {data(), size()}; }
inline EntryList::iterator EntryList::erase(const_iterator at) { return erase(at, at + 1); }

template <class... A>
FrameEntry& EntryList::emplace_back(A&&... args) {
    if (size() == capacity()) {
        // Made before the block moves: the arguments may be of its entries.
        FrameEntry e(std::forward<A>(args)...);
        grow();
        FrameEntry* at = ::new (static_cast<void*>(block_->entries() + block_->size)) FrameEntry(std::move(e));
        ++block_->size;
        return *at;
    }
    FrameEntry* at =
        ::new (static_cast<void*>(block_->entries() + block_->size)) FrameEntry(std::forward<A>(args)...);
    ++block_->size;
    return *at;
}
inline void EntryList::push_back(const FrameEntry& e) { emplace_back(e.pos, e.item); }
inline void EntryList::push_back(FrameEntry&& e) { emplace_back(e.pos, std::move(e.item)); }
inline void EntryList::pop_back() noexcept {
    block_->entries()[block_->size - 1].~FrameEntry();
    --block_->size;
}

template <class It>
EntryList::iterator EntryList::insert(const_iterator at, It first, It last) {
    const std::size_t k = static_cast<std::size_t>(at - data());
    const std::size_t n = static_cast<std::size_t>(std::distance(first, last));
    if (n == 0) return data() + k;
    const std::size_t old = size();
    if (capacity() < old + n) move_to(std::max(old + n, 2 * old));
    FrameEntry* e = block_->entries();
    // The entries from `k` on moved up by `n`, then the new ones in the gap.
    for (std::size_t i = old; i > k; --i) {
        ::new (static_cast<void*>(e + i - 1 + n)) FrameEntry(e[i - 1].pos, std::move(e[i - 1].item));
        e[i - 1].~FrameEntry();
    }
    std::size_t i = k;
    for (; first != last; ++first, ++i) ::new (static_cast<void*>(e + i)) FrameEntry(*first);
    block_->size = static_cast<std::uint32_t>(old + n);
    return e + k;
}

template <class It>
void EntryList::assign(It first, It last) {
    clear();
    reserve(static_cast<std::size_t>(std::distance(first, last)));
    FrameEntry* e = data();
    std::size_t n = 0;
    for (; first != last; ++first, ++n) ::new (static_cast<void*>(e + n)) FrameEntry(*first);
    if (block_) block_->size = static_cast<std::uint32_t>(n);
}

// ---- frames' entries ------------------------------------------------------------------

inline std::span<const FrameEntry> Frame::entries() const noexcept { return items_; }
inline std::size_t Frame::size_entries() const noexcept { return items_.size(); }
inline EntryList& Frame::items_make_mut() {
    if (!items_.block_) return items_;
    if (items_.block_->is_unique()) {
        items_.block_->hash.reset();
        items_.block_->marked.reset();
        return items_;
    }
    return items_make_mut_shared();
}

// The developer form: "Frame [..]" with each item's own form, groups as
// "Group " and their frame's form.
std::string frame_debug(const Frame& frame);

}  // namespace morla_library::layout::frame
