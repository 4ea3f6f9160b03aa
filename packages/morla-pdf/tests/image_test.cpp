// The frame's images handed to the writer once and drawn into their items'
// rectangles: raw pixels, PNGs of every sample layout, JPEGs passed through
// (re-oriented by their EXIF orientation), SVG drawings and PDF pages.
#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

#include "doc_fixtures.hpp"
#include "file_world.hpp"
#include "image_fixtures.hpp"
#include "items.hpp"
#include "morla_library/foundations/runtime/engine.hpp"

// Counted so that a test can see what an image holds on to, whichever
// allocator serves malloc.
namespace {
std::atomic<std::int64_t> g_live_bytes{0};
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    g_live_bytes += static_cast<std::int64_t>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_live_bytes -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace doc_test;
namespace vi = morla_library::visualize::image;
namespace fx = image_fixtures;
using vi::ImageScaling;
using Scaling = morla_library::foundations::smart::Smart<ImageScaling>;

vi::Bytes bytes_of(const fx::Buf& b) { return vi::Bytes(std::vector<std::uint8_t>(b)); }
vi::Bytes bytes_of(std::string_view s) { return vi::Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }

vi::Image make(vi::ImageKind kind, Scaling scaling = {}, std::optional<std::string> alt = {}) {
    std::optional<vi::Str> a;
    if (alt) a = vi::Str(morla_utils::CompactStr(*alt));
    return vi::Image::create(std::move(kind), std::move(a), scaling);
}

vi::RasterImage raster(const fx::Buf& file, vi::ExchangeFormat format) {
    auto r = vi::RasterImage::load(bytes_of(file), vi::RasterFormat{format}, std::nullopt);
    if (r.is_err()) ADD_FAILURE() << r.error();
    return std::move(r).value();
}

vi::RasterImage raw(vi::PixelEncoding encoding, std::uint32_t w, std::uint32_t h, std::string_view pixels) {
    auto r = vi::RasterImage::load(bytes_of(pixels), vi::RasterFormat{vi::PixelFormat{encoding, w, h}},
                                   std::nullopt);
    if (r.is_err()) ADD_FAILURE() << r.error();
    return std::move(r).value();
}

vi::SvgImage svg(std::string_view text) {
    test_world::FileWorld world;
    morla_library::engine::TrackedWorld tracked{world};
    auto r = vi::SvgImage::load(bytes_of(text), tracked, {}, std::nullopt);
    if (r.is_err()) ADD_FAILURE() << "svg failed to load";
    return std::move(r).value();
}

// A drawing of 80 x 40 user units (60 x 30 points), its left half red.
constexpr std::string_view kHalfRed =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"40\">"
    "<rect width=\"40\" height=\"40\" fill=\"#ff0000\"/></svg>";

// Stored rows of `w` x `h` RGB pixels, the left half red and the right half
// blue.
fx::Buf red_blue(std::uint32_t w, std::uint32_t h) {
    fx::Buf px;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool red = x < w / 2;
            px.insert(px.end(), {std::uint8_t(red ? 255 : 0), 0, std::uint8_t(red ? 0 : 255)});
        }
    return px;
}

