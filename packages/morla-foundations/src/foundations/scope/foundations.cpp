// Assertions, `panic`, `eval` and `target`.
#include "morla_library/foundations/scope/foundations.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations {

namespace {

using args::Args;
using cast::AcceptedTypes;
using diag::HintedResult;
using diag::HintedString;
using diag::SourceResult;
using morla_syntax::lexer::LexMode;
using morla_utils::CompactStr;
using morla_utils::err;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;
using native::ParamInfo;

constexpr std::string_view kSource = "foundations";
constexpr std::string_view kTargetSource = "foundations/target";

// A body's failure, at the span of the whole argument list.
SourceResult<Value> fail_at(morla_syntax::Span span, std::string message) {
    return err(diag::error_at_span_list(span, CompactStr(message)));
}

// ---- assert -----------------------------------------------------------------------

SourceResult<Value> assert_call(Engine&, const Context&, Args& args) {
    // The arguments are taken out of `args` one by one. A missing or badly typed condition returns
    // its error from here, before the message is read.
    MORLA_TRY_ASSIGN(bool condition, args::expect_positional<args::BoolCast>(args, "condition"));
    MORLA_TRY_ASSIGN(std::optional<Str> message, args::take_named<args::StrCast>(args, "message"));
    // Comes before the condition is tested, so an error in the argument list is reported even when
    // the assertion would pass.
    MORLA_TRY(args.finish());
    if (condition) return Value::none();
    // The user's message is added to the fixed prefix, as in `assertion failed: math broke`.
    if (message) return fail_at(args.span, "assertion failed: " + std::string(message->view()));
    return fail_at(args.span, "assertion failed");
}

// The shared reading of `assert.eq` and `assert.ne`; `want_equal` tells them
// apart.
SourceResult<Value> compare_call(Args& args, bool want_equal) {
    // The order of these two reads decides which positional argument is the left value, and so the
    // order in which the failure message shows them.
    MORLA_TRY_ASSIGN(Value left, args::expect_positional<args::AnyValueCast>(args, "left"));
    MORLA_TRY_ASSIGN(Value right, args::expect_positional<args::AnyValueCast>(args, "right"));
    MORLA_TRY_ASSIGN(std::optional<Str> message, args::take_named<args::StrCast>(args, "message"));
    MORLA_TRY(args.finish());
    // One test covers both functions by comparing the outcome with the wanted one. For
    // `assert.ne(3, 3)` the values are equal (true) while `want_equal` is false, so the test fails
    // and an error is built; for `assert.ne(3, 4)` both sides are false and the call passes.
    if (values_equal(left, right) == want_equal) return Value::none();
    const std::string_view kind = want_equal ? "equality" : "inequality";
    std::string text(kind);
    text += " assertion failed: ";
    // A given message takes the place of the two values, not of the prefix. `assert.eq(1, 2)`
    // reports `equality assertion failed: value 1 was not equal to 2`, and with the message `oops`
    // it reports `equality assertion failed: oops`.
    if (message) {
        text += message->view();
    } else {
        text += "value ";
        text += repr::value_repr(left).view();
        text += want_equal ? " was not equal to " : " was equal to ";
        text += repr::value_repr(right).view();
    }
    return fail_at(args.span, std::move(text));
}

SourceResult<Value> assert_eq_call(Engine&, const Context&, Args& args) { return compare_call(args, true); }
SourceResult<Value> assert_ne_call(Engine&, const Context&, Args& args) { return compare_call(args, false); }

AcceptedTypes message_accepted() { return AcceptedTypes::of_type(ty::kStrType); }

std::vector<ParamInfo> assert_params() {
    return {
        native::param_positional("condition", AcceptedTypes::of_type(ty::kBoolType),
                                 "The condition that must be true for the assertion to pass.",
                                 "assert::condition"),
        native::param_named("message", message_accepted(), "The error message when the assertion fails.",
                            nullptr, "assert::message"),
    };
}

// `eq` and `ne` share the shape of their parameter lists.
std::vector<ParamInfo> compare_params(std::string_view left_qualified, std::string_view right_qualified,
                                      std::string_view message_qualified) {
    // The order must follow the reads in `compare_call`, left before right. Only the qualified
    // names differ between the two functions, so they are passed in.
    return {
        native::param_positional("left", AcceptedTypes::any(), "The first value to compare.", left_qualified),
        native::param_positional("right", AcceptedTypes::any(), "The second value to compare.",
                                 right_qualified),
        native::param_named("message", message_accepted(),
                            "An optional message to display on error instead of the representations of the "
                            "compared values.",
                            nullptr, message_qualified),
    };
}
std::vector<ParamInfo> assert_eq_params() {
    return compare_params("assert::eq::left", "assert::eq::right", "assert::eq::message");
}
std::vector<ParamInfo> assert_ne_params() {
    return compare_params("assert::ne::left", "assert::ne::right", "assert::ne::message");
}

// Builds the scope that makes `eq` and `ne` reachable as `assert.eq` and `assert.ne`. It is
// attached to `kAssert` as a function pointer, and the two records it refers to are defined near
// the end of the file.
scope::Scope assert_scope() {
    scope::Scope s;
    s.define_native(kAssertEq);
    s.define_native(kAssertNe);
    return s;
}

// ---- panic ------------------------------------------------------------------------

SourceResult<Value> panic_call(Engine&, const Context&, Args& args) {
    // Takes the positional values first and leaves named arguments in `args`, so that the `finish`
    // call below deals with them.
    MORLA_TRY_ASSIGN(std::vector<Value> values, args::take_all_positional<args::AnyValueCast>(args));
    MORLA_TRY(args.finish());
    // Every path through this function ends in an error; when the arguments are in order, the text
    // comes from `panic_impl`. No values at all is valid and gives the plain `panicked`.
    return err(diag::error_at_span_list_lib(args.span, panic_impl(values)));
}

std::vector<ParamInfo> panic_params() {
    return {native::param_variadic("values", AcceptedTypes::any(),
                                   "The values to panic with and display to the user.", "panic::values")};
}

// Nothing: the call never returns.
AcceptedTypes returns_never() { return AcceptedTypes::nothing(); }

constexpr std::string_view kPanicKeywords[] = {"error"};

// ---- eval -------------------------------------------------------------------------

constexpr enums::EnumEntry kEvalModes[] = {
    {"markup", "Evaluate as markup, as in a Morla file."},
    {"math", "Evaluate as math, as in an equation."},
    {"code", "Evaluate as code, as after a hash."},
};
// Runs parallel to `kEvalModes`: entry i here is the lexer mode for name i there. Both lists must
// keep the same order and length, or a mode name would select the wrong syntax or index past the
// end.
constexpr std::array<LexMode, 3> kEvalModeValues = {LexMode::Markup, LexMode::Math, LexMode::Code};

// Reads the `mode` argument in two steps, from name to position and from position to lexer mode.
// For example, `math` is at position 1, which gives `LexMode::Math`. A failed name lookup returns
// its error before the array is indexed.
struct EvalModeCast {
    using Output = LexMode;
    static HintedResult<LexMode> cast(Value&& v) {
        MORLA_TRY_ASSIGN(std::uint8_t i, enums::enum_index_from_value(std::move(v), kEvalModes));
        return kEvalModeValues[i];
    }
};

using DictCast = args::KindCast<ValueKind::Dict, ty::kDictType, dict::Dict,
                                [](Value& v) { return std::move(v.as_dict()); }>;

using EvalSourceCast = args::FnCast<std::string, &eval_source_from_value>;

SourceResult<Value> eval_call(Engine& engine, const Context& context, Args& args) {
    // The span of the source argument is kept apart from that of the call, because `eval_impl`
    // uses it both for the evaluated text and for the names bound in its scope.
    MORLA_TRY_ASSIGN(args::Spanned<std::string> source,
                     args::expect_positional<args::WithSpan<EvalSourceCast>>(args, "source"));
    MORLA_TRY_ASSIGN(std::optional<LexMode> mode, args::take_named<EvalModeCast>(args, "mode"));
    MORLA_TRY_ASSIGN(std::optional<dict::Dict> names, args::take_named<DictCast>(args, "scope"));
    MORLA_TRY(args.finish());
    // Absent arguments fall back to code mode and an empty dictionary. The temporary dictionary
    // lives until the end of the full expression, so the reference `eval_impl` receives holds for
    // the whole call.
    return eval_impl(engine, context, source.v, source.span, mode.value_or(LexMode::Code),
                     names ? *names : dict::Dict());
}

// These two functions supply the defaults listed in the parameter records. `eval_call` applies its
// own fallbacks, so a changed default has to be changed in both places.
Value default_mode() { return Value::from_str("code"); }
Value default_scope() { return Value::from_dict(dict::Dict()); }

std::vector<ParamInfo> eval_params() {
    return {
        native::param_positional("source", AcceptedTypes::of_type(ty::kStrType),
                                 "A string of Morla code to evaluate.", "eval::source"),
        native::param_named("mode", enums::enum_accepted(kEvalModes),
                            "The syntactical mode in which the string is parsed.", &default_mode,
                            "eval::mode"),
        native::param_named("scope", AcceptedTypes::of_type(ty::kDictType),
                            "A scope of definitions that are made available.", &default_scope, "eval::scope"),
    };
}

// ---- target -----------------------------------------------------------------------

SourceResult<Value> target_call(Engine&, const Context& context, Args& args) {
    // The function takes no arguments, so nothing is read before this check, and an argument error
    // is reported ahead of a missing context.
    MORLA_TRY(args.finish());
    // The target is read from the styles of the current context. If the context cannot supply
    // them, the hinted error is placed at the span of the argument list.
    HintedResult<styles::StyleChain> chain = context::tracked_context_styles(context);
    if (chain.is_err()) return err(diag::error_at_span_list_lib(args.span, std::move(chain).error()));
    return Value::from_str(target::target_str(target_from_styles(chain.value())));
}

}  // namespace

