// The file of the system scan's infos. Layout, little-endian throughout:
//   "DVXFINF\0", u32 format, u32 0, u64 fingerprint of the info reader,
//   u64 payload length, u64 payload checksum, then the payload:
//   u32 count, and per face: u32 path length, path, u32 index, u64 size,
//   i64 mtime (ns), u8 has info, [info]; then u8 has state, [state]: u32
//   count, per fact: name, u8 has value, [value]; u32 count, per path:
//   path, u8 kind, u64 size, i64 mtime (ns).
// Anything that does not read back exactly is ignored whole.
#include "scan_cache.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "embedded_faces.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/hash.hpp"

namespace morla_kit::fonts::detail {

namespace {

using morla_library::text::font::Coverage;
using morla_library::text::font::FontAxis;
using morla_library::text::font::FontStretch;
using morla_library::text::font::FontStyle;
using morla_library::text::font::FontVariant;
using morla_library::text::font::FontWeight;

constexpr char kMagic[8] = {'D', 'V', 'X', 'F', 'I', 'N', 'F', '\0'};
// Raise when what is stored of an info, or how it is read from a face,
// changes in a way the fingerprint below might not show, and when the
// system scan keeps other faces of fontconfig's listing or records another
// state.
constexpr std::uint32_t kFormat = 2;
constexpr std::size_t kHeader = 8 + 4 + 4 + 8 + 8 + 8;
// How long before fontconfig was asked a modification must lie for the
// listing to be sure to have seen it.
constexpr std::int64_t kSettled = 2'000'000'000;

// The built-in faces' infos were read at build time by the same reader the
// scan uses: a change to that reader changes them, and so this hash.
std::uint64_t reader_fingerprint() {
    static const std::uint64_t value = [] {
        morla_utils::Hasher h;
        for (const EmbeddedFace& f : embedded_faces()) {
            h.write_str(f.family);
            h.write_u8(f.style);
            h.write_u16(f.weight);
            h.write_u16(f.stretch);
            h.write_u32(f.flags);
            h.write_u32(f.axis_count);
            h.write(f.axes, std::size_t(f.axis_count) * 4 * sizeof(std::uint32_t));
            h.write_u32(f.run_count);
            h.write(f.runs, std::size_t(f.run_count) * sizeof(std::uint32_t));
        }
        return h.finish64();
    }();
    return value;
}

std::uint64_t checksum(std::string_view payload) {
    morla_utils::Hasher h(0x646f7276, 0x666f6e74);
    h.write(payload.data(), payload.size());
    return h.finish64();
}

class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(char(v)); }
    void u16(std::uint16_t v) { le(v, 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void u64(std::uint64_t v) { le(v, 8); }
    void bytes(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }
    std::string& str() { return out_; }

private:
    void le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(char(std::uint8_t(v >> (8 * i))));
    }
    std::string out_;
};

// Every read checks what is left; a failed read leaves the reader failed.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    bool done() const { return ok_ && at_ == in_.size(); }
    std::size_t left() const { return in_.size() - at_; }

    std::uint64_t le(int n) {
        if (!take(std::size_t(n))) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(std::uint8_t(in_[at_ - std::size_t(n) + i])) << (8 * i);
        return v;
    }
    std::uint8_t u8() { return std::uint8_t(le(1)); }
    std::uint16_t u16() { return std::uint16_t(le(2)); }
    std::uint32_t u32() { return std::uint32_t(le(4)); }
    std::uint64_t u64() { return le(8); }
    std::string_view bytes() {
        const std::uint32_t n = u32();
        if (!take(n)) return {};
        return in_.substr(at_ - n, n);
    }
    // `out.size()` words at once: a coverage's runs are most of the file.
    void u32s(std::span<std::uint32_t> out) {
        if (!take(4 * out.size())) return;
        const char* from = in_.data() + at_ - 4 * out.size();
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out.data(), from, 4 * out.size());
        } else {
            for (std::size_t i = 0; i < out.size(); ++i) {
                std::uint32_t v = 0;
                for (int b = 0; b < 4; ++b) v |= std::uint32_t(std::uint8_t(from[4 * i + b])) << (8 * b);
                out[i] = v;
            }
        }
    }
    void fail() { ok_ = false; }

