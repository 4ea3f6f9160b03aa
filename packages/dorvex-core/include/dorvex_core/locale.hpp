#pragma once
// Language and region of an operating-system locale name ("es_MX.UTF-8",
// "zh-Hant-TW"), and the paper size that a region uses.
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/page.hpp"

namespace dorvex_core {

// The primary language subtag, lower-cased: two or three ASCII letters.
std::optional<std::string> locale_language(std::string_view locale);
// The region subtag, upper-cased: two ASCII letters or three digits.
std::optional<std::string> locale_region(std::string_view locale);
// Letter in the Letter regions and without a locale or region, else A4.
page::PageSize::Kind region_page_size(std::optional<std::string_view> locale);

}  // namespace dorvex_core
