#pragma once
// The token stream the TeX parser reads: tokens of the lexer with the
// conditionals resolved and user macros expanded, served in batches.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kavrin_lexer/macro_engine.hpp"
#include "kavrin_lexer/token.hpp"
#include "kavrin_commands/command_table.hpp"

namespace kavrin_lexer {

enum class CondState : std::uint8_t { FalseBranch, MorlaBranch, MorlaElse, TrueElse, Taken, Untouched };

struct MacroEngine {
    std::vector<CondState> conditions;
    MacroTable macros;
    kavrin_commands::CommandTable commands;
    ExpansionLimits limits;
    std::size_t expansions = 0;
    std::size_t produced_tokens = 0;
    bool exhausted = false;  // a limit was reached: the input ends there
};

class TokenStream {
public:
    // A refill works ahead until the batch holds this many tokens.
    static constexpr std::size_t kBatch = 169;

    TokenStream(std::string_view text, kavrin_commands::CommandTable commands, ExpansionLimits limits = {});
    // The lexer refers to the engine's specification, so the stream stays put.
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // The token the parser sees next, or null at the end.
    const Tok* peek() const noexcept { return peeked_ ? &*peeked_ : nullptr; }
    void bump();
    // Takes `bytes` (whole characters) off the front of the peeked token's
    // text; bumps when nothing would be left.
    void shorten_peeked(std::size_t bytes);

    // Used by the macro engine: the raw token being looked at during a refill.
    const std::optional<Tok>& lookahead() const noexcept { return lookahead_; }
    // Takes the next raw token (pending first, then the lexer) as the lookahead.
    std::optional<Tok> advance();
    // Advances when the lookahead equals `token`.
    void eat(const Token& token);
    // Replaces the lookahead's text (taking characters off a word).
    void set_lookahead_text(std::string_view text);
    // Appends to the batch the parser will read.
    void emit(const Tok& tok) { buffer_.push_back(tok); }
    // Pushes tokens to be read before anything else, the first read last pushed.
    void push_pending(const Tok& tok) { pending_.push_back(tok); }
    // Ends the input: after a limit is reached nothing more is read.
    void cut_off();

    MacroEngine& engine() noexcept { return engine_; }
    const MacroEngine& engine() const noexcept { return engine_; }

private:
    void refill();
    void conditional(const Tok& tok);
    void skip_branch();

    std::vector<Tok> buffer_;
    std::optional<Tok> peeked_;
    std::vector<Tok> pending_;
    std::optional<Tok> lookahead_;
    MacroEngine engine_;
    TokenLexer lexer_;
    bool has_lookahead_ = false;  // the previous refill stopped on a full batch
};

}  // namespace kavrin_lexer