// ---- bodies -------------------------------------------------------------------------

HintedString panic_impl(std::span<const Value> values) {
    // Without this case an empty list would give a prefix with nothing after the colon.
    if (values.empty()) return diag::hinted_from_str("panicked");
    std::string text = "panicked with: ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before each value but the first, so none trails at the end.
        if (i > 0) text += ", ";
        const Value& v = values[i];
        // Strings are added as they are, and other values through their representation. The values
        // `answer is` and 42 therefore give `panicked with: answer is, 42`.
        if (v.is(ValueKind::Str)) {
            text += v.as_str().view();
        } else {
            text += repr::value_repr(v).view();
        }
    }
    return diag::hinted_from_str(text);
}

// Copies the characters, so the result does not depend on the `Str` that is destroyed at the end
// of this call.
std::string owned_text_from_str(Str s) { return std::string(s.view()); }

HintedResult<std::string> eval_source_from_value(Value v) {
    // Checks the kind before converting, so that other kinds get the error naming the string type
    // and `v` is still whole when that error describes it. A symbol passes and is turned into its
    // text below.
    if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol)) {
        return err(cast::expected_found_type(ty::kStrType, v));
    }
    MORLA_TRY_ASSIGN(Str s, str::str_from_value(std::move(v)));
    return owned_text_from_str(std::move(s));
}

