// Grammar rules of math: sequences, attachments, fractions, roots, groups
// and calls with their argument syntax.
#include <string>

#include "lexer_unicode.hpp"
#include "morla_syntax/math_class.hpp"
#include "parser_impl.hpp"

namespace morla_syntax::parser::detail {

using morla_utils::CompactStr;
using namespace morla_syntax::node;
namespace uni = morla_syntax::lexer::uni;

namespace {

// Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 0x61. The neighbours stay
// out, as '@' gives 0x60 and '[' gives 0x7B.
bool ascii_letter(char32_t c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// 0xAA is the first letter beyond ASCII, so smaller values skip the slow lookup.
bool letter_like(char32_t c) noexcept { return ascii_letter(c) || (c >= 0xAA && uni::alphabetic_slow(c)); }

// Whether a math text reads like a word, so that a group right after it
// belongs to it (as in «f(x)»).
bool word_like(std::string_view text) noexcept {
    if (text.empty()) return false;
    std::size_t len;
    const char32_t first = uni::decode(text, 0, len);
    // The text is a single character, which may also count by its math class. Longer texts need
    // letters throughout: «ab» passes, «a1» does not.
    if (len == text.size()) {
        if (letter_like(first)) return true;
        const auto cls = math_class::default_math_class(first);
        return cls && *cls == MathClass::Alphabetic;
    }
    for (std::size_t i = 0; i < text.size(); i += len) {
        if (!letter_like(uni::decode(text, i, len))) return false;
    }
    return true;
}

// Length of the identifier at the start of `text`, 0 when there is none.
std::size_t ident_len(std::string_view text) noexcept {
    if (text.empty()) return 0;
    std::size_t len;
    if (!lexer::is_id_start(uni::decode(text, 0, len))) return 0;
    std::size_t i = len;
    while (i < text.size()) {
        const char32_t c = uni::decode(text, i, len);
        // Stops before adding the length of the character that does not fit, so «ab:» gives 2. The
        // result is in bytes and can be used to cut the text.
        if (!lexer::is_id_continue(c)) break;
        i += len;
    }
    return i;
}

// What may follow an expression in math_expr_at. Primes and Fact take no right operand; None ends
// the operator loop.
enum class MathOp { None, Primes, Sub, Sup, Frac, Fact };

MathOp math_op(SyntaxKind k) noexcept {
    switch (k) {
        case SK::MathPrimes:
            return MathOp::Primes;
        case SK::Underscore:
            return MathOp::Sub;
        case SK::Hat:
            return MathOp::Sup;
        case SK::Slash:
            return MathOp::Frac;
        case SK::Bang:
            return MathOp::Fact;
        default:
            return MathOp::None;
    }
}

}  // namespace

// Expects the opening dollar as current token. The body is wrapped as Math even when empty, and
// the caller wraps the whole as Equation.
void Parser::math_block(std::size_t mark) {
    with_modes(LexMode::Math, NewlineRule::ignore(), [&] {
        advance();  // $
        const std::size_t body = nodes_.size();
        math_sequence(KindSet{SK::End, SK::Dollar});
        wrap_from(body, SK::Math);
        close_or_unclosed(mark, SK::Dollar);
    });
}

// Returns how many expressions were read, so that callers can wrap the result unless it is exactly
// one. `stop` must contain End, since this loop has no test of its own for it.
std::size_t Parser::math_sequence(const KindSet& stop) {
    if (too_deep()) {
        skip_too_deep(SkipMode::ToStop, stop);
        // The skipped stretch counts as one expression, so callers that test for 1 add no Math
        // node around it.
        return 1;
    }
    std::size_t count = 0;
    while (!at_set(stop)) {
        if (at_set(kMathExprStart))
            math_expr_at(0, KindSet{});
        else
            take_unexpected();
        ++count;
    }
    return count;
}

// Reads one operand, then the operators that bind at least as tightly as `min_prec`: 3 for a
// factorial, 2 for scripts and primes, 1 for a fraction. Operators in `stop` are left to the
// caller. As right operands are read at 2, «a/b/c» groups as (a/b)/c, «a/b^c» as a/(b^c) and
// «a^b!» as a^(b!).
void Parser::math_expr_at(int min_prec, KindSet stop) {
    if (too_deep()) {
        skip_too_deep(SkipMode::OneGroup, KindSet{});
        return;
    }
    DepthRaise raise(depth_);
    const std::size_t m = nodes_.size();

    bool group_check = false;
    switch (token_.kind) {
        case SK::Error:
            drop_empty_errors();
            advance();
            break;
        case SK::Linebreak:
        case SK::MathShorthand:
        case SK::MathAlignPoint:
            advance();
            break;
        case SK::Escape:
        case SK::MathPrimes:
        case SK::Str:
            advance();
            group_check = min_prec < 3;
            break;
        case SK::MathText:
            // The text has to be tested before advancing, which replaces the current token.
            group_check = min_prec < 3 && word_like(token_text());
            advance();
            break;
        case SK::MathIdent:
        case SK::MathFieldAccess:
            advance();
            if (min_prec <= 2) {
                // A parenthesis touching the name makes a call with argument syntax. An opening
                // brace there is taken as a plain group below, and after a space neither belongs
                // to the name.
                if (directly_at(SK::LeftParen)) {
                    math_arg_list(nodes_.size());
                    wrap_from(m, SK::MathCall);
                } else {
                    group_check = true;
                }
            }
            break;
        case SK::LeftBrace:
        case SK::LeftParen:
            math_group();
            break;
        case SK::RightBrace:
            convert_and_advance(token_text() == "|]" ? SK::MathShorthand : SK::MathText);
            break;
        case SK::RightParen:
        case SK::Comma:
        case SK::Semicolon:
        case SK::Dot:
        case SK::Bang:
            // These are plain text here. In an argument list the comma, semicolon and closing
            // parenthesis stop math_sequence before they get this far.
            convert_and_advance(SK::MathText);
            break;
        case SK::Root: {
            advance();
            const std::size_t radicand = nodes_.size();
            // Reading at 2 keeps scripts under the root and leaves a fraction out: «√a^2» is the
            // root of a^2, but «√a/b» is (√a)/b.
            math_expr_at(2, KindSet{});
            strip_math_parens(radicand);
            wrap_from(m, SK::MathRoot);
            break;
        }
        case SK::Hash:
            embedded_expr();
            break;
        default:
            expected_or_take_error("expression");
            break;
    }

    // Wrapping name and group together makes later operators apply to both, so in «f(x)^2» the
    // script attaches to the whole of f(x), and in «1/f(x)» all of it is the denominator.
    if (group_check && (directly_at(SK::LeftBrace) || directly_at(SK::LeftParen))) {
        math_group();
        wrap_from(m, SK::Math);
    }

    // As in code, the operators applied one after the other are a loop, not
    // nesting.
    for (;;) {
        if (at_set(stop)) break;
        const MathOp op = math_op(token_.kind);
        if (op == MathOp::None) break;
        // Primes and the factorial must touch their operand; a script or a slash may follow a
        // space.
        if ((op == MathOp::Primes || op == MathOp::Fact) && token_.n_trivia > 0) break;
        const int prec = op == MathOp::Fact ? 3 : op == MathOp::Frac ? 1 : 2;
        if (min_prec > prec) break;

        if (op == MathOp::Fact) {
            convert_and_advance(SK::MathText);
            wrap_from(m, SK::Math);
            continue;
        }

        KindSet scripts;
        if (op == MathOp::Primes) {
            advance();
            // Leaves a script that belongs further out: in «a_x'^2» the operand x' ends at the
            // hat, which then attaches to a.
            if (at_set(stop)) {
                wrap_from(m, SK::MathAttach);
                continue;
            }
            scripts = KindSet{SK::Underscore, SK::Hat};
        } else {
            // A fraction's left side loses its parentheses as delimiters, while the base of a
            // script keeps them.
            if (op == MathOp::Frac) strip_math_parens(m);
            advance();
            // The opposite script stops the right operand, so in «a_b^c» the hat goes to a. The
            // same script does not, so «a_b_c» reads as a_(b_c).
            const KindSet right_stop = op == MathOp::Sub   ? KindSet{SK::Hat}
                                       : op == MathOp::Sup ? KindSet{SK::Underscore}
                                                           : KindSet{};
            const std::size_t r = nodes_.size();
            math_expr_at(2, right_stop);
            strip_math_parens(r);
            scripts = right_stop;
        }

        // Gathers the remaining scripts into the same MathAttach node. Each kind is removed once
        // used, so «a'_b^c» gives a one prime, one subscript and one superscript.
        if (op != MathOp::Frac) {
            while (at(SK::Underscore) || at(SK::Hat)) {
                if (!scripts.has(token_.kind)) break;
                scripts.remove(token_.kind);
                advance();
                const std::size_t r = nodes_.size();
                math_expr_at(2, scripts);
                strip_math_parens(r);
            }
        }
        wrap_from(m, op == MathOp::Frac ? SK::MathFrac : SK::MathAttach);
    }
}

// Opener and closer need not match, as either closing kind ends the group. Commas inside become
// text, so in a call «(b, c)» is one argument. Dollar is in the stop set so that an open group
// cannot run past the equation.
void Parser::math_group() {
    const std::size_t m = nodes_.size();
    convert_and_advance(token_text() == "[|" ? SK::MathShorthand : SK::MathText);
    const std::size_t body = nodes_.size();
    math_sequence(KindSet{SK::End, SK::RightBrace, SK::RightParen, SK::Dollar});
    if (!at(SK::RightBrace) && !at(SK::RightParen)) {
        // Unclosed: the opener is plain math, not an error.
        wrap_from(m, SK::Math);
        return;
    }
    wrap_from(body, SK::Math);
    convert_and_advance(token_text() == "|]" ? SK::MathShorthand : SK::MathText);
    wrap_from(m, SK::MathDelimited);
}

// Turns a round group into plain Math when an operator already shows the grouping, as in «(a)/b».
// The parentheses stay in the tree as LeftParen and RightParen. An operand like «(a)^2» is a
// MathAttach node and is left alone, as are groups with other delimiters.
void Parser::strip_math_parens(std::size_t mark) {
    SyntaxNode* n = node_at(mark);
    if (!n || node_kind(*n) != SK::MathDelimited) return;
    const auto children = node_children(*n);
    if (children.size() < 2) return;
    const SyntaxNode& first = children.front();
    const SyntaxNode& last = children.back();
    if (node_kind(first) == SK::Error || node_kind(last) == SK::Error) return;
    if (node_text(first) != "(" || node_text(last) != ")") return;
    auto mut = node_children_mut(*n);
    node_convert_to_kind(mut.front(), SK::LeftParen);
    node_convert_to_kind(mut.back(), SK::RightParen);
    node_convert_to_kind(*n, SK::Math);
}

// `mark` is the index the opening parenthesis will get. Each round reads one argument and its
// separator; a closing parenthesis, Dollar or End finishes the list.
void Parser::math_arg_list(std::size_t mark) {
    advance();  // ( stays LeftParen
    SeenNames seen;
    const KindSet stop{SK::End, SK::RightParen, SK::Comma, SK::Semicolon, SK::Dollar};

    while (!at(SK::End) && !at(SK::RightParen) && !at(SK::Dollar)) {
        const std::size_t item = nodes_.size();
        // Spreads and names are recognised in the source text, not in the tokens, and
        // replace_token then cuts the current token to fit.
        const std::string_view rest = text_.substr(token_.start);

        bool spread = false;
        if (rest.starts_with("..")) {
            // Tests what follows the dots on a copy, so the real lexer does not move. «..a» is a
            // spread; «...» and «.. a» are ordinary math.
            Lexer probe = lexer_;
            probe.jump(token_.start + 2);
            const char next = rest.size() > 2 ? rest[2] : '\0';
            spread = !probe.space_or_end() && next != ',' && next != '.' && next != ')' && next != ';' &&
                     next != '$';
        }

        std::size_t name_len = 0;
        if (!spread) {
            name_len = ident_len(rest);
            if (name_len > 0) {
                const std::string_view after = rest.substr(name_len);
                // The colon must touch the name and not begin an operator: «a: 1» is named, «a:=1»
                // and «a : 1» are positional.
                if (!after.starts_with(":") || after.starts_with(":=") || after.starts_with("::="))
                    name_len = 0;
            }
        }

        if (spread) {
            replace_token(node_leaf(SK::Dots, CompactStr("..")), 2);
            advance();
            const std::size_t value = nodes_.size();
            // An empty or longer value becomes one Math node, so the spread holds a single value.
            if (math_sequence(stop) != 1) wrap_from(value, SK::Math);
            wrap_from(item, SK::Spread);
        } else if (name_len > 0) {
            const std::string_view name = rest.substr(0, name_len);
            const bool underscore = name == "_";
            replace_token(
                underscore ? node_error(CompactStr("expected identifier, found underscore"), CompactStr(name))
                           : node_leaf(SK::Ident, CompactStr(name)),
                name_len);
            advance();
            if (node_kind(token_.node) == SK::Error)
                advance();
            else
                convert_and_advance(SK::Colon);
            // The second name in «f(a: 1, a: 2)» becomes an error, yet its value is still parsed.
            // This must happen before the Named wrap, after which `item` would no longer index the
            // name.
            if (!underscore && !seen.insert(name)) {
                std::string message = "duplicate argument: ";
                message += name;
                if (SyntaxNode* n = node_at(item)) node_convert_to_error(*n, CompactStr(message));
            }
            const std::size_t value = nodes_.size();
            const std::size_t n = math_sequence(stop);
            // Reports the absent value in «a: ,» and still wraps a Math node in its place.
            if (n == 0) {
                expected_or_take_error("expression");
                wrap_from(value, SK::Math);
            } else if (n > 1) {
                wrap_from(value, SK::Math);
            }
            wrap_from(item, SK::Named);
        } else {
            // «f(a b, c)» gives a Math node and a single one, and «f(a,,b)» an empty Math in the
            // middle. A trailing comma adds no argument, since the loop ends at the parenthesis.
            if (math_sequence(stop) != 1) wrap_from(item, SK::Math);
        }

        if (at(SK::End) || at(SK::RightParen) || at(SK::Dollar)) {
        } else if (at(SK::Comma) || at(SK::Semicolon)) {
            advance();
        } else if (at(SK::Error)) {
            drop_empty_errors();
            advance();
        } else {
            report_expected("comma or semicolon");
        }
    }
    // Closing comes first so that the parenthesis lies inside MathArgs; the caller then wraps name
    // and arguments as MathCall.
    close_or_unclosed(mark, SK::RightParen);
    wrap_from(mark, SK::MathArgs);
}

}  // namespace morla_syntax::parser::detail
