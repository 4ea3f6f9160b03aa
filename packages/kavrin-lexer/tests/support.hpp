/*
 * Turns tokens into short strings so that tests can compare whole lists and print readable
 * differences. `lex` runs the bare lexer and keeps trivia, while `read_stream` goes through the
 * token stream, where macros and conditionals are resolved, and drops trivia unless asked to keep
 * it.
 */
#pragma once
#include <string>
#include <vector>

#include "kavrin_lexer/stream.hpp"
#include "kavrin_lexer/token.hpp"

namespace kavrin_lexer::testing {

// "Word(x)", "Cmd(\alpha)", "Begin(matrix)", "Left{", "Error(...)", "Arg1".
inline std::string describe(const Tok& tok) {
    const Token& t = tok.token;
    std::string text(tok.text);
    switch (t.kind) {
        case TokenKind::Left:
            // The brace's enum value indexes the string, so its order must stay curly, bracket,
            // paren.
            return std::string("Left") + "{[("[static_cast<int>(t.brace)];
        case TokenKind::Right:
            return std::string("Right") + "}])"[static_cast<int>(t.brace)];
        case TokenKind::MacroArg:
            return "Arg" + std::to_string(t.arg);
        case TokenKind::CommandName: {
            // Indexed by the value of `CommandName`, so the entries must follow that enum's order;
            // a command added there needs its name here at the same place.
            static const char* names[] = {"Cmd",      "Begin", "End",  "BeginMath", "EndMath", "ErrorBegin",
                                          "ErrorEnd", "If",    "Else", "Fi",        "LeftCmd", "RightCmd"};
            return std::string(names[static_cast<int>(t.command)]) + "(" + text + ")";
        }
        default:
            return std::string(token_kind_name(t.kind)) + "(" + text + ")";
    }
}

inline std::vector<std::string> lex(std::string_view text) {
    auto commands = kavrin_commands::default_commands();
    TokenLexer lexer(text, commands);
    std::vector<std::string> out;
    while (auto tok = lexer.next_token()) out.push_back(describe(*tok));
    return out;
}

// Every token the parser would see, one `bump` at a time.
inline std::vector<std::string> read_stream(std::string_view text, bool keep_trivia = false,
                                            ExpansionLimits limits = {}) {
    TokenStream stream(text, kavrin_commands::default_commands(), limits);
    std::vector<std::string> out;
    while (const Tok* tok = stream.peek()) {
        // The description is an owned string, made before `bump` moves the stream past the token.
        if (keep_trivia || !tok->token.is_trivia()) out.push_back(describe(*tok));
        stream.bump();
    }
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace kavrin_lexer::testing
