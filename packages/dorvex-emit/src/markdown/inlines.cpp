// The inline walker: the inline content of a block as Morla markup, with its
// visible text in the plain-text mirror.
#include <string>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/math/formulas.hpp"
#include "dorvex_emit/math/guard.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "markdown/md_image.hpp"
#include "markdown/state.hpp"
#include "morla_library/model/link.hpp"

namespace dorvex_emit::markdown {

namespace {

// "#name[" children "]" with the nesting raised, or the text alone when
// nested too deep.
void wrap_children(MarkdownState& state, std::string_view name, std::uint32_t node, mrl::Fragment& out) {
    // Depth is tested before it is raised. At the limit the formatting is lost but the text is
    // kept, and the recursion through md_inline_children ends.
    if (state.too_deep()) {
        write_flat(state, node, out);
        return;
    }
    // Has to be a named local: the callback below recurses into the children, and their own
    // too_deep tests must see the raised value.
    Raise<std::uint32_t> deeper(state.nesting);
    mrl::write_content_call(out, name, [&](mrl::Fragment& inner) { md_inline_children(state, node, inner); });
}

}  // namespace

// The node's text is appended to the plain mirror first, and the new tail is then written as
// markup, so both hold the same characters. With 2 bytes already in plain and "cd" appended, the
// view from offset 2 is "cd".
void write_flat(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    const std::size_t before = state.plain.size();
    append_node_text(*state.tree, node, state.plain);
    mrl::write_text(out, std::string_view(state.plain).substr(before));
}

// Returns nothing in two cases: mrl::link_target gives no target, which passes silently, or the
// target exceeds kMaxUrlLen, which adds a warning quoting its first 60 characters. md_inlines then
// writes the link's children without a link around them.
std::optional<std::string_view> md_link_target(MarkdownState& state, std::string_view url) {
    const std::optional<std::string_view> target = mrl::link_target(url);
    if (!target || target->size() <= morla_library::model::link::kMaxUrlLen) return target;
    state.warnings.push_back(
        dorvex_core::Warning::LinkTooLong{std::string(first_characters(*target, 60)) + "\xE2\x80\xA6"});
    return std::nullopt;
}

void append_html_items(std::string_view html, InlineSequence& seq) {
    // Items refer to tokens by index into the shared list, so those already there must be passed
    // over. With 3 tokens present and 2 added, the new items get 3 and 4.
    const std::size_t first = seq.html.tokens.size();
    html::html_tokenize(html, seq.html);
    for (std::size_t k = first; k < seq.html.tokens.size(); ++k) {
        InlineItem item;
        item.token = static_cast<std::uint32_t>(k);
        seq.items.push_back(item);
    }
}

InlineSequence html_items(std::string_view html) {
    InlineSequence seq;
    append_html_items(html, seq);
    return seq;
}

// Flattens the direct children into one run of items, so that an opening tag and its closing tag,
// which are separate nodes, can be matched in a single walk. A tag, a text and a closing tag
// become token 0, a node item and token 1. Other nodes stay whole, with their children unexpanded.
InlineSequence inline_sequence(const MarkdownState& state, std::uint32_t node) {
    InlineSequence seq;
    for (std::uint32_t c = state.node(node).first_child; c != kNoNode; c = state.node(c).next) {
        if (state.node(c).kind == MdKind::HtmlInline) {
            append_html_items(state.literal(state.node(c)), seq);
        } else {
            InlineItem item;
            item.node = c;
            seq.items.push_back(item);
        }
    }
    return seq;
}

void md_inline_children(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    // Without inline HTML the walk is the children in turn: no sequence.
    bool html = false;
    for (std::uint32_t c = state.node(node).first_child; c != kNoNode && !html; c = state.node(c).next)
        html = state.node(c).kind == MdKind::HtmlInline;
    if (html) {
        md_html_walk(state, inline_sequence(state, node), out, false);
        return;
    }
    for (std::uint32_t c = state.node(node).first_child; c != kNoNode; c = state.node(c).next) {
        md_inlines(state, c, out);
        // Cleared after the child is written, so the first child still sees the value that the
        // caller left.
        state.line_start = false;
    }
}

// Writes one inline node to two places, markup in out and visible text in state.plain. A new case
// has to feed both, or the mirror drifts from the page. Containers recurse through
// md_inline_children, which also handles HTML among their children.
void md_inlines(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    const MdNode& n = state.node(node);
    switch (n.kind) {
        case MdKind::Text: {
            const std::string_view t = state.literal(n);
            // Blanks alone (between two links or images on one line) are a
            // markup space, as a soft break is: one space among words, and
            // none beside a block, where a text of blanks would make a
            // line of its own.
            if (!t.empty() && t.find_first_not_of(" \t") == std::string_view::npos) {
                // The mirror keeps the blanks as they were: a space and two tabs give one space in
                // the markup and three characters in plain.
                out.text += ' ';
                state.plain += t;
                return;
            }
            mrl::write_text(out, t);
            state.plain += t;
            return;
        }
        case MdKind::SoftBreak:
            out.text += ' ';
            state.plain += ' ';
            return;
        case MdKind::LineBreak:
            out.text += "#linebreak()";
            state.plain += '\n';
            return;
        case MdKind::Code:
            mrl::write_raw(out, state.literal(n), std::nullopt, false);
            state.plain += state.literal(n);
            return;
        case MdKind::HtmlInline:
            md_html_walk(state, html_items(state.literal(n)), out, false);
            return;
        case MdKind::Emph:
            wrap_children(state, "emph", node, out);
            return;
        case MdKind::Strong:
            wrap_children(state, "strong", node, out);
            return;
        case MdKind::Strikethrough:
            wrap_children(state, "strike", node, out);
            return;
        case MdKind::Link: {
            const auto target = md_link_target(state, state.url(n));
            if (!target) {
                md_inline_children(state, node, out);
                return;
            }
            // A link counts for kLinkNesting levels, so the test and the raise below must use the
            // same amount.
            if (state.too_deep(kLinkNesting)) {
                write_flat(state, node, out);
                return;
            }
            Raise<std::uint32_t> deeper(state.nesting, kLinkNesting);
            const mrl::Fragment dest = mrl::literal_fragment(*target);
            mrl::write_link_call(out, dest,
                                 [&](mrl::Fragment& inner) { md_inline_children(state, node, inner); });
            return;
        }
        case MdKind::Image: {
            // The alt text is gathered from the child nodes without touching state.plain. md_image
            // adds it there only when it writes a placeholder.
            const std::string alt = node_text(*state.tree, node);
            md_image(state, state.url(n), alt, out);
            return;
        }
        case MdKind::FootnoteReference:
            md_footnote_reference(state, node, out);
            return;
        case MdKind::Math:
            md_math(state, state.literal(n), n.flag, out);
            return;
        default:
            // For kinds without a case of their own, a leaf shows its literal if it has one, and a
            // container passes its children through unwrapped.
            if (n.first_child == kNoNode) {
                if (!n.literal.empty()) {
                    mrl::write_text(out, state.literal(n));
                    state.plain += state.literal(n);
                }
                return;
            }
            md_inline_children(state, node, out);
            return;
    }
}

// Typesets the formula when the guard accepts it, and otherwise shows its source. Blank formulas
// and the math_as_source setting skip the guard and do not count as fallbacks; a refusal by the
// guard does.
void md_math(MarkdownState& state, std::string_view literal, bool display, mrl::Fragment& out) {
    std::string accepted;
    bool typeset = false;
    if (!state.math_as_source && !dorvex_core::unicode_text::trim(literal).empty()) {
        const math::SharedVerdict verdict = math::math_guard_cached(literal);
        if (verdict->accepted()) {
            typeset = true;
            accepted = verdict->text;
        } else {
            ++state.formula_fallbacks;
        }
    }
    if (!typeset) {
        math::write_math_source(out, literal, display);
        if (display) mrl::end_plain_line(state.plain, state.pending);
        state.plain += literal;
        if (display) mrl::end_plain_line(state.plain, state.pending);
        return;
    }
    // Taken only for typeset formulas, so formulas shown as source leave no gap in the numbers.
    // The same number goes to the plain text and to write_math, which ties the two together.
    const std::uint64_t n = state.formula_count++;
    if (display) mrl::end_plain_line(state.plain, state.pending);
    // The three marks are Unicode noncharacters, which ordinary text is not expected to hold.
    // Formula 0 with source x^2 becomes U+FDD0, "0", U+FDD1, "x^2", U+FDD2.
    state.plain += "\xEF\xB7\x90";  // U+FDD0
    state.plain += std::to_string(n);
    state.plain += "\xEF\xB7\x91";  // U+FDD1
    state.plain += literal;
    state.plain += "\xEF\xB7\x92";  // U+FDD2
    math::write_math(out, literal, accepted, display,
                     state.pdf_ua ? std::optional<std::string_view>(literal) : std::nullopt, n);
    if (display) mrl::end_plain_line(state.plain, state.pending);
}

}  // namespace dorvex_emit::markdown
