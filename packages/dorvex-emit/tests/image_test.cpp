// The format sniff, the image facts, the probe, embedded images and the
// registry.
#include "dorvex_emit/markdown/image.hpp"

#include <gtest/gtest.h>

#include "../../morla-library/tests/image_fixtures.hpp"
#include "dorvex_emit/image/format.hpp"
#include "dorvex_emit/image/info.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "morla_utils/base64.hpp"

using namespace dorvex_emit::image;
namespace fx = image_fixtures;
namespace mi = dorvex_emit::markdown::image;
using dorvex_emit::ReadError;

namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
fx::Buf buf(std::string_view s) { return fx::Buf(s.begin(), s.end()); }

std::string b64(const fx::Buf& b) {
    std::string out;
    morla_utils::base64::encode_into(b, out);
    return out;
}

const std::string kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="30" viewBox="0 0 10 10"><rect/></svg>)";

}  // namespace

TEST(Sniff, Formats) {
    struct Case {
        std::string data;
        std::optional<ImageFileFormat> want;
    };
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
    fx::ExifFields f;
    f.orientation = 6;
    f.has_x = true, f.xres_num = 300, f.xres_den = 1;
    const fx::Buf png = fx::png_file(3, 2, fx::gradient_rgb(3, 2), PNG_COLOR_TYPE_RGB, 8,
                                     {fx::png_chunk("eXIf", fx::exif_tiff(f))});
    EXPECT_EQ(info::raster_size(png), (info::PixelSize{2, 3}));
    EXPECT_EQ(info::exif_orientation(png), 6u);
    EXPECT_EQ(info::density_dpi(png), 300.0);

    fx::JpegOptions o;
    o.density_unit = 2, o.x_density = 118, o.y_density = 100;
    const fx::Buf jpeg = fx::jpeg_file(8, 5, fx::gradient_rgb(8, 5), o);
    EXPECT_EQ(info::raster_size(jpeg), (info::PixelSize{8, 5}));
    EXPECT_NEAR(info::density_dpi(jpeg).value_or(0), 118 * 2.54, 1e-9);

    EXPECT_EQ(info::raster_size(fx::gif_file(4, 3)), (info::PixelSize{4, 3}));
    EXPECT_EQ(info::raster_size(fx::webp_file(5, 7, fx::gradient_rgb(5, 7))), (info::PixelSize{5, 7}));
    EXPECT_FALSE(info::raster_size(fx::png_header_only(0, 5)));
    EXPECT_FALSE(info::raster_size(buf("\xFF\xD8\xFF\xD9")));
    EXPECT_EQ(info::exif_orientation(buf("GIF89a")), 1u);
}

TEST(ImageInfo, GifAnimation) {
    EXPECT_TRUE(info::gif_is_animated(fx::gif_file(3, 2)));
    fx::Buf cut = fx::gif_file(3, 2);
    cut.resize(cut.size() - 8);
    EXPECT_FALSE(info::gif_is_animated(cut));
    EXPECT_FALSE(info::gif_is_animated(buf("GIF89a")));
}

