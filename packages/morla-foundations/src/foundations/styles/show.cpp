// Show rules applied to content.
#include "morla_library/foundations/styles/show.hpp"

#include <optional>
#include <utility>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_syntax/source.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::foundations::content {

// The world comes untyped because this function is passed as a callback together with
// &engine.world, so the pointer must be to an engine::TrackedWorld. A span without a file, a
// detached span and a source that fails to load all give nullopt.
std::optional<diag::SpanRange> range_in_world(const void* world, diag::WideSpan span) {
    const auto& w = *static_cast<const engine::TrackedWorld*>(world);
    const std::optional<morla_syntax::path::PathId> id = morla_syntax::span::span_id(span.span);
    if (!id || span.span.is_detached()) return std::nullopt;
    std::optional<morla_syntax::span::ByteRange> range;
    // A numbered span has to be resolved against its source text, so it needs the world. A range
    // span already carries its bytes and is answered without one.
    if (span.span.is_numbered()) {
        if (!w) return std::nullopt;
        auto source = w->source(*id);
        if (source.is_err()) return std::nullopt;
        range = morla_syntax::source::source_precise_range(source.value(), span);
    } else if (span.span.is_range()) {
        range = morla_syntax::span::span_direct_range(span);
    }
    if (!range) return std::nullopt;
    return diag::SpanRange{range->start, range->end};
}

// A recipe with no selector has nothing to wait for and transforms the content at once. One with a
// selector is stored as a style around the content, and engine and context are then unused.
diag::SourceResult<Content> content_styled_with_recipe(Content content, engine::Engine& engine,
                                                       const context::Context& context,
                                                       styles::Recipe recipe) {
    if (recipe.selector.is_none())
        return apply_show_transformation(recipe, engine, context, std::move(content));
    return styles::content_styled_with_map(std::move(content),
                                           styles::styles_from_one(styles::Style(std::move(recipe))));
}

diag::SourceResult<Content> apply_show_transformation(const styles::Recipe& recipe, engine::Engine& engine,
                                                      const context::Context& context, Content elem) {
    std::optional<Content> result;
    if (const Content* replacement = std::get_if<Content>(&recipe.transform)) {
        // The replacement is copied because the recipe is const and may be applied again; elem
        // itself is dropped.
        result = *replacement;
    } else if (const func::Func* f = std::get_if<func::Func>(&recipe.transform)) {
        // Name and span are read before elem is moved into the call, since the error trace below
        // still needs them.
        const std::string_view name = elem.elem().name;
        const morla_syntax::Span elem_span = elem.span();
        diag::SourceResult<Value> out = func::call_func_with_content(*f, engine, context, std::move(elem));
        if (out.is_err()) {
            diag::DiagnosticList errors = std::move(out).error();
            // Without a selector the errors go back as they are; with one, each failure gets a
            // ShowRule trace that names the matched element and its span.
            if (recipe.selector.is_none()) return morla_utils::err(std::move(errors));
            return morla_utils::err(diag::diagnostics_with_trace(std::move(errors), diag::TraceKind::ShowRule,
                                                                 CompactStr(name), elem_span, &range_in_world,
                                                                 &engine.world));
        }
        result = value::value_display(std::move(out).value());
    } else {
        const auto& list = std::get<styles::RecipeStyles>(recipe.transform);
        result = styles::content_styled_with_map(std::move(elem), list.get());
    }
    // Whichever transformation ran, the result takes the recipe's span and not that of the element
    // it replaced.
    return std::move(*result).spanned(recipe.span);
}

}  // namespace morla_library::foundations::content