bool is_red(const std::array<int, 3>& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool is_blue(const std::array<int, 3>& p) { return p[0] < 60 && p[1] < 60 && p[2] > 200; }
bool is_white(const std::array<int, 3>& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }

// Draws each (image, position, size) on one page of 200 x 100 points
// through the converter.
struct Drawing {
    PagedDocument doc;
    morla_pdf::PdfOptions options;
    platform_pdf::Document writer;
    morla_pdf::ExportContext ctx;
    platform_pdf::Surface page;
    morla_pdf::FrameContext fc;

    // Readable files write binary streams in hex.
    explicit Drawing(bool readable = true)
        : writer(settings(readable)),
          ctx(doc, options, writer),
          page(writer.start_page(pdf_test::page_size(200, 100))),
          fc(0, sz(200, 100)) {}
    static platform_pdf::Settings settings(bool readable) {
        platform_pdf::Settings s;
        s.readable = readable;
        return s;
    }
    void draw(const vi::Image& image, Point pos, Size size, std::uint64_t span = 0) {
        fc.states.push_back(fc.top());
        fc.top_mut().transform = lf::Transform::translate(pos.x, pos.y);
        const lf::ImageItem item{image, size, morla_syntax::Span(span)};
        auto r = morla_pdf::handle_image_item(ctx, fc, item, page);
        fc.states.pop_back();
        if (r.is_err()) ADD_FAILURE() << r.error()[0].message.view();
    }
    std::string finish() {
        writer.finish_page(std::move(page));
        return pdf_test::finish_ok(writer);
    }
};

TEST(Images, OnePictureDrawnThreeTimesIsOneImage) {
    std::string px;
    for (int i = 0; i < 4; ++i) px += i % 2 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
    const vi::RasterImage picture = raw(vi::PixelEncoding::Rgb8, 2, 2, px);
    Drawing d;
    // Handles that differ only in their text are still one picture.
    for (int i = 0; i < 3; ++i)
        d.draw(make(picture, {}, i == 2 ? std::optional<std::string>("alt") : std::nullopt),
               at(10 + 40.0 * i, 10), sz(30, 30), 7 + i);
    // A smooth drawing is another image; a zero width draws nothing but is
    // still recorded.
    d.draw(make(picture, Scaling::custom(ImageScaling::Smooth)), at(130, 10), sz(30, 30));
    d.draw(make(picture, Scaling::custom(ImageScaling::Pixelated)), at(170, 10), sz(0, 30), 99);
    EXPECT_EQ(d.ctx.image_first_spans.size(), 2u);
    EXPECT_EQ(d.ctx.image_span_set.count(99), 1u);
    std::string pdf = d.finish();
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    EXPECT_EQ(pdf_test::count(pdf, "/Subtype /Image"), 2u);
    EXPECT_EQ(pdf_test::count(pdf, "/Interpolate true"), 1u);
    EXPECT_EQ(pdf_test::count(pdf, " Do"), 4u);
    auto r = pdf_test::render(path);
    EXPECT_TRUE(is_red(r.at(15, 15)));
    EXPECT_TRUE(is_blue(r.at(35, 15)));
}

// The image and soft-mask lines of `pdfimages -list`: type, colour,
// components and bits per component, in object order.
std::vector<std::string> image_list(const std::filesystem::path& path) {
    std::vector<std::string> out;
    std::istringstream lines(pdf_test::run("pdfimages -list " + pdf_test::q(path)).out);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, num, type, width, height, colour, comps, bpc;
        f >> page >> num >> type >> width >> height >> colour >> comps >> bpc;
        out.push_back(type + " " + colour + " " + comps + " " + bpc);
    }
    return out;
}

