#pragma once
// Small files for the engine's tests: a temporary folder and a tiny PNG.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace dorvex_engine::fixtures {

// A 2 × 3 RGB PNG.
inline constexpr std::string_view kPng{
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x03\x08\x02"
    "\x00\x00\x00\x36\x88\x49\xd6\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x60\x02\x4e"
    "\x03\x00\x3e\xd6\x05\xfb\x58\x82\xcf\x46\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    74};

// A folder in memory where the system has one (for benchmarks that write
// many files), else the temporary folder.
inline std::filesystem::path memory_or_temp_folder() {
    return std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
}

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // Below `base` (benchmarks take one in memory, where the system has it).
    explicit TempDir(const std::filesystem::path& base) {
        std::string tmpl = (base / "dorvex-engine-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::string file(std::string_view name, std::string_view content) const {
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return p.string();
    }
    // A file of `size` bytes that takes no room (a hole).
    std::string sparse(std::string_view name, std::uint64_t size) const {
        const std::string p = file(name, "");
        std::filesystem::resize_file(p, size);
        return p;
    }

private:
    std::filesystem::path path_;
};

}  // namespace dorvex_engine::fixtures
