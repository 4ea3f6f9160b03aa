// Width and outline box of a text item.
#include "morla_library/text/glyph_run.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform_memo/memo.hpp"

namespace morla_library::layout::frame {

void Glyph::hash_into(morla_utils::Hasher& h) const {
    h.write_u16(id);
    x_advance.hash_into(h);
    x_offset.hash_into(h);
    y_advance.hash_into(h);
    y_offset.hash_into(h);
    h.write_u16(range.first);
    h.write_u16(range.second);
    span.first.hash_into(h);
    h.write_u16(span.second);
}

namespace {

// Whether a value is +0.0 itself: a -0.0 is kept as it is.
bool plain_zero(double v) noexcept { return std::bit_cast<std::uint64_t>(v) == 0; }

// The fewest glyphs a run without a palette is made direct for: from five,
// ids a byte each pay for their bases, and a short run (a table's cell, an
// outline's entry) takes three bytes a glyph, not four and its list.
constexpr std::size_t kDirectGlyphs = 5;

}  // namespace

GlyphRun::Store::Store(const Store& o) {
    if (o.in_place()) {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(Store));
        return;
    }
    if (o.units_ != 0) {
        // Narrow, the block is exactly what it holds.
        const std::size_t bytes = o.bytes();
        block_ = std::malloc(bytes);
        if (!block_) throw std::bad_alloc();
        std::memcpy(block_, o.block_, bytes);
        if (o.direct() && (o.room_ & kNominal) != 0) o.table()->arc_retain();
        n_ = o.n_;
        cap_ = o.cap_;
        listed_ = o.listed_;
        room_ = o.room_;
        units_ = o.units_;
        odd_ = o.odd_;
        return;
    }
    if (o.n_ != 0 || o.listed_ != 0) adopt(o.glyphs(), o.n_, o.n_, o.advances(), o.listed_);
}

void GlyphRun::Store::decode(double* out) const noexcept {
    if (units_ == 0) {
        if (listed_ != 0) std::memcpy(out, advances(), listed_ * sizeof(double));
        return;
    }
    if (in_place()) {
        const auto units = static_cast<double>(units_);
        for (std::size_t k = 0, count = listed(); k < count; ++k)
            out[k] = static_cast<double>(placed_code(k)) / units;
        return;
    }
    const std::int16_t* c = codes();
    const double* o = odd();
    const auto units = static_cast<double>(units_);
    const auto value = [&](std::int16_t code) {
        return code >= kFirstUnit ? static_cast<double>(code) / units : o[code - kOddBase];
    };
    if (!direct() || (room_ & kNominal) == 0) {
        for (std::size_t k = 0; k < listed_; ++k) out[k] = value(c[k]);
        return;
    }
    const text::font::AdvanceTable& t = *table();
    const auto* b = static_cast<const unsigned char*>(block_);
    // The bits a byte at a time, eight entries each.
    const unsigned char* bits = b + 8;
    const std::size_t count = listed_;
    if ((room_ & kByteIds) != 0) {
        // The table's advances of the two windows the ids are bytes over.
        const std::array<std::uint16_t, 2> bases = byte_id_bases();
        const std::int16_t* own[2] = {t.from(bases[0]), t.from(bases[1])};
        const unsigned char* bytes = b + ids_at();
        for (std::size_t k = 0, kept = 0; k < count; ++bits) {
            unsigned byte = *bits;
            for (const std::size_t end = std::min(k + 8, count); k < end; ++k, byte >>= 1)
                out[k] = value((byte & 1u) != 0 ? own[bytes[k] >> 7][bytes[k] & 127u] : c[kept++]);
        }
        return;
    }
    const unsigned char* ids = b + ids_at();
    for (std::size_t k = 0, kept = 0; k < count; ++bits) {
        unsigned byte = *bits;
        for (const std::size_t end = std::min(k + 8, count); k < end; ++k, byte >>= 1) {
            std::uint16_t id;
            std::memcpy(&id, ids + 2 * k, 2);
            out[k] = value((byte & 1u) != 0 ? t.units(id) : c[kept++]);
        }
    }
}

void GlyphRun::Store::free_block() noexcept {
    if (in_place()) return;
    if (direct() && (room_ & kNominal) != 0) {
        const text::font::AdvanceTable* t = table();
        if (t->arc_release()) delete t;
    }
    std::free(block_);
}

std::size_t GlyphRun::Store::encode(const double* a, std::size_t k, std::uint16_t units, std::int16_t* codes,
                                    double* odd) noexcept {
    const auto u = static_cast<double>(units);
    std::size_t m = 0;
    for (std::size_t j = 0; j < k; ++j) {
        // Whole units only when they give the advance back to the bit (a
        // -0.0 or a NaN is kept as a double). The nearest count by a cast,
        // not a call: where a count gives the advance back, the product is
        // within far less than half a unit of it, however ties round.
        const double x = a[j] * u;
        if (x > kFirstUnit - 1 && x < 32768) {
            const int q = static_cast<int>(x < 0 ? x - 0.5 : x + 0.5);
            const auto c = static_cast<std::int16_t>(q);
            if (q >= kFirstUnit && q <= 32767 &&
                std::bit_cast<std::uint64_t>(static_cast<double>(c) / u) ==
                    std::bit_cast<std::uint64_t>(a[j])) {
                codes[j] = c;
                continue;
            }
        }
        codes[j] = static_cast<std::int16_t>(kOddBase + static_cast<int>(m));
        odd[m++] = a[j];
    }
    return m;
}