TEST(Images, SampleLayoutsKeepTheirDepthWithAlpha) {
    // 16-bit RGBA (big-endian in the file): opaque red, then transparent
    // blue; 16-bit grey with alpha: opaque black, then transparent; 8-bit
    // grey with alpha: opaque black; 16-bit grey whose low bytes differ.
    fx::Buf rgba16 = {0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff, 0, 0};
    fx::Buf la16 = {0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0};
    fx::Buf l16 = {0x12, 0x34, 0xab, 0xcd};
    Drawing d;
    d.draw(make(raster(fx::png_file(2, 1, rgba16, PNG_COLOR_TYPE_RGBA, 16), vi::ExchangeFormat::Png)),
           at(0, 0), sz(100, 50));
    d.draw(make(raster(fx::png_file(2, 1, la16, PNG_COLOR_TYPE_GRAY_ALPHA, 16), vi::ExchangeFormat::Png)),
           at(100, 0), sz(100, 50));
    d.draw(make(raw(vi::PixelEncoding::Lumaa8, 1, 1, std::string("\x00\xff", 2))), at(0, 50), sz(50, 50));
    d.draw(make(raster(fx::png_file(2, 1, l16, PNG_COLOR_TYPE_GRAY, 16), vi::ExchangeFormat::Png)),
           at(100, 50), sz(50, 50));
    std::string pdf = d.finish();
    EXPECT_EQ(pdf_test::count(pdf, "/SMask"), 3u);
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    // 16-bit samples and their alpha stay 16-bit.
    EXPECT_EQ(image_list(path), (std::vector<std::string>{
                                    "image icc 3 16", "smask gray 1 16", "image icc 1 16", "smask gray 1 16",
                                    "image icc 1 8", "smask gray 1 8", "image icc 1 16"}));
    const std::string samples =
        pdf_test::run("pdfimages -list " + pdf_test::q(path) + " | tail -1 | awk '{print $11}'").out;
    const std::string raw16 = pdf_test::run("qpdf --show-object=" + samples.substr(0, samples.find('\n')) +
                                            " --filtered-stream-data " + pdf_test::q(path))
                                  .out;
    EXPECT_EQ(raw16, std::string("\x12\x34\xab\xcd", 4));
    auto r = pdf_test::render(path);
    EXPECT_TRUE(is_red(r.at(25, 25)));
    EXPECT_TRUE(is_white(r.at(75, 25)));  // transparent: the white page
    EXPECT_LT(r.at(125, 25)[0], 30);
    EXPECT_TRUE(is_white(r.at(175, 25)));
    EXPECT_LT(r.at(25, 75)[0], 30);
}

// A JPEG cut inside its image data is not passed on as it is: the file
// gets the decoder's repair, which qpdf reads without complaint.
TEST(Images, ACutJpegIsEmbeddedFromItsDecodedPixels) {
    fx::Buf jpeg = fx::jpeg_file(32, 64, red_blue(32, 64));
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
    jpeg.resize(sos + (jpeg.size() - sos) / 2);
    const vi::RasterImage image = raster(jpeg, vi::ExchangeFormat::Jpg);
    ASSERT_TRUE(image.damage());
    Drawing d(false);
    d.draw(make(image), at(20, 10), sz(40, 80));
    auto path = pdf_test::write_pdf(d.finish());
    pdf_test::expect_valid(path);
    const std::string plain = pdf_test::uncompressed(path);
    EXPECT_EQ(pdf_test::count(plain, "/Subtype /Image"), 1u);
    EXPECT_EQ(pdf_test::count(plain, "/DCTDecode"), 0u);
    const auto px = pdf_test::render(path).at(30, 15);
    EXPECT_TRUE(is_red(px)) << px[0] << " " << px[1] << " " << px[2];
}

// Bytes that `new` has handed out and `delete` not yet taken back.
std::int64_t heap_in_use() { return g_live_bytes.load(); }

// A document of many photos must not hold all their pixels: neither the
// loaded image nor the written one keeps them (2000 x 2000 RGBA is 16 MB
// decoded, a few kilobytes as a file of one colour).
TEST(Images, LoadedAndWrittenImagesKeepNoPixels) {
    constexpr std::uint32_t side = 2000;
    fx::Buf px(std::size_t{side} * side * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 3] = 128;
    const fx::Buf file = fx::png_file(side, side, px, PNG_COLOR_TYPE_RGBA);
    px = {};
    px.shrink_to_fit();
    const std::int64_t before = heap_in_use();
    const vi::RasterImage image = raster(file, vi::ExchangeFormat::Png);
    EXPECT_LT(heap_in_use(), before + 2'000'000) << "the loaded image holds its pixels";
    {
        Drawing d(false);
        d.draw(make(image), at(0, 0), sz(100, 100));
        const std::string pdf = d.finish();
        EXPECT_EQ(pdf_test::count(pdf, "/SMask"), 1u);
    }
    EXPECT_LT(heap_in_use(), before + 2'000'000) << "the written image holds its pixels";
}

