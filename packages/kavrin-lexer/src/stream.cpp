/*
 * Turns source text into the tokens a caller peeks at, with macros expanded and some conditionals
 * resolved on the way. advance() takes a raw token from pending_, or from lexer_ when that is
 * empty, into lookahead_. refill() passes it to expand(), conditional() or emit() until a batch is
 * ready, and bump() then serves the batch through peeked_. Once engine_.exhausted is set, no raw
 * token is read again.
 */
#include "kavrin_lexer/stream.hpp"

#include <algorithm>
#include <utility>

namespace kavrin_lexer {

// engine_ has to be initialised before lexer_, because the command table is moved into it and
// lexer_ takes the table from there. The closing refill() sets peeked_ before the first call.
TokenStream::TokenStream(std::string_view text, kavrin_commands::CommandTable commands, ExpansionLimits limits)
    : engine_{{}, MacroTable(), std::move(commands), limits}, lexer_(text, engine_.commands) {
    buffer_.reserve(8);
    pending_.reserve(8);
    refill();
}

void TokenStream::bump() {
    if (!peeked_) return;
    if (!buffer_.empty()) {
        peeked_ = buffer_.back();
        buffer_.pop_back();
        return;
    }
    refill();
}

// Counts bytes, not characters: 1 off `abc` leaves `bc`, while 3 or more moves on to the next
// token.
void TokenStream::shorten_peeked(std::size_t bytes) {
    if (!peeked_) return;
    if (bytes >= peeked_->text.size()) {
        bump();
        return;
    }
    peeked_->text.remove_prefix(bytes);
}

std::optional<Tok> TokenStream::advance() {
    if (engine_.exhausted) {
        lookahead_.reset();
    } else if (!pending_.empty()) {
        lookahead_ = pending_.back();
        pending_.pop_back();
    } else {
        lookahead_ = lexer_.next_token();
    }
    return lookahead_;
}

void TokenStream::eat(const Token& token) {
    if (lookahead_ && lookahead_->token == token) advance();
}

void TokenStream::set_lookahead_text(std::string_view text) {
    if (lookahead_) lookahead_->text = text;
}

// Tokens already in buffer_ are still served; only reading from pending_ and lexer_ stops, which
// also ends the loop in refill().
void TokenStream::cut_off() {
    engine_.exhausted = true;
    pending_.clear();
    lookahead_.reset();
}

void TokenStream::refill() {
    // A full batch can stop with a token still in lookahead_. Advancing again here would lose that
    // token.
    if (!has_lookahead_) advance();
    has_lookahead_ = false;
    while (buffer_.size() < kBatch && lookahead_) {
        // A copy, since advance() overwrites lookahead_ while the token is still in use.
        const Tok tok = *lookahead_;
        if (tok.token.kind != TokenKind::CommandName) {
            emit(tok);
            advance();
            continue;
        }
        switch (tok.token.command) {
            case CommandName::Ordinary:
                // The text of an ordinary command starts with its backslash, which is cut off
                // here; an environment token already holds the bare name.
                expand(*this, tok, tok.text.substr(1), false);
                break;
            case CommandName::BeginEnvironment:
                expand(*this, tok, tok.text, true);
                break;
            case CommandName::If:
            case CommandName::Else:
            case CommandName::EndIf:
                // Moves past the command first, so that skip_branch() starts at the first token of
                // the branch.
                advance();
                conditional(tok);
                break;
            default:
                emit(tok);
                advance();
                break;
        }
    }
    has_lookahead_ = lookahead_.has_value();
    // Tokens were gathered in reading order; reversed, the earliest is at the back, where
    // pop_back() is cheap.
    std::reverse(buffer_.begin(), buffer_.end());
    if (buffer_.empty()) {
        peeked_.reset();
    } else {
        peeked_ = buffer_.back();
        buffer_.pop_back();
    }
}

void TokenStream::conditional(const Tok& tok) {
    auto& stack = engine_.conditions;
    switch (tok.token.command) {
        case CommandName::If:
            switch (tok.token.if_name) {
                case IfCommandName::IfMorla:
                    emit(tok);
                    stack.push_back(CondState::MorlaBranch);
                    break;
                case IfCommandName::IfFalse:
                    emit(tok);
                    stack.push_back(CondState::FalseBranch);
                    break;
                case IfCommandName::IfTrue:
                    // `\iftrue` itself is not emitted, so its `\fi` must be swallowed too:
                    // `\iftrue a\else b\fi` serves just `a`.
                    stack.push_back(CondState::Taken);
                    break;
                default:
                    emit(tok);
                    stack.push_back(CondState::Untouched);
                    break;
            }
            return;
        case CommandName::Else:
            if (stack.empty()) {
                emit(tok);
                return;
            }
            switch (stack.back()) {
                case CondState::FalseBranch:
                    // The disabled block ends here; what follows is read.
                    stack.back() = CondState::Taken;
                    // Closes the emitted `\iffalse` early: `\iffalse a\else b\fi` becomes
                    // `\iffalse a\fi b`, and the real `\fi` is then dropped as Taken.
                    emit(Tok{Token::cmd(CommandName::EndIf), "\\fi"});
                    return;
                case CondState::MorlaBranch:
                    stack.back() = CondState::MorlaElse;
                    // The `\else` and its branch vanish, but the `\fi` is still emitted to close
                    // the `\ifmorla`.
                    skip_branch();
                    return;
                case CondState::MorlaElse:
                    stack.back() = CondState::MorlaBranch;
                    return;
                case CondState::TrueElse:
                    stack.back() = CondState::Taken;
                    return;
                case CondState::Taken:
                    stack.back() = CondState::TrueElse;
                    skip_branch();
                    return;
                case CondState::Untouched:
                    emit(tok);
                    return;
            }
            return;
        case CommandName::EndIf: {
            if (stack.empty()) {
                emit(tok);
                return;
            }
            const CondState top = stack.back();
            stack.pop_back();
            if (top != CondState::TrueElse && top != CondState::Taken) emit(tok);
            return;
        }
        default:
            return;
    }
}

void TokenStream::skip_branch() {
    // Raw tokens: nothing in a skipped branch is expanded or defined.
    std::size_t depth = 0;
    while (lookahead_) {
        const Token& t = lookahead_->token;
        if (t.is_command(CommandName::If)) {
            ++depth;
        } else if (t.is_command(CommandName::EndIf)) {
            // The closing `\fi` or `\else` stays in lookahead_, so that refill() hands it to
            // conditional() to update the stack. An `\else` inside a nested conditional has depth
            // above 0 and is skipped.
            if (depth == 0) return;
            --depth;
        } else if (t.is_command(CommandName::Else) && depth == 0) {
            return;
        }
        advance();
    }
}

}  // namespace kavrin_lexer
