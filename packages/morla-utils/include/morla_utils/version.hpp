#pragma once
// The engine's own version, read once from its text.
#include <cstdint>
#include <string_view>

namespace morla_utils::version {

struct EngineVersion {
    std::string_view text;  // static
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

// A copy of the process-wide value.
EngineVersion engine_version() noexcept;

}  // namespace morla_utils::version
