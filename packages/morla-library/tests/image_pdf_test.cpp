// Decoded images in a PDF: what the export will do with them, through the
// PDF writer directly (a small adapter stands in for the export's own):
// every EXIF orientation is drawn upright, a picture drawn three times is
// one image object, a JPEG file passes through unchanged, and an SVG is
// embedded as a page of its own drawing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "file_world.hpp"
#include "image_fixtures.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/visualize/image.hpp"
#include "platform_pdf/document.hpp"
#include "platform_pdf/image.hpp"
#include "temp_path.hpp"

namespace {

namespace vi = morla_library::visualize::image;
namespace fx = image_fixtures;
namespace pp = platform_pdf;

// Owns both the image and its decoded pixels, so the sample span it hands out stays valid as long
// as the source lives. It reports no alpha, which suits the opaque RGB fixtures used here.
class RgbSource final : public pp::PixelSource {
public:
    explicit RgbSource(vi::RasterImage image)
        : image_(std::move(image)), pixels_(image_.decode_pixels().value()) {}
    uint32_t width() const override { return image_.width(); }
    uint32_t height() const override { return image_.height(); }
    pp::ImageColorSpace color_space() const override { return pp::ImageColorSpace::Rgb; }
    bool has_alpha() const override { return false; }
    std::span<const uint8_t> color_samples() const override { return pixels_->samples; }
    std::span<const uint8_t> alpha_samples() const override { return {}; }
    morla_utils::Hash128 identity() const override { return image_.identity(); }

private:
    vi::RasterImage image_;
    morla_utils::Arc<vi::DecodedPixels> pixels_;
};

std::string temp(const std::string& name) { return test_temp::temp_path(name); }

// A file that cannot be opened gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Returns what the command prints to standard output and ignores its exit status. When the pipe
// cannot be opened the result is empty.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// The first page at `dpi` as RGB rows (a binary PPM from pdftoppm).
struct Raster {
    int width = 0, height = 0;
    std::string rgb;
    // Three bytes per pixel with no padding between rows. The position is not checked, so callers
    // stay inside width and height.
    const unsigned char* at(int x, int y) const {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * width + x) * 3;
    }
};
Raster render(const std::string& pdf, int dpi) {
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // pdftoppm reads it. Every call reuses the same two file names.
    std::ofstream(temp("render.pdf"), std::ios::binary) << pdf;
    // With -singlefile the tool leaves out the page number, so the output name is known
    // beforehand.
    run("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + temp("render.pdf") + "' '" +
        temp("render") + "'");
    const std::string ppm = read_all(temp("render.ppm"));
    Raster r;
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    in >> magic >> r.width >> r.height >> maxval;
    // Takes the one whitespace byte after the maximum value. The samples are then cut out by
    // position, because formatted reading would skip samples that happen to equal a space or a
    // newline.
    in.get();
    r.rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
    return r;
}

// Draws every image over the whole page, one on top of another, with one page unit to the point.
std::string one_page(float w, float h, const std::vector<morla_utils::Arc<pp::Image>>& images) {
    pp::Document doc;
    pp::PageSettings ps;
    ps.width = w, ps.height = h;
    auto page = doc.start_page(ps);
    for (const auto& image : images) page.draw_image(image, w, h);
    // The page is handed back to the document before that is finished. A failure is reported to
    // the test and gives an empty string.
    doc.finish_page(std::move(page));
    auto r = doc.finish();
    EXPECT_TRUE(r.is_ok());
    return r.is_ok() ? std::move(r).value() : std::string();
}

TEST(ImagePdf, EveryOrientationIsDrawnUpright) {
    // 4 x 3 pixels of far-apart colours, drawn at 8 device pixels a pixel.
    const std::uint32_t w = 4, h = 3;
    fx::Buf px(w * h * 3);
    for (std::uint32_t i = 0; i < w * h; ++i) {
        px[i * 3] = static_cast<std::uint8_t>((i & 1) * 255);
        px[i * 3 + 1] = static_cast<std::uint8_t>(((i >> 1) & 1) * 255);
        // The low three bits of the index switch red, green and blue, which gives eight colours.
        // Indices 8 to 11 have blue 0 - 100, stored as 156, so all twelve pixels differ: index 5
        // is (255, 0, 255) and index 9 is (255, 0, 156).
        px[i * 3 + 2] = static_cast<std::uint8_t>(((i >> 2) & 1) * 255 - (i >> 3) * 100);
    }
    // Starts at 2 because orientation 1 moves nothing.
    for (int o = 2; o <= 8; ++o) {
        fx::ExifFields f;
        f.orientation = o;
        const fx::Buf file =
            fx::png_file(w, h, px, PNG_COLOR_TYPE_RGB, 8, {fx::png_chunk("eXIf", fx::exif_tiff(f))});
        auto img =
            vi::RasterImage::load(vi::Bytes(file), vi::RasterFormat{vi::ExchangeFormat::Png}, std::nullopt);
        ASSERT_TRUE(img.is_ok());
        const std::uint32_t uw = img.value().width(), uh = img.value().height();
        auto pdf_image = pp::Image::from_pixels(morla_utils::make_arc<RgbSource>(img.value()), false);
        // The page is one point per upright pixel, so 72 * 8 dots per inch make each pixel a block
        // of 8 x 8.
        const Raster r = render(one_page(float(uw), float(uh), {pdf_image}), 72 * 8);
        ASSERT_EQ(r.width, int(uw * 8));
        for (std::uint32_t y = 0; y < uh; ++y)
            for (std::uint32_t x = 0; x < uw; ++x) {
                const auto [sx, sy] = fx::stored_pixel(o, x, y, w, h);
                // Reads the middle of each block, away from edges that the renderer may blend:
                // pixel (1, 0) is read at (12, 4).
                const unsigned char* got = r.at(int(x * 8 + 4), int(y * 8 + 4));
                const std::uint8_t* want = px.data() + (sy * w + sx) * 3;
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(got[c], want[c], 8) << "orientation " << o << " at " << x << "," << y;
            }
    }
}

