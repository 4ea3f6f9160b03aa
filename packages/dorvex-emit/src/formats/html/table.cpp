// HTML tables: the rows and cells of a table element, their places on a
// grid, and the table written in the simple form (dvx-csv, through the table
// writer) or, with merged cells, headers of several rows or inside another
// structure, in the grid form (dvx-table).
#include "formats/html/table.hpp"

#include <algorithm>
#include <limits>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/table.hpp"
#include "dorvex_emit/width_hints.hpp"
#include "dorvex_text/table/numeric.hpp"

namespace dorvex_emit::formats::html {

using mrl::Fragment;

namespace {

bool is_element(const HtmlNode& n, std::string_view name) { return !n.is_text && n.name() == name; }

// Multiplies without wrapping: a product past the 64-bit range comes back as the largest value, so
// a comparison against a limit still fails as it must. The test for zero comes first because the
// check divides by a.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

}  // namespace

// The returned pointers go into the children of tr, so the node tree must stay alive and unchanged
// for as long as the rows built from them are used.
std::vector<const HtmlNode*> row_cells(Walker& w, const HtmlNode& tr) {
    std::vector<const HtmlNode*> out;
    for (const HtmlNode& c : tr.children) {
        if (c.is_text) continue;
        if (c.name() == "td" || c.name() == "th") {
            out.push_back(&c);
        } else {
            // Other elements in a row are reported by name and left out with their content; stray
            // text is skipped without a note.
            w.note(c.name());
        }
    }
    return out;
}

TableParts collect_table(Walker& w, const HtmlNode& table) {
    TableParts parts;
    // Counts row groups from 1. With two direct rows, a tbody holding one row and then another
    // direct row, the rows get groups 1, 1, 2 and 3. place_cells relies on these numbers to stop a
    // rowspan at the end of its group.
    std::uint64_t group = 0;
    // True while the last row or section seen was a direct tr, so that neighbouring direct rows
    // share one group. A caption or col between them does not end the group.
    bool direct = false;
    std::vector<const HtmlNode*> footers;
    auto section = [&](const HtmlNode& s, bool in_body) {
        // A section opens a new group even if it turns out to hold no row, so group numbers can
        // have gaps; only equality between neighbouring rows matters.
        ++group;
        for (const HtmlNode& c : s.children) {
            if (c.is_text) continue;
            if (c.name() == "tr") {
                parts.rows.push_back({in_body, row_cells(w, c)});
                parts.row_groups.push_back(group);
            } else {
                w.note(c.name());
            }
        }
    };
    for (const HtmlNode& c : table.children) {
        if (c.is_text) continue;
        const std::string_view n = c.name();
        if (n == "tr") {
            if (!direct) ++group;
            direct = true;
            parts.rows.push_back({true, row_cells(w, c)});
            parts.row_groups.push_back(group);
        } else if (n == "thead" || n == "tbody") {
            // Only thead rows are marked as outside the body. Footer rows pass through the same
            // lambda as body rows, so header_row_count does not count them as header rows.
            section(c, n == "tbody");
            direct = false;
        } else if (n == "tfoot") {
            // HTML 4 and XHTML put the footer before the body; it prints last.
            footers.push_back(&c);
            direct = false;
        } else if (n == "caption") {
            std::string text = cell_text(w, c);
            if (text.empty()) {
                // The last caption decides: an empty one clears an earlier one. A caption that is
                // set is therefore never an empty string, and html_table depends on that when it
                // looks at the last character of the plain text.
                parts.caption.reset();
            } else {
                parts.caption = std::move(text);
            }
        } else if (n == "col" || n == "colgroup" || n == "style") {
        } else {
            w.note(n);
        }
    }
    for (const HtmlNode* f : footers) section(*f, true);
    return parts;
}

std::string cell_text(Walker& w, const HtmlNode& node) {
    std::string text;
    // Walks the subtree with its own stack instead of recursion, so a deeply nested cell does not
    // use up the call stack. The result is bare text; markup inside the cell is not kept.
    std::vector<const HtmlNode*> stack{&node};
    while (!stack.empty()) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (n->is_text) {
            text += n->text;
            continue;
        }
        const std::string_view name = n->name();
        if (name == "br") {
            // A break becomes a space so that the words around it stay apart; the collapse at the
            // end merges it with any white space beside it.
            text += ' ';
            continue;
        }
        if (name == "style") continue;
        if (name == "script" || name == "template" || name == "noscript") {
            w.note(name);
            continue;
        }
        static constexpr std::string_view kEntered[] = {
            "a", "b", "i", "p", "td", "th", "em", "sub", "sup", "div", "code", "span", "strong", "caption"};
        // An element outside the list is reported because its meaning is lost, but its children
        // are still walked and its text kept.
        if (std::find(std::begin(kEntered), std::end(kEntered), name) == std::end(kEntered)) w.note(name);
        // Children are pushed last to first, so the first child is popped next and the text comes
        // out in document order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
    }
    return collapse_ascii_whitespace(text);
}

