// Markdown footnotes: the first reference written carries the note's body
// and a label, later ones point at the label; definitions nothing refers to
// are listed at the end under the theme's "Notes" title.
#include <algorithm>
#include <string>

#include "dorvex_emit/mrl/write.hpp"
#include "markdown/state.hpp"

namespace dorvex_emit::markdown {

void write_numbered_label(std::string& out, std::string_view prefix, std::uint32_t scope, std::uint64_t n) {
    out += '<';
    out += prefix;
    out += '-';
    if (scope != 0) {
        out += std::to_string(scope);
        out += '-';
    }
    out += std::to_string(n);
    out += '>';
}

void collect_footnotes(MarkdownState& state, std::uint32_t root) {
    // The parse listed the definitions in document order.
    (void)root;
    for (std::uint32_t d : state.tree->definitions) {
        const MdNode& m = state.node(d);
        if (m.number > 0)
            state.notes[state.literal(m)] = d;
        else
            state.orphan_notes.push_back(d);
    }
}

void md_footnote_reference(MarkdownState& state, std::uint32_t node, mrl::Fragment& out) {
    const MdNode& ref = state.node(node);
    const std::uint64_t index = ref.index;
    const std::uint64_t n = state.note_offset + index;
    const auto def = state.notes.find(state.literal(ref));
    const bool open =
        std::find(state.open_notes.begin(), state.open_notes.end(), index) != state.open_notes.end();
    if (def == state.notes.end() || open || state.written_notes.contains(index)) {
        out.text += "#footnote(";
        write_numbered_label(out.text, "dvx-fn", state.label_scope, n);
        out.text += ')';
        state.plain += std::to_string(n);
        return;
    }
    // The first reference written holds the body (an earlier one may have
    // been read only as text, as in an image's description).
    state.written_notes.insert(index);
    state.open_notes.push_back(index);
    std::string saved_plain = std::move(state.plain);
    std::string saved_pending = std::move(state.pending);
    state.plain.clear();
    state.pending.clear();
    const std::uint32_t body = def->second;
    mrl::write_footnote_call(out,
                             [&](mrl::Fragment& inner) { write_nested_blocks(state, body, inner, false); });
    write_numbered_label(out.text, "dvx-fn", state.label_scope, n);
    mrl::end_plain_line(state.plain, state.pending);
    std::string note_text = std::move(state.plain);
    state.plain = std::move(saved_plain);
    state.pending = std::move(saved_pending);
    state.open_notes.pop_back();
    const std::string number = std::to_string(n);
    state.plain += number;
    state.pending += number;
    state.pending += note_text;
}

void md_footnotes(MarkdownState& state, mrl::Fragment& out) {
    std::vector<std::uint32_t> orphans = std::move(state.orphan_notes);
    state.orphan_notes.clear();
    if (orphans.empty()) return;
    mrl::end_block(out);
    out.text += "#dvx-notes(";
    bool first = true;
    for (std::uint32_t o : orphans) {
        if (!first) out.text += ", ";
        first = false;
        const MdNode& def = state.node(o);
        out.text += "dvx-note(";
        mrl::append_str_literal(out.text, state.literal(def));
        out.text += ", ";
        state.plain += state.literal(def);
        state.plain += ' ';
        mrl::Fragment body;
        write_nested_blocks(state, o, body, false);
        mrl::append_bracketed(out, std::move(body));
        mrl::end_plain_line(state.plain, state.pending);
        out.text += ')';
    }
    out.text += ')';
}

}  // namespace dorvex_emit::markdown
