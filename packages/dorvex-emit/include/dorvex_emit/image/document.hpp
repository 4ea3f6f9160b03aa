#pragma once
// Image documents: one image a page (Fit, Fill or Original) or contact
// sheets of equal cells, with captions, alternative texts, file bookmarks
// and the probe's notes as warnings; and the pages of added PDF files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "dorvex_emit/image/register.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/merge.hpp"

namespace dorvex_emit::image {

struct ImageFileInput {
    std::string_view name;  // the display name
    const ImageProbe& probe;
    std::optional<FileMark> mark;
};

// One file of a document made only of images, and its outline entry.
struct ImageDocumentFile {
    std::string name;
    const ImageProbe* probe = nullptr;
};
struct OutlineEntry {
    std::vector<std::string> opens;
    std::uint64_t level = 0;
};

// Appends the files' pages or sheets to the state, in file order.
void emit_images(ImageDocState& state, const std::vector<ImageFileInput>& files);
// The state's parts as an emitter's result, source kind Image.
EmittedBody finish_images(ImageDocState&& state, std::string default_title);

// Every file of a document that holds only images: each gets its mark (its
// name, its outline entry; the shorter list decides how many files), the
// numbers start at 0.
EmittedBody emit_image_document(const std::vector<ImageDocumentFile>& files,
                                const std::vector<OutlineEntry>& outline,
                                const dorvex_core::options::ConvertOptions& options,
                                std::string default_title, dorvex_core::i18n::Lang lang,
                                ImageReducer& reducer);

// The name itself for a file of one image, else "name (k + 1/n)".
std::string page_caption(std::string_view name, std::size_t index, std::size_t count,
                         dorvex_core::i18n::Lang lang);

// The box a contact-sheet cell's image is contained in, in points.
std::pair<double, double> sheet_cell_box(const dorvex_core::options::ConvertOptions& options);

// The page sides in points, portrait: the shorter first.
std::pair<double, double> page_sides(const dorvex_core::page::PageSize& size);

// What the engine has read of an added PDF: each page's displayed size in
// points (turned by its rotation) and the file.
struct AddedPdf {
    std::vector<std::pair<double, double>> page_sizes;
    Bytes data;
};

// One dvx-pdf-page call a page, the file registered once as
// "/inputs/<image_base>.pdf"; source kind Pdf.
EmittedBody emit_pdf_pages(std::string_view name, const AddedPdf& pdf, std::string default_title,
                           const dorvex_core::options::ConvertOptions& options, const EmitContext& context,
                           const std::optional<FileMark>& mark);

}  // namespace dorvex_emit::image
