// Image formats and their recognition by extension and by content.
#include "morla_library/visualize/image_format.hpp"

#include <algorithm>
#include <cstring>

namespace morla_library::visualize::image {

// Describes image formats: bytes per raw pixel, hashes for memo keys, and recognition by extension
// or by content. A caller with a file name tries image_format_from_extension first and can fall
// back on image_format_sniff, which tests fixed signatures before it searches the start of the
// data for text marks. An unrecognised input gives an empty optional, not an error.
std::uint32_t pixel_encoding_bytes(PixelEncoding e) noexcept {
    switch (e) {
        case PixelEncoding::Rgb8:
            return 3;
        case PixelEncoding::Rgba8:
            return 4;
        case PixelEncoding::Luma8:
            return 1;
        case PixelEncoding::Lumaa8:
            return 2;
    }
    return 1;
}

void raster_format_hash(const RasterFormat& f, morla_utils::Hasher& h) {
    // The variant index is written first, so an exchange format and a pixel format whose numbers
    // agree still hash apart.
    h.write_u64(f.v.index());
    if (const auto* e = std::get_if<ExchangeFormat>(&f.v)) {
        h.write_u64(static_cast<std::uint64_t>(*e));
    } else {
        const PixelFormat& p = std::get<PixelFormat>(f.v);
        h.write_u64(static_cast<std::uint64_t>(p.encoding));
        h.write_u32(p.width);
        h.write_u32(p.height);
    }
}

void image_format_hash(const ImageFormat& f, morla_utils::Hasher& h) {
    // Same scheme one level up: the index separates raster from vector before the details follow.
    h.write_u64(f.v.index());
    if (const RasterFormat* r = f.raster()) {
        raster_format_hash(*r, h);
    } else {
        h.write_u64(static_cast<std::uint64_t>(*f.vector()));
    }
}

// The comparison is exact: lower case and without the dot, so "png" matches and ".png" doesn't.
std::optional<ImageFormat> image_format_from_extension_text(std::string_view ext) {
    if (ext == "png") return image_format_of(ExchangeFormat::Png);
    if (ext == "jpg" || ext == "jpeg") return image_format_of(ExchangeFormat::Jpg);
    if (ext == "gif") return image_format_of(ExchangeFormat::Gif);
    if (ext == "webp") return image_format_of(ExchangeFormat::Webp);
    if (ext == "svg" || ext == "svgz") return image_format_of(VectorFormat::Svg);
    if (ext == "pdf") return image_format_of(VectorFormat::Pdf);
    return std::nullopt;
}

std::optional<ImageFormat> image_format_from_extension(const morla_syntax::path::VirtualPath& path) {
    const auto ext = morla_syntax::path::vpath_extension(path);
    if (!ext) return std::nullopt;
    return image_format_from_extension_text(*ext);
}

namespace {

bool starts_with(std::span<const std::uint8_t> data, std::string_view sig) noexcept {
    // The size test must come first, as memcmp would otherwise read past short data.
    return data.size() >= sig.size() && std::memcmp(data.data(), sig.data(), sig.size()) == 0;
}

bool window_contains(std::span<const std::uint8_t> data, std::string_view needle) noexcept {
    // Looks at no more than the first 2048 bytes, which bounds the work on large files. The needle
    // must lie wholly inside that window.
    const std::size_t n = std::min<std::size_t>(data.size(), 2048);
    const auto* begin = reinterpret_cast<const char*>(data.data());
    return std::string_view(begin, n).find(needle) != std::string_view::npos;
}

}  // namespace

std::optional<ExchangeFormat> exchange_format_detect(std::span<const std::uint8_t> data) noexcept {
    if (starts_with(data, "\x89PNG\r\n\x1a\n")) return ExchangeFormat::Png;
    if (starts_with(data, "\xff\xd8\xff")) return ExchangeFormat::Jpg;
    if (starts_with(data, "GIF89a") || starts_with(data, "GIF87a")) return ExchangeFormat::Gif;
    // RIFF is a container shared with other formats, so the type at bytes 8 to 11 decides. The
    // size test keeps that read in bounds.
    if (starts_with(data, "RIFF") && data.size() >= 12 && std::memcmp(data.data() + 8, "WEBP", 4) == 0)
        return ExchangeFormat::Webp;
    return std::nullopt;
}

std::optional<ImageFormat> image_format_sniff(std::span<const std::uint8_t> data) noexcept {
    if (auto e = exchange_format_detect(data)) return image_format_of(*e);
    // These two bytes open a gzip stream, which is taken for a compressed SVG without unpacking
    // it.
    if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) return image_format_of(VectorFormat::Svg);
    // Searched for rather than expected at the start, because an XML prolog or comments may come
    // first. Data with both marks in the window counts as SVG, since this test precedes the PDF
    // one.
    if (window_contains(data, "http://www.w3.org/2000/svg")) return image_format_of(VectorFormat::Svg);
    if (window_contains(data, "%PDF-")) return image_format_of(VectorFormat::Pdf);
    return std::nullopt;
}

}  // namespace morla_library::visualize::image
