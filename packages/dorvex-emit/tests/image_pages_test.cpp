// BMP and TIFF pages as PNG, pasted pixels as PNG, and the number lists of
// attribute texts.
#include <cmath>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "dorvex_emit/image/convert.hpp"
#include "dorvex_emit/image/info.hpp"
#include "dorvex_emit/image/pages.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "dorvex_emit/number_list.hpp"
#include "morla_library/visualize/raster.hpp"
#include "page_fixtures.hpp"

using namespace dorvex_emit::image;
namespace pf = page_fixtures;
namespace vi = morla_library::visualize::image;
using pf::Buf;

namespace {

// When decoding fails, width, height, channels and samples keep these empty values while chunks
// and color_type may already be filled, because read_png walks the chunks before it decodes.
struct Png {
    std::uint32_t width = 0, height = 0, channels = 0;
    Buf samples;
    std::vector<std::string> chunks;
    std::uint8_t color_type = 0;
};

// The PNG's chunk list and its pixels as the typesetter's decoder reads
// them (without its orientation or density: our PNGs carry none).
Png read_png(const Buf& file) {
    // The helper returns a value, so it can't use ASSERT macros, which need a void function. It
    // uses EXPECT and returns early by hand, so the caller's own checks still run on a partly
    // filled result.
    Png p;
    // Starts after the eight signature bytes. A chunk is a big-endian length, a four-byte type,
    // the data and a four-byte checksum, hence the step of 12 plus the length.
    for (std::size_t i = 8; i + 8 <= file.size();) {
        const std::uint32_t len =
            (std::uint32_t{file[i]} << 24) | (file[i + 1] << 16) | (file[i + 2] << 8) | file[i + 3];
        p.chunks.emplace_back(reinterpret_cast<const char*>(file.data() + i + 4), 4);
        // The IHDR data begins at i + 8. Width and height take eight bytes and the bit depth one,
        // so the colour type is the tenth data byte, at i + 17.
        if (p.chunks.back() == "IHDR") p.color_type = file[i + 17];
        i += 12 + std::size_t{len};
    }
    auto img =
        vi::raster_image_decode(vi::Bytes(file), vi::RasterFormat{vi::ExchangeFormat::Png}, std::nullopt);
    EXPECT_TRUE(img.is_ok()) << (img.is_err() ? img.error() : "");
    if (img.is_err()) return p;
    const auto decoded = img->decode_pixels();
    EXPECT_TRUE(decoded.is_ok());
    if (decoded.is_err()) return p;
    const vi::DecodedPixels& px = *decoded.value();
    p.width = px.width, p.height = px.height, p.channels = vi::pixel_layout_channels(px.layout);
    // pixel() and the sample comparisons treat one byte as one sample, so a 16-bit result has to
    // show up here, not as shifted pixels later.
    EXPECT_EQ(vi::pixel_layout_sample_bytes(px.layout), 1u);
    p.samples = px.samples;
    return p;
}

// Needs x and y inside the picture, since nothing is checked here. In a 4-wide RGB picture, pixel
// (2, 1) starts at byte (1 * 4 + 2) * 3 = 18.
Buf pixel(const Png& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* s = p.samples.data() + (std::size_t{y} * p.width + x) * p.channels;
    return Buf(s, s + p.channels);
}

// Writes the page into a one-page file and decodes it. On failure it records the error and returns
// an empty ConvertedPage, so later checks fail too instead of reading a missing element.
ConvertedPage one_tiff_page(const pf::TiffPage& page) {
    auto pages = decode_tiff_pages(pf::tiff_file({page}));
    EXPECT_TRUE(pages.is_ok()) << (pages.is_err() ? pages.error() : "");
    if (pages.is_err() || pages->empty()) return {};
    return std::move((*pages)[0]);
}

// A 4 x 4 RGB picture of four coloured quadrants: red, green / blue, white.
const std::uint8_t kQuad[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// The index is 2 for the lower half plus 1 for the right half: (3, 0) gives 1, green, and (0, 3)
// gives 2, blue. quad_bmp uses the same index for its palette entries, so both orders have to
// match.
const std::uint8_t* quadrant(std::uint32_t x, std::uint32_t y) { return kQuad[(y >= 2) * 2 + (x >= 2)]; }

// An ASSERT failure leaves only this helper, and the calling test goes on. Pixels need at least
// three channels; only the first three are compared, so callers that care about alpha check the
// channel count themselves.
void expect_quadrants(const Png& p, const char* what) {
    ASSERT_EQ(p.width, 4u) << what;
    ASSERT_EQ(p.height, 4u) << what;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const Buf got = pixel(p, x, y);
            EXPECT_EQ(Buf(got.begin(), got.begin() + 3), Buf(quadrant(x, y), quadrant(x, y) + 3))
                << what << " at " << x << "," << y;
        }
}

}  // namespace

// ---- TIFF ----

