// The budgeted caches: eviction by age within the budget, values too large
// to keep, absent scaled images, and the widths previews are made at; and
// the pixels of a render's previews.
#include "dorvex_engine/preview.hpp"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "dorvex_engine/convert.hpp"
#include "dorvex_render/compile.hpp"
#include "dorvex_render/export.hpp"
#include "dorvex_render/probe.hpp"

namespace dorvex_engine {
namespace {

struct IntHash {
    std::size_t operator()(int v) const noexcept { return static_cast<std::size_t>(v); }
};

TEST(BudgetCache, OldestGoFirstAndTooLargeIsNotKept) {
    BudgetCache<int, int, IntHash> cache(100);
    cache.store(1, 10, 40);
    cache.store(2, 20, 40);
    EXPECT_EQ(cache.get(1), 10);  // 1 is now newer than 2
    cache.store(3, 30, 40);
    EXPECT_EQ(cache.get(2), std::nullopt);
    EXPECT_EQ(cache.get(1), 10);
    EXPECT_EQ(cache.total(), 80u);
    // Larger than the whole budget: not kept, nothing else lost.
    cache.store(4, 40, 101);
    EXPECT_EQ(cache.get(4), std::nullopt);
    EXPECT_EQ(cache.size(), 2u);
    // Storing a key again replaces it.
    cache.store(1, 11, 61);
    EXPECT_EQ(cache.get(1), 11);
    EXPECT_EQ(cache.get(3), std::nullopt);
    EXPECT_EQ(cache.total(), 61u);
}

TEST(ScaledImageCache, AbsentValuesAreKeptToo) {
    images::ScaledImageCache cache(1000);
    int made = 0;
    auto none = [&] {
        ++made;
        return images::ScaledValue{};
    };
    EXPECT_EQ(cache.get_or_make({7, 10, 10}, none), std::nullopt);
    EXPECT_EQ(cache.get_or_make({7, 10, 10}, none), std::nullopt);
    EXPECT_EQ(made, 1);
    auto some = [&] {
        ++made;
        return images::ScaledValue{images::ScaledImage{source::Bytes(std::vector<std::uint8_t>(900)), 1}};
    };
    EXPECT_EQ(cache.get_or_make({7, 20, 20}, some)->bytes.size(), 900u);
    EXPECT_EQ(cache.get_or_make({7, 20, 20}, some)->bytes.size(), 900u);
    EXPECT_EQ(made, 2);
    // 900 + 64 fit; another 900 pushes both older entries out.
    cache.get_or_make({8, 20, 20}, some);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(Preview, WidthsSnapUp) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1, 400},     {400, 400},   {401, 800},
                                                             {1200, 1200}, {1600, 1600}, {1601, 2400},
                                                             {2400, 2400}, {10000, 2400}};
    for (const auto& [asked, made] : cases) EXPECT_EQ(preview::snap_width(asked), made) << asked;
}

TEST(Preview, EvictionsByJobDocumentAndRevision) {
    preview::PreviewCache cache(1 << 20);
    auto png = [] { return morla_utils::make_arc<std::vector<std::uint8_t>>(10); };
    cache.store({1, 1, 1, 0, 400}, png());
    cache.store({1, 1, 2, 0, 400}, png());
    cache.store({1, 2, 1, 0, 400}, png());
    cache.store({2, 1, 1, 0, 400}, png());
    cache.evict_job(ids::JobId{1}, std::pair{ids::DocId::file(ids::FileId{1}), ids::Rev{1}});
    EXPECT_EQ(cache.size(), 3u);
    cache.evict_doc(ids::JobId{1}, 2);
    EXPECT_EQ(cache.size(), 2u);
    cache.evict_job(ids::JobId{1});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.get({2, 1, 1, 0, 400}));
}