TEST(Images, RedPngIsDrawnRed) {
    fx::Buf red;
    for (int i = 0; i < 4 * 4; ++i) red.insert(red.end(), {255, 0, 0});
    Drawing d;
    d.draw(make(raster(fx::png_file(4, 4, red), vi::ExchangeFormat::Png)), at(20, 20), sz(40, 40));
    auto path = pdf_test::write_pdf(d.finish());
    pdf_test::expect_valid(path);
    auto r = pdf_test::render(path);
    EXPECT_TRUE(is_red(r.at(40, 40)));
    EXPECT_TRUE(is_white(r.at(10, 10)));
    EXPECT_TRUE(is_white(r.at(70, 40)));
}

TEST(Images, JpegsPassThroughAndAreTurnedByTheirOrientation) {
    // Stored 16 x 8, left red and right blue; orientation 6 shows it 8 x 16
    // with red on top. Arithmetic coding decodes here but may not go into
    // the file as it is, so that picture is drawn from its (upright) pixels.
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "baseline");
        fx::ExifFields exif;
        exif.orientation = 6;
        fx::JpegOptions o;
        o.arithmetic = arithmetic;
        o.exif = fx::exif_tiff(exif);
        const fx::Buf jpeg = fx::jpeg_file(16, 8, red_blue(16, 8), o);
        const vi::RasterImage image = raster(jpeg, vi::ExchangeFormat::Jpg);
        ASSERT_EQ(image.width(), 8u);
        Drawing d(false);
        d.draw(make(image), at(20, 10), sz(40, 80));
        d.draw(make(image), at(100, 10), sz(40, 80));
        std::string pdf = d.finish();
        const bool found = pdf.find(std::string(jpeg.begin(), jpeg.end())) != std::string::npos;
        EXPECT_EQ(found, !arithmetic);
        auto path = pdf_test::write_pdf(pdf);
        pdf_test::expect_valid(path);
        const std::string plain = pdf_test::uncompressed(path);
        EXPECT_EQ(pdf_test::count(plain, "/Subtype /Image"), 1u);
        EXPECT_EQ(pdf_test::count(plain, "/DCTDecode"), arithmetic ? 0u : 1u);
        auto r = pdf_test::render(path);
        for (int x : {30, 110}) {
            EXPECT_TRUE(is_red(r.at(x, 30))) << x;
            EXPECT_TRUE(is_blue(r.at(x, 70))) << x;
        }
        EXPECT_TRUE(is_white(r.at(80, 50)));
    }
}

TEST(Images, SvgAndPdfPagesAreEmbeddedAsPages) {
    const vi::SvgImage drawing = svg(kHalfRed);
    auto document = vi::PdfDocument::load(drawing.to_pdf());
    ASSERT_TRUE(document.is_ok());
    auto page = vi::PdfImage::create(document.value(), 0);
    ASSERT_TRUE(page);
    Drawing d;
    d.draw(make(drawing), at(10, 10), sz(60, 30));
    d.draw(make(*page), at(110, 10), sz(60, 30));
    d.draw(make(*page), at(110, 60), sz(60, 30));
    std::string pdf = d.finish();
    EXPECT_EQ(pdf_test::count(pdf, " Do"), 3u);
    // The page is the drawing's own, so the three are one form.
    EXPECT_EQ(pdf_test::count(pdf, "/Subtype /Form"), 1u);
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    auto r = pdf_test::render(path);
    for (int x : {10, 110}) {
        EXPECT_TRUE(is_red(r.at(x + 10, 25))) << x;
        EXPECT_TRUE(is_white(r.at(x + 50, 25))) << x;
    }
    EXPECT_TRUE(is_red(r.at(120, 75)));
}

