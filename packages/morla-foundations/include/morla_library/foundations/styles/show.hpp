#pragma once
// Show rules applied to content: attaching a recipe to the content that
// follows its rule, and applying one recipe's transformation to one element.
// Which elements a recipe reaches, in which order, how deep rules may nest
// and that none applies twice are realisation's business.
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::foundations::content {

// A recipe without selector is applied to the whole content at once; one
// with a selector goes in front of the content's style list (a styled
// element keeps its span; other content is wrapped, detached).
diag::SourceResult<Content> content_styled_with_recipe(Content content, engine::Engine& engine,
                                                       const context::Context& context,
                                                       styles::Recipe recipe);

// The recipe's transformation of one element: its content, the result of its
// function called with the element, or the element restyled. A result
// without a span of its own takes the recipe's. A failing function of a rule
// with a selector gets a show-rule trace entry naming the element.
diag::SourceResult<Content> apply_show_transformation(const styles::Recipe& recipe, engine::Engine& engine,
                                                      const context::Context& context, Content elem);

// The byte range of a place, read through the engine's world (`world` is
// the engine's tracked world): raw ranges stand for themselves, numbered
// spans need their source. For traces of errors (diag.hpp).
std::optional<diag::SpanRange> range_in_world(const void* world, diag::WideSpan span);

}  // namespace morla_library::foundations::content
