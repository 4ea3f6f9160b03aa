// System font search: fontconfig lists the faces of the font folders; we
// read each face's tables ourselves (never mapping a file: a file truncated
// by another program while mapped would kill the process) and compute its
// info.
#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/face.hpp"
#include "morla_library/text/font/info.hpp"
#include "morla_timing/timing.hpp"
#include "scan_cache.hpp"

namespace morla_kit::fonts {

namespace {

using detail::FaceRef;
using morla_library::text::font::FontFace;

// Font files larger than this are not read.
constexpr std::uint64_t kMaxFontFile = 512ull << 20;
// The tables the metadata reads; anything else of the file is never read.
constexpr const char* kInfoTables[] = {"head", "name", "OS/2", "post", "cmap", "fvar",
                                       "MATH", "CBDT", "sbix", "COLR", "SVG "};
// Of these the metadata only asks whether the face has them.
constexpr const char* kPresenceTables[] = {"MATH", "CBDT", "sbix", "COLR", "SVG "};

class File {
public:
    explicit File(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec) size_ = size;
    }
    bool ok() const { return static_cast<bool>(in_) && size_ > 0; }
    std::uint64_t size() const { return size_; }

    bool fits(std::uint64_t offset, std::uint64_t len) const {
        return offset <= size_ && len <= size_ - offset;
    }

    // The bytes at [offset, offset + len), or nothing past the end.
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t len) {
        if (!fits(offset, len)) return std::nullopt;
        std::vector<std::uint8_t> out(len);
        if (!read_into(offset, len, out.data())) return std::nullopt;
        return out;
    }
    // The same into `out`, which holds `len` bytes; false past the end or
    // when the file cannot be read.
    bool read_into(std::uint64_t offset, std::uint64_t len, std::uint8_t* out) {
        if (!fits(offset, len)) return false;
        if (len == 0) return true;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(len)));
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

template <std::size_t N>
bool listed(const char* const (&tags)[N], std::uint32_t tag) {
    return std::any_of(std::begin(tags), std::end(tags), [tag](const char* t) {
        return tag == (std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
                       std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]));
    });
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}
void put32(std::uint8_t* b, std::uint32_t v) {
    b[0] = std::uint8_t(v >> 24);
    b[1] = std::uint8_t(v >> 16);
    b[2] = std::uint8_t(v >> 8);
    b[3] = std::uint8_t(v);
}

// A compact single-face file holding only the tables the metadata needs,
// read from the face at `index` of the file.
struct InfoTables {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

std::optional<InfoTables> read_info_tables(File& file, std::uint32_t index) {
    auto head = file.read(0, 12);
    if (!head) return std::nullopt;
    std::uint64_t start = 0;
    if (be32(*head, 0) == 0x74746366) {  // "ttcf"
        if (index >= be32(*head, 8)) return std::nullopt;
        auto offset = file.read(12 + std::uint64_t(index) * 4, 4);
        if (!offset) return std::nullopt;
        start = be32(*offset, 0);
    } else if (index != 0) {
        return std::nullopt;
    }
    auto header = file.read(start, 12);
    if (!header) return std::nullopt;
    const std::uint16_t count = static_cast<std::uint16_t>((*header)[4] << 8 | (*header)[5]);
    auto directory = file.read(start + 12, std::uint64_t(count) * 16);
    if (!directory) return std::nullopt;

    // The kept tables are laid out first, then each read straight into its
    // place: one buffer, no copies.
    struct Kept {
        std::size_t record;
        std::uint64_t offset;
        std::uint32_t length;
        std::size_t at = 0;
    };
    std::vector<Kept> kept;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t tag = be32(*directory, i * 16);
        if (!listed(kInfoTables, tag)) continue;
        const bool presence = listed(kPresenceTables, tag);
        const std::uint64_t offset = be32(*directory, i * 16 + 8);
        const std::uint32_t length = be32(*directory, i * 16 + 12);
        // A table outside the file counts as absent, as when the whole file
        // is parsed, even one only looked for.
        if (file.fits(offset, length)) kept.push_back(Kept{i, offset, presence ? 0 : length});
    }
    std::size_t size = 12 + kept.size() * 16;
    for (Kept& k : kept) {
        size = (size + 3) / 4 * 4;
        k.at = size;
        size += k.length;
    }
    InfoTables out{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]), size};
    std::uint8_t* bytes = out.data.get();
    std::copy(header->begin(), header->begin() + 4, bytes);
    std::fill(bytes + 4, bytes + 12, std::uint8_t(0));
    bytes[4] = std::uint8_t(kept.size() >> 8);
    bytes[5] = std::uint8_t(kept.size());
    std::size_t end = 12 + kept.size() * 16;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        std::uint8_t* rec = bytes + 12 + k * 16;
        std::copy_n(directory->begin() + kept[k].record * 16, 8, rec);
        put32(rec + 8, static_cast<std::uint32_t>(kept[k].at));
        put32(rec + 12, kept[k].length);
        std::fill(bytes + end, bytes + kept[k].at, std::uint8_t(0));
        if (!file.read_into(kept[k].offset, kept[k].length, bytes + kept[k].at)) return std::nullopt;
        end = kept[k].at + kept[k].length;
    }
    return out;
}

