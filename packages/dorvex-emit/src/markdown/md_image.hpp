#pragma once
// Local image files and the address helpers of the Markdown image writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "dorvex_core/warning.hpp"
#include "dorvex_emit/image/format.hpp"
#include "dorvex_emit/markdown/image.hpp"

namespace dorvex_emit::markdown {

// Local images are read only up to this size.
inline constexpr std::uint64_t kMaxLocalImageBytes = 64ull * 1024 * 1024;

struct ImageOutcome {
    enum Kind { Resolved, Missing } kind = Missing;
    dorvex_core::MissingImageReason reason = dorvex_core::MissingImageReason::NotFound;
    std::string key;  // "file:" + path, "data:" + address, "attachment:" + type + ";" + data
    image::Bytes bytes;
    image::ImageFileFormat format = image::ImageFileFormat::Png;
    bool size_known = false;
    std::uint32_t width = 0, height = 0;
};

// A regular file (looked at before it is opened) of at most 64 MiB that the
// probe places; server and device paths are not_found without a look.
ImageOutcome load_local_image(const std::string& path);

// The first `n` characters of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t n);
// Percent-escapes decoded; invalid UTF-8 replaced by U+FFFD.
std::string percent_decode(std::string_view s);
// Begins with two slashes or backslashes: a server or device path.
bool is_unc_or_device(std::string_view path);

}  // namespace dorvex_emit::markdown
