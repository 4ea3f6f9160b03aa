// Grammar rules of markup: items, strong and emphasis, headings, list,
// enumeration and term items, references and content blocks.
#include "parser_impl.hpp"

namespace morla_syntax::parser::detail {

using morla_utils::CompactStr;
using namespace morla_syntax::node;

// Parses the source as one run that stops at End alone, so an unmatched closing bracket reaches
// markup_item and is reported there. The first token counts as the start of a line.
void Parser::markup_top() { markup_run(KindSet{SK::End}, true, false); }

// Hands tokens to markup_item until one of `stop` comes up, and leaves that token for the caller
// to close or reject. `at_start` decides whether an item marker in first place may open an item;
// after that a newline before the token decides.
void Parser::markup_run(const KindSet& stop, bool at_start, bool check_depth) {
    if (check_depth && too_deep()) {
        skip_too_deep(SkipMode::ToStop, stop);
        return;
    }
    std::size_t brackets = 0;
    for (;;) {
        // A bracket opened as plain text in this run must be closed before ] can stop it. In «[a
        // [b] c]» the first ] brings the count back to 0 and becomes text; the second ends the
        // run.
        if (at_set(stop) && !(at(SK::RightBracket) && brackets > 0)) break;
        if (at(SK::End)) break;
        markup_item(at_start, brackets);
        at_start = token_.newline.present;
    }
}

void Parser::markup_item(bool at_start, std::size_t& brackets) {
    if (too_deep()) {
        skip_too_deep(SkipMode::OneGroup, KindSet{});
        return;
    }
    // Held until this item is finished, so nesting raises the depth while neighbours in one run
    // share the same level.
    DepthRaise raise(depth_);
    switch (token_.kind) {
        case SK::Text:
        case SK::Linebreak:
        case SK::Escape:
        case SK::Shorthand:
        case SK::SmartQuote:
        case SK::Raw:
        case SK::Link:
        case SK::Label:
            advance();
            return;
        case SK::RefMarker: {
            const std::size_t m = nodes_.size();
            advance();
            // The block belongs to the reference when nothing stands between them; after a space
            // the bracket is left to the next item and becomes text.
            if (directly_at(SK::LeftBracket)) {
                const std::size_t block = nodes_.size();
                content_block(block);
                wrap_from(block, SK::ContentBlock);
            }
            wrap_from(m, SK::Ref);
            return;
        }
        case SK::HeadingMarker:
            if (at_start)
                heading_item();
            else
                convert_and_advance(SK::Text);
            return;
        case SK::ListMarker:
            if (at_start)
                list_item(SK::ListItem);
            else
                convert_and_advance(SK::Text);
            return;
        case SK::EnumMarker:
            if (at_start)
                list_item(SK::EnumItem);
            else
                convert_and_advance(SK::Text);
            return;
        case SK::TermMarker:
            if (at_start)
                term_item();
            else
                convert_and_advance(SK::Text);
            return;
        case SK::Colon:
            convert_and_advance(SK::Text);
            return;
        case SK::Hash:
            embedded_expr();
            return;
        case SK::Dollar: {
            const std::size_t m = nodes_.size();
            math_block(m);
            wrap_from(m, SK::Equation);
            return;
        }
        case SK::LeftBracket:
            ++brackets;
            convert_and_advance(SK::Text);
            return;
        case SK::RightBracket:
            if (brackets > 0) {
                --brackets;
                convert_and_advance(SK::Text);
            } else {
                // The error has to be in place first, because the hint goes to the last node.
                take_unexpected();
                hint_last("try using a backslash escape: \\]");
            }
            return;
        case SK::Star:
            strong_or_emph(SK::Star, SK::Strong);
            return;
        case SK::Underscore:
            strong_or_emph(SK::Underscore, SK::Emph);
            return;
        default:
            take_unexpected();
            return;
    }
}

// The rule is set before the delimiter is taken, since it governs the tokens lexed from then on. A
// paragraph break then reads as End, so an unclosed star cannot swallow the next paragraph.
void Parser::strong_or_emph(SyntaxKind delim, SyntaxKind kind) {
    const NewlineRule saved = enter_rule(NewlineRule::halt_at_parbreak());
    const std::size_t m = nodes_.size();
    advance();
    // Counts from before the trivia, so a space after the opening delimiter is part of the body;
    // absorb_trivia below does the same for a space before the closing one.
    const std::size_t inner = end_before_trivia();
    markup_run(KindSet{SK::End, SK::RightBracket, delim}, token_.newline.present, true);
    absorb_trivia();
    wrap_from(inner, SK::Markup);
    const bool closed = at(delim);
    close_or_unclosed(m, delim);
    const std::size_t at_node = wrap_from(m, kind);
    // A length of 2 means the two delimiters and nothing else: «**» warns, «* *» has length 3 and
    // does not. `closed` is needed because an unclosed «*a» is just as long.
    if (closed && node_len(nodes_[at_node]) == 2) {
        const bool strong = kind == SK::Strong;
        node_warn(nodes_[at_node],
                  CompactStr(strong ? "no text within stars" : "no text within underscores"));
        node_hint(
            nodes_[at_node],
            CompactStr(strong ? "using multiple consecutive stars (e.g. **) has no additional effect"
                              : "using multiple consecutive underscores (e.g. __) has no additional effect"));
    }
    restore_rule(saved);
}

// Under the Halt rule the newline after the heading reads as End and finishes the body. A label
// stops it too and so stays outside the heading node. Restoring the rule rereads the current
// token, so the outer run sees its true kind again.
void Parser::heading_item() {
    const NewlineRule saved = enter_rule(NewlineRule::halt());
    const std::size_t m = nodes_.size();
    advance();
    const std::size_t body = nodes_.size();
    markup_run(KindSet{SK::End, SK::Label, SK::RightBracket}, token_.newline.present, true);
    wrap_from(body, SK::Markup);
    wrap_from(m, SK::Heading);
    restore_rule(saved);
}

// Uses the column noted with the newline, or works it out from the text when the marker does not
// follow a newline, as for the second marker in «- - a». Call it while the marker is still the
// current token.
std::size_t Parser::marker_column() const noexcept {
    if (token_.newline.present && token_.newline.has_column) return token_.newline.column;
    return Lexer::column(text_, token_.start);
}

void Parser::list_item(SyntaxKind kind) {
    const NewlineRule saved = enter_rule(NewlineRule::halt_at_column(marker_column()));
    const std::size_t m = nodes_.size();
    advance();
    const std::size_t body = nodes_.size();
    // Starting with `at_start` true lets a marker right after this one open a nested item on the
    // same line.
    markup_run(KindSet{SK::End, SK::RightBracket}, true, true);
    wrap_from(body, SK::Markup);
    wrap_from(m, kind);
    restore_rule(saved);
}

void Parser::term_item() {
    // Read before advancing, because the description needs the marker's column after the marker is
    // gone.
    const std::size_t column = marker_column();
    const NewlineRule saved = enter_rule(NewlineRule::halt());
    const std::size_t m = nodes_.size();
    advance();
    const std::size_t term = nodes_.size();
    // The term has to fit on one line. A colon inside nested markup does not end it: in «/ *a:b*:
    // c» the strong run turns the first colon into text.
    markup_run(KindSet{SK::End, SK::RightBracket, SK::Colon}, token_.newline.present, true);
    wrap_from(term, SK::Markup);
    // Rereads the current token under the description's rule before the colon is required, as Halt
    // may have made it read as End.
    restore_rule(NewlineRule::halt_at_column(column));
    require(SK::Colon);
    const std::size_t desc = nodes_.size();
    markup_run(KindSet{SK::End, SK::RightBracket}, true, true);
    wrap_from(desc, SK::Markup);
    wrap_from(m, SK::TermItem);
    restore_rule(saved);
}

// Expects the opening bracket as current token and `mark` as the index its node will get. Newlines
// do not halt inside, whatever rule holds outside. The caller wraps the result as ContentBlock.
void Parser::content_block(std::size_t mark) {
    with_modes(LexMode::Markup, NewlineRule::ignore(), [&] {
        advance();  // [
        const std::size_t inner = end_before_trivia();
        markup_run(KindSet{SK::End, SK::RightBracket}, true, true);
        absorb_trivia();
        wrap_from(inner, SK::Markup);
        close_or_unclosed(mark, SK::RightBracket);
    });
}

}  // namespace morla_syntax::parser::detail