std::size_t GlyphRun::Store::palette(const Packed* glyphs, std::size_t n, std::size_t limit, Packed* pal,
                                     std::uint8_t* pick) noexcept {
    // Open addressing on the glyph's bits over at least twice `limit`
    // slots, so that a probe ends; a short run clears a short table.
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < 2 * limit) ++bits;
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    std::array<std::uint16_t, 2 * kMaxPalette> slot;
    std::fill_n(slot.begin(), mask + 1, std::uint16_t{0});
    std::size_t p = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto key = std::bit_cast<std::uint32_t>(glyphs[i]);
        std::size_t h = (key * 0x9E3779B1u) >> (32 - bits);
        while (slot[h] != 0 && std::bit_cast<std::uint32_t>(pal[slot[h] - 1]) != key) h = (h + 1) & mask;
        if (slot[h] == 0) {
            if (p == limit) return limit + 1;
            pal[p++] = glyphs[i];
            slot[h] = static_cast<std::uint16_t>(p);
        }
        pick[i] = static_cast<std::uint8_t>(slot[h] - 1);
    }
    return p;
}

bool GlyphRun::Store::make_narrow(const Packed* glyphs, std::size_t n, const double* a, std::size_t k,
                                  std::uint16_t units, std::size_t wide,
                                  const text::font::AdvanceTable* table) {
    if (units == 0 || k == 0 || k > kMaxAdvances) return false;
    std::array<std::int16_t, kMaxAdvances> codes;
    std::array<double, kMaxAdvances> odd;
    const std::size_t m = encode(a, k, units, codes.data(), odd.data());
    if (m == 0 && hold_in_place(glyphs, n, codes.data(), k, units)) return true;
    // The glyphs as a palette where that is smaller: a run of a few
    // dozen distinct glyphs, each more than once.
    std::array<Packed, kMaxPalette> pal;
    std::array<std::uint8_t, 512> near;
    std::vector<std::uint8_t> far;
    std::uint8_t* pick = near.data();
    if (n > near.size()) {
        far.resize(n);
        pick = far.data();
    }
    std::size_t p = 0;
    // Sought only where it saves at least half a byte a glyph: at most
    // five distinct glyphs in eight. There are at least as many as
    // distinct advances, mostly a few more: a run with more distinct
    // advances than half its glyphs (a short one of mostly distinct
    // glyphs) is left whole without a look.
    const std::size_t limit = std::min(kMaxPalette, 5 * n / 8);
    if (n > 8 && 2 * k <= n) {
        p = palette(glyphs, n, limit, pal.data(), pick);
        if (p > limit) p = 0;
    }
    const NarrowAt at = narrow_at(p, n, k);
    const std::size_t bytes = at.odd + m * sizeof(double);
    // Direct where the list it drops is long enough to pay for the pass:
    // a palette, or a run of as many glyphs as a short line.
    if ((p != 0 || n >= kDirectGlyphs) &&
        make_direct(p != 0 ? pal.data() : glyphs, p != 0 ? p : n, p != 0 ? pick : nullptr, n, codes.data(),
                    odd.data(), m, units, std::min(bytes, wide), table))
        return true;
    if (bytes >= wide) return false;
    void* b = std::malloc(bytes);
    if (!b) throw std::bad_alloc();
    auto* out = static_cast<char*>(b);
    std::size_t glyph_end = n * sizeof(Packed);
    if (p != 0) {
        std::memcpy(out, pal.data(), p * sizeof(Packed));
        std::memcpy(out + p * sizeof(Packed), pick, n);
        glyph_end = p * sizeof(Packed) + n;
    } else if (n != 0) {
        std::memcpy(out, glyphs, n * sizeof(Packed));
    }
    std::memcpy(out + at.codes, codes.data(), k * sizeof(std::int16_t));
    // The padding set too, so that a copy of the block reads only what was
    // written.
    const std::size_t codes_end = at.codes + k * sizeof(std::int16_t);
    std::memset(out + glyph_end, 0, at.codes - glyph_end);
    std::memset(out + codes_end, 0, at.odd - codes_end);
    if (m != 0) std::memcpy(out + at.odd, odd.data(), m * sizeof(double));
    free_block();
    block_ = b;
    n_ = static_cast<std::uint32_t>(n);
    cap_ = static_cast<std::uint32_t>(p);
    listed_ = room_ = static_cast<std::uint16_t>(k);
    units_ = units;
    odd_ = static_cast<std::uint16_t>(m);
    return true;
}

