// The lexer core: scanner, the tests shared by all modes, trivia, markup
// tokens and the exported text operations.
#include "morla_syntax/lexer.hpp"

#include <array>
#include <charconv>
#include <string>

#include "lexer_internal.hpp"
#include "node_access.hpp"

namespace morla_syntax::lexer {

using morla_utils::CompactStr;
using node::node_error;
using node::node_hint;
using node::node_leaf;

// --- character classes ------------------------------------------------------

bool is_newline(char32_t c) noexcept {
    // The range takes in LF, vertical tab, form feed and CR. CR LF is two characters here; joining
    // them is left to the callers that count lines.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
bool is_id_start(char32_t c) noexcept { return uni::xid_start(c) || c == '_'; }
// A hyphen may continue a name but not start one, so `a-b` is a single identifier while `-a`
// starts with an operator.
bool is_id_continue(char32_t c) noexcept { return uni::xid_continue(c) || c == '_' || c == '-'; }
bool is_math_id_start(char32_t c) noexcept { return uni::xid_start(c); }
// XID_Continue includes the underscore, so it has to be excluded by hand. Otherwise `x_1` in math
// would be one name instead of a base, an underscore and a subscript.
bool is_math_id_continue(char32_t c) noexcept { return c != '_' && uni::xid_continue(c); }
bool is_label_char(char32_t c) noexcept {
    return uni::xid_continue(c) || c == '_' || c == '-' || c == '.' || c == ':';
}
bool is_space(char32_t c, LexMode mode) noexcept {
    // Markup treats just space, tab and newlines as trivia. Another Unicode space, such as a
    // no-break space, falls through to markup() and becomes text.
    if (mode == LexMode::Markup) return c == ' ' || c == '\t' || is_newline(c);
    return uni::white_space(c);
}

namespace {

// Whether a label or reference may start with this character.
bool is_label_start(char32_t c) noexcept { return uni::xid_continue(c) || c == '_' || c == '-'; }

// Characters that may end or change a run of markup text.
constexpr std::array<bool, 128> kTextSpecial = [] {
    // `h` is listed because it can begin a link. `+` and `=` are absent: inside a word they are
    // plain text, and after a space text() has already stopped, since it crosses a space only
    // before an alphanumeric character.
    std::array<bool, 128> t{};
    for (char c : std::string_view(" \t\n\x0B\x0C\r\"#$'*-./:<>@[\\]_`h~"))
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// Brackets are left out because link_prefix() has to balance them. Bytes from 0x80 up fail both
// tests, so a non-ASCII character ends a link.
bool is_link_char(unsigned char c) noexcept {
    if (uni::ascii_alnum(c)) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case ';':
        case '=':
        case '?':
        case '@':
        case '_':
        case '~':
            return true;
        default:
            return false;
    }
}

bool is_link_trailer(char c) noexcept {
    switch (c) {
        case '!':
        case '\'':
        case ',':
        case '.':
        case ':':
        case ';':
        case '?':
            return true;
        default:
            return false;
    }
}

// Length of a newline at byte `i`, 0 when none (CR LF is one newline).
std::size_t newline_len(std::string_view text, std::size_t i) noexcept {
    // The index must lie inside the text. The tests work on raw UTF-8 bytes and must accept the
    // same characters as is_newline(): C2 85 is U+0085, and E2 80 A8 or A9 is U+2028 or U+2029.
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    if (b >= 0x0A && b <= 0x0C) return 1;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
        if (b2 == 0xA8 || b2 == 0xA9) return 3;
    }
    return 0;
}

}  // namespace

// --- scanner ----------------------------------------------------------------

void Lexer::jump(std::size_t offset) noexcept {
    // An offset past the end is clamped. One inside a character moves back to its first byte,
    // because decoding from a continuation byte would misread it: with `é` (C3 A9) at offset 0,
    // jump(1) lands on 0.
    if (offset > text_.size()) offset = text_.size();
    while (offset > 0 && offset < text_.size() &&
           (static_cast<unsigned char>(text_[offset]) & 0xC0) == 0x80) {
        --offset;
    }
    cursor_ = offset;
}

char32_t Lexer::peek() const noexcept { return peek_at(cursor_); }

char32_t Lexer::peek_at(std::size_t offset) const noexcept {
    if (offset >= text_.size()) return kEnd;
    std::size_t len;
    return uni::decode(text_, offset, len);
}

char32_t Lexer::eat() noexcept {
    if (done()) return kEnd;
    std::size_t len;
    char32_t c = uni::decode(text_, cursor_, len);
    cursor_ += len;
    return c;
}

// Looks backwards without moving the cursor; the start of the text yields kEnd. An ASCII byte is a
// whole character, so the search for a character boundary is needed just for larger bytes.
char32_t Lexer::char_before(std::size_t offset) const noexcept {
    if (offset == 0) return kEnd;
    const auto b = static_cast<unsigned char>(text_[offset - 1]);
    if (b < 0x80) return b;
    return peek_at(uni::prev_boundary(text_, offset));
}

bool Lexer::space_or_end() const noexcept {
    if (done()) return true;
    return uni::white_space(peek()) || at("//") || at("/*");
}

// Gives the zero-based column in code points, not bytes. In `x`, newline, `aéb`, offset 4 is the
// second byte of `é`; it moves back to 3, the line starts at 2, and the result is 1.
std::size_t Lexer::column(std::string_view text, std::size_t offset) noexcept {
    if (offset > text.size()) offset = text.size();
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
        --offset;
    }
    std::size_t i = offset;
    while (i > 0) {
        unsigned char b = static_cast<unsigned char>(text[i - 1]);
        if (b >= 0x0A && b <= 0x0D) break;
        // The scan runs backwards, so it meets the last byte of a multi-byte newline first and
        // then checks the bytes before it.
        if (b == 0x85 && i >= 2 && static_cast<unsigned char>(text[i - 2]) == 0xC2) break;
        if ((b == 0xA8 || b == 0xA9) && i >= 3 && static_cast<unsigned char>(text[i - 2]) == 0x80 &&
            static_cast<unsigned char>(text[i - 3]) == 0xE2) {
            break;
        }
        --i;
    }
    std::size_t n = 0;
    // Continuation bytes add nothing, so a character counts once however many bytes it has.
    for (; i < offset; ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

// --- errors -----------------------------------------------------------------

SyntaxKind Lexer::error(CompactStr message) {
    // Replaces any pending error along with its hints, so hint() has to be called after error().
    // The cursor stays put: next_into() later puts everything read since the token's start into
    // the error node.
    error_.emplace(PendingError{std::move(message), {}});
    return SyntaxKind::Error;
}

void Lexer::hint(CompactStr message) {
    // Without a pending error the hint is dropped.
    if (error_) error_->hints.push_back(std::move(message));
}

// --- next -------------------------------------------------------------------

std::pair<SyntaxKind, SyntaxNode> Lexer::next() {
    std::pair<SyntaxKind, SyntaxNode> out;
    out.first = next_into(out.second);
    return out;
}

// Reads one token into `out` and returns its kind. Per-token state is cleared first, then one
// character is consumed before dispatch, so a call makes progress unless the text is at its end.
// There it yields an empty End leaf, and does so again if called again.
SyntaxKind Lexer::next_into(SyntaxNode& out) {
    newline_ = false;
    error_.reset();
    const std::size_t start = cursor_;
    if (done()) {
        detail::NodeAccess::assign_leaf(out, SyntaxKind::End, {});
        return SyntaxKind::End;
    }

    // ASCII first: most characters need no decoding.
    const unsigned char b = static_cast<unsigned char>(text_[cursor_]);
    char32_t c;
    if (b < 0x80) {
        c = b;
        ++cursor_;
    } else {
        c = eat();
    }
    SyntaxKind kind;
    // The order matters: trivia and comments are recognised before the mode is consulted. The mode
    // functions can therefore treat `/` and `*` as plain operators or markers without checking for
    // a comment.
    if (is_space(c, mode_)) {
        kind = whitespace(start, c);
    } else if (c == '#' && start == 0 && eat_if('!')) {
        // The newline itself is left for the next token, so it still counts as whitespace there.
        eat_until(is_newline);
        kind = SyntaxKind::Shebang;
    } else if (c == '/' && eat_if('/')) {
        eat_until(is_newline);
        kind = SyntaxKind::LineComment;
    } else if (c == '/' && eat_if('*')) {
        kind = block_comment();
    } else if (c == '*' && eat_if('/')) {
        kind = error("unexpected end of block comment");
        hint("consider escaping the `*` with a backslash or opening the block comment with `/*`");
    } else if (c == '`' && mode_ != LexMode::Math) {
        // raw() delivers a finished node, so this branch returns without the leaf and error
        // handling below. In math mode a backtick goes to math() instead.
        auto [k, n] = raw(start);
        out = std::move(n);
        return k;
    } else {
        switch (mode_) {
            case LexMode::Markup:
                kind = markup(start, c);
                break;
            case LexMode::Math: {
                std::optional<SyntaxNode> built;
                kind = math(start, c, built);
                // math() fills this for a field access, which is an inner node with children and
                // cannot be stored as a leaf of the slice.
                if (built) {
                    out = std::move(*built);
                    return kind;
                }
                break;
            }
            case LexMode::Code:
            default:
                kind = code(start, c);
                break;
        }
    }

    // The slice is taken after the mode function has moved the cursor, so it covers the whole
    // token from its first character.
    const std::string_view slice = text_.substr(start, cursor_ - start);
    if (error_) [[unlikely]] {
        PendingError e = std::move(*error_);
        error_.reset();
        out = node_error(std::move(e.message), CompactStr(slice));
        for (CompactStr& h : e.hints) node_hint(out, std::move(h));
        return SyntaxKind::Error;
    }
    detail::NodeAccess::assign_leaf(out, kind, slice);
    return kind;
}

// --- trivia -----------------------------------------------------------------

SyntaxKind Lexer::whitespace(std::size_t start, char32_t c) {
    // A single space between words: nothing to count.
    if (c == ' ') {
        if (done()) return SyntaxKind::Space;
        const unsigned char n = static_cast<unsigned char>(text_[cursor_]);
        // A visible ASCII character follows, so the run is this one space. newline_ keeps the
        // false that next_into() set.
        if (n > ' ' && n < 0x80) return SyntaxKind::Space;
    }
    // One pass eats the spaces and counts the newlines (CR LF as one).
    cursor_ = start;
    std::size_t newlines = 0;
    const bool markup = mode_ == LexMode::Markup;
    while (!done()) {
        const unsigned char b = static_cast<unsigned char>(text_[cursor_]);
        if (b == ' ' || b == '\t') {
            ++cursor_;
        } else if (b == '\r') {
            ++newlines;
            ++cursor_;
            if (!done() && text_[cursor_] == '\n') ++cursor_;
        } else if (b >= 0x0A && b <= 0x0C) {
            ++newlines;
            ++cursor_;
        } else if (b >= 0x80) {
            std::size_t len;
            const char32_t d = uni::decode(text_, cursor_, len);
            if (is_newline(d)) {
                ++newlines;
            } else if (markup || !uni::white_space(d)) {
                // This must agree with is_space(): in markup a Unicode space that is not a newline
                // belongs to text, while in the other modes it joins the run.
                break;
            }
            cursor_ += len;
        } else {
            break;
        }
    }
    newline_ = newlines > 0;
    // Blank space between newlines does not matter: newline, space, newline counts two and gives a
    // Parbreak. Outside markup the result stays Space, and newline_ tells whether a line ended.
    if (markup && newlines >= 2) return SyntaxKind::Parbreak;
    return SyntaxKind::Space;
}

SyntaxKind Lexer::block_comment() {
    std::size_t depth = 1;
    while (!done()) {
        // Stepping by bytes is enough, because `/` and `*` cannot occur inside a multi-byte UTF-8
        // character.
        char b = text_[cursor_++];
        if (b == '/' && eat_if('*')) {
            ++depth;
        } else if (b == '*' && eat_if('/')) {
            if (--depth == 0) break;
        }
    }
    return SyntaxKind::BlockComment;
}

// --- shared tokens ----------------------------------------------------------

SyntaxKind Lexer::label() {
    // Callers have consumed `<` and checked that a name follows. Without a closing `>`, the error
    // covers `<` and the name read so far.
    eat_while(is_label_char);
    if (eat_if('>')) return SyntaxKind::Label;
    return error("unclosed label");
}

SyntaxKind Lexer::backslash() {
    if (eat_if("u{")) {
        std::size_t hex_start = cursor_;
        while (!done() && uni::ascii_alnum(static_cast<unsigned char>(text_[cursor_]))) ++cursor_;
        std::string_view hex = text_.substr(hex_start, cursor_ - hex_start);
        if (!eat_if('}')) return error("unclosed Unicode escape sequence");
        std::uint32_t value = 0;
        auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        // The whole run must be hexadecimal and name a Unicode scalar value. An empty run, a stray
        // letter, a value too big for 32 bits, one above 10FFFF and a surrogate (D800 to DFFF) are
        // refused.
        bool valid = !hex.empty() && ec == std::errc() && ptr == hex.data() + hex.size() &&
                     value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        if (!valid) {
            std::string msg = "invalid Unicode codepoint: ";
            msg += hex;
            return error(CompactStr(msg));
        }
        return SyntaxKind::Escape;
    }
    // The whitespace is not consumed; it becomes the next token.
    if (done() || uni::white_space(peek())) return SyntaxKind::Linebreak;
    eat();
    return SyntaxKind::Escape;
}

// --- markup -----------------------------------------------------------------

SyntaxKind Lexer::markup(std::size_t start, char32_t c) {
    switch (c) {
        case '\\':
            return backslash();
        case '[':
            return SyntaxKind::LeftBracket;
        case ']':
            return SyntaxKind::RightBracket;
        case '"':
        case '\'':
            return SyntaxKind::SmartQuote;
        case '#':
            return SyntaxKind::Hash;
        case '$':
            return SyntaxKind::Dollar;
        case '~':
            return SyntaxKind::Shorthand;
        case '*':
            // Between two word characters the star is plain text, as in `a*b`. There text() has
            // already ended `a` at the star, so the result is two Text tokens, `a` and `*b`.
            return in_word() ? text() : SyntaxKind::Star;
        case '_':
            return in_word() ? text() : SyntaxKind::Underscore;
        case ':':
            return SyntaxKind::Colon;
        case '-':
            // Longest form first: with `--` tested earlier, `---` would be split in two.
            if (eat_if("--")) return SyntaxKind::Shorthand;
            if (eat_if('-') || eat_if('?')) return SyntaxKind::Shorthand;
            // A hyphen before a number is a shorthand of its own. The number is merely peeked at
            // and stays for the next token.
            if (uni::numeric(peek())) return SyntaxKind::Shorthand;
            if (space_or_end()) return SyntaxKind::ListMarker;
            return text();
        case '.':
            if (eat_if("..")) return SyntaxKind::Shorthand;
            return text();
        case '+':
            if (space_or_end()) return SyntaxKind::EnumMarker;
            return text();
        case '/':
            if (space_or_end()) return SyntaxKind::TermMarker;
            return text();
        case '=':
            // Takes the whole run of equals signs, so `== a` gives one two-character marker, while
            // `==a` becomes text.
            while (eat_if('=')) {
            }
            if (space_or_end()) return SyntaxKind::HeadingMarker;
            return text();
        case '<':
            if (is_label_start(peek())) return label();
            return text();
        case '@':
            if (is_label_start(peek())) return ref_marker();
            return text();
        case 'h':
            if (at("ttp://") || at("ttps://")) return link();
            return text();
        default:
            if (c >= '0' && c <= '9') return numbering(start);
            return text();
    }
}

// CJK characters do not count as word characters. Such scripts put no spaces between words, so a
// marker touching them still works as markup. The text's edges do not count either.
bool Lexer::in_word() const noexcept {
    // The marker is one byte just before the cursor.
    char32_t before = char_before(cursor_ - 1);
    char32_t after = peek();
    auto wordy = [](char32_t d) { return d != kEnd && uni::alphanumeric(d) && !uni::cjk_script(d); };
    return wordy(before) && wordy(after);
}

// `12. a` gives the marker `12.`, while `1.5` goes on as text from after the dot. Digits that
// overflow 64 bits are text as well.
SyntaxKind Lexer::numbering(std::size_t start) {
    while (!done() && uni::ascii_digit(static_cast<unsigned char>(text_[cursor_]))) ++cursor_;
    std::string_view digits = text_.substr(start, cursor_ - start);
    if (eat_if('.') && space_or_end()) {
        std::uint64_t value;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && ptr == digits.data() + digits.size()) return SyntaxKind::EnumMarker;
    }
    return text();
}

SyntaxKind Lexer::ref_marker() {
    std::size_t name_start = cursor_;
    eat_while(is_label_char);
    // Trailing dots and colons end the sentence rather than the name.
    while (cursor_ > name_start && (text_[cursor_ - 1] == '.' || text_[cursor_ - 1] == ':')) --cursor_;
    return SyntaxKind::RefMarker;
}

SyntaxKind Lexer::link() {
    // The caller has consumed the `h` and seen one of these two, so one of them matches.
    if (!eat_if("ttp://")) eat_if("ttps://");
    LinkPrefix prefix = link_prefix(text_.substr(cursor_));
    cursor_ += prefix.len;
    if (!prefix.balanced) {
        return error("automatic links cannot contain unbalanced brackets, use the `link` function instead");
    }
    return SyntaxKind::Link;
}

SyntaxKind Lexer::text() {
    // The first character was consumed before the call, so the token is not empty even if the loop
    // stops at once. The fast scan runs up to a special character, and the switch decides whether
    // that one belongs to the text.
    for (;;) {
        // Ordinary characters: one table test per ASCII byte.
        while (!done()) {
            unsigned char b = static_cast<unsigned char>(text_[cursor_]);
            if (b < 0x80) {
                if (kTextSpecial[b]) break;
                ++cursor_;
            } else {
                std::size_t len;
                char32_t d = uni::decode(text_, cursor_, len);
                if (uni::white_space(d)) break;
                cursor_ += len;
            }
        }
        if (done()) break;
        std::size_t save = cursor_;
        char32_t c = eat();
        bool go_on = false;
        switch (c) {
            case ' ':
                // A single space inside a sentence stays in the token, so `two words` is one Text.
                // Before a second space, a newline or punctuation the text ends, and whitespace()
                // takes over.
                go_on = uni::alphanumeric(peek());
                break;
            case '/':
                go_on = !at("/") && !at("*");
                break;
            case '-':
                go_on = !at("-") && !at("?");
                break;
            case '.':
                go_on = !at("..");
                break;
            case 'h':
                go_on = !at("ttp://") && !at("ttps://");
                break;
            case '@':
                go_on = !is_label_char(peek());
                break;
            default:
                break;
        }
        if (!go_on) {
            // Gives back the character just read, so that it starts the next token.
            cursor_ = save;
            break;
        }
    }
    return SyntaxKind::Text;
}

// --- exported operations ----------------------------------------------------

std::vector<std::string_view> split_newlines(std::string_view text) {
    // There is one more line than there are newlines: `a`, CR LF, `b`, LF gives `a`, `b` and an
    // empty line, and empty text gives one empty line. The views point into `text`, which must
    // outlive them.
    std::vector<std::string_view> lines;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = newline_len(text, i);
        if (len) {
            lines.push_back(text.substr(line_start, i - line_start));
            i += len;
            line_start = i;
        } else {
            ++i;
        }
    }
    lines.push_back(text.substr(line_start));
    return lines;
}

