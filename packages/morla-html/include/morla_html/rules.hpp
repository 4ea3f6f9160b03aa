#pragma once
// The native show rules of the HTML target and what the realiser and the
// routines record ask of the HTML package.
#include <optional>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_utils/pico.hpp"

namespace morla_html {

// Whether an element of this tag is inline content for paragraph grouping:
// phrasing tags and MathML's root, never script or template.
bool is_listed_tag(morla_utils::pico::PicoStr tag);
// The one tag that ends a run of spaces as a line break does.
bool is_space_ending_tag(morla_utils::pico::PicoStr tag);

// Routine 6: the body of an HTML element of a MathML tag (own, else the
// chain's), for the math item tree; nothing for any other content.
std::optional<morla_library::foundations::Value> listed_elem_body(
    const morla_library::foundations::content::Content& content,
    const morla_library::foundations::styles::StyleChain& styles);
// Routine 7: `html.elem` called with arguments.
morla_library::diag::SourceResult<morla_library::foundations::content::Content> elem_construct(
    morla_library::engine::Engine& engine, morla_library::foundations::args::Args& args);
// Routine 8: the content inside an inline wrapper carrying the colour.
morla_library::foundations::content::Content color_wrap(
    const morla_library::foundations::content::Content& content, morla_library::visualize::Color color);
// Routine 5: the module "html".
morla_library::foundations::module::Module html_module();

}  // namespace morla_html

namespace morla_html::rules {

// Enters the HTML target's rules (and the paged rule of `frame`) into the
// table; a duplicate is a broken invariant.
void register_html_rules(morla_library::native_rules::NativeRuleMap& map);

// The number of entries `register_html_rules` makes.
inline constexpr std::size_t kHtmlRuleCount = 39;

}  // namespace morla_html::rules
