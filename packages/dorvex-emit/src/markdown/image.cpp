/*
 * Turns embedded image payloads, given as base64 text or raw bytes, into probed image data with a
 * path under /inputs/. resolve_image drives the work: decode_embedded_image bounds the size, finds
 * the format from the bytes and probes them, and the registry then files the result under the
 * caller's key. A declared type is compared with the format found, and a mismatch becomes a note
 * instead of an error. A payload that fails to decode returns before registration, so it uses up
 * no path number.
 */
#include "dorvex_emit/markdown/image.hpp"

#include <cmath>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "morla_utils/base64.hpp"

namespace dorvex_emit::markdown::image {

using dorvex_emit::image::ImageFileFormat;

// A key seen before returns its first path, and the new bytes and extension are dropped. Callers
// must therefore build keys that differ whenever the content may differ.
std::string ImageRegistry::register_image(std::string_view key, Bytes bytes, std::string_view extension) {
    if (auto it = by_key_.find(std::string(key)); it != by_key_.end()) return it->second;
    // The number comes from the count before the push, so it must be computed first: with
    // first_number_ 1 and two entries, the third image gets number 3.
    std::string path =
        "/inputs/" + std::to_string(first_number_ + entries_.size()) + "." + std::string(extension);
    entries_.push_back({path, extension, std::move(bytes)});
    by_key_.emplace(std::string(key), path);
    return path;
}

morla_utils::Result<std::vector<std::uint8_t>, ReadError> decode_base64_payload(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') compact += c;
    }
    // Checked before decoding so that oversized text costs no decoding work. The error carries the
    // byte limit, as the later check on the decoded size does.
    if (compact.size() > kMaxBase64Chars) {
        return morla_utils::err(ReadError::with_number(ReadError::EmbedTooLarge, kMaxEmbeddedBytes));
    }
    using morla_utils::base64::Alphabet;
    auto bytes = morla_utils::base64::decode(compact, Alphabet::Standard);
    // The URL-safe alphabet writes '-' and '_' where the standard one has '+' and '/', so text
    // refused by the first gets a second try.
    if (!bytes) bytes = morla_utils::base64::decode(compact, Alphabet::UrlSafe);
    if (!bytes) return morla_utils::err(ReadError::of(ReadError::EmbedBadBase64));
    if (bytes->size() > kMaxEmbeddedBytes) {
        return morla_utils::err(ReadError::with_number(ReadError::EmbedTooLarge, kMaxEmbeddedBytes));
    }
    return std::move(*bytes);
}

namespace {

struct Accepted {
    ImageFileFormat format;
    std::string_view types[3];
};
constexpr Accepted kAccepted[] = {
    {ImageFileFormat::Png, {"image/png", "image/apng"}},
    {ImageFileFormat::Jpeg, {"image/jpeg", "image/jpg", "image/pjpeg"}},
    {ImageFileFormat::Gif, {"image/gif"}},
    {ImageFileFormat::WebP, {"image/webp"}},
    {ImageFileFormat::Svg, {"image/svg+xml", "image/svg"}},
    {ImageFileFormat::Bmp, {"image/bmp", "image/x-bmp", "image/x-ms-bmp"}},
    {ImageFileFormat::Tiff, {"image/tiff", "image/tif"}},
};

// Parameters, outer blanks and ASCII case are ignored: "Image/PNG; q=1" is compared as
// "image/png". Formats with fewer than three names leave empty slots in the table, which are
// skipped so that an empty declared type matches nothing.
bool accepted(ImageFileFormat format, std::string_view declared) {
    std::string t(dorvex_core::unicode_text::trim(declared.substr(0, declared.find(';'))));
    for (char& c : t) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (const Accepted& a : kAccepted) {
        if (a.format != format) continue;
        for (std::string_view type : a.types) {
            if (!type.empty() && type == t) return true;
        }
    }
    return false;
}

std::uint32_t clamp_pixels(double v) {
    // The negated test also sends NaN to 0, which a plain r <= 0 would let through to the cast.
    // The upper bound keeps the cast within 32 bits.
    const double r = std::nearbyint(v);
    if (!(r > 0)) return 0;
    return r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
}

}  // namespace

morla_utils::Result<EmbeddedImage, ReadError> decode_embedded_image(
    const ImagePayload& payload, std::optional<std::string_view> declared_mime) {
    Bytes bytes;
    if (const auto* text = std::get_if<std::string_view>(&payload)) {
        auto decoded = decode_base64_payload(*text);
        if (decoded.is_err()) return morla_utils::err(std::move(decoded).error());
        bytes = Bytes(std::move(decoded).value());
    } else {
        bytes = std::get<Bytes>(payload);
        if (bytes.size() > kMaxEmbeddedBytes) {
            return morla_utils::err(ReadError::with_number(ReadError::EmbedTooLarge, kMaxEmbeddedBytes));
        }
    }
    const auto slice = bytes.as_slice();
    if (slice.size() >= 5 && std::string_view(reinterpret_cast<const char*>(slice.data()), 5) == "%PDF-") {
        return morla_utils::err(ReadError::of(ReadError::EmbedNotAnImage));
    }
    // The slice views bytes, which are moved into the probe below, so sniffing has to come first
    // and the slice must not be read afterwards.
    const auto format = dorvex_emit::image::sniff_image_format(slice);
    if (!format) return morla_utils::err(ReadError::of(ReadError::EmbedNotAnImage));
    EmbeddedImage out;
    if (declared_mime && !accepted(*format, *declared_mime)) {
        out.notes.push_back({std::string(*declared_mime), dorvex_emit::image::format_name(*format)});
    }
    auto probe = dorvex_emit::image::probe_image(std::move(bytes));
    if (probe.is_err() || probe->images.empty())
        return morla_utils::err(ReadError::of(ReadError::EmbedNotAnImage));
    auto& frame = probe->images.front();
    out.format = frame.format;
    out.bytes = std::move(frame.data);
    switch (*format) {
        case ImageFileFormat::Jpeg:
            out.extension = "jpg";
            break;
        case ImageFileFormat::Gif:
            out.extension = "gif";
            break;
        case ImageFileFormat::WebP:
            out.extension = "webp";
            break;
        case ImageFileFormat::Svg:
            out.extension = "svg";
            break;
        // PNG, BMP and TIFF all end here, since the extension follows the sniffed format.
        default:
            out.extension = "png";
            break;
    }
    // An SVG leaves size_known unset, so its width and height are not to be relied on.
    if (*format != ImageFileFormat::Svg) {
        out.size_known = true;
        out.width = clamp_pixels(frame.width);
        out.height = clamp_pixels(frame.height);
    }
    return out;
}

morla_utils::Result<ResolvedImage, ReadError> resolve_image(ImageRegistry& registry, std::string_view key,
                                                            const ImagePayload& payload,
                                                            std::optional<std::string_view> declared_mime) {
    auto decoded = decode_embedded_image(payload, declared_mime);
    if (decoded.is_err()) return morla_utils::err(std::move(decoded).error());
    EmbeddedImage& e = decoded.value();
    ResolvedImage out;
    // For a known key the path is the earlier one, while notes, size and format still come from
    // this decode.
    out.path = registry.register_image(key, std::move(e.bytes), e.extension);
    out.notes = std::move(e.notes);
    out.size_known = e.size_known;
    out.width = e.width;
    out.height = e.height;
    out.format = e.format;
    return out;
}

}  // namespace dorvex_emit::markdown::image
