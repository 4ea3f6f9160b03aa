#pragma once
// TeX tokens and the token lexer. Every character of the input belongs to
// exactly one token; a token's text is a slice of the input, never a copy.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kavrin_commands/command_table.hpp"

namespace kavrin_lexer {

enum class BraceKind : std::uint8_t { Curly, Bracket, Paren };

enum class IfCommandName : std::uint8_t {
    If,
    IfMorla,
    IfFalse,
    IfTrue,
    IfCase,
    IfNum,
    IfCat,
    IfX,
    IfVoid,
    IfHBox,
    IfVBox,
    IfHMode,
    IfMMode,
    IfVMode,
    IfInner,
    IfDim,
    IfEof,
    IfStar,
};

enum class CommandName : std::uint8_t {
    Ordinary,
    BeginEnvironment,
    EndEnvironment,
    BeginMath,
    EndMath,
    ErrorBeginEnvironment,
    ErrorEndEnvironment,
    If,
    Else,
    EndIf,
    Left,
    Right,
};

enum class TokenKind : std::uint8_t {
    LineBreak,
    Whitespace,
    LineComment,
    Left,
    Right,
    Comma,
    Tilde,
    Slash,
    Ampersand,
    Caret,
    Apostrophe,
    Ditto,
    Semicolon,
    Hash,
    Asterisk,
    AtSign,
    Underscore,
    Word,
    Dollar,
    NewLine,
    CommandName,
    Error,
    MacroArg,
};

// A token's kind with its payload; two tokens are equal when both are.
struct Token {
    TokenKind kind = TokenKind::Word;
    BraceKind brace = BraceKind::Curly;           // Left, Right
    CommandName command = CommandName::Ordinary;  // CommandName
    IfCommandName if_name = IfCommandName::If;    // CommandName If
    std::uint8_t arg = 0;                         // MacroArg: 1 to 9

    static constexpr Token simple(TokenKind k) { return Token{k}; }
    static constexpr Token left(BraceKind b) { return Token{TokenKind::Left, b}; }
    static constexpr Token right(BraceKind b) { return Token{TokenKind::Right, b}; }
    static constexpr Token cmd(CommandName c, IfCommandName i = IfCommandName::If) {
        return Token{TokenKind::CommandName, BraceKind::Curly, c, i};
    }
    static constexpr Token macro_arg(std::uint8_t n) {
        return Token{TokenKind::MacroArg, BraceKind::Curly, CommandName::Ordinary, IfCommandName::If, n};
    }

    bool is_command(CommandName c) const { return kind == TokenKind::CommandName && command == c; }
    bool is_left(BraceKind b) const { return kind == TokenKind::Left && brace == b; }
    bool is_right(BraceKind b) const { return kind == TokenKind::Right && brace == b; }
    bool is_trivia() const {
        return kind == TokenKind::LineBreak || kind == TokenKind::Whitespace ||
               kind == TokenKind::LineComment;
    }
    // A conditional `\if...`, `\else` or `\fi`.
    bool is_conditional() const {
        return kind == TokenKind::CommandName &&
               (command == CommandName::If || command == CommandName::Else || command == CommandName::EndIf);
    }

    friend constexpr bool operator==(const Token&, const Token&) = default;
};

// A token with its text: a slice of the input (for a well-formed environment
// clause, the environment name alone).
struct Tok {
    Token token;
    std::string_view text;
};

// The name of a token kind, for dumps and messages ("Word", "CommandName(Ordinary)").
std::string_view token_kind_name(TokenKind kind) noexcept;

class TokenLexer {
public:
    // The specification is only read: whether a starred command name is an entry.
    TokenLexer(std::string_view text, const kavrin_commands::CommandTable& commands) : text_(text), commands_(&commands) {}

    // The next token, or nothing at the end of the text.
    std::optional<Tok> next_token();
    // Byte offset where the next token starts.
    std::size_t position() const noexcept { return pos_; }

private:
    Tok command();
    Tok environment_clause(std::size_t start, bool begin);
    std::size_t skip_clause_space(std::size_t i) const;

    std::string_view text_;
    const kavrin_commands::CommandTable* commands_;
    std::size_t pos_ = 0;
};

}  // namespace kavrin_lexer
