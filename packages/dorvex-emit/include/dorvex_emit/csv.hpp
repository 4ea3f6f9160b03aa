#pragma once
// CSV and TSV files: the sniffed table as one `dvx-csv` call, its arguments
// from the table writer; the empty-file placeholder when there is nothing to
// show.
#include <cstdint>
#include <optional>
#include <string_view>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/merge.hpp"
#include "dorvex_emit/read_error.hpp"
#include "dorvex_text/table.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit {

// Every record is set as wide as the widest, so a long first record over
// many short ones would make width × records cells for the template: past
// these the table is refused.
inline constexpr std::uint64_t MAX_TABLE_COLUMNS = 1'000;
inline constexpr std::uint64_t MAX_TABLE_CELLS = 10'000'000;
// Whether a table of this many columns and records (the header one of them)
// is within both limits.
bool table_fits(std::uint64_t columns, std::uint64_t records) noexcept;

// `name` is the document's name (a file's stem); `mark` is given for a file
// of a merged document. Refuses only a table past the limits above
// (engine.table_too_large).
morla_utils::Result<EmittedBody, ReadError> emit_csv(const dorvex_text::table::SniffedTable& table,
                                                     std::string_view name,
                                                     const dorvex_core::options::ConvertOptions& options,
                                                     const std::optional<FileMark>& mark,
                                                     dorvex_core::i18n::Lang lang);

}  // namespace dorvex_emit
