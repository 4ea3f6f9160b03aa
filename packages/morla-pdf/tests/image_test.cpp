// Raster pictures handed to the writer once, drawn into their items'
// rectangles; JPEGs re-oriented by their EXIF orientation.
#include "doc_fixtures.hpp"
#include "items.hpp"

namespace {

using namespace doc_test;
using morla_pdf::PdfImage;
using morla_pdf::PixelLayout;
using morla_pdf::RasterFormat;
using morla_pdf::RasterPayload;

morla_utils::Arc<RasterPayload> raw(std::uint32_t w, std::uint32_t h, PixelLayout layout,
                                    std::string pixels) {
    auto p = morla_utils::make_arc<RasterPayload>();
    p->format = RasterFormat::Raw;
    p->width = w;
    p->height = h;
    p->layout = layout;
    p->pixels = platform_pdf::make_blob(pixels);
    p->encoded = p->pixels;
    return p;
}

// Draws each (image, position, size) on one page through the converter.
struct Drawing {
    PagedDocument doc;
    morla_pdf::PdfOptions options;
    platform_pdf::Document writer;
    morla_pdf::ExportContext ctx;
    platform_pdf::Surface page;
    morla_pdf::FrameContext fc;

    Drawing()
        : writer(settings()),
          ctx(doc, options, writer, morla_pdf::tags::TreeBuilder(doc.info, options).into_tags()),
          page(writer.start_page(pdf_test::page_size(200, 100))),
          fc(0, sz(200, 100)) {}
    static platform_pdf::Settings settings() {
        platform_pdf::Settings s;
        s.readable = true;
        return s;
    }
    morla_library::diag::SourceResult<void> draw(const PdfImage& image, Point pos, Size size,
                                                 std::uint64_t span = 0) {
        fc.states.push_back(fc.top());
        fc.top_mut().transform = lf::Transform::translate(pos.x, pos.y);
        auto r = morla_pdf::handle_image(ctx, fc, image, size, page, morla_syntax::Span(span));
        fc.states.pop_back();
        return r;
    }
    std::string finish() {
        writer.finish_page(std::move(page));
        return pdf_test::finish_ok(writer);
    }
};

TEST(Images, OnePictureDrawnThreeTimesIsOneImage) {
    std::string px;
    for (int i = 0; i < 4; ++i) px += i % 2 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
    auto picture = raw(2, 2, PixelLayout::Rgb8, px);
    Drawing d;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(d.draw(PdfImage{picture, {}, {}}, at(10 + 40.0 * i, 10), sz(30, 30), 7 + i).is_ok());
    // A smooth drawing is another image; a zero width draws nothing but is
    // still recorded.
    ASSERT_TRUE(
        d.draw(PdfImage{picture, {}, morla_pdf::ImageSmoothing::Smooth}, at(130, 10), sz(30, 30)).is_ok());
    ASSERT_TRUE(d.draw(PdfImage{picture, {}, {}}, at(170, 10), sz(0, 30), 99).is_ok());
    EXPECT_EQ(d.ctx.image_first_spans.size(), 2u);
    EXPECT_EQ(d.ctx.image_span_set.count(99), 1u);
    std::string pdf = d.finish();
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    EXPECT_EQ(pdf_test::count(pdf, "/Subtype /Image"), 2u);
    EXPECT_EQ(pdf_test::count(pdf, " Do"), 4u);
    auto r = pdf_test::render(path);
    auto top_left = r.at(15, 15), top_right = r.at(35, 15);
    EXPECT_GT(top_left[0], 200);
    EXPECT_GT(top_right[2], 200);
}

TEST(Images, LayoutsBecomeEightBitSamplesWithAlpha) {
    // 16-bit RGBA: opaque red, then transparent blue.
    std::string px;
    auto put16 = [&](std::uint16_t v) { px.append(reinterpret_cast<const char*>(&v), 2); };
    for (std::uint16_t v : {65535, 0, 0, 65535, 0, 0, 65535, 0}) put16(v);
    Drawing d;
    ASSERT_TRUE(d.draw(PdfImage{raw(2, 1, PixelLayout::Rgba16, px), {}, {}}, at(0, 0), sz(100, 50)).is_ok());
    // 8-bit grey with alpha.
    ASSERT_TRUE(d.draw(PdfImage{raw(1, 1, PixelLayout::LumaA8, std::string("\x00\xff", 2)), {}, {}},
                       at(0, 50), sz(50, 50))
                    .is_ok());
    std::string pdf = d.finish();
    EXPECT_EQ(pdf_test::count(pdf, "/SMask"), 2u);
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    auto r = pdf_test::render(path);
    EXPECT_GT(r.at(25, 25)[0], 200);
    EXPECT_LT(r.at(25, 25)[2], 60);
    EXPECT_GT(r.at(75, 25)[2], 200);  // transparent: the white page
    EXPECT_GT(r.at(75, 25)[0], 200);
    EXPECT_LT(r.at(25, 75)[0], 60);
}

TEST(Images, BadJpegFailsAtItsSpanAndLeavesTheSurfaceBalanced) {
    auto p = morla_utils::make_arc<RasterPayload>();
    p->format = RasterFormat::Jpg;
    p->encoded = platform_pdf::make_blob("not a jpeg");
    Drawing d;
    auto r = d.draw(PdfImage{p, {}, {}}, at(0, 0), sz(10, 10), 42);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(std::string(r.error()[0].message.view()).rfind("failed to process image (", 0), 0u);
    EXPECT_EQ(r.error()[0].span.span.raw(), 42u);
    // Drawing on afterwards works: nothing was left pushed.
    ASSERT_TRUE(
        d.draw(PdfImage{raw(1, 1, PixelLayout::Luma8, "\x80"), {}, {}}, at(0, 0), sz(10, 10)).is_ok());
    pdf_test::expect_valid(pdf_test::write_pdf(d.finish()));
}

TEST(Images, ExifOrientationOfJpegs) {
    auto p = morla_utils::make_arc<RasterPayload>();
    p->format = RasterFormat::Jpg;
    p->orientation = 6;
    const auto oriented = morla_pdf::exif_orientation_transform(*p, sz(100, 50));
    const auto& t = oriented.first;
    const auto& size = oriented.second;
    EXPECT_EQ(size, sz(50, 100));
    // The drawn picture's corners land on the item's rectangle.
    auto map = [&](double x, double y) {
        return std::pair{t.sx.get() * x + t.kx.get() * y + t.tx.to_pt(),
                         t.ky.get() * x + t.sy.get() * y + t.ty.to_pt()};
    };
    for (auto [x, y] : {std::pair{0.0, 0.0}, {50.0, 0.0}, {0.0, 100.0}, {50.0, 100.0}}) {
        auto [mx, my] = map(x, y);
        EXPECT_TRUE(std::abs(mx) < 1e-6 || std::abs(mx - 100) < 1e-6) << mx;
        EXPECT_TRUE(std::abs(my) < 1e-6 || std::abs(my - 50) < 1e-6) << my;
    }
    // Other formats keep their orientation as drawn.
    p->format = RasterFormat::Png;
    EXPECT_TRUE(morla_pdf::exif_orientation_transform(*p, sz(100, 50)).first.is_identity());
}

}  // namespace