// Evaluates `source` with `names` as extra definitions. The work is done by the routine found in
// the engine, and its value or diagnostics are returned unchanged.
SourceResult<Value> eval_impl(Engine& engine, const Context& context, std::string_view source,
                              morla_syntax::Span span, LexMode mode, const dict::Dict& names) {
    // The names are bound where the text was written, so that a reference to
    // one points at the source argument.
    scope::Scope scope;
    // The scope starts empty, so it contains just the caller's names. They share one span,
    // whichever key they came from.
    for (const auto& [key, value] : names) scope.bind(key, scope::Binding(value, span));
    const engine::Routines& routines = engine.routines_ref();
    // A missing evaluator is a fault in how the engine was set up, not in the user's text, so it
    // panics instead of returning a source error.
    if (!routines.eval_string) morla_utils::panic("routines without the string evaluator");
    return routines.eval_string(engine, context, source, span, mode, scope);
}

target::Target target_from_styles(const styles::StyleChain& chain) {
    // The target is stored as field 0 of `TargetElem`, so moving that field within the element
    // means changing the index here.
    return element::get_from_styles<content::TargetElem, 0>(chain);
}

// ---- the records ----------------------------------------------------------------------

const NativeFuncRecord kAssert = {
    .call = &assert_call,
    .name = "assert",
    .title = "Assert",
    .docs =
        "Ensures that a condition is fulfilled.\n\nFails with an error if the condition is not fulfilled. "
        "Does not produce any output in the document.\n\n```example\n#assert(1 < 2, message: \"math "
        "broke\")\n```",
    .source_path = kSource,
    .qualified_name = "assert",
    .scope = &assert_scope,
    .params = &assert_params,
    .returns = &native::returns_none,
};