// The faces of a font set, de-duplicated by (path, index), without the
// named instances of variable fonts (they share their face's tables).
std::vector<FaceRef> faces_of(FcFontSet* set, std::set<std::pair<std::string, int>>& seen) {
    std::vector<FaceRef> out;
    if (!set) return out;
    out.reserve(static_cast<std::size_t>(std::max(set->nfont, 0)));
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        if (index < 0 || (index >> 16) != 0) continue;
        const std::string path(reinterpret_cast<const char*>(file));
        if (!seen.emplace(path, index).second) continue;
        out.emplace_back(path, static_cast<std::uint32_t>(index));
    }
    return out;
}

std::vector<ScanEntry> entries_of(const std::vector<FaceRef>& faces) {
    std::vector<std::optional<FontInfo>> infos = detail::read_face_infos(faces);
    std::vector<ScanEntry> out;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (infos[i]) out.push_back(ScanEntry{faces[i].first, faces[i].second, std::move(*infos[i])});
    }
    return out;
}

}  // namespace

namespace detail {

std::vector<std::optional<FontInfo>> read_face_infos(std::span<const FaceRef> faces) {
    std::vector<std::optional<FontInfo>> out(faces.size());
    std::optional<File> file;
    std::filesystem::path open;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const auto& [path, index] = faces[i];
        if (!file || open != path) {
            file.emplace(path);
            open = path;
        }
        if (!file->ok() || file->size() > kMaxFontFile) continue;
        auto bytes = read_info_tables(*file, index);
        if (!bytes) continue;
        auto face = FontFace::parse(std::span<const std::uint8_t>(bytes->data.get(), bytes->size), 0);
        if (face.is_err()) continue;
        out[i] = morla_library::text::font::font_info_from_font(face.value());
    }
    return out;
}

}  // namespace detail

std::vector<ScanEntry> scan_system_fonts() {
    MORLA_TIMING_SCOPE("scan system fonts");
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::set<std::pair<std::string, int>> seen;
    auto faces = faces_of(FcConfigGetFonts(config, FcSetSystem), seen);
    FcConfigDestroy(config);
    // Reading every face's tables costs far more than the rest of a short
    // conversion; the infos are kept in the user's cache folder instead.
    if (auto cache = detail::font_info_cache_file()) return detail::scan_with_cache(faces, *cache);
    return entries_of(faces);
}

std::vector<ScanEntry> scan_font_folders(const std::vector<std::filesystem::path>& folders) {
    MORLA_TIMING_SCOPE("scan system fonts");
    FcConfig* config = FcConfigCreate();
    if (!config) return {};
    for (const auto& folder : folders) {
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
    }
    std::set<std::pair<std::string, int>> seen;
    auto faces = faces_of(FcConfigGetFonts(config, FcSetApplication), seen);
    FcConfigDestroy(config);
    return entries_of(faces);
}

std::optional<FontData> load_font(const std::filesystem::path& path, std::uint32_t index) {
    MORLA_TIMING_SCOPE("load font");
    File file(path);
    if (!file.ok() || file.size() > kMaxFontFile) return std::nullopt;
    auto bytes = file.read(0, file.size());
    if (!bytes) return std::nullopt;
    return FontData::make(morla_library::foundations::bytes::Bytes(std::move(*bytes)), index);
}

}  // namespace morla_kit::fonts

namespace morla_kit::fonts {

std::size_t register_embedded_fonts_with_fontconfig(const std::filesystem::path& cache_dir) {
    static std::mutex mutex;
    static std::set<std::string> added;
    const std::lock_guard<std::mutex> lock(mutex);
    std::error_code ec;
    std::filesystem::create_directories(cache_dir, ec);
    std::size_t count = 0;
    for (const EmbeddedFont& font : embedded_fonts()) {
        const std::filesystem::path path = cache_dir / std::string(font.file_name);
        if (added.count(path.string())) {
            ++count;
            continue;
        }
        if (std::filesystem::file_size(path, ec) != font.data.size() || ec) {
            std::string temp_name = ".";
            temp_name.append(font.file_name).append(".tmp");
            const std::filesystem::path temp = cache_dir / temp_name;
            {
                std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(font.data.data()),
                          static_cast<std::streamsize>(font.data.size()));
                if (!out) continue;
            }
            std::filesystem::rename(temp, path, ec);
            if (ec) continue;
        }
        if (FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
            added.insert(path.string());
            ++count;
        }
    }
    return count;
}

}  // namespace morla_kit::fonts
