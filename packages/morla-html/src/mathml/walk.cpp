// The item walk: spacing, style marks, rows, and the kinds MathML cannot
// express.
#include <cmath>
#include <utility>

#include "mathml.hpp"
#include "morla_html/css/encode.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/text/text.hpp"

namespace morla_html::mathml {

namespace lib = morla_library;
namespace names {
using morla_utils::pico::pico_intern_static;
inline constexpr PicoStr mspace = pico_intern_static("mspace");
inline constexpr PicoStr mrow = pico_intern_static("mrow");
inline constexpr PicoStr width = pico_intern_static("width");
inline constexpr PicoStr scriptlevel = pico_intern_static("scriptlevel");
inline constexpr PicoStr displaystyle = pico_intern_static("displaystyle");
}  // namespace names

namespace {

using ir::ComponentKind;
using ir::MathItem;
using ir::MathItemVariant;

// Text and display sizes both map to level 0; the display style flag tells them apart.
std::uint32_t item_level(const MathItem& item) noexcept {
    switch (item.props().size) {
        case ir::MathSizeLevel::ScriptScript:
            return 2;
        case ir::MathSizeLevel::Script:
            return 1;
        default:
            return 0;
    }
}
// Script sizes count as inline too, so a script inside inline math needs no displaystyle mark.
bool item_inline(const MathItem& item) noexcept { return item.props().size != ir::MathSizeLevel::Display; }

// An item without a style chain counts as having no links, which matches the empty chain
// convert_item substitutes for it.
std::size_t chain_links(const StyleChain* chain) noexcept { return chain ? chain->depth() : 0; }

CompactStr em_text(double v) {
    CompactStr out;
    css::write_decimal(out, v);
    out.append("em");
    return out;
}

Content space_elem(CompactStr width, const std::optional<CompactStr>& level) {
    HtmlElem e = elem_with_tag(names::mspace);
    with_attr(e, names::width, std::move(width));
    if (level) with_attr(e, names::scriptlevel, *level);
    return finish_element(std::move(e));
}

// The members the walkers run over: a group's children, else the item.
std::span<const MathItem> members(const MathItem& item) noexcept {
    if (const auto* g = item.get_if<ir::GroupPayload>()) return g->items;
    // The span points at the item itself, without a copy, so the item has to outlive its use.
    return {&item, 1};
}

// Whether an item neither counts as content nor breaks an embellishment.
bool is_ignorable(const MathItem& item) noexcept {
    if (item.is(MathItemVariant::Tag)) return true;
    if (item.is_component() && item.props().transparent) return true;
    return is_space_like(item);
}

// The first member of a fraction, scripts or accent.
const MathItem* first_part(const MathItem& item) noexcept {
    // Gives null for other kinds. The loops in is_embellished_operator and has_limits therefore
    // check the kind before they step through here.
    if (const auto* f = item.get_if<std::unique_ptr<ir::FractionPayload>>()) return &(*f)->numerator;
    if (const auto* s = item.get_if<std::unique_ptr<ir::ScriptsPayload>>()) return &(*s)->base;
    if (const auto* a = item.get_if<std::unique_ptr<ir::AccentPayload>>()) return &(*a)->base;
    return nullptr;
}

SourceResult<std::vector<Content>> walk(MathmlContext& ctx, const MathItem& item, SiblingPosition lone) {
    // The nodes collected so far are set aside, because convert_item appends to the same vector
    // and nested walks run while an outer one is still collecting. The last line swaps the results
    // out and puts the outer nodes back.
    std::vector<Content> aside = std::exchange(ctx.nodes, {});
    const std::span<const MathItem> list = members(item);
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Three members get First, Middle and Last, two get First and Last. Only a single member
        // takes the position the caller implies.
        const SiblingPosition pos = n == 1       ? lone
                                    : i == 0     ? SiblingPosition::First
                                    : i + 1 == n ? SiblingPosition::Last
                                                 : SiblingPosition::Middle;
        MORLA_TRY(convert_item(list[i], ctx, pos));
    }
    return std::exchange(ctx.nodes, std::move(aside));
}

}  // namespace

