/*
 * Builds math item trees by hand, so that layout can be tested without evaluating any source. Some
 * helpers return a finished item; those for structures return the payload behind a unique_ptr,
 * which the caller may still fill in or take raw pointers into before component() wraps it into an
 * item. Items are moved into their parents, so a tree owns its parts and an item can be used only
 * once.
 */
#pragma once
// Hand-made math items for the math layout tests and benchmarks: glyphs,
// groups and the structures, with stretch requests as the items set them.
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "morla_library/math/ir/item.hpp"

namespace math_items {

namespace ir = morla_library::math::ir;
using morla_library::foundations::styles::StyleChain;
using morla_library::math::equation::MathSize;

inline ir::MathItem glyph(std::string_view text, const StyleChain* chain = nullptr) {
    auto g = std::make_unique<ir::GlyphItem>();
    g->text = morla_library::foundations::Str(text);
    return ir::MathItem({}, chain, std::move(g));
}
inline ir::MathItem group(std::vector<ir::MathItem> items) {
    return ir::MathItem({}, nullptr, ir::GroupPayload{std::move(items)});
}
// The size goes into the item's properties, where a fraction, for one, picks display or text
// constants by it.
template <class P>
ir::MathItem component(std::unique_ptr<P> p, MathSize size = MathSize::Text) {
    ir::MathItemProps props;
    props.size = size;
    return ir::MathItem(props, nullptr, std::move(p));
}

// Starts with no attachments; the caller emplaces those it needs, such as tr or br.
inline std::unique_ptr<ir::ScriptsPayload> scripts(ir::MathItem base) {
    return std::unique_ptr<ir::ScriptsPayload>(
        new ir::ScriptsPayload{std::move(base), {}, {}, {}, {}, {}, {}});
}
// The space is in em, on each side; line = false gives the stack form without a rule.
inline std::unique_ptr<ir::FractionPayload> fraction(ir::MathItem n, ir::MathItem d, bool line = true,
                                                     double space = 0.1) {
    return std::unique_ptr<ir::FractionPayload>(
        new ir::FractionPayload{std::move(n), std::move(d), space, line});
}
// A delimiter that stretches vertically, as `lr` asks.
inline ir::MathItem delimiter(std::string_view text, const StyleChain* chain = nullptr) {
    ir::MathItem d = glyph(text, chain);
    d.glyph()->vertical_stretch.state = ir::GlyphStretch::State::Single;
    d.glyph()->vertical_stretch.short_fall = 0.1;
    return d;
}
inline std::unique_ptr<ir::RadicalPayload> radical(ir::MathItem radicand,
                                                   std::optional<ir::MathItem> index = std::nullopt,
                                                   const StyleChain* sign_chain = nullptr) {
    ir::MathItem sign = glyph("\u221A", sign_chain);
    // Only the state is set: unlike a delimiter, the sign keeps the default short_fall.
    sign.glyph()->vertical_stretch.state = ir::GlyphStretch::State::Single;
    return std::unique_ptr<ir::RadicalPayload>(
        new ir::RadicalPayload{std::move(radicand), std::move(sign), std::move(index)});
}
// A middle bar claimed by its group.
inline ir::MathItem middle() {
    ir::MathItem d = delimiter("|");
    d.glyph()->mid = 1;
    return d;
}
// The body is either an item of its own or one part of a shared body. In a row over a shared body,
// only the first fence opens and only the last closes, hence the two flags.
inline std::unique_ptr<ir::FencedPayload> fence(std::variant<ir::MathItem, ir::SharedBody> body,
                                                bool open = true, bool close = true) {
    auto p = std::unique_ptr<ir::FencedPayload>(new ir::FencedPayload{{}, {}, std::move(body), true});
    if (open) p->open.emplace(delimiter("("));
    if (close) p->close.emplace(delimiter(")"));
    return p;
}

}  // namespace math_items
