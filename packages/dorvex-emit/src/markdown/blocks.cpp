// Markdown blocks: each block node as a call of a Morla element or a theme
// function, its content written by the inline walker, the HTML walker or,
// for containers, by this walker again (nesting bounded).
#include <array>
#include <string>

#include "base_direction.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "markdown/state.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::markdown {

namespace {

namespace ut = dorvex_core::unicode_text;

// Matching ignores ASCII case and folds aliases: "DOT" and "Graphviz" both give "graphviz", "puml"
// gives "plantuml". A word outside the table, the empty one included, gives nullopt. The returned
// view points into the static table, so it stays valid after the call.
std::optional<std::string_view> diagram_kind(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kinds = {
        {{"mermaid", "mermaid"},
         {"plantuml", "plantuml"},
         {"puml", "plantuml"},
         {"dot", "graphviz"},
         {"graphviz", "graphviz"},
         {"d2", "d2"}}};
    for (const auto& [w, k] : kinds)
        if (morla_utils::ascii_iequals(word, w)) return k;
    return std::nullopt;
}

// The first white-space-separated word.
std::string_view first_word(std::string_view s) {
    // Without this trim a leading space would stop the loop at i = 0 and the word would come back
    // empty.
    s = ut::trim_start(s);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(s, i, len);
        // The cut falls before the white space, so "dot x" yields "dot"; text without white space
        // is returned whole.
        if (ut::is_white_space(c)) break;
        i += len;
    }
    return s.substr(0, i);
}

// Indexed by an alert node's level, so the order is part of the mapping: 0 is "note", 4 is
// "caution".
constexpr std::array<std::string_view, 5> kAlertWords = {"note", "tip", "important", "warning", "caution"};

// A block container's content one level deeper, in brackets.
void write_container(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, std::uint32_t cost = 1) {
    mrl::Fragment inner;
    write_nested_blocks(state, node, inner, false, cost);
    mrl::append_bracketed(out, std::move(inner));
}

// Searches the descendants, not the node itself, with an explicit stack, so deep inline nesting
// costs no call depth. Siblings come off the stack in reverse, which is harmless because a single
// hit decides.
bool has_image_or_html(const MarkdownState& state, std::uint32_t node) {
    std::vector<std::uint32_t> stack{node};
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        for (std::uint32_t c = state.node(n).first_child; c != kNoNode; c = state.node(c).next) {
            const MdKind k = state.node(c).kind;
            if (k == MdKind::Image || k == MdKind::HtmlInline) return true;
            stack.push_back(c);
        }
    }
    return false;
}

void md_heading(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    const MdNode& n = state.node(node);
    const std::string text = node_text(*state.tree, node);
    // Under pdf_ua a heading without text is dropped unless an image or inline HTML may give it
    // content. The return comes before heading_levels is touched, so a dropped heading does not
    // shift the depth of later ones.
    if (state.pdf_ua && ut::trim(text).empty() && !has_image_or_html(state, node)) return;
    std::uint64_t level = n.level;
    if (state.pdf_ua) {
        // The stack pairs source levels with emitted depths, so a depth is at most one more than
        // that of the enclosing heading. Levels 2, 4, 3 come out as 1, 2, 2: the 3 pops the 4 and
        // lands under the 2 again.
        while (!state.heading_levels.empty() && state.heading_levels.back().first >= n.level)
            state.heading_levels.pop_back();
        const std::uint8_t emitted = state.heading_levels.empty()
                                         ? 1
                                         : static_cast<std::uint8_t>(state.heading_levels.back().second + 1);
        state.heading_levels.emplace_back(n.level, emitted);
        level = emitted;
    }
    out.text += "#heading(depth: ";
    out.text += std::to_string(level);
    out.text += ")";
    mrl::Fragment inner;
    // The direction wrapper goes inside the heading's brackets, so the output still starts with
    // the heading call itself.
    if (is_rtl(text)) {
        mrl::Fragment content;
        md_inline_children(state, node, content);
        write_rtl(inner, std::move(content));
    } else {
        md_inline_children(state, node, inner);
    }
    mrl::append_bracketed(out, std::move(inner));
}

