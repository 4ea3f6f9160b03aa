// The `counter` type of the language: its key from a value, the reads
// `get`, `at`, `final` and the display of its numbers.
#include <utility>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::introspection::counter {

namespace fnd = foundations;
namespace num = model::numbering;
using diag::SourceResult;
using fnd::args::Args;
using fnd::cast::AcceptedTypes;
using fnd::context::Context;
using fnd::native::NativeFuncRecord;
using morla_utils::err;

// Sorts the value in two stages: first by its kind, then, for values the switch leaves over, by
// the identity of their type record. A string "fig" becomes a string key, a label becomes a
// selector key, and the page function becomes the page key.
diag::HintedResult<CounterKey> counter_key_from_value(Value v) {
    switch (v.kind()) {
        case fnd::ValueKind::Str:
        case fnd::ValueKind::Symbol: {
            // Symbols share the string path, so a symbol ends up as a string key built from the
            // cast's result.
            MORLA_TRY_ASSIGN(Str s, fnd::args::StrCast::cast(std::move(v)));
            return CounterKey::str(std::move(s));
        }
        case fnd::ValueKind::Label:
            return CounterKey::selector(Selector::label(v.as_label()));
        case fnd::ValueKind::Func:
        case fnd::ValueKind::Type: {
            // A type value is converted to a function first and then follows the same route as a
            // function, so the page check and the selector conversion below handle one form.
            MORLA_TRY_ASSIGN(fnd::func::Func f, fnd::func::func_from_value(v));
            // This check has to precede the selector conversion, because the page counter is a key
            // kind of its own and automatic_numbering and other readers branch on that kind.
            if (f.kind() == fnd::func::FuncKind::Element &&
                &f.element_record() == &fnd::content::element_of<layout::PageElem>()) {
                return CounterKey::page();
            }
            MORLA_TRY_ASSIGN(Selector s, fnd::selector::locatable_selector_from_value(Value::from_func(f)));
            return CounterKey::selector(std::move(s));
        }
        default:
            break;
    }
    // Locations, selectors and regexes are told apart by the address of their type record, since
    // the switch has no case for them.
    const fnd::ty::TypeRecord& type = fnd::value_type(v);
    if (&type == &fnd::ty::kLocationType || &type == &fnd::ty::kSelectorType ||
        &type == &fnd::ty::kRegexType) {
        MORLA_TRY_ASSIGN(Selector s, fnd::selector::locatable_selector_from_value(std::move(v)));
        return CounterKey::selector(std::move(s));
    }
    // Each branch that moves from v also returns, so v is still intact when the error message
    // describes it.
    return err(fnd::cast::expected_found_error(
        AcceptedTypes::union_of(
            {AcceptedTypes::of_type(fnd::ty::kStrType), AcceptedTypes::of_type(fnd::ty::kLabelType),
             AcceptedTypes::of_type(fnd::ty::kFuncType), AcceptedTypes::of_type(fnd::ty::kLocationType),
             AcceptedTypes::of_type(fnd::ty::kSelectorType)}),
        v));
}

