// System font search: fontconfig lists the faces of the font folders; we
// read each face's tables ourselves (never mapping a file: a file truncated
// by another program while mapped would kill the process) and compute its
// info. A run whose configuration and font folders are as the last listing
// found them takes that listing from our cache without starting fontconfig.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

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
        if (infos[i])
            out.push_back(ScanEntry{faces[i].first.native(), faces[i].second, std::move(*infos[i])});
    }
    return out;
}

std::atomic<std::size_t> listings{0};

// The variables fontconfig reads to find its configuration, its font
// folders and the user's own files.
constexpr const char* kFontconfigVariables[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};
constexpr const char* kCwd = "cwd";

std::optional<std::string> fact(const std::vector<detail::SystemFact>& facts, std::string_view name) {
    for (const detail::SystemFact& f : facts)
        if (f.name == name) return f.value;
    return std::nullopt;
}

std::vector<std::string> strings_of(FcStrList* list) {
    std::vector<std::string> out;
    if (!list) return out;
    while (FcChar8* s = FcStrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
    return out;
}

// Configuration files larger than this are not searched for what they
// include, and the state is then not kept.
constexpr std::uintmax_t kMaxConfigFile = 4u << 20;

// The text of an element, or none where it holds markup or a character
// reference this search does not decode.
std::optional<std::string> element_text(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '<') return std::nullopt;
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kEntities) {
            if (raw.substr(i, entity.size()) == entity) {
                out.push_back(c);
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
    }
    const auto first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of an attribute in an element's opening tag.
std::string attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 ||
            (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r'))
            continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const std::size_t end = tag.find(tag[i], i + 1);
        if (end == std::string_view::npos) return {};
        return std::string(tag.substr(i + 1, end - i - 1));
    }
    return {};
}

