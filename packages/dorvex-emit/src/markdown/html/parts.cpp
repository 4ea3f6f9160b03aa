// The inline HTML walker: a sequence of Markdown nodes and HTML tokens, with
// the HTML it understands mapped onto Morla (formatting, links, images,
// code, tables flattened into lines) and the rest dropped, content kept.
#include "markdown/html/parts.hpp"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "dorvex_emit/mrl/write.hpp"
#include "markdown/state.hpp"

namespace dorvex_emit::markdown {

namespace {

using html::HtmlToken;

// Tags that start and end a paragraph when block_mode is on. Outside block mode the list isn't
// consulted.
constexpr std::array<std::string_view, 30> kBlockTags = {
    "address", "article", "aside",   "blockquote", "caption", "center", "dd",   "details",
    "div",     "dl",      "dt",      "figcaption", "figure",  "footer", "h1",   "h2",
    "h3",      "h4",      "h5",      "h6",         "header",  "li",     "main", "nav",
    "ol",      "p",       "section", "summary",    "table",   "ul"};

// An exact comparison is enough here: the tokenizer has already put tag names in lower case.
bool is_block_tag(std::string_view name) {
    for (std::string_view t : kBlockTags)
        if (t == name) return true;
    return false;
}

// The Morla function that html_wrap_tag writes after '#'. A tag without one is not an error:
// walk_range drops the tag and goes on with its contents.
std::optional<std::string_view> format_function(std::string_view name) {
    if (name == "b" || name == "strong" || name == "summary") return "strong";
    if (name == "i" || name == "em") return "emph";
    if (name == "s" || name == "strike" || name == "del") return "strike";
    if (name == "u" || name == "ins") return "underline";
    if (name == "sub") return "sub";
    if (name == "sup") return "super";
    if (name == "mark") return "highlight";
    if (name == "kbd") return "dvx-kbd";
    return std::nullopt;
}

// The first of several attributes with the same name wins, as in browsers. A tag without the
// attribute gives nullopt, so callers can tell a missing href from an empty one.
std::optional<std::string_view> attribute(const HtmlToken& t, std::string_view name) {
    for (const auto& a : t.attributes())
        if (a.name == name) return a.value;
    return std::nullopt;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Ends the block in the Morla output and the line in the plain text together, so the two stay in
// step. Setting line_start makes the next text lose its leading blanks.
void paragraph_break(MarkdownState& state, mrl::Fragment& out) {
    mrl::end_block(out);
    mrl::end_plain_line(state.plain, state.pending);
    state.line_start = true;
}

// Unlike paragraph_break, this stays inside the current Morla block; only the plain text ends its
// line.
void html_line_break(MarkdownState& state, mrl::Fragment& out) {
    out.text += "#linebreak()";
    mrl::end_plain_line(state.plain, state.pending);
    state.line_start = true;
}

// The dot between flattened table cells goes to the Morla output only. The plain text gets a
// single space, so the cells' words stay apart there without the dot.
void write_separator(MarkdownState& state, mrl::Fragment& out) {
    out.text += "#dvx-deco[";
    mrl::write_text(out, " \xC2\xB7 ");
    out.text += ']';
    state.plain += ' ';
}

// A sequence with the end tag that closes each start tag, found once (a
// search from every start tag would rescan the rest for each).
struct Walk {
    // Both references borrow the caller's sequence, which must outlive the Walk.
    const InlineSequence& seq;
    const std::vector<InlineItem>& items;
    std::vector<std::size_t> closers;  // items.size() for none

    // Keeps one stack of open start tags per name, so an end tag closes the innermost one of its
    // name: for "<b><b></b></b>", items 0 to 3, closers[1] is 2 and closers[0] is 3. Names don't
    // affect each other, so pairs may cross, as in "<b><i></b></i>"; users of closers therefore
    // cut them to their own range. The closers initialiser reads items, which has to stay declared
    // before it.
    explicit Walk(const InlineSequence& s) : seq(s), items(s.items), closers(items.size(), items.size()) {
        std::unordered_map<std::string_view, std::vector<std::size_t>> open;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].is_node()) continue;
            const HtmlToken& t = seq.token(i);
            if (t.kind == HtmlToken::StartTag && !t.self_closing) {
                open[t.name()].push_back(i);
            } else if (t.kind == HtmlToken::EndTag) {
                auto it = open.find(t.name());
                // An end tag with no open partner closes nothing; walk_range meets it later as a
                // stray.
                if (it != open.end() && !it->second.empty()) {
                    closers[it->second.back()] = i;
                    it->second.pop_back();
                }
            }
        }
    }
};

