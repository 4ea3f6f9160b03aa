// A font's character map cut down to the characters of the glyphs a
// subset keeps. The subsetter reads the whole map into a hash table for
// every subset (the 900 to 3,300 characters of the built-in text fonts
// cost it 0.6 to 3.6 M instructions) to find the few hundred it writes;
// given only those, it writes the same table. Only subtables read here without doubt are cut:
// anything unusual leaves the font's own map in use.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "font_impl.hpp"

namespace platform_pdf::detail {

namespace {

struct Bytes {
    std::span<const uint8_t> d;
    bool ok = true;
    uint32_t u16(std::size_t at) {
        if (at > d.size() || d.size() - at < 2) {
            ok = false;
            return 0;
        }
        return uint32_t{d[at]} << 8 | d[at + 1];
    }
    uint32_t u32(std::size_t at) { return u16(at) << 16 | u16(at + 2); }
    // Reads within a range checked before.
    uint32_t at16(std::size_t at) const { return uint32_t{d[at]} << 8 | d[at + 1]; }
    uint32_t at32(std::size_t at) const { return at16(at) << 16 | at16(at + 2); }
};

void set16(std::string& s, std::size_t at, uint32_t v) {
    s[at] = static_cast<char>(v >> 8 & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}
void set32(std::string& s, std::size_t at, uint32_t v) {
    set16(s, at, v >> 16);
    set16(s, at + 2, v & 0xFFFF);
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;  // code point, glyph; by code point

// Calls `map(code point, glyph)` for every mapped code point of a
// subtable, in order; false when the subtable holds anything whose reading
// could be in doubt: segments out of order or overlapping, glyphs past the
// font's end, or glyph 0 where a glyph is named.
template <class Map>
bool read_format4(Bytes& r, std::size_t at, uint32_t glyph_count, Map&& map) {
    const uint32_t length = r.u16(at + 2);
    const uint32_t seg_x2 = r.u16(at + 6);
    if (!r.ok || length > r.d.size() - at || seg_x2 == 0 || seg_x2 % 2 != 0 || 16 + 4 * seg_x2 > length)
        return false;
    const uint32_t segs = seg_x2 / 2;
    const std::size_t ends = at + 14, starts = ends + seg_x2 + 2, deltas = starts + seg_x2,
                      offsets = deltas + seg_x2;
    const std::size_t glyph_array = offsets + seg_x2, array_end = at + length;
    uint32_t next = 0;
    for (uint32_t i = 0; i < segs; ++i) {
        const uint32_t start = r.at16(starts + 2 * i), end = r.at16(ends + 2 * i);
        const uint32_t delta = r.at16(deltas + 2 * i);
        const std::size_t range_at = offsets + 2 * i;
        const uint32_t range = r.at16(range_at);
        if (start < next || end < start || range % 2 != 0) return false;
        next = end + 1;
        if (start == 0xFFFF) {
            // The closing segment maps nothing.
            if (i + 1 != segs || (range == 0 ? (start + delta) & 0xFFFF : 1) != 0) return false;
            continue;
        }
        if (end == 0xFFFF) return false;
        for (uint32_t cp = start; cp <= end; ++cp) {
            uint32_t gid;
            if (range == 0) {
                gid = (cp + delta) & 0xFFFF;
            } else {
                const std::size_t g = range_at + range + 2 * std::size_t{cp - start};
                if (g < glyph_array || g + 2 > array_end) return false;
                gid = r.at16(g);
                if (gid == 0) continue;
                gid = (gid + delta) & 0xFFFF;
                if (gid == 0) return false;
            }
            if (gid == 0) continue;
            if (gid >= glyph_count) return false;
            map(cp, gid);
        }
    }
    return r.ok;
}

template <class Map>
bool read_format12(Bytes& r, std::size_t at, uint32_t glyph_count, Map&& map) {
    const uint32_t length = r.u32(at + 4);
    const uint32_t groups = r.u32(at + 12);
    if (!r.ok || length > r.d.size() - at || length < 16 || groups > (length - 16) / 12) return false;
    uint32_t next = 0;
    for (uint32_t i = 0; i < groups; ++i) {
        const std::size_t g = at + 16 + 12 * std::size_t{i};
        const uint32_t start = r.at32(g), end = r.at32(g + 4), first = r.at32(g + 8);
        if (start < next || end < start || end > 0x10FFFF || first == 0 || first >= glyph_count ||
            end - start >= glyph_count - first)
            return false;
        next = end + 1;
        for (uint32_t cp = start; cp <= end; ++cp) map(cp, first + (cp - start));
    }
    return r.ok;
}

// Segments of code points whose glyphs run with them (one delta each), and
// the closing segment.
bool write_format4(std::string& s, uint32_t language, const Pairs& pairs) {
    std::size_t n = 1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first > 0xFFFE) return false;
        n += i == 0 || pairs[i - 1].first + 1 != pairs[i].first || pairs[i - 1].second + 1 != pairs[i].second;
    }
    const std::size_t length = 16 + 8 * n;
    if (length > 0xFFFF) return false;
    uint32_t search = 1, selector = 0;
    while (search * 2 <= n) search *= 2, ++selector;
    const std::size_t at = s.size();
    s.resize(at + length, '\0');
    set16(s, at, 4);
    set16(s, at + 2, static_cast<uint32_t>(length));
    set16(s, at + 4, language);
    set16(s, at + 6, static_cast<uint32_t>(2 * n));
    set16(s, at + 8, 2 * search);
    set16(s, at + 10, selector);
    set16(s, at + 12, static_cast<uint32_t>(2 * n - 2 * search));
    const std::size_t ends = at + 14, starts = ends + 2 * n + 2, deltas = starts + 2 * n;
    std::size_t k = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [cp, gid] = pairs[i];
        if (i > 0 && pairs[i - 1].first + 1 == cp && pairs[i - 1].second + 1 == gid) {
            set16(s, ends + 2 * (k - 1), cp);
            continue;
        }
        set16(s, ends + 2 * k, cp);
        set16(s, starts + 2 * k, cp);
        set16(s, deltas + 2 * k, (gid - cp) & 0xFFFF);
        ++k;
    }
    set16(s, ends + 2 * k, 0xFFFF);
    set16(s, starts + 2 * k, 0xFFFF);
    set16(s, deltas + 2 * k, 1);
    return true;
}

void write_format12(std::string& s, uint32_t language, const Pairs& pairs) {
    std::size_t groups = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        groups +=
            i == 0 || pairs[i - 1].first + 1 != pairs[i].first || pairs[i - 1].second + 1 != pairs[i].second;
    const std::size_t at = s.size();
    const std::size_t length = 16 + 12 * groups;
    s.resize(at + length, '\0');
    set16(s, at, 12);
    set32(s, at + 4, static_cast<uint32_t>(length));
    set32(s, at + 8, language);
    set32(s, at + 12, static_cast<uint32_t>(groups));
    std::size_t g = at + 16 - 12;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [cp, gid] = pairs[i];
        if (i == 0 || pairs[i - 1].first + 1 != cp || pairs[i - 1].second + 1 != gid) {
            g += 12;
            set32(s, g, cp);
            set32(s, g + 8, gid);
        }
        set32(s, g + 4, cp);
    }
}

