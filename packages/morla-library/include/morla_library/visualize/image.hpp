#pragma once
// Decoded images: a raster, SVG or PDF picture with its alternative text
// and scaling hint, shared and immutable; and how an image fits its area.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/visualize/image_format.hpp"
#include "morla_library/visualize/pdf_image.hpp"
#include "morla_library/visualize/raster.hpp"
#include "morla_library/visualize/svg.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/lazy_hash.hpp"

namespace morla_library::visualize::image {

using foundations::Str;
using foundations::enums::ImageScaling;
using foundations::smart::Smart;

// How an image fills the area it is given.
enum class ImageFit : std::uint8_t { Cover, Contain, Stretch };

// "cover", "contain" or "stretch"; anything else fails with the cast error
// listing the three.
diag::HintedResult<ImageFit> image_fit_from_value(foundations::Value v);

// ---- decoded images ----------------------------------------------------------------

// 0 raster, 1 SVG, 2 PDF.
using ImageKind = std::variant<RasterImage, SvgImage, PdfImage>;

struct ImageData : morla_utils::RefCounted {
    ImageKind kind;
    std::optional<Str> alt;
    Smart<ImageScaling> scaling;
    morla_utils::LazyHash128 hash;
    ImageData(ImageKind k, std::optional<Str> a, Smart<ImageScaling> s) noexcept
        : kind(std::move(k)), alt(std::move(a)), scaling(s) {}
};

class Image {
public:
    explicit Image(morla_utils::Arc<ImageData> p) noexcept : p_(std::move(p)) {}
    // Memoised: equal kinds, texts and hints give the same handle.
    static Image create(ImageKind kind, std::optional<Str> alt, Smart<ImageScaling> scaling);

    const ImageKind& kind() const noexcept { return p_->kind; }
    const std::optional<Str>& alt() const noexcept { return p_->alt; }
    Smart<ImageScaling> scaling() const noexcept { return p_->scaling; }
    // Pixels for a raster, user units for an SVG, points for a PDF page.
    double width() const noexcept;
    double height() const noexcept;
    // Dots per inch: the raster's density or 72; 96 for SVG; 72 for PDF.
    double dpi() const noexcept;
    // Width and height over the density, in raw units.
    layout::Size natural_size() const noexcept;

    // The kind's identity, the text and the hint; computed once.
    morla_utils::Hash128 hash() const noexcept;
    void hash_into(morla_utils::Hasher& h) const { h.write_hash(hash()); }
    friend bool operator==(const Image& a, const Image& b) noexcept {
        return a.p_.ptr_eq(b.p_) || a.hash() == b.hash();
    }

private:
    morla_utils::Arc<ImageData> p_;
};

// "Image { kind: Raster, width: .., height: .., alt: .., scaling: .. }".
std::string image_debug(const Image& image);

}  // namespace morla_library::visualize::image

namespace morla_library::foundations::enums {
template <>
std::span<const EnumEntry> enum_entries<visualize::image::ImageFit>() noexcept;
}
