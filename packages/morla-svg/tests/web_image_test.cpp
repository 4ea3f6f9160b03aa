// Web images: exchange files kept byte for byte, raw and repaired pixels as
// PNG (with their profile), SVG as the text the renderer read, PDF pages as
// SVG drawings within their limits, and the data URLs of each.
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/wait.h>

#include "draw_page.hpp"
#include "file_world.hpp"
#include "image/pdf_page_program.hpp"
#include "image_fixtures.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/visualize/pdf_image.hpp"
#include "morla_library/visualize/raster.hpp"
#include "morla_library/visualize/svg.hpp"
#include "morla_svg/image.hpp"
#include "morla_utils/base64.hpp"
#include "pdf_objects.hpp"

namespace {

namespace vi = morla_library::visualize::image;
namespace fx = image_fixtures;
namespace si = morla_svg::image;
using vi::Bytes;

// These overloads let the fixtures pass their byte buffers and the tests pass literal text through
// the same load calls.
Bytes bytes_of(const std::vector<std::uint8_t>& b) { return Bytes(b); }
Bytes bytes_of(std::string_view s) { return Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }
// The result borrows the storage of `b`, so callers pass an object that outlives the view, such as
// the data of a `WebImage` held in a local variable.
std::string_view view(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.as_slice().data()), b.as_slice().size()};
}

// A load failure is reported with `EXPECT_TRUE` because gtest's `ASSERT_` macros return without a
// value and cannot be used in a helper that returns one. `icc` is an optional colour profile
// supplied beside the pixels.
vi::Image raster(const Bytes& data, vi::RasterFormat format, std::optional<Bytes> icc = std::nullopt) {
    auto r = vi::RasterImage::load(data, format, std::move(icc));
    EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error() : "");
    return vi::Image::create(vi::ImageKind(std::move(r).value()), std::nullopt, {});
}
vi::RasterFormat exchange(vi::ExchangeFormat f) { return vi::RasterFormat{f}; }
vi::RasterFormat raw(vi::PixelEncoding e, std::uint32_t w, std::uint32_t h) {
    return vi::RasterFormat{vi::PixelFormat{e, w, h}};
}

// Runs the conversion under test. The error text goes into the failure message, so a test that
// expects success shows the reason when it does not get it.
si::WebImage web(const vi::Image& image) {
    auto r = si::web_image(image);
    EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error() : "");
    return std::move(r).value();
}

// The payload of a data URL after its prefix, decoded.
std::vector<std::uint8_t> payload(std::string_view url, std::string_view prefix) {
    // A wrong prefix is recorded here, while text that is not base64 gives an empty vector, which
    // then fails the caller's comparison with the expected bytes.
    EXPECT_EQ(url.substr(0, prefix.size()), prefix);
    return morla_utils::base64::decode(url.substr(prefix.size()), morla_utils::base64::Alphabet::Standard)
        .value_or(std::vector<std::uint8_t>{});
}

TEST(WebImage, ExchangeFilesKeepTheirBytes) {
    const struct {
        fx::Buf file;
        vi::ExchangeFormat format;
        std::string_view prefix;
    } cases[] = {
        {fx::jpeg_file(8, 6, fx::gradient_rgb(8, 6)), vi::ExchangeFormat::Jpg, "data:image/jpeg;base64,"},
        {fx::webp_file(5, 2, fx::gradient_rgb(5, 2)), vi::ExchangeFormat::Webp, "data:image/webp;base64,"},
        {fx::png_file(3, 2, fx::gradient_rgb(3, 2)), vi::ExchangeFormat::Png, "data:image/png;base64,"},
        {fx::gif_file(4, 4), vi::ExchangeFormat::Gif, "data:image/gif;base64,"},
    };
    for (const auto& c : cases) {
        const Bytes file = bytes_of(c.file);
        const si::WebImage w = web(raster(file, exchange(c.format)));
        // The two enums are compared by number, so this also holds their four shared formats to
        // the same values.
        EXPECT_EQ(static_cast<int>(w->format), static_cast<int>(c.format));
        EXPECT_EQ(view(w->data), view(file));
        EXPECT_EQ(payload(si::image_data_url(w).view(), c.prefix), c.file);
    }
}

