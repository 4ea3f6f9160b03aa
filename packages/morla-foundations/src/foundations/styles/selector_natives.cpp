// The `selector` type's constructor and methods.
#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::selector {

namespace {

using args::Args;
using args::LocatableSelectorCast;
using args::SelectorCast;
using context::Context;
using diag::SourceResult;
using engine::Engine;
using morla_utils::err;
using native::NativeFuncRecord;

constexpr std::string_view kSource = "foundations/selector";

// ---- call wrappers -----------------------------------------------------------------

SourceResult<Selector> self_arg(Args& args) { return args::expect_positional<SelectorCast>(args, "self"); }

SourceResult<Value> construct_call(Engine&, const Context&, Args& args) {
    // The cast does the conversion and its refusals, so this call only wraps the result; a
    // selector passed in comes back as an equal selector.
    MORLA_TRY_ASSIGN(Selector target, args::expect_positional<SelectorCast>(args, "target"));
    // Comes after every known argument has been taken, so what is left at this point is what the
    // call does not accept.
    MORLA_TRY(args.finish());
    return selector_value(std::move(target));
}

// `or` and `and`: self followed by every other selector, unflattened.
template <HintedResult<Selector> (*Build)(CowVec<Selector>)>
SourceResult<Value> list_call(Engine&, const Context&, Args& args) {
    // The builder is a template argument, so one wrapper serves both compounds and yields a plain
    // function for the record. Self must be taken first, or the variadic take below would sweep it
    // up with the others.
    MORLA_TRY_ASSIGN(Selector self, self_arg(args));
    MORLA_TRY_ASSIGN(std::vector<Selector> others, args::take_all_positional<SelectorCast>(args));
    MORLA_TRY(args.finish());
    CowVec<Selector> members;
    // One extra slot for self, which goes in front; the order shows in the representation and
    // counts for equality. With no other selectors the result is still a compound, of one member
    // and one level deeper.
    members.reserve(others.size() + 1);
    members.push_back(std::move(self));
    for (Selector& s : others) members.push_back(std::move(s));
    // The builder can refuse a selector that is too deep and knows nothing of source positions, so
    // the error is tied to the span of the call here.
    MORLA_TRY_ASSIGN(Selector r, diag::hinted_at_span(Build(std::move(members)), args.span));
    return selector_value(std::move(r));
}

// `before` and `after`: self and a locatable bound, inclusive unless told not.
template <HintedResult<Selector> (*Build)(Selector, Selector, bool)>
SourceResult<Value> ordered_call(Engine&, const Context&, Args& args, std::string_view bound) {
    // Self goes through the general cast, while the bound must also pass the locatable check. A
    // text pattern is thus accepted before `.before` but refused as its argument. `bound` is the
    // name the positional argument is looked up under.
    MORLA_TRY_ASSIGN(Selector self, self_arg(args));
    MORLA_TRY_ASSIGN(Selector other, args::expect_positional<LocatableSelectorCast>(args, bound));
    // The named argument has to be taken before `finish`. When it is absent the optional stays
    // empty and value_or below makes the bound inclusive.
    MORLA_TRY_ASSIGN(std::optional<bool> inclusive, args::cast_named_arg_boolean(args, "inclusive"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(
        Selector r,
        diag::hinted_at_span(Build(std::move(self), std::move(other), inclusive.value_or(true)), args.span));
    return selector_value(std::move(r));
}

// Fixes the builder and the argument name, leaving the three-parameter signature that the record's
// `.call` takes. The name has to agree with the one in before_params.
SourceResult<Value> before_call(Engine& engine, const Context& context, Args& args) {
    return ordered_call<&Selector::before>(engine, context, args, "end");
}
SourceResult<Value> after_call(Engine& engine, const Context& context, Args& args) {
    return ordered_call<&Selector::after>(engine, context, args, "start");
}

// Same steps as ordered_call but without an `inclusive` flag: the ancestor must be locatable, self
// need not be.
SourceResult<Value> within_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Selector self, self_arg(args));
    MORLA_TRY_ASSIGN(Selector ancestor, args::expect_positional<LocatableSelectorCast>(args, "ancestor"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Selector r,
                     diag::hinted_at_span(Selector::within(std::move(self), std::move(ancestor)), args.span));
    return selector_value(std::move(r));
}

// ---- parameter lists -------------------------------------------------------------------

cast::AcceptedTypes returns_selector() { return cast::AcceptedTypes::of_type(ty::kSelectorType); }
// The default that the parameter list states for `inclusive`. The value actually used comes from
// value_or(true) in ordered_call, so the two must be changed together.
Value true_value() { return Value::from_bool(true); }

// These lists describe the parameters, while the call wrappers take the arguments on their own. A
// change to a name, cast or order has to be made in both places.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional(
        "target", SelectorCast::input(),
        "Can be an element function like a `heading` or `figure`, a `<label>` or a more complex selector "
        "like `{heading.where(level: 1)}`.",
        "Selector::construct::target")};
}

// Shared by `or` and `and`, which differ only in the qualified name.
native::ParamInfo others_p(std::string_view qualified) {
    return native::param_variadic("others", SelectorCast::input(), "The other selectors to match on.",
                                  qualified);
}
std::vector<native::ParamInfo> or_params() {
    return {native::param_self(SelectorCast::input(), "Selector::or::self_"),
            others_p("Selector::or::others")};
}
std::vector<native::ParamInfo> and_params() {
    return {native::param_self(SelectorCast::input(), "Selector::and::self_"),
            others_p("Selector::and::others")};
}

