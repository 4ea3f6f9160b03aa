// The check a variable font passes before the subsetter pins it at its
// coordinates. The packaged subsetter's instancer trusts the tables it reads
// (it frees bytes it never allocated and follows null pointers on damaged
// ones), so every table it reads is read here first, bounds and counts
// against the file and against each other, each glyph's variations decoded
// to the end. A font that fails is embedded at its default instance.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "font_impl.hpp"

namespace platform_pdf::detail {

namespace {

// Packs the characters in file order, highest byte first, so the result compares directly with a
// tag read by u32. The array type accepts four-character literals and their terminating zero.
uint32_t tag_of(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
           (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// A table's bytes; every read is checked by the caller with `has`.
struct Bytes {
    const uint8_t* p = nullptr;
    std::size_t n = 0;

    // Subtracts rather than adds, so that a huge offset or length from the file cannot wrap around
    // and pass. A length of zero just past the last byte is accepted.
    bool has(std::size_t at, std::size_t len) const { return at <= n && len <= n - at; }
    uint8_t u8(std::size_t at) const { return p[at]; }
    uint16_t u16(std::size_t at) const { return uint16_t((uint16_t(p[at]) << 8) | p[at + 1]); }
    int16_t s16(std::size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(std::size_t at) const { return (uint32_t(u16(at)) << 16) | u16(at + 2); }
    int32_t s32(std::size_t at) const { return static_cast<int32_t>(u32(at)); }
    // The start must have been checked already: beyond the end, n - at would wrap to an enormous
    // length. Offsets read from the result count from its own start.
    Bytes sub(std::size_t at) const { return {p + at, n - at}; }
    Bytes sub(std::size_t at, std::size_t len) const { return {p + at, len}; }
};

// The largest expanded outline a composite glyph may reach, and how deep
// components may nest: well within what the instancer takes.
constexpr uint32_t kMaxPoints = 65535;
constexpr int kMaxComponentDepth = 5;

// F2DOT14 coordinates of regions and tuples lie in [-1, 1].
bool normalized(int16_t v) { return v >= -0x4000 && v <= 0x4000; }

// Holds views into the file and copies nothing, so the file's bytes must outlive it.
struct Face {
    Bytes file;
    std::unordered_map<uint32_t, Bytes> tables;

    const Bytes* get(const char (&t)[5]) const {
        auto it = tables.find(tag_of(t));
        return it == tables.end() ? nullptr : &it->second;
    }
};

// The face's table directory, every table within the file.
bool read_directory(Bytes file, uint32_t index, Face& face) {
    face.file = file;
    std::size_t at = 0;
    if (!file.has(0, 12)) return false;
    // A collection starts with its own header and a list of offsets, one per face; a plain font is
    // its own directory at offset 0.
    if (file.u32(0) == tag_of("ttcf")) {
        const uint32_t faces = file.u32(8);
        if (index >= faces || !file.has(12, std::size_t(faces) * 4)) return false;
        at = file.u32(12 + std::size_t(index) * 4);
        if (!file.has(at, 12)) return false;
    } else if (index != 0) {
        // A plain font file holds just one face.
        return false;
    }
    const uint16_t count = file.u16(at + 4);
    if (!file.has(at + 12, std::size_t(count) * 16)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t r = at + 12 + std::size_t(i) * 16;
        const uint32_t offset = file.u32(r + 8), length = file.u32(r + 12);
        // Table offsets count from the start of the file, in collections too, so they are checked
        // against the file and not against the directory.
        if (!file.has(offset, length)) return false;
        // emplace refuses a tag it already holds, so a directory that lists a table twice is
        // rejected and there is no question which copy a reader would pick.
        if (!face.tables.emplace(file.u32(r), file.sub(offset, length)).second) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Metrics.

struct Metrics {
    uint32_t glyphs = 0;
    bool long_loca = false;
};

// Has to run first: the glyph count and the loca format it stores decide how the other tables are
// measured.
bool check_metrics(const Face& face, Metrics& m) {
    const Bytes* head = face.get("head");
    const Bytes* maxp = face.get("maxp");
    const Bytes* hhea = face.get("hhea");
    const Bytes* hmtx = face.get("hmtx");
    if (!head || !maxp || !hhea || !hmtx) return false;
    // The value at byte 12 is the fixed magic number of every head table.
    if (!head->has(0, 54) || head->u32(12) != 0x5F0F3CF5) return false;
    const int16_t loca_format = head->s16(50);
    if (loca_format != 0 && loca_format != 1) return false;
    m.long_loca = loca_format == 1;
    // Outlines of a data format other than 0 the instancer does not read:
    // pinning them, it follows a null table.
    if (head->s16(52) != 0) return false;
    // TrueType outlines come with the long form of maxp.
    if (!maxp->has(0, 32) || maxp->u32(0) != 0x00010000) return false;
    m.glyphs = maxp->u16(4);
    if (m.glyphs == 0) return false;
    // Horizontal and, where present, vertical metrics: the long metrics
    // first, then a bearing for every other glyph.
    auto metrics = [&](const Bytes* header, const Bytes* table) {
        if (!header->has(0, 36)) return false;
        // With 10 glyphs and 4 long metrics the table needs 4 * 4 + 6 * 2 = 28 bytes. At least one
        // long metric is required, because the remaining glyphs take their advance from the last
        // one.
        const uint32_t longs = header->u16(34);
        if (longs == 0 || longs > m.glyphs) return false;
        return table && table->has(0, std::size_t(longs) * 4 + std::size_t(m.glyphs - longs) * 2);
    };
    if (!metrics(hhea, hmtx)) return false;
    // A vertical header without its metrics table fails too: the lambda then gets a null table and
    // returns false.
    if (const Bytes* vhea = face.get("vhea"); vhea && !metrics(vhea, face.get("vmtx"))) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Outlines: every glyph whole within its bytes, components of known glyphs
// nesting a bounded depth, and the number of points each glyph has (its
// components for a composite glyph), which its variations must match.

bool check_outlines(const Face& face, const Metrics& m, std::vector<uint32_t>& points) {
    // Works in two passes. The first measures each glyph's bytes and notes its points and
    // components; the second walks the components to bound nesting and the size of the expanded
    // outline.
    const Bytes* loca = face.get("loca");
    const Bytes* glyf = face.get("glyf");
    if (!loca || !glyf) return false;
    const std::size_t step = m.long_loca ? 4 : 2;
    // One entry more than there are glyphs, so that offset(g + 1) exists for the last glyph and
    // marks its end.
    if (!loca->has(0, (std::size_t(m.glyphs) + 1) * step)) return false;
    auto offset = [&](uint32_t g) -> std::size_t {
        // The short form stores half the offset: an entry of 50 means byte 100.
        return m.long_loca ? loca->u32(4 * std::size_t(g)) : std::size_t(loca->u16(2 * std::size_t(g))) * 2;
    };
    points.assign(m.glyphs, 0);
    // Components of each composite glyph, to bound nesting and expansion.
    std::vector<std::pair<uint32_t, uint32_t>> composite_range(m.glyphs, {0, 0});
    std::vector<uint16_t> components;
    for (uint32_t g = 0; g < m.glyphs; ++g) {
        const std::size_t from = offset(g), to = offset(g + 1);
        if (to < from || to > glyf->n) return false;
        // A glyph without bytes, such as a space, is valid and keeps the zero points it was
        // assigned.
        if (to == from) continue;
        const Bytes b = glyf->sub(from, to - from);
        if (!b.has(0, 10)) return false;
        const int16_t contours = b.s16(0);
        std::size_t at = 10;
        if (contours >= 0) {
            // Covers the contour end points and the two bytes of instruction length after them,
            // which are read below without a further check.
            if (!b.has(at, 2 * std::size_t(contours) + 2)) return false;
            uint32_t count = 0;
            for (int c = 0; c < contours; ++c) {
                // Turns the last point's number into a running count: end points 3 and 7 give
                // counts 4 and 8. Each contour must add at least one point.
                const uint32_t end = b.u16(at + 2 * std::size_t(c)) + 1u;
                if (end < count || (c > 0 && end == count)) return false;
                count = end;
            }
            at += 2 * std::size_t(contours);
            // Steps over the instruction length and the instructions. This may land past the end
            // of the glyph, which the next has() catches, even when there are no points.
            at += 2 + b.u16(at);
            std::size_t xs = 0, ys = 0;
            for (uint32_t n = 0; n < count;) {
                if (!b.has(at, 1)) return false;
                const uint8_t flag = b.u8(at++);
                uint32_t repeat = 1;
                // Bit 8 says that the next byte holds how many more points share this flag: a byte
                // of 3 makes the flag stand for 4 points.
                if (flag & 8) {
                    if (!b.has(at, 1)) return false;
                    repeat += b.u8(at++);
                }
                if (n + repeat > count) return false;
                n += repeat;
                // A coordinate takes one byte if its short bit is set, none if it repeats the
                // previous value, and two otherwise. Bits 2 and 16 say so for x, bits 4 and 32 for
                // y.
                xs += repeat * ((flag & 2) ? 1 : (flag & 16) ? 0 : 2);
                ys += repeat * ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
            }
            // Bytes left over after the coordinates are allowed, since glyphs are often padded.
            if (!b.has(at, xs + ys)) return false;
            points[g] = count;
        } else {
            // Components of all composite glyphs share one vector, and each glyph remembers its
            // stretch of it. At least one component is read before the loop can end, so an empty
            // stretch means a simple or empty glyph.
            const auto first = static_cast<uint32_t>(components.size());
            for (;;) {
                if (!b.has(at, 4)) return false;
                const uint16_t flags = b.u16(at);
                const uint16_t component = b.u16(at + 2);
                if (component >= m.glyphs) return false;
                components.push_back(component);
                at += 4 + ((flags & 1) ? 4 : 2);
                // A component may carry one scale (2 bytes), one for each axis (4) or a full
                // two-by-two matrix (8). Bit 0x20 below says that another component follows.
                at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
                if (at > b.n) return false;
                if (!(flags & 0x20)) break;
            }
            // Variations move a composite glyph by the placement of its components, one point for
            // each, so this counts the direct components and not their outlines.
            points[g] = static_cast<uint32_t>(components.size()) - first;
            composite_range[g] = {first, static_cast<uint32_t>(components.size())};
        }
    }
    // Depth and expanded points of every glyph, components first (an
    // explicit stack: a cycle or a deep chain stops at the bound).
    std::vector<int8_t> depth(m.glyphs, -1);  // -1 not yet, -2 on the stack
    std::vector<uint32_t> expanded(m.glyphs, 0);
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // glyph, next component
    for (uint32_t root = 0; root < m.glyphs; ++root) {
        if (depth[root] >= 0) continue;
        stack.push_back({root, composite_range[root].first});
        depth[root] = -2;
        while (!stack.empty()) {
            // Both names refer into the stack's storage. The push further down may move that
            // storage, so next is advanced before it and neither name is used after it.
            auto& [g, next] = stack.back();
            const auto [first, last] = composite_range[g];
            if (next < last) {
                const uint16_t c = components[next++];
                if (depth[c] == -2) return false;  // a glyph made of itself
                if (depth[c] < 0) {
                    // Leaves room for the root and five levels below it, which bounds the stack.
                    if (stack.size() > kMaxComponentDepth) return false;
                    depth[c] = -2;
                    stack.push_back({c, composite_range[c].first});
                }
                continue;
            }
            // Reached once every component has been measured. Results are kept, so each glyph is
            // worked out once however many others use it.
            int d = 0;
            // Wide enough that many components of 65535 points each cannot wrap the sum and slip
            // under the limit.
            uint64_t total = first == last ? points[g] : 0;
            for (uint32_t k = first; k < last; ++k) {
                d = std::max(d, depth[components[k]] + 1);
                total += expanded[components[k]];
            }
            // The depth is tested again because a component measured under an earlier root was not
            // walked this time: using one of depth 5 makes this glyph depth 6, which fails.
            if (d > kMaxComponentDepth || total > kMaxPoints) return false;
            depth[g] = static_cast<int8_t>(d);
            expanded[g] = static_cast<uint32_t>(total);
            stack.pop_back();
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Axes.

bool check_fvar(const Face& face, uint16_t& axes) {
    // Stores the axis count that every later variation table has to agree with. A face without
    // fvar fails here.
    const Bytes* fvar = face.get("fvar");
    if (!fvar || !fvar->has(0, 16)) return false;
    if (fvar->u16(0) != 1 || fvar->u16(2) != 0) return false;
    const uint16_t at = fvar->u16(4);
    axes = fvar->u16(8);
    const uint16_t axis_size = fvar->u16(10), instances = fvar->u16(12), instance_size = fvar->u16(14);
    if (at < 16 || axes == 0 || axis_size != 20) return false;
    // An instance holds two 16-bit fields and one 32-bit coordinate per axis, with an optional
    // name id at the end: for two axes, 12 or 14 bytes.
    if (instance_size != 4 + 4 * std::size_t(axes) && instance_size != 6 + 4 * std::size_t(axes))
        return false;
    if (!fvar->has(at, std::size_t(axes) * 20 + std::size_t(instances) * instance_size)) return false;
    for (uint16_t i = 0; i < axes; ++i) {
        const std::size_t a = at + std::size_t(i) * 20;
        const int32_t lo = fvar->s32(a + 4), def = fvar->s32(a + 8), hi = fvar->s32(a + 12);
        // Normalizing a coordinate divides by the distances between these values, so they must be
        // in order. Equal values are accepted.
        if (!(lo <= def && def <= hi)) return false;
    }
    return true;
}

bool check_avar(const Bytes& avar, uint16_t axes) {
    // The table must list a segment map for every axis of fvar; a map may be empty.
    if (!avar.has(0, 8) || avar.u16(0) != 1 || avar.u16(2) != 0 || avar.u16(6) != axes) return false;
    std::size_t at = 8;
    for (uint16_t i = 0; i < axes; ++i) {
        if (!avar.has(at, 2)) return false;
        const uint16_t count = avar.u16(at);
        at += 2;
        if (!avar.has(at, std::size_t(count) * 4)) return false;
        for (uint16_t k = 0; k < count; ++k, at += 4) {
            const int16_t from = avar.s16(at), to = avar.s16(at + 2);
            if (!normalized(from) || !normalized(to)) return false;
            // Compares with the pair just before, four bytes back. Source values must strictly
            // rise, because two equal ones would make a segment without width to interpolate over.
            if (k > 0 && from <= avar.s16(at - 4)) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Item variation stores and the maps into them (HVAR, VVAR, MVAR).

struct Store {
    std::vector<uint16_t> items;  // item count of each data subtable
};

// Checks the regions first and then each data subtable, whose region numbers must be among them.
// Offsets inside the store count from its own start, hence the sub view. An offset of zero fails,
// so callers that can do without a store must not call this.
bool check_store(Bytes t, std::size_t at, uint16_t axes, Store& store) {
    if (at == 0 || !t.has(at, 8)) return false;
    const Bytes s = t.sub(at);
    if (s.u16(0) != 1) return false;
    const uint32_t regions_at = s.u32(2);
    const uint16_t count = s.u16(6);
    if (!s.has(8, std::size_t(count) * 4)) return false;
    if (regions_at == 0 || !s.has(regions_at, 4)) return false;
    const Bytes r = s.sub(regions_at);
    if (r.u16(0) != axes) return false;
    const uint16_t regions = r.u16(2);
    // Every region has three coordinates for each axis, start, peak and end, of two bytes each: 6
    // bytes per axis.
    if (!r.has(4, std::size_t(regions) * axes * 6)) return false;
    for (std::size_t k = 0; k < std::size_t(regions) * axes * 3; ++k)
        if (!normalized(r.s16(4 + 2 * k))) return false;
    store.items.clear();
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t d_at = s.u32(8 + std::size_t(i) * 4);
        if (d_at == 0 || !s.has(d_at, 6)) return false;
        const Bytes d = s.sub(d_at);
        const uint16_t items = d.u16(0), words = d.u16(2), used = d.u16(4);
        const bool long_words = (words & 0x8000) != 0;
        const std::size_t word_count = words & 0x7FFF;
        if (word_count > used || !d.has(6, std::size_t(used) * 2)) return false;
        for (uint16_t k = 0; k < used; ++k)
            if (d.u16(6 + 2 * std::size_t(k)) >= regions) return false;
        // Bytes in one item's row of deltas, where the first word_count columns are the wider
        // ones. With three columns of which one is wide, a row takes 2 + 2 = 4 bytes, or 4 + 4 = 8
        // in the long form.
        const std::size_t row =
            long_words ? 4 * word_count + 2 * (used - word_count) : 2 * word_count + (used - word_count);
        if (!d.has(6 + std::size_t(used) * 2, row * items)) return false;
        store.items.push_back(items);
    }
    return true;
}

// The outer index picks a data subtable and the inner one an item within it.
bool valid_index(const Store& store, uint32_t outer, uint32_t inner) {
    if (outer == 0xFFFF && inner == 0xFFFF) return true;  // no variation
    return outer < store.items.size() && inner < store.items[outer];
}

bool check_index_map(Bytes t, uint32_t at, const Store& store) {
    // An offset of zero means that the table has no such map, which is allowed.
    if (at == 0) return true;
    if (!t.has(at, 4)) return false;
    const Bytes m = t.sub(at);
    const uint8_t format = m.u8(0), entry = m.u8(1);
    std::size_t count = 0, data = 0;
    if (format == 0) {
        count = m.u16(2);
        data = 4;
    } else if (format == 1) {
        // Format 1 has a 32-bit count, so its header is two bytes longer than what was checked
        // above.
        if (!m.has(0, 6)) return false;
        count = m.u32(2);
        data = 6;
    } else {
        return false;
    }
    if (entry & 0xC0) return false;
    // The entry byte packs two sizes, each stored less one. For 0x13 an entry is 2 bytes wide with
    // 4 bits of inner index, so an entry of 0x0025 means outer 2, inner 5.
    const unsigned inner_bits = (entry & 0x0F) + 1u, size = ((entry >> 4) & 3u) + 1u;
    if (count == 0 || !m.has(data, count * size)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (unsigned b = 0; b < size; ++b) v = (v << 8) | m.u8(data + i * size + b);
        if (!valid_index(store, v >> inner_bits, v & ((1u << inner_bits) - 1))) return false;
    }
    return true;
}

// HVAR and VVAR: the store, and the maps of advances and side bearings
// (VVAR also of vertical origins); without an advance map every glyph
// has an item of the first data subtable.
bool check_metrics_variations(const Bytes& t, bool vertical, uint16_t axes, uint32_t glyphs) {
    const std::size_t header = vertical ? 24 : 20;
    if (!t.has(0, header) || t.u16(0) != 1 || t.u16(2) != 0) return false;
    Store store;
    if (!check_store(t, t.u32(4), axes, store)) return false;
    // The maps' offsets fill the rest of the header: three of them for HVAR and four for VVAR.
    for (std::size_t at = 8; at < header; at += 4)
        if (!check_index_map(t, t.u32(at), store)) return false;
    // Without an advance map the glyph id itself is the inner index into the first subtable, which
    // therefore needs an item for each glyph.
    if (t.u32(8) == 0 && (store.items.empty() || store.items[0] < glyphs)) return false;
    return true;
}

bool check_mvar(const Bytes& t, uint16_t axes) {
    if (!t.has(0, 12) || t.u16(0) != 1 || t.u16(2) != 0) return false;
    const uint16_t size = t.u16(6), count = t.u16(8), store_at = t.u16(10);
    // With no records there is nothing that would look anything up, so the store is not examined.
    if (count == 0) return true;
    if (size < 8 || !t.has(12, std::size_t(size) * count)) return false;
    Store store;
    if (!check_store(t, store_at, axes, store)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        // Steps by the size the table declares, which may exceed the 8 bytes read here: a tag,
        // then the outer and inner index.
        const std::size_t r = 12 + std::size_t(i) * size;
        if (!valid_index(store, t.u16(r + 4), t.u16(r + 6))) return false;
    }
    return true;
}

bool check_stat(const Bytes& t) {
    if (!t.has(0, 18) || t.u16(0) != 1) return false;
    // From minor version 1 on the header has one more name id, hence 20 bytes instead of 18.
    if (t.u16(2) >= 1 && !t.has(0, 20)) return false;
    // This axis count is the table's own, and the axis numbers in its values are tested against it
    // rather than against fvar.
    const uint16_t axis_size = t.u16(4), axes = t.u16(6), values = t.u16(12);
    const uint32_t axes_at = t.u32(8), values_at = t.u32(14);
    if (axes > 0 && (axis_size < 8 || axes_at == 0 || !t.has(axes_at, std::size_t(axes) * axis_size)))
        return false;
    if (values == 0) return true;
    if (values_at == 0 || !t.has(values_at, std::size_t(values) * 2)) return false;
    // Offsets of the value tables count from the start of this list, not from the start of the
    // table.
    const Bytes list = t.sub(values_at);
    for (uint16_t i = 0; i < values; ++i) {
        const uint16_t at = list.u16(2 * std::size_t(i));
        if (!list.has(at, 2)) return false;
        const Bytes v = list.sub(at);
        const uint16_t format = v.u16(0);
        const std::size_t size = format == 1 ? 12 : format == 2 ? 20 : format == 3 ? 16 : format == 4 ? 8 : 0;
        if (size == 0 || !v.has(0, size)) return false;
        // Format 4 names several axes, each in a 6-byte record after the header; the other formats
        // have a single axis number at byte 2.
        if (format == 4) {
            const uint16_t n = v.u16(2);
            if (!v.has(8, std::size_t(n) * 6)) return false;
            for (uint16_t k = 0; k < n; ++k)
                if (v.u16(8 + std::size_t(k) * 6) >= axes) return false;
        } else if (v.u16(2) >= axes) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Glyph variations (gvar): every tuple of every glyph decoded, its points
// among the glyph's points and its four phantom points, a delta for each.

// Packed point numbers at `at`; an empty list stands for all points.
bool read_points(Bytes b, std::size_t& at, uint32_t total, bool& all, std::vector<uint16_t>& out) {
    out.clear();
    if (!b.has(at, 1)) return false;
    // Counts up to 127 take one byte. A set top bit adds a second: 0x81 0x2C is 1 * 256 + 44 =
    // 300.
    uint32_t count = b.u8(at++);
    if (count & 0x80) {
        if (!b.has(at, 1)) return false;
        count = ((count & 0x7F) << 8) | b.u8(at++);
    }
    all = count == 0;
    uint32_t point = 0;
    while (out.size() < count) {
        if (!b.has(at, 1)) return false;
        const uint8_t control = b.u8(at++);
        const uint32_t run = (control & 0x7F) + 1u;
        const bool words = (control & 0x80) != 0;
        // A run must end within the announced count, and its bytes are checked as a whole before
        // the loop reads them.
        if (out.size() + run > count || !b.has(at, run * (words ? 2 : 1))) return false;
        for (uint32_t k = 0; k < run; ++k) {
            // Each number is stored as the distance from the one before, across runs as well: 3,
            // 2, 4 stand for points 3, 5 and 9.
            point += words ? b.u16(at) : b.u8(at);
            at += words ? 2 : 1;
            if (point >= total) return false;
            out.push_back(static_cast<uint16_t>(point));
        }
    }
    return true;
}

// `count` packed deltas at `at`.
bool skip_deltas(Bytes b, std::size_t& at, std::size_t count) {
    // Deltas come in runs, the low six bits of the control byte giving the length less one. 0x82
    // is three zero deltas with no bytes at all, and 0x41 is two deltas of two bytes each.
    std::size_t read = 0;
    while (read < count) {
        if (!b.has(at, 1)) return false;
        const uint8_t control = b.u8(at++);
        const std::size_t run = (control & 0x3F) + 1u;
        // A run may not reach past the count. The x and y deltas are read by separate calls, so
        // each list has to end exactly where its own count does.
        if (read + run > count) return false;
        const std::size_t size = (control & 0x80) ? 0 : (control & 0x40) ? 2 : 1;
        if (!b.has(at, run * size)) return false;
        at += run * size;
        read += run;
    }
    return true;
}

// Moves two cursors in step: at through the tuple headers and data through the bytes that belong
// to them. total includes the phantom points. shared and own are scratch lists that the caller
// lends so that their storage is reused.
bool check_glyph_variations(Bytes b, uint16_t axes, uint16_t shared_tuples, uint32_t total,
                            std::vector<uint16_t>& shared, std::vector<uint16_t>& own) {
    if (!b.has(0, 4)) return false;
    const uint16_t header = b.u16(0);
    const uint16_t tuples = header & 0x0FFF;
    const std::size_t data_at = b.u16(2);
    // Asking for zero bytes tests that the offset itself lies within the data, so that headers
    // ending before it need no check of their own.
    if (!b.has(data_at, 0)) return false;
    std::size_t at = 4, data = data_at;
    bool shared_all = false;
    if (header & 0x8000) {
        // Shared points sit at the very start of the data, and reading them moves data on to the
        // first tuple.
        if (!read_points(b, data, total, shared_all, shared)) return false;
    } else {
        // With no shared list, a tuple that brings no points of its own covers every point.
        shared_all = true;
        shared.clear();
    }
    for (uint16_t i = 0; i < tuples; ++i) {
        // Headers lie before the data.
        if (at + 4 > data_at) return false;
        const uint16_t size = b.u16(at), index = b.u16(at + 2);
        at += 4;
        // An embedded peak takes one coordinate per axis, and an intermediate region two more, its
        // start and end. With both on two axes that makes 6 coordinates, or 12 bytes.
        const std::size_t coords =
            ((index & 0x8000) ? std::size_t(axes) : 0) + ((index & 0x4000) ? 2 * std::size_t(axes) : 0);
        // A tuple without its own peak names one of the table's shared tuples by number.
        if (!(index & 0x8000) && (index & 0x0FFF) >= shared_tuples) return false;
        if (at + coords * 2 > data_at) return false;
        for (std::size_t k = 0; k < coords; ++k)
            if (!normalized(b.s16(at + 2 * k))) return false;
        at += coords * 2;
        if (!b.has(data, size)) return false;
        // Limits the reads below to this tuple's declared bytes, so that it cannot borrow from the
        // next one.
        const Bytes tuple = b.sub(data, size);
        std::size_t t = 0;
        bool all = shared_all;
        const std::vector<uint16_t>* points = &shared;
        if (index & 0x2000) {
            if (!read_points(tuple, t, total, all, own)) return false;
            points = &own;
        }
        const std::size_t deltas = all ? total : points->size();
        // First the deltas for x, then as many for y.
        if (!skip_deltas(tuple, t, deltas) || !skip_deltas(tuple, t, deltas)) return false;
        // Moves on by the declared size, not by what was read, so spare bytes at the end of a
        // tuple are allowed.
        data += size;
    }
    return true;
}

// Relies on points from check_outlines, which has one entry for each glyph. The shared tuples are
// checked before any glyph can refer to them.
bool check_gvar(const Bytes& t, uint16_t axes, const Metrics& m, const std::vector<uint32_t>& points) {
    if (!t.has(0, 20) || t.u16(0) != 1 || t.u16(2) != 0 || t.u16(4) != axes) return false;
    const uint16_t shared_tuples = t.u16(6);
    const uint32_t shared_at = t.u32(8);
    if (t.u16(12) != m.glyphs) return false;
    const bool long_offsets = (t.u16(14) & 1) != 0;
    const uint32_t data_at = t.u32(16);
    if (!t.has(shared_at, std::size_t(shared_tuples) * axes * 2)) return false;
    for (std::size_t k = 0; k < std::size_t(shared_tuples) * axes; ++k)
        if (!normalized(t.s16(shared_at + 2 * k))) return false;
    // The offsets follow the 20-byte header directly, again with one more than there are glyphs.
    // The second test makes the sub view below valid.
    if (!t.has(20, (std::size_t(m.glyphs) + 1) * (long_offsets ? 4 : 2)) || !t.has(data_at, 0)) return false;
    // Counted from data_at, and halved in the short form as in loca.
    auto offset = [&](uint32_t g) -> std::size_t {
        return long_offsets ? t.u32(20 + 4 * std::size_t(g))
                            : std::size_t(t.u16(20 + 2 * std::size_t(g))) * 2;
    };
    const Bytes data = t.sub(data_at);
    std::vector<uint16_t> shared, own;
    for (uint32_t g = 0; g < m.glyphs; ++g) {
        const std::size_t from = offset(g), to = offset(g + 1);
        if (to < from || to > data.n) return false;
        if (to == from) continue;
        // The four extra points are the phantom points that carry a glyph's metrics, so even a
        // glyph without an outline may have variations.
        if (!check_glyph_variations(data.sub(from, to - from), axes, shared_tuples, points[g] + 4, shared,
                                    own))
            return false;
    }
    return true;
}

bool check_face(Bytes file, uint32_t index) {
    Face face;
    if (!read_directory(file, index, face)) return false;
    Metrics m;
    uint16_t axes = 0;
    std::vector<uint32_t> points;
    // The order matters: check_outlines needs the glyph count and loca format, and the checks
    // below need the points and axes found here. These tables are required, while the ones below
    // are examined only if present.
    if (!check_metrics(face, m) || !check_outlines(face, m, points) || !check_fvar(face, axes)) return false;
    if (const Bytes* t = face.get("avar"); t && !check_avar(*t, axes)) return false;
    if (const Bytes* t = face.get("gvar"); t && !check_gvar(*t, axes, m, points)) return false;
    if (const Bytes* t = face.get("HVAR"); t && !check_metrics_variations(*t, false, axes, m.glyphs))
        return false;
    if (const Bytes* t = face.get("VVAR"); t && !check_metrics_variations(*t, true, axes, m.glyphs))
        return false;
    if (const Bytes* t = face.get("MVAR"); t && !check_mvar(*t, axes)) return false;
    if (const Bytes* t = face.get("STAT"); t && !check_stat(*t)) return false;
    return true;
}

}  // namespace

// Does the full check each time and remembers nothing; the overload for a Blob adds that.
bool variations_sound(std::span<const uint8_t> file, uint32_t index) {
    return check_face(Bytes{file.data(), file.size()}, index);
}

namespace {

// A deque, so that an entry found stays where it is while others are added.
struct ProgramFonts {
    std::mutex mutex;
    std::deque<ProgramFontData> fonts;
};

ProgramFonts& program_fonts() {
    // Allocated once and not destroyed, so it can still be used while other statics are torn down
    // at exit.
    static auto& fonts = *new ProgramFonts();
    return fonts;
}

}  // namespace

// Looks the bytes up by address and length and does not compare their content, so an equal copy
// elsewhere is not found. The pointer is used after the lock is gone, which holds as long as
// entries are only ever added.
const ProgramFontData* program_font_data(std::span<const uint8_t> bytes) {
    ProgramFonts& p = program_fonts();
    std::lock_guard lock(p.mutex);
    for (const ProgramFontData& f : p.fonts)
        if (f.bytes.data() == bytes.data() && f.bytes.size() == bytes.size()) return &f;
    return nullptr;
}

bool variations_sound(const Blob& data, uint32_t index) {
    // sound_faces has one bit for each of the first 64 faces, and shifting by more would be
    // undefined. Faces beyond that take the cached route below.
    if (index < 64) {
        if (const ProgramFontData* known = program_font_data(data.bytes()))
            return (known->sound_faces >> index) & 1;
    }
    static std::mutex mutex;
    static auto& known = *new std::unordered_map<morla_utils::Hash128, bool>();
    // Keyed by content rather than address, so the same file loaded twice is checked once. The
    // index is part of the key because faces of one collection may differ.
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(data.content_hash());
        h.write_u32(index);
    });
    {
        std::lock_guard lock(mutex);
        if (auto it = known.find(key); it != known.end()) return it->second;
    }
    // Runs without the lock, so that a long check does not hold up other fonts. Two threads may
    // both check the same face; they reach the same answer and emplace keeps the first.
    const bool sound = variations_sound(data.bytes(), index);
    std::lock_guard lock(mutex);
    // A process sees few font files; any number of them stays bounded.
    if (known.size() >= 4096) known.clear();
    known.emplace(key, sound);
    return sound;
}

}  // namespace platform_pdf::detail

namespace platform_pdf {

// Does the costly work ahead of time, the content hash and the check of each face, but registers
// nothing: the result takes effect through remember_program_font_data.
ProgramFontData read_program_font_data(std::span<const uint8_t> bytes, uint32_t face_count) {
    ProgramFontData out;
    out.bytes = bytes;
    out.content_hash = morla_utils::hash128_bytes(bytes.data(), bytes.size());
    // Faces from the 65th on have no bit and are left out; variations_sound does not look for them
    // here either.
    for (uint32_t i = 0; i < std::min<uint32_t>(face_count, 64); ++i)
        if (detail::variations_sound(bytes, i)) out.sound_faces |= uint64_t(1) << i;
    return out;
}

void remember_program_font_data(std::span<const ProgramFontData> fonts) {
    detail::ProgramFonts& p = detail::program_fonts();
    // Held for the whole list, so a lookup sees either all of these fonts or none of them.
    std::lock_guard lock(p.mutex);
    for (const ProgramFontData& f : fonts) {
        // Uses the same test of address and length as program_font_data. Registering a font again
        // leaves the first entry as it is, so pointers already handed out stay correct.
        const bool known = std::any_of(p.fonts.begin(), p.fonts.end(), [&](const ProgramFontData& g) {
            return g.bytes.data() == f.bytes.data() && g.bytes.size() == f.bytes.size();
        });
        if (!known) p.fonts.push_back(f);
    }
}

}  // namespace platform_pdf
