#pragma once
// Matrices: a grid of math cells between two delimiters, optionally with
// augmentation lines between rows and columns; and the delimiter and
// augmentation values the matrix family shares.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::math::matrix {

using diag::HintedResult;
using foundations::Value;
using foundations::content::Content;
using layout::Rel;
namespace el = foundations::element;

// One delimiter character, or none.
using Delimiter = std::optional<char32_t>;

struct DelimiterPair {
    Delimiter open;
    Delimiter close;
    friend bool operator==(const DelimiterPair&, const DelimiterPair&) = default;
};

// Whether a character may delimit a matrix, vector or cases.
bool is_valid_delimiter(char32_t c) noexcept;
// The closing counterpart of an opening delimiter (and the opening one of a
// closing delimiter); other characters close themselves.
Delimiter matching_closer(Delimiter c) noexcept;

// None, a symbol of one code point or a string of one character that is a
// valid delimiter ("expected a single-codepoint symbol", "invalid
// delimiter: \"c\"").
HintedResult<Delimiter> delimiter_from_value(Value v);
// An array of two delimiters ("expected 2 delimiters, found {}"), or one
// opening delimiter whose closer is derived.
HintedResult<DelimiterPair> delimiter_pair_from_value(Value v);
// (open, close), each a one-character string or none.
Value delimiter_pair_to_value(const DelimiterPair& d);

// Offsets of augmentation lines, in the order given, duplicates kept; one
// offset is kept without allocating.
class AugmentOffsets {
public:
    AugmentOffsets() noexcept = default;
    AugmentOffsets(std::initializer_list<std::int64_t> items);

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::span<const std::int64_t> view() const noexcept {
        return size_ <= 1 ? std::span<const std::int64_t>(&first_, size_)
                          : std::span<const std::int64_t>(rest_);
    }
    std::int64_t operator[](std::size_t i) const noexcept { return view()[i]; }
    void push_back(std::int64_t v);

    friend bool operator==(const AugmentOffsets& a, const AugmentOffsets& b) noexcept;

private:
    std::int64_t first_ = 0;  // the only offset while there is one
    std::size_t size_ = 0;
    std::vector<std::int64_t> rest_;  // all offsets once there are two or more
};

// The lines that augment a matrix; an unset stroke is the layout's default
// (0.05em, square caps).
struct Augment {
    AugmentOffsets hline;
    AugmentOffsets vline;
    std::optional<visualize::Stroke> stroke;
};
bool augment_eq(const Augment& a, const Augment& b);

// An integer (one vertical line there) or a dictionary of `hline`, `vline`
// (each an integer or an array of integers) and `stroke`; other keys are
// ignored. Else the cast error naming int and dictionary.
HintedResult<Augment> augment_from_value(Value v);
// An integer for a lone vertical line without stroke, else {hline, vline,
// stroke}.
Value augment_to_value(const Augment& a);
// The newer value wins, except that an unset stroke comes from the older
// augmentation (and the two strokes fold when both are set). None on
// either side gives the newer value.
std::optional<Augment> augment_fold(std::optional<Augment> inner, const std::optional<Augment>& outer);

struct MatElem {
    std::optional<DelimiterPair> delim;
    std::optional<layout::HAlignment> align;
    std::optional<std::optional<Augment>> augment;
    std::optional<Rel> row_gap;
    std::optional<Rel> column_gap;
    morla_utils::CowVec<morla_utils::CowVec<Content>> rows;

    static constexpr el::ElementInfo kInfo{.name = "mat",
                                           .title = "Matrix",
                                           .docs =
                                               "A matrix.\n\nThe elements of a row should be separated "
                                               "by commas, while the rows themselves should be separated "
                                               "by semicolons.",
                                           .source_path = "math/matrix",
                                           .type_name = "MatElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&MatElem::delim, foundations::args::DelimiterPairCast,
                     [] {
                         return DelimiterPair{U'(', U')'};
                     }>{"delim", "The delimiter to use."},
        el::Settable<&MatElem::align, foundations::args::HAlignmentCast,
                     [] { return layout::HAlignment::Center; }>{
            "align", "The horizontal alignment that each cell should have."},
        el::Settable<&MatElem::augment, foundations::args::OptionalAugmentCast,
                     [] { return std::optional<Augment>(); },
                     [](std::optional<Augment> inner, const std::optional<Augment>& outer) {
                         return augment_fold(std::move(inner), outer);
                     }>{"augment",
                        "Draws augmentation lines in a matrix.\n\n- `none`: No lines are drawn.\n- A single "
                        "number: A vertical augmentation line is drawn after the specified column number. "
                        "Negative numbers start from the end.\n- A dictionary: With a dictionary, multiple "
                        "augmentation lines can be drawn both horizontally and vertically. The key `hline` "
                        "gives the rows after which horizontal lines are drawn, `vline` the columns after "
                        "which vertical lines are drawn, and `stroke` how they are drawn (by default 0.05em "
                        "thick with square caps)."},
        el::External<foundations::args::RelCast>{
            "gap",
            "The gap between rows and columns.\n\nThis is a shorthand to set `row-gap` and "
            "`column-gap` to the same value."},
        el::Settable<&MatElem::row_gap, foundations::args::RelCast,
                     [] { return Rel::from_length(layout::Length::from_em(layout::Em(0.2))); }>{
            "row-gap", "The gap between rows."},
        el::Settable<&MatElem::column_gap, foundations::args::RelCast,
                     [] { return Rel::from_length(layout::Length::from_em(layout::Em(0.5))); }>{
            "column-gap", "The gap between columns."},
        el::Required<&MatElem::rows, foundations::args::ContentArrayCast>{
            "rows", "An array of arrays with the rows of the matrix.", true, true},
    };

