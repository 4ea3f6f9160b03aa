// Page margins and bleed.
#include "morla_library/layout/margin.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::layout {

namespace {

// Reads margins and bleeds out of dynamic values, fills the gaps of one margin from another, and
// turns both kinds back into values. A single relative length is spread over the four sides, while
// a dictionary goes through one template shared by both kinds, which differ in the function that
// takes a key. In both directions the optional two_sided flag tells whether the left and right
// slots stand for inside and outside. The cast structs at the end delegate to these functions;
// their admits check looks only at the kind of value, so a dictionary it accepts can still fail in
// the cast.
bool is_rel_like(const foundations::Value& v) {
    using foundations::ValueKind;
    return v.is(ValueKind::Length) || v.is(ValueKind::Ratio) || v.is(ValueKind::Relative);
}

}  // namespace

namespace {

using foundations::Value;
using foundations::ValueKind;
using foundations::dict::Dict;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

// The sides of a margin or bleed dictionary; `take` removes one key and
// casts its value (absent: not given).
template <class T, class Take>
diag::HintedResult<Margin<T>> margin_from_dict(Dict d, Take take) {
    using Side = std::optional<T>;
    auto or_else = [](Side a, const Side& b) { return a ? a : b; };
    // Each known key is taken out of the dictionary, even when its value ends up overridden,
    // because finish below works on what is left.
    MORLA_TRY_ASSIGN(Side rest, take(d, "rest"));
    MORLA_TRY_ASSIGN(Side x, take(d, "x"));
    x = or_else(x, rest);
    MORLA_TRY_ASSIGN(Side y, take(d, "y"));
    y = or_else(y, rest);
    MORLA_TRY_ASSIGN(Side top, take(d, "top"));
    top = or_else(top, y);
    MORLA_TRY_ASSIGN(Side bottom, take(d, "bottom"));
    bottom = or_else(bottom, y);
    MORLA_TRY_ASSIGN(Side outside, take(d, "outside"));
    MORLA_TRY_ASSIGN(Side inside, take(d, "inside"));
    MORLA_TRY_ASSIGN(Side left, take(d, "left"));
    MORLA_TRY_ASSIGN(Side right, take(d, "right"));
    // Presence is what counts here: an explicit auto for `inside` is a given side just like a
    // length.
    const bool named_inner = inside || outside;
    const bool named_lr = left || right;
    // Both pairs end up in the same two slots, so a mix such as `inside` with `right` is refused,
    // not merged.
    if (named_inner && named_lr) {
        return err(
            diag::HintedString("`inside` and `outside` are mutually exclusive with `left` and `right`"));
    }
    MORLA_TRY(foundations::dict::finish(d, kMarginKeys));
    // two_sided stays unset when neither pair is named, so a dictionary with only `x` or `rest`
    // does not decide between the two readings.
    Margin<T> m;
    if (named_inner) {
        m.two_sided = true;
    } else if (named_lr) {
        m.two_sided = false;
    }
    // At most one of inside and left is set at this point, so their order does not matter. With
    // rest 1cm, x 2cm and left 3cm, left is 3cm, right falls back to 2cm, and top and bottom get
    // 1cm by way of y.
    m.sides.left = or_else(or_else(inside, left), x);
    m.sides.right = or_else(or_else(outside, right), x);
    m.sides.top = top;
    m.sides.bottom = bottom;
    return m;
}

diag::HintedResult<std::optional<Rel>> take_rel(Dict& d, std::string_view key) {
    return dict_take_rel_length(d, key);
}

// The dictionary of the present sides, in reading order.
template <class T, class Into>
Value sides_dict(const Margin<T>& m, Into into) {
    Dict d;
    auto put = [&](std::string_view key, const std::optional<T>& side) {
        // An absent side leaves no key behind, so reading the dictionary again finds it absent
        // too.
        if (side) d.insert(foundations::Str(key), into(*side));
    };
    put("top", m.sides.top);
    put("bottom", m.sides.bottom);
    // An undecided margin is written with `left` and `right`.
    const bool two = m.two_sided.value_or(false);
    put(two ? "inside" : "left", m.sides.left);
    put(two ? "outside" : "right", m.sides.right);
    return Value::from_dict(std::move(d));
}

template <class T>
bool all_equal_present(const Margin<T>& m) {
    const auto& s = m.sides;
    // A two-sided margin is never collapsed, since a single value could not carry the inside and
    // outside reading. The test of s.left also keeps four absent sides from passing as equal,
    // which lets callers dereference left.
    return !m.two_sided.value_or(false) && s.left && s.left == s.top && s.left == s.right &&
           s.left == s.bottom;
}

Value smart_rel_value(const SmartRel& r) { return r ? Value::from_rel(*r) : Value::auto_(); }

}  // namespace

