// Index and slice arithmetic.
#include "morla_library/foundations/collections/index.hpp"

#include <algorithm>
#include <limits>

namespace morla_library::foundations::index {

// Negative indices count from the end: with 5 items, -1 gives 4, while -6 gives -1 after the
// addition and is refused. end_ok also admits the length itself, which is a valid slice boundary
// but no item.
std::optional<std::size_t> resolve_index(std::int64_t index, std::size_t len, bool end_ok) noexcept {
    const auto n = static_cast<std::int64_t>(len);  // no sequence reaches 2^63 items
    std::int64_t i = index;
    if (i < 0 && __builtin_add_overflow(i, n, &i)) return std::nullopt;
    if (i < 0 || i > n || (!end_ok && i == n)) return std::nullopt;
    return static_cast<std::size_t>(i);
}

// Both bounds may be negative, and a missing end means the length. A count is added to the
// resolved start: 5 items, start -2 and count 1 give 3 to 4.
diag::HintedResult<SliceRange> resolve_slice(std::int64_t start, std::optional<std::int64_t> end,
                                             std::optional<std::int64_t> count, std::size_t len,
                                             diag::HintedString (*oob)(std::int64_t index, std::size_t len)) {
    if (end && count)
        return morla_utils::err(diag::hinted_from_str("`end` and `count` are mutually exclusive"));
    auto from = resolve_index(start, len, true);
    if (!from) return morla_utils::err(oob(start, len));
    std::int64_t end_value = static_cast<std::int64_t>(len);
    if (end) {
        end_value = *end;
    } else if (count) {
        // The resolved start plus the count; past the 64-bit range it is out
        // of bounds at the largest index.
        if (__builtin_add_overflow(static_cast<std::int64_t>(*from), *count, &end_value)) {
            return morla_utils::err(oob(std::numeric_limits<std::int64_t>::max(), len));
        }
    }
    auto to = resolve_index(end_value, len, true);
    if (!to) return morla_utils::err(oob(end_value, len));
    // An end before the start gives an empty range instead of an error: start 3 and end 1 become 3
    // to 3.
    return SliceRange{*from, std::max(*from, *to)};
}

}  // namespace morla_library::foundations::index