// Reads a span as a plain decimal number from 1 to TABLE_MAX_SPAN. A missing, empty, zero or
// malformed value counts as 1: "+3" gives 3, "2.5" gives 1, "0" gives 1 and "5000" gives 1000.
std::uint64_t span_attr(const HtmlNode& cell, std::string_view name) {
    const std::optional<std::string_view> v = cell.attr(name);
    if (!v) return 1;
    std::string_view s = *v;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return 1;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 1;
        // Tested before the multiplication, so that n * 10 plus a digit up to 9 cannot wrap. A
        // number too long for 64 bits counts as 1, not as the largest span.
        if (n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return 1;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n == 0) return 1;
    return std::min(n, TABLE_MAX_SPAN);
}

std::optional<PlacedGrid> place_cells(Walker& w, const TableParts& parts) {
    const std::size_t rows = parts.rows.size();
    // Where each row's group ends, found once for all rows.
    std::vector<std::size_t> group_end(rows);
    // Runs from the last row up, so each row can copy the end already found for the next row of
    // its group. Groups 1, 1, 2 give the ends 2, 2, 3, each one past the last row of the group.
    for (std::size_t r = rows; r-- > 0;)
        group_end[r] =
            r + 1 < rows && parts.row_groups[r + 1] == parts.row_groups[r] ? group_end[r + 1] : r + 1;
    // One bit for each taken column, each row only as wide as its furthest cell so far. Spans from
    // earlier rows mark bits here before the row itself is reached.
    std::vector<std::vector<bool>> occupied(rows);
    PlacedGrid grid;
    // Counts the slots claimed by all spans together, which limits the work of the filling loop
    // below.
    std::uint64_t slots = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint64_t left_in_group = group_end[r] - r;
        std::uint64_t cursor = 0;
        // Each cell goes to the first free column at or after the cursor. If row 0 has a cell with
        // rowspan 2 and then a plain one, column 0 of row 1 is already taken and the first cell of
        // row 1 lands in column 1.
        for (const HtmlNode* cell : parts.rows[r].cells) {
            while (cursor < occupied[r].size() && occupied[r][cursor]) ++cursor;
            const std::uint64_t colspan = span_attr(*cell, "colspan");
            // A rowspan stops at the end of its row group: in the first row of a two-row group,
            // rowspan 5 becomes 2. This also keeps r + rowspan within the number of rows.
            const std::uint64_t rowspan = std::min(span_attr(*cell, "rowspan"), left_in_group);
            // Both factors are at most TABLE_MAX_SPAN, so the product cannot overflow.
            const std::uint64_t product = colspan * rowspan;
            slots = slots > std::numeric_limits<std::uint64_t>::max() - product
                        ? std::numeric_limits<std::uint64_t>::max()
                        : slots + product;
            const std::uint64_t end = cursor + colspan;
            // The limits are checked before the occupied rows grow and before the cell text is
            // read, so an oversized table is given up before it costs memory.
            if (end > TABLE_MAX_COLUMNS || slots > TABLE_MAX_SLOTS) return std::nullopt;
            // Columns only grow: once rows × columns passes the bound, it stays past it.
            if (sat_mul(rows, std::max(grid.columns, end)) > TABLE_MAX_SLOTS) return std::nullopt;
            for (std::uint64_t k = r; k < r + rowspan; ++k) {
                if (occupied[k].size() < end) occupied[k].resize(end, false);
                std::fill(occupied[k].begin() + static_cast<std::ptrdiff_t>(cursor),
                          occupied[k].begin() + static_cast<std::ptrdiff_t>(end), true);
            }
            PlacedCell placed;
            placed.text = cell_text(w, *cell);
            placed.row = r;
            placed.col = cursor;
            placed.colspan = colspan;
            placed.rowspan = rowspan;
            // A cell is a header if its row comes from a thead, even when it is a td, or if it is
            // a th anywhere else.
            placed.header = !parts.rows[r].in_body || cell->name() == "th";
            grid.cells.push_back(std::move(placed));
            cursor = end;
            grid.columns = std::max(grid.columns, end);
        }
    }
    if (sat_mul(rows, grid.columns) > TABLE_MAX_SLOTS) return std::nullopt;
    return grid;
}

