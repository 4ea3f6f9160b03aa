// The decimal type's constructor.
#include "morla_library/foundations/numbers/decimal_natives.hpp"

#include <variant>

#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/linked.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::decimal {

namespace {

using args::Args;
using cast::AcceptedTypes;
using diag::SourceResult;
using morla_syntax::Span;
using morla_utils::err;
using native::Context;
using native::Engine;

constexpr std::string_view kSource = "foundations/decimal";

// A symbol is not in this list, although construct takes one by turning it into a string before
// the cast.
AcceptedTypes value_accepted() {
    return cast::accepted_types_of(
        {&ty::kDecimalType, &ty::kIntType, &ty::kBoolType, &ty::kFloatType, &ty::kStrType});
}
AcceptedTypes returns_decimal() { return AcceptedTypes::of_type(ty::kDecimalType); }

// This only describes the argument. The function construct reads it itself under the same name
// "value", so a rename has to be made in both places.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional("value", value_accepted(),
                                     "The value that should be converted to a decimal.",
                                     "Decimal::construct::value")};
}

// Whether the argument at `span` was written as a float literal, and its
// text then. Any failure to find out means no.
std::optional<Str> float_literal_at(const Engine& engine, Span span) {
    // A span that carries no file id cannot be traced back to source text, so the answer is no.
    std::optional<morla_syntax::path::PathId> id = morla_syntax::span::span_id(span);
    if (!id) return std::nullopt;
    // A missing world is a broken precondition rather than bad user input, hence a panic and not a
    // diagnostic.
    if (!engine.world) morla_utils::panic("engine without a world");
    auto source = engine.world->source(*id);
    if (source.is_err()) return std::nullopt;
    // The source outlives every cursor below.
    const morla_syntax::Source& src = *source;
    morla_syntax::LinkedNode root =
        morla_syntax::node::linked_node_new(morla_syntax::source::source_root(src));
    // Stays empty when the span is neither a range nor numbered, or when the lookup finds nothing;
    // the test below treats both as no literal.
    std::optional<morla_syntax::LinkedNode> node;
    if (span.is_range()) {
        node = morla_syntax::node::linked_node_find_range(root, span.range_start(), span.range_end());
    } else if (span.is_numbered()) {
        node = morla_syntax::node::linked_node_find(root, span.number());
    }
    // Only the syntax at the span counts, not the value. An argument given as a variable that
    // holds a float is a different kind of node and yields nothing.
    if (!node || node->kind() != morla_syntax::SyntaxKind::Float) return std::nullopt;
    return morla_syntax::node::node_text(node->get());
}

// Only adds a warning to the engine and returns, so the conversion goes on whether or not a
// literal was found.
void warn_if_float_literal(Engine& engine, Span span) {
    std::optional<Str> literal = float_literal_at(engine, span);
    if (!literal) return;
    std::string hint = "use a string in the decimal constructor to avoid loss of precision: `decimal(";
    // The literal goes in as it was typed, through string_repr, so 1.10 keeps its trailing zero in
    // the suggested call.
    hint += repr::string_repr(literal->view());
    hint += ")`";
    diag::warn_with_hints(
        engine, span, diag::HintedString(Str("creating a decimal using imprecise float literal"), {hint}));
}

diag::DiagnosticList at_value(Span span, std::string message) {
    return diag::error_at_span_list(span, Str(message));
}

// Reduces the argument to one of five alternatives, then converts each in its own way. Every
// failure is reported at the span of the argument, not of the whole call.
SourceResult<Value> construct(Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(args::Spanned<Value> arg,
                     args::expect_positional<args::SpannedValueCast>(args, "value"));
    const Span span = arg.span;
    Value v = std::move(arg.v);
    // A symbol stands for its text.
    if (v.is(ValueKind::Symbol)) v = Value::from_str(symbol::symbol_get(v.as_symbol()));
    diag::HintedResult<cast::DecimalFromAny> any = cast::decimal_from_any(std::move(v));
    if (any.is_err()) return err(diag::error_at_span_list_lib(span, std::move(any).error()));

    Decimal out;
    // The case numbers are positions in cast::DecimalFromAny: decimal, integer, boolean, float,
    // text. Reordering that variant means reordering these cases too, since a wrong pairing of
    // numeric types could still compile.
    switch (any->index()) {
        case 0:
            out = std::get<0>(*any);
            break;
        case 1:
            out = Decimal::from_i64(std::get<1>(*any));
            break;
        case 2:
            out = Decimal::from_bool(std::get<2>(*any));
            break;
        case 3: {
            const double f = std::get<3>(*any);
            // Runs before the conversion, so a literal that then fails to convert gives the
            // warning as well as the error.
            warn_if_float_literal(engine, span);
            std::optional<Decimal> d = Decimal::from_f64(f);
            if (!d) {
                return err(at_value(
                    span, "float is not a valid decimal: " + repr::format_float(f, std::nullopt, true, "")));
            }
            out = *d;
            break;
        }
        // Stands for index 4, the text. A further alternative would also land here, and
        // std::get<4> would throw for it.
        default: {
            auto parsed = decimal_from_text(std::get<4>(*any).view());
            if (parsed.is_err()) return err(at_value(span, std::move(parsed).error()));
            out = *parsed;
            break;
        }
    }
    // Surplus arguments are checked last, so a value that cannot be converted is reported ahead of
    // them.
    MORLA_TRY(args.finish());
    return Value::from_decimal(out);
}

}  // namespace

const NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "decimal",
    .title = "Construct",
    .docs =
        "Converts a value to a decimal. A float is converted from its exact base-2 value; write the number "
        "as "
        "a string to keep every digit.",
    .source_path = kSource,
    .qualified_name = "Decimal::construct",
    .params = &construct_params,
    .returns = &returns_decimal,
};

// The record has static storage, so the pointer stays valid while the program runs and must not be
// freed.
const NativeFuncRecord* constructor_record() { return &kConstruct; }

}  // namespace morla_library::foundations::decimal
