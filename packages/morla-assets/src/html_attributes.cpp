// Lookups in the HTML attribute table.
#include "morla_assets/html_attributes.hpp"

#include <algorithm>

namespace morla_assets::html_attributes {

namespace {

// The table's data comes from the attribute index of the HTML standard and
// the WAI-ARIA attribute list; no copy of either is available to generate it
// from yet, so it holds no entries and every lookup finds nothing.
constexpr std::span<const HtmlAttribute> kTable{};
constexpr std::size_t kGlobalCount = 0;

}  // namespace

std::span<const HtmlAttribute> html_attribute_table() noexcept { return kTable; }
std::size_t html_global_attribute_count() noexcept { return kGlobalCount; }

const HtmlAttribute* html_attribute_lookup(std::span<const std::uint8_t> element_attrs,
                                           std::string_view name) noexcept {
    return html_attribute_lookup_in(kTable, kGlobalCount, element_attrs, name);
}

const HtmlAttribute* html_attribute_lookup_in(std::span<const HtmlAttribute> table, std::size_t global_count,
                                              std::span<const std::uint8_t> element_attrs,
                                              std::string_view name) noexcept {
    // string_view compares bytewise, and a prefix orders first.
    auto own = std::lower_bound(element_attrs.begin(), element_attrs.end(), name,
                                [&](std::uint8_t index, std::string_view n) {
                                    return index < table.size() && table[index].name < n;
                                });
    if (own != element_attrs.end() && *own < table.size() && table[*own].name == name) return &table[*own];

    const auto globals = table.first(std::min(global_count, table.size()));
    auto g = std::lower_bound(globals.begin(), globals.end(), name,
                              [](const HtmlAttribute& a, std::string_view n) { return a.name < n; });
    if (g != globals.end() && g->name == name) return &*g;
    return nullptr;
}

}  // namespace morla_assets::html_attributes
