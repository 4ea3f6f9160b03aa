#pragma once
// Fractions: stacked with a bar, skewed with a slash, or inline; and
// binomials.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::math::frac {

using foundations::content::Content;
using foundations::enums::FracStyle;
namespace el = foundations::element;

struct FracElem {
    Content num = Content::empty();
    Content denom = Content::empty();
    std::optional<FracStyle> style;
    // Set by the `/` shorthand: the operand was one group in round
    // parentheses, which the parser took off. No field record: never an
    // argument, never read by name.
    std::optional<bool> num_deparenthesized;
    std::optional<bool> denom_deparenthesized;

    // Style keys of the two internal flags.
    static constexpr std::uint8_t kNumDeparenthesized = 3;
    static constexpr std::uint8_t kDenomDeparenthesized = 4;

    static constexpr el::ElementInfo kInfo{.name = "frac",
                                           .title = "Fraction",
                                           .docs =
                                               "A mathematical fraction.\n\n# Syntax\nThis function also "
                                               "has dedicated syntax: Use a slash to turn neighbouring "
                                               "expressions into a fraction. Multiple atoms can be "
                                               "grouped into a single expression using round grouping "
                                               "parentheses. Such parentheses are removed from the "
                                               "output, but you can nest multiple to force them.",
                                           .source_path = "math/frac",
                                           .type_name = "FracElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&FracElem::num, foundations::args::ContentCast>{"num", "The fraction's numerator."},
        el::Required<&FracElem::denom, foundations::args::ContentCast>{"denom",
                                                                       "The fraction's denominator."},
        el::Settable<&FracElem::style, foundations::args::FracStyleCast, [] { return FracStyle::Vertical; }>{
            "style", "How the fraction should be laid out."},
    };

    // The internal flags take part in both.
    static bool equals(const Content& a, const Content& b);
    void hash_internal(morla_utils::Hasher& h) const;
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// A binomial: the upper index over the lower ones, which are any values
// shown as content and joined by commas.
struct BinomElem {
    Content upper = Content::empty();
    morla_utils::CowVec<Content> lower;

    static constexpr el::ElementInfo kInfo{
        .name = "binom",
        .title = "Binomial",
        .docs =
            "A binomial expression.\n\n```example\n$ binom(n, k) $\n$ binom(n, k_1, k_2, k_3, ..., k_m) "
            "$\n```",
        .source_path = "math/frac",
        .type_name = "BinomElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&BinomElem::upper, foundations::args::ContentCast>{"upper",
                                                                        "The binomial's upper index."},
        el::Required<&BinomElem::lower, foundations::args::DisplayContentCast>{
            "lower", "The binomial's lower index.", true, true},
    };

    // `upper`, then every other positional argument as `lower`, of which
    // there must be one at least ("missing argument: lower").
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// The internal flags: the element's own value, else the chain's, else false.
bool frac_num_deparenthesized(const FracElem& frac, const foundations::styles::StyleChain& chain);
bool frac_denom_deparenthesized(const FracElem& frac, const foundations::styles::StyleChain& chain);

}  // namespace morla_library::math::frac

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<enums::FracStyle> {
    static Value into_value(enums::FracStyle s) { return Value::from_str(enums::enum_name(s)); }
    static void hash(enums::FracStyle s, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(s));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::math::frac::FracElem)
MORLA_DECLARE_ELEMENT(morla_library::math::frac::BinomElem)
