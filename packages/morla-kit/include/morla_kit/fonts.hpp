#pragma once
// Fonts for a world: the built-in set embedded in the program, the faces
// installed on the system, lazy slots that load a system face on first use,
// and the font sets (a book and its slots) that a world serves.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/provider.hpp"
#include "morla_utils/arc.hpp"

namespace morla_kit::fonts {

using morla_library::text::font::FontBook;
using morla_library::text::font::FontData;
using morla_library::text::font::FontInfo;

// One file of the built-in set: a label and the program's own read-only
// copy of its bytes.
struct EmbeddedFont {
    std::string_view file_name;
    std::span<const std::uint8_t> data;
};
std::span<const EmbeddedFont> embedded_fonts() noexcept;

// Makes the built-in fonts known to fontconfig for this process, so that
// what draws through it (SVG text) finds them: each file is copied into
// `cache_dir` (written anew only when its size differs, through a temporary
// name) and added as an application font. Files already added are not added
// again. Returns how many files fontconfig took; a file that cannot be
// written or added is left out.
std::size_t register_embedded_fonts_with_fontconfig(const std::filesystem::path& cache_dir);

// One usable face found on the system. The path is kept as text: a set
// files hundreds and loads few, and a filesystem path splits itself into
// components as it is made.
struct ScanEntry {
    std::string path;
    std::uint32_t index = 0;
    FontInfo info;
};

// The faces of the system's font folders, in the font database's order.
// Never fails: unreadable folders, files and faces are left out.
std::vector<ScanEntry> scan_system_fonts();
// The same over the given folders (searched with their subfolders) instead
// of the system's.
std::vector<ScanEntry> scan_font_folders(const std::vector<std::filesystem::path>& folders);

// Reads the whole file and loads its face; nothing when the file cannot be
// read or the face cannot be parsed or has no info.
std::optional<FontData> load_font(const std::filesystem::path& path, std::uint32_t index);

// A font index's source: filled from the start, or filled on the first
// request by parsing bytes of the program (a built-in face, its info known)
// or by loading its file, at most once; concurrent first requests wait for
// the one load.
class FontSlot {
public:
    explicit FontSlot(FontData loaded);
    FontSlot(std::string path, std::uint32_t index);
    // `bytes` are of the program (shared by the faces of a file, so that
    // their hash is computed once); `info` is the face's own.
    FontSlot(morla_library::foundations::bytes::Bytes bytes, std::uint32_t index, FontInfo info);
    FontSlot(const FontSlot&) = delete;
    FontSlot& operator=(const FontSlot&) = delete;

    const std::optional<FontData>& get() const;

private:
    std::string path_;
    std::uint32_t index_ = 0;
    std::optional<morla_library::foundations::bytes::Bytes> static_bytes_;
    mutable std::optional<FontInfo> static_info_;  // moved into the face once loaded
    mutable std::once_flag once_;
    mutable std::optional<FontData> value_;
    // Set once `value_` is final: every shaped run asks for its face, and
    // the once flag's own check costs several times this one.
    mutable std::atomic<bool> ready_{false};
};

// A book and one slot per book entry, in the same order: the built-in faces
// first, then (for the full set) the system's.
class FontSet final : public morla_utils::RefCounted, public morla_library::text::font::FontProvider {
public:
    FontSet() = default;
    const FontBook& book() const noexcept override { return book_; }
    std::size_t size() const noexcept { return slots_.size(); }
    // The face of a font index, loaded on its first request.
    std::optional<FontData> font(std::size_t index) const override;

    void push_loaded(FontData data);
    // A face of bytes that live as long as the program, parsed on its first
    // request; `info` must be what FontData::make reads from them.
    void push_static(morla_library::foundations::bytes::Bytes bytes, std::uint32_t index, FontInfo info);
    void push_lazy(ScanEntry entry);
    // See FontBook::answer_for.
    void answer_for(std::size_t index, std::string_view family);

private:
    FontBook book_;
    std::vector<std::unique_ptr<FontSlot>> slots_;
};

// Builds a set: every face of every built-in file (its info read at build
// time, the face parsed on first use; the stand-ins among them answering for
// the families they stand in for), then with `system` the faces of the
// system scan.
morla_utils::Arc<FontSet> load_embedded_fonts();
morla_utils::Arc<FontSet> load_fonts();

// The process-wide sets, each built on first use.
const morla_utils::Arc<FontSet>& embedded_font_set();
const morla_utils::Arc<FontSet>& full_font_set();
// Starts building the full set on a thread of its own, unless that has begun
// already, so that a conversion can evaluate its source meanwhile. The
// future is ready once the build has ended; full_font_set() then answers at
// once (or, where the build failed, tries again).
std::shared_future<void> full_font_set_async();

// The full set as a world serves it while its build (`building`, from
// full_font_set_async) may still run. The book and the faces wait for the
// build; whether a family is known is answered at once where the built-in
// faces know it (the full set begins with them, so its answer is the
// same), and only otherwise after the build.
class PendingFullSet final : public morla_library::text::font::FontProvider {
public:
    explicit PendingFullSet(std::shared_future<void> building) : building_(std::move(building)) {}
    const FontBook& book() const noexcept override;
    std::optional<FontData> font(std::size_t index) const override;
    bool knows_family(std::string_view family) const override;
    // The built set, once the build has ended; null when it failed (out of
    // memory twice).
    const FontSet* set() const noexcept;

private:
    std::shared_future<void> building_;
};

}  // namespace morla_kit::fonts
