/*
 * Everything is written as big-endian bytes through Writer, and each table function returns one
 * finished table or subtable with offsets counted from its own start. build passes a TestFont to
 * font_tables, which makes a map from tag to bytes, and font_file lays those maps out behind their
 * directories. Where an offset is not known yet, zeros are written first and patched once the data
 * is placed. The functions share no state, and lists are written in the order given, so callers
 * must supply the order the format needs.
 */
#pragma once
// Builds tiny font files for tests: each table from a few parameters, a face
// from a TestFont, single-face files and collections. The fonts are valid
// enough for our readers, HarfBuzz and FreeType.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sfnt_test {

using Bytes = std::vector<std::uint8_t>;

// Appending calls return the writer so that fields chain in file order; the put_ calls only
// overwrite bytes that are already there.
struct Writer {
    Bytes b;
    Writer& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Takes 32 bits so that sizes and sums can be passed without a cast, but only the low 16 bits
    // are kept: a count of 65536 is written as 0.
    Writer& u16(std::uint32_t v) {
        b.push_back(std::uint8_t(v >> 8));
        b.push_back(std::uint8_t(v));
        return *this;
    }
    // Narrows to two's complement first, so -200 is written as 0xFF38.
    Writer& i16(std::int32_t v) { return u16(std::uint16_t(std::int16_t(v))); }
    Writer& u32(std::uint32_t v) {
        u16(v >> 16);
        return u16(v & 0xFFFF);
    }
    // Signed 16.16 fixed point: 1.5 becomes 0x00018000. Finer fractions are cut toward zero, and
    // the value must lie from -32768 to just below 32768 for the cast to hold.
    Writer& fixed(double v) { return u32(std::uint32_t(std::int32_t(v * 65536.0))); }
    // Reads exactly four characters and does not look for a terminator, so shorter tags must be
    // padded with spaces, as in "CFF ".
    Writer& tag(const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(t[i]));
        return *this;
    }
    Writer& bytes(const Bytes& x) {
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
    Writer& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Both bytes must exist already, since the index is not checked; callers reserve them with
    // u16(0) or zeros.
    void put_u16(std::size_t at, std::uint32_t v) {
        b[at] = std::uint8_t(v >> 8);
        b[at + 1] = std::uint8_t(v);
    }
    void put_u32(std::size_t at, std::uint32_t v) {
        put_u16(at, v >> 16);
        put_u16(at + 2, v & 0xFFFF);
    }
};

// ---- name ------------------------------------------------------------------------

struct NameRecord {
    std::uint16_t platform;
    std::uint16_t encoding;
    std::uint16_t language;
    std::uint16_t id;
    // Already encoded: win_name stores UTF-16BE, mac_name the bytes as they come.
    Bytes text;
};

// Copies code units one by one, so a character outside the BMP stays a surrogate pair of four
// bytes.
inline Bytes utf16be(std::u16string_view s) {
    Writer w;
    for (char16_t c : s) w.u16(c);
    return w.b;
}

// Platform 3 is Windows, encoding 1 its Unicode BMP encoding and 0x409 US English.
inline NameRecord win_name(std::uint16_t id, std::u16string_view s, std::uint16_t encoding = 1) {
    return {3, encoding, 0x409, id, utf16be(s)};
}
// Platform 1 is Macintosh, with Roman encoding and English. No conversion is done, so text beyond
// ASCII must already be in Mac Roman.
inline NameRecord mac_name(std::uint16_t id, std::string_view s) {
    return {1, 0, 0, id, Bytes(s.begin(), s.end())};
}

inline Bytes name_table(const std::vector<NameRecord>& records) {
    Writer w;
    // The last field is where the strings start, after a 6-byte header and 12 bytes per record: 54
    // for four records.
    w.u16(0).u16(records.size()).u16(6 + 12 * records.size());
    Bytes storage;
    for (const NameRecord& r : records) {
        // The string offset is the storage size before this text is added, counted from the start
        // of the storage. After "Test Sans" (18 bytes) the next record gets 18.
        w.u16(r.platform).u16(r.encoding).u16(r.language).u16(r.id).u16(r.text.size()).u16(storage.size());
        storage.insert(storage.end(), r.text.begin(), r.text.end());
    }
    return w.bytes(storage).b;
}

// ---- metrics tables ------------------------------------------------------------------