// A lone operator converted this way is Alone, which operator_element reads as infix.
SourceResult<std::vector<Content>> convert_items(MathmlContext& ctx, const MathItem& item) {
    return walk(ctx, item, SiblingPosition::Alone);
}
SourceResult<std::vector<Content>> convert_items_at(MathmlContext& ctx, const MathItem& item,
                                                    SiblingPosition lone) {
    return walk(ctx, item, lone);
}

SourceResult<Content> convert_to_node(MathmlContext& ctx, const MathItem& item) {
    MORLA_TRY_ASSIGN(std::vector<Content> nodes, convert_items(ctx, item));
    return into_row(std::move(nodes));
}

Content into_row(std::vector<Content> nodes) {
    // A single node is passed on without a wrapper. An empty list still gives an element, an mrow
    // without children, so callers that need exactly one child get one.
    if (nodes.size() == 1) return std::move(nodes.front());
    HtmlElem row = elem_with_tag(names::mrow);
    row.body = HtmlBody(fnd::content::content_sequence(morla_utils::CowVec<Content>(
        std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()))));
    return finish_element(std::move(row));
}

SourceResult<void> convert_item(const MathItem& item, MathmlContext& ctx, SiblingPosition position) {
    switch (item.variant()) {
        case MathItemVariant::Spacing:
            ctx.nodes.push_back(space_elem(css::write_length(item.get_if<ir::SpacingPayload>()->amount), {}));
            return morla_utils::ok;
        case MathItemVariant::Space:
            ctx.nodes.push_back(space_elem(em_text(0.2222), {}));
            return morla_utils::ok;
        case MathItemVariant::Tag:
            // The tag goes into the node list in sequence, so it keeps its place among the
            // converted siblings.
            ctx.nodes.push_back(fnd::content::content_new(
                lib::introspection::tag::TagElem(*item.get_if<ir::TagPayload>()->tag)));
            return morla_utils::ok;
        case MathItemVariant::AlignPoint:
            return morla_utils::ok;
        case MathItemVariant::Linebreak:
            // Breaks reach here only outside the rows of a multi-line body.
            lib::engine::engine_push_warning(
                ctx.engine, lib::diag::Diagnostic::warning(
                                item.props().span, CompactStr("linebreak was ignored during MathML export")));
            return morla_utils::ok;
        case MathItemVariant::Component:
            break;
    }

    const ir::MathItemProps& props = item.props();
    const bool embellished = is_embellished_operator(item);
    const std::uint32_t level = item_level(item);
    const bool inline_ = item_inline(item);

    // The marks compare the item with the context around it, so they have to be worked out before
    // the context takes on the item's own values further down.
    StyleMarks marks;
    // Item levels stop at 2, so a deeper context is clamped before the comparison: context 3 with
    // a level 2 item writes nothing. Otherwise the level picks one digit of "012", so a level 1
    // item in context 0 gets scriptlevel="1", an absolute value rather than a step.
    if (std::min<std::uint32_t>(ctx.script_level, 2) != level)
        marks.script_level = CompactStr(std::string_view("012" + level, 1));
    if (inline_ != ctx.inline_) marks.display_style = CompactStr(inline_ ? "false" : "true");
    if (props.cramped != ctx.cramped) marks.css.push_str("math-shift", props.cramped ? "compact" : "normal");

    const bool left = props.has_left_space() && !props.suppress_left_space;
    // An embellished operator takes its spacing as attributes on the operator element, so no
    // mspace is put beside it. Other items have no such attributes and need the space as a
    // separate node.
    if (embellished) {
        const ComponentKind k = item.kind();
        // Text and glyphs are the operator themselves and bring their own spacing. With nested
        // embellishments the outermost sets the pending values and the inner ones leave them
        // alone, since only the outermost has real neighbours.
        if (k != ComponentKind::Text && k != ComponentKind::Glyph && !ctx.pending &&
            !props.suppress_left_space) {
            PendingOperator p;
            if (props.has_left_space()) p.left = props.left_space;
            if (props.has_right_space()) p.right = props.right_space;
            p.limits = has_limits(item);
            p.position = position;
            ctx.pending = p;
        }
    } else if (left && props.left_space != 0.0) {
        // The space sits outside the item's element, so it carries the item's script level itself;
        // otherwise its em width would be measured at the surrounding font size.
        ctx.nodes.push_back(space_elem(em_text(props.left_space), marks.script_level));
    }

    const std::uint32_t saved_level = ctx.script_level;
    const bool saved_inline = ctx.inline_;
    const bool saved_cramped = ctx.cramped;
    const std::size_t saved_depth = ctx.depth;
    ctx.script_level = level;
    ctx.inline_ = inline_;
    ctx.cramped = props.cramped;
    // Everything built inside sees the item's whole chain as already carried, because the links
    // the surroundings lack are wrapped around the finished node below.
    ctx.depth = chain_links(item.styles());
    const StyleChain empty;
    const StyleChain& styles = item.styles() ? *item.styles() : empty;
    // The result is checked only after the context has been restored, so a failed conversion does
    // not leave the item's style behind in it.
    auto converted = convert_kind(item, position, styles, ctx);
    ctx.script_level = saved_level;
    ctx.inline_ = saved_inline;
    ctx.cramped = saved_cramped;
    ctx.depth = saved_depth;
    if (converted.is_err()) return morla_utils::err(std::move(converted).error());

    // Copied now because the marks are moved away below, while the trailing space still needs the
    // level.
    std::optional<CompactStr> right_level = marks.script_level;
    if (std::optional<Content>& out = *converted) {
        Content c = std::move(*out);
        if (apply_style_attrs(c, std::move(marks))) {
            // The depth is the enclosing element's again, so only the links added since then are
            // wrapped around the node. With an enclosing depth of 1 and a chain of 3 links, the
            // first is left out. A result that holds no element is not wrapped here.
            fnd::styles::Styles suffix = fnd::styles::style_chain_suffix(styles, ctx.depth);
            if (!suffix.empty()) c = fnd::styles::content_styled_with_map(std::move(c), std::move(suffix));
        }
        ctx.nodes.push_back(std::move(c));
    }
    // Written even when the conversion gave no node, just as the left space is.
    if (!embellished && props.has_right_space() && props.right_space != 0.0)
        ctx.nodes.push_back(space_elem(em_text(props.right_space), right_level));
    return morla_utils::ok;
}

