// The format sniff, the image facts, the probe, embedded images and the
// registry.
#include "dorvex_emit/markdown/image.hpp"

#include <tuple>

#include <gtest/gtest.h>

#include "dorvex_emit/image/format.hpp"
#include "dorvex_emit/image/info.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "image_fixtures.hpp"
#include "morla_library/visualize/raster.hpp"
#include "morla_utils/base64.hpp"

using namespace dorvex_emit::image;
namespace fx = image_fixtures;
namespace mi = dorvex_emit::markdown::image;
using dorvex_emit::ReadError;

namespace {

// Gives a view of the string's bytes without copying them, so the string must outlive the span.
// The string literals and named strings passed in below do.
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
// Copies the characters, unlike bytes(), so the result can be moved into a Bytes. A literal
// arrives here as a string_view measured to its first NUL, so inputs with zero bytes are built as
// a std::string first.
fx::Buf buf(std::string_view s) { return fx::Buf(s.begin(), s.end()); }

std::string b64(const fx::Buf& b) {
    std::string out;
    morla_utils::base64::encode_into(b, out);
    return out;
}

// Width and height use different units on purpose: 2in becomes 2 * 96 = 192 pixels while the bare
// 30 stays 30. The square viewBox would give 10 x 10, so a size taken from it would show up.
const std::string kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="30" viewBox="0 0 10 10"><rect/></svg>)";

}  // namespace

TEST(Sniff, Formats) {
    struct Case {
        std::string data;
        std::optional<ImageFileFormat> want;
    };
    // Accepted and refused inputs are paired around each boundary: a JPEG needs three bytes, and a
    // BMP needs 2 + 24 = 26 bytes, so 25 are refused. The TIFF signatures hold a NUL and need an
    // explicit length, or the literal would end there. For SVG the tag is case-sensitive, repeated
    // byte order marks and white space may precede it, and plain text may not.
    const Case cases[] = {
        {"\x89PNG\r\n\x1A\nrest", ImageFileFormat::Png},
        {"\xFF\xD8\xFF", ImageFileFormat::Jpeg},
        {"\xFF\xD8", std::nullopt},
        {"GIF89a", ImageFileFormat::Gif},
        {"GIF87a...", ImageFileFormat::Gif},
        {"RIFF0000WEBP", ImageFileFormat::WebP},
        {"RIFF0000WEB", std::nullopt},
        {"BM" + std::string(24, '\0'), ImageFileFormat::Bmp},
        {"BM" + std::string(23, '\0'), std::nullopt},
        {std::string("II*\0", 4), ImageFileFormat::Tiff},
        {std::string("MM\0*", 4), ImageFileFormat::Tiff},
        {std::string("MM\0+", 4), std::nullopt},
        {"\xEF\xBB\xBF\xEF\xBB\xBF \n<?xml?><svg>", ImageFileFormat::Svg},
        {"<SVG>", std::nullopt},
        {"x<svg>", std::nullopt},
        {"<html>" + std::string(5000, ' ') + "<svg>", std::nullopt},  // beyond 4,096 bytes
        {"<a>\xFF<svg>", std::nullopt},                               // cut at the invalid byte
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_image_format(bytes(c.data)), c.want) << c.data;
}

