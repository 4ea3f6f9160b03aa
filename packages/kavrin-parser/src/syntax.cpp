/*
 * Stores a TeX syntax tree in flat arrays and reads it back through small node handles.
 * GreenBuilder collects finished elements in a pending list. Closing a node moves its share of
 * that list into the children array and leaves one id in its place, so children are stored before
 * their parent. An element's two numbers are a text offset and length for a token, but a first
 * index and count in the children array for a node. The item views and dump() only read the
 * finished tree.
 */
#include "kavrin_parser/syntax.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "morla_utils/panic.hpp"

namespace kavrin_parser {

namespace {

// Indexed by the numeric value of the kind, so the order must follow the enum: entry 44, the last,
// is "Root".
constexpr std::array<std::string_view, kMaxRawKind + 1> kNames = {
    "Error",         "LineBreak",       "Whitespace",    "LineComment",    "LeftCurly",
    "RightCurly",    "LeftBracket",     "RightBracket",  "LeftParen",      "RightParen",
    "Comma",         "Tilde",           "Slash",         "Word",           "Dollar",
    "BeginMath",     "EndMath",         "Ampersand",     "Hash",           "Asterisk",
    "AtSign",        "Underscore",      "Caret",         "Apostrophe",     "Ditto",
    "Semicolon",     "ClauseName",      "CommandSym",    "ArgumentClause", "LeftRightClause",
    "NewLine",       "TextRun",         "CurlyGroup",    "BracketGroup",   "ParenGroup",
    "CommandItem",   "EnvironmentItem", "LeftRightItem", "BeginClause",    "EndClause",
    "DisabledBlock", "MorlaBlock",      "AttachItem",    "FormulaItem",    "Root",
};

// Checks a kind read back from the tree.
TexSyntaxKind checked(TexSyntaxKind k) { return kind_from_raw(static_cast<std::uint16_t>(k)); }

// A different kind gives an empty result, while a value outside the enum panics in checked().
template <class View>
std::optional<View> cast_as(SyntaxNode n, TexSyntaxKind kind) {
    if (checked(n.kind()) != kind) return std::nullopt;
    return View{n};
}

}  // namespace

TexSyntaxKind kind_from_raw(std::uint16_t raw) {
    if (raw > kMaxRawKind) morla_utils::panic("invalid TeX syntax kind");
    return static_cast<TexSyntaxKind>(raw);
}

// Unlike kind_from_raw() this is noexcept, so an out-of-range kind yields "?" instead of a panic.
std::string_view kind_name(TexSyntaxKind kind) noexcept {
    auto i = static_cast<std::size_t>(kind);
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

// The view points into the tree's own text and is valid only while the tree lives. A node yields
// an empty view; full_text() joins the tokens below it.
std::string_view SyntaxNode::text() const noexcept {
    const detail::Element& e = element();
    if (e.is_node) return {};
    return std::string_view(tree_->text).substr(e.a, e.b);
}

// Precondition: this is a node and i is below its child count. On a token the same field is a text
// offset, not an index into the children.
SyntaxNode SyntaxNode::child(std::size_t i) const noexcept {
    return SyntaxNode(tree_, tree_->children[element().a + i]);
}

SyntaxNode::Children SyntaxNode::children() const noexcept {
    const detail::Element& e = element();
    // A token gets an empty range, so walkers can loop over any element without asking for its
    // type first.
    if (!e.is_node) return {Iterator(tree_, nullptr), Iterator(tree_, nullptr)};
    const std::uint32_t* p = tree_->children.data() + e.a;
    return {Iterator(tree_, p), Iterator(tree_, p + e.b)};
}

// Looks at direct children only, in order, and returns the first match.
std::optional<SyntaxNode> SyntaxNode::first_child(TexSyntaxKind kind) const {
    for (SyntaxNode c : children())
        if (checked(c.kind()) == kind) return c;
    return std::nullopt;
}

std::string SyntaxNode::full_text() const {
    std::string out;
    // Depth-first with an explicit stack of (node, next child).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    // The loop below treats each stack entry as a node with a child range, so a token has to be
    // answered here.
    if (is_token()) return std::string(text());
    stack.push_back({id_, 0});
    while (!stack.empty()) {
        auto& [id, next] = stack.back();
        const detail::Element& e = tree_->elements[id];
        if (next == e.b) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before the push below, because growing the stack can invalidate
        // the references id and next.
        SyntaxNode c(tree_, tree_->children[e.a + next++]);
        if (c.is_token())
            out += c.text();
        else
            stack.push_back({c.id_, 0});
    }
    return out;
}

GreenBuilder::GreenBuilder(std::string_view source) : tree_(morla_utils::make_arc<detail::GreenTree>()) {
    // The source goes in first, so an offset within the source is the same offset in the tree's
    // text. Texts from elsewhere are appended behind it.
    tree_->text.assign(source);
    source_ = source;
    // About one token per byte and fewer nodes than tokens: sized up front,
    // the vectors are not copied over and over as a formula's tree grows.
    tree_->elements.reserve(source.size() + 16);
    tree_->children.reserve(source.size() + 16);
    pending_.reserve(64);
    open_.reserve(16);
}

// Elements are only ever appended, so the returned index stays valid as the element's id. The
// bound keeps it within 32 bits.
std::uint32_t GreenBuilder::add_element(const detail::Element& e) {
    if (tree_->elements.size() >= std::numeric_limits<std::uint32_t>::max())
        morla_utils::panic("TeX syntax tree too large");
    tree_->elements.push_back(e);
    return static_cast<std::uint32_t>(tree_->elements.size() - 1);
}

// Only notes where the node's children will begin in the pending list; the element itself is made
// by finish_node().
void GreenBuilder::start_node(TexSyntaxKind kind) { open_.push_back({checked(kind), pending_.size()}); }

void GreenBuilder::token(TexSyntaxKind kind, std::string_view text) {
    checked(kind);
    std::size_t offset;
    const char* begin = source_.data();
    // A slice of the source is stored as an offset without copying. std::less_equal is used
    // because it orders unrelated pointers, which the built-in operator does not guarantee. With
    // source "x", a separate "\fi" is appended and gets offset 1 and length 3.
    if (!text.empty() && std::less_equal<const char*>()(begin, text.data()) &&
        std::less_equal<const char*>()(text.data() + text.size(), begin + source_.size())) {
        offset = static_cast<std::size_t>(text.data() - begin);
    } else {
        offset = tree_->text.size();
        tree_->text.append(text);
    }
    if (tree_->text.size() > std::numeric_limits<std::uint32_t>::max())
        morla_utils::panic("TeX syntax tree too large");
    std::uint32_t id = add_element(
        {kind, false, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text.size())});
    pending_.push_back(id);
}

// Replaces the pending ids from the node's start onward by one id. With pending 5, 6, 7 and a
// start of 1, the children array gains 6 and 7 and pending becomes 5 and the new id.
void GreenBuilder::finish_node() {
    if (open_.empty()) morla_utils::panic("TeX syntax builder: no open node to finish");
    Open open = open_.back();
    open_.pop_back();
    const std::uint32_t* first = pending_.data() + open.first;
    const std::size_t count = pending_.size() - open.first;
    if (tree_->children.size() + count > std::numeric_limits<std::uint32_t>::max())
        morla_utils::panic("TeX syntax tree too large");
    auto at = static_cast<std::uint32_t>(tree_->children.size());
    // The pointer leads into the pending list, so the ids are copied out before that list is
    // shrunk.
    tree_->children.insert(tree_->children.end(), first, first + count);
    std::uint32_t id = add_element({open.kind, true, at, static_cast<std::uint32_t>(count)});
    pending_.resize(open.first);
    pending_.push_back(id);
}

// Opens a node that adopts pending elements already added since the checkpoint, which is how an
// infix command or a script can wrap what came before it.
void GreenBuilder::start_node_at(Checkpoint cp, TexSyntaxKind kind) {
    if (cp.pos > pending_.size()) morla_utils::panic("TeX syntax builder: checkpoint beyond the children");
    // An earlier position would take children that belong to an outer node. Equality is allowed
    // and wraps everything the open node holds so far.
    if (!open_.empty() && cp.pos < open_.back().first)
        morla_utils::panic("TeX syntax builder: checkpoint before the open node");
    open_.push_back({checked(kind), cp.pos});
}

SyntaxTree GreenBuilder::finish() {
    // The order of these tests matters: finished_ comes first because the tree has been moved away
    // after a successful call, and the size test guards the index.
    if (finished_ || !open_.empty() || pending_.size() != 1 || !tree_->elements[pending_[0]].is_node)
        morla_utils::panic("TeX syntax builder: the tree must be one finished root node");
    finished_ = true;
    tree_->root = pending_[0];
    return SyntaxTree(std::move(tree_));
}

std::optional<FormulaItem> FormulaItem::cast(SyntaxNode n) {
    return cast_as<FormulaItem>(n, TexSyntaxKind::FormulaItem);
}

bool FormulaItem::is_valid() const {
    std::size_t n = node.child_count();
    // With a single child, as for a lone "$", the opener would also be taken for the closer.
    if (n < 2) return false;
    SyntaxNode open = node.child(0), close = node.child(n - 1);
    TexSyntaxKind ok = checked(open.kind()), ck = checked(close.kind());
    if (ok == TexSyntaxKind::BeginMath && ck == TexSyntaxKind::EndMath)
        return (open.text() == "\\(" && close.text() == "\\)") ||
               (open.text() == "\\[" && close.text() == "\\]");
    if (ok == TexSyntaxKind::Dollar && ck == TexSyntaxKind::Dollar)
        return open.text() == close.text() && (open.text() == "$" || open.text() == "$$");
    return false;
}

// Judges by the opener alone, so an unclosed or wrongly closed formula still has an answer.
bool FormulaItem::is_inline() const {
    if (node.child_count() == 0) return false;
    SyntaxNode open = node.child(0);
    TexSyntaxKind k = checked(open.kind());
    return (k == TexSyntaxKind::BeginMath && open.text() == "\\(") ||
           (k == TexSyntaxKind::Dollar && open.text() == "$");
}

std::optional<CommandItem> CommandItem::cast(SyntaxNode n) {
    return cast_as<CommandItem>(n, TexSyntaxKind::CommandItem);
}

// `CommandSym` is only ever a token kind, `BeginClause` only a node kind.
std::optional<SyntaxNode> CommandItem::name_token() const {
    // Searched by kind, since an infix command has its left argument before the name.
    return node.first_child(TexSyntaxKind::CommandSym);
}

std::optional<EnvironmentItem> EnvironmentItem::cast(SyntaxNode n) {
    return cast_as<EnvironmentItem>(n, TexSyntaxKind::EnvironmentItem);
}

std::optional<SyntaxNode> EnvironmentItem::begin_clause() const {
    return node.first_child(TexSyntaxKind::BeginClause);
}

std::optional<SyntaxNode> EnvironmentItem::name_token() const {
    auto clause = begin_clause();
    if (!clause || clause->child_count() == 0) return std::nullopt;
    // The name counts only as the clause's first child; arguments such as a column specification
    // follow it.
    SyntaxNode first = clause->child(0);
    if (first.is_token() && checked(first.kind()) == TexSyntaxKind::ClauseName) return first;
    return std::nullopt;
}

std::string dump(SyntaxNode node) {
    std::string out;
    auto line = [&](SyntaxNode n, std::size_t depth) {
        out.append(2 * depth, ' ');
        out += kind_name(n.kind());
        if (n.is_token()) {
            out += " \"";
            out += n.text();
            out += '"';
        }
        out += '\n';
    };
    struct Frame {
        SyntaxNode n;
        std::size_t next;
    };
    std::vector<Frame> stack;
    line(node, 0);
    if (node.is_node()) stack.push_back({node, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.n.child_count()) {
            stack.pop_back();
            continue;
        }
        SyntaxNode c = f.n.child(f.next++);
        // The stack holds the ancestors of c, so its size is the depth: 1 for children of the
        // starting node.
        line(c, stack.size());
        if (c.is_node()) stack.push_back({c, 0});
    }
    return out;
}

}  // namespace kavrin_parser
