// HTML tables: rows and groups, spans, the grid placement and its limits,
// and the two forms they are written in.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/width_hints.hpp"
#include "formats/html/table.hpp"

namespace dorvex_emit::formats::html {
namespace {

// Checks how tables are read, placed on a grid and written out. The placement tests build node
// trees by hand and run collect_table and then place_cells, looking at the cells, row groups and
// reported simplifications. The form tests parse real markup and go through walk_html, comparing
// the emitted text. The limits on columns and slots are tested from both sides, at the last size
// that fits and the first that does not.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Trees built as the model has them (the HTML5 parser would add a tbody
// around direct rows).
HtmlNode text(std::string t) { return HtmlNode::text_node(std::move(t)); }
// Children come before attributes, so an element with attributes but no children needs an explicit
// empty list.
HtmlNode el(std::string name, std::vector<HtmlNode> children = {}, std::vector<HtmlAttr> attrs = {}) {
    HtmlNode n = HtmlNode::element(std::move(name));
    n.children = std::move(children);
    n.attrs = std::move(attrs);
    return n;
}
HtmlNode td(std::string t, std::vector<HtmlAttr> attrs = {}) {
    return el("td", {text(std::move(t))}, std::move(attrs));
}
HtmlNode th(std::string t) { return el("th", {text(std::move(t))}); }
HtmlNode tr(std::vector<HtmlNode> cells) { return el("tr", std::move(cells)); }

// What both steps leave behind; grid is empty when the table exceeds the limits.
struct Placed {
    TableParts parts;
    std::optional<PlacedGrid> grid;
    std::vector<std::string> simplified;
};

// The order matters: place_cells works on the parts that collect_table fills. The simplified names
// are copied last, so they cover both steps.
Placed place(const HtmlNode& table) {
    HtmlContext ctx;
    Walker w{ctx, {}, {}};
    Placed out;
    out.parts = collect_table(w, table);
    out.grid = place_cells(w, out.parts);
    out.simplified.assign(w.simplified.begin(), w.simplified.end());
    return out;
}

// With zero cells it gives rows that are empty but still count as rows.
HtmlNode rows_of(std::size_t n, std::size_t cells) {
    HtmlNode t = el("table");
    for (std::size_t r = 0; r < n; ++r) {
        HtmlNode row = el("tr");
        for (std::size_t c = 0; c < cells; ++c) row.children.push_back(td("c"));
        t.children.push_back(std::move(row));
    }
    return t;
}

TEST(PlaceCells, Spans) {
    {
        // Cells are listed row by row, so index 2 is c, which starts at column 0 and covers both
        // columns. Rows directly under the table share one group.
        const Placed p = place(el("table", {tr({td("a"), td("b")}), tr({td("c", {{"colspan", "2"}})})}));
        ASSERT_TRUE(p.grid);
        ASSERT_EQ(p.grid->cells.size(), 3u);
        EXPECT_EQ(p.grid->cells[2].col, 0u);
        EXPECT_EQ(p.grid->cells[2].colspan, 2u);
        EXPECT_EQ(p.grid->columns, 2u);
        EXPECT_EQ(p.parts.row_groups, (std::vector<std::uint64_t>{1, 1}));
    }
    {
        // A rowspan ends with its row group: 5 becomes 2 in the first tbody and 3 becomes 1 in the
        // second. Since a covers column 0 of the second row, b moves to column 1.
        const Placed p =
            place(el("table", {el("tbody", {tr({td("a", {{"rowspan", "5"}}), td("x")}), tr({td("b")})}),
                               el("tbody", {tr({td("c", {{"rowspan", "3"}})})})}));
        ASSERT_TRUE(p.grid);
        EXPECT_EQ(p.grid->cells[0].rowspan, 2u);
        EXPECT_EQ(p.grid->cells[2].col, 1u);
        EXPECT_EQ(p.grid->cells[3].rowspan, 1u);
    }
    // Surrounding spaces and a leading plus are accepted, and large values are capped at 1000.
    // Zero, negative, empty and unreadable values give 1, and so does a number too long to hold,
    // which is not capped.
    const std::pair<std::string_view, std::uint64_t> spans[] = {
        {"0", 1},   {"x", 1},  {"", 1},
        {" 3 ", 3}, {"+2", 2}, {"5000", 1000},
        {"-1", 1},  {"+", 1},  {"99999999999999999999999", 1},
    };
    // The attribute is stored in capitals and asked for in lower case, so the lookup must ignore
    // case.
    for (const auto& [value, want] : spans)
        EXPECT_EQ(span_attr(td("x", {{"COLSPAN", std::string(value)}}), "colspan"), want) << value;
    EXPECT_EQ(span_attr(td("x"), "colspan"), 1u);
}

TEST(PlaceCells, Limits) {
    // 999 + 1 is exactly 1000 columns, the most allowed; the next line has 1001.
    EXPECT_TRUE(place(el("table", {tr({td("a", {{"colspan", "999"}}), td("b")})})).grid);
    EXPECT_FALSE(place(el("table", {tr({td("a", {{"colspan", "1000"}}), td("b")})})).grid);
    // 200 × 1000 is 200,000 slots, the largest grid accepted; one more row makes 201,000.
    EXPECT_TRUE(place(rows_of(200, 1000)).grid);
    EXPECT_FALSE(place(rows_of(201, 1000)).grid);
    // Rows without cells count against rows × columns.
    HtmlNode empty = rows_of(300'000, 0);
    empty.children.push_back(tr({td("a")}));
    EXPECT_FALSE(place(empty).grid);
    // 199,999 empty rows and one with a single cell make 200,000 × 1, which just fits.
    HtmlNode fits = rows_of(199'999, 0);
    fits.children.push_back(tr({td("a")}));
    EXPECT_TRUE(place(fits).grid);
}

TEST(PlaceCells, GroupsHeadersAndFooters) {
    // A caption between two direct rows does not split their group, whereas a tbody between them,
    // as in the next check, does.
    EXPECT_EQ(place(el("table", {tr({td("a")}), el("caption", {text("c")}), tr({td("b")})})).parts.row_groups,
              (std::vector<std::uint64_t>{1, 1}));
    EXPECT_EQ(
        place(el("table", {tr({td("a")}), el("tbody", {tr({td("b")})}), tr({td("c")})})).parts.row_groups,
        (std::vector<std::uint64_t>{1, 2, 3}));
    // A footer written before the body, as HTML 4 and XHTML have it, comes after it.
    const Placed f = place(el("table", {el("thead", {tr({th("h")})}), el("tfoot", {tr({td("total")})}),
                                        el("tbody", {tr({td("a")}), tr({td("b")})})}));
    ASSERT_TRUE(f.grid);
    ASSERT_EQ(f.grid->cells.size(), 4u);
    EXPECT_EQ(f.grid->cells[3].text, "total");
    EXPECT_EQ(f.grid->cells[3].row, 3u);
    EXPECT_EQ(f.parts.row_groups, (std::vector<std::uint64_t>{1, 2, 2, 3}));
    EXPECT_TRUE(f.grid->cells[0].header);
    EXPECT_FALSE(f.grid->cells[1].header);
    // A th counts as a header cell in the body as well, not only in a thead.
    EXPECT_TRUE(place(el("table", {el("tbody", {tr({th("i"), td("v")})})})).grid->cells[0].header);
    // Without a thead, a first row made up of th cells is the header; one td in it is enough for
    // none. With a thead its rows count whatever their cells are, and a th row after it does not
    // add to them.
    EXPECT_EQ(header_row_count(place(el("table", {tr({th("a"), th("b")}), tr({td("1")})})).parts), 1u);
    EXPECT_EQ(header_row_count(place(el("table", {tr({th("a"), td("b")})})).parts), 0u);
    EXPECT_EQ(header_row_count(
                  place(el("table", {el("thead", {tr({td("a")}), tr({td("b")})}), tr({th("c")})})).parts),
              2u);
    EXPECT_EQ(header_row_count(place(el("table")).parts), 0u);
}

TEST(PlaceCells, CellText) {
    // Runs of spaces shrink to one and br becomes a space. The text of script and style is lost,
    // but only script is reported; u is reported though its text stays.
    const Placed p = place(
        el("table",
           {tr({el("td", {text("  a   "), el("b", {text("b")}), el("br"), text("c"),
                          el("script", {text("x")}), el("u", {text("u")}), el("style", {text("s")})})})}));
    ASSERT_TRUE(p.grid);
    EXPECT_EQ(p.grid->cells[0].text, "a b cu");
    EXPECT_EQ(p.simplified, (std::vector<std::string>{"script", "u"}));
    // Cells outside a row are dropped, and the name td is listed once for both of them.
    const Placed lost = place(el("table", {td("lost"), el("tbody", {td("x"), tr({td("kept")})})}));
    EXPECT_EQ(lost.grid->cells.size(), 1u);
    EXPECT_EQ(lost.simplified, (std::vector<std::string>{"td"}));
}

// Runs without a host, so outside book mode, and hands the parser's own simplified value on to the
// walk.
std::string walk_text(std::string_view html, std::vector<std::string>* simplified = nullptr) {
    HtmlOutput parsed = html_output_blocks(html);
    HtmlContext ctx;
    HtmlWalk w = walk_html(parsed.blocks, ctx, parsed.simplified);
    if (simplified) *simplified = w.simplified;
    return w.fragment.text;
}

TEST(HtmlTable, ExampleInBothForms) {
    // The expected hints come from the same collector and writer, fed row by row. The spanning
    // cell "Total 3" is left out, as it belongs to no single column.
    HintLists hints(2);
    collect_width_hints(hints, 0, "Item", CellLook::Bold);
    collect_width_hints(hints, 0, "Tea", CellLook::Plain);
    collect_width_hints(hints, 1, "Cost", CellLook::Bold);
    collect_width_hints(hints, 1, "3", CellLook::Plain);
    const std::string grid =
        "#dvx-table(columns: 2, align: (auto, right, ), header: ((t: \"Item\", b: true), (t: \"Cost\", b: "
        "true), ), "
        "rows: (((t: \"Tea\"), (t: \"3\"), ), ((t: \"Total 3\", cs: 2), ), ), hints: " +
        write_width_hints(hints).text +
        ", sample-grid: (head: ((\"Item\", \"Cost\", ), ), rows: ((\"Tea\", \"3\", ), (none, none, ), )), "
        "nested: false, lead: [#strong[#\"Prices\"]])\n\n";
    // The colspan forces the dvx-table form, where the caption is the lead and the spanned row is
    // none in the sample grid. The same table without spans takes the dvx-csv form and carries the
    // caption in before.
    EXPECT_EQ(
        walk_text(
            "<table><caption>Prices</caption><thead><tr><th>Item</th><th>Cost</th></tr></thead>"
            "<tbody><tr><td>Tea</td><td>3</td></tr><tr><td colspan=2>Total 3</td></tr></tbody></table>"),
        grid);
    const std::string simple = walk_text(
        "<table><caption>Prices</caption><thead><tr><th>Item</th><th>Cost</th></tr></thead>"
        "<tbody><tr><td>Tea</td><td>3</td></tr><tr><td>Total</td><td>3</td></tr></tbody></table>");
    EXPECT_TRUE(simple.starts_with("#dvx-csv(")) << simple;
    EXPECT_TRUE(simple.ends_with(", before: [#strong[#\"Prices\"]])\n\n")) << simple;
}

TEST(HtmlTable, Edges) {
    std::vector<std::string> simplified;
    EXPECT_EQ(walk_text("<table><caption>only</caption></table>"), "");
    // 1001 is first capped at 1000, so both tables come to 1001 columns and both are left out, yet
    // the note appears once.
    EXPECT_EQ(walk_text("<table><tr><td colspan=1000>a</td><td>b</td></tr></table>"
                        "<table><tr><td colspan=1001>a</td><td>b</td></tr></table>",
                        &simplified),
              "");
    EXPECT_EQ(simplified, (std::vector<std::string>{"table (too large)"}));
    EXPECT_NE(walk_text("<ul><li><table><tr><td>a</td></tr></table></li></ul>").find("nested: true"),
              std::string::npos);
    // The first row is no header, so the th further down is only set bold.
    const std::string body_th = walk_text("<table><tr><td>a</td></tr><tr><th>i</th><td>b</td></tr></table>");
    EXPECT_NE(body_th.find("(t: \"i\", s: \"bold\")"), std::string::npos) << body_th;
    // Both thead rows end up in the header, and the td there is bold as well.
    const std::string two_heads = walk_text(
        "<table><thead><tr><th>a</th></tr><tr><td>b</td></tr></thead>"
        "<tr><td>c</td></tr></table>");
    EXPECT_NE(two_heads.find("header: ((t: \"a\", b: true), (t: \"b\", b: true), )"), std::string::npos)
        << two_heads;
    // The second row has no cells because both columns are covered from above; it must stay as an
    // empty row or the spans would reach into the third.
    const std::string covered = walk_text(
        "<table><tr><td rowspan=2>a</td><td "
        "rowspan=2>b</td></tr><tr></tr><tr><td>c</td><td>d</td></tr></table>");
    EXPECT_NE(
        covered.find("rows: (((t: \"a\", rs: 2), (t: \"b\", rs: 2), ), (), ((t: \"c\"), (t: \"d\"), ), )"),
        std::string::npos)
        << covered;
}

TEST(HtmlTable, LeadTakenByTheFirstTableOnly) {
    HtmlOutput parsed =
        html_output_blocks("<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table>");
    // The context is not const here: the walk takes the lead out of it, which the test checks
    // through the emptied text.
    HtmlContext ctx;
    ctx.lead = mrl::Fragment{"[#dvx-nb-label(prompt: \"Out [1]:\", widest: \"Out [1]:\")]", {}};
    HtmlWalk w = walk_html(parsed.blocks, ctx, false);
    EXPECT_TRUE(w.lead_taken);
    EXPECT_TRUE(ctx.lead.text.empty());
    const std::string& t = w.fragment.text;
    EXPECT_NE(t.find("before: [#block([#dvx-nb-label(prompt: \"Out [1]:\", widest: \"Out [1]:\")])])"),
              std::string::npos)
        << t;
    // Searches on from just past the first hit, so a second "before:" on the other table would
    // fail the test.
    EXPECT_EQ(t.find("before:", t.find("before:") + 1), std::string::npos);
    // A paragraph comes before the table, so the lead is not taken.
    HtmlOutput after_text = html_output_blocks("<p>x</p><table><tr><td>a</td></tr></table>");
    HtmlContext ctx2;
    ctx2.lead = mrl::Fragment{"[lead]", {}};
    EXPECT_FALSE(walk_html(after_text.blocks, ctx2, false).lead_taken);
}

}  // namespace
}  // namespace dorvex_emit::formats::html