    // The named settings (with `gap` standing in for an absent `row-gap`
    // or `column-gap`), then the rows: every positional argument an array
    // (a row each), or none of them (one row of all).
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// A column vector: each child in its own row, between two delimiters.
struct VecElem {
    std::optional<DelimiterPair> delim;
    std::optional<layout::HAlignment> align;
    std::optional<Rel> gap;
    morla_utils::CowVec<Content> children;

    static constexpr el::ElementInfo kInfo{
        .name = "vec",
        .title = "Vector",
        .docs = "A column vector.\n\n```example\n$ vec(a, b, c) dot vec(1, 2, 3) = a + 2b + 3c $\n```",
        .source_path = "math/matrix",
        .type_name = "VecElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&VecElem::delim, foundations::args::DelimiterPairCast,
                     [] {
                         return DelimiterPair{U'(', U')'};
                     }>{"delim", "The delimiter to use."},
        el::Settable<&VecElem::align, foundations::args::HAlignmentCast,
                     [] { return layout::HAlignment::Center; }>{
            "align", "The horizontal alignment that each element should have."},
        el::Settable<&VecElem::gap, foundations::args::RelCast,
                     [] { return Rel::from_length(layout::Length::from_em(layout::Em(0.2))); }>{
            "gap", "The gap between elements."},
        el::Required<&VecElem::children, foundations::args::ContentCast>{
            "children", "The elements of the vector.", true, true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// A case distinction: branches in one left-aligned column with one
// delimiter, on the left or, reversed, on the right.
struct CasesElem {
    std::optional<DelimiterPair> delim;
    std::optional<bool> reverse;
    std::optional<Rel> gap;
    morla_utils::CowVec<Content> children;

    static constexpr el::ElementInfo kInfo{
        .name = "cases",
        .title = "Cases",
        .docs = "A case distinction.\n\n```example\n$ f(x) := cases(1 \"if\" x > 0, 0 \"else\") $\n```",
        .source_path = "math/matrix",
        .type_name = "CasesElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&CasesElem::delim, foundations::args::DelimiterPairCast,
                     [] {
                         return DelimiterPair{U'{', U'}'};
                     }>{"delim", "The delimiter to use."},
        el::Settable<&CasesElem::reverse, foundations::args::BoolCast, [] { return false; }>{
            "reverse", "Whether the direction of cases should be reversed."},
        el::Settable<&CasesElem::gap, foundations::args::RelCast,
                     [] { return Rel::from_length(layout::Length::from_em(layout::Em(0.2))); }>{
            "gap", "The gap between branches."},
        el::Required<&CasesElem::children, foundations::args::ContentCast>{
            "children", "The branches of the case distinction.", true, true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// The augmentation in force: the element's own folded onto the chain's.
std::optional<Augment> mat_augment(const MatElem& mat, const foundations::styles::StyleChain& chain);

}  // namespace morla_library::math::matrix

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<math::matrix::DelimiterPair> {
    static Value into_value(const math::matrix::DelimiterPair& d) {
        return math::matrix::delimiter_pair_to_value(d);
    }
    static void hash(const math::matrix::DelimiterPair& d, morla_utils::Hasher& h) {
        h.write_u32(d.open ? static_cast<std::uint32_t>(*d.open) : 0xFFFFFFFFu);
        h.write_u32(d.close ? static_cast<std::uint32_t>(*d.close) : 0xFFFFFFFFu);
    }
};
template <>
struct FieldValue<math::matrix::Augment> {
    static Value into_value(const math::matrix::Augment& a) { return math::matrix::augment_to_value(a); }
    static bool equals(const math::matrix::Augment& a, const math::matrix::Augment& b) {
        return math::matrix::augment_eq(a, b);
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::math::matrix::MatElem)
MORLA_DECLARE_ELEMENT(morla_library::math::matrix::VecElem)
MORLA_DECLARE_ELEMENT(morla_library::math::matrix::CasesElem)
