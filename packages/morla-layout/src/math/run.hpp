#pragma once
// Math runs: fragments side by side on one baseline, the rows of
// multi-line equations aligned at their alignment points, and the frames
// of positioned rows.
#include <optional>
#include <utility>
#include <vector>

#include "math/context.hpp"

namespace morla_layout::math {

using MathRun = std::vector<MathFragment>;

enum class LeftRightAlternator : std::uint8_t { None, Left, Right };

struct AlignmentPoints {
    std::vector<Abs> points;
    Abs width;
};

struct EquationRows {
    std::vector<std::pair<Frame, Point>> rows;
    Size size;

    Frame build_frame(bool take_first_baseline) &&;
};

std::pair<Abs, Abs> row_ascent_descent(const std::vector<MathRun>& cells);
AlignmentPoints alignment_points(const std::vector<Abs>& widths);
Abs run_width(const MathRun& run);

// The cells of a line as one soft frame.
Frame into_line_frame(std::vector<MathRun> cells, const AlignmentPoints* points,
                      LeftRightAlternator alternator, std::optional<std::pair<Abs, Abs>> size = std::nullopt);
inline Frame into_line_frame(MathRun run) {
    std::vector<MathRun> cells;
    cells.push_back(std::move(run));
    return into_line_frame(std::move(cells), nullptr, LeftRightAlternator::Right);
}

SourceResult<std::vector<MathRun>> layout_row_cells(const std::vector<MathItem>& row, MathContext& ctx,
                                                    const StyleChain& styles);
SourceResult<EquationRows> layout_multiline(const std::vector<std::vector<MathItem>>& rows, MathContext& ctx,
                                            const StyleChain& styles);

}  // namespace morla_layout::math
