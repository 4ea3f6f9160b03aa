/*
 * Turns one image file into a probe: the sniffed format, some notes and the images it yields, or
 * an error when the format is unknown or the content unusable. BMP and TIFF go through the page
 * decoders and come out as PNG images, one per page, and return from inside the switch. The other
 * formats keep their own bytes, and only their size, density and integrity are read; they share
 * the code after the switch. Every image gets a fresh id from a counter shared by the whole
 * process.
 */
#include "dorvex_emit/image/probe.hpp"

#include <algorithm>
#include <atomic>

#include "dorvex_emit/image/info.hpp"
#include "dorvex_emit/image/pages.hpp"

namespace dorvex_emit::image {

namespace {

// Starts at 1, so the first image drawn gets id 1 and no early id is 0.
std::atomic<std::uint64_t> next_id{1};

// The atomic add hands each caller a different number, so probes running in parallel can't give
// two images the same id.
std::uint64_t draw_id() { return next_id.fetch_add(1, std::memory_order_seq_cst); }

ProbedImage page_to_image(ConvertedPage page, std::vector<ImageNote>& notes) {
    // The note is added once per probe, however many pages of a TIFF were converted.
    if (page.converted && std::find(notes.begin(), notes.end(), ImageNote::Converted) == notes.end())
        notes.push_back(ImageNote::Converted);
    ProbedImage image;
    image.dpi = page.dpi;
    image.data = Bytes(std::move(page.png));
    image.id = draw_id();
    image.width = page.width;
    image.height = page.height;
    image.format = ImageFileFormat::Png;
    return image;
}

}  // namespace

morla_utils::Result<ImageProbe, ProbeError> probe_image(Bytes data) {
    const auto bytes = data.as_slice();
    const auto format = sniff_image_format(bytes);
    if (!format) return morla_utils::err(ProbeError{ProbeError::Unsupported, {}});
    ImageProbe probe;
    probe.format = *format;
    ProbedImage image;
    image.format = *format;
    switch (*format) {
        case ImageFileFormat::Svg: {
            const auto svg = info::svg_info(bytes);
            if (!svg) return morla_utils::err(ProbeError{ProbeError::Unreadable, "not valid SVG"});
            if (svg->external_refs) probe.notes.push_back(ImageNote::SvgExternalRefs);
            // An SVG that states no size counts as 100 by 100.
            image.width = svg->size ? svg->size->width : 100;
            image.height = svg->size ? svg->size->height : 100;
            break;
        }
        case ImageFileFormat::Bmp: {
            auto page = decode_bmp_page(bytes);
            if (page.is_err())
                return morla_utils::err(ProbeError{ProbeError::Unreadable, std::move(page).error()});
            // The source is let go as soon as the page is decoded. `bytes` is a view of it and
            // must not be read from here on.
            data = Bytes();
            probe.images.push_back(page_to_image(std::move(page).value(), probe.notes));
            return probe;
        }
        case ImageFileFormat::Tiff: {
            auto pages = decode_tiff_pages(bytes);
            if (pages.is_err())
                return morla_utils::err(ProbeError{ProbeError::Unreadable, std::move(pages).error()});
            data = Bytes();
            probe.images.reserve(pages->size());
            for (ConvertedPage& page : *pages)
                probe.images.push_back(page_to_image(std::move(page), probe.notes));
            return probe;
        }
        case ImageFileFormat::Png:
        case ImageFileFormat::Jpeg:
        case ImageFileFormat::Gif:
        case ImageFileFormat::WebP: {
            const auto size = info::raster_size(bytes);
            if (!size) return morla_utils::err(ProbeError{ProbeError::Unreadable, "no image size"});
            // The typesetter would refuse these pixels and, with them, the
            // whole document.
            if (!info::fits_decode_limit(bytes))
                return morla_utils::err(ProbeError{ProbeError::Unreadable, "too large to decode"});
            if (info::cut_short(bytes))
                return morla_utils::err(ProbeError{ProbeError::Unreadable, "the file is cut short"});
            // An animated GIF is still accepted with its data unchanged; the note is all that
            // records the loss of motion.
            if (*format == ImageFileFormat::Gif && info::gif_is_animated(bytes)) {
                probe.notes.push_back(ImageNote::FirstFrameOnly);
            }
            image.dpi = info::density_dpi(bytes);
            image.width = size->width;
            image.height = size->height;
            break;
        }
    }
    image.id = draw_id();
    // Moved last, because every check above reads the file through `bytes`.
    image.data = std::move(data);
    probe.images.push_back(std::move(image));
    return probe;
}

}  // namespace dorvex_emit::image
