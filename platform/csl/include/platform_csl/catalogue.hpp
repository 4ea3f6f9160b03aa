#pragma once
// The built-in CSL styles and locales, embedded in the program at build time
// (styles/catalogue.tsv lists the rows and their files).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform_csl {

inline constexpr std::size_t kBuiltinStyleCount = 80;

// One catalogue row: its display title and its names, the full identifier
// first, then the aliases.
struct BuiltinStyleRow {
    std::string_view title;
    std::span<const std::string_view> names;
};

// The 80 rows in catalogue order.
std::span<const BuiltinStyleRow> builtin_styles();

// The row that has `name` among its names (exact, case-sensitive).
std::optional<std::size_t> builtin_style_by_name(std::string_view name);

// The CSL text of a row; an index out of range is an internal fault.
std::string builtin_style_source(std::size_t index);

// The codes of the embedded locales ("en-US", "de-AT", ...), sorted.
std::span<const std::string_view> builtin_locale_codes();

// The locale file of a code, matched exactly; none for a code not embedded.
std::optional<std::string> builtin_locale_source(std::string_view code);

}  // namespace platform_csl
