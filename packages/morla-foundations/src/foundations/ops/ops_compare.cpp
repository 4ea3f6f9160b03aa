// The one equality and the one ordering of values, and the comparison
// operators built on them.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundations/value/shared_walk.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "ops_internal.hpp"

namespace morla_library::foundations {

namespace {

// A length equals a relative value only when the ratio part is zero and the whole length part
// matches: 2pt equals 0% + 2pt, but not 10% + 2pt.
bool length_eq_rel(const layout::Length& l, const layout::Rel& r) noexcept {
    return r.rel.is_zero() && r.abs == l;
}
// The counterpart for ratios: the length part has to be zero, so 50% equals 50% + 0pt and nothing
// longer.
bool ratio_eq_rel(layout::Ratio q, const layout::Rel& r) noexcept { return r.abs.is_zero() && r.rel == q; }

}  // namespace

// Equality has no error path: a pair of kinds without a rule is simply unequal, where compare
// would return an error for it.
bool values_equal(const Value& a, const Value& b) {
    const NestingGuard guard;
    const ValueKind ak = a.kind();
    const ValueKind bk = b.kind();
    // Every path through this block returns, so the switch below may read both operands with the
    // accessor of one kind.
    if (ak != bk) {
        // The few mixed pairs that can be equal.
        switch (ak) {
            case ValueKind::Int:
                // The integer is converted to double, so beyond 2^53 neighbouring integers can
                // equal the same float: 9007199254740993 converts to 9007199254740992.0. compare
                // converts the same way, which keeps both answers in step.
                if (bk == ValueKind::Float) return static_cast<double>(a.as_int()) == b.as_float();
                if (bk == ValueKind::Decimal) return Decimal::from_i64(a.as_int()) == b.as_decimal();
                return false;
            case ValueKind::Float:
                // An integer is the only other kind a float can equal. A float and a decimal are
                // unequal whatever their numbers, and compare rejects that pair as well.
                return bk == ValueKind::Int && a.as_float() == static_cast<double>(b.as_int());
            case ValueKind::Decimal:
                return bk == ValueKind::Int && a.as_decimal() == Decimal::from_i64(b.as_int());
            case ValueKind::Length:
                return bk == ValueKind::Relative && length_eq_rel(a.as_length(), b.as_rel());
            case ValueKind::Ratio:
                return bk == ValueKind::Relative && ratio_eq_rel(a.as_ratio(), b.as_rel());
            // Repeats the Length and Ratio cases with the operands swapped, so that equality does
            // not depend on which side the relative value is on.
            case ValueKind::Relative:
                if (bk == ValueKind::Length) return length_eq_rel(b.as_length(), a.as_rel());
                if (bk == ValueKind::Ratio) return ratio_eq_rel(b.as_ratio(), a.as_rel());
                return false;
            default:
                return false;
        }
    }
    switch (ak) {
        case ValueKind::None:
        case ValueKind::Auto:
            return true;
        case ValueKind::Bool:
            return a.as_bool() == b.as_bool();
        case ValueKind::Int:
            return a.as_int() == b.as_int();
        case ValueKind::Float:
            // Plain floating-point equality: NaN is unequal to itself, and 0.0 equals -0.0.
            return a.as_float() == b.as_float();
        case ValueKind::Length:
            return a.as_length() == b.as_length();
        case ValueKind::Angle:
            return a.as_angle() == b.as_angle();
        case ValueKind::Ratio:
            return a.as_ratio() == b.as_ratio();
        case ValueKind::Relative:
            return a.as_rel() == b.as_rel();
        case ValueKind::Fraction:
            return a.as_fraction() == b.as_fraction();
        case ValueKind::Color:
            return visualize::color_eq(a.as_color(), b.as_color());
        // Never equal, not even to themselves.
        case ValueKind::Gradient:
        case ValueKind::Tiling:
        case ValueKind::Styles:
            return false;
        case ValueKind::Symbol:
            return symbol::symbol_eq(a.as_symbol(), b.as_symbol());
        case ValueKind::Version:
            return version::version_eq(a.as_version(), b.as_version());
        case ValueKind::Str: {
            const Str& x = a.as_str();
            const Str& y = b.as_str();
            // The cheap tests come first: differing sizes settle it without reading a byte, and so
            // does a match in ptr_eq.
            if (x.size() != y.size()) return false;
            if (x.ptr_eq(y)) return true;
            if (x.size() < shared_walk::kLongLeafBytes) return x.view() == y.view();
            // Long strings go through the shared walk, which gets both buffer addresses, a way to
            // wrap a string as a Value, and the byte comparison as a callback to run if it needs
            // it.
            return shared_walk::equal_once(
                x, y, x.data(), y.data(), [](const Str& s) { return Value::from_str(s); },
                [&] { return x.view() == y.view(); });
        }
        case ValueKind::Bytes:
            return bytes::lazy_hash_dyn_eq(a.as_bytes(), b.as_bytes());
        case ValueKind::Label:
            return a.as_label() == b.as_label();
        case ValueKind::Datetime:
            return a.as_datetime() == b.as_datetime();
        case ValueKind::Decimal:
            return a.as_decimal() == b.as_decimal();
        case ValueKind::Duration:
            return a.as_duration() == b.as_duration();
        case ValueKind::Content:
            return content::content_equals(a.as_content(), b.as_content());
        case ValueKind::Array:
            return array::array_eq(a.as_array(), b.as_array());
        case ValueKind::Dict:
            return dict::dict_eq(a.as_dict(), b.as_dict());
        case ValueKind::Func:
            return func::func_eq(a.as_func(), b.as_func());
        case ValueKind::Args:
            return args::args_eq(a.as_args(), b.as_args());
        case ValueKind::Type:
            // Types are compared by the address of their record, so two separate records are
            // different types even if their contents match.
            return &a.as_type_record() == &b.as_type_record();
        case ValueKind::Module: {
            const module::Module& x = a.as_module();
            const module::Module& y = b.as_module();
            // A matching name is not enough: ptr_eq must hold too, so two modules that merely
            // share a name stay unequal.
            return x.name_handle() == y.name_handle() && x.ptr_eq(y);
        }
        case ValueKind::Dyn:
            return dynamic::dynamic_equals(a.as_dynamic(), b.as_dynamic());
    }
    // Each case above returns, so only a kind with no case of its own gets here.
    return false;
}

}  // namespace morla_library::foundations