TEST(WebImage, RawPixelsBecomePngWithTheirLayoutAndProfile) {
    // Four pixels in two rows, each with a different alpha. The third, 0 0 255 0, is fully
    // transparent yet blue: a conversion that multiplied colour by alpha would give 0 0 0 0 and
    // fail the sample comparison below.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9};
    const si::WebImage w = web(raster(bytes_of(rgba), raw(vi::PixelEncoding::Rgba8, 2, 2)));
    ASSERT_EQ(w->format, si::WebImageFormat::Png);
    EXPECT_EQ(si::image_data_url(w).view().substr(0, 22), "data:image/png;base64,");
    // The PNG is loaded again through the library's own decoder, so the checks are on size, layout
    // and samples and do not depend on how the encoder compresses.
    auto back = vi::RasterImage::load(w->data, exchange(vi::ExchangeFormat::Png), std::nullopt);
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value().width(), 2u);
    EXPECT_EQ(back.value().layout(), vi::PixelLayout::Rgba8);
    EXPECT_EQ(back.value().decode_pixels().value()->samples, rgba);

    // Every layout, and a profile carried into an iCCP chunk.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // With a null buffer, lcms2 only reports the size needed. The second call fills the vector
    // allocated to that size.
    cmsSaveProfileToMem(srgb, nullptr, &size);
    std::vector<std::uint8_t> icc(size);
    cmsSaveProfileToMem(srgb, icc.data(), &size);
    cmsCloseProfile(srgb);
    const struct {
        vi::PixelEncoding encoding;
        std::size_t channels;
        vi::PixelLayout layout;
    } layouts[] = {{vi::PixelEncoding::Luma8, 1, vi::PixelLayout::Luma8},
                   {vi::PixelEncoding::Lumaa8, 2, vi::PixelLayout::LumaA8},
                   {vi::PixelEncoding::Rgb8, 3, vi::PixelLayout::Rgb8}};
    for (const auto& l : layouts) {
        // One byte per channel for 3 by 5 pixels, so 15, 30 or 45 samples. Steps of 17 make
        // neighbours differ, and the cast wraps: sample 15 is 255 and sample 16 is 272 - 256 = 16.
        std::vector<std::uint8_t> px(3 * 5 * l.channels);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 17);
        const si::WebImage p = web(raster(bytes_of(px), raw(l.encoding, 3, 5), bytes_of(icc)));
        auto decoded = vi::RasterImage::load(p->data, exchange(vi::ExchangeFormat::Png), std::nullopt);
        ASSERT_TRUE(decoded.is_ok());
        EXPECT_EQ(decoded.value().layout(), l.layout);
        EXPECT_EQ(decoded.value().decode_pixels().value()->samples, px);
        // A profile goes only with pixels of its colour space.
        EXPECT_EQ(view(p->data).find("iCCPICC profile") != std::string_view::npos, l.channels == 3);
    }
}

TEST(WebImage, RepairedJpegIsShownAsItsRepair) {
    // Cut half-way through its scan: the decoder fills the rest.
    fx::Buf jpeg = fx::jpeg_file(64, 64, fx::gradient_rgb(64, 64));
    std::size_t sos = 0;
    // Starts behind the two-byte start-of-image marker and looks for the start-of-scan marker FF
    // DA. The loop runs on to the end, so the last match is kept.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
    // Keeps the headers and half of what follows the marker: with the marker at 600 in a file of
    // 1000 bytes, 800 remain.
    jpeg.resize(sos + (jpeg.size() - sos) / 2);
    auto loaded = vi::RasterImage::load(bytes_of(jpeg), exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    ASSERT_TRUE(loaded.is_ok());
    // The test rests on this: a JPEG loaded without damage would be passed on as its own bytes,
    // and no repair would be shown.
    ASSERT_TRUE(loaded.value().damage());
    const si::WebImage w = web(vi::Image::create(vi::ImageKind(loaded.value()), std::nullopt, {}));
    EXPECT_EQ(w->format, si::WebImageFormat::Png);
    auto back = vi::RasterImage::load(w->data, exchange(vi::ExchangeFormat::Png), std::nullopt);
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value().width(), 64u);
    // PNG is lossless, so the repaired samples must come back exactly, with no tolerance.
    EXPECT_EQ(back.value().decode_pixels().value()->samples, loaded.value().decode_pixels().value()->samples);
}