// A PDF file of two pages of the given version, made by the writer.
vi::PdfDocument pdf_file(platform_pdf::PdfVersion version) {
    platform_pdf::Settings s;
    s.version = version;
    platform_pdf::Document writer(s);
    for (int i = 0; i < 2; ++i) {
        auto page = writer.start_page(pdf_test::page_size(60, 30));
        page.set_fill(platform_pdf::Fill{platform_pdf::Color(platform_pdf::Rgb{1, 0, 0})});
        page.draw_path(pdf_test::rect(0, 0, 30, 30));
        writer.finish_page(std::move(page));
    }
    auto document = vi::PdfDocument::load(bytes_of(pdf_test::finish_ok(writer)));
    if (document.is_err()) ADD_FAILURE() << "the PDF file does not load";
    return std::move(document).value();
}

vi::Image pdf_page(const vi::PdfDocument& document, std::size_t page) {
    return make(*vi::PdfImage::create(document, page));
}

// One page with the images side by side, the i-th at span 100 + i.
morla_library::diag::SourceResult<std::string> export_images(const std::vector<vi::Image>& images,
                                                             morla_pdf::PdfVersion version,
                                                             std::uint8_t pdfa = morla_pdf::kNoPdfA) {
    lf::Frame frame = lf::Frame::hard(sz(200, 60));
    for (std::size_t i = 0; i < images.size(); ++i)
        frame.push_item(at(10 + 40.0 * double(i), 10),
                        lf::FrameItem(lf::ImageItem{images[i], sz(30, 30), morla_syntax::Span(100 + i)}));
    PagedDocument doc;
    doc.pages.push_back(page_of(std::move(frame)));
    morla_pdf::PdfOptions options;
    options.standards.version = version;
    options.standards.pdfa = pdfa;
    return morla_pdf::export_document(doc, options);
}

// The message and hints of the errors whose message is `message`, each
// with its span.
std::vector<std::vector<std::string>> errors_saying(const morla_library::diag::SourceResult<std::string>& r,
                                                    std::string_view message) {
    std::vector<std::vector<std::string>> out;
    if (r.is_ok()) return out;
    for (const auto& d : r.error()) {
        if (d.message.view() != message) continue;
        std::vector<std::string> e{std::to_string(d.span.span.raw()), std::string(d.message.view())};
        for (const auto& h : d.hints) e.emplace_back(h.text.view());
        out.push_back(std::move(e));
    }
    return out;
}

// Pages of PDF files are drawn only into outputs of their version or a
// later one, and not at all where a standard is asked for (nothing can
// vouch for what they hold); each file is named once, at its first page.
// Drawings converted to PDF by the program are its own and pass.
TEST(Images, PlacedPdfFilesAreCheckedAgainstTheOutput) {
    using platform_pdf::PdfVersion;
    using V = morla_pdf::PdfVersion;
    const std::string too_high = "the version of the PDF is too high";
    const std::string refused = "embedding PDFs is currently not supported in this export mode";
    struct Case {
        PdfVersion file;
        V output;
        std::uint8_t pdfa;
        std::vector<std::vector<std::string>> too_high, refused;
    };
    const Case cases[] = {
        {PdfVersion::Pdf20,
         V::Pdf17,
         morla_pdf::kNoPdfA,
         {{"100", too_high, "the current export target is PDF 1.7, while the PDF has version PDF 2.0",
           "raise the export target to PDF 2.0 or higher",
           "or preprocess the PDF to convert it to a lower version"}},
         {}},
        {PdfVersion::Pdf16,
         V::Pdf14,
         morla_pdf::kNoPdfA,
         {{"100", too_high, "the current export target is PDF 1.4, while the PDF has version PDF 1.6",
           "raise the export target to PDF 1.6 or higher",
           "or preprocess the PDF to convert it to a lower version"}},
         {}},
        {PdfVersion::Pdf20, V::Pdf20, morla_pdf::kNoPdfA, {}, {}},
        {PdfVersion::Pdf14, V::Pdf15, morla_pdf::kNoPdfA, {}, {}},
        {PdfVersion::Pdf17,
         V::Pdf17,
         std::uint8_t(morla_pdf::PdfAConformance::A2b),
         {},
         {{"100", refused, "try converting the PDF to an SVG before embedding it"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.file)) + " into " + std::to_string(int(c.output)));
        const vi::PdfDocument file = pdf_file(c.file);
        const auto r =
            export_images({pdf_page(file, 0), pdf_page(file, 1), pdf_page(file, 0)}, c.output, c.pdfa);
        EXPECT_EQ(errors_saying(r, too_high), c.too_high);
        EXPECT_EQ(errors_saying(r, refused), c.refused);
        if (c.too_high.empty() && c.refused.empty()) {
            ASSERT_TRUE(r.is_ok()) << r.error()[0].message.view();
            pdf_test::expect_valid(pdf_test::write_pdf(r.value()));
        }
    }
    // The drawing of an SVG file goes into the oldest output and into an
    // archival one.
    for (const std::uint8_t pdfa : {morla_pdf::kNoPdfA, std::uint8_t(morla_pdf::PdfAConformance::A2b)}) {
        const auto r = export_images({make(svg(kHalfRed))}, V::Pdf14, pdfa);
        EXPECT_TRUE(r.is_ok()) << r.error()[0].message.view();
    }
}

