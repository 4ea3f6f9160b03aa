// The writer's speed on one core: a 100-page document of 3,000 glyphs a
// page in 3 fonts, subsetting 300 glyphs of a static and of a variable
// font, and the check of a variable font before it is pinned.

#include <benchmark/benchmark.h>

#include "font_impl.hpp"
#include "platform_pdf/document.hpp"
#include "shaping.hpp"

namespace {

using namespace platform_pdf;
using pdf_test::read_file;
using pdf_test::shape;

const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
const char* kVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// Opens face 0 of the file, at the given variation coordinates if there are some. A font that
// can't be opened ends the program, so no benchmark runs without its input.
morla_utils::Arc<Font> load(const char* path, std::vector<Variation> coords = {}) {
    auto r = Font::create(make_blob(read_file(path)), 0, coords);
    if (r.is_err()) std::abort();
    return std::move(r).value();
}

const char* kWords =
    "Typesetting turns text into pages: lines are broken, hyphenated and justified, glyphs placed by "
    "the shaper, and every page written with its fonts subset to the glyphs it uses. Quick brown foxes "
    "jump over lazy dogs; Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich (1234567890).";

// Lines are cut and shaped before the loop, so the timing covers drawing and finishing but no
// shaping.
void BM_Document100Pages(benchmark::State& state) {
    struct Line {
        int font;
        std::string text;
        std::vector<Glyph> glyphs;
    };
    std::vector<morla_utils::Arc<Font>> fonts;
    for (const char* f : kFonts) fonts.push_back(load(f));
    // 50 lines of 60 glyphs a page, each from another part of the text.
    std::string words(kWords);
    std::vector<Line> lines;
    // 150 lines make three different pages. The font changes with each line, so a page uses all
    // three.
    for (int i = 0; i < 150; ++i) {
        // The modulus keeps 60 bytes available from `start`, so each line gets its full length.
        // These are bytes, not letters, and the counter below therefore adds up the glyphs really
        // shaped.
        std::size_t start = (i * 37) % (words.size() - 60);
        Line l{i % 3, words.substr(start, 60), {}};
        l.glyphs = shape(kFonts[l.font], l.text);
        lines.push_back(std::move(l));
    }
    std::size_t bytes = 0, glyphs = 0;
    for (auto _ : state) {
        Settings s;
        s.threads = 1;
        Document doc(s);
        glyphs = 0;
        for (int p = 0; p < 100; ++p) {
            PageSettings ps;
            auto page = doc.start_page(ps);
            page.set_fill(Fill{Color(Rgb{0, 0, 0})});
            for (int l = 0; l < 50; ++l) {
                const Line& line = lines[(p * 50 + l) % lines.size()];
                // Lines are 14 units apart, from 60 for the first to 746 for the last. The
                // transform is popped after each line, so the offsets do not add up.
                page.push_transform(Transform::translate(50, 60 + l * 14.0f));
                page.draw_glyphs(fonts[line.font], 10, line.glyphs, line.text);
                page.pop();
                glyphs += line.glyphs.size();
            }
            doc.finish_page(std::move(page));
        }
        auto r = doc.finish();
        if (r.is_err()) std::abort();
        bytes = r.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    // Both counters describe the last document written, divided by its 100 pages.
    state.counters["KB/page"] = bytes / 100.0 / 1024.0;
    state.counters["glyphs/page"] = glyphs / 100.0;
}
BENCHMARK(BM_Document100Pages)->Unit(benchmark::kMillisecond);

// A dotted fill as an outline draws it: 50 entries a page, each 63 copies
// of one dot at fractional places, for 20 pages; content left
// uncompressed, so that the runs' writing is what is measured. Each dot
// pushed, drawn and popped (0), drawn at its place (1) or each line's
// dots drawn at their places at once (2).
void BM_DottedFill1000Entries(benchmark::State& state) {
    const auto font = load(kFonts[0]);
    const std::vector<Glyph> dot = shape(kFonts[0], ".");
    const bool at = state.range(0) == 1;
    const bool each = state.range(0) == 2;
    // Kept outside the loops so that clearing it for each line retains its storage, and allocation
    // stays out of the timing.
    std::vector<Transform> row;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Settings s;
        s.threads = 1;
        s.readable = true;
        Document doc(s);
        for (int p = 0; p < 20; ++p) {
            auto page = doc.start_page(PageSettings{});
            page.set_fill(Fill{Color(Rgb{0, 0, 0})});
            for (int l = 0; l < 50; ++l) {
                if (each) {
                    row.clear();
                    for (int k = 0; k < 63; ++k)
                        row.push_back(Transform::translate(174.5f + k * 5.0303f, 96.8041f + l * 14.1f));
                    page.draw_glyphs_at_each(row, font, 11, dot, ".");
                    continue;
                }
                for (int k = 0; k < 63; ++k) {
                    // The same places as in the batched case above, so that the three modes draw
                    // the same dots and their rates can be compared. The last of a line lies at
                    // about x = 486.38.
                    const Transform t = Transform::translate(174.5f + k * 5.0303f, 96.8041f + l * 14.1f);
                    if (at) {
                        page.draw_glyphs_at(t, font, 11, dot, ".");
                        continue;
                    }
                    page.push_transform(t);
                    page.draw_glyphs(font, 11, dot, ".");
                    page.pop();
                }
            }
            doc.finish_page(std::move(page));
        }
        auto r = doc.finish();
        if (r.is_err()) std::abort();
        bytes = r.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    // 63,000 dots per pass; the flag multiplies this by the number of passes and divides by the
    // time.
    state.counters["runs/s"] =
        benchmark::Counter(20.0 * 50 * 63, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DottedFill1000Entries)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Times the subsetter alone, on a font that is already loaded, with no document around it. The
// glyph list is made once and reused.
void subset_bench(benchmark::State& state, morla_utils::Arc<Font> font) {
    std::vector<uint16_t> glyphs;
    // Glyphs 0, 3, 6 and so on up to 897. In a font with fewer glyphs the modulus wraps to the
    // start, which may repeat some.
    for (uint16_t g = 0; g < 300; ++g) glyphs.push_back(static_cast<uint16_t>(g * 3 % font->glyph_count()));
    // Sorting has to come first, since std::unique drops only neighbouring repeats.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    std::size_t size = 0;
    for (auto _ : state) {
        // Aborts on failure, so a rejected font can't be reported as a quick subset.
        auto sub = detail::subset_font(font->impl(), glyphs, false);
        if (!sub.ok) std::abort();
        size = sub.program.size();
    }
    state.counters["KB"] = size / 1024.0;
}

void BM_Subset300TrueType(benchmark::State& state) { subset_bench(state, load(kFonts[0])); }
BENCHMARK(BM_Subset300TrueType)->Unit(benchmark::kMillisecond);

void BM_Subset300Instanced(benchmark::State& state) {
    // An instance at weight 650, fixed when the font is loaded; the subsetter meets the
    // coordinates through the font.
    subset_bench(state, load(kVariable, {{font_tag('w', 'g', 'h', 't'), 650}}));
}
BENCHMARK(BM_Subset300Instanced)->Unit(benchmark::kMillisecond);

// The check of a variable font's tables before it is pinned, without its
// cache: the built-in variable faces (0 to 3) and Inter (4).
void BM_VariationsCheck(benchmark::State& state) {
    const std::string dir = std::string(DORVEX_SOURCE_DIR) + "/node_modules/";
    const std::string paths[] = {dir + "source-sans/VF/SourceSans3VF-Upright.ttf",
                                 dir + "source-sans/VF/SourceSans3VF-Italic.ttf",
                                 dir + "source-serif/VAR/SourceSerif4Variable-Roman.ttf",
                                 dir + "source-serif/VAR/SourceSerif4Variable-Italic.ttf", kVariable};
    const std::string bytes = read_file(paths[state.range(0)].c_str());
    // A view of `bytes`, not a copy: the string must stay alive and unchanged through the loop.
    // Reading the file is outside the timing.
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (auto _ : state)
        if (!detail::variations_sound(file, 0)) std::abort();
    state.SetLabel(paths[state.range(0)].substr(paths[state.range(0)].rfind('/') + 1));
    // Bytes over all passes, from which the library reports a throughput that allows for the
    // files' different sizes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
// The range must match the five entries of `paths`, which the argument indexes directly.
BENCHMARK(BM_VariationsCheck)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
