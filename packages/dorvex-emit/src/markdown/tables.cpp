// Markdown tables: one `dvx-table` call with the column count, alignments
// (numeric columns lean right), an optional lead heading, the header and
// body rows, width hints and the nesting flags.
#include <algorithm>
#include <string>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/width_hints.hpp"
#include "dorvex_text/table.hpp"
#include "dorvex_text/table/numeric.hpp"
#include "markdown/state.hpp"

namespace dorvex_emit::markdown {

namespace {

namespace ut = dorvex_core::unicode_text;

// The line of the source from a 1-based line and column.
std::string_view source_line(const MdTree& tree, std::uint64_t line, std::uint64_t column) {
    // Rows keep 1-based lines, so 0 means no position. A line past the table, or an empty
    // `line_starts`, also gives an empty view, which extra_cells turns into no extra cells.
    if (line == 0 || line > tree.line_starts.size()) return {};
    const std::size_t at = tree.line_starts[line - 1];
    std::size_t end = line < tree.line_starts.size() ? tree.line_starts[line] - 1 : tree.text.size();
    std::string_view l = std::string_view(tree.text).substr(at, end - at);
    if (l.ends_with('\r')) l.remove_suffix(1);
    // Column 3 skips two bytes, and column 0 counts as column 1. A column past the end of the line
    // gives an empty view.
    const std::size_t skip = column > 0 ? static_cast<std::size_t>(column - 1) : 0;
    return skip < l.size() ? l.substr(skip) : std::string_view();
}

// The cells of a row's source line beyond the first `columns`, not blank.
std::vector<std::string> extra_cells(std::string_view line, std::size_t columns) {
    line = ut::trim(line);
    // A leading pipe opens the first cell. Left in place, it would count as the end of an empty
    // cell and shift every later index by one.
    if (line.starts_with('|')) line.remove_prefix(1);
    // Most rows have no more cells than the table: nothing to gather.
    std::size_t pieces_at_most = 0, after_pipe = 0;
    // This pass only counts, and it counts blank cells too, so the number is an upper bound. After
    // the leading pipe goes, "a | b |" has two pipes and nothing after the last, so with two
    // columns the function returns before it allocates anything.
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash takes the next character with it, so an escaped pipe stays inside its cell.
        // The splitting loop below must skip in the same way, or the two passes would disagree on
        // the number of cells.
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '|') {
            ++pieces_at_most;
            after_pipe = i + 1;
        }
    }
    if (after_pipe < line.size()) ++pieces_at_most;
    if (pieces_at_most <= columns) return {};
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    bool last_closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        if (line[i] == '|') {
            pieces.push_back(ut::trim(line.substr(start, i - start)));
            start = i + 1;
            last_closed = start == line.size();
        }
    }
    if (!last_closed && start <= line.size()) {
        const std::string_view rest = ut::trim(line.substr(start));
        if (!rest.empty()) pieces.push_back(rest);
    }
    std::vector<std::string> extra;
    // Blank pieces were kept in `pieces` so that the index still stands for the column. With one
    // column, "a | | c" splits into "a", "" and "c", and only "c" is returned.
    for (std::size_t i = columns; i < pieces.size(); ++i)
        if (!pieces[i].empty()) extra.emplace_back(pieces[i]);
    return extra;
}

// Searches the whole subtree with its own stack, so deep nesting costs no call depth. The order of
// the visit doesn't matter for a yes or no answer.
bool has_footnote_reference(const MarkdownState& state, std::uint32_t node) {
    std::vector<std::uint32_t> stack{node};
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        if (state.node(n).kind == MdKind::FootnoteReference) return true;
        for (std::uint32_t c = state.node(n).first_child; c != kNoNode; c = state.node(c).next)
            stack.push_back(c);
    }
    return false;
}

