#pragma once
// The named character references, sorted by name (bytes).
#include <cstddef>
#include <string_view>

namespace dorvex_emit::markdown::html {

struct NamedEntity {
    std::string_view name;  // without '&' and ';'
    std::string_view value;
};

extern const NamedEntity kNamedEntities[];
extern const std::size_t kNamedEntityCount;

}  // namespace dorvex_emit::markdown::html