// Declared ahead because walk_range and html_wrap_tag call each other.
void walk_range(MarkdownState& state, const Walk& walk, std::size_t from, std::size_t to, mrl::Fragment& out,
                bool block_mode);
std::size_t html_wrap_tag(MarkdownState& state, std::string_view function, const Walk& walk,
                          std::size_t start, std::size_t to, mrl::Fragment& out, bool block_mode);

// The text of items: text tokens and the node texts of Markdown nodes.
std::string items_text(const MarkdownState& state, const InlineSequence& seq, std::size_t from,
                       std::size_t to) {
    // Tags add nothing, so "a<b>b</b>" yields "ab".
    std::string s;
    for (std::size_t i = from; i < to; ++i) {
        if (seq.items[i].is_node())
            append_node_text(*state.tree, seq.items[i].node, s);
        else if (seq.token(i).kind == HtmlToken::Text)
            s += seq.token(i).text();
    }
    return s;
}

// The flat text of items that nest too deep.
void write_items_flat(MarkdownState& state, const InlineSequence& seq, std::size_t from, std::size_t to,
                      mrl::Fragment& out) {
    // Keeps the words when the nesting limit is reached: formatting and links inside are lost, and
    // there is no further descent into the items.
    const std::string s = items_text(state, seq, from, to);
    mrl::write_text(out, s);
    state.plain += s;
}

// Collapses each run of blanks to one space. At the start of a line that space goes too: "\n  a
// b" becomes " a b", then "a b".
void write_text_token(MarkdownState& state, std::string_view text, mrl::Fragment& out) {
    std::string s;
    s.reserve(text.size());
    bool only_ws = true;
    for (std::size_t i = 0; i < text.size();) {
        if (is_ws(text[i])) {
            while (i < text.size() && is_ws(text[i])) ++i;
            s += ' ';
        } else {
            only_ws = false;
            s += text[i++];
        }
    }
    // Blanks alone, such as the indent between two table rows, write nothing and leave line_start
    // as it was.
    if (only_ws) return;
    if (state.line_start && !s.empty() && s[0] == ' ') s.erase(0, 1);
    mrl::write_text(out, s);
    state.plain += s;
    state.line_start = false;
}

