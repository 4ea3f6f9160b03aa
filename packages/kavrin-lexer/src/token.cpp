/*
 * Splits UTF-8 text into raw tokens whose texts are views into the source, without expanding
 * anything. next_token() decodes the character at pos_ and picks the kind from it; a backslash
 * goes on to command(), which passes `\begin` and `\end` to environment_clause(). Each path leaves
 * pos_ behind what it consumed, and that is where the next call starts.
 */
#include "kavrin_lexer/token.hpp"

#include <array>
#include <string>

#include "morla_utils/utf8.hpp"

namespace kavrin_lexer {

namespace {

// Carriage return and line feed are left out because they form LineBreak tokens. The separators
// 0x2028 and 0x2029 do count as space here.
bool is_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0B:
        case 0x0C:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_line_break(char32_t c) { return c == '\r' || c == '\n'; }

// These characters end a word. The list must match the cases in next_token(): a character with a
// case there but missing here would be swallowed in the middle of a word.
bool is_special(char32_t c) {
    switch (c) {
        case '\\':
        case '%':
        case '{':
        case '}':
        case '[':
        case ']':
        case '(':
        case ')':
        case ',':
        case '~':
        case '/':
        case '_':
        case '\'':
        case '"':
        case ';':
        case '&':
        case '^':
        case '@':
        case '#':
        case '*':
        case '$':
            return true;
        default:
            return false;
    }
}

bool is_word_char(char32_t c) { return !is_space(c) && !is_line_break(c) && !is_special(c); }

// Tests one byte, so command names are ASCII. `@` counts as a letter here, which makes `\@ifstar`
// one name, although a bare `@` outside a command is an AtSign token.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@'; }

// The order must follow IfCommandName, because command() casts the index found here to that enum.
constexpr std::array<std::string_view, 18> kIfNames = {
    "if",     "ifmorla", "iffalse", "iftrue",  "ifcase",  "ifnum",   "ifcat", "ifx",   "ifvoid",
    "ifhbox", "ifvbox",  "ifhmode", "ifmmode", "ifvmode", "ifinner", "ifdim", "ifeof", "@ifstar",
};

// Indexed by the value of TokenKind, so a new kind needs its name at the same position.
constexpr std::array<std::string_view, 23> kKindNames = {
    "LineBreak",  "Whitespace", "LineComment", "Left",    "Right",       "Comma", "Tilde",    "Slash",
    "Ampersand",  "Caret",      "Apostrophe",  "Ditto",   "Semicolon",   "Hash",  "Asterisk", "AtSign",
    "Underscore", "Word",       "Dollar",      "NewLine", "CommandName", "Error", "MacroArg",
};

}  // namespace

std::string_view token_kind_name(TokenKind kind) noexcept {
    return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<Tok> TokenLexer::next_token() {
    if (pos_ >= text_.size()) return std::nullopt;
    const std::size_t start = pos_;
    std::size_t len = 0;
    const char32_t c = morla_utils::utf8::decode(text_, pos_, len);
    // Takes the character already decoded without testing it, then goes on while the predicate
    // holds. Because of this the word case at the end always moves pos_ forward.
    auto run = [&](auto&& pred) {
        pos_ += len;
        while (pos_ < text_.size()) {
            std::size_t l = 0;
            if (!pred(morla_utils::utf8::decode(text_, pos_, l))) break;
            pos_ += l;
        }
    };
    // Fits just one-byte characters, as it steps a single byte.
    auto single = [&](Token t) {
        pos_ += 1;
        return Tok{t, text_.substr(start, 1)};
    };
    if (is_line_break(c)) {
        // Joins neighbouring breaks, so `\r\n` or a pair of line feeds is one token. A space
        // between two breaks splits them into three tokens.
        run(is_line_break);
        return Tok{Token::simple(TokenKind::LineBreak), text_.substr(start, pos_ - start)};
    }
    if (is_space(c)) {
        run(is_space);
        return Tok{Token::simple(TokenKind::Whitespace), text_.substr(start, pos_ - start)};
    }
    switch (c) {
        case '%': {
            // The comment stops before the line break, which is then a token of its own.
            std::size_t end = text_.find_first_of("\r\n", pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end;
            return Tok{Token::simple(TokenKind::LineComment), text_.substr(start, pos_ - start)};
        }
        case '{':
            return single(Token::left(BraceKind::Curly));
        case '[':
            return single(Token::left(BraceKind::Bracket));
        case '(':
            return single(Token::left(BraceKind::Paren));
        case '}':
            return single(Token::right(BraceKind::Curly));
        case ']':
            return single(Token::right(BraceKind::Bracket));
        case ')':
            return single(Token::right(BraceKind::Paren));
        case ',':
            return single(Token::simple(TokenKind::Comma));
        case '~':
            return single(Token::simple(TokenKind::Tilde));
        case '/':
            return single(Token::simple(TokenKind::Slash));
        case '&':
            return single(Token::simple(TokenKind::Ampersand));
        case '^':
            return single(Token::simple(TokenKind::Caret));
        case '\'':
            return single(Token::simple(TokenKind::Apostrophe));
        case '"':
            return single(Token::simple(TokenKind::Ditto));
        case ';':
            return single(Token::simple(TokenKind::Semicolon));
        case '#':
            return single(Token::simple(TokenKind::Hash));
        case '*':
            return single(Token::simple(TokenKind::Asterisk));
        case '@':
            return single(Token::simple(TokenKind::AtSign));
        case '_':
            return single(Token::simple(TokenKind::Underscore));
        case '$':
            // `$` and `$$` share one kind and differ by their text alone; `$$$` gives `$$` and
            // then `$`.
            pos_ += (pos_ + 1 < text_.size() && text_[pos_ + 1] == '$') ? 2 : 1;
            return Tok{Token::simple(TokenKind::Dollar), text_.substr(start, pos_ - start)};
        case '\\':
            return command();
        default:
            break;
    }
    run(is_word_char);
    return Tok{Token::simple(TokenKind::Word), text_.substr(start, pos_ - start)};
}

// Reads from the backslash at pos_. The checks run from the fixed two-character forms to names
// made of letters, and whatever fits no special form is an Ordinary command.
Tok TokenLexer::command() {
    const std::size_t start = pos_;
    std::size_t i = pos_ + 1;
    auto ordinary = [&](std::size_t end) {
        pos_ = end;
        return Tok{Token::cmd(CommandName::Ordinary), text_.substr(start, end - start)};
    };
    // A backslash at the very end of the text is a command with no name.
    if (i >= text_.size()) return ordinary(i);
    std::size_t len = 0;
    const char32_t c = morla_utils::utf8::decode(text_, i, len);
    if (c == '\\') {
        pos_ = i + 1;
        return Tok{Token::simple(TokenKind::NewLine), text_.substr(start, 2)};
    }
    // The token is the backslash alone; the space or break after it is read as the next token.
    if (is_space(c) || is_line_break(c)) return ordinary(i);
    if (c == '(' || c == '[' || c == ')' || c == ']') {
        pos_ = i + 1;
        const bool open = c == '(' || c == '[';
        return Tok{Token::cmd(open ? CommandName::BeginMath : CommandName::EndMath), text_.substr(start, 2)};
    }
    // A non-letter gives a one-character command, such as `\,`. Adding len keeps a multi-byte
    // character whole.
    if (!is_letter(text_[i])) return ordinary(i + len);

    std::size_t end = i + 1;
    while (end < text_.size() && is_letter(text_[end])) ++end;
    bool star_follows = end < text_.size() && text_[end] == '*';
    if (star_follows) {
        std::string starred(text_.substr(i, end - i));
        starred += '*';
        // The star joins the name only if the table knows the starred form. With `foo*` in the
        // table, `\foo*` is one command; otherwise it is `\foo` and an Asterisk.
        if (commands_->contains(starred)) {
            ++end;
            star_follows = false;
        }
    }
    const std::string_view name = text_.substr(i, end - i);
    // A star that stays outside the name keeps the name from being one of the
    // special commands (`\iftrue*` is ordinary).
    if (!star_follows) {
        for (std::size_t k = 0; k < kIfNames.size(); ++k) {
            // The whole name must match, so `\ifoo` stays ordinary although it starts with `if`.
            if (name == kIfNames[k]) {
                pos_ = end;
                return Tok{Token::cmd(CommandName::If, static_cast<IfCommandName>(k)),
                           text_.substr(start, end - start)};
            }
        }
        CommandName special = CommandName::Ordinary;
        if (name == "else") special = CommandName::Else;
        if (name == "fi") special = CommandName::EndIf;
        if (name == "left") special = CommandName::Left;
        if (name == "right") special = CommandName::Right;
        if (special != CommandName::Ordinary) {
            pos_ = end;
            return Tok{Token::cmd(special), text_.substr(start, end - start)};
        }
        if (name == "begin" || name == "end") {
            // Must be set before the call: environment_clause() starts reading at pos_ and ends
            // its error text there.
            pos_ = end;
            return environment_clause(start, name == "begin");
        }
    }
    return ordinary(end);
}

// Returns the new position without touching pos_, so a caller can still give up. A comment is
// skipped up to its line break, and the next round skips the break.
std::size_t TokenLexer::skip_clause_space(std::size_t i) const {
    while (i < text_.size()) {
        if (text_[i] == '%') {
            std::size_t end = text_.find_first_of("\r\n", i);
            i = end == std::string_view::npos ? text_.size() : end;
            continue;
        }
        std::size_t len = 0;
        const char32_t c = morla_utils::utf8::decode(text_, i, len);
        if (!is_space(c) && !is_line_break(c)) break;
        i += len;
    }
    return i;
}

// Accepts space and comments before `{` and before `}`, but not right after `{`. So `\begin {pm*
// }` is read with the name `pm*`, while `\begin{ pm}` is an error.
Tok TokenLexer::environment_clause(std::size_t start, bool begin) {
    // On any malformation the token is just `\begin` or `\end`.
    const Tok error{Token::cmd(begin ? CommandName::ErrorBeginEnvironment : CommandName::ErrorEndEnvironment),
                    text_.substr(start, pos_ - start)};
    std::size_t i = skip_clause_space(pos_);
    if (i >= text_.size() || text_[i] != '{') return error;
    const std::size_t name_start = ++i;
    while (i < text_.size() && is_letter(text_[i])) ++i;
    if (i < text_.size() && text_[i] == '*') ++i;
    const std::size_t name_end = i;
    i = skip_clause_space(i);
    // pos_ has not moved yet, so after an error the brace and what follows are read again as usual
    // tokens.
    if (i >= text_.size() || text_[i] != '}') return error;
    pos_ = i + 1;
    // The text is the name alone, without `\begin` and the braces; an empty name is let through.
    return Tok{Token::cmd(begin ? CommandName::BeginEnvironment : CommandName::EndEnvironment),
               text_.substr(name_start, name_end - name_start)};
}

}  // namespace kavrin_lexer
