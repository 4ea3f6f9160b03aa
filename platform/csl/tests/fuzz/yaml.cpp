// Any input ends in a library or in one error whose position lies in the
// input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entry_check.hpp"
#include "platform_csl/yaml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto r = platform_csl::read_yaml(input);
    if (r) {
        entry_check::library(r.value());
        return 0;
    }
    if (r.error().message.empty()) __builtin_trap();
    if (r.error().position && *r.error().position > size) __builtin_trap();
    return 0;
}
