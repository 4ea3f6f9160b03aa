// Images: formats and their detection, raster decoding with its limits,
// orientation, densities and profiles, PDF documents, SVG loading, the
// modules that read SVG and PDF, and the decoding of the image element with
// its exact errors.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "file_world.hpp"
#include "image_fixtures.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"
#include "pdf_objects.hpp"
#include "reader_module.hpp"
#include "temp_path.hpp"
#include "visualize/image/svg_module.hpp"

namespace {

namespace vi = morla_library::visualize::image;
namespace fx = image_fixtures;
using morla_library::foundations::Str;
using morla_library::world::FileError;
using morla_syntax::path::PathId;
using morla_syntax::path::RootedPath;
using vi::Bytes;

Bytes bytes_of(const fx::Buf& b) { return Bytes(std::vector<std::uint8_t>(b.begin(), b.end())); }
Bytes bytes_of(std::string_view s) { return Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }

vi::RasterFormat exchange(vi::ExchangeFormat f) { return vi::RasterFormat{f}; }
vi::RasterFormat raw(vi::PixelEncoding e, std::uint32_t w, std::uint32_t h) {
    return vi::RasterFormat{vi::PixelFormat{e, w, h}};
}

// Gives the error text, or "ok" when the data decodes, so a table can hold both outcomes in one
// column.
std::string load_error(const Bytes& data, vi::RasterFormat f) {
    auto r = vi::raster_image_decode(data, f, std::nullopt);
    return r.is_err() ? r.error() : std::string("ok");
}

RootedPath project_path(std::string_view p) {
    return RootedPath{morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new(p).value()};
}
// The value is taken unchecked, so the path given must be a valid one.
PathId intern(std::string_view p) { return morla_syntax::path::path_id_intern(project_path(p)).value(); }

// ---- formats ---------------------------------------------------------------------

TEST(ImageFormats, ExtensionsAreComparedExactly) {
    // The last extension counts, the compressed one is known too, and neither upper case nor a
    // bare name without a dot matches.
    const struct {
        std::string_view path;
        std::optional<vi::ImageFormat> format;
    } cases[] = {
        {"/a.png", vi::image_format_of(vi::ExchangeFormat::Png)},
        {"/a.jpeg", vi::image_format_of(vi::ExchangeFormat::Jpg)},
        {"/a.b.svgz", vi::image_format_of(vi::VectorFormat::Svg)},
        {"/a.pdf", vi::image_format_of(vi::VectorFormat::Pdf)},
        {"/a.PNG", std::nullopt},
        {"/a.bmp", std::nullopt},
        {"/png", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vi::image_format_from_extension(morla_syntax::path::vpath_new(c.path).value()), c.format)
            << c.path;
    }
}

TEST(ImageFormats, SniffingFollowsItsOrder) {
    // The tag opens at byte 2038 and is 41 characters long, so it runs past byte 2048. The table
    // expects it to go unrecognised.
    std::string late_svg(2048 - 10, ' ');
    late_svg += "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    // The PDF marker starts at byte 2000 and is still found there, after nothing but newlines.
    std::string late_pdf(2000, '\n');
    late_pdf += "%PDF-1.7";
    // Where two signatures could match, the order decides: gzip's two magic bytes followed by a
    // PDF marker count as a compressed SVG.
    const struct {
        std::string data;
        std::optional<vi::ImageFormat> format;
    } cases[] = {
        {"\x89PNG\r\n\x1a\nxxxx", vi::image_format_of(vi::ExchangeFormat::Png)},
        {"\xff\xd8\xff\xe0", vi::image_format_of(vi::ExchangeFormat::Jpg)},
        {"GIF87a", vi::image_format_of(vi::ExchangeFormat::Gif)},
        {"RIFF\1\2\3\4WEBPVP8 ", vi::image_format_of(vi::ExchangeFormat::Webp)},
        {"\x1f\x8b%PDF-", vi::image_format_of(vi::VectorFormat::Svg)},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", vi::image_format_of(vi::VectorFormat::Svg)},
        {late_svg, std::nullopt},
        {late_pdf, vi::image_format_of(vi::VectorFormat::Pdf)},
        {"BM\x36\0\0\0", std::nullopt},
        {"II*\0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto* d = reinterpret_cast<const std::uint8_t*>(c.data.data());
        EXPECT_EQ(vi::image_format_sniff({d, c.data.size()}), c.format) << c.data.substr(0, 12);
    }
}

// ---- raw pixels --------------------------------------------------------------------

TEST(RasterImage, RawPixelsAreCheckedInOrder) {
    // The large sizes sit around 2^32. 65536 x 65536 is exactly 2^32 and too large, while 65535 x
    // 65537 is one less and gets as far as the length check, which fails on empty data. 32768 x
    // 32768 is only 2^30 pixels, but four channels bring it to 2^32 samples. The 0 x 2 case has a
    // matching length, so it shows that zero sizes have a check of their own.
    const struct {
        vi::RasterFormat format;
        std::size_t bytes;
        std::string_view result;
    } cases[] = {
        {raw(vi::PixelEncoding::Rgb8, 2, 2), 12, "ok"},
        {raw(vi::PixelEncoding::Rgb8, 2, 2), 11, "pixel dimensions and pixel data do not match"},
        {raw(vi::PixelEncoding::Rgb8, 2, 2), 13, "pixel dimensions and pixel data do not match"},
        {raw(vi::PixelEncoding::Rgb8, 0, 2), 0, "zero-sized images are not allowed"},
        {raw(vi::PixelEncoding::Luma8, 65536, 65536), 0, "pixel dimensions are too large"},
        {raw(vi::PixelEncoding::Luma8, 65535, 65537), 0, "pixel dimensions and pixel data do not match"},
        {raw(vi::PixelEncoding::Rgba8, 32768, 32768), 0, "pixel dimensions are too large"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load_error(Bytes(std::vector<std::uint8_t>(c.bytes, 7)), c.format), c.result);
    }
    // An empty profile tells an override that was given from one that was left out.
    const Bytes icc = bytes_of("");
    auto img = vi::RasterImage::load(Bytes(std::vector<std::uint8_t>(12, 7)),
                                     raw(vi::PixelEncoding::Rgb8, 2, 2), icc);
    ASSERT_TRUE(img.is_ok());
    EXPECT_EQ(img.value().layout(), vi::PixelLayout::Rgb8);
    // Raw pixels come back byte for byte, since there is nothing to decode.
    EXPECT_EQ(img.value().decode_pixels().value()->samples, std::vector<std::uint8_t>(12, 7));
    EXPECT_FALSE(img.value().orientation());
    EXPECT_FALSE(img.value().dpi());
    // An override is kept even when it is empty.
    ASSERT_TRUE(img.value().icc());
    EXPECT_TRUE(img.value().icc()->ptr_eq(icc));
}

// ---- orientation -----------------------------------------------------------------

TEST(RasterImage, EveryOrientationOfAPngMovesThePixelsRight) {
    // The sides differ, so a turn that forgets to swap them is caught by the size checks.
    const std::uint32_t w = 4, h = 3;
    const fx::Buf px = fx::gradient_rgb(w, h);
    // 9 lies outside the defined range: it is still reported as read, but stored_pixel leaves the
    // pixels where they are.
    for (int o = 1; o <= 9; ++o) {
        fx::ExifFields f;
        f.orientation = o;
        const fx::Buf file =
            fx::png_file(w, h, px, PNG_COLOR_TYPE_RGB, 8, {fx::png_chunk("eXIf", fx::exif_tiff(f))});
        auto img = vi::raster_image_decode(bytes_of(file), exchange(vi::ExchangeFormat::Png), std::nullopt);
        ASSERT_TRUE(img.is_ok()) << o;
        EXPECT_EQ(img.value().orientation(), std::optional<std::uint32_t>(o));
        const auto decoded = img.value().decode_pixels();
        ASSERT_TRUE(decoded.is_ok()) << o;
        const vi::DecodedPixels& out = *decoded.value();
        // Orientations 5 to 8 exchange the sides, so 4 x 3 stored becomes 3 x 4 upright.
        const bool swapped = o >= 5 && o <= 8;
        EXPECT_EQ(img.value().width(), out.width) << o;
        EXPECT_EQ(img.value().height(), out.height) << o;
        ASSERT_EQ(out.width, swapped ? h : w) << o;
        ASSERT_EQ(out.height, swapped ? w : h) << o;
        for (std::uint32_t y = 0; y < out.height; ++y)
            for (std::uint32_t x = 0; x < out.width; ++x) {
                const auto [sx, sy] = fx::stored_pixel(o, x, y, w, h);
                // The decoded row is as long as the upright width and the source row as long as
                // the stored one, so the two offsets use different strides.
                EXPECT_EQ(0, std::memcmp(out.samples.data() + (y * out.width + x) * 3,
                                         px.data() + (sy * w + sx) * 3, 3))
                    << "orientation " << o << " at " << x << "," << y;
            }
    }
}

TEST(RasterImage, AJpegWithOrientationSixStandsUp) {
    fx::JpegOptions o;
    fx::ExifFields f;
    f.orientation = 6;
    o.exif = fx::exif_tiff(f);
    // 40 x 30 stored turns into 30 x 40, and the reported size is already the upright one.
    auto img = vi::RasterImage::load(bytes_of(fx::jpeg_file(40, 30, fx::gradient_rgb(40, 30), o)),
                                     exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    ASSERT_TRUE(img.is_ok()) << img.error();
    EXPECT_EQ(img.value().width(), 30u);
    EXPECT_EQ(img.value().height(), 40u);
    EXPECT_EQ(img.value().orientation(), 6u);
}

TEST(RasterImage, AWebpReadsItsExifChunk) {
    fx::ExifFields f;
    f.orientation = 8;
    // Orientation 8 also exchanges the sides, so the 5 x 2 picture reports 2 x 5. The pixels carry
    // no alpha, so the layout stays RGB.
    auto img = vi::RasterImage::load(bytes_of(fx::webp_file(5, 2, fx::gradient_rgb(5, 2), fx::exif_tiff(f))),
                                     exchange(vi::ExchangeFormat::Webp), std::nullopt);
    ASSERT_TRUE(img.is_ok()) << img.error();
    EXPECT_EQ(img.value().orientation(), 8u);
    EXPECT_EQ(img.value().width(), 2u);
    EXPECT_EQ(img.value().height(), 5u);
    EXPECT_EQ(img.value().layout(), vi::PixelLayout::Rgb8);
    EXPECT_EQ(img.value().decode_pixels().value()->width, 2u);
}

// ---- densities -------------------------------------------------------------------

TEST(RasterImage, TheFirstDensitySourceWithAValueDecides) {
    const fx::Buf px = fx::gradient_rgb(2, 2);
    // Writes a 2 x 2 PNG with the given chunks before and after its image data and returns the
    // density read from it. Repeated calls with one chunk make the same file again.
    auto png_dpi = [&](std::vector<fx::Buf> before, std::vector<fx::Buf> after = {}) {
        auto img =
            vi::raster_image_decode(bytes_of(fx::png_file(2, 2, px, PNG_COLOR_TYPE_RGB, 8, before, after)),
                                    exchange(vi::ExchangeFormat::Png), std::nullopt);
        return img.value().dpi();
    };
    ASSERT_TRUE(png_dpi({fx::phys_chunk(11811, 11811, 1)}));
    // 11811 pixels per metre times 0.0254 metres per inch is 299.9994.
    EXPECT_NEAR(*png_dpi({fx::phys_chunk(11811, 11811, 1)}), 299.9994, 1e-9);
    // The axes disagree here, 100 against 11811, and the larger one is the answer.
    EXPECT_NEAR(*png_dpi({fx::phys_chunk(100, 11811, 1)}), 299.9994, 1e-9);
    // Unit 0 only relates the axes to each other, so there is no density to report.
    EXPECT_FALSE(png_dpi({fx::phys_chunk(11811, 11811, 0)}));
    EXPECT_FALSE(png_dpi({}, {fx::phys_chunk(11811, 11811, 1)}));  // after the image data

    // Puts the EXIF chunk in front of the others, so a pHYs chunk passed along is a second source
    // in the same file.
    auto exif_dpi = [&](fx::ExifFields f, std::vector<fx::Buf> more = {}) {
        std::vector<fx::Buf> chunks = {fx::png_chunk("eXIf", fx::exif_tiff(f))};
        chunks.insert(chunks.end(), more.begin(), more.end());
        return png_dpi(chunks);
    };
    fx::ExifFields x300;
    // 300/1 with no unit entry in the block is read as 300 per inch.
    x300.has_x = true, x300.xres_num = 300, x300.xres_den = 1;
    EXPECT_EQ(exif_dpi(x300), 300.0);
    fx::ExifFields both = x300;
    // 72 across and 300 down: the larger value wins here as well.
    both.xres_num = 72, both.has_y = true, both.yres_num = 300, both.yres_den = 1;
    EXPECT_EQ(exif_dpi(both), 300.0);
    // A value that is not positive decides too: no density, and the PNG
    // source is not asked.
    fx::ExifFields zero = x300;
    zero.xres_num = 0;
    // The pHYs chunk alone would give 299.9994, so an empty result proves that the zero in the
    // EXIF block ended the search.
    EXPECT_FALSE(exif_dpi(zero, {fx::phys_chunk(11811, 11811, 1)}));
    fx::ExifFields infinite = x300;
    // 300/0 has no finite value, and it ends the search in the same way as zero.
    infinite.xres_den = 0;
    EXPECT_FALSE(exif_dpi(infinite, {fx::phys_chunk(11811, 11811, 1)}));

    // The unit and density go into the JFIF header, with the same density on both axes.
    auto jpeg_dpi = [&](std::uint8_t unit, std::uint16_t d) {
        fx::JpegOptions o;
        o.density_unit = unit;
        o.x_density = d;
        o.y_density = d;
        return vi::raster_image_decode(bytes_of(fx::jpeg_file(2, 2, px, o)),
                                       exchange(vi::ExchangeFormat::Jpg), std::nullopt)
            .value()
            .dpi();
    };
    ASSERT_TRUE(jpeg_dpi(2, 118));
    // 118 per centimetre times 2.54 is 299.72 per inch.
    EXPECT_NEAR(*jpeg_dpi(2, 118), 299.72, 1e-9);
    EXPECT_EQ(jpeg_dpi(1, 150), 150.0);
    EXPECT_FALSE(jpeg_dpi(0, 118));
}

// ---- decoders ----------------------------------------------------------------------

TEST(RasterImage, DecodersKeepTheirLayouts) {
    // 16-bit samples stay 16-bit.
    fx::Buf wide(2 * 1 * 6, 0);
    wide[0] = 0x12, wide[1] = 0x34;  // big-endian in the file
    auto png16 = vi::raster_image_decode(bytes_of(fx::png_file(2, 1, wide, PNG_COLOR_TYPE_RGB, 16)),
                                         exchange(vi::ExchangeFormat::Png), std::nullopt);
    ASSERT_TRUE(png16.is_ok()) << png16.error();
    EXPECT_EQ(png16.value().layout(), vi::PixelLayout::Rgb16);
    std::uint16_t first = 0;
    // Copied into an integer so that it is read in the machine's own byte order. Getting 0x1234
    // shows that the decoder has turned the samples round from the file's big-endian order.
    std::memcpy(&first, png16.value().decode_pixels().value()->samples.data(), 2);
    EXPECT_EQ(first, 0x1234);

    // An interlaced file gives the pixels of the same image written plainly,
    // read pass by pass into its rows.
    for (const auto [w, h] : {std::pair{5u, 7u}, std::pair{1u, 33u}, std::pair{9u, 1u}}) {
        const fx::Buf px = fx::gradient_rgb(w, h);
        auto plain = vi::raster_image_decode(bytes_of(fx::png_file(w, h, px)),
                                             exchange(vi::ExchangeFormat::Png), std::nullopt);
        auto laced =
            vi::raster_image_decode(bytes_of(fx::png_file(w, h, px, PNG_COLOR_TYPE_RGB, 8, {}, {}, true)),
                                    exchange(vi::ExchangeFormat::Png), std::nullopt);
        ASSERT_TRUE(plain.is_ok() && laced.is_ok()) << w << "x" << h;
        const auto want = plain.value().decode_pixels().value();
        const auto got = laced.value().decode_pixels().value();
        EXPECT_EQ(got->samples, want->samples) << w << "x" << h;
        // Compares with the source as well, since two files decoded wrongly in the same way would
        // still agree with each other.
        EXPECT_EQ(fx::Buf(want->samples.begin(), want->samples.end()), px) << w << "x" << h;
    }

    // CMYK becomes RGB and loses its profile.
    fx::JpegOptions cmyk;
    cmyk.cmyk = true;
    // Four samples for each of 4 x 4 pixels, 64 bytes in all.
    fx::Buf ink(4 * 4 * 4, 0);
    auto jpg = vi::raster_image_decode(bytes_of(fx::jpeg_file(4, 4, ink, cmyk)),
                                       exchange(vi::ExchangeFormat::Jpg), bytes_of("not really a profile"));
    ASSERT_TRUE(jpg.is_ok()) << jpg.error();
    EXPECT_EQ(jpg.value().layout(), vi::PixelLayout::Rgb8);
    EXPECT_EQ(jpg.value().decode_pixels().value()->layout, vi::PixelLayout::Rgb8);
    // The profile passed in belongs to the four-channel data, so it must not stay on the converted
    // RGB pixels, not even as an override.
    EXPECT_FALSE(jpg.value().icc());

    // A GIF gives its first frame, with the transparent index see-through.
    auto gif = vi::raster_image_decode(bytes_of(fx::gif_file(3, 2)), exchange(vi::ExchangeFormat::Gif),
                                       std::nullopt);
    ASSERT_TRUE(gif.is_ok()) << gif.error();
    const auto gif_pixels = gif.value().decode_pixels();
    ASSERT_TRUE(gif_pixels.is_ok());
    const vi::DecodedPixels& g = *gif_pixels.value();
    ASSERT_EQ(g.layout, vi::PixelLayout::Rgba8);
    // Byte 3 is the alpha of the first pixel, which the first frame fills with the transparent
    // index.
    EXPECT_EQ(g.samples[3], 0);  // transparent corner
    // Bytes 4 to 7 are the second pixel: opaque red from index 1. The second frame would have
    // given green there.
    EXPECT_EQ((std::vector<std::uint8_t>(g.samples.begin() + 4, g.samples.begin() + 8)),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST(RasterImage, FailuresAreExact) {
    const fx::Buf png = fx::png_file(2, 2, fx::gradient_rgb(2, 2));
    // The extension's format is taken at its word by the decoder, so good PNG bytes fail in the
    // three others. The test pins just the start of the message, because the reason in brackets
    // differs by decoder.
    EXPECT_TRUE(
        load_error(bytes_of(png), exchange(vi::ExchangeFormat::Jpg)).starts_with("failed to decode image ("));
    EXPECT_TRUE(
        load_error(bytes_of(png), exchange(vi::ExchangeFormat::Gif)).starts_with("failed to decode image ("));
    EXPECT_TRUE(load_error(bytes_of(png), exchange(vi::ExchangeFormat::Webp))
                    .starts_with("failed to decode image ("));
    // 40 bytes keep the signature and IHDR, 33 in all, and 7 bytes of the next chunk. The size can
    // be read but the pixels cannot.
    fx::Buf truncated(png.begin(), png.begin() + 40);
    EXPECT_TRUE(load_error(bytes_of(truncated), exchange(vi::ExchangeFormat::Png))
                    .starts_with("failed to decode image ("));
    // A header that claims 100000 x 100000 pixels is refused before the
    // pixels are allocated.
    EXPECT_EQ(load_error(bytes_of(fx::png_header_only(100000, 100000)), exchange(vi::ExchangeFormat::Png)),
              "file is too large");
    fx::Buf jpeg = fx::jpeg_file(8, 8, fx::gradient_rgb(8, 8));
    // Starts after the two-byte start marker, and the bound keeps the bytes patched below inside
    // the buffer.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // the frame header: height and width follow
            // After the two marker bytes come two of length and one of precision, so height and
            // width are at offsets 5 to 8. All ones make the picture 65535 x 65535.
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
            break;
        }
    }
    EXPECT_EQ(load_error(bytes_of(jpeg), exchange(vi::ExchangeFormat::Jpg)), "file is too large");
}

TEST(RasterImage, LoadsAreMemoisedFailuresToo) {
    const Bytes a = bytes_of(fx::png_file(2, 2, fx::gradient_rgb(2, 2)));
    // Equal bytes in a separate buffer, so getting one and the same image back shows that the
    // cache compares contents and not addresses.
    const Bytes copy = bytes_of(fx::png_file(2, 2, fx::gradient_rgb(2, 2)));
    auto first = vi::RasterImage::load(a, exchange(vi::ExchangeFormat::Png), std::nullopt);
    auto again = vi::RasterImage::load(copy, exchange(vi::ExchangeFormat::Png), std::nullopt);
    ASSERT_TRUE(first.is_ok() && again.is_ok());
    EXPECT_TRUE(first.value().ptr_eq(again.value()));
    // The profile is part of the key: the same bytes with another one make another image.
    auto other = vi::RasterImage::load(a, exchange(vi::ExchangeFormat::Png), bytes_of("icc"));
    EXPECT_FALSE(first.value().ptr_eq(other.value()));
    EXPECT_TRUE(other.value().icc().has_value());
    auto bad = vi::RasterImage::load(a, exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    auto bad_again = vi::RasterImage::load(copy, exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    // Compares the texts alone, so it shows that a failure repeats with the same words.
    EXPECT_EQ(bad.error(), bad_again.error());
}

// ---- PDF documents ---------------------------------------------------------------

struct PdfPage {
    // The boxes are pasted into the page dictionary as PDF arrays. An empty crop box or a rotation
    // of 0 leaves that key out altogether.
    std::string media = "[0 0 200 100]";
    std::string crop;
    int rotate = 0;
};

// A small PDF written out by hand, with its cross-reference table.
std::string plain_pdf(const std::vector<PdfPage>& pages, bool optional_content) {
    // Objects are referred to by their place in this list, counted from 1: the catalog, the page
    // tree, then the pages. A new object must go at the end, or the references below point
    // elsewhere.
    std::vector<std::string> objects;
    std::string kids;
    // The first page is object 3, so two pages give "3 0 R 4 0 R ".
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R" +
                      std::string(optional_content ? " /OCProperties << /OCGs [] /D << >> >>" : "") + " >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (const PdfPage& p : pages) {
        std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + p.media;
        if (!p.crop.empty()) dict += " /CropBox " + p.crop;
        if (p.rotate) dict += " /Rotate " + std::to_string(p.rotate);
        objects.push_back(dict + " >>");
    }
    return pdf_test::file_of_objects(objects);
}

// The file, encrypted by the qpdf tool when a user password is given (the
// empty one included).
fx::Buf pdf_file(const std::vector<PdfPage>& pages, const char* user_password = nullptr,
                 bool optional_content = false) {
    const std::string text = plain_pdf(pages, optional_content);
    // A null password means no encryption, while an empty string still goes through qpdf and gives
    // an encrypted file that opens without asking.
    if (!user_password) return fx::Buf(text.begin(), text.end());
    const std::string in = test_temp::temp_path("plain.pdf"), out = test_temp::temp_path("locked.pdf");
    // The stream closes at the end of the statement, so qpdf finds the whole file. Both names are
    // fixed, and each call overwrites the files of the one before.
    std::ofstream(in, std::ios::binary) << text;
    const std::string cmd =
        "qpdf --encrypt '" + std::string(user_password) + "' owner 256 -- '" + in + "' '" + out + "'";
    // A failing command is reported here and the function goes on, so the test that follows may
    // fail a second time.
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    std::ifstream f(out, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string locked = ss.str();
    return fx::Buf(locked.begin(), locked.end());
}

TEST(PdfDocument, OpensRepairsAndRefuses) {
    auto one = vi::PdfDocument::load(bytes_of(pdf_file({PdfPage{}})));
    ASSERT_TRUE(one.is_ok());
    EXPECT_EQ(one.value().page_count(), 1u);
    EXPECT_FALSE(one.value().has_optional_content());
    // The same bytes again: the same document.
    EXPECT_TRUE(vi::PdfDocument::load(bytes_of(pdf_file({PdfPage{}}))).value().ptr_eq(one.value()));

    // Needs a real password.
    auto locked = vi::PdfDocument::load(bytes_of(pdf_file({PdfPage{}}, "secret")));
    ASSERT_TRUE(locked.is_err());
    // Being locked has to be told apart from being broken, because the image element gives the two
    // different messages and hints.
    EXPECT_NE(locked.error(), vi::PdfLoadError::Invalid);
    // Encrypted, but the empty password opens it.
    EXPECT_TRUE(vi::PdfDocument::load(bytes_of(pdf_file({PdfPage{}}, ""))).is_ok());

    // A broken cross-reference offset is repaired.
    fx::Buf damaged = pdf_file({PdfPage{}, PdfPage{}});
    std::string text(damaged.begin(), damaged.end());
    // The last startxref is the one that counts in a PDF, so the search runs from the end.
    const std::size_t at = text.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    // The offset points far behind the end of this small file, so the pages can only be found by
    // scanning for the objects.
    text.replace(at, std::string::npos, "startxref\n999999\n%%EOF\n");
    auto repaired = vi::PdfDocument::load(bytes_of(text));
    ASSERT_TRUE(repaired.is_ok());
    EXPECT_EQ(repaired.value().page_count(), 2u);

    // The header is right but no objects follow, so there is nothing to repair from.
    auto junk = vi::PdfDocument::load(bytes_of("%PDF-1.7 nothing else"));
    ASSERT_TRUE(junk.is_err());
    EXPECT_EQ(junk.error(), vi::PdfLoadError::Invalid);
}

TEST(PdfDocument, PageSizesFollowTheBoxesAndTheRotation) {
    // A crop box from 50 to 150 leaves a width of 100. One that lies wholly outside the media box
    // gives 210 x 297 mm in points, as 210 * 72 / 25.4 is 595.2756. A quarter turn either way
    // exchanges the sides, and sides below 1 are raised to 1.
    const struct {
        PdfPage page;
        float width, height;
    } cases[] = {
        {PdfPage{}, 200, 100},
        {PdfPage{"[0 0 200 100]", "[50 0 150 100]", 0}, 100, 100},
        {PdfPage{"[0 0 200 100]", "[300 300 400 400]", 0}, 595.2756f, 841.8898f},
        {PdfPage{"[0 0 200 100]", "", 90}, 100, 200},
        {PdfPage{"[0 0 200 100]", "", -90}, 100, 200},
        {PdfPage{"[0 0 0.1 0.5]", "", 0}, 1, 1},
    };
    for (const auto& c : cases) {
        auto doc = vi::PdfDocument::load(bytes_of(pdf_file({c.page})));
        ASSERT_TRUE(doc.is_ok());
        auto img = vi::PdfImage::create(doc.value(), 0);
        ASSERT_TRUE(img);
        EXPECT_FLOAT_EQ(img->width(), c.width) << c.page.media << c.page.crop << c.page.rotate;
        EXPECT_FLOAT_EQ(img->height(), c.height) << c.page.media << c.page.crop << c.page.rotate;
        // Page indices here start at 0, so index 1 of a document with one page gives no image.
        EXPECT_FALSE(vi::PdfImage::create(doc.value(), 1));
    }
}

// ---- SVG ------------------------------------------------------------------------

using test_world::FileWorld;

// Left open on purpose so that a test can add a broken body. The second namespace is needed for
// the older xlink:href form of a link.
constexpr std::string_view kSvgHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\">";

std::string svg_with(std::string_view body) { return std::string(kSvgHead) + std::string(body) + "</svg>"; }

// Provides a small world with files under /pics and a drawing path in the same folder, which
// relative links are resolved against.
class SvgTest : public ::testing::Test {
protected:
    FileWorld world;
    // Refers to the world above, so the two must stay declared in this order.
    morla_library::engine::TrackedWorld tracked{world};
    PathId svg_file = intern("/pics/drawing.svg");

    void SetUp() override {
        world.files[intern("/pics/dot.png").raw()] = bytes_of(fx::png_file(1, 1, fx::Buf{1, 2, 3}));
        // The extension in capitals is one that the exact comparison of extensions does not know,
        // yet linking to this file is expected to work.
        world.files[intern("/pics/DOT.PNG").raw()] = bytes_of(fx::png_file(1, 1, fx::Buf{1, 2, 3}));
        world.files[intern("/pics/inner.svg").raw()] = bytes_of(svg_with(""));
    }

    // Without a file it falls back to the drawing in /pics, so it cannot express bytes that have
    // no file. A test of that case calls the loader itself.
    std::string error_of(std::string_view svg, std::optional<PathId> file = std::nullopt) {
        auto r = vi::SvgImage::load(bytes_of(svg), tracked, {}, file ? file : std::optional(svg_file));
        return r.is_err() ? std::string(r.error().message.view()) : std::string("ok");
    }
};

TEST_F(SvgTest, LoadsWithItsSizeAndInlinesLinkedImages) {
    auto r = vi::SvgImage::load(bytes_of(svg_with("<image href=\"dot.png\" width=\"4\" height=\"4\"/>")),
                                tracked, {}, svg_file);
    ASSERT_TRUE(r.is_ok()) << r.error().message.view();
    EXPECT_EQ(r.value().width(), 40.0);
    EXPECT_EQ(r.value().height(), 30.0);
    // The hash is set even though the drawing contains no text.
    EXPECT_NE(r.value().font_hash(), morla_utils::Hash128{});
    const Bytes pdf = r.value().to_pdf();
    EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(pdf.as_slice().data()), 5) == "%PDF-");
    // Compressed, the same drawing.
    auto z = vi::SvgImage::load(bytes_of(fx::gzip(svg_with(""))), tracked, {}, svg_file);
    ASSERT_TRUE(z.is_ok());
    EXPECT_EQ(z.value().width(), 40.0);
}

TEST_F(SvgTest, LinkedImagesFollowTheRules) {
    // A colon and two slashes make a URL only after a valid scheme or none at all. The space in "a
    // b" rules a scheme out, so that link is searched as a path, where the double slash shrinks to
    // one. The file scheme is answered like an absolute path, and a linked SVG is refused even
    // though the file exists.
    const struct {
        std::string_view link;
        std::string_view reason;
    } cases[] = {
        {"/x.png", "absolute paths are not allowed"},
        {"file:///x.png", "absolute paths are not allowed"},
        {"https://example.org/x.png", "URLs are not allowed"},
        {"://x.png", "URLs are not allowed"},
        {"a b://x.png", "file not found, searched at pics/a b:/x.png"},
        {"missing.png", "file not found, searched at pics/missing.png"},
        {"DOT.PNG", "ok"},
        {"dot.png", "ok"},
        {"inner.svg", "SVG images are not supported yet"},
        {"..\\x.png", "path must not contain a backslash"},
    };
    for (const auto& c : cases) {
        // Uses the xlink form, while the other tests write a plain href, so both spellings are
        // covered.
        const std::string svg = svg_with("<image xlink:href=\"" + std::string(c.link) + "\"/>");
        const std::string expected = c.reason == "ok" ? std::string("ok")
                                                      : "failed to load linked image " + std::string(c.link) +
                                                            " in SVG (" + std::string(c.reason) + ")";
        EXPECT_EQ(error_of(svg), expected) << c.link;
    }
    // Only the first bad link counts, and a parse error beats it.
    EXPECT_EQ(error_of(svg_with("<image href=\"/a.png\"/><image href=\"/b.png\"/>")),
              "failed to load linked image /a.png in SVG (absolute paths are not allowed)");
    // The group is never closed. The first 24 characters end just after the opening bracket,
    // enough to tell a parse error from a link error without fixing the parser's wording.
    EXPECT_EQ(error_of(svg_with("<image href=\"/a.png\"/><g>")).substr(0, 24), "failed to parse SVG (fou");
}

TEST_F(SvgTest, ParseFailuresAreExact) {
    auto positioned =
        vi::SvgImage::load(bytes_of(std::string(kSvgHead) + "\n  <g></h></svg>"), tracked, {}, svg_file);
    ASSERT_TRUE(positioned.is_err());
    EXPECT_EQ(positioned.error().message.view(),
              "failed to parse SVG (found closing tag 'h' instead of 'g')");
    EXPECT_EQ(positioned.error().position, morla_library::loading::ErrorPosition::line_column(1, 7));

    EXPECT_EQ(error_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"3\"/>"),
              "failed to parse SVG (width, height, or viewbox is invalid)");
    EXPECT_EQ(error_of("<svg xmlns=\"http://www.w3.org/2000/svg\">\xff</svg>"),
              "failed to parse SVG (file is not valid UTF-8)");
    fx::Buf broken = fx::gzip(svg_with(""));
    // Half of a gzip stream still has its magic bytes, so it is recognised as compressed and fails
    // while being inflated.
    broken.resize(broken.size() / 2);
    EXPECT_EQ(error_of(std::string(broken.begin(), broken.end())),
              "failed to parse SVG (file is not compressed correctly)");
    // A bomb: a little compressed data that inflates past the cap.
    const fx::Buf bomb = fx::gzip(std::string(vi::kSvgMaxText + 1, ' '));
    // Shows that the compressed file itself is small, so the refusal below must come from the size
    // of the inflated text, one byte past the cap.
    EXPECT_LT(bomb.size(), 200u * 1024);
    EXPECT_EQ(error_of(std::string(bomb.begin(), bomb.end())), "failed to parse SVG (file is too large)");
    std::string deep, many;
    // The groups are never closed, so the answer also shows that the depth limit is met before the
    // missing tags are noticed.
    for (std::uint32_t i = 0; i < vi::kSvgMaxDepth + 1; ++i) deep += "<g>";
    EXPECT_EQ(error_of(svg_with(deep)), "failed to parse SVG (file is too large)");
    // The root counts as an element too, so this many children make one more than the limit.
    for (std::uint64_t i = 0; i < vi::kSvgMaxElements; ++i) many += "<g/>";
    EXPECT_EQ(error_of(svg_with(many)), "failed to parse SVG (file is too large)");
    // Entities that expand a billion times are stopped by the reader.
    std::string laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity from b to i holds ten references to the one before it. Starting from ten
    // letters, eight steps of ten make a billion characters out of a few hundred bytes.
    for (char c = 'b'; c <= 'i'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        // The name of the previous entity is one letter back, so b refers to a.
        for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\"><text>&i;</text></svg>";
    EXPECT_TRUE(error_of(laughs).starts_with("failed to parse SVG (")) << error_of(laughs);
    // An entity that names an outside file has to end as a parse error. The 20 characters compared
    // stop before the reason.
    EXPECT_EQ(error_of("<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><svg "
                       "xmlns=\"http://www.w3.org/2000/svg\">&x;</svg>")
                  .substr(0, 20),
              "failed to parse SVG ");
}

TEST_F(SvgTest, BytesWithoutAFileCannotLink) {
    // With no file there is no folder to resolve against, so even a link to a picture that exists
    // in the world is refused.
    auto r = vi::SvgImage::load(bytes_of(svg_with("<image href=\"dot.png\"/>")), tracked, {}, std::nullopt);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message.view(),
              "failed to load linked image dot.png in SVG (cannot access file system from here)");
}

// ---- decoding the element ----------------------------------------------------------

class DecodeTest : public SvgTest {
protected:
    // Collects the warnings of the whole test case. It is not emptied between decodes, so the
    // counts checked below are running totals.
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    PathId main = intern("/main.mrl");
    // One fixed span marks every element, so a test can check that a warning points back at it.
    morla_syntax::Span at = morla_syntax::span::span_from_number(main, 42);

    void SetUp() override {
        // The base fills the world's files, and this override would otherwise hide that step.
        SvgTest::SetUp();
        engine.world = tracked;
        engine.sink = morla_library::engine::TrackedSink(sink);
    }

    // Builds an image element as if its source had already been loaded. An empty path stands for
    // bytes given directly, so no file is known and messages cannot name one. The data always
    // comes from the argument and is not looked up in the world.
    morla_library::foundations::content::Content element(std::string_view path, Bytes data,
                                                         std::optional<std::int64_t> page = std::nullopt) {
        vi::ImageElem e;
        std::optional<PathId> file;
        if (!path.empty()) file = intern(path);
        e.source = vi::ImageSource{path.empty() ? morla_library::loading::DataInput(data)
                                                : morla_library::loading::DataInput(Str(path)),
                                   morla_library::loading::LoadedData{at, file, data}};
        // Pages count from 1 here, unlike the index that PdfImage::create takes.
        e.page = page;
        return morla_library::foundations::content::content_new(std::move(e)).spanned(at);
    }

    morla_library::diag::SourceResult<vi::Image> decode(
        const morla_library::foundations::content::Content& c) {
        return vi::image_elem_decode(c, engine, morla_library::foundations::styles::StyleChain());
    }

    // Puts the first error and its hints into one string with " | " between them, so that one
    // comparison covers the text, the number and the order of the hints.
    std::string error_of_elem(const morla_library::foundations::content::Content& c) {
        auto r = decode(c);
        if (r.is_ok()) return "ok";
        std::string out(r.error()[0].message.view());
        for (const auto& h : r.error()[0].hints) out += " | " + std::string(h.text.view());
        return out;
    }
};

TEST_F(DecodeTest, PdfPagesAndTheirErrors) {
    const Bytes one = bytes_of(pdf_file({PdfPage{}}));
    // The file is named in the message when there is one and left out for plain bytes. The hint
    // changes between "1 page" and "3 pages", so both forms are checked.
    EXPECT_EQ(error_of_elem(element("/doc.pdf", one, 2)),
              "failed to load PDF (page 2 does not exist in doc.pdf) | the document only has 1 page");
    EXPECT_EQ(error_of_elem(element("", bytes_of(pdf_file({PdfPage{}, PdfPage{}, PdfPage{}})), 5)),
              "failed to load PDF (page 5 does not exist) | the document only has 3 pages");
    EXPECT_EQ(error_of_elem(element("/doc.pdf", bytes_of(pdf_file({PdfPage{}}, "secret")))),
              "failed to load PDF (the PDF is encrypted or password-protected in doc.pdf) | such PDFs are "
              "currently "
              "not supported | preprocess the PDF to remove the encryption");
    EXPECT_EQ(
        error_of_elem(element("/doc.pdf", bytes_of("%PDF-1.4 junk"))),
        "failed to load PDF (the PDF could not be loaded in doc.pdf) | perhaps the PDF file is malformed");
    // The last argument adds an empty optional content entry to the catalog, which is enough to
    // cause the warning.
    auto ok = decode(element("/doc.pdf", bytes_of(pdf_file({PdfPage{}}, nullptr, true))));
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(ok.value().natural_size().x, morla_library::layout::Abs::pt(200));
    // One in total, so the failed decodes above left no warnings behind.
    ASSERT_EQ(sink.warnings().size(), 1u);
    EXPECT_EQ(sink.warnings()[0].message.view(), "PDF contains optional content groups");
}

TEST_F(DecodeTest, TheFormatIsSettledByExtensionThenBytes) {
    const Bytes png = bytes_of(fx::png_file(2, 2, fx::gradient_rgb(2, 2)));
    // A known extension wins over the contents, so PNG bytes named .jpg go to the JPEG decoder and
    // fail there.
    EXPECT_TRUE(error_of_elem(element("/a.jpg", png)).starts_with("failed to decode image ("));
    EXPECT_EQ(error_of_elem(element("", png)), "ok");
    // Capitals do not match an extension, so the bytes decide, just as they do when there is no
    // path.
    EXPECT_EQ(error_of_elem(element("/a.PNG", png)), "ok");
    EXPECT_EQ(error_of_elem(element("", bytes_of("BM\x36\0\0\0\0\0"))), "unknown image format");
    // Compressed bytes are taken for SVG.
    EXPECT_TRUE(
        error_of_elem(element("", bytes_of(fx::gzip("not svg")))).starts_with("failed to parse SVG ("));
    // The same picture twice is one image.
    auto a = decode(element("/a.png", png));
    auto b = decode(element("/b.png", bytes_of(fx::png_file(2, 2, fx::gradient_rgb(2, 2)))));
    ASSERT_TRUE(a.is_ok() && b.is_ok());
    // Two paths and two separate buffers with equal bytes give equal images, so the path is no
    // part of the image's value.
    EXPECT_EQ(a.value(), b.value());
    // The file carries no density, and its two pixels come out as 2 points.
    EXPECT_EQ(a.value().natural_size().x, morla_library::layout::Abs::pt(2));
}

// A JPEG cut inside its image data: the given share (in percent) of the
// bytes from the start of its scan is kept.
fx::Buf cut_jpeg(std::size_t keep_of_scan_percent) {
    fx::Buf jpeg = fx::jpeg_file(64, 64, fx::gradient_rgb(64, 64));
    // The loop does not stop at the first match, so the last start-of-scan marker is the one kept.
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
    // The headers before the scan are kept whole. With a scan at 600 in a file of 1600 bytes, 50
    // percent keeps 600 + 1000 * 50 / 100 = 1100 bytes, and 100 percent keeps the file unchanged.
    jpeg.resize(sos + (jpeg.size() - sos) * keep_of_scan_percent / 100);
    return jpeg;
}

TEST_F(DecodeTest, DamagedFilesAreRefusedOrRepairedWithAWarning) {
    // Empty files of every format fail with the decoder's message.
    for (const char* path : {"/empty.gif", "/empty.png", "/empty.jpg", "/empty.webp"}) {
        SCOPED_TRACE(path);
        // The format comes from the extension, so even an empty file reaches its decoder and fails
        // with the usual wording.
        EXPECT_TRUE(error_of_elem(element(path, Bytes())).starts_with("failed to decode image ("))
            << error_of_elem(element(path, Bytes()));
    }
    // A refused file is an error and adds no warning.
    EXPECT_TRUE(sink.warnings().empty());
    // A JPEG cut inside its image data decodes as far as it goes; the image
    // knows it was repaired, and the element warns.
    auto whole =
        vi::RasterImage::load(bytes_of(cut_jpeg(100)), exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    ASSERT_TRUE(whole.is_ok());
    // The uncut file is the control: damage must not be reported for a good scan.
    EXPECT_FALSE(whole.value().damage());
    auto cut = vi::RasterImage::load(bytes_of(cut_jpeg(50)), exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    ASSERT_TRUE(cut.is_ok()) << cut.error();
    ASSERT_TRUE(cut.value().damage());
    // The size comes from the header, so a picture with half of its scan missing keeps its full
    // width.
    EXPECT_EQ(cut.value().width(), 64u);
    // A marker inside the image data is damage too.
    fx::Buf marked = cut_jpeg(100);
    // FF D5 is a restart marker, written over compressed data 40 bytes before the end, so the
    // closing marker of the file stays in place.
    marked[marked.size() - 40] = 0xFF;
    marked[marked.size() - 39] = 0xD5;
    auto corrupt = vi::RasterImage::load(bytes_of(marked), exchange(vi::ExchangeFormat::Jpg), std::nullopt);
    ASSERT_TRUE(corrupt.is_ok()) << corrupt.error();
    EXPECT_TRUE(corrupt.value().damage());
    EXPECT_EQ(error_of_elem(element("/cut.jpg", bytes_of(cut_jpeg(50)))), "ok");
    // Loading an image directly has no sink to warn into, so the single warning comes from the
    // element decoded just above.
    ASSERT_EQ(sink.warnings().size(), 1u);
    // The warning quotes the same text that the image reports about itself.
    EXPECT_EQ(sink.warnings()[0].message.view(), "image data is damaged (" + *cut.value().damage() + ")");
    EXPECT_EQ(sink.warnings()[0].span, at);
}

TEST_F(DecodeTest, SvgErrorsNameTheFileAndWarnAboutForeignObjects) {
    // The world's copy of the drawing is empty, while the elements below carry their own bytes.
    world.files[intern("/pics/drawing.svg").raw()] = Bytes();
    EXPECT_EQ(
        error_of_elem(element("/pics/drawing.svg", bytes_of(svg_with("<image href=\"/x.png\"/>")))),
        "failed to load linked image /x.png in SVG (absolute paths are not allowed in pics/drawing.svg)");
    // The warning comes even when the parse fails.
    EXPECT_NE(
        error_of_elem(element("/pics/drawing.svg", bytes_of(svg_with("<foreignObject><g></foreignObject>")))),
        "ok");
    // The group inside the foreign object is never closed, so that decode failed and still warned.
    // The link error before it added nothing.
    ASSERT_EQ(sink.warnings().size(), 1u);
    EXPECT_EQ(sink.warnings()[0].message.view(), "image contains foreign object");
    auto svg = decode(element("/pics/drawing.svg", bytes_of(svg_with(""))));
    ASSERT_TRUE(svg.is_ok());
    // 40 user units at 96 to the inch are 30 points.
    EXPECT_EQ(svg.value().natural_size().x, morla_library::layout::Abs::pt(30));
}

// ---- the renderer modules ---------------------------------------------------------

namespace svg_module = vi::svg_module;
namespace reader_module = platform_pdf::reader::module;

// A folder of its own under the tests' temporary folder, with `file`
// holding `text` when one is named.
std::string folder_with(const std::string& name, const char* file = nullptr, std::string_view text = {}) {
    const std::string dir = test_temp::temp_path(name);
    // Clears what an earlier run may have left, so the folder holds only what this call puts in
    // it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The stream closes within the statement, so the file is complete when the folder is handed to
    // a loader.
    if (file) std::ofstream(dir + "/" + file, std::ios::binary) << text;
    return dir;
}

TEST(ImageModules, AreLoadedOnlyFromTheFoldersGiven) {
    const std::string empty = folder_with("modules-none");
    const std::string svg_junk = folder_with("modules-svg-junk", svg_module::kFileName, "not a library");
    const std::string pdf_junk = folder_with("modules-pdf-junk", reader_module::kFileName, "not a library");
    // The first case lists the same folder twice and adds an empty name, yet the message gives one
    // path: repeats and empty names are not listed. The other two show that a folder without the
    // module is passed over, whether it comes before or after the right one.
    const struct {
        std::vector<std::string> folders;
        std::string svg, pdf;  // the error, or "" when it loads
    } cases[] = {
        {{empty, empty, ""},
         "SVG images cannot be read: their module is missing, looked for " + empty + "/libmorla-svg-render.so",
         "PDF images cannot be read: their module is missing, looked for " + empty +
             "/libplatform-pdf-reader.so"},
        {{empty, DORVEX_MODULE_DIR}, "", ""},
        {{DORVEX_MODULE_DIR, empty}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folders[0]);
        const svg_module::Module svg = svg_module::load_from(c.folders);
        EXPECT_EQ(svg.error, c.svg);
        // A result has either an opener or an error text, and this checks that the two never
        // appear together.
        EXPECT_EQ(svg.open != nullptr, c.svg.empty());
        const reader_module::Module pdf = reader_module::load_from(c.folders);
        EXPECT_EQ(pdf.error, c.pdf);
        EXPECT_EQ(pdf.open != nullptr, c.pdf.empty());
    }
    // A file of the name that is no library: the loader's reason, and the
    // folders after it are not tried.
    const svg_module::Module svg = svg_module::load_from({svg_junk, DORVEX_MODULE_DIR});
    EXPECT_TRUE(svg.error.starts_with(
        "SVG images cannot be read: their module could not be loaded: " + svg_junk + "/libmorla-svg-render.so"))
        << svg.error;
    EXPECT_EQ(svg.open, nullptr);
    const reader_module::Module pdf = reader_module::load_from({pdf_junk, DORVEX_MODULE_DIR});
    EXPECT_TRUE(pdf.error.starts_with("PDF images cannot be read: their module could not be loaded: " +
                                      pdf_junk + "/libplatform-pdf-reader.so"))
        << pdf.error;
    EXPECT_EQ(pdf.open, nullptr);
}

// Without the modules, an SVG or PDF image is an error of that image, and
// the other images still load. The modules load once per process, so the
// case runs in a process of its own.
TEST_F(DecodeTest, WithoutTheirModulesSvgAndPdfImagesAreErrorsOfTheirOwn) {
    // This style runs the test program afresh for the child instead of only forking it, so modules
    // loaded by earlier tests are not there. Nothing before the exit check, the set-up included,
    // may load a module, because the folders have to be chosen first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = folder_with("modules-absent");
    // The child exits with 0 only when all three texts match. It prints them to standard error,
    // where the PNG's "ok" satisfies the pattern and a wrong text shows up in the failure report.
    EXPECT_EXIT(
        {
            svg_module::use_folders({empty});
            reader_module::use_folders({empty});
            const std::string svg = error_of_elem(element("/pics/drawing.svg", bytes_of(svg_with(""))));
            const std::string pdf = error_of_elem(element("/doc.pdf", bytes_of(pdf_file({PdfPage{}}))));
            const std::string png =
                error_of_elem(element("/a.png", bytes_of(fx::png_file(2, 2, fx::gradient_rgb(2, 2)))));
            const bool right =
                svg == "failed to load SVG (SVG images cannot be read: their module is missing, looked for " +
                           empty + "/libmorla-svg-render.so in pics/drawing.svg)" &&
                pdf == "failed to load PDF (PDF images cannot be read: their module is missing, looked for " +
                           empty + "/libplatform-pdf-reader.so in doc.pdf)" &&
                png == "ok";
            std::fprintf(stderr, "%s\n%s\n%s\n", svg.c_str(), pdf.c_str(), png.c_str());
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ok");
}

}  // namespace
