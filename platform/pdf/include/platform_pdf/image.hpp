#pragma once
// Images of the writer: JPEG files passed through unchanged, pixels from a
// source that the writer reads (and compresses) on worker threads when the
// document is finished, and pages of other PDF files copied in as forms.
// Shared and immutable like fonts.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/blob.hpp"

namespace platform_pdf {

namespace reader {
struct Opened;
}

enum class ImageColorSpace : uint8_t { Gray, Rgb, Cmyk };

// Where a PDF page drawn as an image comes from: a file the document
// places, whose version must not exceed the output's and which archival and
// accessible files refuse (nothing vouches for its content), or a drawing
// the program itself converted to PDF.
enum class PdfPageOrigin : uint8_t { File, Drawing };

// Pixels with 8 or 16 bits per component (16-bit samples big-endian), rows
// top to bottom. The writer asks for the size, the colour space, the depth,
// the profile and whether there is alpha when the image is made; the
// samples are read later, possibly on another thread, so a source must
// answer from any thread.
class PixelSource : public morla_utils::RefCounted {
public:
    virtual ~PixelSource();
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    virtual ImageColorSpace color_space() const = 0;
    virtual bool has_alpha() const = 0;
    // 8 or 16, for the colour and the alpha samples alike.
    virtual uint8_t bits_per_component() const { return 8; }
    // components x width x height samples.
    virtual std::span<const uint8_t> color_samples() const { return {}; }
    // width x height samples; only asked for when `has_alpha`.
    virtual std::span<const uint8_t> alpha_samples() const { return {}; }

    // The samples of one write, alive while `keep` is: a source that makes
    // them on demand hands them over here and keeps nothing itself. By
    // default the two calls above (the alpha only when asked for).
    struct Samples {
        std::shared_ptr<const void> keep;
        std::span<const uint8_t> color, alpha;
    };
    virtual Samples read_samples(bool with_alpha) const;
    virtual morla_utils::Arc<Blob> icc_profile() const { return {}; }
    virtual morla_utils::Hash128 identity() const = 0;
};

class Image : public morla_utils::RefCounted {
public:
    struct Impl;

    // The JPEG file goes into the PDF as it is; fails with a reason when it
    // is not a JPEG the format can carry (baseline or progressive, 8 bits,
    // 1, 3 or 4 components).
    static morla_utils::Result<morla_utils::Arc<Image>, std::string> from_jpeg(morla_utils::Arc<Blob> data,
                                                                               morla_utils::Arc<Blob> icc,
                                                                               bool interpolate);
    static morla_utils::Arc<Image> from_pixels(morla_utils::Arc<PixelSource> source, bool interpolate);
    // One page of a PDF file, drawn as vector content: its crop box (within
    // the media box) turned by its rotation fills the image's rectangle.
    // Fails with a reason when the file or the page cannot be read.
    static morla_utils::Result<morla_utils::Arc<Image>, std::string> from_pdf_page(
        morla_utils::Arc<Blob> pdf, uint32_t page, PdfPageOrigin origin = PdfPageOrigin::File);
    // The same for a file the caller has opened over `pdf`'s bytes: the
    // pages of one file share it, so none of them reads the file again.
    static morla_utils::Result<morla_utils::Arc<Image>, std::string> from_pdf_page(
        morla_utils::Arc<Blob> pdf, std::shared_ptr<const reader::Opened> opened, uint32_t page,
        PdfPageOrigin origin = PdfPageOrigin::File);
    ~Image();

    // Pixels; points (rounded up) for a PDF page.
    uint32_t width() const;
    uint32_t height() const;
    // Hash of the source and the interpolation flag: images with equal
    // identities are one image in the file.
    morla_utils::Hash128 identity() const;

    const Impl& impl() const { return *impl_; }

private:
    explicit Image(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform_pdf
