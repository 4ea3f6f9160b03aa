#pragma once
// Rendering pages of a PDF file to PNG images, for the previews. Poppler
// draws them from a module of its own, `libplatform-pdf-preview.so`, loaded
// at the first file opened. This header holds no poppler type.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_pdf/reader.hpp"

namespace platform_pdf::preview {

// An opened file; one thread renders it at a time (it locks itself).
class Document;

// `data` is read in place and must outlive the document. Null when the
// renderer cannot open the file (or it needs a password), or when its module
// is missing (see `unavailable_reason`).
std::shared_ptr<Document> open(const uint8_t* data, std::size_t size);

// A file this writer made, opened for drawing: as `open`, but drawn from
// the copy `copy_for_drawing` makes when it can, which the document keeps.
std::shared_ptr<Document> open_own(const uint8_t* data, std::size_t size);

// The largest file `copy_for_drawing` copies: past it, the copy's memory,
// held as long as the document, weighs more than the time it spares.
inline constexpr std::size_t DRAWING_COPY_LIMIT = std::size_t{16} << 20;

// A copy of `data`, a file this writer made, that the renderer opens and
// draws faster and draws the same pixels from: its cross-reference table
// as a cross-reference stream, which the renderer reads in a fraction of
// the time; and the writer's own ICC-based grey and sRGB spaces (the
// standard profiles of each) as DeviceGray and DeviceRGB, each written
// over its own bytes, which the renderer draws without the colour
// transforms it builds for an ICC-based space at every draw (an eighth of
// a page of text's draw); and its TrueType programs written again after
// its objects, unpacked, each with its glyphs' own horizontal extent in
// place of the family's, which the renderer sizes its glyph cache from.
// None when the file is not laid out as the writer lays files out, or is
// past DRAWING_COPY_LIMIT.
std::optional<std::vector<uint8_t>> copy_for_drawing(const uint8_t* data, std::size_t size);

// Why previews cannot be drawn ("previews cannot be drawn: their module is
// missing, …"), or empty when the module is loaded.
const std::string& unavailable_reason();

// The number of pages as the renderer counts them.
std::size_t page_count(Document& document);

// Page `index`'s boxes and turn as the renderer reads them (the crop box
// within the media box); none when the page cannot be read.
std::optional<reader::PageInfo> page(Document& document, std::size_t index);

// Page `index` drawn over white at `scale` pixels per point (the page's
// rotation applied), its top left corner at the image's, cut or padded with
// white to `width` × `height` pixels; as PNG bytes (grey, RGB or RGBA, as
// png.hpp's encode_rgba picks), or the PNG writer's error text.
morla_utils::Result<std::vector<uint8_t>, std::string> render_png(Document& document, std::size_t index,
                                                                  double scale, uint32_t width,
                                                                  uint32_t height);

}  // namespace platform_pdf::preview
