#pragma once
// The words elements print of their own ("Figure", "Contents", ...) in the
// language of the text: built-in translation files, one per language tag,
// with fallbacks to the language without its region and then to English.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_library/text/lang.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::text {

// A parsed file: its keys and values, borrowed from the built-in text.
using TranslationBundle = std::span<const std::pair<std::string_view, std::string_view>>;

// The file of the tag of the language and region; empty when there is none.
// Each file is parsed once per process.
morla_utils::Result<TranslationBundle, std::string_view> translation_bundle(
    lang::Lang lang, std::optional<lang::Region> region);
// The word for one of the eleven keys (figure, table, equation,
// bibliography, heading, outline, raw, page, footnote, email, telephone);
// static text.
std::string_view localized_term(lang::Lang lang, std::optional<lang::Region> region, std::string_view key);
// An element's local name: the term for the language and region as an
// element record hands them over; a code no language setting holds reads as
// English, a region that is not two letters as none.
morla_utils::CompactStr local_name_term(std::string_view lang, std::string_view region, std::string_view key);

// Parses the text of one file: lines of "key = value", comments beginning
// with "#".
morla_utils::Result<std::vector<std::pair<std::string_view, std::string_view>>, std::string_view>
parse_translation_file(std::string_view text);

}  // namespace morla_library::text