struct Os2 {
    std::uint16_t version = 4;
    std::uint16_t weight = 400;
    std::uint16_t width = 5;
    // In this field bit 0 marks italic and bit 5 bold; head_table leaves its own style bits at 0,
    // so style is set here.
    std::uint16_t selection = 0;
    std::array<std::uint8_t, 10> panose{};
    std::int16_t typo_ascender = 800, typo_descender = -200;
    std::int16_t x_height = 500, cap_height = 700;
    std::int16_t strikeout_size = 50, strikeout_position = 250;
    std::int16_t sub_x_size = 650, sub_y_size = 600, sub_x_offset = 0, sub_y_offset = 75;
    std::int16_t sup_x_size = 650, sup_y_size = 600, sup_x_offset = 0, sup_y_offset = 350;
    std::size_t length = 96;  // shorter lengths cut the table
};

inline Bytes os2_table(const Os2& o) {
    Writer w;
    w.u16(o.version).i16(500).u16(o.weight).u16(o.width).u16(0);
    w.i16(o.sub_x_size).i16(o.sub_y_size).i16(o.sub_x_offset).i16(o.sub_y_offset);
    w.i16(o.sup_x_size).i16(o.sup_y_size).i16(o.sup_x_offset).i16(o.sup_y_offset);
    w.i16(o.strikeout_size).i16(o.strikeout_position).i16(0);
    for (std::uint8_t p : o.panose) w.u8(p);
    w.zeros(16).tag("TEST").u16(o.selection).u16(0x20).u16(0xFFFF);
    w.i16(o.typo_ascender).i16(o.typo_descender).i16(0).u16(900).u16(300);
    w.u32(1).u32(0).i16(o.x_height).i16(o.cap_height).u16(0).u16(0x20).u16(2);
    // The fields above make 96 bytes. A length of 78 drops the code page ranges, x-height and cap
    // height while the stored version stays as given; a length above 96 pads with zeros.
    w.b.resize(o.length);
    return w.b;
}

struct Post {
    bool fixed_pitch = false;
    std::int16_t underline_position = -100;
    std::int16_t underline_thickness = 50;
};

inline Bytes post_table(const Post& p) {
    Writer w;
    // Version 3 carries no glyph names, so the table ends after its 32-byte header.
    w.u32(0x00030000).fixed(0).i16(p.underline_position).i16(p.underline_thickness);
    w.u32(p.fixed_pitch ? 1 : 0).zeros(16);
    return w.b;
}

// The checksum adjustment stays 0 and the bounding box is fixed, whatever glyphs the font has.
inline Bytes head_table(std::uint16_t upem) {
    Writer w;
    w.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(upem);
    // The 1 near the end selects long loca offsets. It must agree with glyf_loca, or readers would
    // take each 32-bit offset for two 16-bit ones.
    w.zeros(16).i16(0).i16(-200).i16(1000).i16(800).u16(0).u16(8).i16(2).i16(1).i16(0);
    return w.b;
}

// `metrics` is the number of advance and bearing pairs in hmtx; hmtx_table writes one per glyph,
// so it has to equal the glyph count.
inline Bytes hhea_table(std::int16_t ascender, std::int16_t descender, std::uint16_t metrics) {
    Writer w;
    w.u32(0x00010000).i16(ascender).i16(descender).i16(0).u16(1000).i16(0).i16(0).i16(1000);
    w.i16(1).i16(0).i16(0).zeros(8).i16(0).u16(metrics);
    return w.b;
}

inline Bytes maxp_table(std::uint16_t glyphs) {
    Writer w;
    // Version 1.0, the 32-byte form that goes with TrueType outlines.
    w.u32(0x00010000).u16(glyphs).zeros(26);
    return w.b;
}

// ---- glyphs ------------------------------------------------------------------------

// A rectangle outline, or no outline at all.
struct GlyphBox {
    bool empty = true;
    std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::uint16_t advance = 500;
};
inline GlyphBox rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::uint16_t adv) {
    return {false, x0, y0, x1, y1, adv};
}

