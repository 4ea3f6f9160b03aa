#pragma once
// The parser's state and the operations shared by its grammar files
// (parser.cpp: machinery and entry points; parser_code.cpp, parser_args.cpp,
// parser_math.cpp, parser_markup.cpp: the grammar rules).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morla_syntax/kind.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_syntax::parser::detail {

using SK = SyntaxKind;

// A set of kinds as a bit set over their numbers.
class KindSet {
public:
    constexpr KindSet() noexcept = default;
    constexpr KindSet(std::initializer_list<SyntaxKind> kinds) noexcept {
        for (SyntaxKind k : kinds) add(k);
    }
    constexpr KindSet& add(SyntaxKind k) noexcept {
        const auto i = static_cast<std::uint8_t>(k);
        w_[i >> 6] |= std::uint64_t(1) << (i & 63);
        return *this;
    }
    constexpr KindSet& remove(SyntaxKind k) noexcept {
        const auto i = static_cast<std::uint8_t>(k);
        w_[i >> 6] &= ~(std::uint64_t(1) << (i & 63));
        return *this;
    }
    constexpr bool has(SyntaxKind k) const noexcept {
        const auto i = static_cast<std::uint8_t>(k);
        return (w_[i >> 6] >> (i & 63)) & 1;
    }
    constexpr KindSet operator|(const KindSet& o) const noexcept {
        KindSet r;
        for (int i = 0; i < 3; ++i) r.w_[i] = w_[i] | o.w_[i];
        return r;
    }

private:
    std::uint64_t w_[3] = {0, 0, 0};
};

// Kind sets of the grammar.
inline constexpr KindSet kAtomicStart = {
    SK::Raw,   SK::Label, SK::LeftBrace, SK::LeftBracket, SK::LeftParen, SK::Dollar,  SK::None,
    SK::Auto,  SK::Let,   SK::Set,       SK::Show,        SK::Context,   SK::If,      SK::For,
    SK::While, SK::Break, SK::Continue,  SK::Return,      SK::Import,    SK::Include, SK::Ident,
    SK::Bool,  SK::Int,   SK::Float,     SK::Numeric,     SK::Str,
};
inline constexpr KindSet kExprStart = kAtomicStart | KindSet{SK::Underscore, SK::Plus, SK::Minus, SK::Not};
inline constexpr KindSet kPatternStart = kAtomicStart | KindSet{SK::Underscore};
inline constexpr KindSet kPatternItemStart = kPatternStart | KindSet{SK::Dots};
inline constexpr KindSet kArgItemStart = kExprStart | KindSet{SK::Dots};
inline constexpr KindSet kListEnd = {SK::End, SK::RightBrace, SK::RightBracket, SK::RightParen,
                                     SK::Semicolon};
inline constexpr KindSet kStmtKeywords = {SK::Let, SK::Set, SK::Show, SK::Return, SK::Import, SK::Include};
inline constexpr KindSet kMathExprStart = {
    SK::Linebreak,     SK::Escape,         SK::MathText,   SK::MathIdent, SK::MathFieldAccess,
    SK::MathShorthand, SK::MathAlignPoint, SK::MathPrimes, SK::Hash,      SK::LeftBrace,
    SK::RightBrace,    SK::LeftParen,      SK::RightParen, SK::Comma,     SK::Semicolon,
    SK::Dot,           SK::Root,           SK::Bang,       SK::Str,
};

enum class NewlineRuleKind : std::uint8_t {
    Ignore,
    Halt,
    HaltUnlessContinuation,
    HaltAtParbreak,
    HaltAtColumn
};

struct NewlineRule {
    NewlineRuleKind kind = NewlineRuleKind::Ignore;
    std::size_t column = 0;  // for HaltAtColumn

    static constexpr NewlineRule ignore() noexcept { return {NewlineRuleKind::Ignore, 0}; }
    static constexpr NewlineRule halt() noexcept { return {NewlineRuleKind::Halt, 0}; }
    static constexpr NewlineRule halt_unless_continuation() noexcept {
        return {NewlineRuleKind::HaltUnlessContinuation, 0};
    }
    static constexpr NewlineRule halt_at_parbreak() noexcept { return {NewlineRuleKind::HaltAtParbreak, 0}; }
    static constexpr NewlineRule halt_at_column(std::size_t c) noexcept {
        return {NewlineRuleKind::HaltAtColumn, c};
    }
};

// What the trivia before a token held, when they held a newline.
struct NewlineInfo {
    bool present = false;
    bool has_column = false;  // only when lexed in markup
    bool parbreak = false;
    std::size_t column = 0;
};

struct Token {
    SyntaxKind kind = SK::End;  // what the grammar sees (End when a newline halts)
    SyntaxNode node;            // the token itself, with its true kind
    std::size_t n_trivia = 0;   // trivia pushed directly before it
    NewlineInfo newline;
    std::size_t start = 0;     // offset of the token's first byte
    std::size_t prev_end = 0;  // where the trivia before it begin
};

struct ParserSnapshot {
    std::size_t node_count;
    std::size_t cursor;
    LexMode mode;
    Token token;
};

// A finished re-parse at an opening parenthesis.
struct MemoEntry {
    std::size_t arena_start;
    std::size_t arena_end;
    std::size_t cursor;
    LexMode mode;
    Token token;
};

enum class SkipMode : std::uint8_t { ToStop, OneGroup };

// The names already used in one list (keys, bindings, arguments). Lists are
// short, so a linear scan serves until the set grows.
class SeenNames {
public:
    // True when the name was not there yet.
    bool insert(std::string_view name);

private:
    static constexpr std::size_t kSmall = 16;
    std::vector<std::string> small_;
    std::unordered_set<std::string> big_;
};

