// The Readable JSON view and the writers the data views share: leads, code
// blocks and record tables. The view's own recursion stops at depth 12:
// anything deeper is one line of JSON, built without recursion.
#include <string>
#include <string_view>
#include <utility>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/records.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/table.hpp"
#include "dorvex_emit/text.hpp"
#include "dorvex_emit/width_hints.hpp"

namespace dorvex_emit::formats::data {

namespace {

// Headings are used below this heading depth, and values are readable up to
// this depth.
constexpr int kHeadingLimit = 5;
constexpr std::uint32_t kReadableDepth = 12;
// An array of leaves is written inline when it has at most this many items
// and they fit this many characters joined by ", ".
constexpr std::size_t kInlineItems = 8;
constexpr std::size_t kInlineChars = 119;
// A table inside a member block or list item has fewer columns than this.
constexpr std::size_t kNestedTableColumns = 9;

// Declared ahead because the two functions call each other: json_readable hands nested values
// here, and the body below goes back into json_readable while the depth allows it.
void write_deep_value(ViewCtx& ctx, mrl::Fragment& out, const DataValue& value, std::uint32_t depth,
                      Lead lead);

// A leaf: written by its look, its text and a line feed to the plain text.
void write_leaf_line(mrl::Fragment& out, const DataValue& value, ViewCtx& ctx) {
    write_scalar(out, value, ctx);
    ctx.plain_text += '\n';
}

// Labels pass through key_text, so a column with an empty name shows as two quote marks instead of
// a blank header cell.
std::vector<std::string> column_labels(const std::vector<std::string>& columns) {
    std::vector<std::string> labels;
    labels.reserve(columns.size());
    for (const std::string& c : columns) labels.push_back(key_text(c));
    return labels;
}

}  // namespace

// Builds a whole dvx-table call by hand for a table inside a block. Header and cells are added to
// three outputs in the same pass: the markup, the width hints and the plain text, where a space
// follows each cell and a line feed each row.
void write_nested_record_table(const records::DataTable& table, mrl::Fragment& out, ViewCtx& ctx) {
    const std::size_t width = table.width();
    HintLists hints(width);
    const std::vector<std::string> labels = column_labels(table.columns);
    mrl::Fragment header;
    mrl::begin_array(header);
    for (std::size_t c = 0; c < width; ++c) {
        // Header cells are measured as bold and body cells as plain, matching how each is drawn,
        // so that the hints of a column cover both.
        collect_width_hints(hints, c, labels[c], CellLook::Bold);
        ctx.plain_text += labels[c];
        ctx.plain_text += ' ';
        mrl::append_str_literal(header.text, labels[c]);
        mrl::end_element(header);
    }
    mrl::end_array(header);
    ctx.plain_text += '\n';
    mrl::Fragment rows;
    mrl::begin_array(rows);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        mrl::begin_array(rows);
        for (std::size_t c = 0; c < width; ++c) {
            const std::string_view cell = table.rows.cell(r, c);
            collect_width_hints(hints, c, cell, CellLook::Plain);
            ctx.plain_text += cell;
            ctx.plain_text += ' ';
            rows.text += "[#dvx-data-cell(";
            rows.text += records::write_kinded_cell(table.look(r, c), cell).text;
            rows.text += ")]";
            mrl::end_element(rows);
        }
        // Two closings are needed: end_array closes this row's own array, then end_element
        // separates it from the next row in the outer one.
        mrl::end_array(rows);
        mrl::end_element(rows);
        ctx.plain_text += '\n';
    }
    mrl::end_array(rows);
    mrl::Fragment align;
    mrl::begin_array(align);
    for (bool n : table.numeric) {
        align.text += n ? "right" : "auto";
        mrl::end_element(align);
    }
    mrl::end_array(align);
    // The argument list holds pointers to these fragments, so they are named locals that live
    // until write_call is done.
    const mrl::Fragment columns = mrl::fragment_of(std::to_string(width));
    const mrl::Fragment w = write_width_hints(hints);
    const mrl::Fragment nested = mrl::fragment_of("true");
    const mrl::Arg args[] = {{"columns", &columns}, {"align", &align}, {"header", &header},
                             {"rows", &rows},       {"hints", &w},     {"nested", &nested}};
    mrl::write_call(out, "dvx-table", args);
    mrl::end_block(out);
}