// glyf and loca (long offsets) for the glyphs.
inline std::pair<Bytes, Bytes> glyf_loca(const std::vector<GlyphBox>& glyphs) {
    Writer glyf, loca;
    for (const GlyphBox& g : glyphs) {
        // Taken before the outline is added, so an empty glyph gets the same offset as the next
        // one, which readers take as no outline. TestFont's default glyphs give 0, 36, 36, 72 and
        // the end, 108.
        loca.u32(glyf.b.size());
        if (g.empty) continue;
        // One contour, the bounding box, 3 as the index of the last point, and no instructions.
        // With flags and coordinates this makes 34 bytes, padded to 36.
        glyf.i16(1).i16(g.x_min).i16(g.y_min).i16(g.x_max).i16(g.y_max).u16(3).u16(0);
        // Only the on-curve bit is set. With the short and same bits clear, each coordinate is
        // read as a signed 16-bit delta.
        for (int i = 0; i < 4; ++i) glyf.u8(0x01);
        // Bottom left, top left, top right, bottom right: clockwise, the direction TrueType uses
        // for filled contours.
        const std::int16_t xs[4] = {g.x_min, g.x_min, g.x_max, g.x_max};
        const std::int16_t ys[4] = {g.y_min, g.y_max, g.y_max, g.y_min};
        std::int32_t px = 0, py = 0;
        for (int i = 0; i < 4; ++i) {
            // Points are stored as differences from the previous one, starting at 0. For x from 50
            // to 450 the deltas are 50, 0, 400, 0.
            glyf.i16(xs[i] - px);
            px = xs[i];
        }
        for (int i = 0; i < 4; ++i) {
            glyf.i16(ys[i] - py);
            py = ys[i];
        }
        while (glyf.b.size() % 4) glyf.u8(0);
    }
    // loca has one entry more than there are glyphs; the last one gives the end of the last
    // outline.
    loca.u32(glyf.b.size());
    return {glyf.b, loca.b};
}

inline Bytes hmtx_table(const std::vector<GlyphBox>& glyphs) {
    Writer w;
    // The left side bearing is the outline's x_min, so the outline is not shifted; an empty glyph
    // made with zeros gets 0.
    for (const GlyphBox& g : glyphs) w.u16(g.advance).i16(g.x_min);
    return w.b;
}

// ---- cmap ------------------------------------------------------------------------------

struct CmapEntry {
    std::uint16_t platform;
    std::uint16_t encoding;
    Bytes subtable;
};

inline Bytes cmap_table(const std::vector<CmapEntry>& entries) {
    Writer w;
    w.u16(0).u16(entries.size());
    // Subtable offsets count from the start of cmap, past the header and the 8-byte records: the
    // first is 12 when there is one entry.
    std::size_t offset = 4 + 8 * entries.size();
    Bytes data;
    for (const CmapEntry& e : entries) {
        w.u16(e.platform).u16(e.encoding).u32(offset + data.size());
        data.insert(data.end(), e.subtable.begin(), e.subtable.end());
    }
    return w.bytes(data).b;
}

// code -> glyph for the codes 0..255.
inline Bytes cmap_format0(const std::map<std::uint8_t, std::uint8_t>& map) {
    Writer w;
    w.u16(0).u16(262).u16(0);
    // The counter is an int because an 8-bit one would wrap before reaching 256. Codes missing
    // from the map get glyph 0.
    for (int c = 0; c < 256; ++c) {
        auto it = map.find(std::uint8_t(c));
        w.u8(it == map.end() ? 0 : it->second);
    }
    return w.b;
}

// Single bytes [single_first, +single_count) and, after the lead byte
// `lead`, low bytes [first, +count); every code maps to glyph 1.
inline Bytes cmap_format2(std::uint8_t single_first, std::uint16_t single_count, std::uint8_t lead,
                          std::uint16_t first, std::uint16_t count) {
    Writer w;
    w.u16(2).u16(0).u16(0);
    // Each key is a sub-header index times 8. The lead byte picks sub-header 1; the other bytes
    // pick sub-header 0, which handles single-byte codes.
    for (int h = 0; h < 256; ++h) w.u16(h == lead ? 8 : 0);
    const std::size_t sub0 = w.b.size();
    // The glyph array follows the two 8-byte sub-headers, first the single-byte glyphs, then the
    // two-byte ones.
    const std::size_t arrays = sub0 + 16;
    // Sub-header 0, then 1; idRangeOffset counts from its own field.
    w.u16(single_first).u16(single_count).i16(0).u16(arrays - (sub0 + 6));
    // This field lies 14 bytes after sub0, and its glyphs come after the single-byte ones. With
    // single_count 2 the offset is 16 + 4 - 14 = 6.
    w.u16(first).u16(count).i16(0).u16(arrays + single_count * 2 - (sub0 + 8 + 6));
    for (int i = 0; i < single_count + count; ++i) w.u16(1);
    // The length is known only now; the field was written as 0 at byte 2.
    w.put_u16(2, w.b.size());
    return w.b;
}

