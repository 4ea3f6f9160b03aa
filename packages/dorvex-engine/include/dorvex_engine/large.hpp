#pragma once
// The question asked before large files are converted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_engine/job.hpp"

namespace dorvex_engine::large {

struct LargeQuestion {
    std::uint32_t files = 0;
    std::string size;  // "48 MB"
    std::uint32_t pages = 0;
    std::optional<std::uint32_t> rows;  // one waiting table's rows
    friend bool operator==(const LargeQuestion&, const LargeQuestion&) = default;
};

// Lines of a text; a last line without its line feed counts.
std::uint64_t text_lines(std::string_view text) noexcept;
// The rows a data file's Readable view may take: the larger of its lines
// and its values.
std::uint64_t readable_rows(const source::LoadedSource& s) noexcept;

// The question over the job's held files; none when nothing is held.
std::optional<LargeQuestion> large_question(const Job& job);

}  // namespace dorvex_engine::large