namespace {

// Fallback used by automatic_numbering whenever neither an element nor a page supplies a
// numbering. The result is unwrapped unchecked because the pattern is a fixed literal.
num::Numbering default_pattern() { return num::Numbering(num::numbering_pattern_parse("1.1").value()); }

// The numbering of element type E at the read: the element's own when it
// is an E that sets one, else the styles'.
template <class E>
std::optional<num::Numbering> element_numbering(const std::optional<Content>& found,
                                                const fnd::styles::StyleChain& chain) {
    // The content found may be absent or of another type, for instance the display element itself
    // when a heading counter is shown through counter_display_rule. The type test therefore guards
    // as<E>(), and a default E stands in so that the style chain can still answer.
    std::optional<num::Numbering> n;
    if (found && found->is<E>()) {
        n = fnd::element::get_resolved<&E::numbering>(found->as<E>(), chain);
    } else {
        n = fnd::element::get_resolved<&E::numbering>(E{}, chain);
    }
    return n;
}

// Picks the numbering when the caller gave none. Page keys ask the introspector for the numbering
// at the location; selector keys that name a heading, figure or equation ask that element or the
// styles; every other key falls back to "1.1". The location is the one already resolved by
// counter_display, while the styles come from the calling context.
SourceResult<num::Numbering> automatic_numbering(const CounterKey& key, engine::Engine& engine,
                                                 const Context& context, Location location, Span span) {
    const diag::HintedResult<fnd::styles::StyleChain> chain = fnd::context::tracked_context_styles(context);
    // Missing styles are not an error here: the fallback pattern is returned before any
    // introspection is made or recorded.
    if (chain.is_err()) return default_pattern();
    if (key.kind() == CounterKey::Kind::Page) {
        const num::Numbering* n = ask(engine.introspector).page_numbering(location);
        // The read is recorded even when no numbering came back, because the absence decides the
        // outcome just as a numbering would.
        engine::sink_push_introspection(
            engine.sink, morla_utils::make_arc<query::PageNumberingIntrospection>(location, span));
        return n ? *n : default_pattern();
    }
    const Selector* s = key.selector();
    // String keys have no selector, and label or other selectors name no element type, so both
    // leave elem null and take the fallback.
    const auto* elem = s ? s->get_if<fnd::selector::ElemSelector>() : nullptr;
    if (!elem) return default_pattern();
    // The query selects by location, so it looks for the element standing at the place of the read
    // and not for the nearest one matching the key.
    const Selector at = Selector::location(location);
    const std::optional<Content> found = ask(engine.introspector).query_first(at);
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<query::QueryFirstIntrospection>(at, span));
    // Stays empty for element types outside the three below and for elements whose numbering
    // resolves to none; both cases end in the fallback at the return.
    std::optional<num::Numbering> n;
    if (elem->elem == &fnd::content::element_of<model::heading::HeadingElem>()) {
        n = element_numbering<model::heading::HeadingElem>(found, chain.value());
    } else if (elem->elem == &fnd::content::element_of<model::figure::FigureElem>()) {
        n = element_numbering<model::figure::FigureElem>(found, chain.value());
    } else if (elem->elem == &fnd::content::element_of<math::equation::EquationElem>()) {
        n = element_numbering<math::equation::EquationElem>(found, chain.value());
    }
    return n ? std::move(*n) : default_pattern();
}

}  // namespace

// Shared by the display method and by counter_display_rule. It settles a location, reads the
// counter there, settles a numbering and applies it to the numbers. A null numbering means
// automatic, and a null selector means the location of the context. The order is fixed, since both
// the read and the automatic numbering depend on the location.
SourceResult<Value> counter_display(const CounterKey& key, engine::Engine& engine, const Context& context,
                                    Span span, const num::Numbering* numbering, const Selector* at,
                                    bool both) {
    Location location;
    if (at) {
        // The selector has to resolve to a single place; otherwise the error returns before any
        // counter is read.
        MORLA_TRY_ASSIGN(location,
                         fnd::selector::locatable_selector_resolve_unique(engine, context, *at, span));
    } else {
        MORLA_TRY_ASSIGN(location,
                         diag::hinted_at_span(fnd::context::tracked_context_location(context), span));
    }
    // The flag chooses which recorded read supplies the state; the numbers from either one go
    // through the same formatting below.
    MORLA_TRY_ASSIGN(CounterState numbers, both ? counter_both_recorded(engine, key, location, span)
                                                : counter_at_recorded(engine, key, location, span));
    std::optional<num::Numbering> chosen;
    if (numbering) {
        chosen = *numbering;
    } else {
        MORLA_TRY_ASSIGN(chosen, automatic_numbering(key, engine, context, location, span));
    }
    // With an explicit place, the numbering runs in a context located there, so a numbering
    // function that reads the context sees the target place and not the place of the call. The
    // styles remain those of the calling context.
    if (at) {
        const diag::HintedResult<fnd::styles::StyleChain> chain =
            fnd::context::tracked_context_styles(context);
        // The new context may hold a pointer into the local chain, so it must not be used beyond
        // this block. When styles are unavailable it gets null and the numbering is still applied.
        const Context there(location, chain.is_ok() ? &chain.value() : nullptr);
        return num::numbering_apply_value(*chosen, engine, there, span, numbers.numbers());
    }
    return num::numbering_apply_value(*chosen, engine, context, span, numbers.numbers());
}