bool GlyphRun::Store::make_direct(const Packed* entries, std::size_t count, const std::uint8_t* pick,
                                  std::size_t n, const std::int16_t* codes, const double* odd, std::size_t m,
                                  std::uint16_t units, std::size_t other,
                                  const text::font::AdvanceTable* table) {
    if (count == 0 || count > kMaxEntries) return false;
    if (count < kNominalEntries) table = nullptr;
    // Told first for the least it can take: one length, ids a byte each
    // where there are enough to pay for the bases, and every advance the
    // table's where there is one.
    const std::uint16_t least_form =
        static_cast<std::uint16_t>(kOneLength | (count > 4 ? kByteIds : 0) | (table ? kNominal : 0));
    if (direct_at(pick ? count : 0, n, least_form, 0).odd + m * sizeof(double) >= other) return false;
    const std::uint8_t length = entries[0].length;
    // The ids' windows of 128 are the least id's and the most's: a byte
    // each where none is in a third. Each pass alone and without a branch,
    // so that it takes whole vectors of entries.
    unsigned differ = 0;
    for (std::size_t e = 1; e < count; ++e) differ |= entries[e].length ^ length;
    std::uint16_t least = entries[0].id;
    std::uint16_t most = least;
    for (std::size_t e = 1; e < count; ++e) {
        least = std::min(least, entries[e].id);
        most = std::max(most, entries[e].id);
    }
    const auto first = static_cast<std::uint16_t>(least >> 7);
    const auto second = static_cast<std::uint16_t>(most >> 7);
    std::array<std::uint8_t, kMaxEntries> id_bytes;
    std::uint16_t outside = 0;
    for (std::size_t e = 0; e < count; ++e) {
        const auto window = static_cast<std::uint16_t>(entries[e].id >> 7);
        const auto other = static_cast<std::uint16_t>(window != first);
        outside = static_cast<std::uint16_t>(outside | (other & static_cast<std::uint16_t>(window != second)));
        id_bytes[e] = static_cast<std::uint8_t>((entries[e].id & 127u) | (other << 7));
    }
    const bool byte_ids = count > 4 && outside == 0;
    // With a table, whether each entry's code is the table's, 1 or 0 a
    // byte (to a multiple of 8) and then a bit, and the codes of the others
    // in order. A code the table gives is read back from it as it is,
    // whatever it stands for (an index of a double too, were a glyph's own
    // advance that number).
    std::array<std::int16_t, kMaxEntries> others;
    std::array<std::uint8_t, kMaxEntries> is;
    std::array<std::uint8_t, kMaxEntries / 8> bits{};
    std::size_t kept = 0;
    const auto sort = [&](std::size_t e, std::int16_t c, std::int16_t own) {
        const unsigned given = static_cast<unsigned>(c == own);
        others[kept] = c;
        kept += given ^ 1u;
        is[e] = static_cast<std::uint8_t>(given);
    };
    if (table && byte_ids) {
        // The table's advances of the two windows, each from a multiple of 128.
        const std::int16_t* own[2] = {table->from(static_cast<std::uint16_t>(first << 7)),
                                      table->from(static_cast<std::uint16_t>(second << 7))};
        for (std::size_t e = 0; e < count; ++e) {
            const std::uint8_t b = id_bytes[e];
            sort(e, codes[entries[e].advance], own[b >> 7][b & 127u]);
        }
    } else if (table) {
        for (std::size_t e = 0; e < count; ++e)
            sort(e, codes[entries[e].advance], table->units(entries[e].id));
    } else {
        kept = count;
    }
    const std::size_t nominal = count - kept;
    if (nominal != 0) {
        const std::size_t whole = (count + 7) & ~std::size_t{7};
        std::fill(is.begin() + static_cast<std::ptrdiff_t>(count),
                  is.begin() + static_cast<std::ptrdiff_t>(whole), std::uint8_t{0});
        for (std::size_t e = 0; e < whole; e += 8) {
            // Eight bytes of 0 or 1 gathered into the top byte, entry e + j
            // at bit j.
            std::uint64_t word;
            std::memcpy(&word, is.data() + e, 8);
            bits[e / 8] = static_cast<std::uint8_t>((word * 0x0102040810204080ull) >> 56);
        }
    }
    auto form = static_cast<std::uint16_t>(kDirect | (differ == 0 ? kOneLength | length : 0) |
                                           (byte_ids ? kByteIds : 0));
    DirectAt at = direct_at(pick ? count : 0, n, form, count);
    if (nominal != 0) {
        const auto nominal_form = static_cast<std::uint16_t>(form | kNominal);
        const DirectAt nominal_at = direct_at(pick ? count : 0, n, nominal_form, count - nominal);
        if (nominal_at.odd < at.odd) {
            form = nominal_form;
            at = nominal_at;
        }
    }
    const std::size_t bytes = at.odd + m * sizeof(double);
    if (bytes >= other) return false;
    void* b = std::malloc(bytes);
    if (!b) throw std::bad_alloc();
    auto* out = static_cast<unsigned char*>(b);
    const bool nominal_form = (form & kNominal) != 0;
    if (nominal_form) {
        table->arc_retain();
        std::memcpy(out, &table, sizeof table);
        const std::size_t bit_bytes = (count + 7) / 8;
        std::memcpy(out + 8, bits.data(), bit_bytes);
        std::memset(out + 8 + bit_bytes, 0, nominal_head(count) - 8 - bit_bytes);
    }
    if (byte_ids) {
        const std::uint16_t bases[2] = {static_cast<std::uint16_t>(first << 7),
                                        static_cast<std::uint16_t>(second << 7)};
        std::memcpy(out + at.ids - 4, bases, 4);
        std::memcpy(out + at.ids, id_bytes.data(), count);
    } else {
        for (std::size_t e = 0; e < count; ++e) std::memcpy(out + at.ids + 2 * e, &entries[e].id, 2);
    }
    if (nominal_form) {
        std::memcpy(out + at.codes, others.data(), 2 * kept);
    } else {
        kept = count;
        auto* own = reinterpret_cast<std::int16_t*>(out + at.codes);
        for (std::size_t e = 0; e < count; ++e) own[e] = codes[entries[e].advance];
    }
    if (differ != 0)
        for (std::size_t e = 0; e < count; ++e) out[at.lengths + e] = entries[e].length;
    const std::size_t picks_end = at.picks + pick_bytes(pick ? count : 0, n);
    if (pick) {
        const unsigned bits = Picks::bits_for(count);
        if (bits == 8) {
            std::memcpy(out + at.picks, pick, n);
        } else {
            Picks::pack(pick, n, bits, out + at.picks);
        }
    }
    // The padding set too, so that a copy of the block reads only what was
    // written: a nominal block's codes come after its picks.
    if (at.codes > picks_end) std::memset(out + picks_end, 0, at.codes - picks_end);
    const std::size_t tail = std::max(picks_end, at.codes + 2 * kept);
    std::memset(out + tail, 0, at.odd - tail);
    if (m != 0) std::memcpy(out + at.odd, odd, m * sizeof(double));
    free_block();
    block_ = b;
    n_ = static_cast<std::uint32_t>(n);
    cap_ = static_cast<std::uint32_t>(pick ? count : 0);
    listed_ = static_cast<std::uint16_t>(count);
    room_ = form;
    units_ = units;
    odd_ = static_cast<std::uint16_t>(m);
    return true;
}