private:
    bool take(std::size_t n) {
        if (!ok_ || n > left()) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

void write_info(Writer& w, const FontInfo& info) {
    w.bytes(info.family);
    w.u8(static_cast<std::uint8_t>(info.variant.style));
    w.u16(info.variant.weight.to_number());
    w.u16(info.variant.stretch.to_per_mille());
    w.u32(info.flags.bits);
    w.u32(static_cast<std::uint32_t>(info.axes.size()));
    for (const FontAxis& a : info.axes) {
        w.u32(morla_library::text::font::font_tag_number(a.tag));
        w.u32(std::bit_cast<std::uint32_t>(a.min));
        w.u32(std::bit_cast<std::uint32_t>(a.max));
        w.u32(std::bit_cast<std::uint32_t>(a.default_value));
    }
    const std::vector<std::uint32_t>& runs = info.coverage.runs();
    w.u32(static_cast<std::uint32_t>(runs.size()));
    for (std::uint32_t r : runs) w.u32(r);
}

std::optional<FontInfo> read_info(Reader& r) {
    FontInfo info;
    info.family = std::string(r.bytes());
    const std::uint8_t style = r.u8();
    const std::uint16_t weight = r.u16();
    const std::uint16_t stretch = r.u16();
    if (style > 2 || weight < 100 || weight > 900 || stretch < 500 || stretch > 2000) r.fail();
    info.variant = FontVariant{static_cast<FontStyle>(style), FontWeight::from_number(weight),
                               FontStretch::from_per_mille(stretch)};
    info.flags.bits = r.u32();
    const std::uint32_t axes = r.u32();
    if (!r.ok() || axes > r.left() / 16) return std::nullopt;
    info.axes.reserve(axes);
    for (std::uint32_t i = 0; i < axes; ++i) {
        const std::uint32_t tag = r.u32();
        FontAxis a;
        a.tag = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
        a.min = std::bit_cast<float>(r.u32());
        a.max = std::bit_cast<float>(r.u32());
        a.default_value = std::bit_cast<float>(r.u32());
        info.axes.push_back(a);
    }
    const std::uint32_t count = r.u32();
    if (!r.ok() || count > r.left() / 4) return std::nullopt;
    std::vector<std::uint32_t> runs(count);
    r.u32s(runs);
    if (!r.ok()) return std::nullopt;
    info.coverage = Coverage::from_runs(std::move(runs));
    return info;
}

// What identifies a file's contents without reading them.
struct Stamp {
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

std::optional<Stamp> stamp_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{std::uint64_t(st.st_size),
                 std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// A face as the file keeps it.
struct Kept {
    std::string path;
    std::uint32_t index = 0;
    Stamp stamp;
    std::optional<FontInfo> info;
};

struct Decoded {
    std::vector<Kept> faces;  // in the order they were listed
    std::optional<SystemState> state;
};

// The whole file, or nothing when it is missing, not a regular file or too
// large.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) <= kMaxFontInfoCache) {
        std::string bytes(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        // A file that shrank while read is cut short here and fails its checks.
        bytes.resize(got);
        out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

// What a cache file holds; none for a file that is not ours, of another
// format or reader, or damaged in any way.
std::optional<Decoded> decode(std::string_view file) {
    if (file.size() < kHeader || std::memcmp(file.data(), kMagic, 8) != 0) return std::nullopt;
    Reader h(file.substr(8, kHeader - 8));
    const std::uint32_t format = h.u32();
    const std::uint32_t zero = h.u32();
    const std::uint64_t fingerprint = h.u64();
    const std::uint64_t length = h.u64();
    const std::uint64_t sum = h.u64();
    if (format != kFormat || zero != 0 || fingerprint != reader_fingerprint() ||
        length != file.size() - kHeader)
        return std::nullopt;
    const std::string_view payload = file.substr(kHeader);
    if (checksum(payload) != sum) return std::nullopt;
    Reader r(payload);
    const std::uint32_t count = r.u32();
    Decoded out;
    // Every face takes at least 25 bytes.
    if (!r.ok() || count > r.left() / 25) return std::nullopt;
    out.faces.reserve(count);
    std::set<std::pair<std::string_view, std::uint32_t>> seen;
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::string_view path = r.bytes();
        Kept k;
        k.index = r.u32();
        k.stamp.size = r.u64();
        k.stamp.mtime_ns = std::int64_t(r.u64());
        const std::uint8_t has = r.u8();
        if (has > 1) r.fail();
        if (has == 1) {
            k.info = read_info(r);
            if (!k.info) r.fail();
        }
        if (!r.ok() || !seen.emplace(path, k.index).second) return std::nullopt;
        k.path = std::string(path);
        out.faces.push_back(std::move(k));
    }
    const std::uint8_t has_state = r.u8();
    if (has_state > 1) r.fail();
    if (has_state == 1) {
        SystemState state;
        const std::uint32_t facts = r.u32();
        if (!r.ok() || facts > r.left() / 5) return std::nullopt;
        for (std::uint32_t i = 0; i < facts && r.ok(); ++i) {
            SystemFact f{std::string(r.bytes()), std::nullopt};
            const std::uint8_t set = r.u8();
            if (set > 1) r.fail();
            if (set == 1) f.value = std::string(r.bytes());
            state.facts.push_back(std::move(f));
        }
        const std::uint32_t paths = r.u32();
        if (!r.ok() || paths > r.left() / 21 || paths > kMaxWatchedPaths) return std::nullopt;
        for (std::uint32_t i = 0; i < paths && r.ok(); ++i) {
            std::string path(r.bytes());
            PathStamp p;
            const std::uint8_t kind = r.u8();
            if (kind > PathStamp::Unreadable) r.fail();
            p.kind = PathStamp::Kind(kind);
            p.size = r.u64();
            p.mtime_ns = std::int64_t(r.u64());
            state.paths.emplace_back(std::move(path), p);
        }
        out.state = std::move(state);
    }
    if (!r.done()) return std::nullopt;
    return out;
}

bool same_state(const SystemState& a, const SystemState& b) {
    return a.facts == b.facts && a.paths == b.paths;
}

struct Record {
    const FaceRef* face;
    Stamp stamp;
    const std::optional<FontInfo>* info;
};

std::string encode(const std::vector<Record>& records, const SystemState* state) {
    Writer w;
    w.str().append(kHeader, '\0');
    w.u32(static_cast<std::uint32_t>(records.size()));
    for (const Record& rec : records) {
        w.bytes(rec.face->first.native());
        w.u32(rec.face->second);
        w.u64(rec.stamp.size);
        w.u64(std::uint64_t(rec.stamp.mtime_ns));
        w.u8(rec.info->has_value() ? 1 : 0);
        if (*rec.info) write_info(w, **rec.info);
    }
    w.u8(state ? 1 : 0);
    if (state) {
        w.u32(static_cast<std::uint32_t>(state->facts.size()));
        for (const SystemFact& f : state->facts) {
            w.bytes(f.name);
            w.u8(f.value ? 1 : 0);
            if (f.value) w.bytes(*f.value);
        }
        w.u32(static_cast<std::uint32_t>(state->paths.size()));
        for (const auto& [path, stamp] : state->paths) {
            w.bytes(path);
            w.u8(stamp.kind);
            w.u64(stamp.size);
            w.u64(std::uint64_t(stamp.mtime_ns));
        }
    }
    std::string out = std::move(w.str());
    const std::string_view payload = std::string_view(out).substr(kHeader);
    Writer head;
    head.str().append(kMagic, 8);
    head.u32(kFormat);
    head.u32(0);
    head.u64(reader_fingerprint());
    head.u64(payload.size());
    head.u64(checksum(payload));
    std::memcpy(out.data(), head.str().data(), kHeader);
    return out;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// that readers see the old file or the new one whole.
bool replace_file(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<std::uint64_t> counter{0};
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string name = ".";
    name.append(path.filename().native())
        .append(".")
        .append(std::to_string(::getpid()))
        .append(".")
        .append(std::to_string(counter.fetch_add(1)))
        .append(".tmp");
    const std::filesystem::path temp = path.parent_path() / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    const bool written = ::close(fd) == 0 && done == bytes.size();
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    return std::filesystem::path(v);
}

}  // namespace

std::optional<std::filesystem::path> font_info_cache_file() {
    if (auto cache = absolute_env("XDG_CACHE_HOME")) return *cache / "dorvex" / "font-infos.bin";
    if (auto home = absolute_env("HOME")) return *home / ".cache" / "dorvex" / "font-infos.bin";
    return std::nullopt;
}

PathStamp stamp_path(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return PathStamp{errno == ENOENT || errno == ENOTDIR ? PathStamp::Absent : PathStamp::Unreadable};
    const std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) return PathStamp{PathStamp::File, std::uint64_t(st.st_size), mtime};
    // A folder's size says nothing its modification time does not.
    return PathStamp{S_ISDIR(st.st_mode) ? PathStamp::Folder : PathStamp::Other, 0, mtime};
}

std::optional<std::vector<ScanEntry>> unchanged_system_scan(const std::filesystem::path& cache_file,
                                                            std::span<const SystemFact> facts) {
    MORLA_TIMING_SCOPE("font info cache");
    const std::optional<std::string> bytes = read_file(cache_file);
    if (!bytes) return std::nullopt;
    std::optional<Decoded> kept = decode(*bytes);
    if (!kept || !kept->state) return std::nullopt;
    for (const SystemFact& was : kept->state->facts) {
        const auto now =
            std::find_if(facts.begin(), facts.end(), [&](const SystemFact& f) { return f.name == was.name; });
        if (now == facts.end() || now->value != was.value) return std::nullopt;
    }
    for (const auto& [path, stamp] : kept->state->paths)
        if (stamp_path(path) != stamp) return std::nullopt;
    std::optional<Stamp> stamp;
    for (std::size_t i = 0; i < kept->faces.size(); ++i) {
        const Kept& face = kept->faces[i];
        if (i == 0 || face.path != kept->faces[i - 1].path) stamp = stamp_of(face.path);
        if (!stamp || *stamp != face.stamp) return std::nullopt;
    }
    std::vector<ScanEntry> out;
    out.reserve(kept->faces.size());
    for (Kept& face : kept->faces)
        if (face.info) out.push_back(ScanEntry{std::move(face.path), face.index, std::move(*face.info)});
    return out;
}

std::vector<ScanEntry> scan_with_cache(std::span<const FaceRef> faces,
                                       const std::filesystem::path& cache_file, CacheStats* stats,
                                       const SystemState* state) {
    MORLA_TIMING_SCOPE("font info cache");
    std::optional<Decoded> kept;
    if (auto bytes = read_file(cache_file)) kept = decode(*bytes);
    std::map<std::pair<std::string, std::uint32_t>, Kept> cached;
    if (kept) {
        for (Kept& k : kept->faces) {
            const std::uint32_t index = k.index;
            std::string path = k.path;
            cached.emplace(std::pair(std::move(path), index), std::move(k));
        }
    }

    // Each face's stamp, its answer from the cache or a place among those to
    // read.
    std::vector<std::optional<Stamp>> stamps(faces.size());
    std::vector<std::optional<FontInfo>*> answers(faces.size(), nullptr);
    std::vector<FaceRef> to_read;
    std::vector<std::size_t> read_at;
    std::size_t hits = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // The same file as the face before (by its text: a path compares
        // component by component).
        if (i > 0 && faces[i].first.native() == faces[i - 1].first.native()) {
            stamps[i] = stamps[i - 1];
        } else {
            stamps[i] = stamp_of(faces[i].first.native());
        }
        if (stamps[i]) {
            const auto it = cached.find(std::pair(faces[i].first.native(), faces[i].second));
            if (it != cached.end() && it->second.stamp == *stamps[i]) {
                answers[i] = &it->second.info;
                ++hits;
                continue;
            }
        }
        to_read.push_back(faces[i]);
        read_at.push_back(i);
    }
    std::vector<std::optional<FontInfo>> fresh = read_face_infos(to_read);
    for (std::size_t k = 0; k < read_at.size(); ++k) answers[read_at[k]] = &fresh[k];

    // Faces whose file could not be stamped are read every time: without a
    // stamp nothing would tell that they changed.
    std::vector<Record> records;
    records.reserve(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!stamps[i]) continue;
        records.push_back(Record{&faces[i], *stamps[i], answers[i]});
    }
    // A face left out of the file would be missing from a run that takes
    // the file for the system's listing.
    if (state && (records.size() != faces.size() || state->paths.size() > kMaxWatchedPaths)) state = nullptr;
    if (state) {
        // File systems' clocks step coarsely, some by whole seconds.
        const std::int64_t settled = state->listed_at_ns - kSettled;
        const bool fresh = std::any_of(state->paths.begin(), state->paths.end(),
                                       [&](const auto& p) {
                                           return p.second.kind != PathStamp::Absent &&
                                                  p.second.kind != PathStamp::Unreadable &&
                                                  p.second.mtime_ns >= settled;
                                       }) ||
                           std::any_of(records.begin(), records.end(),
                                       [&](const Record& rec) { return rec.stamp.mtime_ns >= settled; });
        if (fresh) state = nullptr;
    }
    const SystemState* was = kept && kept->state ? &*kept->state : nullptr;
    const bool changed = hits != cached.size() || records.size() != hits ||
                         (was != nullptr) != (state != nullptr) || (state && !same_state(*state, *was));
    bool written = false;
    if (changed) {
        const std::string bytes = encode(records, state);
        if (bytes.size() <= kMaxFontInfoCache) written = replace_file(cache_file, bytes);
    }

    std::vector<ScanEntry> out;
    out.reserve(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (*answers[i])
            out.push_back(ScanEntry{faces[i].first.native(), faces[i].second, std::move(**answers[i])});
    }
    if (stats) *stats = CacheStats{to_read.size(), hits, written};
    return out;
}

}  // namespace morla_kit::fonts::detail