// Measures how far a link reaches. For `a(b)c). d` the second `)` has no partner, so the length is
// 5. For `a.b/c, d` the space stops the scan at 6, and the trailing comma is then dropped, giving
// 5. A bracket left open makes the result unbalanced, which link() turns into an error.
LinkPrefix link_prefix(std::string_view text) {
    // Open brackets; a short string keeps ordinary nesting free of allocation.
    std::string stack;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '(' || c == '[') {
            stack.push_back(static_cast<char>(c));
        } else if (c == ')' || c == ']') {
            if (stack.empty()) break;
            char open = stack.back();
            stack.pop_back();
            if (open != (c == ')' ? '(' : '[')) break;
        } else if (!is_link_char(c)) {
            break;
        }
        ++i;
    }
    while (i > 0 && is_link_trailer(text[i - 1])) --i;
    return {i, stack.empty()};
}

// Tests the shape of a name alone; a keyword such as `if` passes. Empty text is refused before the
// first decode.
bool is_ident(std::string_view text) noexcept {
    if (text.empty()) return false;
    std::size_t len;
    char32_t c = uni::decode(text, 0, len);
    if (!is_id_start(c)) return false;
    // The decode in the body updates `len` before the loop adds it, so the step is the width of
    // the character just tested.
    for (std::size_t i = len; i < text.size(); i += len) {
        if (!is_id_continue(uni::decode(text, i, len))) return false;
    }
    return true;
}

}  // namespace morla_syntax::lexer