TEST(TiffPages, SampleKindsAndColourModels) {
    struct Case {
        const char* what;
        pf::TiffPage page;
        std::uint32_t channels;
        Buf first_pixel;
        // Expected to be true for the 16-bit and CMYK cases, and false where 8-bit, packed or
        // inverted grey and 8-bit RGB are carried over.
        bool converted;
    };
    auto page = [](std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples, Buf data,
                   std::uint32_t width = 1) {
        pf::TiffPage p;
        p.photometric = photometric, p.bits = bits, p.samples = samples, p.data = std::move(data),
        p.width = width;
        return p;
    };
    pf::TiffPage grey_alpha = page(PHOTOMETRIC_MINISBLACK, 8, 2, {90, 40});
    grey_alpha.extra = 1;
    // 0x00FF tells the two ways of narrowing apart: its high byte is 0x00, while rounding 255 /
    // 257 would give 0x01.
    pf::TiffPage rgba16 = page(PHOTOMETRIC_RGB, 16, 4, pf::samples16({0x1234, 0xABCD, 0x00FF, 0xFF00}));
    rgba16.extra = 1;
    pf::TiffPage cmyka = page(PHOTOMETRIC_SEPARATED, 8, 5, {255, 0, 0, 0, 77});
    cmyka.extra = 1;
    // CMYK goes to RGB as (255 - ink) * (255 - black) / 255. For {100, 0, 0, 100} red is 155 * 155
    // / 255 = 94.2, expected as 94, and green is 255 * 155 / 255 = 155. In the 1-bit WhiteIsZero
    // case, 0x40 holds the bits 0 and 1, so the first pixel is 0, which means white.
    const Case cases[] = {
        {"8-bit grey", page(PHOTOMETRIC_MINISBLACK, 8, 1, {200}), 1, {200}, false},
        {"16-bit grey", page(PHOTOMETRIC_MINISBLACK, 16, 1, pf::samples16({0xFEFF})), 1, {0xFE}, true},
        {"WhiteIsZero", page(PHOTOMETRIC_MINISWHITE, 8, 1, {0}), 1, {255}, false},
        {"WhiteIsZero, 1 bit", page(PHOTOMETRIC_MINISWHITE, 1, 1, {0x40}, 2), 1, {255}, false},
        {"grey with alpha", grey_alpha, 2, {90, 40}, false},
        {"RGB", page(PHOTOMETRIC_RGB, 8, 3, {1, 2, 3}), 3, {1, 2, 3}, false},
        {"16-bit RGB keeps high bytes",
         page(PHOTOMETRIC_RGB, 16, 3, pf::samples16({0x1234, 0xABCD, 0x00FF})),
         3,
         {0x12, 0xAB, 0x00},
         true},
        {"16-bit RGBA", rgba16, 4, {0x12, 0xAB, 0x00, 0xFF}, true},
        {"CMYK none is white", page(PHOTOMETRIC_SEPARATED, 8, 4, {0, 0, 0, 0}), 3, {255, 255, 255}, true},
        {"CMYK all black", page(PHOTOMETRIC_SEPARATED, 8, 4, {0, 0, 0, 255}), 3, {0, 0, 0}, true},
        {"CMYK cyan", page(PHOTOMETRIC_SEPARATED, 8, 4, {255, 0, 0, 0}), 3, {0, 255, 255}, true},
        {"CMYK rounds down", page(PHOTOMETRIC_SEPARATED, 8, 4, {100, 0, 0, 100}), 3, {94, 155, 155}, true},
        {"16-bit CMYK",
         page(PHOTOMETRIC_SEPARATED, 16, 4, pf::samples16({0xFFFF, 0, 0, 0})),
         3,
         {0, 255, 255},
         true},
        {"CMYKA keeps alpha", cmyka, 4, {0, 255, 255, 77}, true},
    };
    for (const Case& c : cases) {
        const ConvertedPage got = one_tiff_page(c.page);
        EXPECT_EQ(got.converted, c.converted) << c.what;
        const Png png = read_png(got.png);
        EXPECT_EQ(png.channels, c.channels) << c.what;
        EXPECT_EQ(pixel(png, 0, 0), c.first_pixel) << c.what;
    }
}

