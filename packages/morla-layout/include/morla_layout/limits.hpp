#pragma once
// Limits that stop runaway layout with a clear error.
#include <cstddef>
#include <string>

namespace morla_layout {

// Pages of one document; a block of huge height would spill without end.
inline constexpr std::size_t kMaxPages = 10000;

inline std::string too_many_pages_message() {
    return "the document has more than " + std::to_string(kMaxPages) + " pages";
}

}  // namespace morla_layout
