#pragma once
// Facts read from image files without decoding their pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dorvex_emit::image::info {

struct PixelSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The header's size of a PNG, JPEG, GIF or WebP file, EXIF orientation
// applied; none when unreadable, zero or above 4,294,967,295.
std::optional<PixelSize> raster_size(std::span<const std::uint8_t> data);
// Whether the typesetter's decoder takes the pixels the header of a PNG,
// JPEG, GIF or WebP file announces: false when it would refuse them as too
// large for its memory limit. A header that does not read counts as fitting
// (the decoder refuses it for that).
bool fits_decode_limit(std::span<const std::uint8_t> data);
// Whether a PNG, GIF or WebP file ends before the data the typesetter's
// decoder needs (a PNG's chunks up to IEND, a GIF's first frame, a WebP's
// RIFF container), which it would refuse. Read from the structure alone;
// a JPEG cut short is repaired by the decoder and is never cut short here.
bool cut_short(std::span<const std::uint8_t> data);
// 1 to 8; 1 when the file states none.
std::uint32_t exif_orientation(std::span<const std::uint8_t> data);
// Dots per inch from EXIF, JFIF or pHYs; only positive and finite.
std::optional<double> density_dpi(std::span<const std::uint8_t> data);
// True when the first two frames both decode.
bool gif_is_animated(std::span<const std::uint8_t> data);

struct SvgInfo {
    std::optional<PixelSize> size;  // CSS pixels, both sides above 0
    bool external_refs = false;
};
// None when the file is not UTF-8 or not well-formed XML.
std::optional<SvgInfo> svg_info(std::span<const std::uint8_t> data);
// One length attribute in CSS pixels: a number and px, pt, pc, in, cm, mm
// or no unit.
std::optional<double> svg_length_px(std::string_view text);

}  // namespace dorvex_emit::image::info
