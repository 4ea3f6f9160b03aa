// String operations of the value layer that are too large to inline.
#include "morla_library/foundations/str.hpp"

#include <string>

#include "morla_library/diag.hpp"

namespace morla_library::foundations::str {

namespace {
// Strings refuse capacities beyond this many bytes.
constexpr std::uint64_t kMaxStringBytes = std::uint64_t(1) << 48;
}  // namespace

morla_utils::Result<Str, diag::HintedString> string_repeat(Str s, std::uint64_t count) {
    const std::uint64_t len = s.size();
    if (len != 0 && (count > UINT64_MAX / len || len * count > kMaxStringBytes)) {
        return morla_utils::err(
            diag::hinted_from_str("cannot repeat this string " + std::to_string(count) + " times"));
    }
    if (count == 0 || len == 0) return Str();
    if (count == 1) return s;
    Str out;
    out.reserve(static_cast<std::size_t>(len * count));
    for (std::uint64_t i = 0; i < count; ++i) out.append(s.view());
    return out;
}

}  // namespace morla_library::foundations::str
