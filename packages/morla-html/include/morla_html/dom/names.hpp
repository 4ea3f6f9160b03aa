#pragma once
// The checks of tag and attribute names that a document gives as text, the
// tag table (categories and MathML tags) and the casts built on the checks.
#include <cstdint>
#include <string_view>

#include "morla_html/attrs.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/pico.hpp"

namespace morla_html::dom {

using morla_utils::CompactStr;
using morla_utils::pico::PicoStr;

// A name, or the first problem with it.
morla_utils::Result<PicoStr, CompactStr> check_tag_name(std::string_view text);
morla_utils::Result<PicoStr, CompactStr> check_attr_name(std::string_view text);

}  // namespace morla_html::dom

namespace morla_html {

using morla_utils::pico::PicoStr;

// Categories of the tag table (see scripts/gen_html_tables.py).
inline constexpr std::uint8_t kCategoryBlock = 0;
inline constexpr std::uint8_t kCategoryScript = 21;
inline constexpr std::uint8_t kCategoryMathml = 22;
inline constexpr std::uint8_t kCategoryUnknown = 255;

// The tag's category, 255 for a tag the table does not know.
std::uint8_t tag_category(PicoStr tag);
std::uint8_t tag_category_of(std::string_view tag);

// A tag from a string or symbol value, checked.
morla_library::diag::HintedResult<PicoStr> tag_from_value(morla_library::foundations::Value value);
// An attribute list from a dictionary of strings, names checked, in order.
morla_library::diag::HintedResult<HtmlAttrs> attrs_from_value(morla_library::foundations::Value value);

}  // namespace morla_html
