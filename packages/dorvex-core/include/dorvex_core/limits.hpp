#pragma once
// Page-count estimates shown before a large input is converted.
#include <cstdint>

#include "dorvex_core/options.hpp"

namespace dorvex_core::limits {

// Pages for `chars` characters of body text (of monospaced text when
// `monospace`); 100 or more rounded to two significant digits.
std::uint64_t estimate_text_pages(std::uint64_t chars, const options::ConvertOptions& options,
                                  bool monospace);
// The same count before it is rounded to two significant digits.
std::uint64_t text_pages_unrounded(std::uint64_t chars, const options::ConvertOptions& options,
                                   bool monospace);
// Pages for `lines` table or listing lines (1.6 body sizes each; 1.9 tall).
std::uint64_t estimate_line_pages(std::uint64_t lines, const options::ConvertOptions& options);
std::uint64_t estimate_line_pages_tall(std::uint64_t lines, const options::ConvertOptions& options);

}  // namespace dorvex_core::limits
