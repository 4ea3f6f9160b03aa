// The choice casts whose alternatives include a function.
#include "morla_library/foundations/value/cast_func.hpp"

#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::cast {

namespace {

using morla_utils::err;

// The kinds that are handed to func_from_value. That cast can still refuse one of them, and its
// own error is then passed on.
constexpr std::uint32_t kFuncCastable =
    kind_bit(ValueKind::Symbol) | kind_bit(ValueKind::Func) | kind_bit(ValueKind::Type);

}  // namespace

// The kind is tested first because the function cast takes v by move; the final error is built
// only on the path where v is still whole.
HintedResult<AngleOrFunc> angle_or_func_from_value(Value v) {
    if (v.is(ValueKind::Angle)) return AngleOrFunc(v.as_angle());
    if (v.in_mask(kFuncCastable)) {
        MORLA_TRY_ASSIGN(func::Func f, func::func_from_value(std::move(v)));
        return AngleOrFunc(std::move(f));
    }
    return err(expected_found_error(accepted_types_of({&ty::kAngleType, &ty::kFuncType}), v));
}

HintedResult<StrOrFunc> string_or_func_from_value(Value v) {
    if (v.is(ValueKind::Str)) return StrOrFunc(std::move(v.as_str()));
    if (v.in_mask(kFuncCastable)) {
        MORLA_TRY_ASSIGN(func::Func f, func::func_from_value(std::move(v)));
        // The test looks at the innermost function, but the result carries f itself, so whatever
        // surrounds the element function is kept.
        if (f.innermost().kind() != func::FuncKind::Element) {
            return err(diag::hinted_from_str("expected element function"));
        }
        return StrOrFunc(std::move(f));
    }
    return err(expected_found_error(accepted_types_of({&ty::kFuncType, &ty::kStrType}), v));
}

// Content is tried first, so a symbol, which both masks include, becomes content here. That is why
// the function test below names only functions and types.
HintedResult<ContentOrFunc> content_or_func_from_value(Value v) {
    if (is_content_castable(v)) {
        MORLA_TRY_ASSIGN(content::Content c, content_from_value(std::move(v)));
        return ContentOrFunc(std::move(c));
    }
    if (v.is(ValueKind::Func) || v.is(ValueKind::Type)) {
        MORLA_TRY_ASSIGN(func::Func f, func::func_from_value(std::move(v)));
        return ContentOrFunc(std::move(f));
    }
    return err(expected_found_error(accepted_types_of({&ty::kContentType, &ty::kFuncType}), v));
}

// Lengths and ratios are lifted to a relative length, so receivers deal with one layout type
// besides functions.
HintedResult<RelOrFunc> rel_or_func_from_value(Value v) {
    if (v.is(ValueKind::Length)) return RelOrFunc(layout::Rel::from_length(v.as_length()));
    if (v.is(ValueKind::Ratio)) return RelOrFunc(layout::Rel::from_ratio(v.as_ratio()));
    if (v.is(ValueKind::Relative)) return RelOrFunc(v.as_rel());
    if (v.in_mask(kFuncCastable)) {
        MORLA_TRY_ASSIGN(func::Func f, func::func_from_value(std::move(v)));
        return RelOrFunc(std::move(f));
    }
    return err(expected_found_error(accepted_types_of({&ty::kRelativeType, &ty::kFuncType}), v));
}

}  // namespace morla_library::foundations::cast
