#pragma once
// Names of the entries of an archive, asked about without regard to letter
// case (an EPUB's META-INF/rights.xml may be stored as Rights.XML).
#include <span>
#include <string>
#include <string_view>

namespace dorvex_core::archive_names {

// Whether one of `entries` equals `name` once both are lower-cased with the
// full Unicode mapping; false for an archive without entries.
bool has_entry_ignoring_case(std::span<const std::string> entries, std::string_view name);

}  // namespace dorvex_core::archive_names