void GlyphRun::Store::narrow_to(std::uint16_t units, const text::font::AdvanceTable* table) {
    if (units_ != 0 || n_ != cap_) return;
    // Built from the wide block before it goes.
    make_narrow(glyphs(), n_, listed_ != 0 ? advances() : nullptr, listed_, units, bytes(), table);
}

bool GlyphRun::Store::hold_in_place(const Packed* glyphs, std::size_t n, const std::int16_t* codes,
                                    std::size_t k, std::uint16_t units) noexcept {
    if (n == 0 || n > kInPlaceGlyphs || k > 15 || in_place_bytes(n, k) > kInPlaceBytes) return false;
    const std::uint8_t length = glyphs[0].length;
    if (length > 15) return false;
    static_assert(offsetof(Store, units_) == kInPlaceBytes);
    unsigned char held[kInPlaceBytes] = {};
    for (std::size_t i = 0; i < n; ++i) {
        if (glyphs[i].length != length) return false;
        std::memcpy(held + 2 * i, &glyphs[i].id, 2);
        held[2 * n + i / 2] =
            static_cast<unsigned char>(held[2 * n + i / 2] | (glyphs[i].advance << (4 * (i & 1))));
    }
    std::memcpy(held + 2 * n + (n + 1) / 2, codes, 2 * k);
    // Read from the block, if they were: it goes only now.
    free_block();
    std::memcpy(static_cast<void*>(this), held, kInPlaceBytes);
    units_ = units;
    odd_ = static_cast<std::uint16_t>(kInPlace | (n << 8) | (std::size_t{length} << 4) | k);
    return true;
}

namespace {

// Eight picks of B bits are B bytes: packed and unpacked a group at a
// time, with the bits a constant, so that a pick takes a few instructions.
// A group's word is its bytes in order, to and from memory in one move
// where eight bytes are there (what a group leaves of them the next writes).
constexpr bool kWholeWords = std::endian::native == std::endian::little;

template <unsigned B>
void pack_picks(const std::uint8_t* picks, std::size_t n, std::uint8_t* to) noexcept {
    const auto group = [&](std::size_t i, std::size_t count, std::size_t bytes) {
        std::uint64_t word = 0;
        for (std::size_t j = 0; j < count; ++j) word |= std::uint64_t{picks[i + j]} << (j * B);
        for (std::size_t k = 0; k < bytes; ++k) to[k] = static_cast<std::uint8_t>(word >> (8 * k));
        to += bytes;
    };
    std::size_t i = 0;
    if constexpr (kWholeWords) {
        // The groups whose eight bytes end inside the picks'.
        for (; i * B + 64 <= n * B; i += 8) {
            std::uint64_t word = 0;
            for (std::size_t j = 0; j < 8; ++j) word |= std::uint64_t{picks[i + j]} << (j * B);
            std::memcpy(to, &word, 8);
            to += B;
        }
    }
    for (; i + 8 <= n; i += 8) group(i, 8, B);
    if (i < n) group(i, n - i, ((n - i) * B + 7) / 8);
    // The byte after them, which a reader of one pick may load.
    *to = 0;
}

template <unsigned B>
void unpack_picks(const std::uint8_t* from, std::size_t n, std::uint8_t* out) noexcept {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << B) - 1;
    const auto group = [&](std::size_t i, std::size_t count, std::size_t bytes) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < bytes; ++k) word |= std::uint64_t{from[k]} << (8 * k);
        for (std::size_t j = 0; j < count; ++j)
            out[i + j] = static_cast<std::uint8_t>((word >> (j * B)) & kMask);
        from += bytes;
    };
    std::size_t i = 0;
    if constexpr (kWholeWords) {
        for (; i * B + 64 <= n * B; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, from, 8);
            for (std::size_t j = 0; j < 8; ++j)
                out[i + j] = static_cast<std::uint8_t>((word >> (j * B)) & kMask);
            from += B;
        }
    }
    for (; i + 8 <= n; i += 8) group(i, 8, B);
    if (i < n) group(i, n - i, ((n - i) * B + 7) / 8);
}

// `f` with the bits of a packed pick (below 8) as a constant.
template <class F>
void with_bits(unsigned bits, F&& f) {
    switch (bits) {
        case 1:
            return f(std::integral_constant<unsigned, 1>{});
        case 2:
            return f(std::integral_constant<unsigned, 2>{});
        case 3:
            return f(std::integral_constant<unsigned, 3>{});
        case 4:
            return f(std::integral_constant<unsigned, 4>{});
        case 5:
            return f(std::integral_constant<unsigned, 5>{});
        case 6:
            return f(std::integral_constant<unsigned, 6>{});
        default:
            return f(std::integral_constant<unsigned, 7>{});
    }
}

}  // namespace

void GlyphRun::Picks::pack(const std::uint8_t* picks, std::size_t n, unsigned bits,
                           std::uint8_t* to) noexcept {
    with_bits(bits, [&](auto b) { pack_picks<decltype(b)::value>(picks, n, to); });
}

void GlyphRun::Picks::unpack(std::size_t n, std::uint8_t* out) const noexcept {
    with_bits(bits, [&](auto b) { unpack_picks<decltype(b)::value>(at, n, out); });
}

GlyphRun::Store::~Store() { free_block(); }