TEST(ImageInfo, RasterSizesAndOrientation) {
    // Orientation 6 is a quarter turn, so the stored 3 x 2 is reported as 2 x 3. The resolution is
    // the rational 300/1.
    fx::ExifFields f;
    f.orientation = 6;
    f.has_x = true, f.xres_num = 300, f.xres_den = 1;
    const fx::Buf png = fx::png_file(3, 2, fx::gradient_rgb(3, 2), PNG_COLOR_TYPE_RGB, 8,
                                     {fx::png_chunk("eXIf", fx::exif_tiff(f))});
    EXPECT_EQ(info::raster_size(png), (info::PixelSize{2, 3}));
    EXPECT_EQ(info::exif_orientation(png), 6u);
    EXPECT_EQ(info::density_dpi(png), 300.0);

    fx::JpegOptions o;
    // Unit 2 means dots per centimetre, so 118 becomes 118 * 2.54 = 299.72 dpi. The two densities
    // differ to show that the answer follows the 118 and not the 100.
    o.density_unit = 2, o.x_density = 118, o.y_density = 100;
    const fx::Buf jpeg = fx::jpeg_file(8, 5, fx::gradient_rgb(8, 5), o);
    EXPECT_EQ(info::raster_size(jpeg), (info::PixelSize{8, 5}));
    EXPECT_NEAR(info::density_dpi(jpeg).value_or(0), 118 * 2.54, 1e-9);

    EXPECT_EQ(info::raster_size(fx::gif_file(4, 3)), (info::PixelSize{4, 3}));
    EXPECT_EQ(info::raster_size(fx::webp_file(5, 7, fx::gradient_rgb(5, 7))), (info::PixelSize{5, 7}));
    // A zero side counts as no size at all. The next input is a JPEG start marker followed
    // directly by the end marker: it sniffs as JPEG but has no frame header to read a size from.
    EXPECT_FALSE(info::raster_size(fx::png_header_only(0, 5)));
    EXPECT_FALSE(info::raster_size(buf("\xFF\xD8\xFF\xD9")));
    // An image without orientation data reads as 1, upright, so callers need no separate case for
    // a missing value.
    EXPECT_EQ(info::exif_orientation(buf("GIF89a")), 1u);
}

TEST(ImageInfo, OrientationTurnsTheHeaderSize) {
    // Each row holds the orientation written, the one read back and the resulting size. Values
    // outside 1 to 8, here -1, 0 and 9, read back as 1. Orientations 5, 6 and 8 swap the sides,
    // while 3 is a half turn and keeps them. The sides 8 and 5 differ so that a swap can be seen.
    const std::tuple<int, std::uint32_t, info::PixelSize> cases[] = {
        {-1, 1, {8, 5}}, {1, 1, {8, 5}}, {3, 3, {8, 5}}, {5, 5, {5, 8}},
        {6, 6, {5, 8}},  {8, 8, {5, 8}}, {0, 1, {8, 5}}, {9, 1, {8, 5}},
    };
    for (const auto& [orientation, read, size] : cases) {
        fx::ExifFields f;
        f.orientation = orientation;
        fx::JpegOptions o;
        o.exif = fx::exif_tiff(f);
        const fx::Buf jpeg = fx::jpeg_file(8, 5, fx::gradient_rgb(8, 5), o);
        EXPECT_EQ(info::exif_orientation(jpeg), read) << orientation;
        EXPECT_EQ(info::raster_size(jpeg), size) << orientation;
    }
}

