/*
 * Rewrites old math symbol names and removes some spaces next to bars by editing source text, not
 * the syntax tree. collect_renames walks a tree with a running byte offset and records edits, then
 * apply_edits splices them into the text which that tree describes. Names are looked up by binary
 * search in a fixed table, so the order of its entries matters. No new name in the table is also
 * an old one, so one lookup per name is enough.
 */
#include "dorvex_emit/math/renames.hpp"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "morla_syntax/kind.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::math {

namespace {

using morla_syntax::SyntaxKind;
using morla_syntax::SyntaxNode;
namespace node = morla_syntax::node;

// Sorted by old name, for the binary search below.
constexpr std::array<SymbolRename, 23> kRenames{{
    {"angle.l", "chevron.l"},
    {"angle.r", "chevron.r"},
    {"arrow.l.dash", "arrow.l.dashed"},
    {"arrow.r.dash", "arrow.r.dashed"},
    {"ast.circle", "ast.op.o"},
    {"bracket.l.double", "bracket.l.stroked"},
    {"bracket.r.double", "bracket.r.stroked"},
    {"circle.nested", "compose.o"},
    {"dash.circle", "dash.o"},
    {"diff", "partial"},
    {"dot.circle", "dot.o"},
    {"dot.circle.big", "dot.o.big"},
    {"minus.circle", "minus.o"},
    {"ohm.inv", "Omega.inv"},
    {"planck.reduce", "planck"},
    {"plus.circle", "plus.o"},
    {"plus.circle.big", "plus.o.big"},
    {"sect", "inter"},
    {"sect.big", "inter.big"},
    {"sect.double", "inter.double"},
    {"sect.sq", "inter.sq"},
    {"times.circle", "times.o"},
    {"times.circle.big", "times.o.big"},
}};

// The strict comparison rejects duplicates as well as misplaced entries. A prefix sorts before its
// longer forms, so "sect" comes before "sect.big".
constexpr bool sorted_by_old_name() {
    for (std::size_t i = 1; i < kRenames.size(); ++i)
        if (!(kRenames[i - 1].old_name < kRenames[i].old_name)) return false;
    return true;
}
// A misplaced entry stops the build here; at run time it could only show up as a lookup that
// silently misses.
static_assert(sorted_by_old_name());

bool is_bar(const SyntaxNode& n) {
    SyntaxKind k = node::node_kind(n);
    if (k != SyntaxKind::MathText && k != SyntaxKind::MathShorthand) return false;
    std::string_view t = node::node_text(n).view();
    return t == "|" || t == "||";
}

// The first character of the node's text, without building the whole text.
std::optional<char32_t> first_char(const SyntaxNode& n) {
    const SyntaxNode* cur = &n;
    while (node::node_repr(*cur) == morla_syntax::NodeRepr::Inner) {
        auto children = node::node_children(*cur);
        // Empty children hold no character, so the descent takes the first child that has any
        // length. A node with only empty children has no first character.
        auto it = std::find_if(children.begin(), children.end(),
                               [](const SyntaxNode& c) { return node::node_len(c) > 0; });
        if (it == children.end()) return std::nullopt;
        cur = &*it;
    }
    std::string_view t = node::node_text(*cur).view();
    if (t.empty()) return std::nullopt;
    std::size_t len = 0;
    return morla_utils::utf8::decode(t, 0, len);
}

bool starts_with_letter_or_digit(const SyntaxNode& n) {
    if (is_bar(n)) return false;
    auto c = first_char(n);
    return c && is_letter_or_digit(*c);
}

}  // namespace

// ASCII is settled without asking ICU. Beyond it, any character with the Alphabetic property or a
// number category counts, so '²' passes although it is not a decimal digit.
bool is_letter_or_digit(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    auto u = static_cast<UChar32>(c);
    return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0;
}

std::span<const SymbolRename> symbol_renames() noexcept { return kRenames; }

// Only whole names match: "sect" gives "inter", but "sect.foo" gives nothing. The result points at
// a string literal of the table, so it stays valid after the call.
std::optional<std::string_view> renamed_symbol(std::string_view name) noexcept {
    auto it = std::lower_bound(kRenames.begin(), kRenames.end(), name,
                               [](const SymbolRename& r, std::string_view n) { return r.old_name < n; });
    // The search stops at the first entry not less than the name, which can be the end or a
    // different name.
    if (it == kRenames.end() || it->old_name != name) return std::nullopt;
    return it->new_name;
}

// The offset must be the byte position of this node in the text later given to apply_edits.
void collect_renames(const SyntaxNode& n, std::uint64_t offset, std::vector<TextEdit>& edits) {
    SyntaxKind kind = node::node_kind(n);
    if (kind == SyntaxKind::MathIdent) {
        std::string_view text = node::node_text(n).view();
        if (auto renamed = renamed_symbol(text)) {
            edits.push_back({offset, offset + text.size(), *renamed});
            return;
        }
    } else if (kind == SyntaxKind::MathFieldAccess) {
        // The whole dotted path is tried before its parts, and a hit returns without descending,
        // so no edit for an inner part can overlap this one. On a miss the walk goes on into the
        // children, where a shorter name can still match.
        auto text = node::node_full_text(n);
        if (auto renamed = renamed_symbol(text.view())) {
            edits.push_back({offset, offset + text.size(), *renamed});
            return;
        }
    }
    if (node::node_repr(n) != morla_syntax::NodeRepr::Inner) return;
    auto children = node::node_children(n);
    std::uint64_t at = offset;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SyntaxNode& child = children[i];
        std::uint64_t len = node::node_len(child);
        if (node::node_kind(child) == SyntaxKind::Space) {
            // Spaces between a bar and a letter or digit go: `| x |` reads `|x|`.
            if (i > 0 && i + 1 < children.size()) {
                // In `| x |` the spaces sit at bytes 1 and 3, which gives the deletions [1,2) and
                // [3,4). A space that is the first or last child has no neighbour on one side and
                // stays.
                const SyntaxNode& before = children[i - 1];
                const SyntaxNode& after = children[i + 1];
                if ((is_bar(before) && starts_with_letter_or_digit(after)) ||
                    (is_bar(after) && starts_with_letter_or_digit(before)))
                    edits.push_back({at, at + len, {}});
            }
        } else {
            collect_renames(child, at, edits);
        }
        // Removed spaces are counted too, because offsets refer to the unedited text.
        at += len;
    }
}

// Sorts the caller's edits in place, then copies the text once from left to right. The edits must
// lie within the text and must not overlap. With {0, 4, "partial"}, "diff x" becomes "partial x".
std::string apply_edits(std::string_view text, std::vector<TextEdit>& edits) {
    if (edits.empty()) return std::string(text);
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TextEdit& a, const TextEdit& b) { return a.start < b.start; });
    std::string out;
    out.reserve(text.size());
    std::uint64_t from = 0;
    for (const TextEdit& e : edits) {
        out.append(text.substr(from, e.start - from));
        out.append(e.replacement);
        from = e.end;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace dorvex_emit::math
