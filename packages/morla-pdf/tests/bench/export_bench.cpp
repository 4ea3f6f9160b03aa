// The export's speed on one core: a 100-page document of 3,000 glyphs a
// page in 3 fonts, and 100 pages of fills, from laid-out frames to the
// bytes of the file.
#include <benchmark/benchmark.h>

#include "doc_fixtures.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/text/text.hpp"

namespace {

using namespace doc_test;

// The fonts are loaded from these fixed paths, so they must be installed where the benchmark runs.
const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};

const char* kWords =
    "Typesetting turns text into pages: lines are broken, hyphenated and justified, glyphs placed by "
    "the shaper, and every page written with its fonts subset to the glyphs it uses. Quick brown foxes "
    "jump over lazy dogs; Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich (1234567890).";

// Fonts, text runs and frames are made before the loop, so only the export is timed.
void BM_Export100Pages(benchmark::State& state) {
    std::vector<tf::Font> fonts;
    for (const char* f : kFonts) fonts.push_back(engine_font(f));
    std::string words(kWords);
    std::vector<lf::TextItem> lines;
    for (int i = 0; i < 150; ++i) {
        std::size_t start = (i * 37) % (words.size() - 60);
        lines.push_back(text_item(fonts[i % 3], kFonts[i % 3], 10, words.substr(start, 60)));
    }
    PagedDocument doc;
    std::size_t glyphs = 0;
    for (int p = 0; p < 100; ++p) {
        lf::Frame frame = lf::Frame::hard(sz(595, 842));
        for (int l = 0; l < 50; ++l) {
            const auto& line = lines[(p * 50 + l) % lines.size()];
            frame.push_item(at(50, 60 + l * 14.0), line);
            glyphs += line.glyphs.size();
        }
        doc.pages.push_back(page_of(frame));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        // `doc` is passed without a move, so its frames are there for the next iteration; an
        // export that is given the document empties them.
        auto r = morla_pdf::export_document(doc, {});
        if (r.is_err()) std::abort();
        bytes = r.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    // Taken from the last iteration's file: 512,000 bytes over 100 pages would show as 5 KB a
    // page.
    state.counters["KB/page"] = bytes / 100.0 / 1024.0;
    state.counters["glyphs/page"] = glyphs / 100.0;
}
BENCHMARK(BM_Export100Pages)->Unit(benchmark::kMillisecond);

// 100 pages of an outline's lines: each a title and a fill of about 90
// dots held as one repeat item, as outline entries are laid out.
void BM_Export100PagesOfFills(benchmark::State& state) {
    const tf::Font font = engine_font(kFonts[1]);
    const lf::TextItem dot = text_item(font, kFonts[1], 11, ".");
    lf::Frame piece = lf::Frame::soft(sz(3.1, 13));
    piece.push_item(at(0, 10), dot);
    PagedDocument doc;
    for (int p = 0; p < 100; ++p) {
        lf::Frame frame = lf::Frame::hard(sz(595, 842));
        for (int l = 0; l < 48; ++l) {
            frame.push_item(at(70, 80 + l * 14.5), text_item(font, kFonts[1], 11, "A heading of some words"));
            lf::Frame fill = lf::Frame::soft(sz(300, 13));
            // Copies step by advance plus gap, 3.1 + 0.2 = 3.3 pt. The first is at 0.4 pt and the
            // 90th at 0.4 + 89 * 3.3 = 294.1 pt, so its end at 297.2 pt still fits the 300 pt
            // frame.
            fill.push_repeat(lf::RepeatItem{piece, 90, pt(0.4).to_raw(), pt(3.1).to_raw(), pt(0.2).to_raw()});
            lf::GroupItem group(std::move(fill));
            // The dots sit 10 pt down in their piece, so a group placed at 70 puts them on the
            // title's baseline at 80.
            frame.push_item(at(200, 70 + l * 14.5), lf::FrameItem(std::move(group)));
        }
        doc.pages.push_back(page_of(frame));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = morla_pdf::export_document(doc, {});
        if (r.is_err()) std::abort();
        bytes = r.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["KB/page"] = bytes / 100.0 / 1024.0;
}
BENCHMARK(BM_Export100PagesOfFills)->Unit(benchmark::kMillisecond);

// Headings of levels 1 to 100,000, each nested in the one before: the
// outline is planned, converted and written without recursion.
void BM_Outline100000Levels(benchmark::State& state) {
    PagedDocument doc;
    auto in = std::make_shared<TestIntrospector>();
    lf::Frame frame = lf::Frame::hard(sz(595, 842));
    // `i` is both the heading's level and its element number. Levels rise by exactly one, so no
    // heading is a sibling of another and the outline is a single chain 100,000 deep.
    for (int i = 1; i <= 100000; ++i) {
        morla_library::model::heading::HeadingElem h;
        h.level = morla_library::foundations::smart::Smart<std::int64_t>::custom(i);
        h.body = morla_library::text::text_elem_from_str(morla_utils::CompactStr("Heading"));
        // All headings share one point on one page, which keeps page content small beside the
        // outline.
        place(frame, *in, at(0, 0), morla_library::foundations::content::content_new(std::move(h)), i);
    }
    doc.pages.push_back(page_of(frame));
    doc.introspector = in;
    for (auto _ : state) {
        auto r = morla_pdf::export_document(doc, {});
        if (r.is_err()) std::abort();
        benchmark::DoNotOptimize(r.value().size());
    }
}
BENCHMARK(BM_Outline100000Levels)->Unit(benchmark::kMillisecond);

}  // namespace
