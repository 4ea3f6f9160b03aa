#pragma once
// TeX field text to RichText: accents and common commands to Unicode, braces
// to case protection, $…$ to math spans, font commands to font spans.
#include <string_view>

#include "platform_csl/entry.hpp"

namespace platform_csl::tex {

enum class Mode {
    full,       // BibLaTeX field text
    math_only,  // YAML text: only $…$ (and \$ for a dollar) mean anything
};

// `raw` must have balanced braces no deeper than the reader's brace limit
// (the BibLaTeX reader checks both before it converts).
RichText to_rich_text(std::string_view raw, Mode mode = Mode::full);

// The text of a TeX fragment with no markup kept (names, keys of dates).
std::string to_plain(std::string_view raw);

}  // namespace platform_csl::tex
