// Math-mode tokens: shorthands, delimiters, identifiers with field access
// and math text; and the default math class of a character.
#include "lexer_internal.hpp"
#include "morla_syntax/math_class.hpp"

namespace morla_syntax {

namespace math_class {

// The listed characters are settled before the general lookup, so their entries here win.
// Lexer::math() acts on Opening and Closing alone; the remaining classes leave its choice of token
// unchanged.
std::optional<MathClass> default_math_class(char32_t c) noexcept {
    switch (c) {
        case U'.':
        case U'/':
        case U'\u22A5':
        case U'\u22EE':
        case U'\u22EF':
        case U'\u22F0':
        case U'\u22F1':
            return MathClass::Normal;
        case U':':
            return MathClass::Relation;
        case U'\u060C':
            return MathClass::Punctuation;
        case U'\u214B':
        case U'\u27C7':
            return MathClass::Binary;
        case U'\u23B0':
        case U'\u27C5':
            return MathClass::Opening;
        case U'\u23B1':
        case U'\u27C6':
            return MathClass::Closing;
        default:
            return math_class(c);
    }
}

}  // namespace math_class

namespace lexer {

using morla_utils::CompactStr;
using node::node_inner;
using node::node_leaf;

namespace {

// What may follow "<" in a shorthand, longest first.
constexpr std::string_view kAfterLess[] = {"==>", "-->", "--", "-<", "->", "<-", "<<",
                                           "=>",  "==",  "~~", "-",  "<",  "~",  "="};

}  // namespace

// Shorthands and fixed symbols return from the switch. A `break` means that no shorthand matched,
// and the character goes on to the tests for delimiters, names and text below. `node` is filled
// for field access and left alone otherwise.
SyntaxKind Lexer::math(std::size_t start, char32_t c, std::optional<SyntaxNode>& node) {
    switch (c) {
        case '!':
            return eat_if('=') ? SyntaxKind::MathShorthand : SyntaxKind::Bang;
        case '*':
            return SyntaxKind::MathShorthand;
        case '-':
            // `->>` is tried before `->`, which would leave a stray `>`. If neither matches, `-->`
            // is tried, and a lone hyphen is a shorthand as well.
            if (!eat_if(">>") && !eat_if(">")) eat_if("->");
            return SyntaxKind::MathShorthand;
        case '~':
            if (!eat_if("~>")) eat_if(">");
            return SyntaxKind::MathShorthand;
        case '.':
            return eat_if("..") ? SyntaxKind::MathShorthand : SyntaxKind::Dot;
        case ':':
            // Accepts `:=` and `::=`; a lone colon goes on to become math text.
            if (eat_if("=") || eat_if(":=")) return SyntaxKind::MathShorthand;
            break;
        case '<':
            for (std::string_view rest : kAfterLess) {
                // The order of the list decides: for `<->` the entry `->` is reached before `-`,
                // so all three characters form one token.
                if (eat_if(rest)) return SyntaxKind::MathShorthand;
            }
            break;
        case '=':
            if (eat_if("=>") || eat_if(":") || eat_if(">")) return SyntaxKind::MathShorthand;
            break;
        case '>':
            if (eat_if("->") || eat_if(">>") || eat_if(">") || eat_if("=")) return SyntaxKind::MathShorthand;
            break;
        case '[':
            // `[|` is one opening delimiter, the counterpart of `|]` below. A plain `[` is left to
            // the class lookup.
            if (eat_if('|')) return SyntaxKind::LeftBrace;
            break;
        case '|':
            if (eat_if("->") || eat_if("=>") || eat_if("|")) return SyntaxKind::MathShorthand;
            if (eat_if(']')) return SyntaxKind::RightBrace;
            break;
        case U'\u221A':
        case U'\u221B':
        case U'\u221C':
            return SyntaxKind::Root;
        case '(':
            return SyntaxKind::LeftParen;
        case ')':
            return SyntaxKind::RightParen;
        case ',':
            return SyntaxKind::Comma;
        case ';':
            return SyntaxKind::Semicolon;
        case '#':
            return SyntaxKind::Hash;
        case '$':
            return SyntaxKind::Dollar;
        case '^':
            return SyntaxKind::Hat;
        case '_':
            return SyntaxKind::Underscore;
        case '/':
            return SyntaxKind::Slash;
        case '&':
            return SyntaxKind::MathAlignPoint;
        case '\'':
            // A run of primes is a single token, so `f''` gives one MathPrimes of two characters.
            while (eat_if('\'')) {
            }
            return SyntaxKind::MathPrimes;
        case '"':
            return string();
        case '\\':
            return backslash();
        default:
            break;
    }

    // Delimiters, identifiers and math text. ASCII letters and digits are
    // never delimiters: no class lookup for them.
    const bool ascii = c < 0x80;
    if (!ascii || !uni::ascii_alnum(c)) {
        // Opening and closing delimiters share the brace kinds whatever character they are, so the
        // exact one is found in the token's text.
        if (auto cls = math_class::default_math_class(c)) {
            if (*cls == MathClass::Opening) return SyntaxKind::LeftBrace;
            if (*cls == MathClass::Closing) return SyntaxKind::RightBrace;
        }
    }
    // A name needs at least two characters: `x` is math text, while `pi` and `x2` are identifiers.
    // A single letter falls through to the grapheme step at the end.
    if (uni::xid_start(c) && is_math_id_continue(peek())) {
        bool all_ascii = ascii;
        for (;;) {
            while (!done() && uni::ascii_alnum(static_cast<unsigned char>(text_[cursor_]))) ++cursor_;
            if (done() || static_cast<unsigned char>(text_[cursor_]) < 0x80) break;
            std::size_t len;
            // The test leaves out the underscore, so a name ends before a subscript.
            if (!is_math_id_continue(uni::decode(text_, cursor_, len))) break;
            cursor_ += len;
            all_ascii = false;
        }
        // A letter with combining marks is one character of math text. Two
        // or more ASCII letters are always more than one cluster.
        if (!all_ascii && uni::grapheme_end(text_, start) == cursor_) return SyntaxKind::MathText;
        return math_ident_or_field(start, node);
    }
    if (uni::numeric(c)) {
        eat_while(uni::numeric);
        // The dot is taken just when a numeric character follows: `3.14` is one token, while `3.`
        // leaves the dot to the next one.
        if (!done() && text_[cursor_] == '.' && uni::numeric(peek_at(cursor_ + 1))) {
            ++cursor_;
            eat_while(uni::numeric);
        }
    } else {
        // Starts again from the token's first byte, so that combining marks stay with their base
        // character.
        cursor_ = uni::grapheme_end(text_, start);
    }
    return SyntaxKind::MathText;
}

// Turns `ab.c.d` into nested nodes: `ab.c` is built first and then becomes the first child of the
// access to `d`. Returns MathIdent with `node` untouched if no field follows.
SyntaxKind Lexer::math_ident_or_field(std::size_t start, std::optional<SyntaxNode>& node) {
    auto field_follows = [&] {
        // A letter must come after the dot, so in `sin.` or `sin.2` the dot stays outside the
        // name.
        return !done() && text_[cursor_] == '.' && is_math_id_start(peek_at(cursor_ + 1));
    };
    // A plain identifier becomes its leaf in `next`.
    if (!field_follows()) return SyntaxKind::MathIdent;
    SyntaxNode current = node_leaf(SyntaxKind::MathIdent, CompactStr(text_.substr(start, cursor_ - start)));
    SyntaxKind kind = SyntaxKind::MathIdent;
    while (field_follows()) {
        ++cursor_;
        std::size_t field_start = cursor_;
        // field_follows() has tested this character as a name start, so it is taken without a
        // further check. A field may therefore be a single letter.
        eat();
        eat_while(is_math_id_continue);
        std::vector<SyntaxNode> children;
        children.reserve(3);
        children.push_back(std::move(current));
        children.push_back(node_leaf(SyntaxKind::Dot, CompactStr(".")));
        children.push_back(
            node_leaf(SyntaxKind::MathIdent, CompactStr(text_.substr(field_start, cursor_ - field_start))));
        // The access built so far was moved into the child list, and `current` now holds its
        // parent, ready for another round.
        current = node_inner(SyntaxKind::MathFieldAccess, std::move(children));
        kind = SyntaxKind::MathFieldAccess;
    }
    // A filled `node` makes next_into() hand over this tree instead of making a leaf from the
    // slice.
    if (kind == SyntaxKind::MathFieldAccess) node.emplace(std::move(current));
    return kind;
}

}  // namespace lexer
}  // namespace morla_syntax