void md_code_block(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    const MdNode& n = state.node(node);
    std::string_view code = state.literal(n);
    // One final newline is removed and no more: "a\n\n" keeps its blank line as "a\n".
    if (code.ends_with('\n')) code.remove_suffix(1);
    const std::string_view word = first_word(state.url(n));
    if (morla_utils::ascii_iequals(word, "math")) {
        md_math(state, code, true, out);
        return;
    }
    // Checked before the raw fallback, which would otherwise show the diagram's source as a code
    // listing.
    if (const auto kind = diagram_kind(word)) {
        out.text += "#dvx-diagram-src(";
        mrl::append_str_literal(out.text, code);
        out.text += ", ";
        mrl::append_str_literal(out.text, *kind);
        out.text += ')';
        state.plain += code;
        return;
    }
    // A block without an info word passes nullopt as its language instead of an empty string.
    mrl::write_raw(out, code, word.empty() ? std::nullopt : std::optional<std::string_view>(word), true);
    state.plain += code;
}

void md_alert(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    const MdNode& n = state.node(node);
    out.text += "#dvx-callout(";
    // A level past the table falls back to index 0, "note", which keeps the lookup in range.
    mrl::append_str_literal(out.text, kAlertWords[n.level < kAlertWords.size() ? n.level : 0]);
    const std::string_view title = ut::trim(state.literal(n));
    if (n.flag && !title.empty()) {
        out.text += ", title: [";
        mrl::Fragment t;
        mrl::write_text(t, title);
        out.text += t.text;
        out.text += ']';
        state.plain += title;
        // Ends the title's line in the plain text before the container adds its own content, so
        // the two do not run together.
        mrl::end_plain_line(state.plain, state.pending);
    }
    out.text += ')';
    write_container(state, node, out);
}

}  // namespace

// Text in which BaseDirection settles on no direction, such as the empty string, counts as not
// right-to-left.
bool is_rtl(std::string_view text) {
    BaseDirection d;
    d.feed(text);
    return d.rtl.value_or(false);
}

bool is_rtl_node(const MarkdownState& state, std::uint32_t node) {
    // The node's text in document order, as node_text gives it, read only
    // up to its first strong character.
    BaseDirection d;
    std::uint32_t n = node;
    // Follows first_child, next and parent links, so no stack is needed. Only the kinds tested
    // below feed the detector, and the loop ends as soon as a direction is known.
    while (n != kNoNode && !d.rtl) {
        const MdNode& m = state.node(n);
        if (m.kind == MdKind::Text || m.kind == MdKind::Code || m.kind == MdKind::Math)
            d.feed(state.literal(m));
        if (m.first_child != kNoNode) {
            n = m.first_child;
            continue;
        }
        while (n != node && state.node(n).next == kNoNode) n = state.node(n).parent;
        // Having climbed back to the start node, the walk must end here: its next link leads to a
        // sibling outside the subtree.
        if (n == node) break;
        n = state.node(n).next;
    }
    return d.rtl.value_or(false);
}

// Returns the position from open_bracket. The caller must hand it to close_bracket once the
// content is written, as write_rtl does.
std::size_t open_rtl(mrl::Fragment& out) {
    out.text += "#text(dir: rtl)";
    return mrl::open_bracket(out);
}

void write_rtl(mrl::Fragment& out, mrl::Fragment&& content) {
    const std::size_t start = open_rtl(out);
    mrl::append_fragment_owned(out, std::move(content));
    mrl::close_bracket(out, start);
}