constexpr uint32_t kMaxRecords = 64;
constexpr std::size_t kMaxCut = 4;

struct Subtable {
    uint32_t offset = 0;  // in the font's map
    uint32_t format = 0;
    bool cut = false;     // a Unicode subtable cut down, else copied
    uint32_t length = 0;  // of a copied one
};

template <class Map>
bool read_subtable(Bytes& r, const Subtable& t, uint32_t glyph_count, Map&& map) {
    return t.format == 4 ? read_format4(r, t.offset, glyph_count, map)
                         : read_format12(r, t.offset, glyph_count, map);
}

}  // namespace

std::optional<std::string> kept_cmap(std::span<const uint8_t> cmap, const std::vector<bool>& kept,
                                     uint32_t glyph_count) {
    if (kept.size() < glyph_count) return std::nullopt;
    Bytes r{cmap};
    const uint32_t count = r.u16(2);
    // Fonts have a few subtables; one that has many is left to the
    // subsetter.
    if (!r.ok || r.u16(0) != 0 || count == 0 || count > kMaxRecords ||
        4 + 8 * std::size_t{count} > cmap.size())
        return std::nullopt;
    struct Record {
        uint32_t platform, encoding;
        std::size_t subtable;
    };
    std::vector<Record> records;
    std::vector<Subtable> subtables;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + 8 * std::size_t{i};
        const uint32_t platform = r.u16(at), encoding = r.u16(at + 2), offset = r.u32(at + 4);
        const uint32_t format = r.u16(offset);
        if (!r.ok) return std::nullopt;
        // The Unicode subtables are cut; Macintosh ones are copied as they
        // are.
        const bool unicode = (platform == 0 && (encoding == 3 || encoding == 4)) ||
                             (platform == 3 && (encoding == 1 || encoding == 10));
        const bool mac = platform == 1 && (format == 0 || format == 6);
        if (!(unicode && (format == 4 || format == 12)) && !mac) return std::nullopt;
        auto same = std::find_if(subtables.begin(), subtables.end(),
                                 [&](const Subtable& t) { return t.offset == offset; });
        if (same == subtables.end()) {
            Subtable t;
            t.offset = offset;
            t.format = format;
            t.cut = unicode;
            if (mac) {
                t.length = r.u16(offset + 2);
                if (!r.ok || t.length > cmap.size() - offset) return std::nullopt;
            }
            if (unicode && std::count_if(subtables.begin(), subtables.end(),
                                         [](const Subtable& t) { return t.cut; }) == kMaxCut)
                return std::nullopt;
            subtables.push_back(std::move(t));
            same = subtables.end() - 1;
        } else if (same->cut != unicode) {
            return std::nullopt;
        }
        records.push_back({platform, encoding, static_cast<std::size_t>(same - subtables.begin())});
    }
    // Every code point whose glyph is kept in any subtable stays in each
    // subtable that maps it, with its own glyph there: whichever subtable
    // the subsetter reads, it finds the same characters, and each subtable
    // it writes keeps the same ones.
    std::vector<uint32_t> chars, mine, both;
    for (const Subtable& t : subtables) {
        if (!t.cut) continue;
        mine.clear();
        if (!read_subtable(r, t, glyph_count, [&](uint32_t cp, uint32_t gid) {
                if (kept[gid]) mine.push_back(cp);
            }))
            return std::nullopt;
        both.clear();
        std::set_union(chars.begin(), chars.end(), mine.begin(), mine.end(), std::back_inserter(both));
        chars.swap(both);
    }
    std::string out;
    std::size_t room = 4 + 8 * std::size_t{count};
    for (const Subtable& t : subtables) room += t.cut ? 32 + 12 * chars.size() : t.length + 1;
    out.reserve(room);
    out.resize(4 + 8 * std::size_t{count}, '\0');
    set16(out, 2, count);
    std::vector<uint32_t> placed(subtables.size());
    Pairs cut;
    cut.reserve(chars.size());
    for (std::size_t k = 0; k < subtables.size(); ++k) {
        const Subtable& t = subtables[k];
        // Subtables start on an even offset.
        if (out.size() % 2) out += '\0';
        placed[k] = static_cast<uint32_t>(out.size());
        if (!t.cut) {
            out.append(reinterpret_cast<const char*>(cmap.data() + t.offset), t.length);
            continue;
        }
        // Both run in order of code points.
        cut.clear();
        auto next = chars.begin();
        read_subtable(r, t, glyph_count, [&](uint32_t cp, uint32_t gid) {
            while (next != chars.end() && *next < cp) ++next;
            if (next != chars.end() && *next == cp) cut.push_back({cp, gid});
        });
        if (t.format == 4) {
            if (!write_format4(out, r.u16(t.offset + 4), cut)) return std::nullopt;
        } else {
            write_format12(out, r.u32(t.offset + 8), cut);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + 8 * std::size_t{i};
        set16(out, at, records[i].platform);
        set16(out, at + 2, records[i].encoding);
        set32(out, at + 4, placed[records[i].subtable]);
    }
    return out;
}

}  // namespace platform_pdf::detail
