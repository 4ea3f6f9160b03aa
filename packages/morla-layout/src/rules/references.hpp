#pragma once
// The paged rules of links, references, footnotes and outlines.
#include <optional>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/dir.hpp"

namespace morla_layout::rules {

using RuleResult = morla_library::diag::SourceResult<morla_library::foundations::content::Content>;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

RuleResult link_marker_rule(const Content& elem, Engine& engine, const StyleChain& styles);
RuleResult link_rule(const Content& elem, Engine& engine, const StyleChain& styles);
RuleResult direct_link_rule(const Content& elem, Engine& engine, const StyleChain& styles);
RuleResult footnote_rule(const Content& elem, Engine& engine, const StyleChain& styles);
RuleResult footnote_entry_rule(const Content& elem, Engine& engine, const StyleChain& styles);
// The width `prefix` takes laid out alone, read off its shaped run where
// that is all its layout would be; none where it must be laid out. `dir`
// is the text direction of `styles`.
std::optional<morla_library::layout::Abs> plain_prefix_width(const Content& prefix, Engine& engine,
                                                             const StyleChain& styles,
                                                             morla_library::layout::Dir dir);
RuleResult outline_rule(const Content& elem, Engine& engine, const StyleChain& styles);
RuleResult outline_entry_rule(const Content& elem, Engine& engine, const StyleChain& styles);
// Shared with the HTML target.
RuleResult reference_show_rule(const Content& elem, Engine& engine, const StyleChain& styles);

}  // namespace morla_layout::rules