// Segments [start, end] mapped through a delta to `glyph` for the start.
struct Segment {
    std::uint16_t start, end, glyph;
};
// Segments must come sorted and without overlap. They are taken by value because a closing segment
// is added.
inline Bytes cmap_format4(std::vector<Segment> segs) {
    // The format requires a last segment that ends at 0xFFFF.
    segs.push_back({0xFFFF, 0xFFFF, 0});
    const std::size_t n = segs.size();
    Writer w;
    w.u16(4).u16(0).u16(0).u16(n * 2).u16(2).u16(0).u16(n * 2 - 2);
    for (const Segment& s : segs) w.u16(s.end);
    w.u16(0);
    for (const Segment& s : segs) w.u16(s.start);
    // The delta is added modulo 65536. For 0x41 to glyph 2 it is 0xFFC1, and 0x42 then gives 3.
    // The closing segment uses 1, so 0xFFFF wraps to glyph 0.
    for (const Segment& s : segs) w.u16(s.start == 0xFFFF ? 1 : std::uint16_t(s.glyph - s.start));
    // A zero range offset tells readers to use the delta alone, so no glyph array follows.
    for (std::size_t i = 0; i < n; ++i) w.u16(0);
    w.put_u16(2, w.b.size());
    return w.b;
}

// Maps consecutive codes from `first`, one glyph each; a gap has to be filled with glyph 0.
inline Bytes cmap_format6(std::uint16_t first, const std::vector<std::uint16_t>& glyphs) {
    Writer w;
    w.u16(6).u16(10 + glyphs.size() * 2).u16(0).u16(first).u16(glyphs.size());
    for (std::uint16_t g : glyphs) w.u16(g);
    return w.b;
}

inline Bytes cmap_format10(std::uint32_t first, const std::vector<std::uint16_t>& glyphs) {
    Writer w;
    w.u16(10).u16(0).u32(20 + glyphs.size() * 2).u32(0).u32(first).u32(glyphs.size());
    for (std::uint16_t g : glyphs) w.u16(g);
    return w.b;
}

struct Group {
    std::uint32_t start, end, glyph;
};
// Format 12 or 13; `count` overrides the stored group count when given.
inline Bytes cmap_format12(const std::vector<Group>& groups, std::uint16_t format = 12,
                           std::optional<std::uint32_t> count = std::nullopt) {
    Writer w;
    // The length always reflects the groups really written, so a larger `count` claims groups that
    // the subtable does not hold.
    w.u16(format).u16(0).u32(16 + groups.size() * 12).u32(0).u32(count.value_or(groups.size()));
    // In format 12 glyphs count up from `glyph` through the group; in format 13 every code of the
    // group gets that same glyph.
    for (const Group& g : groups) w.u32(g.start).u32(g.end).u32(g.glyph);
    return w.b;
}

inline Bytes cmap_format14() {
    Writer w;
    // Ten bytes with zero variation selector records.
    w.u16(14).u32(10).u32(0);
    return w.b;
}

// Format 8 with one group: it still lists no code points.
inline Bytes cmap_format8(std::uint32_t start, std::uint32_t end) {
    Writer w;
    // The 8192 zero bytes are the bitmap that tells which 16-bit values begin a 32-bit code; here
    // none does. The group starts at glyph 1.
    w.u16(8).u16(0).u32(16 + 8192 + 12).u32(0).zeros(8192).u32(1).u32(start).u32(end).u32(1);
    return w.b;
}

// ---- variations and math ------------------------------------------------------------------

struct Axis {
    const char* tag;
    double min, def, max;
};

inline Bytes fvar_table(const std::vector<Axis>& axes) {
    Writer w;
    // Axis records start at 16 and take 20 bytes each. There are no named instances, though their
    // record size is still stated.
    w.u16(1).u16(0).u16(16).u16(2).u16(axes.size()).u16(20).u16(0).u16(4 + 4 * axes.size());
    // The name ID 256 is the first one free for a font's own names; font_tables writes no record
    // for it.
    for (const Axis& a : axes) w.tag(a.tag).fixed(a.min).fixed(a.def).fixed(a.max).u16(0).u16(256);
    return w.b;
}

