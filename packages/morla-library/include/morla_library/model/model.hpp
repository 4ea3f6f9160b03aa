#pragma once
// The document model's part of the standard library.
#include "morla_library/foundations/scope/scope.hpp"

namespace morla_library::library {
struct Features;
}

namespace morla_library::model {

// Binds the model group with category 5 in the library's order (document,
// asset with the bundle feature, par, parbreak, strong, emph, list, enum,
// terms, link, title, heading, divider, figure, quote, footnote, outline,
// ref, cite, bibliography, table, numbering), then resets the category.
void define_model_module(foundations::scope::Scope& global, const library::Features& features);

}  // namespace morla_library::model
