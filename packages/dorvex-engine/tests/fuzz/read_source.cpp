// Any file name and content: a source or a refusal, never a crash; what is
// read as text is valid UTF-8 and keeps the file's bytes. The first line is
// the file's name, the rest its content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "dorvex_engine/source.hpp"
#include "morla_utils/utf8.hpp"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dorvex-read-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    std::string name(input.substr(0, std::min<std::size_t>(nl, 64)));
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    const std::string_view content = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    const std::filesystem::path path = folder() / name;
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    const auto read = dorvex_engine::source::read_source(path.string());
    std::filesystem::remove(path);
    if (read.is_err()) {
        (void)read.error().fmt();
        return 0;
    }
    const dorvex_engine::source::LoadedSource& s = *read.value();
    if (s.decoded) {
        if (s.file_bytes().size() != content.size()) std::abort();
        if (!morla_utils::utf8::is_valid(s.text)) std::abort();
    }
    return 0;
}
