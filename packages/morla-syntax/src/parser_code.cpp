// Grammar rules of code: expressions, blocks, embedded code and statements.
#include <optional>

#include "morla_syntax/ast.hpp"
#include "parser_impl.hpp"

namespace morla_syntax::parser::detail {

using morla_utils::CompactStr;
using namespace morla_syntax::node;

namespace {

// Operator strength and associativity come from the typed tree's operator
// table, so the parser and the evaluator cannot disagree.
struct OpInfo {
    int prec;
    bool right_assoc;
};

// Gives nullopt for tokens that are not binary operators, which is how the expression loop notices
// its end.
std::optional<OpInfo> binary_op(SyntaxKind k) noexcept {
    const std::optional<ast::BinOp> op = ast::binop_from_token(k);
    if (!op) return std::nullopt;
    return OpInfo{ast::binop_precedence(*op), ast::binop_assoc(*op) == ast::Assoc::Right};
}

// `not in` binds as its comparison group; its right side one level tighter.
int not_in_prec() noexcept { return ast::binop_precedence(ast::BinOp::NotIn); }

}  // namespace

// Reads one operand, then keeps folding what follows into it. Each wrap starts at m, so the node
// there is always the whole left side so far. min_prec is the weakest operator this call may take;
// weaker ones are left to the caller. atomic is the restricted form used for embedded expressions.
void Parser::code_expr_at(bool atomic, int min_prec) {
    if (too_deep()) {
        skip_too_deep(SkipMode::OneGroup, KindSet{});
        return;
    }
    DepthRaise raise(depth_);
    const std::size_t m = nodes_.size();

    if (at(SK::Plus) || at(SK::Minus) || at(SK::Not)) {
        if (!atomic) {
            const ast::UnOp un = at(SK::Not)     ? ast::UnOp::Not
                                 : at(SK::Minus) ? ast::UnOp::Neg
                                                 : ast::UnOp::Pos;
            const int prec = ast::unop_precedence(un);
            advance();
            // The operand takes only operators that bind at least as tightly as the sign. Looser
            // ones are picked up by the loop below, with the finished Unary as their left side.
            code_expr_at(false, prec);
            wrap_from(m, SK::Unary);
        } else {
            take_unexpected();
            hint_last("to use a unary operator here, wrap the entire expression in parentheses");
        }
    } else {
        code_primary(atomic, m);
    }

    // The links of a chain (calls, field accesses, operators) are a loop, not
    // nesting: they do not count against the depth limit, so a long chain
    // makes a deep tree, and every walk of the tree iterates over chains.
    for (;;) {
        // Checked before the atomic test, so calls work in embedded expressions too. With a space
        // in between, the bracket is not a call.
        if (directly_at(SK::LeftParen) || directly_at(SK::LeftBracket)) {
            arg_list();
            wrap_from(m, SK::FuncCall);
            continue;
        }
        if (atomic) {
            // In an embedded expression a dot counts only with an identifier right behind it, so
            // the full stop in `#name.` stays out of the expression.
            if (!(directly_at(SK::Dot) && ident_after_dot())) break;
        }
        if (at(SK::Dot)) {
            advance();
            require(SK::Ident);
            wrap_from(m, SK::FieldAccess);
            continue;
        }
        if (auto b = binary_op(token_.kind)) {
            if (b->prec < min_prec) break;
            advance();
            // For `a - b - c` the right side is read one level tighter and yields just `b`, so the
            // loop wraps `a - b` before it meets the second minus. A right-associative operator
            // reads its own level again and nests to the right.
            code_expr_at(false, b->right_assoc ? b->prec : b->prec + 1);
            wrap_from(m, SK::Binary);
            continue;
        }
        // `not in` consists of two tokens, so the table lookup above cannot find it. Once `not`
        // has been taken there is no way back, and a missing `in` is reported as an error.
        if (at(SK::Not) && min_prec <= not_in_prec()) {
            advance();
            if (!at(SK::In)) {
                expected_or_take_error("keyword `in`");
                break;
            }
            advance();
            code_expr_at(false, not_in_prec() + 1);
            wrap_from(m, SK::Binary);
            continue;
        }
        break;
    }
}

// Picks the rule for one operand by its first token. m is the index where the expression starts;
// for operands that turn out to be closures it is also where they are wrapped.
void Parser::code_primary(bool atomic, std::size_t m) {
    switch (token_.kind) {
        case SK::None:
        case SK::Auto:
        case SK::Bool:
        case SK::Int:
        case SK::Float:
        case SK::Numeric:
        case SK::Str:
        case SK::Label:
        case SK::Raw:
            advance();
            return;
        case SK::Ident:
            advance();
            if (!atomic && at(SK::Arrow)) {
                // Wraps just the identifier, before `=>` is taken. The second wrap from m then
                // covers parameters, arrow and body.
                wrap_from(m, SK::Params);
                advance();
                code_expr_at(false, 0);
                wrap_from(m, SK::Closure);
            }
            return;
        case SK::Underscore:
            if (atomic) {
                take_unexpected();
                return;
            }
            // The placeholder has no value of its own. It is valid in `_ = x` and `_ => x`, and
            // anywhere else it is marked as an error.
            advance();
            if (at(SK::Eq)) {
                advance();
                code_expr_at(false, 0);
                wrap_from(m, SK::DestructAssignment);
            } else if (at(SK::Arrow)) {
                wrap_from(m, SK::Params);
                advance();
                code_expr_at(false, 0);
                wrap_from(m, SK::Closure);
            } else if (SyntaxNode* n = last_node()) {
                node_expected(*n, "expression");
            }
            return;
        case SK::LeftBrace:
            code_block();
            return;
        case SK::LeftBracket: {
            const std::size_t mark = nodes_.size();
            content_block(mark);
            wrap_from(mark, SK::ContentBlock);
            return;
        }
        case SK::LeftParen:
            paren_expr(atomic);
            return;
        case SK::Dollar: {
            const std::size_t mark = nodes_.size();
            math_block(mark);
            wrap_from(mark, SK::Equation);
            return;
        }
        case SK::Let:
            let_binding();
            return;
        case SK::Set:
            set_rule();
            return;
        case SK::Show:
            show_rule();
            return;
        case SK::Context:
            contextual(atomic);
            return;
        case SK::If:
            conditional();
            return;
        case SK::For:
            for_loop();
            return;
        case SK::While:
            while_loop();
            return;
        case SK::Break:
            simple_keyword(SK::LoopBreak);
            return;
        case SK::Continue:
            simple_keyword(SK::LoopContinue);
            return;
        case SK::Return:
            func_return();
            return;
        case SK::Import:
            module_import();
            return;
        case SK::Include:
            module_include();
            return;
        default:
            // In atomic form the offending token is consumed. Otherwise it stays for the caller,
            // unless it is an error token, so a caller that loops has to move past it by itself.
            if (atomic)
                take_unexpected();
            else
                expected_or_take_error("expression");
            return;
    }
}

bool Parser::ident_after_dot() const {
    // Works on a copy, so the real lexer does not move. The dot is the current token, so the copy
    // continues right behind it, and a space there makes the test fail.
    Lexer probe = lexer_;
    return probe.next().first == SK::Ident;
}

// Reads one expression and its terminator: a semicolon, a line break or a token in stop. A line
// break needs no branch of its own, because the rule set here makes the next token read as End,
// which the shown stop sets contain.
void Parser::code_statement(const KindSet& stop) {
    const NewlineRule saved = enter_rule(NewlineRule::halt_unless_continuation());
    if (at_set(kExprStart)) {
        code_expr_at(false, 0);
        if (at_set(stop)) {
        } else if (at(SK::Semicolon)) {
            advance();
        } else {
            expected_or_take_error("semicolon or line break");
            if (at(SK::Label)) {
                hint_last("labels can only be applied in markup mode");
                hint_last("try wrapping your code in a markup block (`[ ]`)");
            }
        }
    } else {
        // Consumes the token, so loops that call this rule cannot get stuck on it.
        take_unexpected();
    }
    // Makes a token masked by a line break visible again, so the caller's loop sees the next
    // statement instead of an end.
    restore_rule(saved);
}

void Parser::code_block() {
    const std::size_t m = nodes_.size();
    with_modes(LexMode::Code, NewlineRule::ignore(), [&] {
        advance();  // {
        const std::size_t body = nodes_.size();
        // All closers stop the block, not just its own. In `({ a )` the `)` is left for the
        // parenthesis outside, and the brace is reported as unclosed.
        const KindSet stop{SK::End, SK::RightBrace, SK::RightBracket, SK::RightParen};
        // Checked after the brace is taken, so at the limit only the body turns into an error and
        // the block can still be closed normally.
        if (too_deep()) {
            skip_too_deep(SkipMode::ToStop, stop);
        } else {
            while (!at_set(stop)) code_statement(stop);
        }
        // Done before the closing brace is taken, which keeps both braces outside the Code node.
        // An empty block gets an empty one.
        wrap_from(body, SK::Code);
        close_or_unclosed(m, SK::RightBrace);
    });
    wrap_from(m, SK::CodeBlock);
}

void Parser::embedded_expr() {
    // The halt rule makes any line break end the expression, so text on the next line is markup
    // again.
    with_modes(LexMode::Code, NewlineRule::halt(), [&] {
        advance();  // #
        // The expression has to touch the `#`. After a space only the error is recorded, and what
        // follows is left alone.
        if (token_.n_trivia > 0 || at(SK::End)) {
            expected_or_take_error("expression");
            return;
        }
        // Remembered now because the keyword is consumed with the expression. Statements have to
        // be followed by a terminator, whereas after other expressions a semicolon is optional and
        // is taken only if it is attached, as in `#x;`.
        const bool statement = at_set(kStmtKeywords);
        code_expr_at(true, 0);
        if (statement) {
            if (at(SK::End) || at(SK::RightBracket)) {
            } else if (at(SK::Semicolon)) {
                advance();
            } else {
                expected_or_take_error("semicolon or line break");
            }
        } else if (directly_at(SK::Semicolon)) {
            advance();
        }
    });
}

// Reads the body of a conditional or loop. A token that cannot start a block is left in place and
// only an error is recorded, so the surrounding rule can still finish its node.
void Parser::block_body() {
    if (at(SK::LeftBrace)) {
        code_block();
    } else if (at(SK::LeftBracket)) {
        const std::size_t mark = nodes_.size();
        content_block(mark);
        wrap_from(mark, SK::ContentBlock);
    } else if (at(SK::Error)) {
        drop_empty_errors();
        advance();
    } else {
        report_expected("block");
    }
}

void Parser::let_binding() {
    const std::size_t m = nodes_.size();
    advance();  // let
    if (at(SK::Ident)) {
        const std::size_t ident = nodes_.size();
        advance();
        // `let f(x) = y` defines a function, and only with the parenthesis attached to the name.
        // The closure then holds name, parameters and body, wrapped from ident.
        if (directly_at(SK::LeftParen)) {
            const std::size_t params = nodes_.size();
            param_list(params);
            wrap_from(params, SK::Params);
            require(SK::Eq);
            code_expr_at(false, 0);
            wrap_from(ident, SK::Closure);
        } else if (advance_if(SK::Eq)) {
            code_expr_at(false, 0);
        }
    } else {
        SeenNames seen;
        pattern(false, seen, "binding");
        require(SK::Eq);
        code_expr_at(false, 0);
    }
    wrap_from(m, SK::LetBinding);
}

void Parser::set_rule() {
    const std::size_t m = nodes_.size();
    advance();  // set
    const std::size_t target = nodes_.size();
    require(SK::Ident);
    while (at(SK::Dot)) {
        advance();
        require(SK::Ident);
        // Wrapping from target on each round nests to the left: for `a.b.c`, `a.b` becomes the
        // object of the access to `c`.
        wrap_from(target, SK::FieldAccess);
    }
    arg_list();
    if (advance_if(SK::If)) code_expr_at(false, 0);
    wrap_from(m, SK::SetRule);
}

void Parser::show_rule() {
    const std::size_t m = nodes_.size();
    advance();  // show
    // Remembers the spot right behind the keyword before a selector is read. If the colon turns
    // out to be missing, the error is placed there and not behind the selector.
    const std::size_t after_show = end_before_trivia();
    if (!at(SK::Colon)) code_expr_at(false, 0);
    if (at(SK::Colon)) {
        advance();
        code_expr_at(false, 0);
    } else {
        insert_expected(after_show, "colon");
    }
    wrap_from(m, SK::ShowRule);
}

void Parser::contextual(bool atomic) {
    const std::size_t m = nodes_.size();
    advance();  // context
    // Passes atomic on, so after `#` the body follows the same restrictions as any embedded
    // expression.
    code_expr_at(atomic, 0);
    wrap_from(m, SK::Contextual);
}

void Parser::conditional() {
    const std::size_t m = nodes_.size();
    advance();  // if
    code_expr_at(false, 0);
    block_body();
    // Inside a statement, `else` may stand on the next line because the newline rule lets it
    // through as a continuation.
    if (advance_if(SK::Else)) {
        if (at(SK::LeftBrace) || at(SK::LeftBracket)) {
            block_body();
        } else if (at(SK::If)) {
            // An `else if` chain nests one conditional in the next, so it
            // counts against the depth limit like any other nesting.
            if (too_deep()) {
                skip_too_deep(SkipMode::OneGroup, KindSet{});
            } else {
                DepthRaise raise(depth_);
                conditional();
            }
        } else if (at(SK::Error)) {
            drop_empty_errors();
            advance();
        } else {
            report_expected("block");
        }
    }
    wrap_from(m, SK::Conditional);
}

void Parser::while_loop() {
    const std::size_t m = nodes_.size();
    advance();  // while
    code_expr_at(false, 0);
    block_body();
    wrap_from(m, SK::WhileLoop);
}

void Parser::for_loop() {
    const std::size_t m = nodes_.size();
    advance();  // for
    SeenNames seen;
    pattern(false, seen, "binding");
    // In `for a, b in c` the comma becomes an error with a hint, and `b` is still read as a
    // pattern, so the rest of the loop parses as usual. Both patterns share seen, so a repeated
    // name is noticed.
    if (at(SK::Comma)) {
        advance();
        if (SyntaxNode* n = last_node()) {
            node_unexpected(*n);
            node_hint(*n, CompactStr("destructuring patterns must be wrapped in parentheses"));
        }
        if (at_set(kPatternStart)) pattern(false, seen, "binding");
    }
    require(SK::In);
    code_expr_at(false, 0);
    block_body();
    wrap_from(m, SK::ForLoop);
}

void Parser::module_import() {
    const std::size_t m = nodes_.size();
    advance();  // import
    code_expr_at(false, 0);
    if (advance_if(SK::As)) require(SK::Ident);
    if (advance_if(SK::Colon)) {
        if (at(SK::LeftParen)) {
            const std::size_t open = nodes_.size();
            // Inside parentheses the item list may span several lines. The closing one has to be
            // taken before the old rule returns, or a line break in front of it could hide it.
            const NewlineRule saved = enter_rule(NewlineRule::ignore());
            advance();
            import_items();
            close_or_unclosed(open, SK::RightParen);
            restore_rule(saved);
        } else if (!advance_if(SK::Star)) {
            import_items();
        }
    }
    wrap_from(m, SK::ModuleImport);
}

// Reads items separated by commas and wraps them in one node, which is also made, empty, when the
// list has no items.
void Parser::import_items() {
    const std::size_t first = nodes_.size();
    while (!at_set(kListEnd)) {
        const std::size_t item = nodes_.size();
        if (at(SK::Ident))
            advance();
        else
            take_unexpected();
        while (advance_if(SK::Dot)) require(SK::Ident);
        // Also done for a single name, so each item has a path node. `a.b as c` becomes a
        // RenamedImportItem that holds the path, `as` and the new name.
        wrap_from(item, SK::ImportItemPath);
        if (advance_if(SK::As)) {
            require(SK::Ident);
            wrap_from(item, SK::RenamedImportItem);
        }
        if (!at_set(kListEnd)) require(SK::Comma);
    }
    wrap_from(first, SK::ImportItems);
}

void Parser::simple_keyword(SyntaxKind kind) {
    const std::size_t m = nodes_.size();
    advance();
    wrap_from(m, kind);
}

void Parser::func_return() {
    const std::size_t m = nodes_.size();
    advance();  // return
    // The value is optional. Within a statement a line break makes the next token read as End, so
    // a bare `return` does not pull in the line below it.
    if (at_set(kExprStart)) code_expr_at(false, 0);
    wrap_from(m, SK::FuncReturn);
}

void Parser::module_include() {
    const std::size_t m = nodes_.size();
    advance();  // include
    code_expr_at(false, 0);
    wrap_from(m, SK::ModuleInclude);
}

}  // namespace morla_syntax::parser::detail
