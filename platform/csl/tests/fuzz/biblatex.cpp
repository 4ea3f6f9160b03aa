// Any input ends in a library or in errors whose ranges lie in the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entry_check.hpp"
#include "platform_csl/biblatex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto r = platform_csl::read_biblatex(input);
    if (r) {
        entry_check::library(r.value());
        return 0;
    }
    if (r.error().empty() || r.error().size() > platform_csl::kBibMaxErrors + 1) __builtin_trap();
    for (const auto& e : r.error()) {
        if (e.start > e.end || e.end > size || e.text().empty()) __builtin_trap();
    }
    return 0;
}