// A MATH table whose constants subtable holds `constants` (214 bytes when
// complete; fewer make a truncated table).
inline Bytes math_table(const Bytes& constants) {
    Writer w;
    // The constants come straight after the 10-byte header; the offsets of the other two subtables
    // are null.
    w.u16(1).u16(0).u16(10).u16(0).u16(0).bytes(constants);
    return w.b;
}

// A constants subtable with every value record set to its own byte offset
// (so a test can tell them apart), cut to `length` bytes.
inline Bytes math_constants(std::size_t length = 214) {
    Writer w;
    w.i16(80).i16(60).u16(1500).u16(1300);
    // Four plain fields take 8 bytes, so 51 records fill bytes 8 to 211: the first holds 8, the
    // next 12, the last 208.
    while (w.b.size() < 212) {
        w.i16(std::int16_t(w.b.size()));
        w.u16(0);  // no device table
    }
    w.i16(55);
    w.b.resize(length);
    return w.b;
}

// A format 1 coverage of the glyphs (sorted by the caller).
inline Bytes coverage_table(const std::vector<std::uint16_t>& glyphs) {
    Writer w;
    w.u16(1).u16(glyphs.size());
    // A glyph's position here is its index into the arrays that go with the coverage, so both must
    // be built from the same list in the same order.
    for (std::uint16_t g : glyphs) w.u16(g);
    return w.b;
}

// A MATH table with its three subtables; an empty one is left out (null
// offset).
inline Bytes math_table(const Bytes& constants, const Bytes& glyph_info, const Bytes& variants) {
    Writer w;
    w.u16(1).u16(0).u16(0).u16(0).u16(0);
    auto place = [&](std::size_t slot, const Bytes& sub) {
        if (sub.empty()) return;
        // The offset is the size before the subtable is appended, so this must come before the
        // bytes call.
        w.put_u16(slot, w.b.size());
        w.bytes(sub);
    };
    place(4, constants);
    place(6, glyph_info);
    place(8, variants);
    return w.b;
}

// A kern table of one corner: heights and one value more.
struct MathKernTable {
    std::vector<std::int16_t> heights;
    // The heights split the vertical range into steps, and each step has a value, the last one
    // lying above the highest height.
    std::vector<std::int16_t> values;
};

// A glyph's kerns in the table's order: top right, top left, bottom right,
// bottom left.
struct MathKernEntry {
    std::uint16_t glyph;
    std::array<std::optional<MathKernTable>, 4> corners;
};

struct MathGlyphInfo {
    std::vector<std::pair<std::uint16_t, std::int16_t>> italics;  // sorted by glyph
    std::vector<std::pair<std::uint16_t, std::int16_t>> accents;
    std::vector<std::uint16_t> extended;
    std::vector<MathKernEntry> kerns;
};

// An info subtable: a coverage, then 4-byte value records.
inline Bytes math_values(const std::vector<std::pair<std::uint16_t, std::int16_t>>& values) {
    std::vector<std::uint16_t> glyphs;
    for (const auto& v : values) glyphs.push_back(v.first);
    Writer w;
    // The coverage follows the records: with two values its offset is 12.
    w.u16(4 + 4 * values.size()).u16(values.size());
    for (const auto& v : values) w.i16(v.second).u16(0);
    w.bytes(coverage_table(glyphs));
    return w.b;
}

inline Bytes math_kern_info(const std::vector<MathKernEntry>& kerns) {
    std::vector<std::uint16_t> glyphs;
    for (const auto& k : kerns) glyphs.push_back(k.glyph);
    Writer w;
    w.u16(0).u16(kerns.size());
    const std::size_t records = w.b.size();
    // Four 2-byte offsets per glyph, one per corner; those of absent corners stay 0, meaning no
    // kerning there.
    w.zeros(8 * kerns.size());
    w.put_u16(0, w.b.size());
    w.bytes(coverage_table(glyphs));
    for (std::size_t i = 0; i < kerns.size(); ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
            const auto& t = kerns[i].corners[c];
            if (!t) continue;
            // Offsets count from the start of the kern info. The bottom right corner (2) of the
            // second glyph is patched at records + 12.
            w.put_u16(records + 8 * i + 2 * c, w.b.size());
            // Only the heights are counted; readers derive the number of values as one more, so a
            // list of another length shifts what they read.
            w.u16(t->heights.size());
            for (std::int16_t h : t->heights) w.i16(h).u16(0);
            for (std::int16_t v : t->values) w.i16(v).u16(0);
        }
    }
    return w.b;
}

