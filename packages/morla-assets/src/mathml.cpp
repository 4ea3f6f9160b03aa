// The MathML operator dictionary, bracket characters and italic identifiers.
#include "morla_assets/mathml.hpp"

#include <algorithm>
#include <array>

#include "morla_utils/utf8.hpp"

namespace morla_assets::mathml {

namespace {

#include "mathml_tables.inc"

// The table comes from mathml_tables.inc. The search in mathml_operator_category_in needs it
// sorted by start, without overlaps.
constexpr std::span<const OperatorRange> kRanges{kRangeTable};

// The ASCII pairs that stand for one operator, mapped in this order to
// U+0320 onwards.
constexpr std::array<std::string_view, 18> kPairs = {"!!", "!=", "&&", "**", "*=", "++", "+=", "--", "-=",
                                                     "->", "//", "/=", ":=", "<=", "<>", "==", ">=", "||"};
// A pair's code point is this base plus its index in kPairs: "!=" at index 1 is U+0321 and "||" at
// index 17 is U+0331. Reordering kPairs would therefore break both the dictionary keys and the
// U+0331 entry in kBrackets.
constexpr char32_t kPairBase = 0x0320;

// Indexed by category; the fields are left space, right space, properties and form (0 infix, 1
// prefix, 2 postfix). Categories 0 and 1 hold equal records, but 1 counts as found, so the lookup
// does not go on to other forms.
constexpr std::array<OperatorRecord, 15> kCategories = {{
    {5, 5, 0, kFormNone},                               // 0: no entry
    {5, 5, 0, kFormNone},                               // 1
    {5, 5, kStretchy, 0},                               // 2
    {4, 4, 0, 0},                                       // 3
    {3, 3, 0, 0},                                       // 4
    {0, 0, 0, 1},                                       // 5
    {0, 0, 0, 2},                                       // 6
    {0, 0, kStretchy | kSymmetric, 1},                  // 7
    {0, 0, kStretchy | kSymmetric, 2},                  // 8
    {3, 3, kSymmetric | kLargeop, 1},                   // 9
    {0, 0, kStretchy, 2},                               // 10
    {3, 3, kSymmetric | kLargeop | kMovablelimits, 1},  // 11
    {0, 0, 0, 0},                                       // 12
    {3, 0, 0, 1},                                       // 13
    {0, 3, 0, 0},                                       // 14
}};

// Both ends are inclusive.
struct Range32 {
    char32_t first;
    char32_t last;
};

constexpr std::array<Range32, 16> kBrackets = {{
    {0x0028, 0x0029},
    {0x005B, 0x005B},
    {0x005D, 0x005D},
    {0x007B, 0x007D},
    {0x0331, 0x0331},
    {0x2016, 0x2016},
    {0x2018, 0x2019},
    {0x201C, 0x201D},
    {0x2308, 0x230B},
    {0x2329, 0x232A},
    {0x2772, 0x2773},
    {0x27E6, 0x27EF},
    {0x2980, 0x2980},
    {0x2983, 0x2999},
    {0x29D8, 0x29DB},
    {0x29FC, 0x29FD},
}};

// The code points of the text, at most three (more is never an operator).
struct CodePoints {
    std::array<char32_t, 3> cp{};
    std::size_t count = 0;  // 3 means "three or more"
};

CodePoints code_points(std::string_view text) {
    CodePoints out;
    std::size_t i = 0;
    while (i < text.size() && out.count < 3) {
        std::size_t len = 0;
        out.cp[out.count++] = morla_utils::utf8::decode(text, i, len);
        // A reported length of zero still advances one byte, so the loop cannot stall.
        i += len == 0 ? 1 : len;
    }
    if (i < text.size()) out.count = 3;
    return out;
}

std::optional<char32_t> pair_code_point(std::string_view text) {
    for (std::size_t i = 0; i < kPairs.size(); ++i) {
        if (text == kPairs[i]) return kPairBase + static_cast<char32_t>(i);
    }
    return std::nullopt;
}

// The operator's one character, or none when the text is no operator.
// `supplementary` is set for one character beyond the basic plane.
std::optional<char32_t> operator_char(std::string_view text, bool& supplementary) {
    supplementary = false;
    const CodePoints cps = code_points(text);
    std::size_t units = 0;
    // Lengths are counted in UTF-16 units: a character from U+10000 up counts as two. Two units
    // are thus either one such character or two smaller ones.
    for (std::size_t i = 0; i < cps.count; ++i) units += cps.cp[i] >= 0x10000 ? 2 : 1;
    if (cps.count >= 3 || units == 0 || units > 2) return std::nullopt;
    if (units == 1) {
        // Single characters in this block are refused because their keys stand for the ASCII
        // pairs; otherwise a lone U+0321 would be looked up as "!=".
        if (cps.cp[0] >= 0x0320 && cps.cp[0] <= 0x03FF) return std::nullopt;
        return cps.cp[0];
    }
    if (cps.count == 1) {
        supplementary = true;
        return cps.cp[0];
    }
    // A combining long solidus or vertical line overlay is ignored and the base character decides,
    // so "," followed by U+0338 is looked up as ",".
    if (cps.cp[1] == 0x0338 || cps.cp[1] == 0x20D2) return cps.cp[0];
    return pair_code_point(text);
}

}  // namespace

OperatorRecord operator_category_record(std::uint8_t category) noexcept {
    // A category past the end of the table falls back to the default record.
    return category < kCategories.size() ? kCategories[category] : kCategories[0];
}

std::uint8_t mathml_operator_category_in(std::span<const OperatorRange> ranges, std::string_view text,
                                         OperatorForm form) noexcept {
    bool supplementary = false;
    const std::optional<char32_t> c = operator_char(text, supplementary);
    if (!c) return 0;
    // These characters do not fit the key scheme, so they are answered here: two of them stretch
    // as postfix operators, and the others have no entry.
    if (supplementary) return form == OperatorForm::Postfix && (*c == 0x1EEF0 || *c == 0x1EEF1) ? 10 : 0;

    // Dictionary ranges carry categories 2 to 12, so 13, 14 and 1 come from the checks below,
    // ahead of the search.
    if (form == OperatorForm::Prefix) {
        switch (*c) {
            case 0x2145:
            case 0x2146:
            case 0x2202:
            case 0x221A:
            case 0x221B:
            case 0x221C:
                return 13;
            default:
                break;
        }
    }
    if (form == OperatorForm::Infix) {
        if (*c == U',' || *c == U':' || *c == U';') return 14;
        if (*c == U'|' || *c == 0x223C) return 1;
    }

    std::uint32_t moved;
    if (*c <= 0x03FF) {
        moved = *c;
    } else if (*c >= 0x2000 && *c <= 0x2BFF) {
        // U+2000 becomes 0x0400, right after the first block, and U+2BFF becomes 0x0FFF. Moved
        // values stay below 4096, so the keys of different forms never overlap.
        moved = *c - 0x1C00;
    } else {
        return 0;
    }
    const std::uint32_t key = static_cast<std::uint32_t>(form) * 4096 + moved;
    // The last range starting at or before the key.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), key,
                               [](std::uint32_t k, const OperatorRange& r) { return k < r.start; });
    // The key lies before the first range, or there are no ranges; stepping back would leave the
    // span.
    if (it == ranges.begin()) return 0;
    --it;
    // The range found may end before the key. Prefix U+2211 has key 4096 + 0x611 = 5649; a range
    // starting there with run 2 covers up to 5651, so U+2214 at 5652 gets 0.
    return key <= static_cast<std::uint32_t>(it->start) + it->run ? it->category : 0;
}