namespace {

constexpr std::string_view kSource = "introspection/counter";

// The counter is the first positional argument, so each method takes it before reading its other
// positionals; swapping the order would hand the counter to the wrong parameter.
SourceResult<Counter> self_arg(Args& args) {
    return fnd::args::expect_positional<fnd::args::CounterCast>(args, "self");
}

SourceResult<Value> construct_call(engine::Engine&, const Context&, Args& args) {
    // The value is taken together with its span, so a failed key conversion is reported at the
    // argument rather than at the whole call.
    MORLA_TRY_ASSIGN(auto given, fnd::args::expect_positional<fnd::args::SpannedValueCast>(args, "key"));
    MORLA_TRY_ASSIGN(CounterKey key,
                     diag::hinted_at_span(counter_key_from_value(std::move(given.v)), given.span));
    MORLA_TRY(args.finish());
    return counter_value(Counter{std::move(key)});
}

// Reads the counter at the location of the current context. Without a location the call fails with
// an error at its own span, before the counter is looked at.
SourceResult<Value> get_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Counter self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TIMING_SCOPE("counter.get", args.span.raw());
    MORLA_TRY_ASSIGN(Location location,
                     diag::hinted_at_span(fnd::context::tracked_context_location(context), args.span));
    MORLA_TRY_ASSIGN(CounterState numbers, counter_at_recorded(engine, self.key, location, args.span));
    return counter_state_to_array(numbers);
}

SourceResult<Value> at_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Counter self, self_arg(args));
    MORLA_TRY_ASSIGN(Selector selector,
                     fnd::args::expect_positional<fnd::args::LocatableSelectorCast>(args, "selector"));
    // Arguments are finished before the selector is resolved, so a malformed call fails without
    // querying the document.
    MORLA_TRY(args.finish());
    MORLA_TIMING_SCOPE("counter.at", args.span.raw());
    MORLA_TRY_ASSIGN(Location location,
                     fnd::selector::locatable_selector_resolve_unique(engine, context, selector, args.span));
    MORLA_TRY_ASSIGN(CounterState numbers, counter_at_recorded(engine, self.key, location, args.span));
    return counter_state_to_array(numbers);
}

// A context location is required here as well and is handed to the recorded read, although the
// value asked for is the final one. A call without a location therefore fails just as get does.
SourceResult<Value> final_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Counter self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Location location,
                     diag::hinted_at_span(fnd::context::tracked_context_location(context), args.span));
    MORLA_TRY_ASSIGN(CounterState numbers, counter_final_recorded(engine, self.key, location, args.span));
    return counter_state_to_array(numbers);
}

// The update takes effect only where the returned element is placed.
Value update_content(CounterKey key, CounterUpdate update, Span span) {
    Content elem = fnd::content::content_new(CounterUpdateElem{std::move(key), std::move(update)});
    // The element takes the span of the method call, so later diagnostics that use the element's
    // span point at that call.
    elem.set_span(span);
    return Value::from_content(std::move(elem));
}

// Builds an element and reads no counter state, so neither the engine nor the context is used. The
// level defaults to 1, and level: 2 gives CounterUpdate::step(2).
SourceResult<Value> step_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Counter self, self_arg(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> level,
                     fnd::args::take_named<fnd::args::PositiveIntCast>(args, "level"));
    MORLA_TRY(args.finish());
    return update_content(std::move(self.key),
                          CounterUpdate::step(static_cast<std::uint64_t>(level.value_or(1))), args.span);
}

SourceResult<Value> update_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Counter self, self_arg(args));
    MORLA_TRY_ASSIGN(auto given, fnd::args::expect_positional<fnd::args::SpannedValueCast>(args, "update"));
    // The conversion runs now, so a value of the wrong type fails at the call with the argument's
    // span, not later where the element is placed.
    MORLA_TRY_ASSIGN(CounterUpdate update,
                     diag::hinted_at_span(counter_update_from_value(std::move(given.v)), given.span));
    MORLA_TRY(args.finish());
    return update_content(std::move(self.key), std::move(update), args.span);
}