void GlyphRun::Store::regrow(std::size_t cap, std::size_t room) {
    const std::size_t bytes = advances_at(cap) + room * sizeof(double);
    if (units_ != 0) {
        // Back to the wide form, in a new block (the callers ask for room
        // for at least the glyphs held).
        std::array<double, kMaxAdvances> a;
        decode(a.data());
        const std::size_t n = size();
        const std::size_t k = listed();
        void* b = bytes != 0 ? std::malloc(bytes) : nullptr;
        if (bytes != 0 && !b) throw std::bad_alloc();
        if (in_place()) {
            unpack(static_cast<Packed*>(b));
        } else if (direct()) {
            for (std::size_t i = 0; i < n; ++i) static_cast<Packed*>(b)[i] = glyph(i);
        } else if (const Picks pick = indices()) {
            for (std::size_t i = 0; i < n; ++i) static_cast<Packed*>(b)[i] = glyphs()[pick[i]];
        } else if (n != 0) {
            std::memcpy(b, block_, n * sizeof(Packed));
        }
        if (k != 0) std::memcpy(static_cast<char*>(b) + advances_at(cap), a.data(), k * sizeof(double));
        free_block();
        block_ = b;
        n_ = static_cast<std::uint32_t>(n);
        listed_ = static_cast<std::uint16_t>(k);
        units_ = odd_ = 0;
    } else if (bytes == 0) {
        std::free(block_);
        block_ = nullptr;
    } else if (cap == cap_) {
        // The advances stay where they are: the block grows or shrinks at
        // its end.
        void* b = std::realloc(block_, bytes);
        if (!b) throw std::bad_alloc();
        block_ = b;
    } else {
        void* b = std::malloc(bytes);
        if (!b) throw std::bad_alloc();
        if (n_ != 0) std::memcpy(b, block_, n_ * sizeof(Packed));
        if (listed_ != 0) std::memcpy(static_cast<char*>(b) + advances_at(cap), advances(), listed_ * sizeof(double));
        std::free(block_);
        block_ = b;
    }
    cap_ = static_cast<std::uint32_t>(cap);
    room_ = static_cast<std::uint16_t>(room);
}

void GlyphRun::Store::assign_advances(const double* a, std::size_t k) {
    widen();
    listed_ = 0;
    if (k > room_) regrow(cap_, k);
    if (k != 0) std::memcpy(advances(), a, k * sizeof(double));
    listed_ = static_cast<std::uint16_t>(k);
}

void GlyphRun::Store::adopt(const Packed* glyphs, std::size_t n, std::size_t cap, const double* a,
                            std::size_t k, std::uint16_t units, const text::font::AdvanceTable* table) {
    if (cap == n && make_narrow(glyphs, n, a, k, units, advances_at(cap) + k * sizeof(double), table)) return;
    clear();
    regrow(cap, k);
    if (n != 0) std::memcpy(this->glyphs(), glyphs, n * sizeof(Packed));
    if (k != 0) std::memcpy(advances(), a, k * sizeof(double));
    n_ = static_cast<std::uint32_t>(n);
    listed_ = static_cast<std::uint16_t>(k);
}

void GlyphRun::Store::shrink_advances(bool drop) {
    widen();
    if (drop) listed_ = 0;
    if (room_ > listed_) regrow(cap_, listed_);
}

GlyphRun::GlyphRun(const GlyphRun& o)
    : store_(o.store_),
      first_span_(o.first_span_),
      rare_(o.rare_ ? std::make_unique<Rare>(*o.rare_) : nullptr),
      start0_(o.start0_),
      delta_(o.delta_),
      fixed_(o.fixed_),
      next_(o.next_) {}

// Through the copy: the fields are listed once, in the constructor.
GlyphRun& GlyphRun::operator=(const GlyphRun& o) {
    if (this != &o) *this = GlyphRun(o);
    return *this;
}

GlyphRun::~GlyphRun() = default;

GlyphRun::Rare& GlyphRun::rare() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
}

std::size_t GlyphRun::span_run_of(std::size_t i) const noexcept {
    if (!rare_ || rare_->spans.empty()) return 0;
    const auto& spans = rare_->spans;
    const auto it = std::upper_bound(spans.begin(), spans.end(), i,
                                     [](std::size_t v, const SpanRun& r) { return v < r.first; });
    return static_cast<std::size_t>(it - spans.begin());
}

std::uint16_t GlyphRun::long_end(std::size_t i) const noexcept {
    const auto& ends = rare_->ends;
    const auto it = std::lower_bound(ends.begin(), ends.end(), i,
                                     [](const LongCluster& c, std::size_t v) { return c.glyph < v; });
    return it->end;
}

std::uint16_t GlyphRun::start_of(std::size_t i) const noexcept {
    if (rare_ && !rare_->loose.empty()) return rare_->loose[i].start;
    std::uint16_t start = start0_;
    if (!rare_ || rare_->ends.empty()) {
        // No long cluster: the lengths add up (modulo 2^16, as the ends do).
        unsigned sum = 0;
        for (std::size_t j = 0; j < i; ++j) sum += store_.glyph(j).length;
        return static_cast<std::uint16_t>(start + sum);
    }
    for (std::size_t j = 0; j < i; ++j) start = end_from(j, start);
    return start;
}

void GlyphRun::loosen(std::size_t n) {
    RareList<Loose> loose;
    loose.reserve(store_.capacity());
    std::uint16_t start = start0_;
    std::size_t span_run = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (j > 0) advance_span(j, span_run);
        loose.push_back(Loose{start, offset_for(start, span_run)});
        start = end_from(j, start);
    }
    rare().loose = std::move(loose);
}

const Glyph GlyphRun::operator[](std::size_t i) const { return at(i, span_run_of(i), start_of(i)); }

std::vector<Glyph> GlyphRun::to_vector() const { return std::vector<Glyph>(begin(), end()); }

