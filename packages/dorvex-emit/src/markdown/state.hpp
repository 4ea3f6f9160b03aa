#pragma once
// The Markdown emitter's working state and the walkers that share it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/markdown/html/tokenize.hpp"
#include "dorvex_emit/markdown/image.hpp"
#include "dorvex_emit/mrl/fragment.hpp"
#include "markdown/tree.hpp"

namespace dorvex_emit::markdown {

struct MarkdownState {
    const MdTree* tree = nullptr;
    std::string plain;
    std::string pending;
    image::ImageRegistry images;
    std::vector<dorvex_core::Warning> warnings;
    // Footnotes: unreferenced definitions in order, the note indices being
    // written, referenced definitions by name, the number of the first.
    std::vector<std::uint32_t> orphan_notes;
    std::vector<std::uint64_t> open_notes;
    std::unordered_map<std::string_view, std::uint32_t> notes;
    std::unordered_set<std::uint64_t> written_notes;
    std::uint64_t note_offset = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> heading_levels;
    std::uint32_t label_scope = 0;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
    std::uint64_t html_table_depth = 0;
    std::uint64_t html_rows = 0;
    std::uint64_t html_cells = 0;
    bool line_start = false;
    const MarkdownSource* source = nullptr;
    // Block containers around the current block.
    std::uint64_t depth = 0;
    // Containers, spans and footnote bodies around the current content,
    // bounded by kMaxNesting.
    std::uint32_t nesting = 0;
    std::uint64_t formula_fallbacks = 0;
    std::uint64_t formula_count = 0;
    const Attachments* attachments = nullptr;
    bool math_as_source = false;
    bool pdf_ua = false;

    const MdNode& node(std::uint32_t i) const { return tree->nodes[i]; }
    std::string_view literal(const MdNode& n) const { return tree->literal(n); }
    std::string_view url(const MdNode& n) const { return tree->url(n); }
    // Whether a container of that cost would pass the bound.
    bool too_deep(std::uint32_t cost = 1) const { return nesting + cost > kMaxNesting; }
};

// Raises a counter for the duration of a scope.
template <class T>
struct Raise {
    T& value;
    T by;
    explicit Raise(T& v, T amount = 1) : value(v), by(amount) { value += by; }
    ~Raise() { value -= by; }
    Raise(const Raise&) = delete;
    Raise& operator=(const Raise&) = delete;
};

// One element of an inline sequence: a Markdown node, or an HTML token.
struct InlineItem {
    std::uint32_t node = kNoNode;
    std::uint32_t token = 0;  // in the sequence's tokens
    bool is_node() const { return node != kNoNode; }
};

// Markdown nodes and the tokens of the inline HTML between them.
struct InlineSequence {
    std::vector<InlineItem> items;
    html::HtmlTokens html;

    const html::HtmlToken& token(std::size_t i) const { return html.tokens[items[i].token]; }
};

// Blocks (blocks.cpp).
void md_blocks(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, bool inline_mode);
void md_block_children(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, bool inline_mode);
// The node's blocks one container deeper, or its text when nested too deep.
void write_nested_blocks(MarkdownState& state, std::uint32_t node, mrl::Fragment& out, bool inline_mode,
                         std::uint32_t cost = 1);
// The base direction of a text: true for right-to-left.
bool is_rtl(std::string_view text);
// The same for a node's text, read only up to its first strong character.
bool is_rtl_node(const MarkdownState& state, std::uint32_t node);
// "#text(dir: rtl)[" content "]"; in place: open_rtl, then mrl::close_bracket.
void write_rtl(mrl::Fragment& out, mrl::Fragment&& content);
std::size_t open_rtl(mrl::Fragment& out);

// Lists and tables (lists.cpp, tables.cpp).
void md_list(MarkdownState& state, std::uint32_t list, mrl::Fragment& out);
void md_table(MarkdownState& state, std::uint32_t table, mrl::Fragment& out, std::uint32_t lead);

// Inlines (inlines.cpp).
void md_inlines(MarkdownState& state, std::uint32_t node, mrl::Fragment& out);
void md_inline_children(MarkdownState& state, std::uint32_t node, mrl::Fragment& out);
void md_math(MarkdownState& state, std::string_view literal, bool display, mrl::Fragment& out);
InlineSequence inline_sequence(const MarkdownState& state, std::uint32_t node);
// The tokens of an HTML literal as items.
InlineSequence html_items(std::string_view html);
// Content too deep to nest: its text as one literal.
void write_flat(MarkdownState& state, std::uint32_t node, mrl::Fragment& out);
// The target of a link or an HTML anchor (`mrl::link_target`); none, with
// the link_too_long warning, for an address longer than the typesetter
// takes for a link, whose text is then written alone.
std::optional<std::string_view> md_link_target(MarkdownState& state, std::string_view url);

// Footnotes (footnotes.cpp).
void collect_footnotes(MarkdownState& state, std::uint32_t root);
void md_footnote_reference(MarkdownState& state, std::uint32_t node, mrl::Fragment& out);
void md_footnotes(MarkdownState& state, mrl::Fragment& out);
void write_numbered_label(std::string& out, std::string_view prefix, std::uint32_t scope, std::uint64_t n);

// Images (md_image.cpp).
void md_image(MarkdownState& state, std::string_view address, std::string_view alt, mrl::Fragment& out);

// Inline HTML (html/parts.cpp).
void md_html_walk(MarkdownState& state, const InlineSequence& seq, mrl::Fragment& out, bool block_mode);

}  // namespace dorvex_emit::markdown
