#pragma once
// Our BibLaTeX reader: entries, @string, @comment, @preamble, # concatenation,
// braces as case protection, TeX accents and common commands to Unicode,
// $…$ as math, name lists, date/year/month, crossref inheritance, and the
// BibTeX and BibLaTeX entry types mapped to CSL item types.
//
// Text outside entries is ignored, as BibTeX does, so an input without any
// entry reads as an empty library; the caller decides what that means.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_csl/entry.hpp"

namespace platform_csl {

struct BibError {
    enum class Kind : std::uint8_t {
        unexpected_eof,
        unexpected_closing_brace,
        expected_entry_type,
        expected_opening,
        expected_key,
        expected_field_name,
        expected_equals,
        expected_value,
        expected_comma,
        unknown_abbreviation,
        duplicate_field,
        field_type,  // a field whose value does not fit it: `message` says how
        limit,       // a limit of the reader was hit: `message` says which
    };

    std::size_t start = 0;  // byte range in the input
    std::size_t end = 0;
    Kind kind = Kind::unexpected_eof;
    std::string message;  // details; empty for the plain parse errors

    // The kind's name ("unexpected end of file"), or the message when set.
    std::string text() const;
    friend bool operator==(const BibError&, const BibError&) = default;
};

std::string_view bib_error_kind_name(BibError::Kind kind);

// The reader's limits; each, when hit, is a `limit` error naming it.
inline constexpr std::size_t kBibMaxInput = std::size_t(256) << 20;     // bytes
inline constexpr std::size_t kBibMaxBraceDepth = 64;                    // nested braces in a value
inline constexpr std::size_t kBibMaxValue = std::size_t(1) << 20;       // bytes of one expanded value
inline constexpr std::size_t kBibMaxExpansion = std::size_t(64) << 20;  // bytes made by @string use, in all
inline constexpr std::size_t kBibMaxCrossrefChain = 8;                  // parents above an entry
inline constexpr std::size_t kBibMaxErrors = 64;                        // errors kept before giving up

// The entries in the input's order, or the errors (at least one), in the
// input's order.
morla_utils::Result<Library, std::vector<BibError>> read_biblatex(std::string_view text);

}  // namespace platform_csl
