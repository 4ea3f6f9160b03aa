// Alignment names and representation.
#include "morla_library/foundations/geometry/align.hpp"

#include <string>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::layout {

// Binds the alignments to their names, prints them and provides the methods `axis` and `inv`. An
// alignment travels as a dynamic value, which this function unwraps to a pointer into the value,
// or to null for anything else; the pointer must not outlive the value. The self cast of both
// methods builds on that and turns null into an error. The two name functions serve the bindings
// as well as the representation, so a printed alignment reads like the names that produce it.
const Alignment* alignment_of_value(const foundations::Value& v) noexcept {
    return v.is(foundations::ValueKind::Dyn) ? v.as_dynamic().downcast<Alignment>() : nullptr;
}

std::string_view h_alignment_name(HAlignment h) noexcept {
    switch (h) {
        case HAlignment::Start:
            return "start";
        case HAlignment::Left:
            return "left";
        case HAlignment::Center:
            return "center";
        case HAlignment::Right:
            return "right";
        case HAlignment::End:
            return "end";
    }
    // Reached only by a number outside the enumerators. The switch has no default, so compilers
    // can warn when a new enumerator is not handled.
    return "start";
}

std::string_view v_alignment_name(VAlignment v) noexcept {
    switch (v) {
        case VAlignment::Top:
            return "top";
        case VAlignment::Horizon:
            return "horizon";
        case VAlignment::Bottom:
            return "bottom";
    }
    return "top";
}

namespace {

namespace native = foundations::native;
using foundations::Value;
using foundations::cast::AcceptedTypes;

// Shared by the records of both methods.
constexpr std::string_view kAlignSource = "layout/align";

// Copies the alignment out, since the pointer leads into `v`, which ends with this call.
diag::HintedResult<Alignment> alignment_from_value(Value v) {
    if (const Alignment* a = alignment_of_value(v)) return *a;
    return morla_utils::err(
        foundations::cast::expected_found_error(AcceptedTypes::of_type(foundations::ty::kAlignmentType), v));
}
using AlignmentSelfCast = foundations::args::FnCast<Alignment, &alignment_from_value>;

diag::SourceResult<Value> inv_call(engine::Engine&, const foundations::context::Context&,
                                   foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(Alignment self, foundations::args::expect_positional<AlignmentSelfCast>(args, "self"));
    // Checked before the work, so an extra argument is an error whatever the alignment is.
    // Func::call checks again later and then finds an empty list.
    MORLA_TRY(args.finish());
    return foundations::value_from_dynamic(alignment_inv(self));
}

// The shape alone decides: `left` gives "horizontal" and `top` gives "vertical", while `left +
// top` has no single axis and gives none.
diag::SourceResult<Value> axis_call(engine::Engine&, const foundations::context::Context&,
                                    foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(Alignment self, foundations::args::expect_positional<AlignmentSelfCast>(args, "self"));
    MORLA_TRY(args.finish());
    switch (self.shape()) {
        case Alignment::Shape::H:
            return Value::from_str("horizontal");
        case Alignment::Shape::V:
            return Value::from_str("vertical");
        // Leaves the switch for the `none` below, which also serves as the answer after it.
        case Alignment::Shape::Both:
            break;
    }
    return Value::none();
}

AcceptedTypes alignment_t() { return AcceptedTypes::of_type(foundations::ty::kAlignmentType); }
std::vector<native::ParamInfo> self_params() { return {native::param_self(alignment_t())}; }
// Lists exactly what axis_call can return, so the two must be changed together.
AcceptedTypes returns_axis() {
    return AcceptedTypes::union_of({AcceptedTypes::of_value(Value::from_str("horizontal")),
                                    AcceptedTypes::of_value(Value::from_str("vertical")),
                                    AcceptedTypes::of_type(foundations::ty::kNoneType)});
}

// The same function describes the type of `self` and of the result, as the inverse of an alignment
// is an alignment again.
const native::NativeFuncRecord kAlignInv = {
    .call = &inv_call,
    .name = "inv",
    .title = "Inverse",
    .docs = "The inverse alignment: `start` and `end`, `left` and `right`, `top` and `bottom` swap.",
    .source_path = kAlignSource,
    .qualified_name = "Alignment::inv",
    .params = &self_params,
    .returns = &alignment_t,
};
const native::NativeFuncRecord kAlignAxis = {
    .call = &axis_call,
    .name = "axis",
    .title = "Axis",
    .docs = "The axis of a one-component alignment, or `none` for one with both components.",
    .source_path = kAlignSource,
    .qualified_name = "Alignment::axis",
    .params = &self_params,
    .returns = &returns_axis,
};

}  // namespace

// Adds to a scope the caller already has, so the names can be offered in other places than the
// scope of the type, which alignment_scope fills through the same code.
void define_alignment_values(foundations::scope::Scope& s) {
    // Wraps the alignment in a dynamic value, the form that alignment_of_value looks for.
    auto bind = [&](std::string_view name, Alignment a) {
        s.define_value(name, foundations::Value::from_dynamic(foundations::dynamic::Dynamic::make(a)));
    };
    // Only single components are bound, eight names in all; pairs such as `left + top` get none of
    // their own.
    for (HAlignment h :
         {HAlignment::Start, HAlignment::Left, HAlignment::Center, HAlignment::Right, HAlignment::End})
        bind(h_alignment_name(h), Alignment::horizontal(h));
    for (VAlignment v : {VAlignment::Top, VAlignment::Horizon, VAlignment::Bottom})
        bind(v_alignment_name(v), Alignment::vertical(v));
}

// Holds the eight names next to the methods, so both are found through the type.
foundations::scope::Scope alignment_scope() {
    foundations::scope::Scope s;
    define_alignment_values(s);
    s.define_native(kAlignAxis);
    s.define_native(kAlignInv);
    return s;
}

}  // namespace morla_library::layout

namespace morla_library::foundations::dynamic {

const ty::TypeRecord& DynamicTraits<layout::Alignment>::type() { return ty::kAlignmentType; }

// The horizontal part comes first however the pair was put together: center with horizon reads
// `center + horizon`. A single component is just its name.
morla_utils::CompactStr DynamicTraits<layout::Alignment>::repr(const layout::Alignment& a) {
    auto x = a.x();
    auto y = a.y();
    if (x && y) {
        std::string out(layout::h_alignment_name(*x));
        out += " + ";
        out += layout::v_alignment_name(*y);
        return morla_utils::CompactStr(out);
    }
    if (x) return morla_utils::CompactStr(layout::h_alignment_name(*x));
    // Relies on an alignment having at least one component: without a horizontal part, the
    // vertical one must be there to be read.
    return morla_utils::CompactStr(layout::v_alignment_name(*y));
}

}  // namespace morla_library::foundations::dynamic
