// The methods of the type `function`.
#include "morla_library/foundations/func/func_methods.hpp"

#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::func {

namespace {

using args::Args;
using morla_utils::CowVec;
using morla_utils::err;
using native::NativeFuncRecord;

// Implements the methods `with` and `where` of function values and collects them in the scope of
// the type. Each entry first takes `self` off the argument list and then works on the rest: `with`
// captures it whole, `where` turns its named items into field filters. The real work sits in
// func_with and func_where, which need no argument list and can be called directly. The two
// records tie the entries to their names, parameters and return types.
constexpr std::string_view kSource = "foundations/func";

// Takes the whole list as it is: nothing is cast and nothing is left over.
SourceResult<Value> with_call(Engine&, const Context&, Args& args) {
    // Must come before take(), or the function itself would end up among the captured arguments.
    MORLA_TRY_ASSIGN(Func self, args::cast_required_arg_function(args, "self"));
    return Value::from_func(func_with(std::move(self), args.take()));
}

// Takes the named arguments only; positional ones stay in the list for the
// call to report.
SourceResult<Value> where_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Func self, args::cast_required_arg_function(args, "self"));
    dict::Dict fields;
    if (!args.items.empty()) {
        std::span<args::Arg> items = args.items.make_mut();
        // Closes the gaps in place and keeps the order of the positional items. For (1, a: 2, 3)
        // the 1 stays at index 0, `a` goes to the fields, 3 moves from index 2 to 1, and `kept`
        // ends at 2.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            args::Arg& a = items[i];
            if (a.name) {
                fields.insert(*a.name, std::move(a.value));
            } else {
                // Skipped while nothing has been removed yet, as an item would then be moved onto
                // itself.
                if (kept != i) items[kept] = std::move(a);
                ++kept;
            }
        }
        // Cuts off the tail, whose items have been moved away. What remains makes finish() in
        // Func::call fail if it is not empty.
        args.items.truncate(kept);
    }
    // func_where knows no position, so its error is placed at the span of the arguments here.
    MORLA_TRY_ASSIGN(selector::Selector s, diag::hinted_at_span(func_where(self, fields), args.span));
    return selector::selector_value(std::move(s));
}

cast::AcceptedTypes func_t() { return cast::AcceptedTypes::of_type(ty::kFuncType); }
cast::AcceptedTypes returns_selector() { return cast::AcceptedTypes::of_type(ty::kSelectorType); }

std::vector<native::ParamInfo> with_params() {
    return {native::param_self(func_t(), "Func::with::self_"),
            native::param_variadic("arguments", cast::AcceptedTypes::any(),
                                   "The arguments to apply to the function.", "Func::with::arguments")};
}
std::vector<native::ParamInfo> where_params() {
    return {native::param_self(func_t(), "Func::where_::self_"),
            native::param_variadic("fields", cast::AcceptedTypes::any(), "The fields to filter for.",
                                   "Func::where_::fields")};
}

}  // namespace

Func func_with(Func self, args::Args arguments) {
    return Func::with_args(std::move(self), std::move(arguments));
}

// Builds one filter for each field, in the order of the dictionary; a single unknown field fails
// the whole selector.
diag::HintedResult<selector::Selector> func_where(const Func& self, const dict::Dict& fields) {
    // Looks at the kind of the value itself and not at innermost(), so an element function with
    // arguments applied through `with` is refused.
    if (self.kind() != FuncKind::Element) {
        return err(diag::HintedString("`where()` can only be called on element functions"));
    }
    const content::ElementRecord& elem = self.element_record();
    CowVec<selector::FieldFilter> filters;
    filters.reserve(fields.size());
    for (const auto& [name, value] : fields) {
        std::optional<std::uint8_t> index;
        // The label has a reserved index and is tested first, so it can be filtered on even for
        // elements that offer no field lookup.
        if (name.view() == "label") {
            index = selector::kLabelFieldIndex;
        } else if (elem.field_index) {
            index = elem.field_index(name.view());
        }
        // Reached with no index when the element does not know the name or has no lookup at all.
        if (!index) {
            return err(diag::HintedString(
                diag::concat({"element `", elem.name, "` does not have field `", name.view(), "`"})));
        }
        filters.push_back(selector::FieldFilter{*index, value});
    }
    selector::Selector s = selector::Selector::elem_where(elem, std::move(filters));
    // The depth is a property of the finished selector, filters included, so it is checked only
    // here.
    if (s.depth() > selector::kMaxSelectorDepth)
        return err(diag::HintedString("maximum selector depth exceeded"));
    return s;
}

// Leaves out a scope, so native_scope answers with the shared empty one.
const NativeFuncRecord kFuncWith = {
    .call = &with_call,
    .name = "with",
    .title = "With",
    .docs = "Returns a new function that has the given arguments pre-applied.",
    .source_path = kSource,
    .qualified_name = "Func::with",
    .params = &with_params,
    .returns = &native::returns_func,
};
const NativeFuncRecord kFuncWhere = {
    .call = &where_call,
    .name = "where",
    .title = "Where",
    .docs =
        "Returns a selector that filters for elements belonging to this function whose fields have the "
        "values of the given arguments.",
    .source_path = kSource,
    .qualified_name = "Func::where_",
    .params = &where_params,
    .returns = &returns_selector,
};

scope::Scope func_scope() {
    scope::Scope s;
    s.define_native(kFuncWith);
    s.define_native(kFuncWhere);
    return s;
}

}  // namespace morla_library::foundations::func