// Follows the item down to its core: fractions, scripts and accents lead to their first part,
// groups to their single real member. The answer decides in convert_item whether spacing becomes
// operator attributes or mspace elements.
bool is_embellished_operator(const MathItem& item) noexcept {
    const MathItem* at = &item;
    for (;;) {
        if (!at->is_component()) return false;
        switch (at->kind()) {
            case ComponentKind::Group: {
                const MathItem* first = nullptr;
                // Tags, transparent components and space-like items do not count. A tag next to a
                // plus sign is still embellished; a plus sign next to a variable has two real
                // members and is not, and neither is a group with no real member.
                for (const MathItem& child : at->get_if<ir::GroupPayload>()->items) {
                    if (is_ignorable(child)) continue;
                    if (first) return false;
                    first = &child;
                }
                if (!first || !is_embellished_operator(*first)) return false;
                return true;
            }
            case ComponentKind::Fraction:
            case ComponentKind::Scripts:
            case ComponentKind::Accent:
                at = first_part(*at);
                continue;
            case ComponentKind::Text:
                // Text acts as an operator only with the Large class. is_space_like uses the
                // opposite test, so a text item is one or the other and never both.
                return at->props().class_ == morla_syntax::MathClass::Large;
            case ComponentKind::Glyph: {
                using morla_syntax::MathClass;
                const auto c = at->props().class_;
                // A glyph without a class is an ordinary symbol here, like the classes that fall
                // to the default below.
                if (!c) return false;
                switch (*c) {
                    case MathClass::Binary:
                    case MathClass::Closing:
                    case MathClass::Diacritic:
                    case MathClass::Fence:
                    case MathClass::Large:
                    case MathClass::Opening:
                    case MathClass::Punctuation:
                    case MathClass::Relation:
                    case MathClass::Unary:
                    case MathClass::Vary:
                        return true;
                    default:
                        return false;
                }
            }
            default:
                return false;
        }
    }
}