void GlyphRun::reserve(std::size_t n) {
    // A line's glyphs mostly share a few dozen advances.
    store_.reserve(n, !rare_ || rare_->advances.empty() ? std::min<std::size_t>(n, 32) : 0);
}

void GlyphRun::put_advance(std::size_t i, double advance, AdvanceSlots* slots) {
    store_.widen();
    if (rare_ && !rare_->advances.empty()) {
        rare_->advances[i] = advance;
        return;
    }
    // Compared by their bits: a -0.0 is not a 0.0, and a NaN is itself.
    const auto bits = std::bit_cast<std::uint64_t>(advance);
    std::size_t k = 0;
    if (slots) {
        k = listed_advance(*slots, advance);
    } else {
        const double* listed = store_.advances();
        while (k < store_.listed() && std::bit_cast<std::uint64_t>(listed[k]) != bits) ++k;
        if (k == store_.listed() && k < kMaxAdvances) store_.push_advance(advance);
    }
    if (k < store_.listed()) {
        store_.glyphs()[i].advance = static_cast<std::uint8_t>(k);
        return;
    }
    // Too many to list: one per glyph from now on.
    RareList<double>& all = rare().advances;
    all.reserve(store_.capacity());
    for (std::size_t j = 0; j < store_.size(); ++j)
        all.push_back(j == i ? advance : store_.advances()[store_.glyphs()[j].advance]);
    store_.shrink_advances(true);
}

std::size_t GlyphRun::listed_advance(AdvanceSlots& slots, double advance) {
    // Open addressing on the top bits of a multiplicative hash: at most half
    // the slots are taken, so a probe ends at a free one.
    const auto bits = std::bit_cast<std::uint64_t>(advance);
    std::size_t h = slots.home(bits);
    while (slots.slot[h] != 0) {
        if (std::bit_cast<std::uint64_t>(store_.advances()[slots.slot[h] - 1]) == bits) return slots.slot[h] - 1;
        h = slots.next(h);
    }
    const std::size_t k = store_.listed();
    if (k >= kMaxAdvances) return k;
    // A table of more glyphs than its filler was made for grows before it
    // is half full.
    if (2 * (k + 1) > (std::size_t{1} << slots.bits)) {
        ++slots.bits;
        std::fill_n(slots.slot.begin(), std::size_t{1} << slots.bits, std::uint16_t{0});
        for (std::size_t j = 0; j < k; ++j) {
            std::size_t at = slots.home(std::bit_cast<std::uint64_t>(store_.advances()[j]));
            while (slots.slot[at] != 0) at = slots.next(at);
            slots.slot[at] = static_cast<std::uint16_t>(j + 1);
        }
        h = slots.home(bits);
        while (slots.slot[h] != 0) h = slots.next(h);
    }
    slots.slot[h] = static_cast<std::uint16_t>(k + 1);
    store_.push_advance(advance);
    return k;
}

void GlyphRun::push_back(const Glyph& g) { push_glyph(g, nullptr); }

void GlyphRun::push_glyph(const Glyph& g, AdvanceSlots* slots) {
    store_.widen();
    const std::size_t i = store_.size();
    const std::uint16_t start = g.range.first;
    const bool long_cluster = g.range.second < start || g.range.second - start >= kLongCluster;
    const auto length = static_cast<std::uint8_t>(long_cluster ? kLongCluster : g.range.second - start);
    const bool moved =
        !plain_zero(g.x_offset.get()) || !plain_zero(g.y_advance.get()) || !plain_zero(g.y_offset.get());
    // Most glyphs: nothing rare in the run or in the glyph, the advance
    // listed or room to list it.
    if (slots && !rare_ && i != 0 && !long_cluster && !moved && g.span.first == first_span_ &&
        start == next_ && g.span.second == offset_for(start)) {
        const std::size_t k = listed_advance(*slots, g.x_advance.get());
        if (k < kMaxAdvances) {
            store_.push_glyph(Packed{g.id, length, static_cast<std::uint8_t>(k)});
            next_ = g.range.second;
            if (store_.size() == store_.capacity()) store_.shrink_advances();
            return;
        }
    }
    // The glyph's span run: a new one takes the glyph's offset less its
    // start as its delta.
    const morla_syntax::Span last = rare_ && !rare_->spans.empty() ? rare_->spans.back().span : first_span_;
    const bool new_span_run = i != 0 && !(g.span.first == last);
    const auto delta = static_cast<std::uint16_t>(g.span.second - start);
    if (i == 0) {
        start0_ = start;
        delta_ = delta;
        fixed_ = false;
    } else if (!(rare_ && !rare_->loose.empty())) {
        // The starts and offsets, kept one per glyph from the first that
        // breaks their rule.
        const std::size_t span_run = rare_ ? rare_->spans.size() : 0;
        if (start != next_ || (!new_span_run && g.span.second != offset_for(start, span_run))) loosen(i);
    }
    if (rare_ && !rare_->loose.empty()) rare_->loose.push_back(Loose{start, g.span.second});
    next_ = g.range.second;
    store_.push_glyph(Packed{g.id, length, 0});
    if (rare_ && !rare_->advances.empty()) rare_->advances.push_back(0);
    put_advance(i, g.x_advance.get(), slots);
    if (long_cluster) rare().ends.push_back(LongCluster{static_cast<std::uint32_t>(i), g.range.second});
    if (i == 0) {
        first_span_ = g.span.first;
    } else if (new_span_run) {
        rare().spans.push_back(SpanRun{static_cast<std::uint32_t>(i), delta, g.span.first});
    }
    if (moved && (!rare_ || rare_->moves.empty())) rare().moves.resize(i);
    if ((rare_ && !rare_->moves.empty()) || moved) {
        rare_->moves.push_back(Moves{g.x_offset.get(), g.y_advance.get(), g.y_offset.get()});
    }
    // The glyphs room was made for are in: the list gives back what it
    // grew into (a run is mostly filled once, to the number reserved).
    if (store_.size() == store_.capacity()) store_.shrink_advances();
}

