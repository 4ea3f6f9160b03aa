// Grammar rules behind an opening parenthesis in code: parenthesized
// expressions, arrays and dictionaries, closures and their parameters,
// destructuring patterns, and the argument lists of calls.
#include <optional>
#include <string>

#include "morla_syntax/ast.hpp"
#include "parser_impl.hpp"

namespace morla_syntax::parser::detail {

using morla_utils::CompactStr;
using namespace morla_syntax::node;

namespace {

// Where an unclosed parenthesis gives up. These tokens belong to a surrounding construct, so they
// are left in place; a right parenthesis is handled separately as the normal end.
constexpr KindSet kCollectionEnd = {SK::End, SK::RightBrace, SK::RightBracket, SK::Semicolon};

CompactStr concat(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s += a;
    s += b;
    return CompactStr(s);
}

}  // namespace

// Replays a stored result for the parenthesis starting at this byte: its nodes are copied from the
// arena, and the lexer and current token jump to where that parse ended. The entry stays, so it
// can be used again.
bool Parser::memo_hit(std::size_t key) {
    auto it = memo_.find(key);
    if (it == memo_.end()) return false;
    const MemoEntry& e = it->second;
    nodes_.insert(nodes_.end(), arena_.begin() + static_cast<std::ptrdiff_t>(e.arena_start),
                  arena_.begin() + static_cast<std::ptrdiff_t>(e.arena_end));
    lexer_.jump(e.cursor);
    lexer_.set_mode(e.mode);
    token_ = e.token;
    // The stored kind was masked, or not, by the rule in force at that time. The rule may differ
    // now.
    reapply_rule();
    return true;
}

// Copies everything from mark to the end, including trivia before the current token, because the
// saved token counts that trivia in n_trivia. Entries hold indexes instead of pointers since the
// arena keeps growing.
void Parser::memoize(std::size_t key, std::size_t mark) {
    const std::size_t start = arena_.size();
    const std::size_t from = std::min(mark, nodes_.size());
    arena_.insert(arena_.end(), nodes_.begin() + static_cast<std::ptrdiff_t>(from), nodes_.end());
    memo_.insert_or_assign(key, MemoEntry{start, arena_.size(), lexer_.cursor(), lexer_.mode(), token_});
}

// Reads the parentheses as a collection first, then looks at the token behind them. A `=` or `=>`
// shows that they were a pattern or parameters, so it goes back and reads them again. Nested cases
// would double the work at each level, which the memo prevents.
void Parser::paren_expr(bool atomic) {
    // After `#` an operator cannot follow, so what the parentheses hold is
    // final.
    if (atomic) {
        paren_collection();
        return;
    }
    // Taken before parsing, as token_ will have moved on by the time the result is stored.
    const std::size_t key = token_.start;
    if (memo_hit(key)) return;

    const std::size_t m = nodes_.size();
    ParserSnapshot snap = snapshot();
    const SyntaxKind k = paren_collection();

    SyntaxKind awaited;
    SyntaxKind kind;
    // `(a, b) = c` is destructuring, but `(a) = b` only has parentheses around its target and is
    // left to the operator loop of the caller.
    if (at(SK::Eq) && k != SK::Parenthesized) {
        restore(std::move(snap));
        SeenNames seen;
        destructuring(true, seen);
        awaited = SK::Eq;
        kind = SK::DestructAssignment;
    } else if (at(SK::Arrow)) {
        restore(std::move(snap));
        param_list(m);
        // The parameters now form one node at m, so the later wrap from m gives the closure two
        // parts: parameters and body.
        wrap_from(m, SK::Params);
        awaited = SK::Arrow;
        kind = SK::Closure;
    } else {
        return;
    }

    if (!require(awaited)) return;
    code_expr_at(false, 0);
    wrap_from(m, kind);
    // Only results that needed a second reading are stored; the plain collections returned above
    // are not.
    memoize(key, m);
}

// The kind is known only at the end: `(1)` is Parenthesized, `(1,)` and `()` are Array, and `(:)`
// is Dict. Items are read the same way in each case, and an item that does not fit the kind
// settled so far becomes an error.
SyntaxKind Parser::paren_collection() {
    const NewlineRule saved = enter_rule(NewlineRule::ignore());
    const std::size_t m = nodes_.size();
    advance();  // (

    enum class So { Undecided, Array, Dict } so_far = So::Undecided;
    bool just_parens = true;
    std::size_t count = 0;
    SeenNames seen;
    // A leading colon settles the kind before any item, which is how an empty dictionary is
    // written.
    if (advance_if(SK::Colon)) so_far = So::Dict;

    for (;;) {
        if (at_set(kCollectionEnd)) {
            if (SyntaxNode* open = node_at(m)) node_convert_to_error(*open, CompactStr("unclosed delimiter"));
            break;
        }
        if (advance_if(SK::RightParen)) break;
        if (!at_set(kArgItemStart)) {
            // Consumes the token, so the loop moves forward even on input that cannot start an
            // item.
            take_unexpected();
            continue;
        }

        const std::size_t item = nodes_.size();
        // A spread leaves so_far alone, so `(..a, b: 1)` can still become a dictionary.
        if (at(SK::Dots)) {
            advance();
            code_expr_at(false, 0);
            wrap_from(item, SK::Spread);
            just_parens = false;
        } else {
            code_expr_at(false, 0);
            if (advance_if(SK::Colon)) {
                code_expr_at(false, 0);
                SyntaxKind pair = SK::Keyed;
                if (SyntaxNode* key = node_at(item)) {
                    const SyntaxKind key_kind = node_kind(*key);
                    std::optional<std::string> name;
                    if (key_kind == SK::Ident) {
                        pair = SK::Named;
                        // Identifier and string keys share one set, so `(a: 1, "a": 2)` is a
                        // duplicate. The name is copied because the node may be turned into an
                        // error below.
                        name = std::string(node_text(*key).view());
                    } else if (key_kind == SK::Str) {
                        name = std::string(ast::string_literal_value(*key).view());
                    }
                    if (name && !seen.insert(*name))
                        node_convert_to_error(*key, concat("duplicate key: ", *name));
                }
                const std::size_t at_pair = wrap_from(item, pair);
                just_parens = false;
                // In `(1, a: 2)` the first item has settled on an array, so the pair is the
                // misfit. In `(a: 1, 2)` it is the plain value, handled in the next branch.
                if (so_far == So::Array)
                    node_expected(nodes_[at_pair], "expression");
                else
                    so_far = So::Dict;
            } else if (so_far == So::Dict) {
                if (SyntaxNode* n = node_at(item)) node_expected(*n, "named or keyed pair");
            } else {
                so_far = So::Array;
            }
        }

        ++count;
        if (!at_set(kListEnd) && require(SK::Comma)) just_parens = false;
    }

    // Has to happen before returning, so that the token behind `)` is judged by the outer newline
    // rule when paren_expr looks for `=` or `=>`.
    restore_rule(saved);
    SyntaxKind kind;
    if (count == 1 && just_parens)
        kind = SK::Parenthesized;
    else if (so_far == So::Dict)
        kind = SK::Dict;
    else
        kind = SK::Array;
    wrap_from(m, kind);
    return kind;
}

// Reads one pattern: a nested destructuring, a `_` placeholder or a single binding. Nested
// patterns come back here through destructuring, so this is where their depth is limited. name is
// the word used in duplicate messages.
void Parser::pattern(bool reassignment, SeenNames& seen, std::string_view name) {
    if (too_deep()) {
        skip_too_deep(SkipMode::OneGroup, KindSet{});
        return;
    }
    DepthRaise raise(depth_);
    if (at(SK::LeftParen))
        destructuring(reassignment, seen);
    else if (at(SK::Underscore))
        advance();
    else
        binding_leaf(reassignment, seen, name);
}

void Parser::binding_leaf(bool reassignment, SeenNames& seen, std::string_view name) {
    if (kind::is_keyword(token_.kind)) {
        advance();
        if (SyntaxNode* n = last_node()) node_expected(*n, "pattern");
        return;
    }
    if (at_set(kAtomicStart)) {
        const std::size_t item = nodes_.size();
        code_expr_at(true, 0);
        // An assignment may target any atomic expression, such as a field, and may name the same
        // target twice. The checks below are for new bindings only.
        if (reassignment) return;
        SyntaxNode* n = node_at(item);
        if (!n) return;
        if (node_kind(*n) != SK::Ident) {
            node_expected(*n, "pattern");
            return;
        }
        const std::string text(node_text(*n).view());
        // seen is shared by all nesting levels of one pattern, so `(a, (b, a))` is caught too.
        if (!seen.insert(text)) {
            std::string message = "duplicate ";
            message += name;
            message += ": ";
            message += text;
            node_convert_to_error(*n, CompactStr(message));
        }
        return;
    }
    if (at(SK::Error)) {
        drop_empty_errors();
        advance();
        return;
    }
    report_expected("pattern");
}

// Reads a parenthesized pattern and wraps it: `(a)` gives Parenthesized, while `(a,)` and `(..a)`
// give Destructuring. Names are collected in the caller's seen set.
void Parser::destructuring(bool reassignment, SeenNames& seen) {
    const NewlineRule saved = enter_rule(NewlineRule::ignore());
    const std::size_t m = nodes_.size();
    advance();  // (
    bool sink = false;
    bool just_parens = true;
    std::size_t count = 0;

    while (!at_set(kListEnd)) {
        if (!at_set(kPatternItemStart)) {
            take_unexpected();
            continue;
        }
        const std::size_t item = nodes_.size();
        if (at(SK::Dots)) {
            advance();
            if (at_set(kAtomicStart)) binding_leaf(reassignment, seen, "binding");
            const std::size_t spread = wrap_from(item, SK::Spread);
            if (sink)
                node_convert_to_error(nodes_[spread], CompactStr("only one destructuring sink is allowed"));
            sink = true;
        } else {
            bool named = false;
            if (at(SK::Ident)) {
                // An identifier before a colon is a key, not a binding, and must not enter seen:
                // `(a: b, b: a)` has no duplicates. If no colon follows, the parser steps back and
                // reads it as a pattern.
                ParserSnapshot snap = snapshot();
                advance();
                if (at(SK::Colon))
                    named = true;
                else
                    restore(std::move(snap));
            }
            if (!named) {
                pattern(reassignment, seen, "binding");
                // Reached with a colon when the key was not a plain identifier. The pair is still
                // read in full, and the key is marked as an error below.
                named = at(SK::Colon);
            }
            if (named) {
                advance();  // :
                if (SyntaxNode* key = node_at(item); key && node_kind(*key) != SK::Ident) {
                    node_expected(*key, "identifier");
                }
                pattern(reassignment, seen, "binding");
                wrap_from(item, SK::Named);
                just_parens = false;
            }
        }
        ++count;
        if (!at_set(kListEnd) && require(SK::Comma)) just_parens = false;
    }

    // Comes before the rule is restored, since a `)` on its own line could otherwise read as the
    // end.
    close_or_unclosed(m, SK::RightParen);
    restore_rule(saved);
    wrap_from(m, just_parens && count == 1 && !sink ? SK::Parenthesized : SK::Destructuring);
}

// Reads the parameters including both parentheses but does not wrap them; callers do that from the
// same mark, which has to be the index of the opening parenthesis.
void Parser::param_list(std::size_t mark) {
    const NewlineRule saved = enter_rule(NewlineRule::ignore());
    advance();  // (
    SeenNames seen;
    bool sink = false;
    for (;;) {
        if (at_set(kCollectionEnd)) {
            if (SyntaxNode* open = node_at(mark))
                node_convert_to_error(*open, CompactStr("unclosed delimiter"));
            break;
        }
        if (advance_if(SK::RightParen)) break;
        if (!at_set(kPatternItemStart)) {
            take_unexpected();
            continue;
        }
        const std::size_t item = nodes_.size();
        if (at(SK::Dots)) {
            advance();
            if (at_set(kAtomicStart)) binding_leaf(false, seen, "parameter");
            const std::size_t spread = wrap_from(item, SK::Spread);
            if (sink) node_convert_to_error(nodes_[spread], CompactStr("only one argument sink is allowed"));
            sink = true;
        } else {
            pattern(false, seen, "parameter");
            // A colon introduces a default value, and only a plain identifier may have one. The
            // pattern before it has already entered its name in seen.
            if (advance_if(SK::Colon)) {
                if (SyntaxNode* key = node_at(item); key && node_kind(*key) != SK::Ident) {
                    node_expected(*key, "identifier");
                }
                code_expr_at(false, 0);
                wrap_from(item, SK::Named);
            }
        }
        // No comma is required at the end of the list. A missing one elsewhere is recorded as an
        // error, and reading continues with the next item.
        if (!at_set(kListEnd)) require(SK::Comma);
    }
    restore_rule(saved);
}

// Reads `(...)` and any content blocks attached behind it into one Args node. That node is made
// even if no arguments were found, so callers can count on it being in the tree.
void Parser::arg_list() {
    std::size_t m = nodes_.size();
    // The list has to touch what comes before it. After a space an error is recorded, but a list
    // that follows is still read, so its contents are checked as well.
    if (!directly_at(SK::LeftParen) && !directly_at(SK::LeftBracket)) {
        expected_or_take_error("argument list");
        if (at(SK::LeftParen) || at(SK::LeftBracket))
            hint_last("there may not be any spaces before the argument list");
        // Moves the mark past the error and the space, which keeps them outside the Args node.
        m = nodes_.size();
    }

    if (at(SK::LeftParen)) {
        const NewlineRule saved = enter_rule(NewlineRule::ignore());
        const std::size_t open = nodes_.size();
        advance();  // (
        SeenNames seen;
        for (;;) {
            if (at_set(kCollectionEnd)) {
                if (SyntaxNode* n = node_at(open))
                    node_convert_to_error(*n, CompactStr("unclosed delimiter"));
                break;
            }
            if (advance_if(SK::RightParen)) break;
            if (!at_set(kArgItemStart)) {
                take_unexpected();
                continue;
            }
            const std::size_t item = nodes_.size();
            if (at(SK::Dots)) {
                advance();
                code_expr_at(false, 0);
                wrap_from(item, SK::Spread);
            } else {
                code_expr_at(false, 0);
                if (advance_if(SK::Colon)) {
                    if (SyntaxNode* key = node_at(item)) {
                        if (node_kind(*key) == SK::Ident) {
                            const std::string name(node_text(*key).view());
                            // Only named arguments are compared: `f(x: 1, x: 2)` is an error,
                            // while positional ones may repeat.
                            if (!seen.insert(name))
                                node_convert_to_error(*key, concat("duplicate argument: ", name));
                        } else {
                            node_expected(*key, "identifier");
                        }
                    }
                    code_expr_at(false, 0);
                    wrap_from(item, SK::Named);
                }
            }
            if (!at_set(kListEnd)) require(SK::Comma);
        }
        restore_rule(saved);
    }

    // `f(x)[a][b]` puts both blocks into the same Args node. A space before a bracket ends the
    // run.
    while (directly_at(SK::LeftBracket)) {
        const std::size_t block = nodes_.size();
        content_block(block);
        wrap_from(block, SK::ContentBlock);
    }
    wrap_from(m, SK::Args);
}

}  // namespace morla_syntax::parser::detail