inline Bytes math_glyph_info(const MathGlyphInfo& info) {
    Writer w;
    w.zeros(8);
    // Unlike the helper in math_table, this one does not skip empty input, so the calls below test
    // for it and leave the offset null.
    auto place = [&](std::size_t slot, const Bytes& sub) {
        w.put_u16(slot, w.b.size());
        w.bytes(sub);
    };
    if (!info.italics.empty()) place(0, math_values(info.italics));
    if (!info.accents.empty()) place(2, math_values(info.accents));
    if (!info.extended.empty()) place(4, coverage_table(info.extended));
    if (!info.kerns.empty()) place(6, math_kern_info(info.kerns));
    return w.b;
}

struct MathPart {
    std::uint16_t glyph;
    std::uint16_t start_connector, end_connector, full_advance;
    // An extender may be repeated or left out to reach the wanted size; other parts appear once.
    bool extender = false;
};

struct MathConstruction {
    std::uint16_t glyph;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> variants;  // glyph, advance
    // The correction and parts below are written only when this is set; otherwise they are
    // ignored.
    bool assembly = false;
    std::int16_t italic_correction = 0;
    std::vector<MathPart> parts;
};

struct MathVariants {
    std::uint16_t min_connector_overlap = 0;
    std::vector<MathConstruction> vertical;  // sorted by glyph
    std::vector<MathConstruction> horizontal;
};

inline Bytes math_construction(const MathConstruction& c) {
    Writer w;
    w.u16(0).u16(c.variants.size());
    for (const auto& [g, adv] : c.variants) w.u16(g).u16(adv);
    if (c.assembly) {
        // The assembly follows the 4-byte variant records: with three variants its offset is 16.
        w.put_u16(0, w.b.size());
        w.i16(c.italic_correction).u16(0).u16(c.parts.size());
        for (const MathPart& p : c.parts)
            w.u16(p.glyph)
                .u16(p.start_connector)
                .u16(p.end_connector)
                .u16(p.full_advance)
                .u16(p.extender ? 1 : 0);
    }
    return w.b;
}

inline Bytes math_variants(const MathVariants& v) {
    Writer w;
    w.u16(v.min_connector_overlap).u16(0).u16(0).u16(v.vertical.size()).u16(v.horizontal.size());
    // One array serves both directions, vertical constructions first. With two vertical and one
    // horizontal, the horizontal one's offset is at 10 + 2 * 2 = 14.
    const std::size_t offsets = w.b.size();
    w.zeros(2 * (v.vertical.size() + v.horizontal.size()));
    // `slot` is the header field for the coverage offset and `first` the index of this list's
    // first construction in the shared array.
    auto axis = [&](const std::vector<MathConstruction>& list, std::size_t slot, std::size_t first) {
        if (list.empty()) return;
        std::vector<std::uint16_t> glyphs;
        for (const auto& c : list) glyphs.push_back(c.glyph);
        w.put_u16(slot, w.b.size());
        w.bytes(coverage_table(glyphs));
        for (std::size_t i = 0; i < list.size(); ++i) {
            w.put_u16(offsets + 2 * (first + i), w.b.size());
            w.bytes(math_construction(list[i]));
        }
    };
    axis(v.vertical, 2, 0);
    axis(v.horizontal, 4, v.vertical.size());
    return w.b;
}

// ---- GSUB and vertical metrics ---------------------------------------------------------------

// A feature of one lookup: a single substitution when every glyph has one
// replacement, else an alternate substitution (the feature's value picks).
struct GsubFeature {
    const char* tag;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> substitutions;  // sorted by glyph
};