constexpr std::string_view kInclusiveBefore =
    "Whether `end` itself should match or not. This is only relevant if both selectors match the same type "
    "of "
    "element. Defaults to `{true}`.";
constexpr std::string_view kInclusiveAfter =
    "Whether `start` itself should match or not. This is only relevant if both selectors match the same type "
    "of element. Defaults to `{true}`.";

// Shared by `before` and `after`; the default is given as a function, so the value is built when
// asked for.
native::ParamInfo inclusive_p(std::string_view docs, std::string_view qualified) {
    return native::param_named("inclusive", cast::AcceptedTypes::of_type(ty::kBoolType), docs, &true_value,
                               qualified);
}
// Self is listed with the general cast and `end` with the locatable one, matching what
// ordered_call demands.
std::vector<native::ParamInfo> before_params() {
    return {native::param_self(SelectorCast::input(), "Selector::before::self_"),
            native::param_positional("end", LocatableSelectorCast::input(),
                                     "The original selection will end at the first match of `end`.",
                                     "Selector::before::end"),
            inclusive_p(kInclusiveBefore, "Selector::before::inclusive")};
}
// `start` here must stay the same word that after_call passes as the bound.
std::vector<native::ParamInfo> after_params() {
    return {native::param_self(SelectorCast::input(), "Selector::after::self_"),
            native::param_positional("start", LocatableSelectorCast::input(),
                                     "The original selection will start at the first match of `start`.",
                                     "Selector::after::start"),
            inclusive_p(kInclusiveAfter, "Selector::after::inclusive")};
}
std::vector<native::ParamInfo> within_params() {
    return {native::param_self(SelectorCast::input(), "Selector::within::self_"),
            native::param_positional("ancestor", LocatableSelectorCast::input(),
                                     "Only matches of `self` that are descendants of an element matching "
                                     "`ancestor` are included. An element is not its own ancestor.",
                                     "Selector::within::ancestor")};
}

}  // namespace

// Designated initializers must follow the order in which the struct declares its members. The
// parameter and return lists are given as functions, so nothing here calls them while the record
// is initialized.
const NativeFuncRecord kSelectorConstruct = {
    .call = &construct_call,
    .name = "selector",
    .title = "Construct",
    .docs =
        "Turns a value into a selector. The following values are accepted:\n"
        "- An element function like a `heading` or `figure`.\n"
        "- A `{<label>}`.\n"
        "- A more complex selector like `{heading.where(level: 1)}`.",
    .source_path = kSource,
    .qualified_name = "Selector::construct",
    .params = &construct_params,
    .returns = &returns_selector,
};
// Or and And use the same wrapper template with different builders, so a change to argument
// handling in list_call affects both.
const NativeFuncRecord kSelectorOr = {
    .call = &list_call<&Selector::or_of>,
    .name = "or",
    .title = "Or",
    .docs = "Selects all elements that match this or any of the other selectors.",
    .source_path = kSource,
    .qualified_name = "Selector::or",
    .params = &or_params,
    .returns = &returns_selector,
};
const NativeFuncRecord kSelectorAnd = {
    .call = &list_call<&Selector::and_of>,
    .name = "and",
    .title = "And",
    .docs = "Selects all elements that match this and all of the other selectors.",
    .source_path = kSource,
    .qualified_name = "Selector::and",
    .params = &and_params,
    .returns = &returns_selector,
};
// The limit to introspection stated in the text is enforced by selector_check_showable, which
// refuses this kind even inside `or` or `and`.
const NativeFuncRecord kSelectorBefore = {
    .call = &before_call,
    .name = "before",
    .title = "Before",
    .docs =
        "Returns a modified selector that will only match elements that occur before the first match of "
        "`end`.\n\nThis selector is currently only supported with introspection functions, not in show "
        "rules.",
    .source_path = kSource,
    .qualified_name = "Selector::before",
    .params = &before_params,
    .returns = &returns_selector,
};
const NativeFuncRecord kSelectorAfter = {
    .call = &after_call,
    .name = "after",
    .title = "After",
    .docs =
        "Returns a modified selector that will only match elements that occur after the first match of "
        "`start`.\n\nThis selector is currently only supported with introspection functions, not in show "
        "rules.",
    .source_path = kSource,
    .qualified_name = "Selector::after",
    .params = &after_params,
    .returns = &returns_selector,
};
// The `here()` example works because a location is a valid locatable selector. Unlike before and
// after, `within` gets its own message from selector_check_showable.
const NativeFuncRecord kSelectorWithin = {
    .call = &within_call,
    .name = "within",
    .title = "Within",
    .docs =
        "Returns a modified selector that will only match elements that are descendants of an element "
        "matching `ancestor`.\n\nThis selector is currently only supported with introspection functions, not "
        "in show rules.\n\n```example\n#context query(heading.within(figure)).len()\n```\n\nCounting the "
        "matches inside the current context:\n\n```example\n#context query(strong.within(here())).len()\n```",
    .source_path = kSource,
    .qualified_name = "Selector::within",
    .params = &within_params,
    .returns = &returns_selector,
};

// The constructor is handed out separately and is not part of selector_scope, which holds only the
// methods.
const NativeFuncRecord* constructor_record() { return &kSelectorConstruct; }

scope::Scope selector_scope() {
    scope::Scope s;
    // A method becomes reachable through the scope only by being listed here; defining its record
    // is not enough. The records are namespace-scope constants and outlive the scope built from
    // them.
    for (const NativeFuncRecord* r :
         {&kSelectorOr, &kSelectorAnd, &kSelectorBefore, &kSelectorAfter, &kSelectorWithin}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::selector