TEST(ImageInfo, SvgFacts) {
    const auto i = info::svg_info(bytes(kSvg));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->size, (info::PixelSize{192, 30}));
    EXPECT_FALSE(i->external_refs);
    const auto vb =
        info::svg_info(bytes(R"(<svg viewBox="0,0 ,40 20" width="50%"><image href="#a"/></svg>)"));
    EXPECT_EQ(vb->size, (info::PixelSize{40, 20}));
    const auto ext = info::svg_info(bytes(
        R"(<svg xmlns:xl="x"><image href=" DATA:image/png;base64,AA"/><use xl:href="other.svg#a"/></svg>)"));
    EXPECT_TRUE(ext->external_refs);
    EXPECT_FALSE(ext->size);
    EXPECT_FALSE(info::svg_info(bytes("<svg><g></svg>")));
    EXPECT_FALSE(info::svg_info(bytes("<svg>\xFF</svg>")));
    const auto dtd =
        info::svg_info(bytes(R"(<!DOCTYPE svg [<!ENTITY w "20">]><svg width="&w;" height="1"/>)"));
    EXPECT_EQ(dtd->size, (info::PixelSize{20, 1}));

    const std::pair<std::string, std::optional<double>> lengths[] = {
        {" 12 ", 12},   {"12px", 12},    {"3pt", 4},  {"1pc", 16}, {"1in", 96},
        {"2.54cm", 96}, {"25.4 mm", 96}, {"1e1", 10}, {"-2", -2},  {"50%", {}},
        {"1em", {}},    {"1PX", {}},     {"px", {}},  {"", {}},    {"1..2", {}},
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

    const Bytes gif_bytes(fx::gif_file(3, 2));
    const auto gif = probe_image(gif_bytes);
    ASSERT_TRUE(gif.is_ok());
    EXPECT_EQ(gif->notes, std::vector<ImageNote>{ImageNote::FirstFrameOnly});
    EXPECT_TRUE(gif->images[0].data.ptr_eq(gif_bytes));  // the file's own buffer
    EXPECT_GT(gif->images[0].id, png->images[0].id);

    const auto svg = probe_image(Bytes(buf(R"(<svg><image href="a.png"/></svg>)")));
    ASSERT_TRUE(svg.is_ok());
    EXPECT_EQ(svg->images[0].width, 100);
    EXPECT_EQ(svg->notes, std::vector<ImageNote>{ImageNote::SvgExternalRefs});
    EXPECT_FALSE(svg->images[0].dpi);

    EXPECT_EQ(probe_image(Bytes(buf("hello"))).error(), (ProbeError{ProbeError::Unsupported, {}}));
    EXPECT_EQ(probe_image(Bytes(buf("<svg><g></svg>"))).error(),
              (ProbeError{ProbeError::Unreadable, "not valid SVG"}));
    EXPECT_EQ(probe_image(Bytes(buf("\xFF\xD8\xFF\xD9"))).error(),
              (ProbeError{ProbeError::Unreadable, "no image size"}));
    EXPECT_EQ(probe_image(Bytes(buf("BM" + std::string(30, '\0')))).error().kind, ProbeError::Unsupported);
}

TEST(Base64, BothAlphabetsPaddingAndTrailingBits) {
    using morla_utils::base64::Alphabet;
    using morla_utils::base64::decode;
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
    for (const char* bad : {"aGl=", "aB==", "aB", "a", "aGk==", "aG=k", "a===", "====", "aGk\n", "-_-_"}) {
        EXPECT_FALSE(decode(bad, Alphabet::Standard)) << bad;
    }
    EXPECT_FALSE(decode("+/-_", Alphabet::UrlSafe));
}

TEST(Embedded, Base64Payloads) {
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
    const auto as_jpeg = mi::decode_embedded_image(std::string_view(b64(png)), "image/jpeg");
    ASSERT_TRUE(as_jpeg.is_ok());
    EXPECT_EQ(as_jpeg->extension, "png");
    EXPECT_EQ(as_jpeg->notes, (std::vector<mi::MimeMismatch>{{"image/jpeg", "png"}}));
    EXPECT_TRUE(as_jpeg->size_known);
    EXPECT_EQ(as_jpeg->width, 3u);
    const auto caps = mi::decode_embedded_image(Bytes(png), " IMAGE/PNG ; charset=x");
    EXPECT_TRUE(caps->notes.empty());

    const auto svg = mi::decode_embedded_image(Bytes(buf(kSvg)), "image/svg+xml");
    EXPECT_EQ(svg->extension, "svg");
    EXPECT_FALSE(svg->size_known);
    EXPECT_EQ(mi::decode_embedded_image(Bytes(fx::jpeg_file(2, 2, fx::gradient_rgb(2, 2))), std::nullopt)
                  ->extension,
              "jpg");

    EXPECT_EQ(mi::decode_embedded_image(Bytes(buf("%PDF-1.7")), std::nullopt).error(),
              ReadError::of(ReadError::EmbedNotAnImage));
    EXPECT_EQ(mi::decode_embedded_image(Bytes(buf("plain text")), std::nullopt).error(),
              ReadError::of(ReadError::EmbedNotAnImage));
    EXPECT_EQ(mi::decode_embedded_image(Bytes(fx::png_header_only(0, 0)), std::nullopt).error(),
              ReadError::of(ReadError::EmbedNotAnImage));

    fx::Buf big = png;
    big.resize(67'108'864);
    EXPECT_TRUE(mi::decode_embedded_image(Bytes(big), std::nullopt).is_ok());
    big.push_back(0);
    EXPECT_EQ(mi::decode_embedded_image(Bytes(std::move(big)), std::nullopt).error(),
              ReadError::with_number(ReadError::EmbedTooLarge, 67'108'864));
}

TEST(Registry, OneEntryPerSource) {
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
    EXPECT_TRUE(mi::resolve_image(reg, "data:bad", std::string_view("!!"), std::nullopt).is_err());
    EXPECT_EQ(reg.entries().size(), 2u);
}
