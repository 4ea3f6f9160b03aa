// Images as data URLs: any bytes are read as the image format the first
// byte picks (PNG, JPEG, GIF, WebP, raw pixels, SVG or PDF, the rest of the
// bytes the file), and a decoded image is turned into its web form and data
// URL, with an allocation budget. Decoding may fail and the web form may be
// an error; a crash, a broken invariant or an internal error is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "fuzz_support.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/visualize/image.hpp"
#include "morla_library/visualize/pdf_image.hpp"
#include "morla_library/visualize/raster.hpp"
#include "morla_library/visualize/svg.hpp"
#include "morla_svg/image.hpp"
#include "morla_utils/panic.hpp"
#include "no_files_world.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;
namespace vi = lib::visualize::image;

using test_world::NoFiles;

std::optional<vi::ImageKind> decode(std::uint8_t pick, const vi::Bytes& data) {
    switch (pick % 8) {
        case 0:
        case 1:
        case 2:
        case 3: {
            auto r = vi::RasterImage::load(data, vi::RasterFormat{static_cast<vi::ExchangeFormat>(pick % 8)},
                                           std::nullopt);
            if (r.is_ok()) return vi::ImageKind(std::move(r).value());
            return std::nullopt;
        }
        case 4: {
            // Raw pixels: a side from the next byte, the layout from the pick.
            const auto bytes = data.as_slice();
            if (bytes.empty()) return std::nullopt;
            const std::uint32_t w = bytes[0] % 17 + 1;
            const auto encoding = static_cast<vi::PixelEncoding>((pick >> 3) % 4);
            const std::size_t per_row = std::size_t{w} * vi::pixel_encoding_bytes(encoding);
            const std::uint32_t h = static_cast<std::uint32_t>((bytes.size() - 1) / per_row);
            if (h == 0) return std::nullopt;
            std::vector<std::uint8_t> px(bytes.begin() + 1, bytes.begin() + 1 + per_row * h);
            auto r = vi::RasterImage::load(vi::Bytes(std::move(px)),
                                           vi::RasterFormat{vi::PixelFormat{encoding, w, h}}, std::nullopt);
            if (r.is_ok()) return vi::ImageKind(std::move(r).value());
            return std::nullopt;
        }
        case 5:
        case 6: {
            static const NoFiles world;
            const lib::engine::TrackedWorld tracked(world);
            auto r = vi::SvgImage::load(data, tracked, {}, std::nullopt);
            if (r.is_ok()) return vi::ImageKind(std::move(r).value());
            return std::nullopt;
        }
        default: {
            auto doc = vi::PdfDocument::load(data);
            if (doc.is_err() || doc.value().page_count() == 0) return std::nullopt;
            auto page = vi::PdfImage::create(doc.value(), (pick >> 3) % doc.value().page_count());
            if (!page) return std::nullopt;
            return vi::ImageKind(*page);
        }
    }
}

void run(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const vi::Bytes bytes(std::vector<std::uint8_t>(data + 1, data + size));
    std::optional<vi::ImageKind> kind = decode(data[0], bytes);
    if (!kind) return;
    const vi::Image image = vi::Image::create(std::move(*kind), std::nullopt, {});
    auto web = morla_svg::image::web_image(image);
    if (web.is_err()) return;
    const morla_utils::CompactStr url = morla_svg::image::image_data_url(web.value());
    if (!url.view().starts_with("data:image/")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool set_up = [] {
        fuzz_budget::g_budget = std::size_t(1) << 30;
        return true;
    }();
    (void)set_up;
    try {
        run(data, size);
    } catch (const std::bad_alloc&) {
    } catch (const morla_utils::InternalError& e) {
        std::fprintf(stderr, "web_image: internal error: %s\n", e.message().c_str());
        std::abort();
    }
    platform_memo::evict(0);
    return 0;
}
