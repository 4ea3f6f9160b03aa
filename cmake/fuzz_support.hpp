#pragma once
// What fuzz targets share: the allocation budget (fuzz_memory_budget.cpp,
// linked into the targets of a package declared with FUZZ_BUDGET, and into
// tests of memory running out) and the input made valid UTF-8.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "morla_utils/utf8.hpp"

namespace fuzz_budget {

// The bytes `new` may hold at any one time: 256 MiB unless the target sets
// another before its first input.
extern std::atomic<std::size_t> g_budget;
// The bytes `new` holds now.
std::size_t held() noexcept;

}  // namespace fuzz_budget

namespace fuzz_support {

// The text with every byte that starts no valid character replaced.
inline std::string valid_text(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        const std::size_t n = morla_utils::utf8::valid_up_to(in);
        out.append(in.substr(0, n));
        if (n == in.size()) break;
        out += '?';
        in.remove_prefix(n + 1);
    }
    return out;
}

}  // namespace fuzz_support
