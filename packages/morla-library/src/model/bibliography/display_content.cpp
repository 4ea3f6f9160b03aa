// Display trees of the citation processor to content.
#include "model/bibliography/display_content.hpp"

#include <string>
#include <utility>

#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/bibliography/csl_elems.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_syntax/parser.hpp"

namespace morla_library::model::bibliography {

namespace fnd = foundations;
namespace csl = platform_csl;
using fnd::content::content_new;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// Returns a view into the given text and copies nothing, so the result lives no longer than its
// input. Expects valid UTF-8, because the continuation bytes are read on the strength of the lead
// byte alone. Text made up of white space gives an empty view.
std::string_view trim_leading_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = fnd::str::unicode::char_len(text, i);
        char32_t c = 0;
        const auto b = static_cast<unsigned char>(text[i]);
        if (n == 1) {
            c = b;
        } else {
            // Strips the length marker from the lead byte, then adds six bits for each further
            // byte. The ideographic space is E3 80 80: n is 3, the mask is 0x0F, which leaves 3,
            // and two shifts by six give 0x3000.
            c = b & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k)
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!fnd::str::unicode::is_white_space(c)) break;
        // Steps over the whole character, so the cut below never falls inside one.
        i += n;
    }
    return text.substr(i);
}

Content csl_text_to_content(const CslConvertContext& ctx, std::string_view text, bool first) {
    if (first) text = trim_leading_white_space(text);
    return text::text_elem_from_str(fnd::Str(text)).spanned(ctx.span);
}

// Code after a hash, and the `std` module, which reaches the whole library
// (`std.read`) from math without one.
bool has_embedded_code(const morla_syntax::SyntaxNode& node) {
    using morla_syntax::SyntaxKind;
    // The walk stops at the first hit. `std` must match the whole identifier, so a longer name
    // that merely contains it passes, while its use at any depth of the tree is found.
    const SyntaxKind kind = morla_syntax::node::node_kind(node);
    if (kind == SyntaxKind::Hash) return true;
    if ((kind == SyntaxKind::MathIdent || kind == SyntaxKind::Ident) &&
        morla_syntax::node::node_text(node).view() == "std") {
        return true;
    }
    for (const morla_syntax::SyntaxNode& child : morla_syntax::node::node_children(node)) {
        if (has_embedded_code(child)) return true;
    }
    return false;
}

Content math_to_content(const CslConvertContext& ctx, const std::string& source) {
    // The check comes before evaluation, so a snippet with embedded code is never run. It takes
    // the same way out as a snippet that fails to evaluate: its source is shown as text. One bad
    // formula therefore does not fail the citation.
    if (csl_math_is_plain(source)) {
        // Warnings of the snippet are not the document's; errors fall back to text.
        diag::Sink scratch;
        // A copy of the engine, so that redirecting its sink leaves the caller's sink as it was.
        // `scratch` must outlive the evaluation below.
        engine::Engine run = ctx.engine;
        run.sink = engine::TrackedSink(scratch);
        // The snippet gets an empty context and an empty scope, so no bindings are handed to it
        // from here.
        const fnd::context::Context context;
        auto value = run.routines_ref().eval_string(run, context, source, ctx.span,
                                                    morla_syntax::lexer::LexMode::Math, fnd::scope::Scope());
        if (value.is_ok()) {
            Content shown = fnd::value::value_display(std::move(value).value());
            // Accessible PDF needs a description: the snippet's source.
            if (shown.is<math::equation::EquationElem>() && !shown.as<math::equation::EquationElem>().alt) {
                shown.as_mut<math::equation::EquationElem>().alt = std::optional<fnd::Str>(fnd::Str(source));
            }
            return shown;
        }
    }
    return text::text_elem_from_str(fnd::Str(source)).spanned(ctx.span);
}

template <class T>
std::optional<T> look_up(std::span<const std::optional<T>> table, std::uint32_t index) {
    // An index past the end and an empty slot both give none, so callers need a single check.
    return index < table.size() ? table[index] : std::nullopt;
}

}  // namespace

bool csl_math_is_plain(std::string_view source) {
    // The parser bounds the depth of its trees, so the walk is bounded too.
    return !has_embedded_code(morla_syntax::parser::parse_math(source));
}

// Wraps from the inside out in a fixed order: italic, small caps, weight, underline, vertical
// position. Italic bold text becomes a strong element around an emph element. Settings not tested
// here leave the content unchanged, and weight and vertical position add at most one wrapper each.
Content apply_csl_formatting(Content content, const csl::Formatting& f) {
    if (f.font_style == csl::FontStyle::italic) {
        // The span is read before the content is moved into its wrapper, then put on the wrapper.
        // The same order holds in the branches below.
        const auto span = content.span();
        content = content_new(emph::EmphElem{std::move(content)}).spanned(span);
    }
    if (f.font_variant == csl::FontVariant::small_caps) {
        text::SmallcapsElem caps;
        caps.body = std::move(content);
        content = content_new(std::move(caps));
    }
    if (f.font_weight == csl::FontWeight::bold) {
        const auto span = content.span();
        strong::StrongElem s;
        s.body = std::move(content);
        content = content_new(std::move(s)).spanned(span);
    } else if (f.font_weight == csl::FontWeight::light) {
        content = content_new(CslLightElem{std::move(content)});
    }
    if (f.text_decoration == csl::TextDecoration::underline) {
        const auto span = content.span();
        text::deco::UnderlineElem u;
        u.body = std::move(content);
        content = content_new(std::move(u)).spanned(span);
    }
    if (f.vertical_align == csl::VerticalAlign::superscript) {
        const auto span = content.span();
        text::SuperElem s;
        s.body = std::move(content);
        content = content_new(std::move(s)).spanned(span);
    } else if (f.vertical_align == csl::VerticalAlign::subscript) {
        const auto span = content.span();
        text::SubElem s;
        s.body = std::move(content);
        content = content_new(std::move(s)).spanned(span);
    }
    return content;
}

