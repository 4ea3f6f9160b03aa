#pragma once
// The HTML attribute table: the attributes of the HTML standard's index and
// the WAI-ARIA attributes, each with a description of its value type, its
// name and one line of documentation. The global attributes come first,
// sorted by name; the element-specific ones follow, sorted by name (a name
// may appear several times with different value types).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace morla_assets::html_attributes {

struct HtmlAttribute {
    std::string_view ty;  // the value type, described
    std::string_view name;
    std::string_view docs;
};

// The whole table, and how many of its first entries are global.
std::span<const HtmlAttribute> html_attribute_table() noexcept;
std::size_t html_global_attribute_count() noexcept;

// The entry for `name`: first among the element's own attributes (indices
// into the table, ordered by the names they point at), then among the
// global ones. Both searches are binary; names compare bytewise, a prefix
// ordering first.
const HtmlAttribute* html_attribute_lookup(std::span<const std::uint8_t> element_attrs,
                                           std::string_view name) noexcept;

// The same search over a given table whose first `global_count` entries are
// the global attributes.
const HtmlAttribute* html_attribute_lookup_in(std::span<const HtmlAttribute> table, std::size_t global_count,
                                              std::span<const std::uint8_t> element_attrs,
                                              std::string_view name) noexcept;

}  // namespace morla_assets::html_attributes