// The cell's texts in document order, bold inside strong or in the header.
void cell_hints(const MarkdownState& state, std::uint32_t cell, HintLists& hints, std::size_t column,
                bool header) {
    // Pre-order by the links, counting the strong spans around the node.
    std::uint32_t strong = 0;
    std::uint32_t n = cell;
    while (true) {
        const MdNode& m = state.node(n);
        // Code and math are measured as monospaced even inside strong text or a header; only plain
        // text takes the bold look.
        if (m.kind == MdKind::Text)
            collect_width_hints(hints, column, state.literal(m),
                                header || strong > 0 ? CellLook::Bold : CellLook::Plain);
        else if (m.kind == MdKind::Code || m.kind == MdKind::Math)
            collect_width_hints(hints, column, state.literal(m), CellLook::Mono);
        if (m.first_child != kNoNode) {
            // Counted only on the way down into children, and uncounted when the climb below comes
            // back to the same node. A strong node without children is therefore never counted,
            // and the counter stays balanced.
            if (m.kind == MdKind::Strong) ++strong;
            n = m.first_child;
            continue;
        }
        // Climbs until a node has a next sibling. The test against `cell` comes first so that the
        // walk ends at the cell and never follows its `next` into the neighbouring cell.
        while (n != cell && state.node(n).next == kNoNode) {
            n = state.node(n).parent;
            if (state.node(n).kind == MdKind::Strong) --strong;
        }
        if (n == cell) break;
        n = state.node(n).next;
    }
}

// One extra cell: its text parsed alone, the inline content of its blocks.
void write_extra_cell(MarkdownState& state, std::string_view text, mrl::Fragment& out) {
    const MdTree sub = parse_markdown(text, {.front_matter = false});
    const MdTree* saved = state.tree;
    // Node indices and literals are resolved through `state.tree`, so it has to point at the small
    // tree while that tree's nodes are written. The old pointer must be back before `sub` goes out
    // of scope.
    state.tree = &sub;
    bool first = true;
    // Node 0 is the document, so this visits the blocks of the cell. A space separates them in
    // both the output and the plain text.
    for (std::uint32_t b = sub[0].first_child; b != kNoNode; b = sub[b].next) {
        if (!first) {
            out.text += ' ';
            state.plain += ' ';
        }
        first = false;
        md_inline_children(state, b, out);
    }
    state.tree = saved;
}

// Appends the row's array of cells to `out`.
void md_table_row(MarkdownState& state, std::uint32_t row, std::size_t columns, HintLists& hints, bool header,
                  mrl::Fragment& out) {
    // Only body rows gather extra cells. The strings are copies, so they stay valid while
    // write_extra_cell swaps the tree.
    std::vector<std::string> extra;
    if (!header)
        extra = extra_cells(source_line(*state.tree, state.node(row).number, state.node(row).index), columns);
    mrl::begin_array(out);
    std::size_t col = 0;
    // Cells past the column count are not taken from the tree; their text comes from the source
    // line through `extra`.
    for (std::uint32_t c = state.node(row).first_child; c != kNoNode && col < columns;
         c = state.node(c).next, ++col) {
        cell_hints(state, c, hints, col, header);
        // Each cell's content goes straight into the row.
        const std::size_t content = mrl::open_bracket(out);
        if (is_rtl_node(state, c)) {
            // The inner bracket opened here has to be closed before the outer one at `content`.
            const std::size_t inner = open_rtl(out);
            md_inline_children(state, c, out);
            mrl::close_bracket(out, inner);
        } else {
            md_inline_children(state, c, out);
        }
        if (col + 1 == columns && !header) {
            for (const std::string& x : extra) {
                collect_width_hints(hints, col, x, CellLook::Plain);
                out.text += "#dvx-deco[";
                mrl::write_text(out, " \xC2\xB7 ");
                out.text += ']';
                state.plain += ' ';
                write_extra_cell(state, x, out);
            }
        }
        mrl::close_bracket(out, content);
        mrl::end_element(out);
        state.plain += ' ';
    }
    // Short rows are filled up so that each row has exactly `columns` elements: one cell in a
    // three-column table is followed by two "[]".
    for (; col < columns; ++col) {
        out.text += "[]";
        mrl::end_element(out);
    }
    mrl::end_plain_line(state.plain, state.pending);
    mrl::end_array(out);
}

}  // namespace