// Counts the thead rows that come before the first body row. Without any, a first body row made up
// only of th cells counts as one header row; an empty first row or a single td in it gives 0.
std::uint64_t header_row_count(const TableParts& parts) {
    std::uint64_t count = 0;
    for (const TableRow& row : parts.rows) {
        if (!row.in_body) {
            ++count;
            continue;
        }
        if (count > 0) return count;
        if (row.cells.empty()) return 0;
        for (const HtmlNode* c : row.cells)
            if (c->name() != "th") return 0;
        return 1;
    }
    return count;
}

namespace {

// Rows of a SampleGrid, each an array of literals or none.
Fragment write_sample_rows(const std::vector<std::vector<std::optional<std::string>>>& grid, std::size_t from,
                           std::size_t to) {
    // With from equal to to, the result is an empty array, as for a table whose written rows are
    // all header rows.
    Fragment out;
    mrl::begin_array(out);
    for (std::size_t r = from; r < to; ++r) {
        mrl::begin_array(out);
        for (const std::optional<std::string>& t : grid[r]) {
            if (t) {
                mrl::append_str_literal(out.text, *t);
            } else {
                out.text += "none";
            }
            mrl::end_element(out);
        }
        mrl::end_array(out);
        mrl::end_element(out);
    }
    mrl::end_array(out);
    return out;
}

Fragment dict_of(std::vector<mrl::DictEntry>&& entries) { return mrl::write_dict(entries); }

void write_grid_form(Walker& w, const TableParts& parts, const PlacedGrid& grid, std::uint64_t h,
                     const std::vector<bool>& numeric, std::optional<Fragment>&& lead, Fragment& out) {
    // One past the last row in which a cell starts. Rows after it have no cells of their own and
    // are not written.
    std::uint64_t written = 0;
    for (const PlacedCell& c : grid.cells) written = std::max(written, c.row + 1);
    // The header count may include such empty rows, so it is capped at what is written.
    const std::uint64_t hw = std::min(h, written);
    const std::size_t columns = static_cast<std::size_t>(grid.columns);
    // Marks each slot that a cell reaches. A span can run past the last written row, hence the
    // second bound on r; columns need none, because grid.columns is at least the end of every
    // cell.
    std::vector<std::vector<bool>> covered(written, std::vector<bool>(columns, false));
    for (const PlacedCell& c : grid.cells)
        for (std::uint64_t r = c.row; r < c.row + c.rowspan && r < written; ++r)
            for (std::uint64_t k = c.col; k < c.col + c.colspan; ++k) covered[r][k] = true;
    std::vector<std::vector<std::pair<std::uint64_t, Fragment>>> entries(written);
    for (std::uint64_t r = 0; r < written; ++r)
        for (std::size_t k = 0; k < columns; ++k)
            if (!covered[r][k]) {
                // A slot that no cell reaches gets an empty cell, so that the cells after it in
                // the row keep their columns. Slots under a span get nothing, as the spanning cell
                // fills them.
                std::vector<mrl::DictEntry> d;
                d.push_back({"t", mrl::literal_fragment("")});
                entries[r].emplace_back(k, dict_of(std::move(d)));
            }
    std::vector<std::vector<std::optional<std::string>>> sample(
        written, std::vector<std::optional<std::string>>(columns));
    HintLists hints(columns);
    for (const PlacedCell& c : grid.cells) {
        std::vector<mrl::DictEntry> d;
        d.push_back({"t", mrl::literal_fragment(c.text)});
        if (c.colspan >= 2) d.push_back({"cs", mrl::fragment_of(std::to_string(c.colspan))});
        if (c.rowspan >= 2) d.push_back({"rs", mrl::fragment_of(std::to_string(c.rowspan))});
        if (c.header) d.push_back({"b", mrl::fragment_of("true")});
        entries[c.row].emplace_back(c.col, dict_of(std::move(d)));
        // Only cells one column wide give samples and width hints, since the text of a wider cell
        // says nothing about any single column. Its slots stay none in the sample.
        if (c.colspan == 1) {
            sample[c.row][c.col] = c.text;
            collect_width_hints(hints, c.col, c.text, c.header ? CellLook::Bold : CellLook::Plain);
        }
        w.plain_text += c.text;
        w.plain_text += ' ';
    }
    // The fillers were added before the real cells, so each row is put back into column order. A
    // row with cells in columns 0 and 1 and a gap at 2 was collected as 2, 0, 1.
    for (auto& row : entries)
        std::stable_sort(row.begin(), row.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

    Fragment cols = mrl::fragment_of(std::to_string(columns));
    Fragment align;
    mrl::begin_array(align);
    for (std::size_t k = 0; k < columns; ++k) {
        align.text += k < numeric.size() && numeric[k] ? "right" : "auto";
        mrl::end_element(align);
    }
    mrl::end_array(align);
    Fragment header;
    mrl::begin_array(header);
    // Header cells go into one flat array over all header rows, while the body below has one array
    // for each row. The fragments can be moved out because the two loops cover separate rows.
    for (std::uint64_t r = 0; r < hw; ++r)
        for (auto& [k, v] : entries[r]) {
            mrl::append_fragment_owned(header, std::move(v));
            mrl::end_element(header);
        }
    mrl::end_array(header);
    Fragment body;
    mrl::begin_array(body);
    for (std::uint64_t r = hw; r < written; ++r) {
        mrl::begin_array(body);
        for (auto& [k, v] : entries[r]) {
            mrl::append_fragment_owned(body, std::move(v));
            mrl::end_element(body);
        }
        mrl::end_array(body);
        mrl::end_element(body);
    }
    mrl::end_array(body);
    Fragment hint_arg = write_width_hints(hints);
    std::vector<mrl::DictEntry> sg;
    sg.push_back({"head", write_sample_rows(sample, 0, hw)});
    sg.push_back({"rows", write_sample_rows(sample, hw, written)});
    Fragment sample_arg = dict_of(std::move(sg));
    Fragment nested = mrl::fragment_of(w.container_depth != 0 ? "true" : "false");
    // The arguments hold pointers to the local fragments, so these must outlive the write_call
    // below.
    std::vector<mrl::Arg> args{{"columns", &cols}, {"align", &align},    {"header", &header},
                               {"rows", &body},    {"hints", &hint_arg}, {"sample-grid", &sample_arg},
                               {"nested", &nested}};
    if (lead) args.push_back({"lead", &*lead});
    mrl::write_call(out, "dvx-table", args);
    mrl::end_block(out);
    (void)parts;
}

// Used for a table without merged cells and with at most one header row, so h is 0 or 1 and each
// cell fills exactly one slot. Slots without a cell keep an empty string.
void write_simple_form(Walker& w, const TableParts& parts, const PlacedGrid& grid, std::uint64_t h,
                       const std::vector<bool>& numeric, std::optional<Fragment>&& lead, Fragment& out) {
    const std::size_t rows = parts.rows.size(), columns = static_cast<std::size_t>(grid.columns);
    std::vector<std::vector<std::string>> texts(rows, std::vector<std::string>(columns));
    std::vector<std::vector<bool>> bold(rows, std::vector<bool>(columns, false));
    for (const PlacedCell& c : grid.cells) {
        texts[c.row][c.col] = c.text;
        // Row indexes in bold start at the first body row, as in the rows handed to write_table.
        // With h at 1, a th in row 3 of the table is marked at row 2.
        if (c.header && c.row >= h) bold[c.row - h][c.col] = true;
    }
    std::optional<std::vector<std::string>> header;
    if (h == 1 && rows > 0) header = texts[0];
    dorvex_text::table::Rows body;
    for (std::size_t r = h; r < rows; ++r) {
        for (const std::string& t : texts[r]) body.push_cell(t);
        body.end_row();
    }
    const TableInput input{body, numeric, columns, header ? &*header : nullptr};
    // A named local, so that the reference below stays valid through write_table when the context
    // carries no options.
    const dorvex_core::options::ConvertOptions defaults;
    const dorvex_core::options::ConvertOptions& options = w.context.options ? *w.context.options : defaults;
    TableArgs args = write_table(input, options, w.context.lang, w.plain_text,
                                 [&](std::size_t row, std::size_t column, std::string_view text) {
                                     if (row < bold.size() && column < columns && bold[row][column]) {
                                         std::vector<mrl::DictEntry> d;
                                         d.push_back({"t", mrl::literal_fragment(text)});
                                         d.push_back({"s", mrl::literal_fragment("bold")});
                                         return dict_of(std::move(d));
                                     }
                                     return mrl::literal_fragment(text);
                                 });
    // The lead is moved in only after write_table has returned its arguments, under the name
    // "before"; the grid form passes the same content as "lead".
    if (lead) args.emplace_back("before", std::move(*lead));
    const std::vector<mrl::Arg> list = table_arg_list(args);
    mrl::write_call(out, "dvx-csv", list);
    mrl::end_block(out);
}

}  // namespace

void html_table(Walker& w, const HtmlNode& table, Fragment& out) {
    const TableParts parts = collect_table(w, table);
    const std::optional<PlacedGrid> grid = place_cells(w, parts);
    if (!grid) {
        w.note("table (too large)");
        return;
    }
    // A table with no cells writes nothing, and its caption is dropped with it.
    if (grid->cells.empty()) return;
    const std::uint64_t h = header_row_count(parts);
    bool merged = false;
    // A span counts after clamping, so a rowspan of 2 in the last row of its group does not force
    // the grid form.
    for (const PlacedCell& c : grid->cells) merged |= c.colspan >= 2 || c.rowspan >= 2;
    // The number test over the body cells.
    const std::size_t body_rows = parts.rows.size() > h ? parts.rows.size() - static_cast<std::size_t>(h) : 0;
    const std::size_t columns = static_cast<std::size_t>(grid->columns);
    std::vector<std::vector<std::string>> test(body_rows, std::vector<std::string>(columns));
    for (const PlacedCell& c : grid->cells)
        if (c.row >= h && !c.header) test[c.row - h][c.col] = c.text;
    dorvex_text::table::Rows test_rows;
    for (const auto& row : test) {
        for (const std::string& t : row) test_rows.push_cell(t);
        test_rows.end_row();
    }
    const std::vector<bool> numeric = dorvex_text::table::numeric::numeric_columns(test_rows, columns);
    if (parts.caption) {
        w.plain_text += *parts.caption;
        if (w.plain_text.back() != '\n') w.plain_text += '\n';
    }
    std::optional<Fragment> taken;
    // The waiting lead goes with this table only if nothing but white space has been written to
    // out and the table is not inside a container. Clearing it and setting lead_taken keeps it
    // from being used again, and walk_html passes the flag on to its caller.
    if (dorvex_core::unicode_text::trim(out.text).empty() && w.container_depth == 0 &&
        !w.context.lead.text.empty()) {
        taken = std::move(w.context.lead);
        w.context.lead = Fragment{};
        w.lead_taken = true;
    }
    std::optional<Fragment> lead;
    // The lead taken from the context and the caption share one bracketed fragment, the lead first
    // and the caption after it in bold.
    if (taken || parts.caption) {
        Fragment inner;
        if (taken) {
            const mrl::Arg a[] = {{"", &*taken}};
            mrl::write_call(inner, "block", a);
        }
        if (parts.caption) {
            inner.text += "#strong[";
            mrl::write_text(inner, *parts.caption);
            inner.text += ']';
        }
        lead.emplace();
        mrl::append_bracketed(*lead, std::move(inner));
    }
    // The simple form has no place for spans or a second header row, and a table inside a list,
    // quote or other container must be told that it is nested, so all of these take the grid form.
    if (h >= 2 || merged || w.container_depth != 0) {
        write_grid_form(w, parts, *grid, h, numeric, std::move(lead), out);
    } else {
        write_simple_form(w, parts, *grid, h, numeric, std::move(lead), out);
    }
    if (!w.plain_text.empty() && w.plain_text.back() != '\n') w.plain_text += '\n';
}

}  // namespace dorvex_emit::formats::html
