// The tag tree's speed: 100 pages holding tables of 50 rows of 10 cells
// (on every page, or one among forty paragraphs a page), through the
// tagging pass, the replay of page conversion (without drawing) and
// finishing into the writer's structure tree.
#include <benchmark/benchmark.h>

#include "doc_fixtures.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "tags/tags.hpp"

namespace {

using namespace doc_test;
namespace lib = morla_library;
namespace lg = morla_library::layout::grid;
namespace tg = morla_pdf::tags;
using lib::foundations::content::content_new;
using lib::foundations::smart::Smart;
using lib::introspection::tag::Tag;
using lib::introspection::tag::TagMarks;

// One table has 10 * 50 = 500 cells, so 100 pages of tables have 50,000.
constexpr std::uint32_t kCols = 10, kRows = 50, kPages = 100;

Content table_elem() {
    std::vector<lib::layout::Sizing> c(kCols, lib::layout::Sizing::auto_()),
        r(kRows, lib::layout::Sizing::auto_());
    // One entry for each place in the grid; the count has to follow kCols and kRows.
    std::vector<lg::GridEntry> entries(kCols * kRows, lg::GridEntry(lg::Cell{}));
    std::vector<lg::Repeatable<lg::Header>> headers;
    headers.push_back({lg::Header{0, 1, 1, false}, true});
    lib::model::table::TableElem t;
    t.grid = morla_utils::make_arc<lg::CellGrid>(
        lg::assemble_cell_grid(c, r, {}, {}, {}, {}, std::move(headers), std::nullopt, std::move(entries)));
    return content_new(std::move(t));
}

// The replay in the benchmark advances only on tags whose `tagged` mark is set, so every tag built
// here carries it.
constexpr TagMarks kTagged{true, true};

// Forty paragraphs with a strong word each.
void paragraphs(lf::Frame& frame, std::uint64_t& next) {
    for (int i = 0; i < 40; ++i) {
        Content par = content_new(lib::model::par::ParElem{});
        // The location is kept in a variable because the element is moved into its start tag, and
        // the end tag still has to name it.
        const Location pl = location_of(next++);
        par.set_location(pl);
        Content strong = content_new(lib::model::strong::StrongElem{});
        const Location sl = location_of(next++);
        strong.set_location(sl);
        frame.push_item(at(0, i * 20.0), lf::FrameItem(Tag::start_of(std::move(par), kTagged)));
        frame.push_item(at(0, i * 20.0), lf::FrameItem(Tag::start_of(std::move(strong), kTagged)));
        // The strong element ends before its paragraph does. Tags must nest like brackets, or the
        // pass does not balance. Each paragraph gives four tags, so a page of forty gives 160.
        frame.push_item(at(0, i * 20.0), lf::FrameItem(Tag::end_at(sl, {}, kTagged)));
        frame.push_item(at(0, i * 20.0), lf::FrameItem(Tag::end_at(pl, {}, kTagged)));
    }
}

// With `every_page`, a table on each page; otherwise one table on the first
// page and paragraphs on all.
PagedDocument document(bool every_page) {
    PagedDocument doc;
    // One counter runs through the whole document, so no two elements share a location, on
    // different pages either.
    std::uint64_t next = 1;
    const Content table = table_elem();
    for (std::uint32_t p = 0; p < kPages; ++p) {
        lf::Frame frame = lf::Frame::hard(sz(595, 842));
        if (!every_page) {
            paragraphs(frame, next);
            // Without `every_page`, later pages are finished here with paragraphs alone. Page 0
            // falls through and gets the table after its paragraphs.
            if (p > 0) {
                doc.pages.push_back(page_of(std::move(frame)));
                continue;
            }
        }
        // The table is built once, and each page that shows it sets a location on a copy of its
        // own.
        Content t = table;
        const Location tl = location_of(next++);
        t.set_location(tl);
        frame.push_item(at(0, 0), lf::FrameItem(Tag::start_of(t, kTagged)));
        // Each cell opens and closes between the table's start and end tags, which makes 2 + 2 *
        // 500 = 1002 tags for a table.
        for (std::uint32_t y = 0; y < kRows; ++y)
            for (std::uint32_t x = 0; x < kCols; ++x) {
                lib::model::table::TableCell cell;
                cell.x = Smart<std::uint64_t>::custom(x);
                cell.y = Smart<std::uint64_t>::custom(y);
                Content c = content_new(std::move(cell));
                const Location cl = location_of(next++);
                c.set_location(cl);
                frame.push_item(at(x * 50.0, y * 15.0), lf::FrameItem(Tag::start_of(std::move(c), kTagged)));
                frame.push_item(at(x * 50.0, y * 15.0), lf::FrameItem(Tag::end_at(cl, {}, kTagged)));
            }
        frame.push_item(at(0, 0), lf::FrameItem(Tag::end_at(tl, {}, kTagged)));
        doc.pages.push_back(page_of(std::move(frame)));
    }
    return doc;
}

// range(0): 0 the pass alone, 1 with the replay, 2 through finishing;
// range(1): 1 a table on every page, 0 one table among paragraphs.
void BM_TagTree100PagesOfTables(benchmark::State& state) {
    // The document is built once, outside the timing, and is only read by the loop.
    const PagedDocument doc = document(state.range(1) != 0);
    const auto phases = state.range(0);
    morla_pdf::PdfOptions options;
    options.tagged = true;
    for (auto _ : state) {
        // Tagging is switched on twice, in the writer's settings and in the export options the
        // tree reads. Writer and tree are new in each iteration, because the phases change them.
        platform_pdf::Settings s;
        s.tagged = true;
        platform_pdf::Document writer(s);
        tg::TagTree tree(doc.info, options);
        // The pass goes through every page and is closed by finish_pass before the replay begins;
        // the replay then walks the same pages in the same order.
        for (const auto& page : doc.pages)
            if (tg::build_frame(tree, page.frame).is_err()) state.SkipWithError("pass failed");
        if (tg::finish_pass(tree).is_err()) state.SkipWithError("pass unbalanced");
        // Stopping early is how the phases are told apart: the cost of the replay is the
        // difference between phases 1 and 0, that of finishing between 2 and 1.
        if (phases == 0) continue;
        for (const auto& page : doc.pages) {
            platform_pdf::Surface surface = writer.start_page({});
            tg::tags_page_start(tree, surface);
            // Only the top level of the frame is walked, which is enough because these pages hold
            // no groups. The tree moves on once for each tagged start or end, in the order the
            // pass met them.
            for (const auto& e : page.frame.entries())
                if (const auto* t = e.item.get_if<Tag>(); t && t->marks.tagged)
                    tg::tags_advance(tree, surface);
            // Comes before finish_page, which takes the surface away.
            tg::tags_page_end(tree, surface);
            writer.finish_page(std::move(surface));
        }
        if (phases == 1) continue;
        auto finished = tg::finish_tags(tree);
        if (finished.is_err()) state.SkipWithError("finishing failed");
        benchmark::DoNotOptimize(finished);
    }
}
// Three phases times two layouts give six runs; the first list is range(0), the second range(1).
// The pair 2, 0 times everything through finishing on the document with one table.
BENCHMARK(BM_TagTree100PagesOfTables)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"phases", "table_every_page"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
