/*
 * Tells an image's format from its leading bytes alone: fixed signatures are compared first, and
 * the text search for SVG comes last, for bytes that none of them claimed.
 */
#include "dorvex_emit/image/format.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dorvex_core/unicode_text.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::image {

namespace {

bool starts(std::span<const std::uint8_t> d, std::string_view sig) {
    return d.size() >= sig.size() && std::memcmp(d.data(), sig.data(), sig.size()) == 0;
}

bool looks_like_svg(std::span<const std::uint8_t> d) {
    std::string_view text(reinterpret_cast<const char*>(d.data()), std::min<std::size_t>(d.size(), 4096));
    // The cut at 4096 bytes may split a character, so only the valid UTF-8 in front is searched.
    text = text.substr(0, morla_utils::utf8::valid_up_to(text));
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    text = dorvex_core::unicode_text::trim_start(text);
    return text.starts_with('<') && text.find("<svg") != std::string_view::npos;
}

}  // namespace

std::optional<ImageFileFormat> sniff_image_format(std::span<const std::uint8_t> d) noexcept {
    if (starts(d, "\x89PNG\r\n\x1A\n")) return ImageFileFormat::Png;
    if (starts(d, "\xFF\xD8\xFF")) return ImageFileFormat::Jpeg;
    if (starts(d, "GIF87a") || starts(d, "GIF89a")) return ImageFileFormat::Gif;
    if (d.size() >= 12 && starts(d, "RIFF") && std::memcmp(d.data() + 8, "WEBP", 4) == 0)
        return ImageFileFormat::WebP;
    // Two letters could also begin a plain text, so a minimum length is required too.
    if (d.size() >= 26 && starts(d, "BM")) return ImageFileFormat::Bmp;
    // The explicit length keeps the NUL byte, at which a plain literal would end.
    if (starts(d, std::string_view("II*\0", 4)) || starts(d, std::string_view("MM\0*", 4)))
        return ImageFileFormat::Tiff;
    if (looks_like_svg(d)) return ImageFileFormat::Svg;
    return std::nullopt;
}

std::string_view format_name(ImageFileFormat format) noexcept {
    // Indexed by the enum's value, so the names must stay in the order of ImageFileFormat.
    static constexpr std::string_view kNames[] = {"png", "jpeg", "gif", "webp", "svg", "bmp", "tiff"};
    return kNames[static_cast<std::uint8_t>(format)];
}

}  // namespace dorvex_emit::image