// Gives the SVG tests a file world to load from. Members are initialised in the order declared, so
// `world` has to stand before `tracked`, which is built from it. Tests may add files to `world`
// afterwards, as long as they do so before calling `load`.
class WebSvg : public ::testing::Test {
protected:
    test_world::FileWorld world;
    morla_library::engine::TrackedWorld tracked{world};
    // The path the drawing is loaded under. Relative links are resolved against its folder, so
    // `dot.png` means `/pics/dot.png`.
    morla_syntax::path::PathId file = intern("/pics/drawing.svg");

    static morla_syntax::path::PathId intern(std::string_view p) {
        return morla_syntax::path::path_id_intern(
                   morla_syntax::path::RootedPath{morla_syntax::path::PathRoot::project(),
                                                  morla_syntax::path::vpath_new(p).value()})
            .value();
    }
    vi::Image load(const Bytes& data) {
        auto r = vi::SvgImage::load(data, tracked, {}, file);
        EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error().message.view() : "");
        return vi::Image::create(vi::ImageKind(std::move(r).value()), std::nullopt, {});
    }
};

TEST_F(WebSvg, PlainTextGoesAsLoaded) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100.5\" height=\"20.4\"><rect width=\"5\" "
        "height=\"5\"/></svg>";
    const vi::Image image = load(bytes_of(svg));
    // The fractional width must survive loading and not be rounded to whole pixels.
    EXPECT_EQ(image.width(), 100.5);
    const si::WebImage w = web(image);
    EXPECT_EQ(w->format, si::WebImageFormat::Svg);
    const std::vector<std::uint8_t> back =
        payload(si::image_data_url(w).view(), "data:image/svg+xml;base64,");
    EXPECT_EQ(std::string(back.begin(), back.end()), svg);
}

// A compressed file is embedded inflated, with its linked images inlined:
// a browser would show neither the gzip bytes nor a file beside the page.
TEST_F(WebSvg, CompressedAndLinkedDrawingsAreEmbeddedWhole) {
    // Must be stored before `load`, the step that is handed the world; `web` receives just the
    // finished image.
    world.files[intern("/pics/dot.png").raw()] = bytes_of(fx::png_file(1, 1, fx::Buf{1, 2, 3}));
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" "
        "height=\"4\"><image href=\"dot.png\" width=\"4\" height=\"4\"/></svg>";
    const si::WebImage w = web(load(bytes_of(fx::gzip(svg))));
    const std::string_view text = view(w->data);
    // Gzip data begins with the bytes 1F 8B, so text starting with `<svg` shows that the drawing
    // was inflated.
    EXPECT_EQ(text.substr(0, 4), "<svg");
    EXPECT_EQ(text.find("dot.png"), std::string_view::npos);
    EXPECT_NE(text.find("data:image/png;base64,"), std::string_view::npos);
}

// The pages differ in size, 100 by 50 and 200 by 80, so a test can tell from the drawing which one
// it got. The first has no contents and the second fills a red rectangle.
std::string two_page_pdf() {
    return pdf_test::file_of_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 80] /Contents 5 0 R >>",
        "<< /Length 29 >>\nstream\n1 0 0 rg 10 10 50 30 re f\n\nendstream",
    });
}