namespace {

// The fields of an object's leaf members, in member order.
void write_fields(ViewCtx& ctx, mrl::Fragment& out, const DataValue& object) {
    mrl::Fragment keys, values;
    mrl::begin_array(keys);
    mrl::begin_array(values);
    for (const Member& m : object.children) {
        // Nested members are left out here; json_readable writes them after this call, under
        // headings or in blocks of their own.
        if (!m.value.is_leaf()) continue;
        const std::string key = key_text(m.key);
        ctx.plain_text += key;
        ctx.plain_text += ' ';
        mrl::append_str_literal(keys.text, key);
        mrl::end_element(keys);
        const std::size_t start = mrl::open_bracket(values);
        write_leaf_line(values, m.value, ctx);
        mrl::close_bracket(values, start);
        mrl::end_element(values);
    }
    mrl::end_array(keys);
    mrl::end_array(values);
    const mrl::Arg args[] = {{{}, &keys}, {{}, &values}};
    mrl::write_call(out, "dvx-data-fields", args);
    mrl::end_block(out);
}

// Chooses between one joined line and a real list. The list must not be empty: n - 1 below is
// unsigned and would wrap at zero. json_readable calls this for non-empty lists only.
void write_leaf_list(ViewCtx& ctx, mrl::Fragment& out, const DataValue& list) {
    std::size_t chars = 0;
    for (const Member& m : list.children)
        chars += dorvex_core::unicode_text::char_count(scalar_display(m.value).text());
    const std::size_t n = list.children.size();
    // The separators count too, two characters for each gap. Eight items of 13 characters make 104
    // + 14 = 118 and stay inline; eight of 14 make 112 + 14 = 126 and become a list, as does a
    // ninth item of any length.
    if (n <= kInlineItems && chars + 2 * (n - 1) <= kInlineChars) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                // The markup gets the separator as a string literal, while the plain text gets the
                // bare characters.
                out.text += "#\", \"";
                ctx.plain_text += ", ";
            }
            write_scalar(out, list.children[i].value, ctx);
        }
        ctx.plain_text += '\n';
        mrl::end_block(out);
        return;
    }
    mrl::write_list_call(
        out, false, n,
        [&](std::size_t i, mrl::Fragment& item) { write_leaf_line(item, list.children[i].value, ctx); },
        true);
    mrl::end_block(out);
}

}  // namespace

// An empty key becomes two quote marks, so that its field, heading or column still has something
// to show.
std::string key_text(std::string_view key) {
    if (key.empty()) return "\"\"";
    std::string changed;
    const std::string_view shown = visible_text(key, changed);
    // visible_text hands back the key itself when nothing had to change and fills the buffer
    // otherwise. Comparing the data pointers tells the two cases apart without comparing the text.
    return shown.data() == key.data() ? std::string(key) : changed;
}

void write_data_header(const Lead& lead, mrl::Fragment& out) {
    switch (lead.kind) {
        case Lead::Kind::None:
            // Returns before end_block, so a value without a lead leaves the output untouched.
            return;
        case Lead::Kind::Header:
            out.text += "#dvx-code-header(";
            mrl::append_str_literal(out.text, lead.name);
            out.text += ", ";
            mrl::append_str_literal(out.text, lead.summary);
            out.text += ')';
            break;
        case Lead::Kind::Heading:
            out.text += "#heading(depth: ";
            out.text += std::to_string(lead.depth);
            out.text += ")[";
            // A heading's text is markup content and goes through write_text; the name and summary
            // of a code header are string arguments and are written as literals.
            mrl::write_text(out, lead.text);
            out.text += ']';
            break;
    }
    mrl::end_block(out);
}

// Wraps the lead as bracketed content, so it can be passed as an argument rather than written in
// front. json_readable uses this for the "before" argument of a top-level table.
mrl::Fragment lead_content(const Lead& lead) {
    mrl::Fragment inner;
    write_data_header(lead, inner);
    mrl::Fragment out;
    mrl::append_bracketed(out, std::move(inner));
    return out;
}

void write_code_block(ViewCtx& ctx, mrl::Fragment& out, std::string_view text, std::string_view lang) {
    // A tab width of 0 is raised to 1 before the code is prepared.
    const unsigned tab = ctx.options.tab_width == 0 ? 1u : static_cast<unsigned>(ctx.options.tab_width);
    const text::PreparedCode code = text::prepare_code(text, tab);
    out.text += "#dvx-code(";
    mrl::append_str_literal(out.text, code.text);
    // The language is named only if there is one and prepare_code left highlighting on for this
    // text; otherwise the block is plain code.
    if (!lang.empty() && code.highlight) {
        out.text += ", lang: ";
        mrl::append_str_literal(out.text, lang);
    }
    out.text += ", numbers: false";
    if (code.group > 1) out.text += ", group: " + std::to_string(code.group);
    out.text += ')';
    mrl::end_block(out);
    // The plain text takes the prepared code, not the raw input, so it agrees with what the block
    // shows.
    ctx.plain_text += code.text;
    ctx.plain_text += '\n';
}

