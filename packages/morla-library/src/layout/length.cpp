// Resolving lengths, the checked conversion to absolute lengths, and the
// methods of the length and angle types.
#include "morla_library/layout/length.hpp"

#include <cmath>
#include <string>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::layout {

namespace {

using foundations::Value;
using foundations::cast::AcceptedTypes;
using foundations::styles::StyleChain;
namespace native = foundations::native;
namespace args = foundations::args;

constexpr std::string_view kLengthSource = "layout/length";
constexpr std::string_view kAngleSource = "layout/angle";

}  // namespace

// Scales the font size found in the styles by the em count: 1.5em at a 10pt text size gives 15pt.
Abs resolve_em(Em em, const StyleChain& styles) {
    // Leaving early skips the style lookup for lengths that have no em part.
    if (em.is_zero()) return Abs();
    const Abs size = foundations::element::get_from_styles<text::TextElem, text::TextElem::kSize>(styles).abs;
    const double v = em.get() * size.to_raw();
    // An overflowing or NaN product becomes zero, so no infinite length comes from here. For
    // example, 1e300 em times a raw size of 1e10 exceeds the double range and yields 0.
    return Abs::raw(std::isfinite(v) ? v : 0.0);
}

// Adds both parts in absolute terms: 2pt + 1.5em at a 10pt text size gives 17pt.
Abs length_resolve(const Length& length, const StyleChain& styles) {
    return length.abs + resolve_em(length.em, styles);
}

// Has no styles to resolve em with, so it refuses a non-zero em part instead of silently dropping
// it. The unit affects only the error text, never the returned value, which stays an Abs.
diag::HintedResult<Abs> length_to_abs_checked(const Length& length, std::string_view unit) {
    if (length.em.is_zero()) return length.abs;
    // An owned string is needed because the messages below are built with string concatenation,
    // which does not accept a string_view operand.
    const std::string u(unit);
    return morla_utils::err(
        diag::HintedString("cannot convert a length with non-zero em units (`" +
                               foundations::repr::length_repr(length) + "`) to " + u,
                           {"use `length.to-absolute()` to resolve its em component (requires context)",
                            "or use `length.abs." + u + "()` instead to ignore its em component"}));
}

