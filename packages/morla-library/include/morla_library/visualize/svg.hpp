#pragma once
// SVG images: the drawing checked by our own pre-pass (limits, exact errors,
// linked images read through the world and inlined), then parsed once by
// the renderer and shared.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_syntax/path.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::engine {
class TrackedWorld;
}

namespace morla_library::visualize::image {

using foundations::bytes::Bytes;

// The most text an SVG may inflate to, and the most elements it may hold.
inline constexpr std::size_t kSvgMaxText = 64u * 1024 * 1024;
inline constexpr std::uint64_t kSvgMaxElements = 1'000'000;
inline constexpr std::uint32_t kSvgMaxDepth = 1024;

struct SvgImageData : morla_utils::RefCounted {
    Bytes data;              // as given, compressed or not
    std::string text;        // inflated, linked images inlined: what the renderer read
    void* handle = nullptr;  // the renderer's document (an RsvgHandle)
    double width = 0;        // in SVG user units
    double height = 0;
    morla_utils::Hash128 font_hash;
    mutable std::mutex mutex;          // the renderer's document is not thread-safe
    mutable std::optional<Bytes> pdf;  // the drawing as a one-page PDF, made once
    SvgImageData() noexcept = default;
    SvgImageData(const SvgImageData&) = delete;
    ~SvgImageData();
};

// Shared and immutable; copies are one image.
class SvgImage {
public:
    explicit SvgImage(morla_utils::Arc<SvgImageData> p) noexcept : p_(std::move(p)) {}

    // Memoised on the bytes, the families and the file; the world's answers
    // (linked files) are its constraints. Failures are cached too.
    static morla_utils::Result<SvgImage, loading::DataError> load(
        Bytes data, const engine::TrackedWorld& world, std::vector<foundations::Str> families,
        std::optional<morla_syntax::path::PathId> svg_file);

    double width() const noexcept { return p_->width; }
    double height() const noexcept { return p_->height; }
    const Bytes& data() const noexcept { return p_->data; }
    // Inflated, with linked images inlined: the drawing whole.
    const std::string& text() const noexcept { return p_->text; }
    morla_utils::Hash128 font_hash() const noexcept { return p_->font_hash; }
    morla_utils::Hash128 identity() const;
    bool ptr_eq(const SvgImage& o) const noexcept { return p_.ptr_eq(o.p_); }

    // The drawing on one page of width × 0.75 by height × 0.75 points (96
    // user units to the inch), for embedding; made on first request.
    Bytes to_pdf() const;

private:
    morla_utils::Arc<SvgImageData> p_;
};

// The pre-pass alone, for its tests and the fuzz target: inflates, checks and
// parses the text and collects the links of <image> elements (the byte
// range of each value in `text`, in document order).
struct SvgLink {
    std::string href;
    std::size_t begin = 0;
    std::size_t end = 0;
};
struct SvgScan {
    std::string text;
    std::vector<SvgLink> links;
};
morla_utils::Result<SvgScan, loading::DataError> svg_scan(std::span<const std::uint8_t> data);

}  // namespace morla_library::visualize::image