// The repository's Markdown files, rendered: each of their first pages
// drawn for a preview (from the copy of the render's own file that
// previews draw from) has the pixels of the same page drawn from the file
// as it is, in a grey page of text and in pages of images, math, tables
// and code in their several fonts and colours.
TEST(PreviewPixels, ARendersPagesDrawAsItsFileDoes) {
    namespace fs = std::filesystem;
    const fs::path root = DORVEX_SOURCE_DIR;
    std::vector<fs::path> files = {root / "README.md"};
    for (const fs::path folder : {root / "packages/dorvex-emit/tests/fixtures/markdown",
                                  root / "tools/dvx-convert/tests", root / "tools/dvx-md2mrl/tests"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".md") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);
    const TypesetSettings settings{std::nullopt, false, true};
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        auto src = source::read_source(file.string());
        ASSERT_TRUE(src.is_ok());
        images::UncachedImages images;
        auto in = convert::convert_document(*src.value(), dorvex_core::options::ConvertOptions{},
                                            dorvex_core::i18n::Lang::En, images);
        ASSERT_TRUE(in.is_ok()) << in.error().fmt();
        auto doc = convert::typeset_document(std::move(in).value(), settings);
        ASSERT_TRUE(doc.is_ok()) << doc.error().fmt();
        const dorvex_render::PreviewPdf own = dorvex_render::PreviewPdf::of_render(doc.value().pdf);
        auto as_is = dorvex_render::open_preview_pdf(doc.value().pdf);
        ASSERT_TRUE(as_is.is_ok()) << as_is.error();
        const std::uint32_t pages = std::min<std::uint32_t>(3, static_cast<std::uint32_t>(own.page_count()));
        for (std::uint32_t page = 0; page < pages; ++page) {
            for (const std::uint32_t width : {400u, 800u, 1600u}) {
                auto drawn = dorvex_render::rasterise_pdf_page(own, page, width);
                auto expected = dorvex_render::rasterise_pdf_page(as_is.value(), page, width);
                ASSERT_TRUE(drawn.is_ok() && expected.is_ok());
                EXPECT_TRUE(drawn.value() == expected.value()) << "page " << page + 1 << " at " << width;
            }
        }
    }
}

// Text from a tenth of a point to six points in each TrueType family,
// upright, turned, slanted, mirrored and on a turned page, and from 4 to
// 32 points upright, drawn at each width (the renderer places glyphs at
// fractions of a pixel or not by the height of their font's box): the
// render's own copy draws the pixels of the file as it is.
TEST(PreviewPixels, TinyAndTurnedTextDrawsAsItsFileDoes) {
    std::string source = "#set page(width: 600pt, height: 500pt, margin: 4pt)\n";
    for (const char* family :
         {"Source Sans 3", "Source Serif 4", "DejaVu Sans", "DejaVu Sans Mono", "JetBrains Mono"}) {
        source += "#set text(font: \"" + std::string(family) + "\")\n";
        source += "#for s in range(1, 61, step: 3) [#text(size: s * 0.1pt)[Wg Ay] ";
        source += "#rotate(90deg)[#text(size: s * 0.1pt)[Turned]] ";
        source += "#rotate(-33deg)[#text(size: s * 0.1pt)[Slanted]] ";
        source += "#scale(x: -100%)[#text(size: s * 0.1pt)[Mirror]] ";
        source += "#rotate(180deg)[#text(size: s * 0.1pt)[Upside]]]\n";
        source += "#for s in range(4, 31, step: 2) [#text(size: s * 1pt)[Wg] #text(size: s * 1.07pt)[Ay]]\n";
    }
    source += "#page(flipped: true)[#text(font: \"Source Sans 3\", size: 3pt)[A page turned] ]\n";
    auto compiled = dorvex_render::compile_with_world(
        source, {}, dorvex_render::RenderSettings{std::nullopt, false, true});
    ASSERT_TRUE(compiled.is_ok()) << compiled.error().message;
    auto pdf = dorvex_render::export_pdf(std::move(compiled).value(), dorvex_render::ExportSwitches{true});
    ASSERT_TRUE(pdf.is_ok()) << pdf.error().message;
    const auto blob = platform_pdf::make_blob(std::move(pdf).value());
    const dorvex_render::PreviewPdf own = dorvex_render::PreviewPdf::of_render(blob);
    auto as_is = dorvex_render::open_preview_pdf(blob);
    ASSERT_TRUE(as_is.is_ok()) << as_is.error();
    ASSERT_GE(own.page_count(), 2u);
    for (std::uint32_t page = 0; page < own.page_count(); ++page) {
        for (const std::uint32_t width : {400u, 800u, 1200u, 1600u, 2400u}) {
            auto drawn = dorvex_render::rasterise_pdf_page(own, page, width);
            auto expected = dorvex_render::rasterise_pdf_page(as_is.value(), page, width);
            ASSERT_TRUE(drawn.is_ok() && expected.is_ok());
            EXPECT_TRUE(drawn.value() == expected.value()) << "page " << page + 1 << " at " << width;
        }
    }
}

}  // namespace
}  // namespace dorvex_engine
