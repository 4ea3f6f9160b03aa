#pragma once
// The two forms of a formula (typeset with a mark, or its TeX shown as
// source) and the math fallback's side: which formulas hold the errors of a
// failed compile, putting them back as source, and the count of formulas
// shown as source in a document's warnings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dorvex_core/warning.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::math {

// #dvx-math-src("tex"[, block: true])
void write_math_source(mrl::Fragment& out, std::string_view tex, bool display);
// #dvx-math([block: true, ][alt: "alt", ]eval("math", mode: "math", scope: dvx-kavrin-scope))
// with its mark; `ordinal` is the formula's number among the typeset ones.
void write_math(mrl::Fragment& out, std::string_view tex, std::string_view math_text, bool display,
                std::optional<std::string_view> alt, std::uint64_t ordinal);

// The indices of the marks whose span holds an error span whole, ascending.
std::vector<std::size_t> formulas_at_fault(const Document& document, std::span<const mrl::Range> errors);
// Puts the chosen formulas back as source and raises the math_fallback
// count by the number reverted; indices out of range and repeats are dropped.
void revert_formulas(Document& document, std::span<const std::size_t> indices);
void revert_all_formulas(Document& document);

// Later renders write this formula as source at once.
void remember_failed_formula(std::string_view tex);

// Sets the first math_fallback warning's count, removes it (count 0) or
// appends one (count above 0, none there).
void take_formula_slot(std::vector<dorvex_core::Warning>& warnings, std::uint64_t count);
// The count of the first math_fallback warning, 0 without one.
std::uint64_t formula_slot_count(const std::vector<dorvex_core::Warning>& warnings);

}  // namespace dorvex_emit::math
