// Track sizes and track lists: their casts, value forms and debug forms.
#include "morla_library/layout/sizing.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::layout {

using foundations::Value;
using foundations::ValueKind;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

// Turns script values into track sizes and track lists, and turns these back into values and debug
// text. A single size goes through sizing_from_value. track_sizings_from_value builds on it, also
// accepting an array of sizes or an integer that counts auto tracks. A list keeps up to kInline
// entries in inline_ and moves wholly to heap_ beyond that, a layout that autos and push_back both
// have to keep. Hashing writes the kind first and then only the payload that belongs to it.
void Sizing::hash(morla_utils::Hasher& h) const {
    h.write_variant(static_cast<std::uint64_t>(kind_));
    if (kind_ == Kind::Rel) rel_.hash_into(h);
    if (kind_ == Kind::Fr) fr_.hash_into(h);
}

TrackSizings TrackSizings::autos(std::size_t n) {
    TrackSizings t;
    // Up to kInline tracks, only the length is set, which relies on the inline slots of a fresh
    // list already being auto.
    if (n > kInline) t.heap_.assign(n, Sizing::auto_());
    t.len_ = n;
    return t;
}

void TrackSizings::push_back(Sizing s) {
    if (len_ < kInline) {
        inline_[len_++] = s;
        return;
    }
    // The push that outgrows the inline slots first copies them over, so heap_ holds the whole
    // list from index 0 and not just the overflow.
    if (len_ == kInline) heap_.assign(inline_.begin(), inline_.end());
    heap_.push_back(s);
    ++len_;
}

bool operator==(const TrackSizings& a, const TrackSizings& b) noexcept {
    if (a.len_ != b.len_) return false;
    for (std::size_t i = 0; i < a.len_; ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

namespace {

// Must name the same kinds that sizing_from_value accepts: a kind left out here would never reach
// that cast from track_sizings_from_value.
bool sizing_admits(const Value& v) noexcept {
    switch (v.kind()) {
        case ValueKind::Auto:
        case ValueKind::Length:
        case ValueKind::Ratio:
        case ValueKind::Relative:
        case ValueKind::Fraction:
            return true;
        default:
            return false;
    }
}

}  // namespace

diag::HintedResult<Sizing> sizing_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Auto:
            return Sizing::auto_();
        case ValueKind::Fraction:
            return Sizing::fr(v.as_fraction());
        case ValueKind::Length:
        case ValueKind::Ratio:
        case ValueKind::Relative: {
            MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
            return Sizing::rel(r);
        }
        default:
            return err(cast::expected_found_error(
                cast::accepted_types_of({&ty::kAutoType, &ty::kRelativeType, &ty::kFractionType}), v));
    }
}

diag::HintedResult<TrackSizings> track_sizings_from_value(Value v) {
    // Testing the kind before moving keeps v intact for the branches below and for the final
    // error, which describes all the accepted inputs.
    if (sizing_admits(v)) {
        MORLA_TRY_ASSIGN(Sizing s, sizing_from_value(std::move(v)));
        TrackSizings t;
        t.push_back(s);
        return t;
    }
    if (v.is(ValueKind::Array)) {
        TrackSizings t;
        for (const Value& item : v.as_array()) {
            // Elements must be single sizes, so a count or a nested array inside the array is an
            // error. The first bad element ends the cast, and an empty array gives an empty list.
            MORLA_TRY_ASSIGN(Sizing s, sizing_from_value(item));
            t.push_back(s);
        }
        return t;
    }
    if (v.is(ValueKind::Int)) {
        MORLA_TRY_ASSIGN(std::int64_t n, cast::nonzero_int_from_value(std::move(v)));
        // The bound is checked before autos allocates anything. A count of 3 gives the same list
        // as an array of three autos.
        if (n > kMaxTrackCount) return err(diag::HintedString("number of tracks must be at most 65536"));
        return TrackSizings::autos(static_cast<std::size_t>(n));
    }
    return err(cast::expected_found_error(foundations::args::TrackSizingsCast::input(), v));
}

Value sizing_to_value(const Sizing& s) {
    switch (s.kind()) {
        case Sizing::Kind::Auto:
            return Value::auto_();
        case Sizing::Kind::Rel:
            return Value::from_rel(s.rel_value());
        case Sizing::Kind::Fr:
            return Value::from_fraction(s.fr_value());
    }
    return Value::auto_();
}

Value track_sizings_to_value(const TrackSizings& t) {
    foundations::Array items;
    items.reserve(t.size());
    // The result is an array even for one track, so a list read from a lone size or a count does
    // not return in its original form.
    for (const Sizing& s : t) items.push_back(sizing_to_value(s));
    return Value::from_array(std::move(items));
}

std::string sizing_debug(const Sizing& s) {
    switch (s.kind()) {
        case Sizing::Kind::Auto:
            return "Auto";
        case Sizing::Kind::Rel:
            return "Rel(" + foundations::repr::rel_repr(s.rel_value()) + ")";
        case Sizing::Kind::Fr:
            return "Fr(" + foundations::repr::value_repr(Value::from_fraction(s.fr_value())).to_string() +
                   ")";
    }
    return {};
}

std::string track_sizings_debug(const TrackSizings& t) {
    std::string out = "TrackSizings([";
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i > 0) out += ", ";
        out += sizing_debug(t[i]);
    }
    out += "])";
    return out;
}

}  // namespace morla_library::layout