// Turns the arguments into the pointers counter_display expects. The positional numbering may be
// left out, and an explicit auto counts as left out; both give a null numbering and so the
// automatic choice.
SourceResult<Value> display_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Counter self, self_arg(args));
    MORLA_TRY_ASSIGN(auto given, fnd::args::take_first_positional<fnd::args::SpannedValueCast>(args));
    std::optional<num::Numbering> numbering;
    if (given && !given->v.is(fnd::ValueKind::Auto)) {
        const fnd::ValueKind k = given->v.kind();
        // Unsuitable kinds are refused before the conversion so that the message can name auto
        // among the accepted types, which this method handles itself. An integer, for example,
        // ends here.
        if (k != fnd::ValueKind::Str && k != fnd::ValueKind::Symbol && k != fnd::ValueKind::Func &&
            k != fnd::ValueKind::Type) {
            return err(diag::error_at_span_list_lib(
                given->span, fnd::cast::expected_found_error(
                                 AcceptedTypes::union_of({AcceptedTypes::of_type(fnd::ty::kStrType),
                                                          AcceptedTypes::of_type(fnd::ty::kFuncType),
                                                          AcceptedTypes::of_type(fnd::ty::kAutoType)}),
                                 given->v)));
        }
        MORLA_TRY_ASSIGN(numbering,
                         diag::hinted_at_span(num::numbering_from_value(std::move(given->v)), given->span));
    }
    MORLA_TRY_ASSIGN(auto at, fnd::args::take_named<fnd::args::SmartLocatableSelectorCast>(args, "at"));
    MORLA_TRY_ASSIGN(std::optional<bool> both, fnd::args::take_named<fnd::args::BoolCast>(args, "both"));
    MORLA_TRY(args.finish());
    // An absent argument and an explicit auto both become null, which selects the context's
    // location. The pointer refers into the local at, as the numbering pointer does into its own
    // local, and both locals outlive the call below.
    const Selector* at_selector = at ? at->get_if() : nullptr;
    return counter_display(self.key, engine, context, args.span, numbering ? &*numbering : nullptr,
                           at_selector, both.value_or(false));
}

AcceptedTypes returns_counter() { return AcceptedTypes::of_type(fnd::ty::kCounterType); }
AcceptedTypes returns_numbers() {
    return AcceptedTypes::union_of(
        {AcceptedTypes::of_type(fnd::ty::kIntType), AcceptedTypes::of_type(fnd::ty::kArrayType)});
}

// Describes the parameter for the function record; the actual conversion is done by construct_call
// through counter_key_from_value, so a change to the accepted keys has to be made in both places.
std::vector<fnd::native::ParamInfo> construct_params() {
    return {fnd::native::param_positional(
        "key", fnd::args::LocatableSelectorCast::input(),
        "The key that identifies this counter: a string for a counter of its own, a label, an element "
        "function or a selector to count the matching elements, or the `page` function for the page counter.",
        "Counter::construct::key")};
}
// Supplies the leading self entry. Methods with further parameters append them after it, matching
// the order in which their call functions take the positionals.
std::vector<fnd::native::ParamInfo> self_params(std::string_view qualified) {
    return {fnd::native::param_self(fnd::args::CounterCast::input(), qualified)};
}
std::vector<fnd::native::ParamInfo> get_params() { return self_params("Counter::get::self_"); }
std::vector<fnd::native::ParamInfo> final_params() { return self_params("Counter::final_::self_"); }
std::vector<fnd::native::ParamInfo> at_params() {
    auto p = self_params("Counter::at::self_");
    p.push_back(fnd::native::param_positional("selector", fnd::args::LocatableSelectorCast::input(),
                                              "The place at which the counter's value should be retrieved.",
                                              "Counter::at::selector"));
    return p;
}
std::vector<fnd::native::ParamInfo> step_params() {
    auto p = self_params("Counter::step::self_");
    // The default named in the text is applied in step_call, so the two have to change together.
    fnd::native::ParamInfo level = fnd::native::param_named(
        "level", fnd::args::PositiveIntCast::input(),
        "The depth at which to step the counter. Defaults to `1`.", nullptr, "Counter::step::level");
    p.push_back(std::move(level));
    return p;
}
std::vector<fnd::native::ParamInfo> update_params() {
    auto p = self_params("Counter::update::self_");
    p.push_back(fnd::native::param_positional(
        "update",
        AcceptedTypes::union_of({AcceptedTypes::of_type(fnd::ty::kIntType),
                                 AcceptedTypes::of_type(fnd::ty::kArrayType),
                                 AcceptedTypes::of_type(fnd::ty::kFuncType)}),
        "If given an integer or array of integers, sets the counter to that value. If given a function, that "
        "function receives the previous counter value (with each number as a separate argument) and has to "
        "return the new value (integer or array).",
        "Counter::update::update"));
    return p;
}
std::vector<fnd::native::ParamInfo> display_params() {
    auto p = self_params("Counter::display::self_");
    fnd::native::ParamInfo numbering = fnd::native::param_positional(
        "numbering",
        AcceptedTypes::union_of({AcceptedTypes::of_type(fnd::ty::kStrType),
                                 AcceptedTypes::of_type(fnd::ty::kFuncType),
                                 AcceptedTypes::of_type(fnd::ty::kAutoType)}),
        "A numbering pattern or a function, which specifies how to display the counter.",
        "Counter::display::numbering");
    // Matches display_call, which accepts a call without this argument and then chooses the
    // numbering itself.
    numbering.required = false;
    p.push_back(std::move(numbering));
    return p;
}

}  // namespace

