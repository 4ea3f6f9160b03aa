#pragma once
// The lexer: turns source text into tokens, one at a time, for the parser.
// Three modes (markup, math, code) give the same characters different
// meanings; the parser switches the mode as it enters and leaves them.
// Lexing never fails: malformed input becomes an `Error` token.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_syntax/kind.hpp"
#include "morla_syntax/math_class.hpp"
#include "morla_syntax/node.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_syntax::lexer {

enum class LexMode : std::uint8_t { Markup = 0, Math = 1, Code = 2 };

class Lexer {
public:
    Lexer(std::string_view text, LexMode mode) noexcept : text_(text), mode_(mode) {}

    // Lexes one token at the cursor and moves past it. At the end of the
    // text: `End` with an empty leaf.
    std::pair<SyntaxKind, SyntaxNode> next();
    // The same, writing the token's node into `out` (whatever it held is
    // released): the parser lexes straight into its current token.
    SyntaxKind next_into(SyntaxNode& out);

    std::size_t cursor() const noexcept { return cursor_; }
    // Moves the cursor (clamped to the text, rounded down to a character
    // boundary).
    void jump(std::size_t offset) noexcept;
    LexMode mode() const noexcept { return mode_; }
    // Takes effect for the next token.
    void set_mode(LexMode mode) noexcept { mode_ = mode; }
    // Whether the last token was whitespace holding at least one newline.
    bool newline() const noexcept { return newline_; }

    // Characters between the last newline before `offset` (or the start) and
    // `offset`, which is first moved back to a character boundary.
    static std::size_t column(std::string_view text, std::size_t offset) noexcept;
    std::size_t column(std::size_t offset) const noexcept { return column(text_, offset); }

    // At the end of the text, before White_Space, or before "//" or "/*".
    bool space_or_end() const noexcept;

private:
    struct PendingError {
        morla_utils::CompactStr message;
        std::vector<morla_utils::CompactStr> hints;
    };

    // Scanner primitives. `kEnd` stands for "no character".
    static constexpr char32_t kEnd = 0xFFFFFFFF;
    bool done() const noexcept { return cursor_ >= text_.size(); }
    char32_t peek() const noexcept;
    char32_t peek_at(std::size_t offset) const noexcept;
    char32_t eat() noexcept;
    // Inline, so that the literal's length is known where it is called and
    // the comparison needs no library call.
    bool at(std::string_view s) const noexcept {
        return text_.size() - cursor_ >= s.size() &&
               std::char_traits<char>::compare(text_.data() + cursor_, s.data(), s.size()) == 0;
    }
    bool eat_if(char c) noexcept {
        if (cursor_ < text_.size() && text_[cursor_] == c) {
            ++cursor_;
            return true;
        }
        return false;
    }
    bool eat_if(std::string_view s) noexcept {
        if (!at(s)) return false;
        cursor_ += s.size();
        return true;
    }
    template <class F>
    void eat_while(F&& f) noexcept;
    template <class F>
    void eat_until(F&& f) noexcept;
    char32_t char_before(std::size_t offset) const noexcept;

    SyntaxKind error(morla_utils::CompactStr message);
    void hint(morla_utils::CompactStr message);

    // Shared.
    SyntaxKind whitespace(std::size_t start, char32_t c);
    SyntaxKind block_comment();
    SyntaxKind label();
    SyntaxKind backslash();

    // Markup (lexer.cpp).
    SyntaxKind markup(std::size_t start, char32_t c);
    SyntaxKind text();
    SyntaxKind link();
    SyntaxKind numbering(std::size_t start);
    SyntaxKind ref_marker();
    bool in_word() const noexcept;

    // Code (lexer_code.cpp).
    SyntaxKind code(std::size_t start, char32_t c);
    SyntaxKind ident(std::size_t start);
    SyntaxKind number(std::size_t start, char32_t first);
    SyntaxKind string();
    SyntaxKind invalid_in_code(std::size_t start, char32_t c);

    // Math (lexer_math.cpp). May finish the node itself (field access).
    SyntaxKind math(std::size_t start, char32_t c, std::optional<SyntaxNode>& node);
    SyntaxKind math_ident_or_field(std::size_t start, std::optional<SyntaxNode>& node);

    // Raw text (lexer_raw.cpp): always finishes the node itself.
    std::pair<SyntaxKind, SyntaxNode> raw(std::size_t start);

    std::string_view text_;
    std::size_t cursor_ = 0;
    LexMode mode_;
    bool newline_ = false;
    std::optional<PendingError> error_;
};

// Splits at every newline (CR LF as one); separators are dropped and the
// piece after the last newline is always present.
std::vector<std::string_view> split_newlines(std::string_view text);

struct LinkPrefix {
    std::size_t len;
    bool balanced;
};
// The longest prefix of `text` that reads as the rest of an automatic link
// after its scheme, and whether its brackets balance.
LinkPrefix link_prefix(std::string_view text);

// A non-empty XID_Start-or-"_" character followed by identifier characters.
bool is_ident(std::string_view text) noexcept;

bool is_newline(char32_t c) noexcept;
bool is_id_start(char32_t c) noexcept;     // XID_Start or "_"
bool is_id_continue(char32_t c) noexcept;  // XID_Continue, "_" or "-"
bool is_math_id_start(char32_t c) noexcept;
bool is_math_id_continue(char32_t c) noexcept;
bool is_label_char(char32_t c) noexcept;  // XID_Continue, "_", "-", "." or ":"
// A space of the mode: " ", tab and newlines in markup; White_Space otherwise.
bool is_space(char32_t c, LexMode mode) noexcept;

// The math lexer classifies delimiters by the default math class.
using math_class::default_math_class;

}  // namespace morla_syntax::lexer

namespace morla_syntax {
using lexer::Lexer;
using lexer::LexMode;
}  // namespace morla_syntax