// Walks the items from `from` up to, but not including, `to`. Links, code and formatting consume
// their whole element and jump past its end tag; table parts and block tags advance by one item,
// so their contents and end tags come up in this same loop.
void walk_range(MarkdownState& state, const Walk& walk, std::size_t from, std::size_t to, mrl::Fragment& out,
                bool block_mode) {
    const std::vector<InlineItem>& items = walk.items;
    std::size_t i = from;
    while (i < to) {
        const InlineItem& item = items[i];
        if (item.is_node()) {
            const MdNode& n = state.node(item.node);
            // line_start stays set after the dropped break, so the text that follows it is trimmed
            // as well.
            if (state.line_start && n.kind == MdKind::SoftBreak) {
                ++i;
                continue;
            }
            if (state.line_start && n.kind == MdKind::Text) {
                // Markdown text right after a <br> (or a flattened table
                // row) starts a line: its leading blanks (and a soft break
                // before it) would show as an indent, as in no browser.
                std::string_view s = state.literal(n);
                std::size_t k = 0;
                while (k < s.size() && is_ws(s[k])) ++k;
                if (k > 0) {
                    s.remove_prefix(k);
                    // A text of blanks alone writes nothing and keeps line_start set for the next
                    // item.
                    if (!s.empty()) {
                        mrl::write_text(out, s);
                        state.plain += s;
                        state.line_start = false;
                    }
                    ++i;
                    continue;
                }
            }
            md_inlines(state, item.node, out);
            state.line_start = false;
            ++i;
            continue;
        }
        const HtmlToken& t = walk.seq.token(i);
        switch (t.kind) {
            // Comments, doctypes and "<?…>" leave no trace in the output.
            case HtmlToken::Other:
                ++i;
                continue;
            case HtmlToken::Text:
                write_text_token(state, t.text(), out);
                ++i;
                continue;
            case HtmlToken::EndTag:
                if (t.name() == "tr") {
                    // Only the plain line ends here. The Morla break is written by the next
                    // "<tr>", so the last row has none after it.
                    mrl::end_plain_line(state.plain, state.pending);
                } else if (t.name() == "br") {
                    // Browsers read a stray "</br>" as a line break, and
                    // documents written for them rely on it.
                    html_line_break(state, out);
                } else if (t.name() == "table") {
                    // A stray "</table>" must not take the depth below zero.
                    if (state.html_table_depth > 0) --state.html_table_depth;
                    paragraph_break(state, out);
                } else if (block_mode && is_block_tag(t.name())) {
                    paragraph_break(state, out);
                }
                ++i;
                continue;
            case HtmlToken::StartTag:
                break;
        }
        const std::string_view name = t.name();
        // The end of an element's contents, cut to this range. In "<b><a href=…>x</b></a>" the
        // walk inside <b> stops at "</b>", so the link ends there too and the later "</a>" is a
        // stray that writes nothing.
        auto closing_end = [&](std::size_t at) { return std::min(walk.closers[at], to); };
        if (name == "a") {
            const std::optional<std::string_view> href = attribute(t, "href");
            const auto target = href ? md_link_target(state, *href) : std::nullopt;
            const std::size_t end = closing_end(i);
            if (target && !state.too_deep(kLinkNesting)) {
                Raise<std::uint32_t> deeper(state.nesting, kLinkNesting);
                const mrl::Fragment dest = mrl::literal_fragment(*target);
                mrl::write_link_call(out, dest, [&](mrl::Fragment& inner) {
                    walk_range(state, walk, i + 1, end, inner, block_mode);
                });
            } else if (target) {
                // Too deep for another link: the text stays, the link is dropped.
                write_items_flat(state, walk.seq, i + 1, end, out);
            } else {
                walk_range(state, walk, i + 1, end, out, block_mode);
            }
            // Steps over the end tag only if it lies in this range; otherwise the range is used
            // up.
            i = end < to ? end + 1 : to;
            continue;
        }
        if (name == "br") {
            html_line_break(state, out);
            ++i;
            continue;
        }
        if (name == "hr") {
            paragraph_break(state, out);
            out.text += "#line(length: 100%)";
            paragraph_break(state, out);
            ++i;
            continue;
        }
        if (name == "img") {
            // An image without src writes nothing; a missing alt counts as an empty description.
            if (const std::optional<std::string_view> src = attribute(t, "src")) {
                md_image(state, *src, attribute(t, "alt").value_or(std::string_view()), out);
            }
            ++i;
            continue;
        }
        if (name == "code" || name == "pre") {
            const std::size_t end = closing_end(i);
            // The contents are read as text and then skipped, so tags inside code apply no
            // formatting.
            std::string text = items_text(state, walk.seq, i + 1, end);
            if (name == "code") {
                mrl::write_raw(out, text, std::nullopt, false);
                state.plain += text;
                state.line_start = false;
            } else {
                std::optional<std::string> lang;
                if (const auto cls = attribute(t, "class")) lang = class_language(*cls);
                // The class of the <pre> itself comes first, then that of the first start tag
                // inside that names a language, as in "<pre><code class="language-rust">".
                for (std::size_t k = i + 1; k < end && !lang; ++k) {
                    if (items[k].is_node() || walk.seq.token(k).kind != HtmlToken::StartTag) continue;
                    if (const auto cls = attribute(walk.seq.token(k), "class")) lang = class_language(*cls);
                }
                // Drops one newline after "<pre>", as browsers do, and all trailing blanks: "\n
                // x\n\n" becomes "  x". The indent of the first line is kept.
                if (text.starts_with('\n')) text.erase(0, 1);
                while (!text.empty() && is_ws(text.back())) text.pop_back();
                paragraph_break(state, out);
                mrl::write_raw(out, text, lang ? std::optional<std::string_view>(*lang) : std::nullopt, true);
                state.plain += text;
                paragraph_break(state, out);
            }
            i = end < to ? end + 1 : to;
            continue;
        }
        if (name == "style" || name == "script") {
            // The contents are skipped along with the tags, since the tokenizer delivers them as
            // ordinary text that would otherwise be printed. Without an end tag, the rest of the
            // range goes.
            const std::size_t end = closing_end(i);
            i = end < to ? end + 1 : to;
            continue;
        }
        if (name == "table") {
            // Warns for an outermost table only; a table nested in it adds no second warning.
            if (state.html_table_depth == 0) state.warnings.push_back(dorvex_core::Warning::HtmlSimplified{});
            ++state.html_table_depth;
            state.html_rows = 0;
            paragraph_break(state, out);
            ++i;
            continue;
        }
        if (name == "tr") {
            // The break comes before every row but the first, so three rows get two breaks.
            if (state.html_rows != 0) html_line_break(state, out);
            ++state.html_rows;
            state.html_cells = 0;
            ++i;
            continue;
        }
        if (name == "td" || name == "th") {
            // Likewise before every cell but the first: cells a, b and c read "a · b · c", and "a
            // b c" in the plain text.
            if (state.html_cells != 0) write_separator(state, out);
            ++state.html_cells;
            // The cell's own leading blanks would otherwise add to those of the separator.
            state.line_start = true;
            if (name == "th") {
                i = html_wrap_tag(state, "strong", walk, i, to, out, block_mode);
            } else {
                ++i;
            }
            continue;
        }
        // Must come before the formatting below: Walk records no closer for a self-closing tag, so
        // "<b/>" would make everything up to `to` bold.
        if (t.self_closing) {
            ++i;
            continue;
        }
        if (const auto fn = format_function(name)) {
            // A summary gets its own paragraph even outside block mode, with a break on each side
            // of the bold text.
            if (name == "summary") paragraph_break(state, out);
            i = html_wrap_tag(state, *fn, walk, i, to, out, block_mode);
            if (name == "summary") paragraph_break(state, out);
            continue;
        }
        if (block_mode && is_block_tag(name)) paragraph_break(state, out);
        ++i;
    }
}

