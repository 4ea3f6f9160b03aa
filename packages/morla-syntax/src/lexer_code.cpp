// Code-mode tokens: operators, identifiers and keywords, numbers with
// units, strings, and the errors for characters code does not know.
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "lexer_internal.hpp"

namespace morla_syntax::lexer {

using morla_utils::CompactStr;

namespace {

// Matching is exact and case-sensitive. `true` and `false` share the kind Bool, so the token's
// text has to tell them apart.
std::optional<SyntaxKind> keyword(std::string_view s) noexcept {
    // Dispatch on length first: most identifiers are rejected by one compare.
    switch (s.size()) {
        case 2:
            if (s == "or") return SyntaxKind::Or;
            if (s == "if") return SyntaxKind::If;
            if (s == "in") return SyntaxKind::In;
            if (s == "as") return SyntaxKind::As;
            break;
        case 3:
            if (s == "not") return SyntaxKind::Not;
            if (s == "and") return SyntaxKind::And;
            if (s == "let") return SyntaxKind::Let;
            if (s == "set") return SyntaxKind::Set;
            if (s == "for") return SyntaxKind::For;
            break;
        case 4:
            if (s == "none") return SyntaxKind::None;
            if (s == "auto") return SyntaxKind::Auto;
            if (s == "show") return SyntaxKind::Show;
            if (s == "else") return SyntaxKind::Else;
            if (s == "true") return SyntaxKind::Bool;
            break;
        case 5:
            if (s == "while") return SyntaxKind::While;
            if (s == "break") return SyntaxKind::Break;
            if (s == "false") return SyntaxKind::Bool;
            break;
        case 6:
            if (s == "return") return SyntaxKind::Return;
            if (s == "import") return SyntaxKind::Import;
            break;
        case 7:
            if (s == "context") return SyntaxKind::Context;
            if (s == "include") return SyntaxKind::Include;
            break;
        case 8:
            if (s == "continue") return SyntaxKind::Continue;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// `in` is also a keyword, but the two do not clash: number() takes the letters that follow its
// digits, so `5in` does not reach ident().
bool is_unit(std::string_view s) noexcept {
    return s == "%" || s == "pt" || s == "mm" || s == "cm" || s == "in" || s == "em" || s == "fr" ||
           s == "deg" || s == "rad";
}

// Checks the form and discards the value. The whole text must be used up: `1e` fails because
// parsing stops after the `1`.
bool parses_as_f64(std::string_view s) noexcept {
    double v;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Too large a value still reads (as infinity); only malformed text fails.
    return ptr == s.data() + s.size() && (ec == std::errc() || ec == std::errc::result_out_of_range);
}

std::optional<std::int64_t> parse_i64(std::string_view s, int base) noexcept {
    std::int64_t v;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // from_chars accepts a minus sign for signed types, so it is refused here. Overflow and
    // leftover characters also give nullopt.
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty() || s[0] == '-') return std::nullopt;
    return v;
}

}  // namespace

// Picks the token from its first character, which is already consumed. Longer operators are tried
// before their prefixes, so `==` is not read as two `=`.
SyntaxKind Lexer::code(std::size_t start, char32_t c) {
    switch (c) {
        case '(':
            return SyntaxKind::LeftParen;
        case ')':
            return SyntaxKind::RightParen;
        case '[':
            return SyntaxKind::LeftBracket;
        case ']':
            return SyntaxKind::RightBracket;
        case '{':
            return SyntaxKind::LeftBrace;
        case '}':
            return SyntaxKind::RightBrace;
        case ',':
            return SyntaxKind::Comma;
        case ';':
            return SyntaxKind::Semicolon;
        case ':':
            return SyntaxKind::Colon;
        case '$':
            return SyntaxKind::Dollar;
        case '+':
            return eat_if('=') ? SyntaxKind::PlusEq : SyntaxKind::Plus;
        case '-':
        // The Unicode minus sign U+2212 is accepted as the same operator as the hyphen.
        case U'\u2212':
            return eat_if('=') ? SyntaxKind::HyphEq : SyntaxKind::Minus;
        case '*':
            return eat_if('=') ? SyntaxKind::StarEq : SyntaxKind::Star;
        case '/':
            return eat_if('=') ? SyntaxKind::SlashEq : SyntaxKind::Slash;
        case '!':
            if (eat_if('=')) return SyntaxKind::ExclEq;
            return invalid_in_code(start, c);
        case '=':
            if (eat_if('>')) return SyntaxKind::Arrow;
            if (eat_if('=')) return SyntaxKind::EqEq;
            return SyntaxKind::Eq;
        case '>':
            return eat_if('=') ? SyntaxKind::GtEq : SyntaxKind::Gt;
        case '<': {
            char32_t d = peek();
            // A name character directly after `<` makes it a label, so `<b>` is a label while `a <
            // b` and `a <= b` compare.
            if (uni::xid_continue(d) || d == '_' || d == '-') return label();
            return eat_if('=') ? SyntaxKind::LtEq : SyntaxKind::Lt;
        }
        case '.':
            // A digit after the dot starts a fraction such as `.5`, which number() recognises by
            // its first character. Otherwise this is `..` or a single dot.
            if (uni::ascii_digit(peek())) return number(start, c);
            return eat_if('.') ? SyntaxKind::Dots : SyntaxKind::Dot;
        case '"':
            return string();
        default:
            if (uni::ascii_digit(c)) return number(start, c);
            if (is_id_start(c)) return ident(start);
            return invalid_in_code(start, c);
    }
}

// Reads on from the first character, which the caller has tested and consumed. Hyphens belong to
// the name, so `not-x` is one identifier and the keyword lookup sees the whole of it.
SyntaxKind Lexer::ident(std::size_t start) {
    // ASCII runs without decoding; other characters take the Unicode test.
    for (;;) {
        while (!done()) {
            const unsigned char b = static_cast<unsigned char>(text_[cursor_]);
            if (!(uni::ascii_alnum(b) || b == '_' || b == '-')) break;
            ++cursor_;
        }
        if (done() || static_cast<unsigned char>(text_[cursor_]) < 0x80) break;
        std::size_t len;
        if (!is_id_continue(uni::decode(text_, cursor_, len))) break;
        cursor_ += len;
    }
    std::string_view s = text_.substr(start, cursor_ - start);
    // A lone underscore has its own kind; in a longer name it is an ordinary character.
    if (s == "_") return SyntaxKind::Underscore;
    // After "." or "@" the name is a field or a reference, never a keyword;
    // after ".." (a range or spread) it may be one.
    char32_t before = char_before(start);
    // In `a.if` the `if` is a field name. In `..if` the preceding character is also a dot, so the
    // two characters before the name have to be checked as well.
    bool lookup = (before != '.' && before != '@') || (start >= 2 && text_.substr(start - 2, 2) == "..");
    if (lookup) {
        if (auto kw = keyword(s)) return *kw;
    }
    return SyntaxKind::Ident;
}

// Works in stages: base prefix, digits, fraction and exponent, then suffix. All of it is consumed
// before anything is judged, so a malformed number becomes one error token instead of several
// fragments.
SyntaxKind Lexer::number(std::size_t start, char32_t first) {
    int base = 10;
    if (first == '0') {
        if (eat_if('x')) {
            base = 16;
        } else if (eat_if('o')) {
            base = 8;
        } else if (eat_if('b')) {
            base = 2;
        }
    }
    auto digits_while = [&](auto pred) {
        while (!done() && pred(static_cast<unsigned char>(text_[cursor_]))) ++cursor_;
    };
    if (base == 16) {
        // Taking all letters, not just hexadecimal ones, keeps `0x1g` together as one invalid
        // number. It also means a unit made of letters is swallowed here, leaving `%` as the one
        // suffix that can follow.
        digits_while(uni::ascii_alnum);
    } else {
        digits_while(uni::ascii_digit);
    }

    bool is_float = first == '.';
    // The dot is taken only if it cannot mean something else: `1..2` is a range and `1.abs` a
    // field access, so both leave the integer `1`. `1.` on its own is a float.
    if (base == 10 && first != '.' && !done() && text_[cursor_] == '.' && !at("..") &&
        !is_id_start(peek_at(cursor_ + 1))) {
        ++cursor_;
        digits_while(uni::ascii_digit);
        is_float = true;
    }
    // `2em` is a length and not an exponent, so `em` is left for the suffix.
    if (base == 10 && !done() && (text_[cursor_] == 'e' || text_[cursor_] == 'E') && !at("em")) {
        ++cursor_;
        if (!eat_if('+')) eat_if('-');
        digits_while(uni::ascii_digit);
        is_float = true;
    }

    std::size_t number_end = cursor_;
    // Takes unknown letters too, so that `5abc` is reported as a bad suffix rather than a number
    // followed by a name.
    digits_while([](unsigned char b) { return uni::ascii_alnum(b) || b == '%'; });
    std::string_view number = text_.substr(start, number_end - start);
    std::string_view suffix = text_.substr(number_end, cursor_ - number_end);

    // Up to 18 decimal digits always fit a signed 64-bit integer.
    if (base == 10 && !is_float && number.size() > 18 && !parse_i64(number, 10) && parses_as_f64(number)) {
        is_float = true;
    }

    // Used just for bases other than 10, so decimal needs no name.
    const char* base_name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
    std::optional<std::string> message;
    std::optional<std::string> hint_text;
    std::optional<std::int64_t> value;
    if (is_float) {
        if (!parses_as_f64(number)) message = "invalid floating point number: `" + std::string(number) + "`";
    } else if (base != 10) {
        // Drops the two-character prefix, which from_chars would not accept.
        std::string_view digits = number.substr(2);
        if (digits.empty()) {
            message = std::string("expected a") + (base == 8 ? "n" : "") + " " + base_name + " number";
        } else if (!(value = parse_i64(digits, base))) {
            message = std::string("invalid ") + base_name + " number: `" + std::string(number) + "`";
        } else if (!suffix.empty()) {
            message = std::string(base_name) + " numbers cannot have a suffix";
        }
    }
    bool unit_ok = suffix.empty() || is_unit(suffix);
    if (!unit_ok) {
        std::string m = "invalid number suffix: `" + std::string(suffix) + "`";
        if (message) {
            // The first problem stays the message and the bad suffix becomes its hint, as in
            // `0b12abc`, where the digits and the suffix are both wrong.
            hint_text = std::move(m);
        } else {
            message = std::move(m);
        }
    } else if (base != 10 && value && !suffix.empty()) {
        // The suffix is a real unit, so the hint converts the value: `0b101em` suggests `5em`, and
        // `0x10%` suggests `16%`.
        hint_text = "try using a decimal number: `" + std::to_string(*value) + std::string(suffix) + "`";
    }

    if (message) {
        // error() has to come first, since it starts with an empty hint list.
        SyntaxKind k = error(CompactStr(*message));
        if (hint_text) hint(CompactStr(*hint_text));
        return k;
    }
    if (!suffix.empty()) return SyntaxKind::Numeric;
    return is_float ? SyntaxKind::Float : SyntaxKind::Int;
}

// Finds the closing quote without interpreting escapes; newlines may occur inside. In `"a\"b"` the
// flag makes the inner quote harmless, and in `"\\"` the second backslash clears it, so the last
// quote closes the string. Math mode uses this method too.
SyntaxKind Lexer::string() {
    bool escaped = false;
    while (!done()) {
        char b = text_[cursor_++];
        if (escaped) {
            escaped = false;
        } else if (b == '\\') {
            escaped = true;
        } else if (b == '"') {
            return SyntaxKind::Str;
        }
    }
    // By now the rest of the text has been consumed and is part of the error.
    return error("unclosed string");
}

SyntaxKind Lexer::invalid_in_code(std::size_t start, char32_t c) {
    std::string ch;
    morla_utils::utf8::append(ch, c);
    CompactStr message(std::string("the character `") + ch + "` is not valid in code");
    // Tested first, so after a hash the hint about escaping it wins over the ones for `!`, `#`,
    // `&&`, `||` and `~=`.
    if (char_before(start) == '#') {
        error(message);
        hint("the preceding hash is causing this to parse in code mode");
        hint("try escaping the preceding hash: `\\#`");
    } else if (c == '!') {
        error(message);
        hint("in Morla, `not` is used for negation");
        hint("or did you mean to write `!=` for not-equal?");
    } else if (c == '#') {
        error(message);
        hint("you are already in code mode");
        hint("try removing the `#`");
    } else if (c == '&' && eat_if('&')) {
        error("`&&` is not valid in code");
        hint("in Morla, `and` is used for logical AND");
    } else if (c == '|' && eat_if('|')) {
        error("`||` is not valid in code");
        hint("in Morla, `or` is used for logical OR");
    } else if (c == '~' && eat_if('=')) {
        error("`~=` is not valid in code");
        hint("in Morla, `!=` is used for not-equal");
    } else {
        error(message);
    }
    return SyntaxKind::Error;
}

}  // namespace morla_syntax::lexer
