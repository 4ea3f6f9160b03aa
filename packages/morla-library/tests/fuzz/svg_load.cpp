// The SVG loader on arbitrary bytes. Input: a selector byte, then the SVG;
// an odd selector also hands a text that passes the pre-pass to the
// renderer (through a world without files, so links fail). Every outcome
// must be an image of a positive, finite size or one "failed to ..." message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/visualize/svg.hpp"
#include "morla_utils/panic.hpp"
#include "no_files_world.hpp"

namespace vi = morla_library::visualize::image;
using morla_library::world::FileError;

namespace {

using test_world::NoFiles;

void check_failure(std::string_view m) {
    if (!(m.starts_with("failed to parse SVG (") || m.starts_with("failed to load linked image ")) ||
        !m.ends_with(")"))
        morla_utils::panic("malformed SVG failure");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    auto scan = vi::svg_scan(rest);
    if (scan.is_err()) {
        check_failure(scan.error().message.view());
        return 0;
    }
    for (const vi::SvgLink& link : scan.value().links) {
        if (link.begin > link.end || link.end > scan.value().text.size())
            morla_utils::panic("link out of the text");
    }
    if ((data[0] & 1) == 0) return 0;
    static NoFiles world;
    auto svg = vi::SvgImage::load(vi::Bytes(std::vector<uint8_t>(rest.begin(), rest.end())),
                                  morla_library::engine::TrackedWorld(world), {}, std::nullopt);
    if (svg.is_err()) {
        check_failure(svg.error().message.view());
        return 0;
    }
    if (!(svg.value().width() > 0) || !std::isfinite(svg.value().width())) morla_utils::panic("bad SVG size");
    return 0;
}
