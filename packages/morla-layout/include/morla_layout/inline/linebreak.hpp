#pragma once
// Where lines may end (break opportunities, with hyphenation), and the two
// breakers: first fit, and the optimiser with its cost model, approximate
// pass and bound.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "morla_layout/inline/line.hpp"

namespace morla_layout::inline_layout {

// Calls `f(offset, breakpoint)` for every opportunity in increasing order;
// the last is always (text length, Mandatory).
void break_opportunities(const Preparation& p, const std::function<void(std::size_t, Breakpoint)>& f);
// The same opportunities as a list, found on the first call.
const std::vector<std::pair<std::size_t, Breakpoint>>& opportunity_list(const Preparation& p);

std::vector<Line> linebreak_simple(Engine& engine, const Preparation& p, Abs width);

struct CostMetrics {
    double min_ratio = 0;
    double min_approx_ratio = 0;
    double approx_hyphen_width = 0;  // raw units
    double hyphen_cost = 135;
    double runt_cost = 100;
};
CostMetrics cost_metrics(const InlineConfig& config);

double adjustment_ratio(const InlineConfig& config, double available, double width, double stretch,
                        double shrink, std::size_t justifiables);

struct LineCost {
    double ratio = 0;
    double cost = 0;
};
LineCost line_cost(const InlineConfig& config, const CostMetrics& metrics, double available,
                   std::optional<Dash> previous_dash, const Line& line, Breakpoint bp,
                   bool starts_at_previous);
LineCost line_cost(const InlineConfig& config, const CostMetrics& metrics, double available,
                   std::optional<Dash> previous_dash, const LineMeasure& line, Breakpoint bp,
                   bool starts_at_previous);

// The sum of the exact costs of the approximate solution's lines: an upper
// bound on the optimum (+inf when that solution has an infeasible line).
double linebreak_optimized_approximate(Engine& engine, const Preparation& p, Abs width,
                                       const CostMetrics& metrics);
std::vector<Line> linebreak_optimized_bounded(Engine& engine, const Preparation& p, Abs width,
                                              const CostMetrics& metrics, double bound);
// The optimum: the approximate pass's bound, then the bounded search; a
// paragraph that surely fits on one line is that line.
std::vector<Line> linebreak_optimized(Engine& engine, const Preparation& p, Abs width,
                                      const CostMetrics& metrics);

}  // namespace morla_layout::inline_layout
