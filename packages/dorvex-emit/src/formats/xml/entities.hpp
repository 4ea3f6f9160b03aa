#pragma once
// The measuring of entity expansion behind `xml_entities`.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvex_emit::formats::xml::entities {

// Name to literal value; the first declaration of a name wins.
using EntityTable = std::unordered_map<std::string_view, std::string_view>;
// Name to expanded length in bytes, shared by the measurements of one check.
using LengthMemo = std::unordered_map<std::string_view, std::uint64_t>;

// The expanded length of entity `name`; none past the length or nesting
// bound, on a cycle, or for a name the table doesn't hold. `stack` holds
// the names being measured around this one.
std::optional<std::uint64_t> expanded_len(std::string_view name, const EntityTable& table, LengthMemo& memo,
                                          std::vector<std::string_view>& stack);

}  // namespace dorvex_emit::formats::xml::entities