TEST(ImagePdf, APictureDrawnThreeTimesIsOneObjectAndAJpegPassesThrough) {
    const fx::Buf jpeg = fx::jpeg_file(16, 8, fx::gradient_rgb(16, 8));
    auto img =
        vi::RasterImage::load(vi::Bytes(jpeg), vi::RasterFormat{vi::ExchangeFormat::Jpg}, std::nullopt);
    ASSERT_TRUE(img.is_ok());
    const vi::Bytes& data = img.value().data();
    auto blob =
        pp::make_blob(std::string(reinterpret_cast<const char*>(data.as_slice().data()), data.size()));
    std::vector<morla_utils::Arc<pp::Image>> three;
    // Each round builds a new image from the same blob, so a single object in the file cannot come
    // from drawing one handle three times.
    for (int i = 0; i < 3; ++i) three.push_back(pp::Image::from_jpeg(blob, {}, true).value());
    const std::string pdf = one_page(16, 8, three);
    // Finding the whole file inside the PDF shows that it was neither encoded again nor wrapped in
    // another filter.
    EXPECT_NE(pdf.find(std::string(jpeg.begin(), jpeg.end())), std::string::npos);
    std::ofstream(temp("three.pdf"), std::ios::binary) << pdf;
    const std::string list = run("pdfimages -list '" + temp("three.pdf") + "'");
    // Three uses, each naming the one object.
    std::istringstream in(list);
    std::string line;
    std::vector<std::string> objects;
    for (int n = 0; std::getline(in, line); ++n) {
        // pdfimages prints a line of titles and a line of dashes before the entries.
        if (n < 2) continue;  // the header
        std::istringstream fields(line);
        std::string f[12];
        // Splits the row at whitespace: column 8 is the encoding, and 10 and 11 are the object
        // number and its generation, which together name the object.
        for (auto& x : f) fields >> x;
        EXPECT_EQ(f[8], "jpeg");
        objects.push_back(f[10] + " " + f[11]);
    }
    ASSERT_EQ(objects.size(), 3u) << list;
    EXPECT_EQ(objects[0], objects[1]);
    EXPECT_EQ(objects[1], objects[2]);
}

TEST(ImagePdf, AnSvgIsEmbeddedAsThePageOfItsDrawing) {
    test_world::FileWorld world;
    morla_library::engine::TrackedWorld tracked{world};
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"40\">"
        "<rect width=\"40\" height=\"40\" fill=\"#ff0000\"/></svg>";
    // No file is given, which is enough for a drawing that links to nothing.
    auto loaded = vi::SvgImage::load(vi::Bytes(std::vector<std::uint8_t>(svg.begin(), svg.end())), tracked,
                                     {}, std::nullopt);
    ASSERT_TRUE(loaded.is_ok());
    const vi::Bytes drawing = loaded.value().to_pdf();
    auto page = pp::Image::from_pdf_page(
        pp::make_blob(std::string(reinterpret_cast<const char*>(drawing.as_slice().data()), drawing.size())),
        0);
    ASSERT_TRUE(page.is_ok()) << page.error();
    EXPECT_EQ(page.value()->width(), 60u);  // 80 user units at 96 to the inch
    // 80 x 40 user units are 60 x 30 points, and at 72 dots per inch one point is one pixel.
    const Raster r = render(one_page(60, 30, {page.value()}), 72);
    // The red square is 40 units or 30 points wide, so x = 10 lies inside it and x = 50 on the
    // unpainted paper.
    EXPECT_GT(r.at(10, 15)[0], 240);
    EXPECT_LT(r.at(10, 15)[1], 20);
    EXPECT_GT(r.at(50, 15)[1], 240);  // white
}

}  // namespace
