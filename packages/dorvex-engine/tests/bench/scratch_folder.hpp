#pragma once
// A benchmark's folder of files, in memory where the system has one, made on
// first use and removed as the process ends, so that runs leave nothing
// behind there.
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace dorvex_engine_bench {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        dir_ = base / (name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace dorvex_engine_bench