// GSUB with the features under the default script's default language, one
// lookup each, in the order given (which must be sorted by tag).
inline Bytes gsub_table(const std::vector<GsubFeature>& features) {
    const std::size_t n = features.size();
    Writer scripts;
    scripts.u16(1).tag("DFLT").u16(8);  // script record -> script table at 8
    scripts.u16(4).u16(0);              // script: default langsys at 4, no others
    // 0xFFFF means that no feature is required; the langsys then lists every feature by index.
    scripts.u16(0).u16(0xFFFF).u16(n);  // langsys
    for (std::size_t i = 0; i < n; ++i) scripts.u16(i);
    Writer feats;
    feats.u16(n);
    // Feature tables follow the 6-byte records and take 6 bytes each, so two features lie at 14
    // and 20.
    for (std::size_t i = 0; i < n; ++i) feats.tag(features[i].tag).u16(2 + 6 * n + 6 * i);
    // Feature i uses lookup i alone, which is why the lookups below are written in the same order.
    for (std::size_t i = 0; i < n; ++i) feats.u16(0).u16(1).u16(i);
    Writer lookups;
    lookups.u16(n);
    lookups.zeros(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& subs = features[i].substitutions;
        // One glyph with zero or several replacements turns the whole feature into an alternate
        // substitution; a feature without substitutions counts as single.
        bool single = true;
        for (const auto& s : subs) single = single && s.second.size() == 1;
        lookups.put_u16(2 + 2 * i, lookups.b.size());
        Writer l;
        // Lookup type 1 is single, 3 alternate. The one subtable starts at 8, right after this
        // header.
        l.u16(single ? 1 : 3).u16(0).u16(1).u16(8);
        std::vector<std::uint16_t> glyphs;
        for (const auto& s : subs) glyphs.push_back(s.first);
        Writer sub;
        if (single) {
            sub.u16(2).u16(0).u16(subs.size());
            for (const auto& s : subs) sub.u16(s.second[0]);
        } else {
            sub.u16(1).u16(0).u16(subs.size());
            const std::size_t slots = sub.b.size();
            sub.zeros(2 * subs.size());
            for (std::size_t k = 0; k < subs.size(); ++k) {
                // Points to the glyph's set of alternates, counted from the start of the subtable;
                // a set may be empty.
                sub.put_u16(slots + 2 * k, sub.b.size());
                sub.u16(subs[k].second.size());
                for (std::uint16_t g : subs[k].second) sub.u16(g);
            }
        }
        // The coverage goes last, once the size of the substitution data is known.
        sub.put_u16(2, sub.b.size());
        sub.bytes(coverage_table(glyphs));
        l.bytes(sub.b);
        lookups.bytes(l.b);
    }
    Writer w;
    // Script, feature and lookup lists follow the 10-byte header in that order, so each offset
    // adds the sizes before it.
    w.u16(1).u16(0).u16(10).u16(10 + scripts.b.size()).u16(10 + scripts.b.size() + feats.b.size());
    w.bytes(scripts.b).bytes(feats.b).bytes(lookups.b);
    return w.b;
}

// vhea and vmtx with one advance per glyph (top side bearings 0).
inline std::pair<Bytes, Bytes> vhea_vmtx(const std::vector<std::uint16_t>& advances) {
    Writer vhea;
    vhea.u32(0x00011000).i16(500).i16(-500).i16(0);
    std::uint16_t max = 0;
    for (std::uint16_t a : advances) max = std::max(max, a);
    // The last field counts the advances in vmtx, so both tables must come from the same list; a
    // test can add them through TestFont::extra.
    vhea.u16(max).i16(0).i16(0).i16(max).i16(1).i16(0).i16(0).zeros(8).i16(0).u16(advances.size());
    Writer vmtx;
    for (std::uint16_t a : advances) vmtx.u16(a).i16(0);
    return {vhea.b, vmtx.b};
}

// ---- files ------------------------------------------------------------------------------

using Tables = std::map<std::string, Bytes>;

