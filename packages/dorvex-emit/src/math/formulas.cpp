// Formula writers and the fallback's edits on a finished document.
#include "dorvex_emit/math/formulas.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "dorvex_emit/math/guard.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit::math {

namespace {

// Used both for formulas written as source from the start and for the fallback kept in a mark, so
// a reverted formula reads exactly like one that was never converted.
void append_math_source(std::string& out, std::string_view tex, bool display) {
    out += "#dvx-math-src(";
    mrl::append_str_literal(out, tex);
    if (display) out += ", block: true";
    out += ')';
}

// Moves an offset by a signed distance and stops at 0 and at the largest value instead of wrapping
// round.
std::uint64_t shifted(std::uint64_t v, std::int64_t d) {
    if (d < 0) {
        // Adding one before the negation keeps the smallest int64 from overflowing: -5 becomes 4,
        // then 5.
        const auto down = static_cast<std::uint64_t>(-(d + 1)) + 1;
        return v < down ? 0 : v - down;
    }
    const auto up = static_cast<std::uint64_t>(d);
    return v > std::numeric_limits<std::uint64_t>::max() - up ? std::numeric_limits<std::uint64_t>::max()
                                                              : v + up;
}

}  // namespace

void write_math_source(mrl::Fragment& out, std::string_view tex, bool display) {
    append_math_source(out.text, tex, display);
}

// Appends the call and records a mark for it. The mark holds the finished fallback text, so
// revert_formulas can swap the formula out later without converting anything again.
void write_math(mrl::Fragment& out, std::string_view tex, std::string_view math_text, bool display,
                std::optional<std::string_view> alt, std::uint64_t ordinal) {
    mrl::Mark mark;
    mark.tex = std::string(tex);
    append_math_source(mark.fallback, tex, display);
    // Taken before the first append, so that the span covers the whole call from "#" to the last
    // parenthesis, its end exclusive.
    const std::uint64_t s = out.text.size();
    out.text += "#dvx-math(";
    if (display) out.text += "block: true, ";
    if (alt) {
        out.text += "alt: ";
        mrl::append_str_literal(out.text, *alt);
        out.text += ", ";
    }
    out.text += "eval(";
    mrl::append_str_literal(out.text, math_text);
    out.text += ", mode: \"math\", scope: dvx-kavrin-scope))";
    mark.span = {s, out.text.size()};
    mark.plain = {ordinal, ordinal};
    out.marks.push_back(std::move(mark));
}

std::vector<std::size_t> formulas_at_fault(const Document& document, std::span<const mrl::Range> errors) {
    std::vector<std::size_t> at_fault;
    for (std::size_t i = 0; i < document.marks.size(); ++i) {
        const mrl::Range& span = document.marks[i].span;
        for (const mrl::Range& e : errors) {
            // The error must lie wholly inside the formula. For a span of 10 to 30, an error at 12
            // to 30 counts and one at 28 to 31 does not. The break lists each formula once,
            // however many errors it has.
            if (span.start <= e.start && e.end <= span.end) {
                at_fault.push_back(i);
                break;
            }
        }
    }
    return at_fault;
}

void revert_formulas(Document& document, std::span<const std::size_t> indices) {
    std::vector<std::size_t> chosen;
    // Indices out of range are dropped, then duplicates: with five marks, 3, 1, 3 and 99 leave 1
    // and 3. A repeated index would otherwise revert a second, unrelated mark, since each one is
    // erased.
    for (std::size_t i : indices)
        if (i < document.marks.size()) chosen.push_back(i);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    // From the end, so the spans still to revert stay valid.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const std::size_t i = *it;
        // Moved out before the erase, because the span and the fallback are still needed for the
        // replacement.
        mrl::Mark mark = std::move(document.marks[i]);
        document.marks.erase(document.marks.begin() + static_cast<std::ptrdiff_t>(i));
        const std::uint64_t len = mark.span.end - mark.span.start;
        document.text.replace(mark.span.start, len, mark.fallback);
        const std::int64_t d =
            static_cast<std::int64_t>(mark.fallback.size()) - static_cast<std::int64_t>(len);
        // After the erase, `i` is the mark that followed. If 30 bytes become 22, `d` is -8 and a
        // later span of 100 to 120 moves to 92 to 112. Earlier marks stay, which relies on the
        // marks being in text order.
        for (std::size_t j = i; j < document.marks.size(); ++j) {
            document.marks[j].span.start = shifted(document.marks[j].span.start, d);
            document.marks[j].span.end = shifted(document.marks[j].span.end, d);
        }
    }
    // take_formula_slot sets the count rather than adding to it, so the earlier count is read
    // first.
    take_formula_slot(document.warnings, formula_slot_count(document.warnings) + chosen.size());
}

void revert_all_formulas(Document& document) {
    std::vector<std::size_t> all(document.marks.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    revert_formulas(document, all);
}

// Replaces the verdict cached for this TeX, even an accepted one, so the next math_guard_cached
// call for it returns the failure while the entry stays in the cache.
void remember_failed_formula(std::string_view tex) {
    cache_math_verdict(
        tex, morla_utils::make_arc<const MathVerdict>(MathVerdict::Kind::TypesetFailed, std::string()));
}

// Keeps a single fallback warning: it is updated if present, added if missing, and removed when
// the count is 0.
void take_formula_slot(std::vector<dorvex_core::Warning>& warnings, std::uint64_t count) {
    for (auto it = warnings.begin(); it != warnings.end(); ++it) {
        if (auto* m = std::get_if<dorvex_core::Warning::MathFallback>(&it->value)) {
            if (count > 0)
                m->count = count;
            else
                warnings.erase(it);
            return;
        }
    }
    if (count > 0) warnings.push_back(dorvex_core::Warning::MathFallback{count});
}

std::uint64_t formula_slot_count(const std::vector<dorvex_core::Warning>& warnings) {
    for (const dorvex_core::Warning& w : warnings)
        if (const auto* m = std::get_if<dorvex_core::Warning::MathFallback>(&w.value)) return m->count;
    return 0;
}

}  // namespace dorvex_emit::math
