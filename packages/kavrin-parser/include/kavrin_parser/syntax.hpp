#pragma once
// The TeX syntax tree: immutable green elements (tokens with their text,
// nodes with a kind and children) kept in one flat table per tree, built by
// `GreenBuilder` and read through `SyntaxNode` handles. Nothing here
// recurses, however deep the tree. Equal subtrees are not looked up to be
// shared: trees live for one conversion, and the lookup made a parse 40%
// slower.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/arc.hpp"

namespace kavrin_parser {

// The kinds of tokens and nodes; the order of the values is part of the
// tree's contract.
enum class TexSyntaxKind : std::uint8_t {
    Error,
    LineBreak,
    Whitespace,
    LineComment,
    LeftCurly,
    RightCurly,
    LeftBracket,
    RightBracket,
    LeftParen,
    RightParen,
    Comma,
    Tilde,
    Slash,
    Word,
    Dollar,
    BeginMath,
    EndMath,
    Ampersand,
    Hash,
    Asterisk,
    AtSign,
    Underscore,
    Caret,
    Apostrophe,
    Ditto,
    Semicolon,
    ClauseName,
    CommandSym,
    ArgumentClause,
    LeftRightClause,
    NewLine,
    TextRun,
    CurlyGroup,
    BracketGroup,
    ParenGroup,
    CommandItem,
    EnvironmentItem,
    LeftRightItem,
    BeginClause,
    EndClause,
    DisabledBlock,
    MorlaBlock,
    AttachItem,
    FormulaItem,
    Root,
};

inline constexpr std::uint16_t kMaxRawKind = static_cast<std::uint16_t>(TexSyntaxKind::Root);

// A raw kind number back as a kind; above `Root` is an internal error.
TexSyntaxKind kind_from_raw(std::uint16_t raw);
std::string_view kind_name(TexSyntaxKind kind) noexcept;

namespace detail {
struct Element {
    TexSyntaxKind kind;
    bool is_node;
    std::uint32_t a;  // token: text offset; node: first index into `children`
    std::uint32_t b;  // token: text length; node: child count
};

struct GreenTree {
    std::string text;  // the parsed text, then texts of tokens from elsewhere
    std::vector<Element> elements;
    std::vector<std::uint32_t> children;
    std::uint32_t root = 0;
};
}  // namespace detail

// A token or node of a tree; valid while a `SyntaxTree` of it lives.
class SyntaxNode {
public:
    SyntaxNode(const detail::GreenTree* tree, std::uint32_t id) : tree_(tree), id_(id) {}

    TexSyntaxKind kind() const noexcept { return element().kind; }
    bool is_token() const noexcept { return !element().is_node; }
    bool is_node() const noexcept { return element().is_node; }
    // A token's text; empty for a node.
    std::string_view text() const noexcept;
    std::size_t child_count() const noexcept { return is_node() ? element().b : 0; }
    SyntaxNode child(std::size_t i) const noexcept;
    // The first child of `kind`, token or node.
    std::optional<SyntaxNode> first_child(TexSyntaxKind kind) const;
    // The texts of all tokens below, in order.
    std::string full_text() const;

    class Iterator {
    public:
        Iterator(const detail::GreenTree* tree, const std::uint32_t* p) : tree_(tree), p_(p) {}
        SyntaxNode operator*() const { return SyntaxNode(tree_, *p_); }
        Iterator& operator++() {
            ++p_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return p_ != o.p_; }
        bool operator==(const Iterator& o) const { return p_ == o.p_; }

    private:
        const detail::GreenTree* tree_;
        const std::uint32_t* p_;
    };
    struct Children {
        Iterator b, e;
        Iterator begin() const { return b; }
        Iterator end() const { return e; }
    };
    Children children() const noexcept;

    // The same element of the same tree.
    bool operator==(const SyntaxNode& o) const noexcept { return tree_ == o.tree_ && id_ == o.id_; }
    std::uint32_t id() const noexcept { return id_; }

private:
    const detail::Element& element() const noexcept { return tree_->elements[id_]; }
    const detail::GreenTree* tree_;
    std::uint32_t id_;
};

// A finished tree, shared by copies.
class SyntaxTree {
public:
    // Takes a tree that nothing changes any more.
    explicit SyntaxTree(morla_utils::Arc<detail::GreenTree> tree) : tree_(std::move(tree)) {}
    SyntaxNode root() const noexcept { return SyntaxNode(tree_.get(), tree_->root); }
    // Tokens and nodes stored.
    std::size_t element_count() const noexcept { return tree_->elements.size(); }

private:
    morla_utils::Arc<detail::GreenTree> tree_;
};

// Builds a tree bottom-up. A checkpoint is a position among the children of
// the innermost open node; starting a node at it moves the children added
// since into the new node.
class GreenBuilder {
public:
    struct Checkpoint {
        std::size_t pos;
    };

    // Token texts that are slices of `source` are stored as offsets into a copy.
    explicit GreenBuilder(std::string_view source);

    void start_node(TexSyntaxKind kind);
    void token(TexSyntaxKind kind, std::string_view text);
    void finish_node();
    Checkpoint checkpoint() const noexcept { return {pending_.size()}; }
    void start_node_at(Checkpoint cp, TexSyntaxKind kind);
    // Exactly one root node must have been built and no node be open.
    SyntaxTree finish();

private:
    struct Open {
        TexSyntaxKind kind;
        std::size_t first;
    };
    std::uint32_t add_element(const detail::Element& e);

    std::string_view source_;
    morla_utils::Arc<detail::GreenTree> tree_;
    std::vector<std::uint32_t> pending_;  // children of the open nodes, innermost last
    std::vector<Open> open_;
    bool finished_ = false;
};

// Typed views of the nodes the converter asks about.
struct FormulaItem {
    SyntaxNode node;
    static std::optional<FormulaItem> cast(SyntaxNode n);
    // First and last children are matching delimiters ("\(" "\)", "\[" "\]", "$" "$", "$$" "$$").
    bool is_valid() const;
    // Opened by "\(" or "$".
    bool is_inline() const;
};

struct CommandItem {
    SyntaxNode node;
    static std::optional<CommandItem> cast(SyntaxNode n);
    // The first `CommandSym` child token.
    std::optional<SyntaxNode> name_token() const;
};

struct EnvironmentItem {
    SyntaxNode node;
    static std::optional<EnvironmentItem> cast(SyntaxNode n);
    std::optional<SyntaxNode> begin_clause() const;
    // The begin clause's first child, when it is a `ClauseName` token.
    std::optional<SyntaxNode> name_token() const;
};

// An indented outline, one element a line: `Word "x"` for tokens, the kind
// alone for nodes. For tests and tools: its size grows with depth squared.
std::string dump(SyntaxNode node);

}  // namespace kavrin_parser