std::uint8_t mathml_operator_category(std::string_view text, OperatorForm form) noexcept {
    return mathml_operator_category_in(kRanges, text, form);
}

OperatorRecord mathml_operator_lookup(std::string_view text, OperatorForm form, bool explicit_form) noexcept {
    std::uint8_t category = mathml_operator_category(text, form);
    if (category == 0 && !explicit_form) {
        // The first form with an entry wins, and the record then carries that form instead of the
        // requested one: "," asked for as an implicit prefix returns the infix record. If none has
        // an entry, category 0 gives 5/18 em on both sides.
        for (OperatorForm f : {OperatorForm::Infix, OperatorForm::Postfix, OperatorForm::Prefix}) {
            category = mathml_operator_category(text, f);
            if (category != 0) break;
        }
    }
    return operator_category_record(category);
}

bool mathml_operator_in_range_table(std::string_view text) noexcept {
    // Pairs are tried first, since they have two characters and would fail the single-character
    // test below. "||" becomes U+0331, which kBrackets lists; ">=" becomes U+0330, which it does
    // not.
    std::optional<char32_t> c = pair_code_point(text);
    if (!c) {
        const CodePoints cps = code_points(text);
        if (cps.count != 1) return false;
        c = cps.cp[0];
    }
    return std::any_of(kBrackets.begin(), kBrackets.end(),
                       [&](const Range32& r) { return *c >= r.first && *c <= r.last; });
}

bool mathml_is_italic_identifier(std::string_view text) noexcept {
    const CodePoints cps = code_points(text);
    if (cps.count != 1) return false;
    const char32_t c = cps.cp[0];
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
    // U+03A2 is an unassigned gap among the Greek capitals.
    if (c >= 0x0391 && c <= 0x03A9) return c != 0x03A2;
    if (c >= 0x03B1 && c <= 0x03C9) return true;
    switch (c) {
        case 0x0131:
        case 0x0237:
        case 0x03D1:
        case 0x03D5:
        case 0x03D6:
        case 0x03F0:
        case 0x03F1:
        case 0x03F4:
        case 0x03F5:
        case 0x2202:
        case 0x2207:
            return true;
        default:
            return false;
    }
}

bool mathml_is_inline_axis(char32_t c) noexcept {
    if (c == 0x1EEF0 || c == 0x1EEF1) return true;
    // The table holds 16-bit values. Without this guard the cast would cut off high bits, and
    // U+12192 would match as U+2192.
    if (c > 0xFFFF) return false;
    // Binary search needs kInlineAxis in ascending order.
    return std::binary_search(kInlineAxis.begin(), kInlineAxis.end(), static_cast<char16_t>(c));
}

std::span<const OperatorRange> mathml_operator_ranges() noexcept { return kRanges; }

}  // namespace morla_assets::mathml