namespace morla_library::foundations::ops {

using morla_utils::err;
using Ordering = std::strong_ordering;
using CmpResult = diag::HintedResult<Ordering>;

namespace {

// Builds a strong ordering from `<` alone, since `<=>` on doubles yields only a partial one. With
// NaN both tests are false and the answer would be equal, so floats must filter NaN out before
// calling this.
template <class T>
Ordering order(const T& a, const T& b) noexcept {
    return a < b ? Ordering::less : (b < a ? Ordering::greater : Ordering::equal);
}

diag::HintedString incomparable_types(const Value& a, const Value& b) {
    return detail::binary_mismatch("cannot compare ", a, " and ", b);
}

// Values of comparable types that do not order: shown by their text.
diag::HintedString unordered_values(const Value& a, const Value& b) {
    std::string msg = "cannot compare ";
    msg += repr::value_repr(a).view();
    msg += " with ";
    msg += repr::value_repr(b).view();
    return diag::hinted_from_str(msg);
}

// x and y are the numbers to compare, perhaps converted; a and b are the original operands, kept
// so that the message shows an integer as it was written.
CmpResult floats(double x, double y, const Value& a, const Value& b) {
    // Only NaN differs from itself, so this catches NaN on either side.
    if (x != x || y != y) return err(unordered_values(a, b));
    return order(x, y);
}

// Turns the empty result of length_try_cmp into an error that shows both operands. As in floats, a
// and b serve only the message.
CmpResult lengths(const layout::Length& x, const layout::Length& y, const Value& a, const Value& b) {
    if (auto o = length_try_cmp(x, y)) return *o;
    return err(unordered_values(a, b));
}

// Lexicographic, with an explicit stack: arrays nest as deep as a loop
// makes them. Once many have been met, a pair of shared buffers found equal
// is not compared again, so that shared structure (`a = (a, a)` sixty
// times) costs its size, not the size it unfolds to.
CmpResult arrays(const Array& x, const Array& y) {
    // One pair of arrays being walked, with the index of the next elements to compare. The
    // pointers borrow from the operands, which stay alive and unchanged during the walk.
    struct Frame {
        const Array* x;
        const Array* y;
        std::size_t next;
    };
    // The outermost pair is kept out of the vector, so an empty inner also means that the walk is
    // at the top level.
    Frame outer{&x, &y, 0};
    std::vector<Frame> inner;  // allocated only for arrays of arrays
    // Keyed by the addresses of the two element buffers, left operand first. Only pairs that
    // compared equal are stored.
    std::set<std::pair<const Value*, const Value*>> equal_shared;
    std::size_t shared_seen = 0;
    while (true) {
        // This reference dies with any push to or pop from inner, so each of those is followed
        // directly by `continue`, which fetches the top again.
        Frame& top = inner.empty() ? outer : inner.back();
        const std::size_t n = std::min(top.x->size(), top.y->size());
        // The common prefix was equal, so the length decides: (1, 2) comes before (1, 2, 0), and
        // two empty arrays are equal.
        if (top.next == n) {
            const Ordering o = order(top.x->size(), top.y->size());
            // An inner pair that differs decides the whole comparison at once. An equal inner pair
            // only lets its parent go on.
            if (o != Ordering::equal || inner.empty()) return o;
            // Both sides must be shared, since a buffer with one owner will not be met again by
            // another path. The count grows by the array's size plus one, so empty arrays count
            // too, and pairs are stored only once it passes the threshold.
            if (!top.x->is_unique() && !top.y->is_unique() &&
                (shared_seen += top.x->size() + 1) > NestingGuard::kSharedBeforeMemo) {
                equal_shared.emplace(top.x->data(), top.y->data());
            }
            // Has to come after the bookkeeping above, which still reads the frame through top.
            inner.pop_back();
            continue;
        }
        const Value& a = (*top.x)[top.next];
        const Value& b = (*top.y)[top.next];
        // Advanced before the push below, which may reallocate inner and leave top dangling. It
        // also makes the parent resume at the following element once the nested pair is done.
        ++top.next;
        // Nested arrays get a frame here rather than a call to compare, which would come back into
        // this function and use call stack for every level.
        if (a.is(ValueKind::Array) && b.is(ValueKind::Array)) {
            const Array& ax = a.as_array();
            const Array& by = b.as_array();
            // Skipping a remembered pair counts it as equal, and the parent moves on to its next
            // element.
            if (equal_shared.empty() || !equal_shared.contains({ax.data(), by.data()})) {
                inner.push_back({&ax, &by, 0});
            }
            continue;
        }
        // At least one side is not an array here, so compare cannot re-enter this function. The
        // first difference or error ends the walk: (1, "a") against (2, 3) is less, and the string
        // is never compared with 3.
        CmpResult c = compare(a, b);
        if (c.is_err() || c.value() != Ordering::equal) return c;
    }
}

}  // namespace

// Lengths order only if both lack an em part or both lack an absolute part, because an em depends
// on the font size. 0pt orders against 2em (0 against 2 em), but 12pt against 1em gives nothing,
// and so do two lengths that each mix both parts, even identical ones.
std::optional<Ordering> length_try_cmp(const layout::Length& lhs, const layout::Length& rhs) noexcept {
    if (lhs.em.is_zero() && rhs.em.is_zero()) return lhs.abs <=> rhs.abs;
    if (lhs.abs.is_zero() && rhs.abs.is_zero()) return lhs.em <=> rhs.em;
    return std::nullopt;
}

// Same idea one level up: without ratios the lengths decide, and may still give nothing; without
// lengths the ratios decide. 50% against 10pt gives nothing.
std::optional<Ordering> rel_try_cmp(const layout::Rel& lhs, const layout::Rel& rhs) noexcept {
    if (lhs.rel.is_zero() && rhs.rel.is_zero()) return length_try_cmp(lhs.abs, rhs.abs);
    if (lhs.abs.is_zero() && rhs.abs.is_zero()) return lhs.rel <=> rhs.rel;
    return std::nullopt;
}

// A pair of kinds with no rule breaks out of the switch to the type error at the end. Pairs that
// have a rule but whose values do not order return their own error, which describes the values
// instead.
CmpResult compare(const Value& a, const Value& b) {
    const ValueKind ak = a.kind();
    const ValueKind bk = b.kind();
    switch (ak) {
        case ValueKind::Bool:
            // false sorts before true.
            if (bk == ValueKind::Bool) return order(a.as_bool(), b.as_bool());
            break;
        case ValueKind::Int:
            if (bk == ValueKind::Int) return order(a.as_int(), b.as_int());
            if (bk == ValueKind::Float) return floats(static_cast<double>(a.as_int()), b.as_float(), a, b);
            if (bk == ValueKind::Decimal) return Decimal::from_i64(a.as_int()).compare(b.as_decimal());
            break;
        case ValueKind::Float:
            if (bk == ValueKind::Float) return floats(a.as_float(), b.as_float(), a, b);
            if (bk == ValueKind::Int) return floats(a.as_float(), static_cast<double>(b.as_int()), a, b);
            break;
        case ValueKind::Length:
            if (bk == ValueKind::Length) return lengths(a.as_length(), b.as_length(), a, b);
            // A relative value with no ratio part is compared as its length. With a ratio part, as
            // in 1pt against 50% + 1pt, the pair ends in the type error.
            if (bk == ValueKind::Relative && b.as_rel().rel.is_zero())
                return lengths(a.as_length(), b.as_rel().abs, a, b);
            break;
        case ValueKind::Angle:
            if (bk == ValueKind::Angle) return a.as_angle() <=> b.as_angle();
            break;
        case ValueKind::Ratio:
            if (bk == ValueKind::Ratio) return a.as_ratio() <=> b.as_ratio();
            if (bk == ValueKind::Relative && b.as_rel().abs.is_zero()) return a.as_ratio() <=> b.as_rel().rel;
            break;
        case ValueKind::Relative: {
            const layout::Rel& r = a.as_rel();
            if (bk == ValueKind::Length && r.rel.is_zero()) return lengths(r.abs, b.as_length(), a, b);
            if (bk == ValueKind::Ratio && r.abs.is_zero()) return r.rel <=> b.as_ratio();
            if (bk == ValueKind::Relative) {
                // Both sides have the same type here, so a message naming types would not explain
                // the failure; the values are shown instead.
                if (auto o = rel_try_cmp(r, b.as_rel())) return *o;
                return err(unordered_values(a, b));
            }
            break;
        }
        case ValueKind::Fraction:
            if (bk == ValueKind::Fraction) return a.as_fraction() <=> b.as_fraction();
            break;
        case ValueKind::Version:
            if (bk == ValueKind::Version) return version::version_compare(a.as_version(), b.as_version());
            break;
        case ValueKind::Str:
            // Orders by bytes, not by language rules: "Zebra" comes before "apple", because Z has
            // the smaller code.
            if (bk == ValueKind::Str) return a.as_str().view() <=> b.as_str().view();
            break;
        case ValueKind::Datetime:
            if (bk == ValueKind::Datetime) {
                // Two datetimes may not order; the message then names the kind of each, since both
                // have the same type.
                if (auto o = a.as_datetime().compare(b.as_datetime())) return *o;
                std::string msg = "cannot compare ";
                msg += datetime_kind_name(a.as_datetime().kind());
                msg += " and ";
                msg += datetime_kind_name(b.as_datetime().kind());
                return err(diag::hinted_from_str(msg));
            }
            break;
        case ValueKind::Decimal:
            if (bk == ValueKind::Decimal) return a.as_decimal().compare(b.as_decimal());
            if (bk == ValueKind::Int) return a.as_decimal().compare(Decimal::from_i64(b.as_int()));
            break;
        case ValueKind::Duration:
            if (bk == ValueKind::Duration) return a.as_duration() <=> b.as_duration();
            break;
        case ValueKind::Array:
            if (bk == ValueKind::Array) return arrays(a.as_array(), b.as_array());
            break;
        default:
            break;
    }
    return err(incomparable_types(a, b));
}

namespace {

// Shared by the four ordering operators: an error from compare is passed on untouched, and test
// sees only a successful ordering.
OpResult ordered(const Value& a, const Value& b, bool (*test)(Ordering)) {
    CmpResult c = compare(a, b);
    if (c.is_err()) return err(std::move(c).error());
    return Value::from_bool(test(c.value()));
}

}  // namespace

// Equality accepts any two values: 1 and "a" give false here, while lt on the same pair gives an
// error.
OpResult eq(Value lhs, Value rhs) { return Value::from_bool(values_equal(lhs, rhs)); }
OpResult neq(Value lhs, Value rhs) { return Value::from_bool(!values_equal(lhs, rhs)); }
OpResult lt(Value lhs, Value rhs) {
    return ordered(lhs, rhs, [](Ordering o) { return o == Ordering::less; });
}
OpResult leq(Value lhs, Value rhs) {
    // Accepts both less and equal, so 2 against 2 is true. It is not the negation of gt, as both
    // return an error when the operands do not order.
    return ordered(lhs, rhs, [](Ordering o) { return o != Ordering::greater; });
}
OpResult gt(Value lhs, Value rhs) {
    return ordered(lhs, rhs, [](Ordering o) { return o == Ordering::greater; });
}
OpResult geq(Value lhs, Value rhs) {
    return ordered(lhs, rhs, [](Ordering o) { return o != Ordering::less; });
}

}  // namespace morla_library::foundations::ops