// "#function[" the items up to the start tag's end tag "]"; the index after
// the end tag (or `to` when it is unclosed within the range).
std::size_t html_wrap_tag(MarkdownState& state, std::string_view function, const Walk& walk,
                          std::size_t start, std::size_t to, mrl::Fragment& out, bool block_mode) {
    // A tag left open runs to the end of the range.
    const std::size_t end = std::min(walk.closers[start], to);
    // Sub- and superscripts use up kScriptNesting of the nesting allowance, other functions 1. The
    // same cost is tested first and then added for the time of the inner walk.
    const std::uint32_t cost = function == "super" || function == "sub" ? kScriptNesting : 1;
    if (state.too_deep(cost)) {
        write_items_flat(state, walk.seq, start + 1, end, out);
    } else {
        Raise<std::uint32_t> deeper(state.nesting, cost);
        // The contents are built in a fragment of their own and bracketed once complete, while
        // their plain text goes straight to the state, already in order.
        mrl::Fragment inner;
        walk_range(state, walk, start + 1, end, inner, block_mode);
        out.text += '#';
        out.text += function;
        mrl::append_bracketed(out, std::move(inner));
    }
    return end < to ? end + 1 : to;
}

}  // namespace

// Looks at the blank-separated pieces in turn. A bare prefix names no language and the search goes
// on: "hl language- lang-rust" gives "rust".
std::optional<std::string> class_language(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && is_ws(value[i])) ++i;
        std::size_t j = i;
        while (j < value.size() && !is_ws(value[j])) ++j;
        const std::string_view piece = value.substr(i, j - i);
        std::string_view rest;
        if (piece.starts_with("language-"))
            rest = piece.substr(9);
        else if (piece.starts_with("lang-"))
            rest = piece.substr(5);
        if (!rest.empty()) return std::string(rest);
        i = j;
    }
    return std::nullopt;
}

// Pairs the tags once for the whole sequence; nested ranges share the result because their indices
// count from its start. line_start and the table counters live in the state and are not reset
// here, so they carry over from what was written before.
void md_html_walk(MarkdownState& state, const InlineSequence& seq, mrl::Fragment& out, bool block_mode) {
    const Walk walk(seq);
    walk_range(state, walk, 0, seq.items.size(), out, block_mode);
}

}  // namespace dorvex_emit::markdown
