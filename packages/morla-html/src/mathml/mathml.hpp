#pragma once
// MathML conversion: the math item tree of an equation becomes a tree of
// MathML elements that states only what a renderer would guess otherwise.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_assets/mathml.hpp"
#include "morla_html/elem.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/math/ir/item.hpp"

namespace morla_html::mathml {

namespace ir = morla_library::math::ir;
using morla_assets::mathml::OperatorForm;
using morla_library::diag::SourceResult;

// An item's place among its siblings, or a form the caller implies for a
// lone item.
enum class SiblingPosition : std::uint8_t {
    Infix = 0,
    Prefix = 1,
    Postfix = 2,
    First = 3,
    Middle = 4,
    Last = 5,
    Alone = 255,
};

// Spacing and position an embellishing item hands to the operator inside.
struct PendingOperator {
    std::optional<double> left;
    std::optional<double> right;
    bool limits = false;
    SiblingPosition position = SiblingPosition::Alone;
};

struct MathmlContext {
    std::optional<PendingOperator> pending;
    std::vector<Content> nodes;
    std::uint32_t script_level = 0;
    bool inline_ = true;
    bool cramped = false;
    morla_library::engine::Engine& engine;
    std::size_t depth = 0;  // style links the enclosing element carries
};

// The walk.
SourceResult<std::vector<Content>> convert_items(MathmlContext& ctx, const ir::MathItem& item);
SourceResult<std::vector<Content>> convert_items_at(MathmlContext& ctx, const ir::MathItem& item,
                                                    SiblingPosition lone);
SourceResult<Content> convert_to_node(MathmlContext& ctx, const ir::MathItem& item);
SourceResult<void> convert_item(const ir::MathItem& item, MathmlContext& ctx, SiblingPosition position);
Content into_row(std::vector<Content> nodes);
bool is_embellished_operator(const ir::MathItem& item) noexcept;
bool is_space_like(const ir::MathItem& item) noexcept;
bool has_limits(const ir::MathItem& item) noexcept;
SourceResult<Content> convert_ignored(MathmlContext& ctx, const ir::MathItem& item, morla_syntax::Span span,
                                      std::string_view name);
Content text_leaf(std::size_t depth, CompactStr text, morla_syntax::Span span, const StyleChain& styles);

// One component by its kind; nothing for kinds that give no node.
SourceResult<std::optional<Content>> convert_kind(const ir::MathItem& item, SiblingPosition position,
                                                  const StyleChain& styles, MathmlContext& ctx);

// Operators.
struct StretchRequest {
    const ir::GlyphStretch* inline_axis = nullptr;
    const ir::GlyphStretch* block_axis = nullptr;
};
Content operator_element(std::string_view text, morla_syntax::Span span, MathmlContext& ctx,
                         const ir::MathItem& item, SiblingPosition position, std::optional<OperatorForm> hint,
                         bool fence, bool separator, bool large, std::optional<StretchRequest> stretch,
                         const StyleChain& styles);
SourceResult<Content> convert_attachment(MathmlContext& ctx, const ir::MathItem& item);

// Whether the character stretches along the inline axis.
bool is_inline_axis(std::string_view text) noexcept;

// The marks an item takes when its style differs from the renderer's.
struct StyleMarks {
    std::optional<CompactStr> display_style;
    std::optional<CompactStr> script_level;
    Properties css;
};
bool apply_style_attrs(Content& content, StyleMarks marks);

}  // namespace morla_html::mathml
