#pragma once
// What the data views and the code listing ask of a JSON text: how many
// values it holds, whether it is valid, and the text re-indented.
#include <cstdint>
#include <string>
#include <string_view>

#include "dorvex_text/json/events.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_text::json {

// Objects, arrays and scalars read before the end or the first error.
std::uint64_t count_values(std::string_view text, unsigned max_depth);
// The same count, or the reader's error.
morla_utils::Result<std::uint64_t, JsonError> count_items(std::string_view text, unsigned max_depth);
morla_utils::Result<void, JsonError> validate(std::string_view text, unsigned max_depth);

// Two spaces per level, one member or element per line, keys and scalars as
// written; at most 256 levels, and no more than 64 MiB of output (a TooDeep
// error past it).
morla_utils::Result<std::string, JsonError> pretty_print(std::string_view text);

}  // namespace dorvex_text::json
