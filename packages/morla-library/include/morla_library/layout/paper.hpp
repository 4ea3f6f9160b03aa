#pragma once
// The named paper sizes of pages: "a4", "us-letter", …, in their fixed
// order, which is also the order in which a cast error lists them.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::layout {

// One paper: its name and its size in millimetres as the table gives it
// (some entries are wider than tall).
struct Paper {
    std::string_view name;
    double width_mm;
    double height_mm;

    Abs width() const noexcept { return Abs::mm(width_mm); }
    Abs height() const noexcept { return Abs::mm(height_mm); }
    friend bool operator==(const Paper&, const Paper&) = default;
};

inline constexpr std::size_t kPaperCount = 107;

// Every paper, in table order.
std::span<const Paper, kPaperCount> papers() noexcept;
// The paper a name spells exactly (case-sensitive, no trimming).
const Paper* paper_by_name(std::string_view name) noexcept;
// True exactly for a string value that names a paper.
bool paper_accepts(const foundations::Value& v) noexcept;
// The paper a string names; anything else is the cast error listing every
// paper name.
diag::HintedResult<Paper> paper_from_value(foundations::Value v);
// One entry per paper in table order: the name with the description "A paper
// that is", width, "×", height, "millimeters in size." on five lines.
foundations::cast::AcceptedTypes paper_names_info();

}  // namespace morla_library::layout
