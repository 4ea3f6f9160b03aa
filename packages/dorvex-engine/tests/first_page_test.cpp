// A render's first page drawn beside the export of the rest: the picture the
// window is given is the saved file's first page, pixel for pixel, and the
// saved file is what it is without it.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"
#include "platform_pdf/png.hpp"
#include "render_harness.hpp"

namespace dorvex_engine {
namespace {

using ids::JobId;
using testing::RecordingSink;

const TypesetSettings kSettings{std::nullopt, false, true};

// A 48 × 32 picture of every shade of red over blue and green.
std::string gradient_png() {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 48; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 8),
                                     static_cast<std::uint8_t>(255 - x * 5), 255});
    const auto png = platform_pdf::png::encode_rgba(rgba.data(), 48 * 4, 48, 32, 48, 32,
                                                    platform_pdf::png::PixelOrder::Rgba)
                         .value();
    return std::string(png.begin(), png.end());
}

std::string pages_of_prose(int sections) {
    std::string md = "# Report\n\n";
    for (int s = 1; s <= sections; ++s) {
        md += "## Section " + std::to_string(s) + "\n\n";
        for (int p = 0; p < 3; ++p)
            md +=
                "This paragraph has *some* emphasis, a `code span` and plain words that fill the line "
                "until it wraps more than once, as a real report would. ";
        md += "\n\n- first point\n- second point with **bold**\n\n";
    }
    return md;
}

struct Case {
    const char* name;
    std::string text;
    dorvex_core::options::ConvertOptions options;
    bool renders = true;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"pages", pages_of_prose(30), {}});
    out.push_back(
        {"image", "# Picture\n\nBefore ![a gradient](gradient.png) after.\n\n" + pages_of_prose(6), {}});
    out.push_back({"formulas",
                   "# Formulas\n\nInline $E = mc^2$ and $\\sqrt{a^2 + b^2}$.\n\n$$\n\\int_0^1 x^2\\,dx = "
                   "\\frac{1}{3}\n$$\n\n$$\nA = \\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}\n$$\n\n" +
                       pages_of_prose(8),
                   {}});
    // The count of pages in every footer is known only after a pass.
    Case passes{"passes", pages_of_prose(12), {}};
    passes.options.footer.center = "Page {page} of {pages}";
    out.push_back(passes);
    // Archival, with a character no font has: the export fails.
    Case fails{"fails", "# Glyphs\n\nA hieroglyph: \U00013000.\n\n" + pages_of_prose(6), {}, false};
    fails.options.pdf_a = true;
    out.push_back(fails);
    return out;
}

Job job_of(const std::string& path, const dorvex_core::options::ConvertOptions& options) {
    files::JobFile f;
    f.path = path;
    f.state = files::Loaded{source::read_source(path).value()};
    f.id = ids::FileId{1};
    Job job(std::vector<files::JobFile>{std::move(f)}, options, false, dorvex_core::i18n::Lang::En);
    job.selected = ids::FileId{1};
    job.bump_rev();
    return job;
}

// An engine of one worker reporting to `sink`, drawing first pages beside
// the export or not.
Engine start_engine(const std::shared_ptr<RecordingSink>& sink, bool alongside) {
    EngineSeams seams;
    seams.sink = sink;
    seams.typeset = kSettings;
    seams.first_page_alongside = alongside;
    return worker::render_worker_start(EngineConfig{1, 64 << 20, dorvex_core::i18n::Lang::En, std::nullopt},
                                       std::move(seams))
        .value();
}