TEST(TiffPages, PackedGreyScalesEachSample) {
    // Width 10 at 1 bit: two bytes a row, bits from the most significant
    // down.
    pf::TiffPage one;
    // The first row's bits 1011000001 become its ten samples. The last six bits of its second byte
    // are padding and must not run into the next row, which starts on a new byte.
    one.bits = 1, one.width = 10, one.height = 2, one.data = {0b10110000, 0b01000000, 0xFF, 0xC0};
    Png p = read_png(one_tiff_page(one).png);
    EXPECT_EQ(p.samples,
              (Buf{255, 0, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    pf::TiffPage two;
    // Two-bit values 0, 1, 2, 3 scale by 255 / 3 = 85, so the largest value reaches full white.
    two.bits = 2, two.width = 4, two.data = {0b00011011};
    EXPECT_EQ(read_png(one_tiff_page(two).png).samples, (Buf{0, 85, 170, 255}));
    pf::TiffPage four;
    // Four-bit values scale by 255 / 15 = 17: the nibbles 0, 15, 1 give 0, 255, 17. The fourth
    // nibble is padding and yields no sample.
    four.bits = 4, four.width = 3, four.data = {0x0F, 0x10};
    EXPECT_EQ(read_png(one_tiff_page(four).png).samples, (Buf{0, 255, 17}));
}

TEST(TiffPages, UnsupportedColourTypesAreNamed) {
    auto page = [](std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                   std::uint16_t format = SAMPLEFORMAT_UINT) {
        pf::TiffPage p;
        p.photometric = photometric, p.bits = bits, p.samples = samples, p.sample_format = format;
        // Enough zero bytes for one pixel, rounded up to whole bytes: two 4-bit samples need 1
        // byte, three 32-bit samples need 12.
        p.data.assign((std::size_t{samples} * bits + 7) / 8, 0);
        return p;
    };
    // The name carries the colour model and bit depth but not the sample format, so integer and
    // float RGB(32) read alike. Gray(16) is refused here because its samples are signed; the
    // unsigned kind is accepted in the test above.
    const std::pair<pf::TiffPage, std::string> cases[] = {
        {page(PHOTOMETRIC_PALETTE, 8, 1), "Palette(8)"},
        {page(PHOTOMETRIC_YCBCR, 8, 3), "YCbCr(8)"},
        {page(PHOTOMETRIC_RGB, 32, 3), "RGB(32)"},
        {page(PHOTOMETRIC_RGB, 32, 3, SAMPLEFORMAT_IEEEFP), "RGB(32)"},
        {page(PHOTOMETRIC_MINISBLACK, 16, 1, SAMPLEFORMAT_INT), "Gray(16)"},
        {page(PHOTOMETRIC_MINISBLACK, 4, 2), "GrayA(4)"},
        {page(PHOTOMETRIC_CIELAB, 8, 3), "Lab(8)"},
        {page(PHOTOMETRIC_RGB, 8, 5), "Multiband(8 bits, 5 samples)"},
    };
    for (const auto& [p, name] : cases) {
        const auto got = decode_tiff_pages(pf::tiff_file({p}));
        ASSERT_TRUE(got.is_err()) << name;
        EXPECT_EQ(got.error(), "TIFF colour type " + name + " is not supported");
    }
    // A palette second page fails the whole file.
    pf::TiffPage grey = page(PHOTOMETRIC_MINISBLACK, 8, 1);
    // Going through probe_image also checks that the decoder's text arrives unchanged in an
    // Unreadable error, and that the good first page isn't returned on its own.
    const auto probe = probe_image(Bytes(pf::tiff_file({grey, page(PHOTOMETRIC_PALETTE, 8, 1)})));
    ASSERT_TRUE(probe.is_err());
    EXPECT_EQ(probe.error(),
              (ProbeError{ProbeError::Unreadable, "TIFF colour type Palette(8) is not supported"}));
}

namespace {

// A little-endian TIFF of hand-made directories: each entry is (tag, type,
// count, value), and `next` chains the directories (0 ends them).
struct Ifd {
    // The order is kept in the file, and some callers reach entries by index, so new entries
    // belong at the end.
    std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t, std::uint32_t>> entries;
};
// Values 0xFFFFFFFF point at `tail`'s first and second halves: the strip
// for tag 273, a rational for any other tag.
Buf tiff_by_hand(const std::vector<Ifd>& ifds, bool loop = false, const Buf& strip = {},
                 const Buf& rational = {}) {
    // Little-endian mark, the number 42 and the offset of the first directory. That offset is 8,
    // right after this header, which the loop link and the patching pass below both rely on.
    Buf out = {'I', 'I', 42, 0};
    pf::le(out, 8, 4);
    for (std::size_t i = 0; i < ifds.size(); ++i) {
        const std::size_t at = out.size();
        pf::le(out, ifds[i].entries.size(), 2);
        for (const auto& [tag, type, count, value] : ifds[i].entries) {
            pf::le(out, tag, 2), pf::le(out, type, 2), pf::le(out, count, 4), pf::le(out, value, 4);
        }
        // A directory takes 2 bytes for its entry count, 12 for each entry and 4 for the link, so
        // the next one begins right behind it. With `loop` the last link goes back to 8, the first
        // directory.
        const std::size_t next = at + 2 + 12 * ifds[i].entries.size() + 4;
        pf::le(out, i + 1 < ifds.size() ? next : loop ? 8 : 0, 4);
    }
    const std::size_t strip_at = out.size(), rational_at = strip_at + strip.size();
    out.insert(out.end(), strip.begin(), strip.end());
    out.insert(out.end(), rational.begin(), rational.end());
    // The strip and the rational lie behind all directories, so their offsets are known only once
    // these are written. This second pass walks the directories with the same sizes and fills the
    // offsets in.
    for (std::size_t d = 0, i = 8; d < ifds.size(); ++d) {  // patch the placeholders
        const std::size_t n = out[i] | (out[i + 1] << 8);
        for (std::size_t e = 0; e < n; ++e) {
            // The value is the last four of an entry's 12 bytes, after tag, type and count. An
            // entry can't hold a real value of 0xFFFFFFFF, since it would be overwritten here.
            std::uint8_t* v = out.data() + i + 2 + 12 * e + 8;
            if (v[0] == 0xFF && v[1] == 0xFF && v[2] == 0xFF && v[3] == 0xFF) {
                const bool is_strip =
                    out[i + 2 + 12 * e] == (273 & 0xFF) && out[i + 3 + 12 * e] == (273 >> 8);
                const std::size_t at = is_strip ? strip_at : rational_at;
                for (int k = 0; k < 4; ++k) v[k] = static_cast<std::uint8_t>(at >> (8 * k));
            }
        }
        i += 2 + 12 * n + 4;
    }
    return out;
}

// One grey pixel of `w` x `h` declared, its one strip a byte at offset 0.
Ifd grey_ifd(std::uint32_t w, std::uint32_t h) {
    // Type 3 is a 16-bit and type 4 a 32-bit integer. Index 5 (tag 273, the strip offset) and
    // index 8 (tag 279, the strip's byte count) are used by position elsewhere, so this order has
    // to stay. The product w * h wraps at 32 bits: 100000 x 100000 is stored as 1410065408, while
    // width and height still state the true size.
    return Ifd{{{256, 4, 1, w},
                {257, 4, 1, h},
                {258, 3, 1, 8},
                {259, 3, 1, 1},
                {262, 3, 1, 1},
                {273, 4, 1, 0xFFFFFFFF},
                {277, 3, 1, 1},
                {278, 4, 1, h},
                {279, 4, 1, w * h}}};
}

ConvertedPage one_page_by_hand(Ifd ifd, const Buf& strip, const Buf& rational = {}) {
    // Replaces the byte count computed from width and height with the real length of the strip.
    // The directory must therefore come from grey_ifd, with nothing inserted before index 8.
    std::get<3>(ifd.entries[8]) = static_cast<std::uint32_t>(strip.size());
    auto pages = decode_tiff_pages(tiff_by_hand({ifd}, false, strip, rational));
    EXPECT_TRUE(pages.is_ok()) << (pages.is_err() ? pages.error() : "");
    return pages.is_ok() ? std::move((*pages)[0]) : ConvertedPage{};
}

}  // namespace

TEST(TiffPages, OrientationTurnsThePage) {
    // 3 x 2 pixels numbered 1..6 in reading order; what each orientation
    // shows, read row by row.
    const Buf stored = {1, 2, 3, 4, 5, 6};
    // Orientations 5 to 8 swap the sides, so 3 x 2 is shown 2 wide. For 6 the first shown row is
    // the stored left column read upwards, 4 then 1: a quarter turn clockwise. Six different
    // values make a mirrored result distinct from a turned one.
    const std::tuple<int, std::uint32_t, Buf> cases[] = {
        {-1, 3, {1, 2, 3, 4, 5, 6}}, {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}},
        {3, 3, {6, 5, 4, 3, 2, 1}},  {4, 3, {4, 5, 6, 1, 2, 3}}, {5, 2, {1, 4, 2, 5, 3, 6}},
        {6, 2, {4, 1, 5, 2, 6, 3}},  {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
    };
    for (const auto& [orientation, width, shown] : cases) {
        pf::TiffPage p;
        p.width = 3, p.height = 2, p.data = stored, p.orientation = orientation;
        const ConvertedPage got = one_tiff_page(p);
        EXPECT_EQ(got.width, width) << orientation;
        EXPECT_EQ(read_png(got.png).samples, shown) << orientation;
    }
    // Values the TIFF writer refuses: 0 is unturned, above 8 is 8.
    for (const auto& [orientation, width, shown] :
         {std::tuple(0u, 3u, Buf{1, 2, 3, 4, 5, 6}), std::tuple(12u, 2u, Buf{3, 6, 2, 5, 1, 4})}) {
        Ifd ifd = grey_ifd(3, 2);
        // Appended after tag 279 even though 274 is the smaller number, because one_page_by_hand
        // finds the byte count by its index.
        ifd.entries.push_back({274, 3, 1, orientation});
        const ConvertedPage got = one_page_by_hand(ifd, stored);
        EXPECT_EQ(got.width, width) << orientation;
        EXPECT_EQ(read_png(got.png).samples, shown) << orientation;
    }
    pf::TiffPage big;
    // All pixels are alike, so this checks only that the reported sides of a larger page are
    // swapped.
    big.width = 300, big.height = 200, big.data.assign(300 * 200, 7), big.orientation = 6;
    const ConvertedPage turned = one_tiff_page(big);
    EXPECT_EQ(std::pair(turned.width, turned.height), std::pair(200u, 300u));
}

TEST(TiffPages, ResolutionByUnit) {
    struct Case {
        std::optional<float> x, y;
        int unit;
        std::optional<double> dpi;
    };
    // 300 dots per centimetre are 300 * 2.54 = 762 per inch. A unit of -1 is expected to read as
    // inches, while RESUNIT_NONE gives no density at all. With 72 across and 150 down the result
    // is 150, and a resolution of 0 counts as none.
    const Case cases[] = {
        {300, std::nullopt, RESUNIT_CENTIMETER, 762},
        {300, std::nullopt, RESUNIT_NONE, std::nullopt},
        {300, std::nullopt, -1, 300},
        {300, std::nullopt, RESUNIT_INCH, 300},
        {72, 150, RESUNIT_INCH, 150},
        {0, 0, RESUNIT_INCH, std::nullopt},
        {std::nullopt, std::nullopt, RESUNIT_INCH, std::nullopt},
    };
    // Both resolutions share one field in the TIFF writer: XResolution is
    // left out by hand.
    Ifd y_only = grey_ifd(1, 1);
    // Tag 283 is YResolution, of type 5, a rational of two 32-bit numbers; the bytes state 150 /
    // 1. Without an XResolution it gives no density.
    y_only.entries.push_back({283, 5, 1, 0xFFFFFFFF});
    EXPECT_FALSE(one_page_by_hand(y_only, {0}, {150, 0, 0, 0, 1, 0, 0, 0}).dpi);
    Ifd zero_denominator = grey_ifd(1, 1);
    // Tag 282 is XResolution. The bytes 44, 1 are 1 * 256 + 44 = 300, over a denominator of 0, so
    // no density may come out instead of an infinite one.
    zero_denominator.entries.push_back({282, 5, 1, 0xFFFFFFFF});
    EXPECT_FALSE(one_page_by_hand(zero_denominator, {0}, {44, 1, 0, 0, 0, 0, 0, 0}).dpi);
    Ifd integer = grey_ifd(1, 1);
    // A 16-bit integer in place of a rational sits in the entry itself and is still read; with no
    // unit entry, 200 counts as dots per inch.
    integer.entries.push_back({282, 3, 1, 200});
    EXPECT_EQ(one_page_by_hand(integer, {0}).dpi, 200.0);
    for (const Case& c : cases) {
        pf::TiffPage p;
        p.data = {0}, p.xres = c.x, p.yres = c.y, p.unit = c.unit;
        const auto dpi = one_tiff_page(p).dpi;
        // Stops here when only one side has a value, so the comparison below never reads an empty
        // optional.
        ASSERT_EQ(dpi.has_value(), c.dpi.has_value()) << c.x.value_or(-1) << " unit " << c.unit;
        if (dpi) {
            EXPECT_NEAR(*dpi, *c.dpi, 1e-9);
        }
    }
}

// Strips, tiles, separate planes, compression and byte order all give the
// same page.
TEST(TiffPages, LayoutsGiveTheSamePixels) {
    pf::TiffPage base;
    // Neither side is a multiple of the tile size or of the strip heights: 37 = 2 * 16 + 5, 23 =
    // 16 + 7 = 4 * 5 + 3. Partly filled tiles and a short last strip are thus part of the test.
    base.width = 37, base.height = 23, base.photometric = PHOTOMETRIC_RGB, base.samples = 3, base.bits = 16;
    std::vector<std::uint16_t> v(37 * 23 * 3);
    // The multiplication scatters the values, so a sample from a wrong row, tile or plane is very
    // unlikely to match the wanted one.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    base.data.resize(v.size() * 2);
    // The samples stay in the machine's byte order for each case, the big-endian ones included,
    // and the same high bytes are expected back.
    std::memcpy(base.data.data(), v.data(), base.data.size());
    Buf want(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) want[i] = static_cast<std::uint8_t>(v[i] >> 8);

    struct Case {
        const char* what;
        pf::TiffPage page;
        bool big_endian = false;
    };
    std::vector<Case> cases;
    cases.push_back({"strips of 5 rows", base});
    cases.back().page.rows_per_strip = 5;
    cases.push_back({"tiles of 16", base});
    cases.back().page.tile = 16;
    cases.push_back({"separate planes", base});
    cases.back().page.planar = true, cases.back().page.rows_per_strip = 4;
    cases.push_back({"separate planes in tiles", base});
    cases.back().page.planar = true, cases.back().page.tile = 16;
    cases.push_back({"deflate with a predictor", base});
    // Predictor 2 stores each sample as the difference from its left neighbour, which has to be
    // undone on whole 16-bit samples before the high byte is taken.
    cases.back().page.compression = COMPRESSION_ADOBE_DEFLATE, cases.back().page.predictor = 2;
    cases.push_back({"big-endian", base, true});
    cases.push_back({"LZW tiles, big-endian", base, true});
    cases.back().page.compression = COMPRESSION_LZW, cases.back().page.tile = 16;
    for (const Case& c : cases) {
        const auto pages = decode_tiff_pages(pf::tiff_file({c.page}, c.big_endian));
        // The text after << is evaluated only when the assertion fails, so error() is not called
        // on a good result.
        ASSERT_TRUE(pages.is_ok()) << c.what << ": " << pages.error();
        EXPECT_EQ(read_png((*pages)[0].png).samples, want) << c.what;
    }
}

TEST(TiffPages, EveryPageInOrderWithOneNote) {
    std::vector<pf::TiffPage> pages(3);
    for (std::size_t i = 0; i < 3; ++i) {
        // Widths 1, 2, 3 and fill bytes 0x10, 0x20, 0x30 identify the pages by both size and
        // content. Both bytes of a 16-bit sample are equal, so 0x1010 narrows to 0x10.
        pages[i].bits = 16, pages[i].width = static_cast<std::uint32_t>(i + 1);
        pages[i].data = Buf(2 * (i + 1), static_cast<std::uint8_t>(0x10 * (i + 1)));
        pages[i].tile = 16, pages[i].compression = COMPRESSION_ADOBE_DEFLATE;
    }
    const auto probe = probe_image(Bytes(pf::tiff_file(pages)));
    ASSERT_TRUE(probe.is_ok()) << probe.error().message;
    EXPECT_EQ(probe->format, ImageFileFormat::Tiff);
    // All three pages are converted, yet the note appears once for the file.
    EXPECT_EQ(probe->notes, std::vector<ImageNote>{ImageNote::Converted});
    ASSERT_EQ(probe->images.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(probe->images[i].width, static_cast<double>(i + 1));
        EXPECT_EQ(probe->images[i].format, ImageFileFormat::Png);
        // Ids must rise strictly with page order, so they are also distinct.
        if (i > 0) {
            EXPECT_GT(probe->images[i].id, probe->images[i - 1].id);
        }
        const auto s = probe->images[i].data.as_slice();
        EXPECT_EQ(read_png(Buf(s.begin(), s.end())).samples[0], 0x10 * (i + 1));
    }
}

TEST(TiffPages, HostileFilesAreRefusedFromTheirDirectories) {
    struct Case {
        const char* what;
        Buf file;
        std::string message;
    };
    std::vector<Ifd> many(20000, grey_ifd(1, 1));
    // The first two files carry no pixel bytes at all. In the third, a page of 16384 x 8192 takes
    // 128 MiB, well under the 512 MiB limit for one page, but 40 of them make 5 GiB and break the
    // 4 GiB limit for the file.
    const Case cases[] = {
        {"100,000 a side", tiff_by_hand({grey_ifd(100000, 100000)}),
         "TIFF page 1 of 100000 \u00D7 100000 pixels needs more than 512 MiB"},
        {"20,000 pages", tiff_by_hand(many), "TIFF has more than 10,000 pages"},
        {"pages that each fit", tiff_by_hand(std::vector<Ifd>(40, grey_ifd(16384, 8192)), false, {0}),
         "TIFF pages hold more than 4 GiB of pixels"},
    };
    // The file that declares 10,000,000,000 pixels is only 8 + 2 + 9 * 12 + 4 = 122 bytes long, so
    // the refusal has to come from the declared size.
    EXPECT_LT(cases[0].file.size(), 204u);
    for (const Case& c : cases) {
        const auto got = probe_image(Bytes(c.file));
        ASSERT_TRUE(got.is_err()) << c.what;
        EXPECT_EQ(got.error(), (ProbeError{ProbeError::Unreadable, c.message})) << c.what;
    }
    // A chain of directories that comes back to its start ends.
    const auto loop = decode_tiff_pages(tiff_by_hand({grey_ifd(1, 1), grey_ifd(1, 1)}, true, {0}));
    EXPECT_TRUE(loop.is_err());
    const auto two = decode_tiff_pages(tiff_by_hand({grey_ifd(1, 1), grey_ifd(1, 1)}, false, {0}));
    EXPECT_EQ(two.is_ok() ? two->size() : 0, 2u);
    // A strip past the end of the file.
    Ifd cut = grey_ifd(4, 4);
    // Index 5 is the strip offset. A real number in place of the marker isn't patched, so the
    // strip starts at 1000 in a file of 122 bytes.
    std::get<3>(cut.entries[5]) = 1000;
    EXPECT_TRUE(decode_tiff_pages(tiff_by_hand({cut})).is_err());
    // A bare header: the first directory should be at offset 8, which is exactly where the file
    // ends.
    EXPECT_TRUE(decode_tiff_pages(Buf{'I', 'I', 42, 0, 8, 0, 0, 0}).is_err());
}

// ---- BMP ----

namespace {

// The quadrant picture as a BMP of `bits` per pixel, rows bottom-up unless
// `top_down`.
pf::Bmp quad_bmp(std::uint16_t bits, bool top_down = false) {
    pf::Bmp m;
    // A negative height is how a BMP says that its first stored row is the top one.
    m.width = 4, m.height = top_down ? -4 : 4, m.bits = bits;
    // Rows are padded to a multiple of four bytes: four pixels at 24 bits take 12 bytes, at 4 bits
    // they take 2 and are padded to 4.
    const std::size_t stride = (4 * bits + 31) / 32 * 4;
    // The 4-bit and 2-bit branches OR their indexes into shared bytes, so the buffer has to start
    // at zero.
    m.pixels.assign(stride * 4, 0);
    for (std::uint32_t r = 0; r < 4; ++r) {
        // r counts rows as stored and y as shown, so for a bottom-up file stored row 0 is picture
        // row 3.
        const std::uint32_t y = top_down ? r : 3 - r;
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint8_t* c = quadrant(x, y);
            std::uint8_t* o = m.pixels.data() + r * stride;
            const std::size_t q = (y >= 2) * 2 + (x >= 2);
            if (bits == 24) {
                // BMP stores blue first, then green and red, the reverse of kQuad.
                o += x * 3, o[0] = c[2], o[1] = c[1], o[2] = c[0];
            } else if (bits == 32) {
                o += x * 4, o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = 0;
            } else if (bits == 16) {  // 5-6-5
                // Keeps the top 5, 6 and 5 bits, so red is 31 << 11 = 0xF800. The quadrant colours
                // use only 0 and 255, which survive this narrowing exactly once they are scaled
                // back.
                const std::uint16_t v =
                    static_cast<std::uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
                o[x * 2] = static_cast<std::uint8_t>(v), o[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else if (bits == 8) {
                o[x] = static_cast<std::uint8_t>(q);
            } else if (bits == 4) {
                // The left pixel of a pair goes into the high four bits.
                o[x / 2] |= static_cast<std::uint8_t>(q << (x % 2 ? 0 : 4));
            } else if (bits == 2) {
                // Four pixels fill one byte, the leftmost in the top two bits: the upper rows with
                // indexes 0, 0, 1, 1 become 0x05.
                o[0] |= static_cast<std::uint8_t>(q << (6 - 2 * x));
            }
        }
    }
    if (bits <= 8) m.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Compression 3 means that the channels are described by masks; these must match the shifts
    // used to pack the pixels above.
    if (bits == 16) m.compression = 3, m.masks = {0xF800, 0x07E0, 0x001F};
    return m;
}

Png bmp_png(const pf::Bmp& m) {
    auto page = decode_bmp_page(pf::bmp_file(m));
    EXPECT_TRUE(page.is_ok()) << (page.is_err() ? page.error() : "");
    if (page.is_err()) return {};
    // Unlike 16-bit or CMYK TIFF pages, the BMP layouts tested through this helper, palettes and
    // narrow bit fields included, must not be flagged as converted.
    EXPECT_FALSE(page->converted);
    return read_png(page->png);
}

}  // namespace

TEST(BmpPage, LayoutsShowTheirQuadrants) {
    struct Case {
        const char* what;
        pf::Bmp bmp;
        std::uint32_t channels;
    };
    std::vector<Case> cases = {
        {"24-bit", quad_bmp(24), 3},
        {"32-bit top-down, padding byte", quad_bmp(32, true), 3},
        {"5-6-5 bit fields", quad_bmp(16), 3},
        {"8-bit palette", quad_bmp(8), 3},
        {"4-bit palette", quad_bmp(4), 3},
        {"2-bit palette", quad_bmp(2), 3},
        {"core header", quad_bmp(24), 3},
        {"fifth-version header", quad_bmp(24), 3},
        {"5-6-5 in a V3 header", quad_bmp(16), 3},
    };
    // These indexes refer to positions in the list above, so a case inserted before them would
    // give the header sizes to the wrong pictures. 12, 124 and 56 are the header lengths in bytes.
    cases[6].bmp.header = 12;
    cases[7].bmp.header = 124;
    cases[8].bmp.header = 56;
    // RLE8: runs, an absolute run, and rows in storage order (bottom first).
    pf::Bmp rle8 = quad_bmp(8);
    rle8.compression = 1;
    // A pair is a count and a palette index. A count of 0 is an escape: 0, 0 ends the row, 0, 1
    // ends the bitmap, and 0, 4 announces four literal indexes.
    rle8.pixels = {2, 2, 2, 3, 0, 0,        // bottom row: blue, white
                   0, 4, 2, 2, 3, 3, 0, 0,  // absolute run of 4
                   2, 0, 2, 1, 0, 0,        // red, green
                   2, 0, 2, 1, 0, 1};       // end of bitmap
    cases.push_back({"RLE8", rle8, 3});
    pf::Bmp rle4 = quad_bmp(4);
    rle4.compression = 2;
    // Counts are in pixels and not bytes: 2, 0x22 is two pixels of index 2, and the literal run 0,
    // 4 takes only two bytes, 0x22 and 0x33, for its four pixels.
    rle4.pixels = {2, 0x22, 2, 0x33, 0, 0, 0, 4,    0x22, 0x33, 0, 0,
                   2, 0x00, 2, 0x11, 0, 0, 2, 0x00, 2,    0x11, 0, 1};
    cases.push_back({"RLE4", rle4, 3});
    for (const Case& c : cases) {
        const Png p = bmp_png(c.bmp);
        EXPECT_EQ(p.channels, c.channels) << c.what;
        expect_quadrants(p, c.what);
    }
}

TEST(BmpPage, AlphaDeltasAndWideFields) {
    // Alpha bit fields in a fourth-version header.
    pf::Bmp alpha;
    alpha.header = 108, alpha.bits = 32, alpha.compression = 3, alpha.width = 2;
    alpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // Stored as blue, green, red, alpha, so the first pixel comes out as 30, 20, 10, 128. The
    // second keeps its alpha of 0 because the first has a non-zero one.
    alpha.pixels = {10, 20, 30, 128, 1, 2, 3, 0};
    Png p = bmp_png(alpha);
    EXPECT_EQ(p.samples, (Buf{30, 20, 10, 128, 3, 2, 1, 0}));
    // Alpha 0 everywhere is no alpha.
    alpha.pixels[3] = 0;
    p = bmp_png(alpha);
    EXPECT_EQ(p.samples, (Buf{30, 20, 10, 3, 2, 1}));
    // Fields of 10 and 2 bits scale to 8.
    pf::Bmp wide;
    wide.bits = 32, wide.compression = 3, wide.masks = {0x3FF00000, 0x000FFC00, 0x00000003};
    // Read as the little-endian number 0x3FF00002. Its ten red bits are all set, giving 255, and
    // blue is 2 * 255 / 3 = 170.
    wide.pixels = {0x02, 0x00, 0xF0, 0x3F};  // red all, green none, blue 2 of 3
    EXPECT_EQ(bmp_png(wide).samples, (Buf{255, 0, 170}));
    // A delta leaves the pixels it skips at the first palette colour.
    pf::Bmp delta = quad_bmp(8);
    delta.compression = 1;
    // 0, 2, 2, 1 moves two pixels right and one row up from the bottom left corner, to (2, 2). One
    // white pixel follows, then the end of the bitmap. Pixel (0, 3) was skipped and shows index 0,
    // red.
    delta.pixels = {0, 2, 2, 1, 1, 3, 0, 1};
    EXPECT_EQ(pixel(bmp_png(delta), 2, 2), (Buf{255, 255, 255}));
    EXPECT_EQ(pixel(bmp_png(delta), 0, 3), (Buf{255, 0, 0}));
}

TEST(BmpPage, ResolutionAndRefusals) {
    // The numbers are pixels per metre, and one inch is 0.0254 m: 3780 * 0.0254 = 96.012. Either
    // axis alone is enough, while zero or negative values give no density.
    const std::tuple<std::int32_t, std::int32_t, std::optional<double>> dpis[] = {{3780, 0, 96.012},
                                                                                  {0, 3780, 96.012},
                                                                                  {0, 0, std::nullopt},
                                                                                  {-5, 0, std::nullopt},
                                                                                  {11811, 0, 299.9994}};
    for (const auto& [x, y, want] : dpis) {
        pf::Bmp m = quad_bmp(24);
        m.xppm = x, m.yppm = y;
        const auto page = decode_bmp_page(pf::bmp_file(m));
        ASSERT_TRUE(page.is_ok());
        ASSERT_EQ(page->dpi.has_value(), want.has_value()) << x;
        if (want) {
            EXPECT_NEAR(*page->dpi, *want, 1e-9);
        }
    }
    pf::Bmp core = quad_bmp(24);
    // The 12-byte header has no resolution fields, so no density can come from it.
    core.header = 12;
    EXPECT_FALSE(decode_bmp_page(pf::bmp_file(core))->dpi);

    pf::Bmp huge = quad_bmp(24);
    huge.width = 100000, huge.height = 100000, huge.pixels = {0, 0, 0, 0};
    const Buf huge_file = pf::bmp_file(huge);
    // 14 bytes of file header, 40 of info header and the 4 pixel bytes, for a declared picture of
    // 100000 x 100000.
    EXPECT_EQ(huge_file.size(), 58u);
    pf::Bmp cut = quad_bmp(24);
    // A 24-bit row of four pixels is exactly 12 bytes with no padding, so losing 13 takes real
    // pixels from two rows.
    cut.pixels.resize(cut.pixels.size() - 13);
    pf::Bmp jpeg = quad_bmp(24);
    jpeg.compression = 4;
    pf::Bmp odd = quad_bmp(24);
    odd.header = 200;
    pf::Bmp rle_bits = quad_bmp(4);
    // Compression 1 is RLE8, which works on whole-byte indexes and so can't go with 4 bits per
    // pixel.
    rle_bits.compression = 1;
    const std::pair<Buf, std::string> refused[] = {
        {huge_file, "BMP of 100000 \u00D7 100000 pixels needs more than 512 MiB"},
        {pf::bmp_file(cut), "BMP pixel data is cut short"},
        {pf::bmp_file(jpeg), "BMP compression 4 is not supported"},
        {pf::bmp_file(odd), "BMP header of 200 bytes is not supported"},
        {pf::bmp_file(rle_bits), "BMP RLE8 needs 8 bits a pixel"},
    };
    for (const auto& [file, message] : refused) {
        const auto got = probe_image(Bytes(file));
        ASSERT_TRUE(got.is_err()) << message;
        EXPECT_EQ(got.error(), (ProbeError{ProbeError::Unreadable, message}));
    }
    // Ten bytes after "BM" are no BMP.
    EXPECT_EQ(probe_image(Bytes(Buf{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})).error().kind,
              ProbeError::Unsupported);
    // The last row's padding may be missing.
    pf::Bmp short_pad = quad_bmp(4);
    // A 4-bit row has 2 bytes of pixels and 2 of padding, so exactly the padding of the last
    // stored row goes.
    short_pad.pixels.resize(short_pad.pixels.size() - 2);
    expect_quadrants(bmp_png(short_pad), "no final padding");
}

TEST(BmpPage, ProbeMakesOnePngImage) {
    pf::Bmp m = quad_bmp(24);
    m.xppm = 11811;
    const auto probe = probe_image(Bytes(pf::bmp_file(m)));
    ASSERT_TRUE(probe.is_ok()) << probe.error().message;
    EXPECT_EQ(probe->format, ImageFileFormat::Bmp);
    ASSERT_EQ(probe->images.size(), 1u);
    EXPECT_EQ(probe->images[0].format, ImageFileFormat::Png);
    EXPECT_EQ(probe->images[0].width, 4);
    // The tolerance is needed because 11811 pixels per metre are 299.9994 dots per inch; the exact
    // value isn't rounded to 300.
    EXPECT_NEAR(probe->images[0].dpi.value_or(0), 300, 0.001);
    EXPECT_TRUE(probe->notes.empty());
}

// ---- pasted pixels ----

TEST(ConvertImage, BufferChecks) {
    struct Case {
        std::uint32_t w, h;
        std::size_t have;
        std::string message;
    };
    // The length must match exactly, so 9 bytes for 8 are refused as well, and an empty side is
    // refused even when 0 bytes match. 2^31 x 2^31 x 4 is 2^64, which wraps to 0 in 64 bits and
    // would then agree with the 0 bytes given; the message has to show the full product.
    const Case cases[] = {
        {2, 1, 7, "2 \u00D7 1 pixels need 8 bytes, not 7"},
        {2, 1, 9, "2 \u00D7 1 pixels need 8 bytes, not 9"},
        {0, 5, 0, "0 \u00D7 5 pixels need 0 bytes, not 0"},
        {5, 0, 4, "5 \u00D7 0 pixels need 0 bytes, not 4"},
        {65536, 65536, 16, "65536 \u00D7 65536 pixels need 17179869184 bytes, not 16"},
        {2147483648u, 2147483648u, 0,
         "2147483648 \u00D7 2147483648 pixels need 18446744073709551616 bytes, not 0"},
        {4294967295u, 4294967295u, 0,
         "4294967295 \u00D7 4294967295 pixels need 73786976260478468100 bytes, not 0"},
    };
    // As long as the largest `have` in the table, so each span stays inside the buffer.
    const Buf bytes(16, 0);
    for (const Case& c : cases) {
        const auto got = convert::convert_image(c.w, c.h, std::span(bytes.data(), c.have));
        ASSERT_TRUE(got.is_err()) << c.message;
        EXPECT_EQ(got.error(), c.message);
    }
}

TEST(ConvertImage, PixelsComeBackExactly) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    struct Case {
        const char* what;
        std::uint32_t w, h;
        Buf rgba;
    };
    Buf gradient(64 * 48 * 4), noise(300 * 200 * 4);
    for (std::size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = static_cast<std::uint8_t>((i / 4) % 64 * 4 + i % 4);
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(rng());
    const Case cases[] = {
        {"one pixel", 1, 1, {1, 2, 3, 4}}, {"transparent", 3, 2, Buf(24, 0)}, {"opaque", 2, 2, Buf(16, 255)},
        {"gradient", 64, 48, gradient},    {"noise", 300, 200, noise},
    };
    for (const Case& c : cases) {
        const auto png = convert::convert_image(c.w, c.h, c.rgba);
        ASSERT_TRUE(png.is_ok()) << c.what;
        const Png p = read_png(*png);
        EXPECT_EQ(p.chunks.front(), "IHDR") << c.what;
        EXPECT_EQ(p.chunks.back(), "IEND") << c.what;
        // Between the first and last chunk only IDAT is allowed, so a density, text or colour
        // profile chunk would fail the test.
        for (std::size_t i = 1; i + 1 < p.chunks.size(); ++i) EXPECT_EQ(p.chunks[i], "IDAT") << c.what;
        EXPECT_EQ(p.color_type, 6) << c.what;  // RGBA, alpha kept even when opaque
        EXPECT_EQ(std::tuple(p.width, p.height, p.channels), std::tuple(c.w, c.h, 4u)) << c.what;
        EXPECT_EQ(p.samples, c.rgba) << c.what;
        if (std::string_view(c.what) == "noise") {
            // Stored blocks: the raw rows with their filter bytes, plus the
            // file's and the blocks' few bytes.
            const std::size_t raw = std::size_t{c.h} * (c.w * 4 + 1);
            // Each stored block holds up to 65535 bytes and costs 5 more; here that is 4 blocks,
            // 20 bytes. The zlib header and checksum add 6. The 57 are the signature (8), IHDR
            // (25) and the framing of one IDAT (12) and IEND (12), so the limit is 240283 bytes.
            EXPECT_LE(png->size(), raw + 5 * (raw / 65535 + 1) + 6 + 57);
        }
    }
    // A flat picture compresses well.
    EXPECT_LT(convert::convert_image(64, 48, Buf(64 * 48 * 4, 9))->size(), 200u);
}

// ---- attribute numbers ----

TEST(ImageInfo, NumberListSplitsAtUnicodeWhiteSpace) {
    // Runs of commas and white space make no empty numbers. A piece that isn't wholly a finite
    // decimal number is dropped without ending the list: "1px" doesn't count as 1, 1e400 is too
    // large for a double, and the final 7 is still found.
    const std::pair<std::string, std::vector<double>> cases[] = {
        {"0 0 200 100", {0, 0, 200, 100}},
        {" 1,2 ,, 3\t4\n", {1, 2, 3, 4}},
        {"0\u00A00\u2003"
         "10\u300020",
         {0, 0, 10, 20}},
        {"-1.5e2 +.5 5. 1E2", {-150, 0.5, 5, 100}},
        {"inf nan -inf infinity NaN 1e400 0x10 ++1 +-1 - . e5 7", {7}},
        {"1px 2 3%", {2}},
        {"", {}},
    };
    for (const auto& [text, want] : cases) {
        std::vector<double> got;
        for (double v : dorvex_emit::NumberList(text)) got.push_back(v);
        EXPECT_EQ(got, want) << text;
    }
}

TEST(ImageInfo, NonFiniteLengthsAreNoLengths) {
    // 1e308 is a valid double, but at 96 pixels an inch the product overflows to infinity. 1e309
    // is already too large before any unit applies. 1e300in stays in range and must still work.
    EXPECT_FALSE(info::svg_length_px("1e308in"));
    EXPECT_FALSE(info::svg_length_px("1e309"));
    EXPECT_NEAR(info::svg_length_px("1e300in").value_or(0), 96e300, 1e290);
    // Dereferences the result of svg_info directly, so the texts passed in must be ones it accepts
    // as SVG, even where no size is expected.
    auto size = [](std::string_view svg) {
        return info::svg_info({reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()})->size;
    };
    // The unusable width is replaced by the viewBox width 30, while the given height 10 stays; it
    // isn't scaled to the viewBox proportions.
    EXPECT_EQ(size(R"(<svg width="1e308in" height="10" viewBox="0 0 30 20"/>)"), (info::PixelSize{30, 10}));
    // With no viewBox to fall back on, the valid height alone gives no size.
    EXPECT_FALSE(size(R"(<svg width="1e308in" height="10"/>)"));
    EXPECT_FALSE(size(R"(<svg viewBox="0 0 inf 20"/>)"));
    EXPECT_EQ(size("<svg viewBox=\"0\u00A00\u00A040\u00A020\"/>"), (info::PixelSize{40, 20}));
}