TEST(ImageInfo, ResolutionSources) {
    // Builds an EXIF block with a horizontal resolution and, when either vertical argument is
    // nonzero, a vertical one too. So exif(300, 1) writes only the first, and exif(0, 0) writes a
    // horizontal value of 0/0 that is present but unusable.
    auto exif = [](std::uint32_t xn, std::uint32_t xd, std::uint32_t yn = 0, std::uint32_t yd = 0) {
        fx::ExifFields f;
        f.has_x = true, f.xres_num = xn, f.xres_den = xd;
        f.has_y = yd != 0 || yn != 0, f.yres_num = yn, f.yres_den = yd;
        return fx::exif_tiff(f);
    };
    // Makes a JPEG that can carry both an EXIF block and a JFIF density, which lets the table
    // below show which of the two wins.
    auto jpeg = [](fx::Buf exif_block, std::uint8_t unit, std::uint16_t density) {
        fx::JpegOptions o;
        o.exif = std::move(exif_block), o.density_unit = unit, o.x_density = o.y_density = density;
        return fx::jpeg_file(8, 8, fx::gradient_rgb(8, 8), o);
    };
    fx::Buf late_phys = fx::png_file(2, 2, fx::gradient_rgb(2, 2));
    const fx::Buf phys = fx::phys_chunk(3780, 3780, 1);
    // The IEND chunk is exactly 12 bytes: four each for length, type and checksum, with no data.
    // Inserting 12 bytes before the end therefore lands on a chunk boundary and leaves the PNG
    // well formed.
    late_phys.insert(late_phys.end() - 12, phys.begin(), phys.end());  // after IDAT, before IEND
    // EXIF takes precedence over the JFIF density, even when its value cannot be used. With 72 and
    // 150 in EXIF the answer is 150. Unit 0, in JFIF as in pHYs, gives only a ratio and so no dpi.
    // A pHYs chunk counts per metre: 3780 * 0.0254 = 96.012 dpi. The same chunk placed after the
    // image data is ignored.
    const std::pair<fx::Buf, std::optional<double>> cases[] = {
        {jpeg(exif(300, 1), 1, 72), 300},
        {jpeg(exif(0, 0), 1, 72), std::nullopt},  // EXIF decides, though unusable
        {jpeg(exif(72, 1, 150, 1), 1, 72), 150},
        {jpeg({}, 2, 118), 118 * 2.54},
        {jpeg({}, 1, 200), 200},
        {jpeg({}, 0, 300), std::nullopt},
        {fx::png_file(2, 2, fx::gradient_rgb(2, 2), PNG_COLOR_TYPE_RGB, 8, {phys}), 3780 * 0.0254},
        {fx::png_file(2, 2, fx::gradient_rgb(2, 2), PNG_COLOR_TYPE_RGB, 8, {fx::phys_chunk(3780, 3780, 0)}),
         std::nullopt},
        {late_phys, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto dpi = info::density_dpi(cases[i].first);
        // Stops the test before either optional is dereferenced when only one of them holds a
        // value. The index in the message identifies the failing row, since the files themselves
        // are not printable.
        ASSERT_EQ(dpi.has_value(), cases[i].second.has_value()) << i;
        if (dpi) {
            EXPECT_NEAR(*dpi, *cases[i].second, 1e-9) << i;
        }
    }
}

TEST(ImageInfo, GifAnimation) {
    EXPECT_TRUE(info::gif_is_animated(fx::gif_file(3, 2)));
    fx::Buf cut = fx::gif_file(3, 2);
    // Losing the last eight bytes is enough to turn the answer to false, so a truncated later
    // frame does not make a GIF count as animated. A bare signature does not either.
    cut.resize(cut.size() - 8);
    EXPECT_FALSE(info::gif_is_animated(cut));
    EXPECT_FALSE(info::gif_is_animated(buf("GIF89a")));
}

TEST(ImageInfo, SvgFacts) {
    const auto i = info::svg_info(bytes(kSvg));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->size, (info::PixelSize{192, 30}));
    EXPECT_FALSE(i->external_refs);
    // A percentage is not an absolute length, so the size falls back to the viewBox, whose numbers
    // may be separated by any mix of commas and spaces. A reference to #a stays inside the
    // document and is not external.
    const auto vb =
        info::svg_info(bytes(R"(<svg viewBox="0,0 ,40 20" width="50%"><image href="#a"/></svg>)"));
    EXPECT_EQ(vb->size, (info::PixelSize{40, 20}));
    // The data URI is recognised despite its leading space and capitals, and does not count as
    // external. The flag comes from other.svg, found through a prefixed href whose prefix need not
    // be the usual xlink. With no width, height or viewBox there is no size.
    const auto ext = info::svg_info(bytes(
        R"(<svg xmlns:xl="x"><image href=" DATA:image/png;base64,AA"/><use xl:href="other.svg#a"/></svg>)"));
    EXPECT_TRUE(ext->external_refs);
    EXPECT_FALSE(ext->size);
    // Unbalanced tags and invalid UTF-8 make the whole result empty, which differs from a readable
    // SVG that merely lacks a size.
    EXPECT_FALSE(info::svg_info(bytes("<svg><g></svg>")));
    EXPECT_FALSE(info::svg_info(bytes("<svg>\xFF</svg>")));
    // Entities declared in the document's own DTD are expanded before the attribute is read as a
    // length, so &w; gives 20.
    const auto dtd =
        info::svg_info(bytes(R"(<!DOCTYPE svg [<!ENTITY w "20">]><svg width="&w;" height="1"/>)"));
    EXPECT_EQ(dtd->size, (info::PixelSize{20, 1}));
    // Any root element is read; three viewBox numbers give no size.
    EXPECT_EQ(info::svg_info(bytes(R"(<doc width="5" height="6"/>)"))->size, (info::PixelSize{5, 6}));
    EXPECT_FALSE(info::svg_info(bytes(R"(<svg viewBox="0 0 10"/>)"))->size);
    // When info reports no size, the probe still succeeds and uses a default width of 100.
    EXPECT_EQ(probe_image(Bytes(buf(R"(<svg viewBox="0 0 10"/>)")))->images[0].width, 100);

    // Absolute units convert at 96 pixels to the inch: 3pt is 3 * 96 / 72 = 4 and 2.54cm is 96.
    // White space may surround the number and the unit. Units and the exponent letter must be
    // lower case, so 1PX and 1E2 fail. A sign is accepted, and -2 is returned as it is, so
    // rejecting negative sizes is left to the caller.
    const std::pair<std::string, std::optional<double>> lengths[] = {
        {" 12 ", 12},   {"12px", 12},    {"3pt", 4},   {"1pc", 16},    {"1in", 96},
        {"2.54cm", 96}, {"25.4 mm", 96}, {"1e1", 10},  {"-2", -2},     {"50%", {}},
        {"1em", {}},    {"1PX", {}},     {"px", {}},   {"", {}},       {"1..2", {}},
        {"1E2", {}},    {" 10 px ", 10}, {"72pt", 96}, {"1e2px", 100}, {"+5", 5},
    };
    for (const auto& [text, want] : lengths) {
        const auto got = info::svg_length_px(text);
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (want) {
            EXPECT_NEAR(*got, *want, 1e-9) << text;
        }
    }
}

TEST(Probe, FormatsAndErrors) {
    const auto png = probe_image(Bytes(fx::png_file(3, 2, fx::gradient_rgb(3, 2))));
    ASSERT_TRUE(png.is_ok());
    EXPECT_EQ(png->format, ImageFileFormat::Png);
    ASSERT_EQ(png->images.size(), 1u);
    EXPECT_EQ(png->images[0].width, 3);
    EXPECT_TRUE(png->notes.empty());

    // Kept in a named variable so that the buffer can be compared with the probed image's data
    // below: the probe shares it instead of copying.
    const Bytes gif_bytes(fx::gif_file(3, 2));
    const auto gif = probe_image(gif_bytes);
    ASSERT_TRUE(gif.is_ok());
    EXPECT_EQ(gif->notes, std::vector<ImageNote>{ImageNote::FirstFrameOnly});
    EXPECT_TRUE(gif->images[0].data.ptr_eq(gif_bytes));  // the file's own buffer
    // Ids grow with each probe, and the PNG was probed first.
    EXPECT_GT(gif->images[0].id, png->images[0].id);

    const auto svg = probe_image(Bytes(buf(R"(<svg><image href="a.png"/></svg>)")));
    ASSERT_TRUE(svg.is_ok());
    EXPECT_EQ(svg->images[0].width, 100);
    EXPECT_EQ(svg->notes, std::vector<ImageNote>{ImageNote::SvgExternalRefs});
    EXPECT_FALSE(svg->images[0].dpi);

    // Unsupported means that no format was recognised and carries no detail. Unreadable means that
    // the format was recognised but its contents failed, and says why. The BMP case has 32 bytes,
    // enough for the sniff, and its zero bytes give an info header size of 0.
    EXPECT_EQ(probe_image(Bytes(buf("hello"))).error(), (ProbeError{ProbeError::Unsupported, {}}));
    EXPECT_EQ(probe_image(Bytes(buf("<svg><g></svg>"))).error(),
              (ProbeError{ProbeError::Unreadable, "not valid SVG"}));
    EXPECT_EQ(probe_image(Bytes(buf("\xFF\xD8\xFF\xD9"))).error(),
              (ProbeError{ProbeError::Unreadable, "no image size"}));
    EXPECT_EQ(probe_image(Bytes(buf("BM" + std::string(30, '\0')))).error(),
              (ProbeError{ProbeError::Unreadable, "BMP header of 0 bytes is not supported"}));
}

namespace {

// A PNG header of the given colour type and depth, with the chunks given
// before its empty image data.
fx::Buf png_header(std::uint32_t w, std::uint32_t h, std::uint8_t color, std::uint8_t depth,
                   const std::vector<fx::Buf>& before_data = {}) {
    // The image data chunk is empty, so a file that claims half a gigabyte of pixels takes only a
    // few dozen bytes. That suits checks that read no further than the headers.
    fx::Buf out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    fx::Buf ihdr;
    fx::put_be32(ihdr, w);
    fx::put_be32(ihdr, h);
    // IHDR stores depth before colour type, the reverse of this function's parameters. The three
    // zeros are compression, filter and interlace.
    ihdr.insert(ihdr.end(), {depth, color, 0, 0, 0});
    for (const fx::Buf& c : {fx::png_chunk("IHDR", ihdr)}) out.insert(out.end(), c.begin(), c.end());
    for (const fx::Buf& c : before_data) out.insert(out.end(), c.begin(), c.end());
    for (const fx::Buf& c : {fx::png_chunk("IDAT", {}), fx::png_chunk("IEND", {})})
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// An 8 x 8 grey JPEG, progressive or not, whose frame header then claims
// `w` x `h`.
fx::Buf grey_jpeg(std::uint16_t w, std::uint16_t h, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // With a null pointer and a zero size, libjpeg allocates the output buffer itself and the
    // caller must release it with free. The pointer and size are final only after
    // jpeg_finish_compress, so the copy is made after that and before the free.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = c.image_height = 8;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    // Must follow jpeg_set_defaults, which would reset the scan script, and precede
    // jpeg_start_compress, which fixes the settings.
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(8, 128);
    JSAMPROW rows[1] = {row.data()};
    while (c.next_scanline < 8) jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fx::Buf out(mem, mem + size);
    std::free(mem);
    // Looks for the baseline (C0) or progressive (C2) frame marker, starting after the two-byte
    // start marker. Past the marker come two bytes of length and one of precision, so height is at
    // i + 5 and width at i + 7, both big-endian: 20,000 is written as 4E 20. The loop bound keeps
    // these writes inside the buffer.
    for (std::size_t i = 2; i + 9 < out.size(); ++i) {
        if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC2)) {
            out[i + 5] = static_cast<std::uint8_t>(h >> 8), out[i + 6] = static_cast<std::uint8_t>(h);
            out[i + 7] = static_cast<std::uint8_t>(w >> 8), out[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    }
    return out;
}

// A GIF of a `sw` x `sh` screen whose first frame claims `fw` x `fh`.
fx::Buf gif_header(std::uint16_t sw, std::uint16_t sh, std::uint16_t fw, std::uint16_t fh) {
    // Screen and frame sizes are separate fields in a GIF, so each can be made too large while the
    // other stays at 1 x 1.
    fx::Buf out = {'G', 'I', 'F', '8', '9', 'a'};
    fx::put_le16(out, sw);
    fx::put_le16(out, sh);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours
    out.insert(out.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});        // a control extension
    out.push_back(0x2C);
    fx::put_le16(out, 0);
    fx::put_le16(out, 0);
    fx::put_le16(out, fw);
    fx::put_le16(out, fh);
    // No local colour table, then a code size, one two-byte data block, the block terminator and
    // the trailer. The structure is complete, although the data is far too short for a large
    // claimed frame.
    out.insert(out.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return out;
}

// A lossless WebP whose header then claims `w` x `h` (at most 16,384).
fx::Buf webp_claiming(std::uint32_t w, std::uint32_t h) {
    fx::Buf out = fx::webp_file(2, 2, fx::gradient_rgb(2, 2));
    // The lossless header packs width - 1 and height - 1 into 14 bits each, little-endian from
    // byte 21, so 16,384 is stored as 16,383 and neither side may be 0. The top four bits of byte
    // 24 hold the alpha flag and version and must be kept, or the header would no longer match the
    // stream.
    const std::uint32_t bits = (w - 1) | ((h - 1) << 14) | (std::uint32_t{out[24]} & 0xF0u) << 24;
    for (int k = 0; k < 4; ++k) out[21 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    return out;
}

}  // namespace

// The probe refuses what the typesetter's decoder would refuse as too large
// for its memory, by the decoder's own limit: those decodes fail the same
// way, before any pixel is made. The fitting cases near the limit are only
// probed (their decode would take the half gigabyte).
TEST(Probe, HeadersClaimingTooManyPixels) {
    namespace vi = morla_library::visualize::image;
    struct Case {
        const char* what;
        fx::Buf file;
        vi::ExchangeFormat format;
        bool fits;
    };
    // The limit is 512 MiB, 536,870,912 bytes, and reaching it exactly still fits: 16384 * 8192 *
    // 4. RGB at 16384 x 10922 takes 536,838,144 bytes, but a tRNS chunk adds a fourth channel and
    // pushes it over. Sixteen-bit samples count double. A grey JPEG of 20,000 a side fits at
    // 400,000,000 bytes, yet the same size fails when progressive, so more than the final samples
    // is counted there.
    const Case cases[] = {
        {"RGBA, 512 MiB", png_header(16384, 8192, 6, 8), vi::ExchangeFormat::Png, true},
        {"RGBA, a row more", png_header(16384, 8193, 6, 8), vi::ExchangeFormat::Png, false},
        {"100,000 a side", fx::png_header_only(100000, 100000), vi::ExchangeFormat::Png, false},
        {"RGB", png_header(16384, 10922, 2, 8), vi::ExchangeFormat::Png, true},
        {"RGB with transparency", png_header(16384, 10922, 2, 8, {fx::png_chunk("tRNS", {0, 0, 0, 0, 0, 0})}),
         vi::ExchangeFormat::Png, false},
        {"16-bit grey", png_header(16384, 16384, 0, 16), vi::ExchangeFormat::Png, true},
        {"16-bit RGBA", png_header(8192, 8193, 6, 16), vi::ExchangeFormat::Png, false},
        {"JPEG of 65,535 a side", grey_jpeg(65535, 65535, false), vi::ExchangeFormat::Jpg, false},
        {"grey JPEG of 20,000 a side", grey_jpeg(20000, 20000, false), vi::ExchangeFormat::Jpg, true},
        {"progressive grey JPEG of 20,000 a side", grey_jpeg(20000, 20000, true), vi::ExchangeFormat::Jpg,
         false},
        {"GIF screen", gif_header(65535, 65535, 1, 1), vi::ExchangeFormat::Gif, false},
        {"GIF frame", gif_header(1, 1, 12000, 12000), vi::ExchangeFormat::Gif, false},
        {"GIF frame within", gif_header(1, 1, 10000, 10000), vi::ExchangeFormat::Gif, true},
        {"WebP", webp_claiming(16384, 16384), vi::ExchangeFormat::Webp, false},
        {"WebP within", webp_claiming(16384, 8192), vi::ExchangeFormat::Webp, true},
    };
    for (const Case& c : cases) {
        // Checks the limit function by itself first, so a failure shows whether the calculation or
        // the probe's use of it is at fault.
        EXPECT_EQ(info::fits_decode_limit(c.file), c.fits) << c.what;
        const auto probe = probe_image(Bytes(c.file));
        if (c.fits) {
            EXPECT_TRUE(probe.is_ok()) << c.what;
            continue;
        }
        ASSERT_TRUE(probe.is_err()) << c.what;
        EXPECT_EQ(probe.error(), (ProbeError{ProbeError::Unreadable, "too large to decode"})) << c.what;
        const auto decoded = vi::raster_image_decode(Bytes(c.file), vi::RasterFormat{c.format}, std::nullopt);
        ASSERT_TRUE(decoded.is_err()) << c.what;
        EXPECT_EQ(decoded.error(), "file is too large") << c.what;
    }
}

// A PNG, GIF or WebP file cut short at any byte is refused by the probe
// whenever the typesetter's decoder would refuse it (and, with it, the whole
// document); the whole file and a JPEG cut short pass.
TEST(Probe, FilesCutShort) {
    namespace vi = morla_library::visualize::image;
    struct Case {
        const char* what;
        fx::Buf file;
        vi::ExchangeFormat format;
    };
    const Case cases[] = {
        {"PNG", fx::png_file(3, 2, fx::gradient_rgb(3, 2), PNG_COLOR_TYPE_RGB, 8, {}), vi::ExchangeFormat::Png},
        {"GIF", fx::gif_file(4, 3), vi::ExchangeFormat::Gif},
        {"WebP", fx::webp_file(5, 7, fx::gradient_rgb(5, 7)), vi::ExchangeFormat::Webp},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(probe_image(Bytes(c.file)).is_ok()) << c.what;
        // Even the last byte matters for PNG and WebP: it belongs to the final chunk's checksum in
        // the one and to the length declared in the RIFF header in the other.
        fx::Buf one_short(c.file.begin(), c.file.end() - 1);
        if (c.format != vi::ExchangeFormat::Gif) {  // a GIF's trailer is not needed
            const auto probe = probe_image(Bytes(one_short));
            ASSERT_TRUE(probe.is_err()) << c.what;
            EXPECT_EQ(probe.error(), (ProbeError{ProbeError::Unreadable, "the file is cut short"})) << c.what;
        }
        // Tries each length from 0 to one byte short of the whole. The check runs one way only:
        // whatever the probe accepts must decode, while the probe may refuse a file that the
        // decoder would take.
        for (std::size_t n = 0; n < c.file.size(); ++n) {
            const fx::Buf cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(n));
            if (probe_image(Bytes(cut)).is_err()) continue;
            EXPECT_TRUE(vi::raster_image_decode(Bytes(cut), vi::RasterFormat{c.format}, std::nullopt).is_ok())
                << c.what << " cut to " << n << " bytes";
        }
    }
    const fx::Buf jpeg = fx::jpeg_file(8, 5, fx::gradient_rgb(8, 5));
    EXPECT_TRUE(probe_image(Bytes(fx::Buf(jpeg.begin(), jpeg.end() - 10))).is_ok());
}

TEST(Base64, BothAlphabetsPaddingAndTrailingBits) {
    using morla_utils::base64::Alphabet;
    using morla_utils::base64::decode;
    // Turns a failed decode into visible text, so that failure cannot be confused with the valid
    // empty result of decoding an empty string.
    const auto text = [](const std::optional<std::vector<std::uint8_t>>& v) {
        return v ? std::string(v->begin(), v->end()) : std::string("<none>");
    };
    EXPECT_EQ(text(decode("aGk=", Alphabet::Standard)), "hi");
    EXPECT_EQ(text(decode("aGk", Alphabet::Standard)), "hi");
    EXPECT_EQ(text(decode("aA==", Alphabet::Standard)), "h");
    EXPECT_EQ(text(decode("aA", Alphabet::Standard)), "h");
    EXPECT_EQ(text(decode("", Alphabet::Standard)), "");
    EXPECT_EQ(text(decode("+/+/", Alphabet::Standard)), "\xFB\xFF\xBF");
    EXPECT_EQ(text(decode("-_-_", Alphabet::UrlSafe)), "\xFB\xFF\xBF");
    // Bits left over after the last whole byte must be zero: aGk passes because k ends in two zero
    // bits, while l in aGl= ends in 01. A single character carries only six bits and cannot make a
    // byte. Surplus or misplaced padding, a newline and the other alphabet's characters are
    // refused too.
    for (const char* bad : {"aGl=", "aB==", "aB", "a", "aGk==", "aG=k", "a===", "====", "aGk\n", "-_-_"}) {
        EXPECT_FALSE(decode(bad, Alphabet::Standard)) << bad;
    }
    EXPECT_FALSE(decode("+/-_", Alphabet::UrlSafe));
}

TEST(Embedded, Base64Payloads) {
    // White space is dropped here before decoding, since the decoder itself refuses it. The
    // alphabet is chosen from the text, so URL-safe input works without being announced, but
    // mixing both alphabets is an error.
    EXPECT_EQ(mi::decode_base64_payload("aG\n k=\r\n\t").value(), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(mi::decode_base64_payload("-_-_").value().size(), 3u);
    EXPECT_EQ(mi::decode_base64_payload("+_-/").error(), ReadError::of(ReadError::EmbedBadBase64));
    // 89,478,488 characters are refused before decoding; unpadded text for
    // 67,108,864 bytes (89,478,486 characters) decodes.
    const std::string padded(89'478'486, 'A');
    EXPECT_EQ(mi::decode_base64_payload(padded + "==").error(),
              ReadError::with_number(ReadError::EmbedTooLarge, 67'108'864));
    EXPECT_EQ(mi::decode_base64_payload(padded).value().size(), 67'108'864u);
}

TEST(Embedded, DecodeAndNotes) {
    const fx::Buf png = fx::png_file(3, 2, fx::gradient_rgb(3, 2));
    // Text is taken as base64, while a Bytes argument is taken as the raw file. The contents
    // decide the extension, and a differing declared type yields a note instead of an error.
    const auto as_jpeg = mi::decode_embedded_image(std::string_view(b64(png)), "image/jpeg");
    ASSERT_TRUE(as_jpeg.is_ok());
    EXPECT_EQ(as_jpeg->extension, "png");
    EXPECT_EQ(as_jpeg->notes, (std::vector<mi::MimeMismatch>{{"image/jpeg", "png"}}));
    EXPECT_TRUE(as_jpeg->size_known);
    EXPECT_EQ(as_jpeg->width, 3u);
    // The declared type is compared without regard to case, surrounding spaces or parameters, so
    // this one matches and leaves no note.
    const auto caps = mi::decode_embedded_image(Bytes(png), " IMAGE/PNG ; charset=x");
    EXPECT_TRUE(caps->notes.empty());

    const auto svg = mi::decode_embedded_image(Bytes(buf(kSvg)), "image/svg+xml");
    EXPECT_EQ(svg->extension, "svg");
    // The size stays unknown for an SVG even though this one states its width and height.
    EXPECT_FALSE(svg->size_known);
    EXPECT_EQ(mi::decode_embedded_image(Bytes(fx::jpeg_file(2, 2, fx::gradient_rgb(2, 2))), std::nullopt)
                  ->extension,
              "jpg");

    EXPECT_EQ(mi::decode_embedded_image(Bytes(buf("%PDF-1.7")), std::nullopt).error(),
              ReadError::of(ReadError::EmbedNotAnImage));
    EXPECT_EQ(mi::decode_embedded_image(Bytes(buf("plain text")), std::nullopt).error(),
              ReadError::of(ReadError::EmbedNotAnImage));
    // A recognised signature is not enough: a PNG of zero size is refused with the same error as
    // plain text.
    EXPECT_EQ(mi::decode_embedded_image(Bytes(fx::png_header_only(0, 0)), std::nullopt).error(),
              ReadError::of(ReadError::EmbedNotAnImage));

    fx::Buf big = png;
    // Zeros after the PNG's end do not disturb it, so the file can be padded to exactly the limit,
    // which is accepted. One more byte is refused.
    big.resize(67'108'864);
    EXPECT_TRUE(mi::decode_embedded_image(Bytes(big), std::nullopt).is_ok());
    big.push_back(0);
    EXPECT_EQ(mi::decode_embedded_image(Bytes(std::move(big)), std::nullopt).error(),
              ReadError::with_number(ReadError::EmbedTooLarge, 67'108'864));
}

TEST(Registry, OneEntryPerSource) {
    // Numbering starts at the given 5. Resolving the same source twice returns the first path and
    // uses no new number, so the next image registered gets 6.
    mi::ImageRegistry reg(5);
    const fx::Buf png = fx::png_file(3, 2, fx::gradient_rgb(3, 2));
    const std::string uri = "data:image/png;base64," + b64(png);
    const std::string payload = b64(png);
    const auto a = mi::resolve_image(reg, uri, std::string_view(payload), "image/png");
    const auto b = mi::resolve_image(reg, uri, std::string_view(payload), "image/png");
    ASSERT_TRUE(a.is_ok());
    EXPECT_EQ(a->path, "/inputs/5.png");
    EXPECT_EQ(b->path, "/inputs/5.png");
    EXPECT_EQ(reg.entries().size(), 1u);
    EXPECT_EQ(reg.register_image("file:/x.gif", Bytes(fx::gif_file(1, 1)), "gif"), "/inputs/6.gif");
    EXPECT_EQ(reg.entries()[1].extension, "gif");
    // A payload that fails to decode leaves the registry as it was, with no entry for the source.
    EXPECT_TRUE(mi::resolve_image(reg, "data:bad", std::string_view("!!"), std::nullopt).is_err());
    EXPECT_EQ(reg.entries().size(), 2u);
}