TEST(FirstPage, DrawnBesideTheExportItIsTheSavedFilesFirstPage) {
    const fixtures::TempDir dir;
    dir.file("gradient.png", gradient_png());
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".md", c.text);
        auto sink = std::make_shared<RecordingSink>();
        const Engine engine = start_engine(sink, true);
        const JobId id = engine.insert_job(job_of(path, c.options));
        const auto events = sink->wait(1);
        ASSERT_EQ(events.size(), 1u);
        const preview::PreviewKey first{id.value, 1, 1, 0, 800};
        if (!c.renders) {
            ASSERT_TRUE(std::holds_alternative<events::RenderFailedEvent>(events[0]));
            engine.stop_workers();
            EXPECT_FALSE(engine.state().previews.get(first).has_value());
            EXPECT_TRUE(std::holds_alternative<preview::NotCurrent>(
                preview::preview_page(engine, id.value, 1, 1, 0, 800)));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(events[0]))
            << std::get<events::RenderFailedEvent>(events[0]).error.detail;
        // Once the worker is done, the first page is there unasked.
        engine.stop_workers();
        ASSERT_TRUE(engine.state().previews.get(first).has_value());

        morla_utils::Arc<worker::RenderedPdf> render;
        engine.with_job(id, [&](Job& job) {
            render = std::get<worker::RenderOutcome::Rendered>(job.results.begin()->second.value).render;
            return false;
        });
        ASSERT_GE(render->doc.pages.size(), 2u);
        for (const std::uint32_t width : {400u, 800u, 1200u}) {
            const auto png = preview::preview_page(engine, id.value, 1, 1, 0, width);
            ASSERT_TRUE(std::holds_alternative<preview::Png>(png));
            EXPECT_EQ(*std::get<preview::Png>(png),
                      dorvex_render::rasterise_pdf_page(render->pdf, 0, width).value())
                << width;
        }
        // A later page is drawn from the saved file, which is the file a
        // render without the early page makes.
        const std::uint32_t later = static_cast<std::uint32_t>(render->doc.pages.size() - 1);
        const auto last = preview::preview_page(engine, id.value, 1, 1, later, 800);
        ASSERT_TRUE(std::holds_alternative<preview::Png>(last));
        EXPECT_EQ(*std::get<preview::Png>(last),
                  dorvex_render::rasterise_pdf_page(render->pdf, later, 800).value());
        images::UncachedImages images;
        auto in = convert::convert_document(*source::read_source(path).value(), c.options,
                                            dorvex_core::i18n::Lang::En, images)
                      .value();
        const convert::RenderedDoc alone = convert::typeset_document(std::move(in), kSettings).value();
        const auto bytes = [](const platform_pdf::Blob& b) {
            return std::string(reinterpret_cast<const char*>(b.bytes().data()), b.bytes().size());
        };
        EXPECT_EQ(bytes(*render->doc.pdf), bytes(*alone.pdf));
    }
}

// Asked for as soon as the window hears of the render, it is still being
// drawn or just drawn: either way the saved file's first page.
TEST(FirstPage, AskedForWhileDrawnItIsTheSamePicture) {
    const fixtures::TempDir dir;
    const std::string path = dir.file("report.md", pages_of_prose(20));
    auto sink = std::make_shared<RecordingSink>();
    const Engine engine = start_engine(sink, true);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        const JobId id = engine.insert_job(job_of(path, {}));
        const auto events = sink->wait(n);
        ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(events.back()));
        const preview::PreviewResult asked = preview::preview_page(engine, id.value, 1, 1, 0, 800);
        ASSERT_TRUE(std::holds_alternative<preview::Png>(asked));
        morla_utils::Arc<worker::RenderedPdf> render;
        engine.with_job(id, [&](Job& job) {
            render = std::get<worker::RenderOutcome::Rendered>(job.results.begin()->second.value).render;
            return false;
        });
        EXPECT_EQ(*std::get<preview::Png>(asked),
                  dorvex_render::rasterise_pdf_page(render->pdf, 0, 800).value());
        engine.close_job(id);
    }
    engine.stop_workers();
}

// The window asked its last first page at 1600 pixels: the next render's
// first page is drawn at that width; on one processor, none is drawn.
TEST(FirstPage, DrawnAtTheWidthLastAskedAndOnlyBesideAnotherProcessor) {
    const fixtures::TempDir dir;
    const std::string path = dir.file("report.md", pages_of_prose(8));
    for (const bool alongside : {true, false}) {
        SCOPED_TRACE(alongside);
        auto sink = std::make_shared<RecordingSink>();
        const Engine engine = start_engine(sink, alongside);
        const JobId one = engine.insert_job(job_of(path, {}));
        sink->wait(1);
        ASSERT_TRUE(
            std::holds_alternative<preview::Png>(preview::preview_page(engine, one.value, 1, 1, 0, 1500)));
        const JobId two = engine.insert_job(job_of(path, {}));
        sink->wait(2);
        engine.stop_workers();
        EXPECT_EQ(engine.state().previews.get({two.value, 1, 1, 0, 1600}).has_value(), alongside);
        EXPECT_FALSE(engine.state().previews.get({two.value, 1, 1, 0, 800}).has_value());
    }
}

// A page alone is the whole file: it is drawn from the saved file only.
TEST(FirstPage, AOnePageDocumentIsNotExportedTwice) {
    const fixtures::TempDir dir;
    const std::string path = dir.file("note.md", "# Note\n\nOne short page.\n");
    auto sink = std::make_shared<RecordingSink>();
    const Engine engine = start_engine(sink, true);
    const JobId id = engine.insert_job(job_of(path, {}));
    ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(sink->wait(1).at(0)));
    engine.stop_workers();
    EXPECT_FALSE(engine.state().previews.get({id.value, 1, 1, 0, 800}).has_value());
    EXPECT_TRUE(std::holds_alternative<preview::Png>(preview::preview_page(engine, id.value, 1, 1, 0, 800)));
}

}  // namespace
}  // namespace dorvex_engine