// What fontconfig read and looked for as it listed the system's faces: the
// paths of `config` (its configuration files and folders, its font folders
// with their subfolders) and every path an include of those files or the
// main file's name could have named (tried in the order fontconfig tries
// them), present or not. More paths than fontconfig looked at cost only a
// `stat` each; fewer would miss a change. None where a file cannot be
// searched.
std::optional<detail::SystemState> state_of(FcConfig* config, std::vector<detail::SystemFact> facts,
                                            std::int64_t listed_at_ns) {
    const std::optional<std::string> home = fact(facts, "HOME");
    const std::optional<std::string> xdg_config = fact(facts, "XDG_CONFIG_HOME");
    const std::optional<std::string> sysroot = fact(facts, "FONTCONFIG_SYSROOT");
    const std::vector<std::string> files = strings_of(FcConfigGetConfigFiles(config));
    std::vector<std::string> search;
    if (const auto path = fact(facts, "FONTCONFIG_PATH")) {
        for (std::size_t at = 0; at <= path->size();) {
            const std::size_t end = std::min(path->find(':', at), path->size());
            if (end > at) search.push_back(path->substr(at, end - at));
            at = end + 1;
        }
    }
    if (!files.empty()) search.push_back(std::filesystem::path(files.front()).parent_path().native());
    // Where Debian's fontconfig looks when nothing says otherwise.
    search.push_back("/etc/fonts");

    std::set<std::string> paths(files.begin(), files.end());
    for (std::string& dir : strings_of(FcConfigGetFontDirs(config))) paths.insert(std::move(dir));
    bool on_cwd = false;
    const auto names = [&](std::string_view from, std::string_view prefix, std::string text) {
        std::vector<std::string> out;
        if (prefix == "xdg") {
            if (xdg_config && !xdg_config->empty()) {
                text = *xdg_config + "/" + text;
            } else if (home) {
                text = *home + "/.config/" + text;
            } else {
                return out;
            }
        }
        if (!text.empty() && text.front() == '~') {
            if (home) out.push_back(*home + text.substr(1));
        } else if (!text.empty() && text.front() == '/') {
            out.push_back(text);
        } else {
            if (prefix == "cwd") on_cwd = true;
            for (const std::string& dir : search) out.push_back(dir + "/" + text);
            if (!from.empty()) out.push_back(std::filesystem::path(from).parent_path().native() + "/" + text);
        }
        if (sysroot && !sysroot->empty()) {
            const std::size_t n = out.size();
            for (std::size_t i = 0; i < n; ++i) out.push_back(*sysroot + out[i]);
        }
        return out;
    };
    for (std::string& name : names({}, {}, fact(facts, "FONTCONFIG_FILE").value_or("fonts.conf")))
        paths.insert(std::move(name));
    for (const std::string& file : files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        if (std::filesystem::file_size(file, ec) > kMaxConfigFile || ec) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) return std::nullopt;
        static constexpr std::pair<std::string_view, std::string_view> kElements[] = {
            {"<include", "</include>"}, {"<dir", "</dir>"}};
        for (const auto& [open, close] : kElements) {
            for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
                const std::size_t after = at + open.size();
                if (after >= text.size() ||
                    (text[after] != '>' && text[after] != ' ' && text[after] != '\t' && text[after] != '\n' &&
                     text[after] != '\r'))
                    continue;
                const std::size_t tag_end = text.find('>', after);
                if (tag_end == std::string::npos) break;
                const std::string_view tag = std::string_view(text).substr(at, tag_end - at);
                if (tag.back() == '/') continue;
                const std::size_t end = text.find(close, tag_end);
                if (end == std::string::npos) break;
                const std::optional<std::string> body =
                    element_text(std::string_view(text).substr(tag_end + 1, end - tag_end - 1));
                if (!body) return std::nullopt;
                const std::string prefix = attribute(tag, "prefix");
                if (open == "<include") {
                    for (std::string& name : names(file, prefix, *body)) paths.insert(std::move(name));
                } else if (prefix == "cwd" || ((prefix.empty() || prefix == "default") && !body->empty() &&
                                               body->front() != '/' && body->front() != '~')) {
                    // A font folder relative to the current folder: which one
                    // it is changes with it.
                    on_cwd = true;
                }
            }
        }
    }
    detail::SystemState state;
    for (detail::SystemFact& f : facts)
        if (f.name != kCwd || on_cwd) state.facts.push_back(std::move(f));
    state.paths.reserve(paths.size());
    for (const std::string& path : paths) state.paths.emplace_back(path, detail::stamp_path(path));
    state.listed_at_ns = listed_at_ns;
    return state;
}

std::int64_t realtime_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

namespace detail {

std::size_t fontconfig_listings() noexcept { return listings.load(); }

// What a listing depends on besides paths: the variables, the user, the
// library's version and the current folder (which only configurations with
// folders relative to it record).
std::vector<SystemFact> current_facts() {
    std::vector<SystemFact> out;
    for (const char* name : kFontconfigVariables) {
        const char* v = std::getenv(name);
        out.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    out.push_back({"uid", std::to_string(::geteuid())});
    out.push_back({"fontconfig", std::to_string(FcGetVersion())});
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    out.push_back({kCwd, ec ? std::nullopt : std::optional<std::string>(cwd.native())});
    return out;
}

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
    // Reading every face's tables costs far more than the rest of a short
    // conversion, and fontconfig's start (its configuration parsed, its
    // caches read) most of what is left: the infos are kept in the user's
    // cache folder with what the listing was made from.
    const std::optional<std::filesystem::path> cache = detail::font_info_cache_file();
    std::vector<detail::SystemFact> facts = detail::current_facts();
    if (cache) {
        if (auto unchanged = detail::unchanged_system_scan(*cache, facts)) return std::move(*unchanged);
    }
    listings.fetch_add(1);
    const std::int64_t listed_at = realtime_ns();
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::set<std::pair<std::string, int>> seen;
    auto faces = faces_of(FcConfigGetFonts(config, FcSetSystem), seen);
    std::optional<detail::SystemState> state;
    if (cache) state = state_of(config, std::move(facts), listed_at);
    FcConfigDestroy(config);
    if (cache) return detail::scan_with_cache(faces, *cache, nullptr, state ? &*state : nullptr);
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