void GlyphRun::clear() noexcept {
    store_.clear();
    first_span_ = morla_syntax::Span();
    rare_.reset();
    start0_ = delta_ = next_ = 0;
    fixed_ = false;
}

void GlyphRun::assign(std::span<const Glyph> glyphs) {
    Filler fill(*this, glyphs.size());
    for (const Glyph& g : glyphs) fill.push_back(g);
}

GlyphRun::Filler::Filler(GlyphRun& run, std::size_t n, std::uint16_t units,
                         const text::font::AdvanceTable* table)
    : run_(run), table_(units != 0 ? table : nullptr), units_(units), local_(n <= kLocal), room_(n) {
    // Twice the advances n glyphs can list, at least 16 slots.
    const std::size_t listed = std::min(n, kMaxAdvances);
    slots_.bits = 4;
    while ((std::size_t{1} << slots_.bits) < 2 * listed) ++slots_.bits;
    std::fill_n(slots_.slot.begin(), std::size_t{1} << slots_.bits, std::uint16_t{0});
    run.clear();
    // The advances are listed here until they are handed over, and the
    // glyphs of a short run as well.
    if (!local_) run.store_.reserve(n, 0);
}

void GlyphRun::set_x_advance(std::size_t i, Em advance) { put_advance(i, advance.get()); }

void GlyphRun::set_spans(std::pair<morla_syntax::Span, std::uint16_t> span) {
    first_span_ = span.first;
    if (rare_) rare_->spans.clear();
    if (rare_ && !rare_->loose.empty()) {
        for (Loose& l : rare_->loose) l.offset = span.second;
        return;
    }
    delta_ = span.second;
    fixed_ = true;
}

bool operator==(const GlyphRun& a, const GlyphRun& b) {
    if (a.size() != b.size()) return false;
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end(); ++i, ++j)
        if (!(*i == *j)) return false;
    return true;
}

namespace {

// The boxes made last on this thread, the latest first, for the next runs
// of an equal look: a paragraph's runs take turns between a few fonts (its
// text, its emphasis, its code).
constexpr std::size_t kRecentLooks = 4;
std::array<morla_utils::Arc<TextLook>, kRecentLooks>& recent_looks() {
    thread_local std::array<morla_utils::Arc<TextLook>, kRecentLooks> recent;
    return recent;
}

// The same colour to the bit (equal colours may still differ below what
// equality compares, and the output writes every bit).
bool same_color(const visualize::Paint& a, const visualize::Paint& b) noexcept {
    const auto* x = std::get_if<visualize::Color>(&a);
    const auto* y = std::get_if<visualize::Color>(&b);
    if (!x || !y || x->is_spot() || y->is_spot()) return false;
    if (x->kind() != y->kind() || x->space() != y->space()) return false;
    return std::memcmp(x->components().data(), y->components().data(), sizeof(x->components())) == 0;
}

// Whether the look is in this language and region, compared as the bits
// they are (the arrays' equality calls out to compare three bytes).
bool same_locale(const TextLook& look, text::lang::Lang lang,
                 const std::optional<foundations::enums::Region>& region) noexcept {
    if (std::bit_cast<std::uint32_t>(look.lang) != std::bit_cast<std::uint32_t>(lang)) return false;
    if (look.region.has_value() != region.has_value()) return false;
    return !region ||
           std::bit_cast<std::uint16_t>(look.region->code) == std::bit_cast<std::uint16_t>(region->code);
}

// The box of a look: one of the last made on this thread when it is equal
// (the same font object, not only an equal one), looked at before a look
// is made.
morla_utils::Arc<TextLook> share_look(const text::font::Font& font, Abs size, const visualize::Paint& fill,
                                      RunStroke&& stroke, text::lang::Lang lang,
                                      const std::optional<foundations::enums::Region>& region) {
    auto& recent = recent_looks();
    if (!stroke) {
        // The size to the bit, as the output writes it.
        const auto size_bits = std::bit_cast<std::uint64_t>(size.to_raw());
        for (std::size_t i = 0; i < kRecentLooks; ++i) {
            const morla_utils::Arc<TextLook>& r = recent[i];
            if (!r) break;
            if (r->font.ptr_eq(font) && std::bit_cast<std::uint64_t>(r->size.to_raw()) == size_bits &&
                !r->stroke && same_locale(*r, lang, region) && same_color(r->fill, fill)) {
                // The latest first, so that a look in use is found at once.
                if (i != 0) std::rotate(recent.begin(), recent.begin() + i, recent.begin() + i + 1);
                return recent[0];
            }
        }
    }
    auto made = morla_utils::make_arc<TextLook>(TextLook{font, size, fill, std::move(stroke), lang, region});
    if (!made->stroke && std::holds_alternative<visualize::Color>(made->fill)) {
        std::rotate(recent.begin(), recent.end() - 1, recent.end());
        recent[0] = made;
    }
    return made;
}

}  // namespace

TextItem::TextItem(const text::font::Font& font, Abs size, const visualize::Paint& fill, RunStroke stroke,
                   text::lang::Lang lang, const std::optional<foundations::enums::Region>& region)
    : look_(share_look(font, size, fill, std::move(stroke), lang, region)) {}

TextItem::TextItem(const text::font::Font& font, Abs size, const visualize::Paint& fill, RunStroke stroke,
                   text::lang::Lang lang, const std::optional<foundations::enums::Region>& region,
                   morla_utils::StrSlice text, GlyphRun glyphs)
    : text(std::move(text)),
      glyphs(std::move(glyphs)),
      look_(share_look(font, size, fill, std::move(stroke), lang, region)) {}