TEST(WebImage, PdfPageBecomesAnSvgDrawing) {
    auto doc = vi::PdfDocument::load(bytes_of(two_page_pdf()));
    ASSERT_TRUE(doc.is_ok());
    // Page numbers count from zero here, so 1 is the second page and the drawing must measure
    // 200pt by 80pt.
    auto page = vi::PdfImage::create(doc.value(), 1);
    ASSERT_TRUE(page);
    const si::WebImage w = web(vi::Image::create(vi::ImageKind(*page), std::nullopt, {}));
    EXPECT_EQ(w->format, si::WebImageFormat::Svg);
    const std::string_view text = view(w->data);
    EXPECT_NE(text.find("<svg"), std::string_view::npos);
    EXPECT_NE(text.find("width=\"200pt\""), std::string_view::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("height=\"80pt\""), std::string_view::npos);
    EXPECT_EQ(si::image_data_url(w).view().substr(0, 26), "data:image/svg+xml;base64,");
}

// A page that cannot be drawn, or draws past its cap, is an error, never a
// silent blank.
TEST(WebImage, PdfPagesOverTheirLimitsOrUndrawableFail) {
    const std::string pdf = two_page_pdf();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
    // Drawing the same page successfully first shows that the next failure comes from the cap of
    // 100 bytes and not from the document.
    ASSERT_TRUE(si::pdf_page_svg(bytes, 1).is_ok());
    auto over = si::pdf_page_svg(bytes, 1, 100);
    ASSERT_TRUE(over.is_err());
    // The message gives the cap in whole MiB, so 100 bytes reads as 0.
    EXPECT_EQ(over.error(), "the page's drawing is larger than 0 MiB");
    auto missing = si::pdf_page_svg(bytes, 7);
    ASSERT_TRUE(missing.is_err());
    // The index passed in counts from zero but the message counts from one, so index 7 is reported
    // as page 8.
    EXPECT_EQ(missing.error(), "the PDF has no page 8");
    const std::string junk = "%PDF-1.7\nnothing here";
    auto broken = si::pdf_page_svg({reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()}, 0);
    ASSERT_TRUE(broken.is_err());
    // Just the fixed opening of the message is compared; what follows it is left open.
    EXPECT_EQ(broken.error().substr(0, 27), "the PDF could not be opened");
}

// Borrows the string's storage, so the string must outlive the span and stay unchanged while it is
// used.
std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A page with a font the document does not embed, so that poppler finds a
// substitute.
std::string text_page_pdf() {
    // Sets a line spacing of 14 and starts at height 770. The `'` operator moves down one line
    // before it shows its text, so the 20 lines run from 756 down to 770 - 20 * 14 = 490, well
    // inside the page of 842.
    std::string content = "BT /F1 11 Tf 72 770 Td 14 TL\n";
    for (int i = 0; i < 20; ++i) content += "(Line " + std::to_string(i) + " of plain text.) '\n";
    content += "ET\n";
    return pdf_test::file_of_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    });
}

// cairo numbers the surfaces it writes across a process, so a page drawn
// here says which surface it was; the drawing program draws one page each
// time, its surface always the first.
std::string as_first_surface(std::string svg) {
    // Rewrites the number after the first match, so `surface12` becomes `surface1`. A drawing
    // without such a group is returned unchanged.
    const std::string key = "<g id=\"surface";
    const std::size_t at = svg.find(key);
    if (at == std::string::npos) return svg;
    const std::size_t digits = at + key.size();
    std::size_t end = digits;
    while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
    return svg.replace(digits, end - digits, "1");
}

