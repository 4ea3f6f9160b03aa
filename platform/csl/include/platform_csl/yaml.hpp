#pragma once
// The YAML bibliography reader: a map from citation key to entry (the schema
// is in platform/csl/README.md). Built on yaml-cpp's event interface, with
// limits on input size, nesting depth and node count.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "morla_utils/result.hpp"
#include "platform_csl/entry.hpp"

namespace platform_csl {

struct YamlError {
    std::string message;
    std::optional<std::size_t> position;  // byte offset in the input, when known
    friend bool operator==(const YamlError&, const YamlError&) = default;
};

inline constexpr std::size_t kYamlMaxInput = std::size_t(64) << 20;  // bytes
inline constexpr std::size_t kYamlMaxDepth = 32;                     // nested collections
inline constexpr std::size_t kYamlMaxNodes = std::size_t(1) << 20;   // scalars and collections

// The entries in the input's order. An empty input (or a null document)
// is an empty library.
morla_utils::Result<Library, YamlError> read_yaml(std::string_view text);

}  // namespace platform_csl
