// The fraction element and its internal flags; the binomial.
#include "morla_library/math/frac.hpp"

#include <vector>

// Defines the fraction and binomial elements and answers whether a fraction's numerator or
// denominator counts as deparenthesized. Those two flags are optional: an unset one is looked up
// in the style chain and then taken as false. Equality and hashing look at the raw flags, not at
// the resolved answers.
MORLA_DEFINE_ELEMENT(morla_library::math::frac::FracElem)
MORLA_DEFINE_ELEMENT(morla_library::math::frac::BinomElem)

namespace morla_library::math::frac {

namespace fnd = foundations;

namespace {

bool flag(const std::optional<bool>& own, const fnd::styles::StyleChain& chain, std::uint8_t field) {
    // A value on the element wins even when it is false, so a true in the styles cannot override
    // it.
    if (own) return *own;
    const bool* v = fnd::styles::style_chain_get<bool>(chain, fnd::content::element_of<FracElem>(), field);
    return v && *v;
}

}  // namespace

bool FracElem::equals(const Content& a, const Content& b) {
    for (const fnd::content::FieldRecord& f : a.elem().fields) {
        if (!f.equals(a, b)) return false;
    }
    const FracElem& x = a.as<FracElem>();
    const FracElem& y = b.as<FracElem>();
    return x.num_deparenthesized == y.num_deparenthesized &&
           x.denom_deparenthesized == y.denom_deparenthesized;
}

void FracElem::hash_internal(morla_utils::Hasher& h) const {
    for (const std::optional<bool>& f : {num_deparenthesized, denom_deparenthesized}) {
        // Unset, false and true hash as 2, 0 and 1, matching equals, which also tells unset from
        // false.
        h.write_u8(f ? static_cast<std::uint8_t>(*f) : 2);
    }
}

diag::SourceResult<Content> BinomElem::construct(engine::Engine&, fnd::args::Args& args) {
    BinomElem e;
    MORLA_TRY_ASSIGN(e.upper, fnd::args::expect_positional<fnd::args::ContentCast>(args, "upper"));
    // Runs after `upper` is taken, so it collects what is left: arguments n, a, b give upper n and
    // lower [a, b].
    MORLA_TRY_ASSIGN(std::vector<Content> lower,
                     fnd::args::take_all_positional<fnd::args::DisplayContentCast>(args));
    // Taking all positionals succeeds with none left, so the missing argument has to be reported
    // here.
    if (lower.empty()) return morla_utils::err(fnd::args::detail::missing_argument_list(args, "lower"));
    e.lower.reserve(lower.size());
    for (Content& c : lower) e.lower.push_back(std::move(c));
    return fnd::content::content_new(std::move(e));
}

bool frac_num_deparenthesized(const FracElem& frac, const fnd::styles::StyleChain& chain) {
    return flag(frac.num_deparenthesized, chain, FracElem::kNumDeparenthesized);
}

bool frac_denom_deparenthesized(const FracElem& frac, const fnd::styles::StyleChain& chain) {
    return flag(frac.denom_deparenthesized, chain, FracElem::kDenomDeparenthesized);
}

}  // namespace morla_library::math::frac
