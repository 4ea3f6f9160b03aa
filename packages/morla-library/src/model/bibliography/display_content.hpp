#pragma once
// Citation-style output to content: the processor's display trees become
// text, emphasis, links and the csl elements, so that citations and
// references are laid out and styled like any other text.
#include <optional>
#include <span>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"
#include "platform_csl/display.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::model::bibliography {

using foundations::content::Content;

// What one conversion needs besides the tree. The look-ups are indexed by
// the citation's position in its request; an index past the end is none.
struct CslConvertContext {
    engine::Engine& engine;
    // Given to created elements and to content that arrives without a span.
    morla_syntax::Span span;
    std::span<const std::optional<Content>> supplements;
    std::span<const std::optional<introspection::location::Location>> links;
};

// Errors are plain messages; the caller places them.
using CslContentResult = morla_utils::Result<Content, morla_utils::CompactStr>;

// `prefix`: null for no slot; left-margin material is appended to the slot.
// `first`: the node opens a rendered citation (leading white space goes).
CslContentResult csl_node_to_content(const CslConvertContext& ctx, const platform_csl::DisplayNode& node,
                                     std::optional<Content>* prefix, bool first);
CslContentResult csl_node_children_to_content(const CslConvertContext& ctx,
                                              std::span<const platform_csl::DisplayNode> nodes,
                                              std::optional<Content>* prefix, bool first);
Content apply_csl_formatting(Content content, const platform_csl::Formatting& formatting);

// Whether a math snippet of an entry may be evaluated: only plain math, no
// embedded code (a title must not run code such as reading a file).
bool csl_math_is_plain(std::string_view source);

}  // namespace morla_library::model::bibliography
