// Pattern and text split at the first zero byte; both modes must answer
// without crashing or reading outside either string.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavrin_glob/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t zero = all.find('\0');
    std::string_view pattern = all.substr(0, zero);
    std::string_view text = zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1);
    kavrin_glob::glob_match(pattern, text, false);
    kavrin_glob::glob_match(pattern, text, true);
    return 0;
}