CslContentResult csl_node_children_to_content(const CslConvertContext& ctx,
                                              std::span<const csl::DisplayNode> nodes,
                                              std::optional<Content>* prefix, bool first) {
    morla_utils::CowVec<Content> children;
    children.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Only the very first child can open the citation, hence the index test. All children
        // share one prefix slot, so their left-margin parts gather there in order. The first error
        // ends the conversion and the pieces made so far are dropped.
        auto piece = csl_node_to_content(ctx, nodes[i], prefix, first && i == 0);
        if (piece.is_err()) return piece;
        children.push_back(std::move(piece).value());
    }
    return fnd::content::content_sequence(std::move(children));
}

CslContentResult csl_node_to_content(const CslConvertContext& ctx, const csl::DisplayNode& node,
                                     std::optional<Content>* prefix, bool first) {
    using Kind = csl::DisplayNode::Kind;
    switch (node.kind) {
        case Kind::text:
            return apply_csl_formatting(csl_text_to_content(ctx, node.text, first), node.formatting);
        case Kind::element: {
            // Blocks and indents pass no slot to their children. Left-margin material nested in
            // them stays where it stands instead of moving out to the prefix.
            const bool passes_prefix = node.display == csl::DisplayMode::left_margin ||
                                       node.display == csl::DisplayMode::right_inline ||
                                       node.display == csl::DisplayMode::none;
            // `first` is false for the children, so trimming reaches a text node at the top of the
            // rendered citation but not text nested in an element.
            auto inner =
                csl_node_children_to_content(ctx, node.children, passes_prefix ? prefix : nullptr, false);
            if (inner.is_err()) return inner;
            Content content = std::move(inner).value();
            switch (node.display) {
                case csl::DisplayMode::block: {
                    layout::container::BlockElem block;
                    block.body = std::optional<layout::BlockBody>(layout::BlockBody(std::move(content)));
                    content = content_new(std::move(block));
                    break;
                }
                case csl::DisplayMode::indent:
                    content = content_new(CslIndentElem{std::move(content)});
                    break;
                case csl::DisplayMode::left_margin:
                    // With a slot, the content moves into it and an empty piece is returned, so
                    // that it does not show up twice. Two left-margin nodes `[1]` and `a` leave
                    // `[1]a` in the slot. This return also skips the link step below. Without a
                    // slot the content stays inline.
                    if (prefix != nullptr) {
                        if (!*prefix) *prefix = Content::empty();
                        **prefix = fnd::content::content_concat(std::move(**prefix), std::move(content));
                        return Content::empty();
                    }
                    break;
                case csl::DisplayMode::right_inline:
                case csl::DisplayMode::none:
                    break;
            }
            content = std::move(content).spanned(ctx.span);
            // Only an entry mark with a known location makes a link. Otherwise the content goes
            // out unlinked, which is not an error.
            if (node.mark && node.mark->kind == csl::Mark::Kind::entry) {
                if (auto loc = look_up(ctx.links, node.mark->entry)) {
                    // The plain text is taken in a statement of its own because the next one moves
                    // `content`. Within a single call the order of the arguments would not be
                    // fixed.
                    auto alt = fnd::content::content_plain_text(content);
                    content = link::direct_link_new(*loc, std::move(content), fnd::Str(std::move(alt)), {});
                }
            }
            return content;
        }
        case Kind::math:
            return math_to_content(ctx, node.text);
        case Kind::link: {
            // The URL goes through the same check as a link target given as a value. A rejected
            // URL fails the conversion with just the message text.
            auto url = link::url_from_value(fnd::Value::from_str(fnd::Str(node.url)));
            if (url.is_err()) return err(CompactStr(url.error().message()));
            // Formatting is applied to the text inside the link, and leading white space is kept
            // since `first` is passed as false.
            link::LinkElem elem{
                link::LinkTarget(link::LinkDest(std::move(url).value())),
                apply_csl_formatting(csl_text_to_content(ctx, node.text, false), node.formatting)};
            return content_new(std::move(elem)).spanned(ctx.span);
        }
        case Kind::supplement: {
            auto supplement = look_up(ctx.supplements, node.item);
            // A citation without a supplement contributes nothing, not even empty formatting
            // wrappers.
            if (!supplement) return Content::empty();
            return apply_csl_formatting(std::move(*supplement), node.formatting);
        }
    }
    // Each kind above returns, so this is reached only by a kind the switch does not know.
    morla_utils::panic("unknown display node");
}

}  // namespace morla_library::model::bibliography
