#pragma once
// The generated tag table: every known tag with its category, sorted by
// bytes (scripts/gen_html_tables.py).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morla_html::dom::detail {

struct TagRow {
    std::string_view name;
    std::uint8_t category;
};

extern const TagRow kTagRows[];
extern const std::size_t kTagRowCount;

}  // namespace morla_html::dom::detail
