#pragma once
// The converters of single frame items, called by the frame walk with the
// item's drawing state on top of the frame context.
#include <optional>
#include <span>

#include "context.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/visualize/image.hpp"
#include "platform_pdf/document.hpp"
#include "platform_pdf/image.hpp"

namespace morla_pdf {

// Artifact kind codes of shapes: 8 for shape items, 10 for page backgrounds.
inline constexpr std::uint8_t kShapeArtifact = 8;
inline constexpr std::uint8_t kBackgroundArtifact = 10;

SourceResult<void> handle_shape(FrameContext& fc, const morla_library::visualize::Shape& shape,
                                platform_pdf::Surface& surface, ExportContext& ctx, morla_syntax::Span span,
                                std::uint8_t artifact_kind);
// With `copies`, the run is drawn at each of those places (in the frame
// the top transform maps) as one text object: a fill of dots is one run of
// its glyphs, not a text object for each, and one glyph at a fixed step
// (`copies_step`) one string spaced by the step. Only for a run filled with
// a colour and unstroked, outside marked content (untagged, in a tiling or
// in an artifact), under a transform that places every copy.
SourceResult<void> handle_text(FrameContext& fc,
                               const morla_utils::Arc<morla_library::layout::frame::TextItem>& item,
                               platform_pdf::Surface& surface, ExportContext& ctx,
                               std::span<const morla_library::layout::Point> copies = {});
// The distance between consecutive copies when they step forward along
// one line, each within a millionth of a point of its place; none for
// fewer than two.
std::optional<double> copies_step(std::span<const morla_library::layout::Point> copies);
SourceResult<void> handle_link(FrameContext& fc, ExportContext& ctx,
                               const morla_library::model::link::LinkDest& dest, Size size);
SourceResult<void> handle_image_item(ExportContext& ctx, FrameContext& fc,
                                     const morla_library::layout::frame::ImageItem& item,
                                     platform_pdf::Surface& surface);

// A converted picture, or the writer's reason for refusing it; whether it
// is a JPEG file drawn as stored, so still to be turned by its orientation.
// A PDF page past the end of its document is no reason of the writer's but
// a broken promise of the image's.
struct WriterImage {
    morla_utils::Arc<platform_pdf::Image> image;
    std::string error;
    bool file_orientation = false;
    bool missing_page = false;
};
WriterImage image_to_writer_image(const morla_library::visualize::image::Image& image, bool smooth);
// The transform that re-orients a picture by its EXIF orientation, and the
// size it is drawn at under it.
std::pair<morla_library::layout::frame::Transform, Size> exif_orientation_transform(
    std::optional<std::uint32_t> orientation, Size size);
SourceResult<void> handle_image(ExportContext& ctx, FrameContext& fc,
                                const morla_library::visualize::image::Image& image, Size size,
                                platform_pdf::Surface& surface, morla_syntax::Span span);

}  // namespace morla_pdf