// Goes over the body rows twice: first to collect their texts, which decide the numeric columns,
// then to write them. The arguments are gathered in `args` and written as one call at the end.
void md_table(MarkdownState& state, std::uint32_t table, mrl::Fragment& out, std::uint32_t lead) {
    const MdNode& t = state.node(table);
    // A table node with no columns is still written with one, so `columns` can be larger than
    // `t.number`.
    const std::size_t columns = std::max<std::size_t>(1, t.number);
    std::vector<std::uint32_t> header_rows, body_rows;
    for (std::uint32_t r = t.first_child; r != kNoNode; r = state.node(r).next)
        (state.node(r).flag ? header_rows : body_rows).push_back(r);

    dorvex_text::table::Rows texts;
    std::string cell_text;
    // Only body rows are tested, so a worded header doesn't keep a column of numbers from counting
    // as numeric.
    for (std::uint32_t r : body_rows) {
        for (std::uint32_t c = state.node(r).first_child; c != kNoNode; c = state.node(c).next) {
            // Most cells hold one text: no copy of it.
            const MdNode& cell = state.node(c);
            if (cell.first_child == kNoNode ||
                (cell.first_child == cell.last_child && state.node(cell.first_child).kind == MdKind::Text)) {
                texts.push_cell(cell.first_child == kNoNode ? std::string_view()
                                                            : state.literal(state.node(cell.first_child)));
                continue;
            }
            cell_text.clear();
            append_node_text(*state.tree, c, cell_text);
            texts.push_cell(cell_text);
        }
        texts.end_row();
    }
    const std::vector<bool> numeric = dorvex_text::table::numeric::numeric_columns(texts, columns);

    std::string align = "(";
    // The span from `align` has `t.number` entries, hence the third bound: with `t.number` 0 and
    // `columns` 1 the loop doesn't run and the result is "()".
    for (std::size_t i = 0; i < columns && i < numeric.size() && i < t.number; ++i) {
        switch (state.tree->align(t)[i]) {
            // An alignment set in the Markdown wins; the numeric test decides only where none is
            // given. A numeric column followed by a worded one, both unset, gives "(right, auto,
            // )".
            case ColumnAlign::None:
                align += numeric[i] ? "right" : "auto";
                break;
            case ColumnAlign::Left:
                align += "left";
                break;
            case ColumnAlign::Center:
                align += "center";
                break;
            case ColumnAlign::Right:
                align += "right";
                break;
        }
        align += ", ";
    }
    align += ')';

    // Shared by all rows: md_table_row adds to it, so it can be written only after the last row.
    HintLists hints(columns);
    std::vector<std::pair<std::string_view, mrl::Fragment>> args;
    args.emplace_back("columns", mrl::fragment_of(std::to_string(columns)));
    args.emplace_back("align", mrl::fragment_of(std::move(align)));
    if (lead != kNoNode) {
        mrl::Fragment heading;
        md_blocks(state, lead, heading, false);
        mrl::Fragment value;
        mrl::append_bracketed(value, std::move(heading));
        args.emplace_back("lead", std::move(value));
    }
    if (!header_rows.empty()) {
        // The header goes before the body because md_table_row appends to `state.plain` as it
        // writes, and the plain text has to follow the table's order.
        mrl::Fragment header;
        md_table_row(state, header_rows[0], columns, hints, true, header);
        args.emplace_back("header", std::move(header));
    }
    mrl::Fragment rows;
    mrl::begin_array(rows);
    for (std::uint32_t r : body_rows) {
        md_table_row(state, r, columns, hints, false, rows);
        mrl::end_element(rows);
    }
    mrl::end_array(rows);
    args.emplace_back("rows", std::move(rows));
    args.emplace_back("hints", write_width_hints(hints));
    if (state.depth > 0) args.emplace_back("nested", mrl::fragment_of("true"));
    // Looks through the whole header row at any depth. The argument is left out when there is no
    // reference.
    if (!header_rows.empty() && has_footnote_reference(state, header_rows[0]))
        args.emplace_back("repeat-header", mrl::fragment_of("false"));

    std::vector<mrl::Arg> list;
    // The list points at the values inside `args`, so nothing may be added to `args` from here on.
    for (const auto& [name, value] : args) list.push_back({name, &value});
    mrl::write_call(out, "dvx-table", list);
}

}  // namespace dorvex_emit::markdown