// Items that may stand next to an operator without ending its embellishment. Tags and align points
// on their own give false; is_ignorable handles tags separately.
bool is_space_like(const MathItem& item) noexcept {
    switch (item.variant()) {
        case MathItemVariant::Spacing:
        case MathItemVariant::Space:
            return true;
        case MathItemVariant::Component:
            break;
        default:
            return false;
    }
    if (const auto* g = item.get_if<ir::GroupPayload>()) {
        // Each member has to be space-like, a tag or transparent. An empty group passes, so it
        // never counts as the core of an embellished operator.
        for (const MathItem& child : g->items) {
            if (child.is(MathItemVariant::Tag)) continue;
            if (child.is_component() && child.props().transparent) continue;
            if (!is_space_like(child)) return false;
        }
        return true;
    }
    if (item.is_kind(ComponentKind::Text)) return item.props().class_ != morla_syntax::MathClass::Large;
    return false;
}

// Looks for scripts set above or below anywhere along the item's core. convert_item stores the
// answer in the pending operator, where it can turn movable limits off.
bool has_limits(const MathItem& item) noexcept {
    const MathItem* at = &item;
    while (at && at->is_component()) {
        switch (at->kind()) {
            case ComponentKind::Scripts: {
                const auto& s = **at->get_if<std::unique_ptr<ir::ScriptsPayload>>();
                if (s.t || s.b) return true;
                // Scripts with neither a top nor a bottom part do not settle it, since their base
                // may be another scripts item that has one.
                at = &s.base;
                continue;
            }
            case ComponentKind::Fraction:
            case ComponentKind::Accent:
                at = first_part(*at);
                continue;
            case ComponentKind::Group:
                // Unlike the other kinds, a group can branch, so each member is searched in turn
                // and the first hit ends the search.
                for (const MathItem& child : at->get_if<ir::GroupPayload>()->items)
                    if (has_limits(child)) return true;
                return false;
            default:
                return false;
        }
    }
    return false;
}

// Only the named feature is lost: the warning goes out at the given span and the item is still
// converted, so its content stays in the output.
SourceResult<Content> convert_ignored(MathmlContext& ctx, const MathItem& item, morla_syntax::Span span,
                                      std::string_view name) {
    CompactStr message(name);
    message.append(" was ignored during MathML export");
    lib::engine::engine_push_warning(ctx.engine, lib::diag::Diagnostic::warning(span, std::move(message)));
    return convert_to_node(ctx, item);
}

// Wraps the text in just the style links beyond the given depth, because the first ones already
// apply through the enclosing element. With nothing left over, the bare leaf is returned without a
// wrapper.
Content text_leaf(std::size_t depth, CompactStr text, morla_syntax::Span span, const StyleChain& styles) {
    Content leaf = fnd::content::content_new(lib::text::TextElem{std::move(text)});
    leaf.set_span(span);
    fnd::styles::Styles suffix = fnd::styles::style_chain_suffix(styles, depth);
    if (suffix.empty()) return leaf;
    return fnd::styles::content_styled_with_map(std::move(leaf), std::move(suffix));
}

// Returns whether the content is an element, not whether a mark was set, so convert_item also
// wraps the styles of an element that needed no marks. Tags and other content without an element
// come back unchanged with false.
bool apply_style_attrs(Content& content, StyleMarks marks) {
    Content* at = &content;
    while (at->is<fnd::content::StyledElem>()) at = &at->as_mut<fnd::content::StyledElem>().child;
    if (!at->is<HtmlElem>()) return false;
    // The element is copied, changed and written back into its slot, which keeps style wrappers
    // around it in place.
    HtmlElem elem = at->as<HtmlElem>();
    if (marks.script_level) with_attr(elem, names::scriptlevel, std::move(*marks.script_level));
    if (marks.display_style) with_attr(elem, names::displaystyle, std::move(*marks.display_style));
    elem.css = std::move(marks.css);
    *at = finish_element(std::move(elem));
    return true;
}

}  // namespace morla_html::mathml