// The full-size table. write_table is given the plain text and the cell writer, so nothing is
// added to the plain text here; this function only adjusts the arguments.
void write_record_table(const records::DataTable& table, mrl::Fragment& out, ViewCtx& ctx, int group_depth,
                        const mrl::Fragment* before) {
    const std::vector<std::string> labels = column_labels(table.columns);
    const TableInput input{table.rows, table.numeric, table.width(), &labels};
    TableArgs args = write_table(input, ctx.options, ctx.lang, ctx.plain_text, records::kinded_cell(table));
    // Any group depth already among the arguments is dropped first, so the call carries the name
    // once, with the caller's value.
    std::erase_if(args, [](const auto& a) { return a.first == "group-depth"; });
    args.emplace_back("group-depth", mrl::fragment_of(std::to_string(group_depth)));
    if (before) args.emplace_back("before", *before);
    // Made last, once args has stopped growing: mrl::Arg refers to its value by pointer, and a
    // later insertion could move the fragments.
    const std::vector<mrl::Arg> list = table_arg_list(args);
    mrl::write_call(out, "dvx-csv", list);
    mrl::end_block(out);
}

// Writes one value and picks its form: leaf list, record table, item list, single leaf or object.
// Each path writes the lead exactly once. While top is true, nested members may become headings at
// heading_depth; once it is false, the values below use blocks instead.
void json_readable(ViewCtx& ctx, mrl::Fragment& out, const DataValue& value, std::uint32_t depth, bool top,
                   int heading_depth, Lead lead) {
    if (value.is_list() && !value.children.empty()) {
        bool any_nested = false;
        for (const Member& m : value.children) any_nested |= !m.value.is_leaf();
        if (!any_nested) {
            write_data_header(lead, out);
            write_leaf_list(ctx, out, value);
            return;
        }
        // The store is declared before the table so that it outlives it.
        TextStore store;
        if (std::optional<records::DataTable> table = records::records_table(value.children, store);
            table && (top || table->width() < kNestedTableColumns)) {
            // At the top the lead travels inside the table call as "before"; a nested table has no
            // such argument and gets its lead written in front. Nested tables of 8 columns pass
            // the test above, those of 9 fall through to the item list.
            if (top) {
                const mrl::Fragment before =
                    lead.kind == Lead::Kind::None ? mrl::Fragment{} : lead_content(lead);
                write_record_table(*table, out, ctx, heading_depth,
                                   lead.kind == Lead::Kind::None ? nullptr : &before);
            } else {
                write_data_header(lead, out);
                write_nested_record_table(*table, out, ctx);
            }
            return;
        }
        write_data_header(lead, out);
        mrl::write_list_call(
            out, true, value.children.size(),
            [&](std::size_t i, mrl::Fragment& item) {
                const DataValue& v = value.children[i].value;
                if (v.is_leaf())
                    write_leaf_line(item, v, ctx);
                else
                    write_deep_value(ctx, item, v, depth + 1, Lead::none());
            },
            false);
        mrl::end_block(out);
        return;
    }
    write_data_header(lead, out);
    if (value.is_list()) return;  // [] shows its lead only
    if (value.is_leaf()) {
        write_leaf_line(out, value, ctx);
        mrl::end_block(out);
        return;
    }
    // An object's leaves come first as one group of fields, then its nested members. For {a: 1, b:
    // {x: 2}, c: 3} that gives a and c together, then b. An empty object writes only its lead.
    bool any_leaf = false;
    for (const Member& m : value.children) any_leaf |= m.value.is_leaf();
    if (any_leaf) write_fields(ctx, out, value);
    for (const Member& m : value.children) {
        if (m.value.is_leaf()) continue;
        std::string key = key_text(m.key);
        ctx.plain_text += key;
        ctx.plain_text += '\n';
        // The last heading is written at depth 4. A member met at heading depth 5 goes into a
        // dvx-data-nest block, and nothing inside it gets a heading.
        if (top && heading_depth < kHeadingLimit) {
            Lead heading = Lead::heading(std::move(key), heading_depth);
            // The check is made for the child. At depth 12 the child would be at 13, so it keeps
            // its heading but its value is one line of JSON.
            if (depth + 1 <= kReadableDepth) {
                json_readable(ctx, out, m.value, depth + 1, true, heading_depth + 1, std::move(heading));
            } else {
                write_data_header(heading, out);
                write_code_block(ctx, out, compact_json(m.value), "json");
            }
            continue;
        }
        out.text += "#dvx-data-nest(";
        mrl::append_str_literal(out.text, key);
        out.text += ')';
        // Built apart and then appended in brackets straight after the call, which makes it the
        // content of the block.
        mrl::Fragment inner;
        write_deep_value(ctx, inner, m.value, depth + 1, Lead::none());
        mrl::append_bracketed(out, std::move(inner));
        mrl::end_block(out);
    }
}

namespace {

// The depth check for values in list items and nest blocks. It passes top as false, and past the
// limit it stops the recursion with a code block, so deep input can't exhaust the stack.
void write_deep_value(ViewCtx& ctx, mrl::Fragment& out, const DataValue& value, std::uint32_t depth,
                      Lead lead) {
    if (depth <= kReadableDepth) {
        json_readable(ctx, out, value, depth, false, 0, std::move(lead));
        return;
    }
    write_data_header(lead, out);
    write_code_block(ctx, out, compact_json(value), "json");
}

}  // namespace

}  // namespace dorvex_emit::formats::data