// Containers reach their children through here, which bounds the recursion: past the limit
// write_flat takes over and inline_mode plays no part. A larger cost uses up the allowance faster,
// as quotes do with kQuoteNesting.
void write_nested_blocks(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, bool inline_mode,
                         std::uint32_t cost) {
    if (state.too_deep(cost)) {
        write_flat(state, node, out);
        return;
    }
    // Both raises are named locals, so they last until the children are written; unnamed
    // temporaries would end at their own statement.
    Raise<std::uint32_t> deeper(state.nesting, cost);
    Raise<std::uint64_t> contained(state.depth);
    md_block_children(state, node, out, inline_mode);
}

void md_block_children(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, bool inline_mode) {
    bool first = true;
    for (std::uint32_t c = state.node(node).first_child; c != kNoNode; c = state.node(c).next) {
        const MdKind k = state.node(c).kind;
        // Skipped before the separator logic, so a definition between two paragraphs leaves no
        // second block break. md_footnotes runs after the blocks.
        if (k == MdKind::FootnoteDefinition) continue;
        if (!first) {
            if (inline_mode)
                out.text += ' ';
            else
                mrl::end_block(out);
        }
        first = false;
        const std::uint32_t next = state.node(c).next;
        // A heading directly followed by a table is handed to md_table along with it and does not
        // go through md_blocks. With any node in between, both are written separately.
        if (k == MdKind::Heading && next != kNoNode && state.node(next).kind == MdKind::Table) {
            md_table(state, next, out, c);
            mrl::end_plain_line(state.plain, state.pending);
            // Moves onto the table so that the loop's own step goes past it; otherwise the table
            // would be written twice.
            c = next;
            continue;
        }
        md_blocks(state, c, out, inline_mode);
    }
}

void md_blocks(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, bool inline_mode) {
    const MdNode& n = state.node(node);
    switch (n.kind) {
        case MdKind::BlockQuote:
            out.text += "#quote(block: true)";
            write_container(state, node, out, kQuoteNesting);
            break;
        case MdKind::List: {
            // An empty list starts as false and is written without a wrapper. One item that is not
            // right-to-left is enough to leave the whole list unwrapped.
            bool all_rtl = n.first_child != kNoNode;
            for (std::uint32_t c = n.first_child; c != kNoNode && all_rtl; c = state.node(c).next)
                all_rtl = is_rtl_node(state, c);
            if (all_rtl) {
                mrl::Fragment inner;
                md_list(state, node, inner);
                write_rtl(out, std::move(inner));
            } else {
                md_list(state, node, out);
            }
            break;
        }
        case MdKind::CodeBlock:
            md_code_block(state, node, out);
            break;
        case MdKind::HtmlBlock:
            state.line_start = true;
            md_html_walk(state, html_items(state.literal(n)), out, true);
            break;
        case MdKind::Paragraph:
            if (is_rtl_node(state, node)) {
                mrl::Fragment inner;
                md_inline_children(state, node, inner);
                write_rtl(out, std::move(inner));
            } else {
                md_inline_children(state, node, out);
            }
            break;
        case MdKind::Heading:
            md_heading(state, node, out);
            break;
        case MdKind::ThematicBreak:
            out.text += "#line(length: 100%)";
            break;
        case MdKind::Table:
            md_table(state, node, out, kNoNode);
            break;
        case MdKind::Alert:
            md_alert(state, node, out);
            break;
        case MdKind::FootnoteDefinition:
            break;
        default:
            if (n.first_child == kNoNode) {
                md_inlines(state, node, out);
            } else {
                const MdKind fk = state.node(n.first_child).kind;
                // Relies on the order of MdKind: kinds up to Alert count as blocks. A new block
                // kind placed after Alert would be sent to the inline walker here.
                const bool block_child = fk <= MdKind::Alert;
                if (block_child)
                    md_block_children(state, node, out, inline_mode);
                else
                    md_inline_children(state, node, out);
            }
            break;
    }
    // Runs for each kind, so the helpers above can append to state.plain without ending the last
    // line themselves.
    mrl::end_plain_line(state.plain, state.pending);
}

}  // namespace dorvex_emit::markdown
