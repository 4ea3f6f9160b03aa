/*
 * Splits the fixed version text into its numbers on first use and hands out copies of that one
 * result afterwards.
 */
#include "morla_utils/version.hpp"

#include <charconv>

namespace morla_utils::version {

namespace {

constexpr std::string_view kEngineVersion = "0.15.1";

// Reads the next dot-separated number; the text is fixed, so it is well formed.
uint32_t next_component(std::string_view& rest) noexcept {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    (void)ec;
    // Dropping the digits and then the dot leaves `15.1` after the first call on `0.15.1`, so the
    // calls must run in the order major, minor, patch.
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    if (!rest.empty() && rest[0] == '.') rest.remove_prefix(1);
    return value;
}

EngineVersion parse() noexcept {
    std::string_view rest = kEngineVersion;
    EngineVersion v;
    v.text = kEngineVersion;
    v.major = next_component(rest);
    v.minor = next_component(rest);
    v.patch = next_component(rest);
    return v;
}

}  // namespace

EngineVersion engine_version() noexcept {
    static const EngineVersion version = parse();
    return version;
}

}  // namespace morla_utils::version