diag::HintedResult<SmartMargin> margin_from_value(Value v) {
    if (v.is_auto()) return SmartMargin::auto_();
    if (is_rel_like(v)) {
        MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
        PageMargin m;
        m.sides = Sides<std::optional<SmartRel>>::splat(SmartRel(r));
        return SmartMargin::custom(m);
    }
    if (v.is(ValueKind::Dict)) {
        MORLA_TRY_ASSIGN(PageMargin m,
                         (margin_from_dict<SmartRel>(std::move(v.as_dict()), dict_take_smart_rel)));
        return SmartMargin::custom(m);
    }
    // Both branches that move out of v return, so v is still whole for the message.
    return err(cast::expected_found_error(
        cast::accepted_types_of({&ty::kRelativeType, &ty::kAutoType, &ty::kDictType}), v));
}

diag::HintedResult<Bleed> bleed_from_value(Value v) {
    // Unlike a margin, a bleed has no auto form as a whole, and its sides hold plain relative
    // lengths.
    if (is_rel_like(v)) {
        MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
        Bleed m;
        m.sides = Sides<std::optional<Rel>>::splat(r);
        return m;
    }
    if (v.is(ValueKind::Dict)) return margin_from_dict<Rel>(std::move(v.as_dict()), take_rel);
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kRelativeType, &ty::kDictType}), v));
}

SmartMargin fold_margin(SmartMargin inner, const SmartMargin& outer) {
    // A newer auto wins whole; an older auto is passed over.
    if (inner.is_auto() || outer.is_auto()) return inner;
    PageMargin m = inner.get();
    const PageMargin& o = outer.get();
    // Only absent sides are filled; a side set to auto is present and stays. An inner left of 1cm
    // over an outer left of 2cm and top of 3cm gives left 1cm and top 3cm, with the other sides
    // still absent.
    auto fill = [](std::optional<SmartRel>& side, const std::optional<SmartRel>& older) {
        if (!side) side = older;
    };
    fill(m.sides.left, o.sides.left);
    fill(m.sides.top, o.sides.top);
    fill(m.sides.right, o.sides.right);
    fill(m.sides.bottom, o.sides.bottom);
    return SmartMargin::custom(std::move(m));
}

Value margin_into_value(const SmartMargin& m) {
    if (m.is_auto()) return Value::auto_();
    const PageMargin& p = m.get();
    // A custom margin whose four sides are all auto also takes this path and comes out as a plain
    // auto value.
    if (all_equal_present(p)) return smart_rel_value(*p.sides.left);
    return sides_dict(p, smart_rel_value);
}

Value margin_sides_into_value(const Bleed& m) {
    if (all_equal_present(m)) return Value::from_rel(*m.sides.left);
    return sides_dict(m, [](const Rel& r) { return Value::from_rel(r); });
}

Abs auto_margin(Abs width, Abs height) noexcept {
    const Abs smaller = width < height ? width : height;
    // The smaller side is infinite only when both are; a page of fixed width and endless height
    // still gets a margin from its width.
    if (!smaller.is_finite()) return Abs::cm(2.5);
    // The ratio gives 2.5cm on a page 21cm wide, and about 1.76cm on one 14.8cm wide.
    return smaller * (2.5 / 21.0);
}

}  // namespace morla_library::layout

namespace morla_library::foundations::args {

HintedResult<MarginCast::Output> MarginCast::cast(Value&& v) {
    return layout::margin_from_value(std::move(v));
}
bool MarginCast::admits(const Value& v) noexcept {
    return v.is_auto() || v.is(ValueKind::Dict) || layout::is_rel_like(v);
}
cast::AcceptedTypes MarginCast::input() {
    // The same types are listed in the error of margin_from_value, so the two lists have to change
    // together.
    return cast::accepted_types_of({&ty::kRelativeType, &ty::kAutoType, &ty::kDictType});
}

HintedResult<BleedCast::Output> BleedCast::cast(Value&& v) { return layout::bleed_from_value(std::move(v)); }
bool BleedCast::admits(const Value& v) noexcept { return v.is(ValueKind::Dict) || layout::is_rel_like(v); }
cast::AcceptedTypes BleedCast::input() {
    return cast::accepted_types_of({&ty::kRelativeType, &ty::kDictType});
}

}  // namespace morla_library::foundations::args
