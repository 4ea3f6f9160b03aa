// Parser machinery shared by all grammar rules, and the entry points.
#include "morla_syntax/parser.hpp"

#include <algorithm>
#include <string>

#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"
#include "node_access.hpp"
#include "parser_impl.hpp"

namespace morla_syntax::parser {

namespace detail {

using morla_utils::CompactStr;
using namespace morla_syntax::node;

// Returns true if the name is new. A few names are kept in small_ and compared one by one; once
// that is full, big_ takes over for good, and its being non-empty is what marks the switch.
bool SeenNames::insert(std::string_view name) {
    if (big_.empty()) {
        for (const std::string& s : small_) {
            if (s == name) return false;
        }
        if (small_.size() < kSmall) {
            small_.emplace_back(name);
            return true;
        }
        // The scan above has already shown that the name is not among the small ones, so they can
        // move over before it is added below.
        big_.insert(small_.begin(), small_.end());
        small_.clear();
    }
    return big_.emplace(name).second;
}

namespace {

// Decides whether a line break before a token of this kind ends the current construct. Callers ask
// only when there was such a break.
bool halts(const NewlineRule& rule, SyntaxKind kind, const NewlineInfo& nl) noexcept {
    switch (rule.kind) {
        case NewlineRuleKind::Ignore:
            return false;
        case NewlineRuleKind::Halt:
            return true;
        case NewlineRuleKind::HaltUnlessContinuation:
            // An `else` or a `.` at the start of the next line carries on the expression before
            // it.
            return kind != SK::Else && kind != SK::Dot;
        case NewlineRuleKind::HaltAtParbreak:
            return nl.parbreak;
        case NewlineRuleKind::HaltAtColumn:
            // With a rule column of 3, a token at column 3 or less halts and one at column 4 goes
            // on. Columns are recorded in markup mode only, so in other modes this rule never
            // halts.
            return nl.has_column && nl.column <= rule.column;
    }
    return false;
}

}  // namespace

Parser::Parser(std::string_view text, LexMode mode) : text_(text), lexer_(text, mode) {
    nodes_.reserve(64);
    // token_ is always one token ahead of the tree, so the first one has to be read before any
    // grammar rule runs.
    lex_token();
}

SyntaxNode Parser::finish_root(SyntaxKind kind) {
    // Looks at the node rather than token_.kind, because a newline rule can make the kind read End
    // in the middle of the text.
    if (node_kind(token_.node) != SK::End) morla_utils::panic("parser stopped before the end of the text");
    return morla_syntax::detail::NodeAccess::make_inner(kind, nodes_.data(), nodes_.size());
}

std::string_view Parser::token_text() const noexcept {
    return text_.substr(token_.start, static_cast<std::size_t>(node_len(token_.node)));
}

// Reads the next token into token_. Trivia before it goes straight into nodes_, and n_trivia
// counts it so that later steps can leave it out of a node or take it back. For "a  b", after `a`
// is taken, prev_end is 1 and start is 3.
void Parser::lex_token() {
    Token& t = token_;
    t.prev_end = lexer_.cursor();
    t.start = t.prev_end;
    t.n_trivia = 0;
    bool had_newline = false;
    bool parbreak = false;
    for (;;) {
        const SyntaxKind kind = lexer_.next_into(t.node);
        if (!kind::is_trivia(kind)) {
            t.kind = kind;
            break;
        }
        had_newline |= lexer_.newline();
        parbreak |= kind == SK::Parbreak;
        nodes_.push_back(std::move(t.node));
        ++t.n_trivia;
        t.start = lexer_.cursor();
    }
    if (had_newline) {
        t.newline.present = true;
        t.newline.parbreak = parbreak;
        t.newline.has_column = lexer_.mode() == LexMode::Markup;
        t.newline.column = t.newline.has_column ? Lexer::column(text_, t.start) : 0;
        // Only the kind is masked. The node keeps its real kind, which lets reapply_rule undo the
        // masking when the rule changes.
        if (halts(rule_, t.kind, t.newline)) t.kind = SK::End;
    } else {
        t.newline = NewlineInfo{};
    }
}

void Parser::advance() {
    // The end marker never goes into the tree.
    if (node_kind(token_.node) == SK::End) return;
    // The node has to move out first, since lex_token pushes trivia behind it and then overwrites
    // token_.node.
    nodes_.push_back(std::move(token_.node));
    lex_token();
}

bool Parser::advance_if(SyntaxKind k) {
    if (!at(k)) return false;
    advance();
    return true;
}

void Parser::convert_and_advance(SyntaxKind k) {
    node_convert_to_kind(token_.node, k);
    advance();
}

// Makes the trivia before the current token count as ordinary content, so a following wrap takes
// it in. The nodes themselves stay where they are.
void Parser::absorb_trivia() noexcept {
    token_.n_trivia = 0;
    token_.prev_end = token_.start;
}

// len is the number of bytes the new node covers from the token's start. The lexer resumes right
// behind them, while the trivia count and newline details of the old token remain.
void Parser::replace_token(SyntaxNode node, std::size_t len) {
    token_.kind = node_kind(node);
    token_.node = std::move(node);
    lexer_.jump(token_.start + len);
}

// Gathers the nodes from mark onward into one inner node, leaving the trivia before the current
// token outside. With [a, space, b, space] and one trailing trivia node, mark 0 gives [inner,
// space]. The returned index can be lower than mark, because mark is clamped to the end of the
// real nodes.
std::size_t Parser::wrap_from(std::size_t mark, SyntaxKind kind) {
    const std::size_t e = end_before_trivia();
    const std::size_t s = std::min(mark, e);
    SyntaxNode inner = morla_syntax::detail::NodeAccess::make_inner(kind, nodes_.data() + s, e - s);
    // With nothing to gather, an empty node is inserted ahead of the trivia, so the tree still has
    // the expected child.
    if (s == e) {
        nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(s), std::move(inner));
    } else {
        nodes_[s] = std::move(inner);
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(s + 1),
                     nodes_.begin() + static_cast<std::ptrdiff_t>(e));
    }
    return s;
}