namespace {

// ---- length methods -------------------------------------------------------------------

struct UnitMethod {
    // Printed in the error hint as a method to call, so it must equal the name under which the
    // method is registered.
    std::string_view unit;
    // Divisor that turns a raw absolute length into a count of this unit.
    double raw_per_unit;
};

// Taking the unit as a template argument gives each unit its own plain function, whose address
// fits the call field of a record without any captured state.
template <const UnitMethod& M>
diag::SourceResult<Value> unit_call(engine::Engine&, const foundations::context::Context&, args::Args& args) {
    // The receiver arrives as an ordinary argument and has to be taken out before finish closes
    // the argument list.
    MORLA_TRY_ASSIGN(Length self, args::cast_self_arg_length(args));
    MORLA_TRY(args.finish());
    // The conversion error carries hints but no source position, so the span of the call's
    // arguments is attached here.
    MORLA_TRY_ASSIGN(Abs abs, diag::hinted_at_span(length_to_abs_checked(self, M.unit), args.span));
    // Both values are in raw units, so they cancel out: a length of 144pt comes back as 2.0 from
    // the inches method.
    return Value::from_float(abs.to_raw() / M.raw_per_unit);
}

// Accepts the em lengths that unit_call rejects, because it can read the font size from the
// context.
diag::SourceResult<Value> to_absolute_call(engine::Engine&, const foundations::context::Context& context,
                                           args::Args& args) {
    MORLA_TRY_ASSIGN(Length self, args::cast_self_arg_length(args));
    MORLA_TRY(args.finish());
    // Styles are fetched before the length is looked at, so a context that cannot supply them is
    // an error even when the em part is zero.
    MORLA_TRY_ASSIGN(StyleChain styles,
                     diag::hinted_at_span(foundations::context::tracked_context_styles(context), args.span));
    // Wrapped as a Length again, not a float, so the result can be passed on to the unit methods,
    // which no longer meet an em part.
    return Value::from_length(Length::from_abs(length_resolve(self, styles)));
}

// These helpers are functions because the records below store their addresses, which puts off
// building the type and parameter descriptions until they are called.
AcceptedTypes length_t() { return AcceptedTypes::of_type(foundations::ty::kLengthType); }
AcceptedTypes angle_t() { return AcceptedTypes::of_type(foundations::ty::kAngleType); }
AcceptedTypes float_t() { return AcceptedTypes::of_type(foundations::ty::kFloatType); }
std::vector<native::ParamInfo> length_self() { return {native::param_self(length_t())}; }
std::vector<native::ParamInfo> angle_self() { return {native::param_self(angle_t())}; }

// These constants need static storage, since unit_call takes them by reference as template
// arguments.
constexpr UnitMethod kPt{"pt", Abs::kRawPerPt};
constexpr UnitMethod kMm{"mm", Abs::kRawPerMm};
constexpr UnitMethod kCm{"cm", Abs::kRawPerCm};
// Spelled out in full because the hint then reads `length.abs.inches()`, matching the registered
// method.
constexpr UnitMethod kIn{"inches", Abs::kRawPerIn};

const native::NativeFuncRecord kLengthPt = {
    .call = &unit_call<kPt>,
    .name = "pt",
    .title = "Points",
    .docs = "Converts this length to points. Fails with an error if the length has non-zero `em` units.",
    .source_path = kLengthSource,
    .qualified_name = "Length::pt",
    .params = &length_self,
    .returns = &float_t,
};
const native::NativeFuncRecord kLengthMm = {
    .call = &unit_call<kMm>,
    .name = "mm",
    .title = "Millimeters",
    .docs = "Converts this length to millimeters. Fails with an error if the length has non-zero `em` units.",
    .source_path = kLengthSource,
    .qualified_name = "Length::mm",
    .params = &length_self,
    .returns = &float_t,
};
const native::NativeFuncRecord kLengthCm = {
    .call = &unit_call<kCm>,
    .name = "cm",
    .title = "Centimeters",
    .docs = "Converts this length to centimeters. Fails with an error if the length has non-zero `em` units.",
    .source_path = kLengthSource,
    .qualified_name = "Length::cm",
    .params = &length_self,
    .returns = &float_t,
};
const native::NativeFuncRecord kLengthInches = {
    .call = &unit_call<kIn>,
    .name = "inches",
    .title = "Inches",
    .docs = "Converts this length to inches. Fails with an error if the length has non-zero `em` units.",
    .source_path = kLengthSource,
    .qualified_name = "Length::inches",
    .params = &length_self,
    .returns = &float_t,
};
// Marked contextual because its call reads styles from the context. It also returns a length,
// where the unit methods return a float.
const native::NativeFuncRecord kLengthToAbsolute = {
    .call = &to_absolute_call,
    .name = "to-absolute",
    .title = "To Absolute",
    .docs =
        "Resolves this length to an absolute length, with its `em` part converted at the current font size.",
    .source_path = kLengthSource,
    .qualified_name = "Length::to_absolute",
    .params = &length_self,
    .returns = &length_t,
    .contextual = true,
};

// ---- angle methods --------------------------------------------------------------------

template <bool Degrees>
diag::SourceResult<Value> angle_call(engine::Engine&, const foundations::context::Context&,
                                     args::Args& args) {
    // Once this cast and the argument check succeed nothing else can fail, as an angle has no part
    // that depends on styles.
    MORLA_TRY_ASSIGN(Angle self, args::expect_positional<args::AngleCast>(args, "self"));
    MORLA_TRY(args.finish());
    // The template flag picks the unit, so a half turn gives 180 for true and about 3.14159 for
    // false.
    return Value::from_float(Degrees ? self.to_deg() : self.to_rad());
}

const native::NativeFuncRecord kAngleDeg = {
    .call = &angle_call<true>,
    .name = "deg",
    .title = "Degrees",
    .docs = "Converts this angle to degrees.",
    .source_path = kAngleSource,
    .qualified_name = "Angle::deg",
    .params = &angle_self,
    .returns = &float_t,
};
const native::NativeFuncRecord kAngleRad = {
    .call = &angle_call<false>,
    .name = "rad",
    .title = "Radians",
    .docs = "Converts this angle to radians.",
    .source_path = kAngleSource,
    .qualified_name = "Angle::rad",
    .params = &angle_self,
    .returns = &float_t,
};

}  // namespace

// A record has no effect on this scope until it is added here, so a new length method needs both a
// record and a line below.
foundations::scope::Scope length_scope() {
    foundations::scope::Scope s;
    s.define_native(kLengthPt);
    s.define_native(kLengthMm);
    s.define_native(kLengthCm);
    s.define_native(kLengthInches);
    s.define_native(kLengthToAbsolute);
    return s;
}

// Built fresh and returned by value on each call, like the length scope.
foundations::scope::Scope angle_scope() {
    foundations::scope::Scope s;
    s.define_native(kAngleDeg);
    s.define_native(kAngleRad);
    return s;
}

}  // namespace morla_library::layout
