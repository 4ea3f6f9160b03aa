// The MathML walk over a long row, images as data URLs (PNG of raw pixels,
// base64, cache hits) and a page of text drawn as SVG.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mathml/mathml.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/visualize/image.hpp"
#include "morla_library/visualize/pdf_image.hpp"
#include "morla_library/visualize/raster.hpp"
#include "morla_svg/image.hpp"
#include "morla_utils/base64.hpp"
#include "pdf_objects.hpp"

namespace {

namespace ir = morla_library::math::ir;
namespace mm = morla_html::mathml;
namespace vi = morla_library::visualize::image;
using morla_syntax::MathClass;

// Builds one glyph item with the same space on both sides. The item is given the address of s, so
// the style chain must outlive it; the benchmark below declares its chain before the items for
// that reason.
ir::MathItem glyph(const morla_library::foundations::styles::StyleChain& s, const char* text, MathClass cls,
                   double space) {
    auto g = std::make_unique<ir::GlyphItem>();
    g->text = morla_library::foundations::Str(text);
    ir::MathItemProps p;
    p.class_ = cls;
    p.left_space = space;
    p.right_space = space;
    return ir::MathItem(p, &s, std::move(g));
}

// a + b + c ...: letters and operators, every item converted once.
void BM_MathmlWalkRow(benchmark::State& state) {
    morla_library::diag::Sink sink;
    morla_library::introspection::introspector::EmptyIntrospector introspector;
    morla_library::engine::Engine engine;
    // The engine holds plain pointers to the sink and the introspector, so both are locals
    // declared before it.
    engine.sink = &sink;
    engine.introspector = &introspector;
    const morla_library::foundations::styles::StyleChain styles;
    std::vector<ir::MathItem> items;
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // Even positions hold the letter x without explicit space, odd ones a binary plus with 4/18 on
    // each side. With n = 1000 that is 500 of each, and the row ends with an operator.
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(i % 2 ? glyph(styles, "+", MathClass::Binary, 4.0 / 18.0)
                              : glyph(styles, "x", MathClass::Alphabetic, ir::MathItemProps::kNoSpace));
    const ir::MathItem root = ir::group_item(std::move(items), {}, &styles);
    for (auto _ : state) {
        // The context is made anew for each pass so that no state carries over, while the row
        // itself is built once and stays const.
        mm::MathmlContext ctx{.engine = engine};
        auto r = mm::convert_items(ctx, root);
        benchmark::DoNotOptimize(r);
    }
    // Counting n items per pass makes the reported rate one of math items, not of whole rows.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_MathmlWalkRow)->Name("MathmlWalk/row")->Arg(1000);

// Makes a square image of side by side pixels, with red rising along x, green along y and blue
// along both, so the encoder gets varied data and not one flat colour.
vi::Image gradient(std::uint32_t side) {
    // Four bytes per pixel. The widening to size_t comes first so that the whole product is
    // computed in that type; a side of 2048 gives 16777216 bytes.
    std::vector<std::uint8_t> px(std::size_t{side} * side * 4);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* p = px.data() + (std::size_t{y} * side + x) * 4;
            // Dividing by side, and not side - 1, keeps the result below 255: at side 2048 the
            // last column gives 2047 * 255 / 2048 = 254. Blue stays in range too, since 4094 * 127
            // / 2048 = 253.
            p[0] = static_cast<std::uint8_t>(x * 255 / side);
            p[1] = static_cast<std::uint8_t>(y * 255 / side);
            p[2] = static_cast<std::uint8_t>((x + y) * 127 / side);
            p[3] = 255;
        }
    // The format repeats the side used for the buffer, as raw pixels carry no size of their own;
    // the two must agree.
    auto r = vi::RasterImage::load(vi::Bytes(std::move(px)),
                                   vi::RasterFormat{vi::PixelFormat{vi::PixelEncoding::Rgba8, side, side}},
                                   std::nullopt);
    return vi::Image::create(vi::ImageKind(std::move(r).value()), std::nullopt, {});
}

// Uses the uncached call, so every pass converts the full image again. Through the cached one,
// later passes would only time a lookup.
void BM_WebImageRawRgba(benchmark::State& state) {
    const vi::Image image = gradient(2048);
    for (auto _ : state) {
        auto w = morla_svg::image::web_image_uncached(image);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_WebImageRawRgba)->Name("WebImage/raw_rgba_2048")->Unit(benchmark::kMillisecond);

void BM_WebImageMemoHit(benchmark::State& state) {
    // A small image is enough, since its conversion is done by the call before the loop and the
    // timed passes find the result in the cache.
    const vi::Image image = gradient(64);
    (void)morla_svg::image::image_data_url(morla_svg::image::web_image(image).value());
    for (auto _ : state) {
        auto url = morla_svg::image::image_data_url(morla_svg::image::web_image(image).value());
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_WebImageMemoHit)->Name("WebImage/memo_hit");

void BM_Base64(benchmark::State& state) {
    // 4 << 20 is 4194304 bytes, which become 5592408 characters of base64 with padding.
    std::vector<std::uint8_t> data(4 << 20);
    // The product is taken first and then shifted, and the cast keeps the low eight bits of that.
    // This fills the buffer with mixed but repeatable bytes: i = 0 gives 0 and i = 1 gives 187.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    std::string out;
    for (auto _ : state) {
        // The string is emptied but reused, so in practice later passes write into memory it
        // already has and the time is that of encoding, not of growing the buffer.
        out.clear();
        morla_utils::base64::encode_into(data, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The throughput counts input bytes, not the longer encoded text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64)->Name("Base64/encode_4MiB");

std::string text_page_pdf() {
    // TL sets a line step of 14, and the ' operator at the end of each line moves down by that
    // step before it draws. The first line thus sits at 770 - 14 = 756 and the fiftieth at 770 -
    // 700 = 70, still on the page of height 842.
    std::string content = "BT /F1 11 Tf 72 770 Td 14 TL\n";
    for (int i = 0; i < 50; ++i)
        content += "(Line " + std::to_string(i) + " of a page of plain text set in a standard font.) '\n";
    content += "ET\n";
    // The references such as 2 0 R and 5 0 R count positions in this list from 1, so the objects
    // must keep their order. The stream length is taken from the finished content, so the content
    // has to be complete by here.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    return pdf_test::file_of_objects(objects);
}

void BM_TextPageSvg(benchmark::State& state) {
    const std::string pdf = text_page_pdf();
    // The span only views the bytes of pdf, which therefore has to stay alive and unchanged
    // through the loop.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
    for (auto _ : state) {
        auto svg = morla_svg::image::pdf_page_svg(bytes, 0);
        if (svg.is_err()) state.SkipWithError(svg.error().c_str());
        benchmark::DoNotOptimize(svg);
    }
}
BENCHMARK(BM_TextPageSvg)->Name("WebImage/text_page_svg")->Unit(benchmark::kMillisecond);

}  // namespace
