#pragma once
// The images a document places, each under a virtual path "/inputs/<n>.<ext>"
// with its bytes, one entry per source; and the decoding of images that
// arrive inside a document (data URIs, notebook attachments, bytes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "dorvex_emit/image/format.hpp"
#include "dorvex_emit/read_error.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::markdown::image {

using dorvex_emit::image::ImageFileFormat;
using morla_library::foundations::bytes::Bytes;

// The most bytes an embedded image may hold, and the most base64
// characters (white space removed) that may decode to them.
inline constexpr std::uint64_t kMaxEmbeddedBytes = 67'108'864;
inline constexpr std::uint64_t kMaxBase64Chars = 89'478'487;

struct RegisteredImage {
    std::string path;
    std::string_view extension;  // "png", "jpg", "gif", "webp" or "svg"
    Bytes bytes;
};

class ImageRegistry {
public:
    explicit ImageRegistry(std::uint64_t first_number = 1) : first_number_(first_number) {}

    // The virtual path of the source key: the one registered before, or a
    // new one numbered after the entries. `extension` is static text.
    std::string register_image(std::string_view key, Bytes bytes, std::string_view extension);

    const std::vector<RegisteredImage>& entries() const noexcept { return entries_; }
    std::vector<RegisteredImage> take_entries() noexcept { return std::move(entries_); }
    std::uint64_t first_number() const noexcept { return first_number_; }

private:
    std::vector<RegisteredImage> entries_;
    std::unordered_map<std::string, std::string> by_key_;
    std::uint64_t first_number_;
};

// Base64 text or bytes already in memory.
using ImagePayload = std::variant<std::string_view, Bytes>;

struct MimeMismatch {
    std::string declared;        // as given
    std::string_view canonical;  // the sniffed format's name
    friend bool operator==(const MimeMismatch&, const MimeMismatch&) = default;
};

struct EmbeddedImage {
    std::vector<MimeMismatch> notes;
    Bytes bytes;
    std::string_view extension;
    bool size_known = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ImageFileFormat format = ImageFileFormat::Png;
};

// White space removed, then the standard alphabet, then the URL-safe one;
// embed.too_large or embed.bad_base64.
morla_utils::Result<std::vector<std::uint8_t>, ReadError> decode_base64_payload(std::string_view text);

// embed.too_large, embed.bad_base64 or embed.not_an_image.
morla_utils::Result<EmbeddedImage, ReadError> decode_embedded_image(
    const ImagePayload& payload, std::optional<std::string_view> declared_mime);

struct ResolvedImage {
    std::string path;
    std::vector<MimeMismatch> notes;
    bool size_known = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ImageFileFormat format = ImageFileFormat::Png;
};

// Decodes, then registers under the caller's source key.
morla_utils::Result<ResolvedImage, ReadError> resolve_image(ImageRegistry& registry, std::string_view key,
                                                            const ImagePayload& payload,
                                                            std::optional<std::string_view> declared_mime);

}  // namespace dorvex_emit::markdown::image
