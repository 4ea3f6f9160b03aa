// The MATH table's glyph info and variants, read in place with bounded
// reads: a subtable whose offset lies outside its parent is absent, a record
// that does not lie inside the table counts as no entry.
#include "morla_library/text/font/math_table.hpp"

#include <cmath>

#include "morla_library/text/font/face.hpp"
#include "sfnt.hpp"

namespace morla_library::text::font {

namespace {

// Finds math layout data for single glyphs: italic corrections, accent positions, corner kerns,
// larger variants and assemblies. MathTable::read slices the table once into byte views; each
// later query turns a glyph into a coverage index and uses that to pick a record, so the views
// need the face's table bytes to stay alive. The sfnt readers check their bounds, while be16 and
// the decode functions do not and rely on the caller having proved the bytes exist. A last
// function searches the GSUB feature list and shares only the readers.
inline std::uint16_t be16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

MathGlyphVariant MathGlyphVariant::decode(const std::uint8_t* p) noexcept { return {be16(p), be16(p + 2)}; }

MathGlyphPart MathGlyphPart::decode(const std::uint8_t* p) noexcept {
    return {be16(p), be16(p + 2), be16(p + 4), be16(p + 6), be16(p + 8)};
}

// The result is the glyph's place in the coverage order, which callers use as a record number.
// Both formats are searched by halving, so the ids must ascend; in an unsorted table a glyph may
// be missed, but the search still ends and stays inside the table. Unknown formats and tables
// under 4 bytes cover nothing.
std::optional<std::uint16_t> coverage_index(sfnt::Bytes cov, std::uint16_t glyph) noexcept {
    if (cov.size() < 4) return std::nullopt;
    const std::uint16_t format = sfnt::u16(cov, 0).value_or(0);
    const std::uint16_t count = sfnt::u16(cov, 2).value_or(0);
    if (format == 1) {
        // Sorted glyph ids; only the records inside the table are searched.
        const std::size_t n = std::min<std::size_t>(count, (cov.size() - 4) / 2);
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const std::uint16_t g = be16(cov.data() + 4 + 2 * mid);
            if (g == glyph) return static_cast<std::uint16_t>(mid);
            if (g < glyph) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return std::nullopt;
    }
    if (format == 2) {
        // Sorted ranges of start, end, the start's coverage index.
        const std::size_t n = std::min<std::size_t>(count, (cov.size() - 4) / 6);
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const std::uint8_t* r = cov.data() + 4 + 6 * mid;
            const std::uint16_t start = be16(r), end = be16(r + 2);
            if (glyph < start) {
                hi = mid;
            } else if (glyph > end) {
                lo = mid + 1;
            } else {
                // A range of 10 to 20 whose stored index is 5 gives glyph 12 the index 5 + 2 = 7.
                // The sum is taken in 32 bits so that an overflow is seen and refused instead of
                // wrapping round to another glyph's record.
                const std::uint32_t index = std::uint32_t(be16(r + 4)) + (glyph - start);
                if (index > 0xFFFF) return std::nullopt;
                return static_cast<std::uint16_t>(index);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Reads without a check: i must be below count_, and kern() has already proved that the records
// fit. Only the first two bytes of each 4-byte record are used.
std::int16_t MathKern::height(std::size_t i) const noexcept {
    return static_cast<std::int16_t>(be16(data_ + 4 * i));
}

// The values start after all count_ heights, so with 3 heights value(0) is at byte 12. There is
// one value more than heights, which makes i == count_ valid here but not in height().
std::int16_t MathKern::value(std::size_t i) const noexcept {
    return static_cast<std::int16_t>(be16(data_ + 4 * (std::size_t(count_) + i)));
}

// Heights are font units and h is in em, hence the division. With heights 100 and 200, an upem of
// 1000 and h = 0.15, the scan stops at k = 1 and gives value(1). A height equal to h stops the
// scan too, and an h above every height ends on the extra last value.
std::int16_t MathKern::at_height(double h, double upem) const noexcept {
    std::size_t k = 0;
    while (k < count_ && height(k) / upem < h) ++k;
    return value(k);
}

MathTable MathTable::read(const FontFace& face) {
    MathTable t;
    const sfnt::Bytes math = face.table(font_tag("MATH"));
    // Offsets 6 and 8 of the header lead to the glyph info and the variants. Either one may be
    // absent, and the other is still read.
    t.glyph_info_ = sfnt::offset16(math, 6);
    t.variants_ = sfnt::offset16(math, 8);

    // An info subtable: coverage offset, count, then 4-byte value records.
    auto indexed = [](sfnt::Bytes sub, std::size_t record_start) {
        Indexed i;
        i.coverage = sfnt::offset16(sub, 0);
        i.count = sfnt::u16(sub, 2).value_or(0);
        i.base = sub;
        i.array = sfnt::sub(sub, record_start);
        // Without a coverage table no glyph can be mapped, so a zero count makes index() give up
        // at once.
        if (i.coverage.empty()) i.count = 0;
        return i;
    };
    if (!t.glyph_info_.empty()) {
        t.italics_ = indexed(sfnt::offset16(t.glyph_info_, 0), 4);
        t.accents_ = indexed(sfnt::offset16(t.glyph_info_, 2), 4);
        t.extended_ = sfnt::offset16(t.glyph_info_, 4);
        t.kerns_ = indexed(sfnt::offset16(t.glyph_info_, 6), 4);
    }
    if (!t.variants_.empty()) {
        const sfnt::Bytes v = t.variants_;
        t.min_connector_overlap_ = sfnt::u16(v, 0).value_or(0);
        // Both counts are kept as stored. Even when the vertical coverage is absent, vcount still
        // decides where the horizontal offsets begin: 3 vertical entries put them at byte 10 + 6 =
        // 16.
        const std::uint16_t vcount = sfnt::u16(v, 6).value_or(0);
        const std::uint16_t hcount = sfnt::u16(v, 8).value_or(0);
        t.vertical_.coverage = sfnt::offset16(v, 2);
        t.vertical_.count = t.vertical_.coverage.empty() ? 0 : vcount;
        t.vertical_.base = v;
        t.vertical_.array = sfnt::sub(v, 10);
        t.horizontal_.coverage = sfnt::offset16(v, 4);
        t.horizontal_.count = t.horizontal_.coverage.empty() ? 0 : hcount;
        t.horizontal_.base = v;
        // The horizontal offsets follow all the vertical ones.
        t.horizontal_.array = sfnt::sub(v, 10 + 2 * std::size_t(vcount));
    }
    return t;
}

// Turns a glyph into a record number below the stated count. The array itself may be shorter than
// that count, so callers must still read it with the checked functions.
std::optional<std::size_t> MathTable::index(const Indexed& t, std::uint16_t glyph) const noexcept {
    if (t.count == 0) return std::nullopt;
    const std::optional<std::uint16_t> i = coverage_index(t.coverage, glyph);
    if (!i || *i >= t.count) return std::nullopt;
    return *i;
}

std::optional<std::int16_t> MathTable::italic_correction(std::uint16_t glyph) const noexcept {
    const auto i = index(italics_, glyph);
    if (!i) return std::nullopt;
    return sfnt::i16(italics_.array, 4 * *i);
}

std::optional<std::int16_t> MathTable::top_accent_attachment(std::uint16_t glyph) const noexcept {
    const auto i = index(accents_, glyph);
    if (!i) return std::nullopt;
    return sfnt::i16(accents_.array, 4 * *i);
}

bool MathTable::is_extended_shape(std::uint16_t glyph) const noexcept {
    return coverage_index(extended_, glyph).has_value();
}

std::optional<MathKern> MathTable::kern(std::uint16_t glyph, MathKernCorner corner) const noexcept {
    const auto i = index(kerns_, glyph);
    if (!i) return std::nullopt;
    // Stored top right, top left, bottom right, bottom left.
    static constexpr std::size_t kStored[4] = {1, 0, 2, 3};
    // Each glyph has 8 bytes, four 16-bit offsets, and kStored maps the enum's order to the stored
    // one. For record 2 and corner value 0 that is 16 + 2 = 18. The mask keeps the lookup inside
    // the four entries.
    const std::size_t at = 8 * *i + 2 * kStored[static_cast<std::size_t>(corner) & 3];
    const std::optional<std::uint16_t> off = sfnt::u16(kerns_.array, at);
    // The kern tables' offsets count from the kern info subtable.
    if (!off || *off == 0) return std::nullopt;
    const sfnt::Bytes k = sfnt::sub(kerns_.base, *off);
    const std::optional<std::uint16_t> n = sfnt::u16(k, 0);
    if (!n) return std::nullopt;
    // Heights, then one value more, 4-byte value records each.
    if (!sfnt::fits(k, 2, (2 * std::size_t(*n) + 1) * 4)) return std::nullopt;
    MathKern kern;
    kern.data_ = k.data() + 2;
    kern.count_ = *n;
    return kern;
}

// Offsets in the array count from the variants subtable, while the assembly offset inside a
// construction counts from that construction. A zero offset in the array means the glyph has none.
std::optional<MathGlyphConstruction> MathTable::construction(std::uint16_t glyph,
                                                             bool vertical) const noexcept {
    const Indexed& t = vertical ? vertical_ : horizontal_;
    const auto i = index(t, glyph);
    if (!i) return std::nullopt;
    const std::uint16_t off = sfnt::u16(t.array, 2 * *i).value_or(0);
    if (off == 0) return std::nullopt;
    const sfnt::Bytes c = sfnt::sub(t.base, off);
    const std::optional<std::uint16_t> assembly_off = sfnt::u16(c, 0);
    const std::optional<std::uint16_t> count = sfnt::u16(c, 2);
    if (!assembly_off || !count) return std::nullopt;
    MathGlyphConstruction out;
    // sub() cuts the list at the end of the table, so a count that is too large cannot reach past
    // it.
    out.variants =
        MathRecords<MathGlyphVariant>(sfnt::sub(c, 4, std::size_t(*count) * MathGlyphVariant::kSize));
    if (*assembly_off != 0) {
        const sfnt::Bytes a = sfnt::sub(c, *assembly_off);
        const std::optional<std::int16_t> italic = sfnt::i16(a, 0);
        const std::optional<std::uint16_t> parts = sfnt::u16(a, 4);
        // A missing, unreadable or empty assembly only leaves out.assembly unset; the variants are
        // still returned.
        if (italic && parts && *parts != 0) {
            MathGlyphAssembly assembly;
            assembly.italic_correction = *italic;
            assembly.parts =
                MathRecords<MathGlyphPart>(sfnt::sub(a, 6, std::size_t(*parts) * MathGlyphPart::kSize));
            if (!assembly.parts.empty()) out.assembly = assembly;
        }
    }
    return out;
}

// Tells only whether the tag occurs in the feature list, not which scripts or languages use the
// feature.
bool font_gsub_has_feature(const FontFace& face, FontTag tag) noexcept {
    const sfnt::Bytes gsub = face.table(font_tag("GSUB"));
    const sfnt::Bytes list = sfnt::offset16(gsub, 6);
    const std::uint16_t count = sfnt::u16(list, 0).value_or(0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 2 + 6 * i;
        // Guards the direct indexing below. Later records lie further on, so the first one that
        // does not fit ends the search.
        if (!sfnt::fits(list, at, 4)) return false;
        if (list[at] == std::uint8_t(tag[0]) && list[at + 1] == std::uint8_t(tag[1]) &&
            list[at + 2] == std::uint8_t(tag[2]) && list[at + 3] == std::uint8_t(tag[3]))
            return true;
    }
    return false;
}

}  // namespace morla_library::text::font
