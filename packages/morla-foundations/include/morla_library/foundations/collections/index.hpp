#pragma once
// Index and slice arithmetic shared by arrays, bytes and argument lists: a
// negative index counts from the end; every step is overflow-checked.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations::index {

// The position `index` stands for in a sequence of `len` items, if it lies
// in 0..len (0..=len when `end_ok`).
std::optional<std::size_t> resolve_index(std::int64_t index, std::size_t len, bool end_ok) noexcept;

struct SliceRange {
    std::size_t from;
    std::size_t to;  // from <= to
};

// The range of `slice(start, end, count)`: `end` and `count` are mutually
// exclusive; `oob` makes the out-of-bounds message for an index as passed.
diag::HintedResult<SliceRange> resolve_slice(std::int64_t start, std::optional<std::int64_t> end,
                                             std::optional<std::int64_t> count, std::size_t len,
                                             diag::HintedString (*oob)(std::int64_t index, std::size_t len));

}  // namespace morla_library::foundations::index