// The drawing program hands on exactly what poppler draws in this process,
// and the same bytes whatever was drawn before.
TEST(WebImage, PdfPageDrawnApartIsTheSameAsInProcess) {
    // Covers a page with a filled shape, a page without contents and a page of text.
    const struct {
        std::string pdf;
        int page;
    } cases[] = {{two_page_pdf(), 1}, {two_page_pdf(), 0}, {text_page_pdf(), 0}};
    for (const auto& c : cases) {
        std::string here, error;
        // Captures nothing: the target string travels through the `void*` argument. Appending
        // joins output that arrives in several pieces.
        const auto append = [](void* to, const char* data, std::size_t size) {
            static_cast<std::string*>(to)->append(data, size);
        };
        ASSERT_TRUE(
            morla_svg::pdf_svg::draw_page(span_of(c.pdf), c.page, si::kMaxPageSvgBytes, append, &here, error))
            << error;
        auto apart = si::pdf_page_svg(span_of(c.pdf), static_cast<std::size_t>(c.page));
        ASSERT_TRUE(apart.is_ok()) << apart.error();
        // Guards the comparison below, which two empty drawings would also pass.
        EXPECT_GT(here.size(), 200u);
        // Compared inside `EXPECT_TRUE` so that a mismatch prints the page number and not two
        // whole drawings. Only `here` is renumbered; the separate program's output must already
        // carry surface 1.
        EXPECT_TRUE(apart.value() == as_first_surface(here)) << c.page;
        auto again = si::pdf_page_svg(span_of(c.pdf), static_cast<std::size_t>(c.page));
        ASSERT_TRUE(again.is_ok());
        EXPECT_TRUE(again.value() == apart.value()) << c.page;
    }
}

// A drawing that never ends, writes without end or crashes costs this
// process an error only, and leaves no process behind.
TEST(WebImage, MisbehavingDrawingsEndInErrors) {
    const struct {
        int mode;
        double seconds;
        std::string error;
    } cases[] = {
        {0, 0.2, "the page took too long to draw"},
        {3, 0.2, "the page took too long to draw"},  // its output closed first
        {1, 600, "the page could not be drawn (its drawing program stopped on SIGABRT)"},
        {2, 600, "the page's drawing is larger than 1 MiB"},
        {4, 600, "a reason of its own"},
        {5, 600, "the page could not be drawn (its drawing program ended with status 7)"},
    };
    const std::string pdf = two_page_pdf();
    for (const auto& c : cases) {
        // The cap of 1 << 20 bytes is exactly 1 MiB, the figure in mode 2's message. That mode
        // writes blocks of 65536 bytes, so 16 of them fill the cap and the next goes past it.
        auto r =
            si::draw_in_program(MORLA_SVG_BAD_DRAWING, span_of(pdf), c.mode, std::size_t{1} << 20, c.seconds);
        ASSERT_TRUE(r.is_err()) << c.mode;
        EXPECT_EQ(r.error(), c.error) << c.mode;
        int status = 0;
        // With `WNOHANG`, `waitpid` gives 0 while a child still runs and a process id for one that
        // ended but was not collected. A result of -1 with `ECHILD` therefore means that no child
        // is left in either state.
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << c.mode;
        EXPECT_EQ(errno, ECHILD) << c.mode;
    }
    // A program that cannot be started must also come back as an error. The comparison stops after
    // the colon, so the system's own reason is not fixed by the test.
    auto missing = si::draw_in_program("/nonexistent/morla-pdf-svg", span_of(pdf), 0, 1000, 600);
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error().substr(0, 71),
              "the page could not be drawn (its drawing program could not be started: ");
}

TEST(WebImage, SameImageConvertsOnce) {
    // Both images are loaded separately from equal pixels, so sharing between them has to come
    // from equal content and not from being the same object.
    const std::vector<std::uint8_t> px(4 * 4 * 3, 77);
    const vi::Image a = raster(bytes_of(px), raw(vi::PixelEncoding::Rgb8, 4, 4));
    const vi::Image b = raster(bytes_of(px), raw(vi::PixelEncoding::Rgb8, 4, 4));
    const si::WebImage first = web(a);
    const si::WebImage second = web(b);
    // Pointer equality is stricter than equal bytes: the second call must hand back the first
    // result, and the same holds for the data URL made from it.
    EXPECT_TRUE(first.ptr_eq(second));
    EXPECT_TRUE(si::image_data_url(first).ptr_eq(si::image_data_url(second)));
}

}  // namespace
