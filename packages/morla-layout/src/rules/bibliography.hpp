#pragma once
// The paged rules of citation groups, bibliographies and the two elements
// of citation-style output.
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/bibliography/csl_elems.hpp"
#include "morla_library/model/bibliography/works.hpp"
#include "morla_library/model/cite.hpp"

namespace morla_layout::rules {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

SourceResult<Content> cite_group_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> bibliography_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> csl_light_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> csl_indent_rule(const Content& elem, Engine& engine, const StyleChain& styles);

// A reference list as the bibliography shows it: one block per reference
// (with a hanging indent when the style asks for one), or a grid of labels
// and references when any reference has a label. Tagged for PDF.
SourceResult<Content> bibliography_references_content(
    const morla_library::model::bibliography::ReferenceList& list, morla_syntax::Span span, Engine& engine,
    const StyleChain& styles);

}  // namespace morla_layout::rules
