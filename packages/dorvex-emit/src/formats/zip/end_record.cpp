#include "formats/zip/end_record.hpp"

#include <algorithm>

namespace dorvex_emit::formats::zipread {

namespace {

constexpr std::size_t kEndSize = 22;         // the end record without its comment
constexpr std::size_t kLocatorSize = 20;     // the ZIP64 locator, just before it
constexpr std::size_t kEnd64Size = 56;       // the ZIP64 end record
constexpr std::size_t kCentralSize = 46;     // a central directory entry without its name
constexpr std::size_t kMaxComment = 0xFFFF;  // the end record's comment
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kLocatorSig = 0x07064b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;

struct Reader {
    std::span<const std::uint8_t> b;
    bool fits(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
    std::uint64_t le(std::size_t at, int n) const {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
        return v;
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(le(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(le(at, 4)); }
    std::uint64_t u64(std::size_t at) const { return le(at, 8); }
};

struct Directory {
    std::uint64_t listed = 0;  // the most any of its counts says
    std::uint64_t count = 0;   // the total, the one a reader goes by
    std::uint64_t offset = 0;
};

// What the end record at `at` says, the ZIP64 record taking over when its
// locator precedes the end record and points at one.
Directory directory_at(const Reader& r, std::size_t at) {
    Directory d;
    d.count = r.u16(at + 10);
    d.listed = std::max<std::uint64_t>(r.u16(at + 8), d.count);
    d.offset = r.u32(at + 16);
    if (at >= kLocatorSize && r.u32(at - kLocatorSize) == kLocatorSig) {
        const std::uint64_t end64 = r.u64(at - kLocatorSize + 8);
        if (r.fits(end64, kEnd64Size) && r.u32(end64) == kEnd64Sig) {
            // The ZIP64 record's counts take over from the short ones.
            d.count = r.u64(end64 + 32);
            d.listed = std::max(r.u64(end64 + 24), d.count);
            d.offset = r.u64(end64 + 48);
        }
    }
    return d;
}

// Every place near the end where an end record may start, first to last.
std::vector<std::size_t> end_records(const Reader& r) {
    std::vector<std::size_t> out;
    if (r.b.size() < kEndSize) return out;
    const std::size_t last = r.b.size() - kEndSize;
    const std::size_t window = kMaxComment + kLocatorSize;
    const std::size_t first = last > window ? last - window : 0;
    for (std::size_t at = first; at <= last; ++at) {
        if (r.b[at] == 'P' && r.u32(at) == kEndSig) out.push_back(at);
    }
    return out;
}

}  // namespace

std::optional<std::uint64_t> listed_entries(std::span<const std::uint8_t> bytes) {
    const Reader r{bytes};
    std::optional<std::uint64_t> most;
    for (const std::size_t at : end_records(r)) {
        most = std::max(most.value_or(0), directory_at(r, at).listed);
    }
    return most;
}

std::vector<std::string_view> central_names(std::span<const std::uint8_t> bytes, std::uint64_t count) {
    const Reader r{bytes};
    std::vector<std::string_view> names;
    for (const std::size_t at : end_records(r)) {
        const Directory d = directory_at(r, at);
        // Each entry takes at least its fixed part: a larger count can't be there.
        if (d.count != count || count > bytes.size() / kCentralSize) continue;
        names.clear();
        names.reserve(count);
        std::uint64_t pos = d.offset;
        bool whole = true;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!r.fits(pos, kCentralSize) || r.u32(pos) != kCentralSig) {
                whole = false;
                break;
            }
            const std::uint64_t name = r.u16(pos + 28);
            const std::uint64_t rest = name + r.u16(pos + 30) + r.u16(pos + 32);
            if (!r.fits(pos + kCentralSize, rest)) {
                whole = false;
                break;
            }
            names.emplace_back(reinterpret_cast<const char*>(bytes.data() + pos + kCentralSize), name);
            pos += kCentralSize + rest;
        }
        if (whole) return names;
    }
    names.clear();
    return names;
}

}  // namespace dorvex_emit::formats::zipread