// One file holding the faces; with more than one (or when `collection`), a
// collection.
inline Bytes font_file(const std::vector<Tables>& faces, bool collection = false) {
    const bool ttc = collection || faces.size() > 1;
    Writer w;
    std::size_t header = ttc ? 12 + 4 * faces.size() : 0;
    std::vector<std::size_t> dirs;
    std::size_t at = header;
    for (const Tables& t : faces) {
        dirs.push_back(at);
        // A directory takes 12 bytes and 16 per table. Two faces of ten tables each have theirs at
        // 20 and 192.
        at += 12 + 16 * t.size();
    }
    if (ttc) {
        w.tag("ttcf").u32(0x00010000).u32(faces.size());
        for (std::size_t d : dirs) w.u32(d);
    }
    // Directories first, offsets filled in once the data is placed.
    std::vector<std::vector<std::size_t>> slots(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::size_t n = faces[f].size();
        // The largest power of two not above n, for the binary search fields: ten tables give 8
        // and 3, so the range is 128 and the shift 32.
        std::size_t pow = 1, log = 0;
        while (pow * 2 <= n) pow *= 2, ++log;
        // 0x4F54544F spells "OTTO", the mark of CFF outlines; other faces get the TrueType
        // version.
        w.u32(faces[f].count("CFF ") ? 0x4F54544F : 0x00010000)
            .u16(n)
            .u16(pow * 16)
            .u16(log)
            .u16(n * 16 - pow * 16);
        // The map iterates by tag, which gives the sorted directory that readers may search by
        // halves.
        for (const auto& [tag, data] : faces[f]) {
            w.tag(tag.c_str()).u32(0);
            // Remembers where the table's offset goes; the length after it is the real one,
            // without padding.
            slots[f].push_back(w.b.size());
            w.u32(0).u32(data.size());
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        std::size_t i = 0;
        for (const auto& [tag, data] : faces[f]) {
            while (w.b.size() % 4) w.u8(0);
            // Offsets count from the start of the file, in a collection too. The maps iterate in
            // the same order as before, so slot i belongs to this table. Tables are not shared
            // between faces, even when equal.
            w.put_u32(slots[f][i++], w.b.size());
            w.bytes(data);
        }
    }
    return w.b;
}

// ---- a whole face -----------------------------------------------------------------------------

struct TestFont {
    // Without a value the name record is left out; an empty string still writes one of length 0.
    std::optional<std::u16string> family = u"Test Sans";
    std::optional<std::u16string> full = u"Test Sans Regular";
    std::optional<std::u16string> postscript = u"TestSans-Regular";
    std::optional<Os2> os2 = Os2{};
    std::optional<Post> post = Post{};
    std::uint16_t units_per_em = 1000;
    // These differ from the 800 and -200 in Os2, so a test can see which table a reader took its
    // metrics from.
    std::int16_t hhea_ascender = 900, hhea_descender = -250;
    // Glyph 0 is .notdef; the cmap maps code points to the others.
    std::vector<GlyphBox> glyphs = {rect(50, 0, 450, 700, 500), GlyphBox{true, 0, 0, 0, 0, 250},
                                    rect(0, 0, 500, 700, 600), rect(20, -200, 480, 500, 550)};
    // With the default glyphs, space maps to the empty glyph 1, A to 2 and B to 3.
    std::vector<Segment> segments = {{0x20, 0x20, 1}, {0x41, 0x42, 2}};
    std::vector<CmapEntry> extra_subtables;  // added after the format 4 subtable
    bool cmap = true;
    std::vector<Axis> axes;
    // The constants subtable alone, since font_tables wraps it in a MATH header. A table with
    // glyph info or variants has to go in `extra` under "MATH".
    std::optional<Bytes> math;
    Tables extra;
};

inline Tables font_tables(const TestFont& f) {
    Tables t;
    t["head"] = head_table(f.units_per_em);
    t["hhea"] = hhea_table(f.hhea_ascender, f.hhea_descender, f.glyphs.size());
    t["maxp"] = maxp_table(f.glyphs.size());
    t["hmtx"] = hmtx_table(f.glyphs);
    auto [glyf, loca] = glyf_loca(f.glyphs);
    t["glyf"] = glyf;
    t["loca"] = loca;
    std::vector<NameRecord> names;
    if (f.family) names.push_back(win_name(1, *f.family));
    // Written whatever the options, so the name table always has at least one record.
    names.push_back(win_name(2, u"Regular"));
    if (f.full) names.push_back(win_name(4, *f.full));
    if (f.postscript) names.push_back(win_name(6, *f.postscript));
    t["name"] = name_table(names);
    if (f.cmap) {
        // The main subtable is Windows Unicode BMP and comes first; extra ones follow in their
        // given order.
        std::vector<CmapEntry> subtables = {{3, 1, cmap_format4(f.segments)}};
        subtables.insert(subtables.end(), f.extra_subtables.begin(), f.extra_subtables.end());
        t["cmap"] = cmap_table(subtables);
    }
    if (f.os2) t["OS/2"] = os2_table(*f.os2);
    if (f.post) t["post"] = post_table(*f.post);
    if (!f.axes.empty()) t["fvar"] = fvar_table(f.axes);
    if (f.math) t["MATH"] = math_table(*f.math);
    // Runs last, so an entry here replaces the generated table of the same tag. It can empty a
    // table but not remove it.
    for (const auto& [tag, data] : f.extra) t[tag] = data;
    return t;
}

inline Bytes build(const TestFont& f) { return font_file({font_tables(f)}); }

}  // namespace sfnt_test
