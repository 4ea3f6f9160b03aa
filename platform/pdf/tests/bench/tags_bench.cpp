// The structure tree of a tagged document at the writer: 100 pages of a
// heading and 20 paragraphs of three lines each, with one 50 x 10 table
// (header row, every data cell naming its column's header), or with such a
// table on every page. Timed: building the tree and finishing the file;
// the pages' marked content is made beforehand.

#include <benchmark/benchmark.h>

#include "platform_pdf/document.hpp"

namespace {

using namespace platform_pdf;

constexpr int kPages = 100, kParagraphs = 20, kLines = 3, kRows = 50, kCols = 10;

// The content ids of each page in the order their spans were opened. The tree builder takes them
// in that same order.
struct Marked {
    std::vector<std::vector<ContentId>> spans;  // per page
};

Tag tag(TagKind k) {
    Tag t;
    t.kind = k;
    return t;
}

// Appends one table to `out` and takes 500 ids from `ids`, row by row. `at` is the caller's cursor
// and is left after the last id used, so the caller must have made enough spans beforehand.
void table(std::vector<TagNode>& out, const std::vector<ContentId>& ids, std::size_t& at, int number) {
    std::vector<TagNode> head, body;
    for (int r = 0; r < kRows; ++r) {
        std::vector<TagNode> cells;
        for (int c = 0; c < kCols; ++c) {
            Tag t = tag(r == 0 ? TagKind::TH : TagKind::TD);
            // The name ends in y0 in each row, so a data cell arrives at the very string its
            // column's header was given: column 4 of table 3 is U3x4y0 in both. The table number
            // keeps the names of different tables apart.
            std::string id = "U";
            id += std::to_string(number);
            id += 'x';
            id += std::to_string(c);
            id += "y0";
            if (r == 0) {
                t.id = id;
                t.attrs.scope = TableHeaderScope::Column;
            } else {
                t.attrs.headers.push_back(id);
            }
            cells.push_back(tag_node(std::move(t), {tag_node(ids[at++])}));
        }
        (r == 0 ? head : body).push_back(tag_node(tag(TagKind::TR), std::move(cells)));
    }
    // Initializer lists copy: whole subtrees are moved in.
    std::vector<TagNode> parts;
    parts.push_back(tag_node(tag(TagKind::THead), std::move(head)));
    parts.push_back(tag_node(tag(TagKind::TBody), std::move(body)));
    out.push_back(tag_node(tag(TagKind::Table), std::move(parts)));
}

void run(benchmark::State& state, bool table_every_page) {
    std::size_t elements = 0;
    for (auto _ : state) {
        // Settings, pages and spans are rebuilt for each pass because finishing uses up the
        // document; the clock stands still meanwhile.
        state.PauseTiming();
        Settings s;
        s.tagged = true;
        s.threads = 1;
        Document doc(s);
        Marked m;
        for (int p = 0; p < kPages; ++p) {
            auto page = doc.start_page(PageSettings{});
            // Must equal what the tree below consumes: 1 heading, 60 lines and, with a table, 500
            // cells, so 561 or 61. Too few would send the cursor past the end of the page's ids.
            int n = 1 + kParagraphs * kLines + ((table_every_page || p == 0) ? kRows * kCols : 0);
            std::vector<ContentId> ids;
            for (int i = 0; i < n; ++i) {
                // The spans stay empty: only their ids matter to the tree.
                ids.push_back(page.begin_span({}));
                page.end_marked();
            }
            m.spans.push_back(std::move(ids));
            doc.finish_page(std::move(page));
        }
        state.ResumeTiming();

        TagTree tree;
        elements = 0;
        for (int p = 0; p < kPages; ++p) {
            const auto& ids = m.spans[static_cast<std::size_t>(p)];
            std::size_t at = 0;
            Tag h = tag(TagKind::Hn);
            // Heading levels run 1, 2, 3 and then start again at 1.
            h.level = 1 + p % 3;
            h.title = "Section";
            tree.children.push_back(tag_node(std::move(h), {tag_node(ids[at++])}));
            for (int k = 0; k < kParagraphs; ++k) {
                std::vector<TagNode> lines;
                for (int l = 0; l < kLines; ++l) lines.push_back(tag_node(ids[at++]));
                tree.children.push_back(tag_node(tag(TagKind::P), std::move(lines)));
            }
            // The same condition as in the span count above; the two have to change together. The
            // page number plus one serves as the table's number.
            if (table_every_page || p == 0) table(tree.children, ids, at, p + 1);
        }
        doc.set_tag_tree(std::move(tree));
        auto r = doc.finish();
        if (r.is_err()) state.SkipWithError("the writer failed");
        benchmark::DoNotOptimize(r);
    }
    (void)elements;
}

void BM_TagTree100PagesOneTable(benchmark::State& state) { run(state, false); }
void BM_TagTree100PagesTableEachPage(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_TagTree100PagesOneTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagTree100PagesTableEachPage)->Unit(benchmark::kMillisecond);

}  // namespace
