// Any bytes through the image probe. It answers without crashing, and what
// it makes of a BMP or TIFF file is PNG pages that decode to the size the
// probe reports.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dorvex_emit/image/probe.hpp"
#include "morla_library/visualize/raster.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace di = dorvex_emit::image;
    namespace vi = morla_library::visualize::image;
    const di::Bytes file(std::vector<std::uint8_t>(data, data + size));
    const auto probe = di::probe_image(file);
    if (probe.is_err()) {
        check(probe.error().kind == di::ProbeError::Unsupported || !probe.error().message.empty());
        return 0;
    }
    check(!probe->images.empty());
    const bool converted =
        probe->format == di::ImageFileFormat::Bmp || probe->format == di::ImageFileFormat::Tiff;
    for (const di::ProbedImage& image : probe->images) {
        check(image.width > 0 && image.height > 0);
        check(!image.dpi || (*image.dpi > 0 && std::isfinite(*image.dpi)));
        if (!converted) {
            check(image.data.ptr_eq(file));
            continue;
        }
        check(image.format == di::ImageFileFormat::Png);
        const auto png =
            vi::raster_image_decode(image.data, vi::RasterFormat{vi::ExchangeFormat::Png}, std::nullopt);
        check(png.is_ok());
        check(png->width() == image.width && png->height() == image.height);
    }
    return 0;
}
