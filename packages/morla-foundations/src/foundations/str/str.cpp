// String operations of the value layer that are too large to inline.
#include "morla_library/foundations/str/str.hpp"

#include <algorithm>
#include <string>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::str {

morla_utils::Result<Str, diag::HintedString> string_repeat(Str s, std::uint64_t count) {
    const std::uint64_t len = s.size();
    // Beyond the size limit it is the same error: a document must not be able
    // to ask for more memory than a string may take.
    if (len != 0 && (count > UINT64_MAX / len || len * count > kMaxBuiltStrBytes)) {
        return morla_utils::err(
            diag::hinted_from_str("cannot repeat this string " + std::to_string(count) + " times"));
    }
    if (count == 0 || len == 0) return Str();
    if (count == 1) return s;
    const std::size_t total = static_cast<std::size_t>(len * count);
    Str out;
    out.reserve(total);
    out.append(s.view());
    // Doubling what is there: a few large copies rather than count small ones.
    while (out.size() < total) out.append(out.view().substr(0, std::min(out.size(), total - out.size())));
    return out;
}

morla_utils::Result<Str, diag::HintedString> str_from_value(Value value) {
    if (value.is(ValueKind::Str)) return std::move(value.as_str());
    return str_from_value_checked(value);
}

morla_utils::Result<Str, diag::HintedString> str_from_value_checked(const Value& value) {
    if (value.is(ValueKind::Str)) return value.as_str();
    if (value.is(ValueKind::Symbol)) return symbol::symbol_get(value.as_symbol());
    return morla_utils::err(cast::expected_found_type(ty::kStrType, value));
}

}  // namespace morla_library::foundations::str
