#pragma once
// ISO 8601 dates with the extended forms BibLaTeX allows: YYYY, YYYY-MM,
// YYYY-MM-DD, seasons as months 21–24, a trailing ~ (circa) or ? / %
// (uncertain: kept as circa), ranges A/B with an open end (A/ or A/..),
// negative years.
#include <optional>
#include <string_view>

#include "platform_csl/entry.hpp"

namespace platform_csl::dates {

std::optional<Date> parse_iso(std::string_view text);

// A month as 1–12 (or 01–12) or an English name or its abbreviation
// ("Mar", "Sept.").
std::optional<int> parse_month(std::string_view text);

}  // namespace platform_csl::dates