// A page past the end of its document cannot come from the image element,
// which checks the page: an internal fault, at the image.
TEST(Images, APdfPagePastItsDocumentsEndIsAFault) {
    const vi::PdfDocument file = pdf_file(platform_pdf::PdfVersion::Pdf17);
    auto data = morla_utils::make_arc<vi::PdfImageData>(file);
    data->page = 2;
    data->width = 60;
    data->height = 30;
    Drawing d;
    const lf::ImageItem item{make(vi::PdfImage(std::move(data))), sz(60, 30), morla_syntax::Span(42)};
    auto r = morla_pdf::handle_image_item(d.ctx, d.fc, item, d.page);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "invalid page number for PDF file");
    EXPECT_EQ(r.error()[0].span.span.raw(), 42u);
    ASSERT_EQ(r.error()[0].hints.size(), 1u);
    EXPECT_EQ(r.error()[0].hints[0].text.view(), "please report this as a bug");
}

// 16-bit samples go into any file but one of a standard older than them
// (PDF 1.4, whose files the writer rounds them for, has no standard that
// forbids them but the PDF/A-1 kinds).
TEST(Images, SixteenBitImagesWhereTheStandardCannotTakeThem) {
    const fx::Buf l16 = {0x12, 0x34, 0xab, 0xcd};
    const vi::Image wide =
        make(raster(fx::png_file(2, 1, l16, PNG_COLOR_TYPE_GRAY, 16), vi::ExchangeFormat::Png));
    const std::string message = "16 bit images are not supported in this export mode";
    const auto archival =
        export_images({wide}, morla_pdf::PdfVersion::Pdf14, std::uint8_t(morla_pdf::PdfAConformance::A1b));
    EXPECT_EQ(
        errors_saying(archival, message),
        (std::vector<std::vector<std::string>>{{"100", message, "convert the image to 8 bit instead"}}));
    for (const auto version : {morla_pdf::PdfVersion::Pdf14, morla_pdf::PdfVersion::Pdf17}) {
        const auto r = export_images({wide}, version);
        EXPECT_TRUE(r.is_ok()) << r.error()[0].message.view();
    }
    const auto a2b =
        export_images({wide}, morla_pdf::PdfVersion::Pdf17, std::uint8_t(morla_pdf::PdfAConformance::A2b));
    EXPECT_TRUE(errors_saying(a2b, message).empty());
}

TEST(Images, ExifOrientationTransform) {
    const auto oriented = morla_pdf::exif_orientation_transform(6, sz(100, 50));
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
    // No orientation, or one out of range, draws as stored.
    for (std::optional<std::uint32_t> none :
         {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(1), std::optional<std::uint32_t>(9)})
        EXPECT_TRUE(morla_pdf::exif_orientation_transform(none, sz(100, 50)).first.is_identity());
}

}  // namespace