void TextItem::set_fill(const visualize::Paint& fill) {
    RunStroke stroke = look_->stroke;
    look_ = share_look(look_->font, look_->size, fill, std::move(stroke), look_->lang, look_->region);
}

void TextItem::set_stroke(RunStroke stroke) {
    look_ = share_look(look_->font, look_->size, look_->fill, std::move(stroke), look_->lang, look_->region);
}

void TextItem::hash_into(morla_utils::Hasher& h) const {
    const TextLook& look = *look_;
    look.font.hash_into(h);
    look.size.hash_into(h);
    visualize::paint_hash(look.fill, h);
    h.write_usize(look.stroke ? 1 : 0);
    if (look.stroke) look.stroke->hash_into(h);
    look.lang.hash_into(h);
    h.write_usize(look.region ? 1 : 0);
    if (look.region) h.write_str(look.region->as_str());
    h.write_str(text.view());
    h.write_usize(glyphs.size());
    for (const Glyph& g : glyphs) g.hash_into(h);
}

GlyphRun::Parts& GlyphRun::Parts::operator+=(const Parts& o) noexcept {
    ids += o.ids;
    clusters += o.clusters;
    advance_picks += o.advance_picks;
    palette_picks += o.palette_picks;
    advances += o.advances;
    odd_advances += o.odd_advances;
    nominal += o.nominal;
    padding += o.padding;
    rare += o.rare;
    blocks += o.blocks;
    return *this;
}

void GlyphRun::Store::count_parts(Parts& out) const noexcept {
    if (in_place() || !block_) return;
    ++out.blocks;
    const std::size_t whole = bytes();
    std::size_t used = 0;
    const auto take = [&](std::size_t& part, std::size_t b) {
        part += b;
        used += b;
    };
    if (direct()) {
        // An id (or a byte over a base) and a code an entry, the lengths
        // unless one, the picks.
        const std::size_t entries = listed_;
        if ((room_ & kNominal) != 0) take(out.nominal, nominal_head(entries));
        take(out.ids, (room_ & kByteIds) != 0 ? entries + 4 : 2 * entries);
        take(out.advances, 2 * kept());
        if ((room_ & kOneLength) == 0) take(out.clusters, entries);
        take(out.palette_picks, pick_bytes(cap_, n_));
        take(out.odd_advances, sizeof(double) * odd_);
    } else if (units_ != 0) {
        // Narrow: a palette of `cap_` glyphs and a pick a glyph, or the n glyphs.
        const std::size_t glyphs = cap_ != 0 ? cap_ : n_;
        take(out.ids, 2 * glyphs);
        take(out.clusters, glyphs);
        take(out.advance_picks, glyphs);
        if (cap_ != 0) take(out.palette_picks, n_);
        take(out.advances, 2 * std::size_t{listed_});
        take(out.odd_advances, sizeof(double) * odd_);
    } else {
        take(out.ids, 2 * std::size_t{n_});
        take(out.clusters, n_);
        take(out.advance_picks, n_);
        take(out.advances, sizeof(double) * listed_);
    }
    out.padding += whole - used;
}

GlyphRun::Parts GlyphRun::parts() const noexcept {
    Parts p;
    store_.count_parts(p);
    if (rare_) {
        p.rare += sizeof(Rare);
        ++p.blocks;
        const auto list = [&](const auto& l) {
            using T = std::remove_cvref_t<decltype(l[0])>;
            if (l.capacity() == 0) return;
            p.rare += 8 + l.capacity() * sizeof(T);
            ++p.blocks;
        };
        list(rare_->moves);
        list(rare_->spans);
        list(rare_->ends);
        list(rare_->advances);
        list(rare_->loose);
    }
    return p;
}

}  // namespace morla_library::layout::frame

namespace morla_library::text {

namespace {

using layout::Abs;

// An em value at a size; a product that is not finite counts as 0.
double at(double em, Abs size) {
    const double v = em * size.to_raw();
    return std::isfinite(v) ? v : 0.0;
}

double finite_or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

Abs text_item_width(const layout::frame::TextItem& item) {
    double sum = 0;
    for (const auto& g : item.glyphs) sum += g.x_advance.get();
    if (std::isnan(sum)) sum = 0;
    return Abs::raw(at(sum, item.size()));
}

GlyphRunBox text_item_bbox(const layout::frame::TextItem& item) {
    static platform_memo::Memo<GlyphRunBox> memo("text_item_bbox");
    return memo.call(platform_memo::hash_of(item), [&] {
        double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
        double pen_x = 0, pen_y = 0;
        const double upem = item.font().units_per_em();
        for (const auto& g : item.glyphs) {
            if (const auto b = item.font().glyph_bounds(g.id)) {
                const double ox = pen_x + at(g.x_offset.get(), item.size());
                const double oy = pen_y + at(g.y_offset.get(), item.size());
                auto conv = [&](double units) { return at(finite_or_zero(units / upem), item.size()); };
                min_x = std::min(min_x, ox + conv(b->x_min));
                min_y = std::min(min_y, oy + conv(b->y_min));
                max_x = std::max(max_x, ox + conv(b->x_max));
                max_y = std::max(max_y, oy + conv(b->y_max));
            }
            pen_x += at(g.x_advance.get(), item.size());
            pen_y += at(g.y_advance.get(), item.size());
        }
        return GlyphRunBox{{Abs::raw(min_x), Abs::raw(min_y)}, {Abs::raw(max_x), Abs::raw(max_y)}};
    });
}

}  // namespace morla_library::text