// The short name `eq` is how `assert_scope` exposes the function under `assert`; the qualified
// name `assert::eq` matches the prefix used for its parameters.
const NativeFuncRecord kAssertEq = {
    .call = &assert_eq_call,
    .name = "eq",
    .title = "Assert Equal",
    .docs =
        "Ensures that two values are equal.\n\nFails with an error if the first value is not equal to the "
        "second. Does not produce any output in the document.\n\n```example\n#assert.eq(10, 10)\n```",
    .source_path = kSource,
    .qualified_name = "assert::eq",
    .params = &assert_eq_params,
    .returns = &native::returns_none,
};

const NativeFuncRecord kAssertNe = {
    .call = &assert_ne_call,
    .name = "ne",
    .title = "Assert Not Equal",
    .docs =
        "Ensures that two values are not equal.\n\nFails with an error if the first value is equal to the "
        "second. Does not produce any output in the document.\n\n```example\n#assert.ne(3, 4)\n```",
    .source_path = kSource,
    .qualified_name = "assert::ne",
    .params = &assert_ne_params,
    .returns = &native::returns_none,
};

// The return type is the empty set of types, in keeping with `panic_call`, which has no successful
// result.
const NativeFuncRecord kPanic = {
    .call = &panic_call,
    .name = "panic",
    .title = "Panic",
    .docs =
        "Fails with an error.\n\nArguments are displayed to the user (not rendered in the document) as "
        "strings, converting with `repr` if necessary.\n\n```example\n#let answer = 42\n#if answer != 42 "
        "{\n  panic(\"answer is\", answer)\n}\n```",
    .keywords = kPanicKeywords,
    .source_path = kSource,
    .qualified_name = "panic",
    .params = &panic_params,
    .returns = &returns_never,
};

// Declares that any type may be returned, since the result depends on the evaluated text.
const NativeFuncRecord kEval = {
    .call = &eval_call,
    .name = "eval",
    .title = "Evaluate",
    .docs =
        "Evaluates a string as Morla code.\n\nThis function should only be used as a last resort.\n\n"
        "```example\n#eval(\"1 + 1\") \\\n#eval(\"(1, 2, 3, 4)\").len() \\\n#eval(\"*Markup!*\", mode: "
        "\"markup\") \\\n```",
    .source_path = kSource,
    .qualified_name = "eval",
    .params = &eval_params,
    .returns = &native::returns_any,
};

// No parameter list is given because `target_call` reads no arguments. The contextual flag goes
// with its need for the styles of the current context.
const NativeFuncRecord kTarget = {
    .call = &target_call,
    .name = "target",
    .title = "Target",
    .docs =
        "Returns the current export target.\n\nThis function returns either `\"paged\"` (for PDF, PNG and "
        "SVG export), `\"html\"` (for HTML export) or `\"bundle\"` (for bundle export). It needs context: "
        "wrap it in a `context` expression.",
    .source_path = kTargetSource,
    .qualified_name = "target",
    .returns = &native::returns_str,
    .contextual = true,
};

}  // namespace morla_library::foundations