// The pointer goes into nodes_, so it must not be kept across anything that adds or removes nodes.
SyntaxNode* Parser::last_node() noexcept {
    const std::size_t e = end_before_trivia();
    return e > 0 ? &nodes_[e - 1] : nullptr;
}

bool Parser::follows_error() const noexcept {
    const std::size_t e = end_before_trivia();
    return e > 0 && node_kind(nodes_[e - 1]) == SK::Error;
}

void Parser::insert_expected(std::size_t mark, std::string_view thing) {
    std::string message = "expected ";
    message += thing;
    mark = std::min(mark, nodes_.size());
    // Nodes from mark on move up by one. Indexes below mark stay valid; later ones held by a
    // caller do not.
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(mark),
                  node_error(CompactStr(message), CompactStr()));
}

void Parser::report_expected(std::string_view thing) {
    // One error at a spot is enough; a second message right behind the first is suppressed.
    if (follows_error()) return;
    insert_expected(end_before_trivia(), thing);
}

// An error token from the lexer already explains the problem, so it is taken into the tree and no
// "expected" message is added.
void Parser::expected_or_take_error(std::string_view thing) {
    if (at(SK::Error)) {
        drop_empty_errors();
        advance();
    } else {
        report_expected(thing);
    }
}

// Removes the run of zero-length errors just before the current token, so that a more telling
// error can take their place. Errors that hold text are kept, since dropping them would lose
// source text from the tree.
void Parser::drop_empty_errors() {
    const std::size_t e = end_before_trivia();
    std::size_t s = e;
    while (s > 0 && node_kind(nodes_[s - 1]) == SK::Error && node_len(nodes_[s - 1]) == 0) --s;
    if (s < e) {
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(s),
                     nodes_.begin() + static_cast<std::ptrdiff_t>(e));
    }
}

