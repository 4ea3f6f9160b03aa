#pragma once
// The end of a ZIP archive, read before any ZIP library sees it: how many
// entries its end records list, and the central directory's names as
// written (the library shows a NUL in a name as a space).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dorvex_emit::formats::zipread {

// The most entries that any end record near the end of `bytes` lists, with
// its ZIP64 record when it has one; none when there is no end record. Every
// such record counts: the library tries each one it finds there.
std::optional<std::uint64_t> listed_entries(std::span<const std::uint8_t> bytes);

// The names of the first central directory of exactly `count` entries that
// an end record points to and that reads to its end; empty when none does.
std::vector<std::string_view> central_names(std::span<const std::uint8_t> bytes, std::uint64_t count);

}  // namespace dorvex_emit::formats::zipread
