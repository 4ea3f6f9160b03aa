#pragma once
// The image probe: an image file's format, its placeable images with their
// pixel size and resolution, and what was simplified on the way.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dorvex_emit/image/format.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::image {

using morla_library::foundations::bytes::Bytes;

struct ProbedImage {
    std::optional<double> dpi;
    Bytes data;            // the file's own buffer for PNG, JPEG, GIF, WebP and SVG; else a PNG page
    std::uint64_t id = 0;  // unique within the process
    double width = 0;      // pixels as shown; CSS pixels for SVG
    double height = 0;
    ImageFileFormat format = ImageFileFormat::Png;
};

enum class ImageNote : std::uint8_t { FirstFrameOnly = 0, Converted = 1, SvgExternalRefs = 2 };

struct ImageProbe {
    std::vector<ProbedImage> images;  // never empty
    std::vector<ImageNote> notes;     // each at most once, first raised first
    ImageFileFormat format = ImageFileFormat::Png;
};

struct ProbeError {
    enum Kind : std::uint8_t { Unsupported, Unreadable };
    Kind kind = Unsupported;
    std::string message;  // Unreadable: a short English text
    friend bool operator==(const ProbeError&, const ProbeError&) = default;
};

// PNG, JPEG, GIF, WebP and SVG pass on the file's own buffer; BMP and TIFF
// become one PNG image a page, in page order.
morla_utils::Result<ImageProbe, ProbeError> probe_image(Bytes data);

}  // namespace dorvex_emit::image