void Parser::take_unexpected() {
    drop_empty_errors();
    // Tests the real kind, so a token that merely reads as End after a line break is still taken
    // as the unexpected one.
    if (node_kind(token_.node) == SK::End) {
        // The end of the text itself is what was not expected; it has no
        // text of its own, so the error is empty.
        std::string message = "unexpected ";
        message += kind::name(SK::End);
        const std::size_t e = end_before_trivia();
        nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(e),
                      node_error(CompactStr(message), CompactStr()));
        return;
    }
    advance();
    if (SyntaxNode* n = last_node()) node_unexpected(*n);
}

// Returns true only if the token was there. On failure a keyword in place of an identifier, or an
// error token, is consumed; other tokens stay for the caller, and only an error is recorded.
bool Parser::require(SyntaxKind k) {
    if (at(k)) {
        advance();
        return true;
    }
    if (k == SK::Ident && kind::is_keyword(token_.kind)) {
        drop_empty_errors();
        advance();
        if (SyntaxNode* n = last_node()) node_expected(*n, "identifier");
    } else if (at(SK::Error)) {
        drop_empty_errors();
        advance();
    } else {
        report_expected(kind::name(k));
    }
    return false;
}

void Parser::hint_last(std::string_view text) {
    SyntaxNode* n = last_node();
    // Hints go only on errors; anything else there means no error was made.
    if (n && node_kind(*n) == SK::Error) node_hint(*n, CompactStr(text));
}

// mark has to be the index of the opening delimiter, because that node becomes the error when the
// closer is absent.
void Parser::close_or_unclosed(std::size_t mark, SyntaxKind k) {
    if (at(k)) {
        advance();
        return;
    }
    if (SyntaxNode* n = node_at(mark)) node_convert_to_error(*n, CompactStr("unclosed delimiter"));
}

// Recomputes the visible kind from the node's real kind. Without a line break before the token no
// rule can have masked it, so nothing changes.
void Parser::reapply_rule() noexcept {
    if (!token_.newline.present) return;
    const SyntaxKind real = node_kind(token_.node);
    token_.kind = halts(rule_, real, token_.newline) ? SK::End : real;
}

void Parser::restore_rule(NewlineRule rule) noexcept {
    rule_ = rule;
    reapply_rule();
}

void Parser::leave_modes(LexMode saved_mode, NewlineRule saved_rule) {
    restore_rule(saved_rule);
    if (lexer_.mode() == saved_mode) return;
    lexer_.set_mode(saved_mode);
    // Read the current token (and the trivia before it) again in the outer mode.
    std::size_t pos = std::min(token_.prev_end, text_.size());
    while (pos > 0 && pos < text_.size() && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) --pos;
    lexer_.jump(pos);
    // lex_token pushes this trivia again from prev_end on, so the old nodes have to go or the text
    // would be in the tree twice.
    nodes_.erase(nodes_.end() - static_cast<std::ptrdiff_t>(token_.n_trivia), nodes_.end());
    lex_token();
}

// Stores how many nodes there are, not the nodes themselves. Going back works only if the nodes
// below that count have not been wrapped or changed in the meantime.
ParserSnapshot Parser::snapshot() const { return {nodes_.size(), lexer_.cursor(), lexer_.mode(), token_}; }

void Parser::restore(ParserSnapshot snap) {
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(std::min(snap.node_count, nodes_.size())),
                 nodes_.end());
    lexer_.jump(snap.cursor);
    lexer_.set_mode(snap.mode);
    token_ = std::move(snap.token);
}