class Parser {
public:
    Parser(std::string_view text, LexMode mode);

    // Entry bodies.
    void markup_top();
    void code_top();
    void math_top();
    SyntaxNode finish_root(SyntaxKind kind);

    // --- token protocol (parser.cpp) ---
    bool at(SyntaxKind k) const noexcept { return token_.kind == k; }
    bool at_set(const KindSet& s) const noexcept { return s.has(token_.kind); }
    bool directly_at(SyntaxKind k) const noexcept { return token_.kind == k && token_.n_trivia == 0; }
    // The token's text in the source.
    std::string_view token_text() const noexcept;
    std::size_t end_before_trivia() const noexcept { return nodes_.size() - token_.n_trivia; }
    void advance();
    bool advance_if(SyntaxKind k);
    void convert_and_advance(SyntaxKind k);
    void absorb_trivia() noexcept;
    void lex_token();
    // Replaces the current token by `node` covering `len` bytes from its
    // start; lexing continues after them.
    void replace_token(SyntaxNode node, std::size_t len);

    // --- building ---
    // Returns the index of the new node.
    std::size_t wrap_from(std::size_t mark, SyntaxKind kind);
    SyntaxNode* node_at(std::size_t i) noexcept { return i < nodes_.size() ? &nodes_[i] : nullptr; }
    // The node just before the pending trivia, if any.
    SyntaxNode* last_node() noexcept;

    // --- errors ---
    bool follows_error() const noexcept;
    void insert_expected(std::size_t mark, std::string_view thing);
    void report_expected(std::string_view thing);
    void expected_or_take_error(std::string_view thing);
    void drop_empty_errors();
    void take_unexpected();
    bool require(SyntaxKind k);
    void hint_last(std::string_view text);
    void close_or_unclosed(std::size_t mark, SyntaxKind k);

    // --- state ---
    // Sets the rule for the tokens lexed from now on; the current token keeps
    // the kind it reads as.
    NewlineRule enter_rule(NewlineRule rule) noexcept {
        NewlineRule saved = rule_;
        rule_ = rule;
        return saved;
    }
    // Sets the rule and reads the current token again under it.
    void restore_rule(NewlineRule rule) noexcept;
    void reapply_rule() noexcept;
    template <class F>
    void with_modes(LexMode mode, NewlineRule rule, F&& body) {
        const LexMode saved_mode = lexer_.mode();
        const NewlineRule saved_rule = rule_;
        lexer_.set_mode(mode);
        rule_ = rule;
        body();
        leave_modes(saved_mode, saved_rule);
    }
    void leave_modes(LexMode saved_mode, NewlineRule saved_rule);
    ParserSnapshot snapshot() const;
    void restore(ParserSnapshot snap);

    // --- depth ---
    bool too_deep() const noexcept { return depth_ >= kMaxDepth; }
    void skip_too_deep(SkipMode mode, const KindSet& stop);
    // Replaces the nodes from `mark` up to the pending trivia by one depth
    // error covering their text.
    void depth_error_from(std::size_t mark);

    // --- code (parser_code.cpp) ---
    void code_expr_at(bool atomic, int min_prec);
    void code_primary(bool atomic, std::size_t m);
    // Takes the current token while skipping, keeping count of open brackets.
    void take_counting_brackets(std::uint32_t& brackets);
    bool ident_after_dot() const;
    void code_statement(const KindSet& stop);
    void code_block();
    void embedded_expr();
    void block_body();
    void let_binding();
    void set_rule();
    void show_rule();
    void contextual(bool atomic);
    void conditional();
    void while_loop();
    void for_loop();
    void module_import();
    void import_items();
    void simple_keyword(SyntaxKind kind);
    void func_return();
    void module_include();

    // --- patterns, collections, arguments, parameters (parser_args.cpp) ---
    void paren_expr(bool atomic);
    SyntaxKind paren_collection();
    void pattern(bool reassignment, SeenNames& seen, std::string_view name);
    void binding_leaf(bool reassignment, SeenNames& seen, std::string_view name);
    void destructuring(bool reassignment, SeenNames& seen);
    void param_list(std::size_t mark);
    void arg_list();
    void memoize(std::size_t key, std::size_t mark);
    bool memo_hit(std::size_t key);

    // --- math (parser_math.cpp) ---
    void math_block(std::size_t mark);
    std::size_t math_sequence(const KindSet& stop);
    void math_expr_at(int min_prec, KindSet stop);
    void math_group();
    void math_arg_list(std::size_t mark);
    void strip_math_parens(std::size_t mark);

    // --- markup (parser_markup.cpp) ---
    void markup_run(const KindSet& stop, bool at_start, bool check_depth);
    void markup_item(bool at_start, std::size_t& brackets);
    void content_block(std::size_t mark);
    void strong_or_emph(SyntaxKind delim, SyntaxKind kind);
    void heading_item();
    void list_item(SyntaxKind kind);
    void term_item();
    std::size_t marker_column() const noexcept;

    std::string_view text_;
    Lexer lexer_;
    NewlineRule rule_;
    Token token_;
    std::vector<SyntaxNode> nodes_;
    std::unordered_map<std::size_t, MemoEntry> memo_;
    std::vector<SyntaxNode> arena_;
    std::uint32_t depth_ = 0;
};

// Raises the depth counter for the lifetime of a guarded rule.
class DepthRaise {
public:
    explicit DepthRaise(std::uint32_t& depth) noexcept : depth_(depth) { ++depth_; }
    ~DepthRaise() { --depth_; }
    DepthRaise(const DepthRaise&) = delete;
    DepthRaise& operator=(const DepthRaise&) = delete;

private:
    std::uint32_t& depth_;
};

}  // namespace morla_syntax::parser::detail