// Each record pairs a call function with the functions that describe its parameters and result.
// The designated initialisers must keep the member order of the record type, and members left out
// take their defaults.
const NativeFuncRecord kCounterConstruct = {
    .call = &construct_call,
    .name = "counter",
    .title = "Construct",
    .docs = "Create a new counter identified by a key.",
    .source_path = kSource,
    .qualified_name = "Counter::construct",
    .params = &construct_params,
    .returns = &returns_counter,
};
// Marked contextual because get_call needs a location from its context; the same holds for at,
// final and display, whose calls read the context too.
const NativeFuncRecord kCounterGet = {
    .call = &get_call,
    .name = "get",
    .title = "Get",
    .docs = "Retrieves the value of the counter at the current location.",
    .source_path = kSource,
    .qualified_name = "Counter::get",
    .params = &get_params,
    .returns = &returns_numbers,
    .contextual = true,
};
const NativeFuncRecord kCounterAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs = "Retrieves the value of the counter at the given location.",
    .source_path = kSource,
    .qualified_name = "Counter::at",
    .params = &at_params,
    .returns = &returns_numbers,
    .contextual = true,
};
const NativeFuncRecord kCounterFinal = {
    .call = &final_call,
    .name = "final",
    .title = "Final",
    .docs = "Retrieves the value of the counter at the end of the document.",
    .source_path = kSource,
    .qualified_name = "Counter::final_",
    .params = &final_params,
    .returns = &returns_numbers,
    .contextual = true,
};
// Not marked contextual: step_call ignores its context and merely returns an element. The update
// record below follows the same pattern.
const NativeFuncRecord kCounterStep = {
    .call = &step_call,
    .name = "step",
    .title = "Step",
    .docs = "Increases the value of the counter by one.",
    .source_path = kSource,
    .qualified_name = "Counter::step",
    .params = &step_params,
    .returns = &fnd::native::returns_content,
};
const NativeFuncRecord kCounterUpdate = {
    .call = &update_call,
    .name = "update",
    .title = "Update",
    .docs = "Updates the value of the counter.",
    .source_path = kSource,
    .qualified_name = "Counter::update",
    .params = &update_params,
    .returns = &fnd::native::returns_content,
};
const NativeFuncRecord kCounterDisplay = {
    .call = &display_call,
    .name = "display",
    .title = "Display",
    .docs = "Displays the value of the counter.",
    .source_path = kSource,
    .qualified_name = "Counter::display",
    .params = &display_params,
    .returns = &fnd::native::returns_any,
    .contextual = true,
};

// Shows a display element by the same route as the display method, but with a context made from
// the element's own location and the styles given here. The selector passed is null, so the
// counter is read where the element stands, and errors carry the element's span.
SourceResult<Content> counter_display_rule(const Content& elem, engine::Engine& engine,
                                           const fnd::styles::StyleChain& styles) {
    const CounterDisplayElem& d = elem.as<CounterDisplayElem>();
    const Context context(elem.location(), &styles);
    // An automatic numbering becomes null, which makes counter_display choose one from the key and
    // the styles. The pointer refers into the element, which outlives the call.
    const num::Numbering* numbering = d.numbering.is_custom() ? &d.numbering.get() : nullptr;
    MORLA_TRY_ASSIGN(Value shown,
                     counter_display(d.counter, engine, context, elem.span(), numbering, nullptr, d.both));
    return fnd::value::value_display(std::move(shown));
}

const NativeFuncRecord* constructor_record() { return &kCounterConstruct; }

// Gathers the methods reachable on the type. The constructor is absent because constructor_record
// hands it out separately; a new method needs its record added to this list.
fnd::scope::Scope counter_scope() {
    fnd::scope::Scope s;
    for (const NativeFuncRecord* r :
         {&kCounterStep, &kCounterUpdate, &kCounterGet, &kCounterAt, &kCounterFinal, &kCounterDisplay})
        s.define_native(*r);
    return s;
}

}  // namespace morla_library::introspection::counter