void Parser::take_counting_brackets(std::uint32_t& brackets) {
    switch (token_.kind) {
        case SK::LeftBrace:
        case SK::LeftBracket:
        case SK::LeftParen:
            // Stops at the maximum instead of wrapping to 0, which would look like a balanced
            // group.
            if (brackets != UINT32_MAX) ++brackets;
            break;
        case SK::RightBrace:
        case SK::RightBracket:
        case SK::RightParen:
            if (brackets > 0) --brackets;
            break;
        default:
            break;
    }
    advance();
}

// Consumes input without recursion once the depth limit is reached. ToStop runs up to a stop token
// outside any brackets opened on the way; OneGroup takes a single token, or a whole group if that
// token opens one.
void Parser::skip_too_deep(SkipMode mode, const KindSet& stop) {
    const std::size_t mark = nodes_.size();
    // Line breaks inside the skipped group must not read as the end, or the skip would stop
    // halfway through it.
    const NewlineRule saved = enter_rule(NewlineRule::ignore());
    std::uint32_t brackets = 0;
    auto take = [&] { take_counting_brackets(brackets); };
    if (mode == SkipMode::ToStop) {
        // A stop right away is left to the caller (taking it would unbalance
        // the construct around us).
        while (!at(SK::End) && !(brackets == 0 && stop.has(token_.kind))) take();
    } else {
        // A closer belongs to a construct further out. It stays in place, and the error made below
        // is then empty.
        const bool closer = at(SK::RightBrace) || at(SK::RightBracket) || at(SK::RightParen);
        if (!at(SK::End) && !closer) {
            do take();
            while (brackets > 0 && !at(SK::End));
        }
    }
    restore_rule(saved);
    depth_error_from(mark);
}

void Parser::depth_error_from(std::size_t mark) {
    const std::size_t e = end_before_trivia();
    const std::size_t s = std::min(mark, e);
    std::uint64_t len = 0;
    // The summed length tells how far back from prev_end the error's text reaches. In "a((b))"
    // with `((b))` skipped, the sum is 5 and the end is 6, so bytes 1 to 5 are copied.
    for (std::size_t i = s; i < e; ++i) len += node_len(nodes_[i]);
    const std::size_t end = std::min(token_.prev_end, text_.size());
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len, end));
    SyntaxNode err =
        node_error(CompactStr("maximum parsing depth exceeded"), CompactStr(text_.substr(end - n, n)));
    if (s == e) {
        nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(s), std::move(err));
    } else {
        nodes_[s] = std::move(err);
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(s + 1),
                     nodes_.begin() + static_cast<std::ptrdiff_t>(e));
    }
}

// End is the only stop, so a stray closing bracket reaches code_statement, which consumes it as
// unexpected and lets the loop go on.
void Parser::code_top() {
    while (!at(SK::End)) code_statement(KindSet{SK::End});
}

void Parser::math_top() { math_sequence(KindSet{SK::End}); }

}  // namespace detail

namespace {

// The lexer steps by characters; on malformed UTF-8 its positions could
// fall between them and it might never reach the end.
void check_text(std::string_view text) {
    if (!morla_utils::utf8::is_valid(text)) morla_utils::panic("source text is not valid UTF-8");
}

}  // namespace

SyntaxNode parse(std::string_view text) {
    MORLA_TIMING_SCOPE("parse");
    // Has to come before the Parser is built, because its constructor already reads a token.
    check_text(text);
    detail::Parser p(text, LexMode::Markup);
    p.markup_top();
    return p.finish_root(SyntaxKind::Markup);
}

SyntaxNode parse_code(std::string_view text) {
    MORLA_TIMING_SCOPE("parse code");
    check_text(text);
    detail::Parser p(text, LexMode::Code);
    p.code_top();
    return p.finish_root(SyntaxKind::Code);
}

SyntaxNode parse_math(std::string_view text) {
    MORLA_TIMING_SCOPE("parse math");
    check_text(text);
    detail::Parser p(text, LexMode::Math);
    p.math_top();
    return p.finish_root(SyntaxKind::Math);
}

}  // namespace morla_syntax::parser
