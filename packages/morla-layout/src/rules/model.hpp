/*
 * Declares show rules that share one signature: each takes the element, the engine and the styles
 * in force, and returns either the content that stands in for the element or the diagnostics of a
 * failure, so a caller can hold them under a single function type.
 */
#pragma once
// Paged rules of the document title, figures and their captions, and quotes.
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_layout::rules {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

SourceResult<Content> title_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> figure_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> figure_caption_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> quote_rule(const Content& elem, Engine& engine, const StyleChain& styles);

}  // namespace morla_layout::rules
