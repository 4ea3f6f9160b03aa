// Image documents and added PDF pages as calls of the image templates: the
// page geometry and the reduction targets are worked out here with the
// templates' own constants, the drawing is the templates'.
#include "dorvex_emit/image/document.hpp"

#include <algorithm>
#include <cmath>

#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit::image {

namespace {

using dorvex_core::options::ImageCaption;
using dorvex_core::options::ImagePlacement;
using dorvex_core::options::PdfPageSize;
using dorvex_core::page::Orientation;

// Points between neighbouring cells of a contact sheet; a third of it, 4 pt, separates an image
// from its caption. It has to agree with the template, or the reduction targets no longer match
// what is drawn.
constexpr double kSheetGutterPt = 12;
// Floor for an image's sides, so that a side of 0 never becomes a divisor in scaled().
constexpr double kTiny = 0.000001;

// A width and a height. Pages, content areas and targets are in points; a default Box is 0 x 0.
struct Box {
    double w = 0, h = 0;
};

// The ratio that is a number when the other is not.
double pick(double a, double b, bool smaller) {
    // std::min and std::max give a result that depends on the argument order when one side is NaN,
    // so both are tested first.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return smaller ? std::min(a, b) : std::max(a, b);
}

// One factor serves both sides, which keeps the proportions: the smaller ratio fits inside W x H,
// the larger one covers it. 4000 x 3000 into 500 x 700 has the ratios 0.125 and 0.2333, so contain
// gives 500 x 375 and cover about 933 x 700. Small images are enlarged in the same way.
Box scaled(double w, double h, double W, double H, bool cover) {
    const double w1 = std::max(w, kTiny), h1 = std::max(h, kTiny);
    const double s = pick(W / w1, H / h1, !cover);
    return {w1 * s, h1 * s};
}
Box contain(double w, double h, Box in) { return scaled(w, h, in.w, in.h, false); }
Box cover(double w, double h, Box in) { return scaled(w, h, in.w, in.h, true); }

// The page size's own orientation is dropped: page_sides sorts the sides, and only the flag
// decides which one becomes the width.
Box page_box(const dorvex_core::options::ConvertOptions& options, bool landscape) {
    const auto [s, l] = page_sides(options.page_size);
    return landscape ? Box{l, s} : Box{s, l};
}

// Margins wider than the page leave 1 pt rather than nothing: a 100 pt page with two margins of 60
// would come to -20. Callers can therefore count on positive sides.
Box content_box(const dorvex_core::options::ConvertOptions& options, Box page) {
    const dorvex_core::page::Sides m = options.margins.sides();
    return {std::max(page.w - m.left - m.right, 1.0), std::max(page.h - m.top - m.bottom, 1.0)};
}

std::string length(double pt) { return mrl::write_length(pt); }

// Translates one note of a probe into the matching document warning, with its own copy of the file
// name.
void append_warning(ImageDocState& state, ImageNote note, std::string_view name) {
    using W = dorvex_core::Warning;
    switch (note) {
        case ImageNote::FirstFrameOnly:
            state.warnings.push_back(W::FirstFrameOnly{std::string(name)});
            break;
        case ImageNote::Converted:
            state.warnings.push_back(W::ImageConverted{std::string(name)});
            break;
        case ImageNote::SvgExternalRefs:
            state.warnings.push_back(W::SvgExternalRefs{std::string(name)});
            break;
    }
}

// These words are the values of the template's "placement" argument, so they change only together
// with it. Fit leaves the switch for the shared return at the end.
std::string_view placement_name(ImagePlacement p) {
    switch (p) {
        case ImagePlacement::Fill:
            return "fill";
        case ImagePlacement::Original:
            return "original";
        case ImagePlacement::Fit:
            break;
    }
    return "fit";
}

// Writes one template call for image k of a file; k must be below file.probe.images.size(). The
// target is worked out first, since register_image takes it and returns the path that the call
// needs.
void write_image_page(ImageDocState& state, const ImageFileInput& file, std::size_t k) {
    const auto& options = state.options;
    const ProbedImage& image = file.probe.images[k];
    const std::size_t n = file.probe.images.size();
    // In Auto each image picks its own page orientation. A square image stays on a portrait page,
    // because the comparison is strict.
    const bool landscape = options.orientation == Orientation::Landscape ||
                           (options.orientation == Orientation::Auto && image.width > image.height);
    const Box page = page_box(options, landscape);
    const Box content = content_box(options, page);
    // Points per pixel. At 300 dpi this is 0.24, so 3000 pixels become 720 pt; without a usable
    // density it is 0.75, which is 96 dpi.
    const double f = image.dpi && *image.dpi > 0 ? 72 / *image.dpi : 0.75;
    const Box natural{image.width * f, image.height * f};
    Box target;
    // The size at which the image will be drawn. Fit stays inside the margins, while Fill is
    // measured against the whole page and may reach past it on one side.
    switch (options.image_placement) {
        case ImagePlacement::Fit:
            target = contain(image.width, image.height, content);
            break;
        case ImagePlacement::Fill:
            target = cover(image.width, image.height, page);
            break;
        case ImagePlacement::Original:
            // Half a point of tolerance: an image 500.3 pt wide keeps its natural size in a
            // content area of 500 pt instead of being rescaled by a hair. Anything larger is
            // shrunk to fit.
            target = natural.w <= content.w + 0.5 && natural.h <= content.h + 0.5
                         ? natural
                         : contain(natural.w, natural.h, content);
            break;
    }
    const std::string path = register_image(state, image, target.w, target.h);
    std::optional<std::string> caption;
    // The plain text receives exactly the captions that are shown, one per line; with captions
    // off, image pages add nothing to it.
    if (options.image_caption == ImageCaption::FileName) {
        caption = page_caption(file.name, k, n, state.lang);
        state.plain_text += *caption;
        state.plain_text += '\n';
    }
    // Only a view, into caption or file.name; both outlive its use below.
    const std::string_view alt = caption ? std::string_view(*caption) : file.name;

    const mrl::Fragment path_v = mrl::literal_fragment(path);
    const mrl::Fragment page_w = mrl::fragment_of(length(page.w));
    const mrl::Fragment page_h = mrl::fragment_of(length(page.h));
    const mrl::Fragment placement = mrl::literal_fragment(placement_name(options.image_placement));
    mrl::Fragment natural_v;
    // An SVG passes no natural size to the template.
    if (image.format == ImageFileFormat::Svg) {
        natural_v = mrl::fragment_of("none");
    } else {
        mrl::Fragment pair[2] = {mrl::fragment_of(length(natural.w)), mrl::fragment_of(length(natural.h))};
        natural_v = mrl::write_array(pair);
    }
    const mrl::Fragment alt_v = mrl::literal_fragment(alt);
    const mrl::Fragment name_v = mrl::literal_fragment(file.name);
    // Declared out here, not inside the ifs below, because args keeps their addresses until
    // write_call has run.
    mrl::Fragment caption_v, mark_v;
    std::vector<mrl::Arg> args = {
        {"", &path_v},           {"page-w", &page_w}, {"page-h", &page_h}, {"placement", &placement},
        {"natural", &natural_v}, {"alt", &alt_v},     {"name", &name_v}};
    if (caption) {
        caption_v = mrl::literal_fragment(*caption);
        args.push_back({"caption", &caption_v});
    }
    // Only a file's first image carries the mark, so a file of several images is marked once.
    if (k == 0 && file.mark) {
        mark_v = file_mark_value(*file.mark);
        args.push_back({"mark", &mark_v});
    }
    mrl::write_call(state.body, "dvx-image-page", args);
}

// One image on a contact sheet, already registered, waiting to be grouped into pages by
// write_sheets.
struct SheetCell {
    std::string path;
    std::string caption;
    std::optional<mrl::Fragment> mark;
};

// Works in two passes: first the images of all files are registered and collected as cells, then
// the cells are cut into pages. A sheet can thus hold images of several files. Without cells no
// call is written.
void write_sheets(ImageDocState& state, const std::vector<ImageFileInput>& files) {
    const auto& layout = state.options.image_layout;
    const Box cell = [&] {
        const auto [w, h] = sheet_cell_box(state.options);
        return Box{w, h};
    }();
    std::vector<SheetCell> cells;
    for (const ImageFileInput& file : files) {
        const std::size_t n = file.probe.images.size();
        for (std::size_t k = 0; k < n; ++k) {
            const ProbedImage& image = file.probe.images[k];
            // The target is the cell, whatever image_placement says.
            const Box target = contain(image.width, image.height, cell);
            // Sheets build a caption for each cell without looking at options.image_caption.
            SheetCell c{register_image(state, image, target.w, target.h),
                        page_caption(file.name, k, n, state.lang), std::nullopt};
            if (k == 0 && file.mark) c.mark = file_mark_value(*file.mark);
            cells.push_back(std::move(c));
        }
    }
    // A count of 0 is taken as 1, since a step of 0 would keep the loop below from ending. 3
    // columns and 4 rows make 12, so 30 cells give pages of 12, 12 and 6.
    const std::size_t per_page =
        std::size_t{std::max<std::uint8_t>(layout.cols, 1)} * std::max<std::uint8_t>(layout.rows, 1);
    const mrl::Fragment cols = mrl::fragment_of(std::to_string(layout.cols));
    const mrl::Fragment rows = mrl::fragment_of(std::to_string(layout.rows));
    for (std::size_t first = 0; first < cells.size(); first += per_page) {
        // The last sheet may be partly filled.
        const std::size_t last = std::min(cells.size(), first + per_page);
        std::vector<mrl::Fragment> dicts;
        dicts.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            SheetCell& c = cells[i];
            state.plain_text += c.caption;
            state.plain_text += '\n';
            // The mark is moved out of the cell, which works because each cell is visited once.
            // The caption doubles as the alternative text.
            mrl::DictEntry entries[4] = {{"path", mrl::literal_fragment(c.path)},
                                         {"caption", mrl::literal_fragment(c.caption)},
                                         {"alt", mrl::literal_fragment(c.caption)},
                                         {"mark", c.mark ? std::move(*c.mark) : mrl::fragment_of("none")}};
            dicts.push_back(mrl::write_dict(entries));
        }
        const mrl::Fragment array = mrl::write_array(dicts);
        const mrl::Arg args[3] = {{"cols", &cols}, {"rows", &rows}, {"", &array}};
        mrl::write_call(state.body, "dvx-contact-sheet", args);
    }
}

}  // namespace

// Returns the shorter side first, whichever way round the size was given.
std::pair<double, double> page_sides(const dorvex_core::page::PageSize& size) {
    const dorvex_core::page::Dimensions d = dorvex_core::page::dimensions(size);
    return {std::min(d.w, d.h), std::max(d.w, d.h)};
}

// The room for one image on a contact sheet, without its caption. Auto means portrait here: one
// sheet holds many images, and only an explicit Landscape turns it.
std::pair<double, double> sheet_cell_box(const dorvex_core::options::ConvertOptions& options) {
    const Box page = page_box(options, options.orientation == Orientation::Landscape);
    const Box content = content_box(options, page);
    const double c = std::max<std::uint8_t>(options.image_layout.cols, 1);
    const double r = std::max<std::uint8_t>(options.image_layout.rows, 1);
    // There is one gutter fewer than there are columns: 500 pt of content in 3 columns gives (500
    // - 24) / 3, about 158.7 pt.
    const double cw = (content.w - kSheetGutterPt * (c - 1)) / c;
    const double ch = (content.h - kSheetGutterPt * (r - 1)) / r;
    // The caption line under the image: 0.85 of the body size, 1.25 line
    // height, and the gap of a third of the gutter.
    const double caption = options.body_size_pt * 0.85 * 1.25 + kSheetGutterPt / 3;
    // With a body size of 10 pt the caption takes 10 * 0.85 * 1.25 + 4 = 14.625 pt of the height.
    // Many rows can use up all of it, hence the floor of 1.
    return {std::max(cw, 1.0), std::max(ch - caption, 1.0)};
}

// index counts from 0 and the text from 1: index 0 of 3 is page "1" of "3". A file with a single
// image is captioned with its bare name.
std::string page_caption(std::string_view name, std::size_t index, std::size_t count,
                         dorvex_core::i18n::Lang lang) {
    if (count <= 1) return std::string(name);
    const std::string page = std::to_string(index + 1), pages = std::to_string(count);
    return dorvex_core::i18n::t(lang, "pdf.image.caption_page",
                                {{"name", name}, {"page", page}, {"pages", pages}});
}

// Appends to state, so it can run on a state that already has content. The warnings of all files
// come first, in file order; then either the sheets take the whole set at once or each image gets
// its page.
void emit_images(ImageDocState& state, const std::vector<ImageFileInput>& files) {
    for (const ImageFileInput& file : files)
        for (const ImageNote note : file.probe.notes) append_warning(state, note, file.name);
    if (state.options.image_layout.kind == dorvex_core::options::ImageLayout::ContactSheet) {
        write_sheets(state, files);
        return;
    }
    for (const ImageFileInput& file : files)
        for (std::size_t k = 0; k < file.probe.images.size(); ++k) write_image_page(state, file, k);
}

// Empties state into the result, so state must not be used for emitting afterwards.
EmittedBody finish_images(ImageDocState&& state, std::string default_title) {
    EmittedBody out;
    // Left unset unless reduction was asked for, which tells "not reduced" apart from "reduced by
    // 0 bytes".
    if (state.options.reduce_images) out.images = ImagesReduced{state.bytes_before, state.bytes_after};
    out.body = std::move(state.body);
    out.inputs = std::move(state.input_files);
    out.plain = std::move(state.plain_text);
    out.title = std::move(default_title);
    out.warnings = std::move(state.warnings);
    out.lang = state.lang;
    out.kind = dorvex_core::SourceKind::Image;
    return out;
}

// Builds a whole document: files[i] belongs to outline[i], and entries without a partner at the
// end of the longer list are ignored.
EmittedBody emit_image_document(const std::vector<ImageDocumentFile>& files,
                                const std::vector<OutlineEntry>& outline,
                                const dorvex_core::options::ConvertOptions& options,
                                std::string default_title, dorvex_core::i18n::Lang lang,
                                ImageReducer& reducer) {
    const std::size_t count = std::min(files.size(), outline.size());
    std::vector<ImageFileInput> inputs;
    inputs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A file that has no probe is left out, but its index is still used up, so the files after
        // it keep their own outline entries.
        if (!files[i].probe) continue;
        inputs.push_back(ImageFileInput{files[i].name, *files[i].probe,
                                        FileMark{files[i].name, outline[i].opens, outline[i].level}});
    }
    ImageDocState state(options, reducer, lang, 0);
    emit_images(state, inputs);
    return finish_images(std::move(state), std::move(default_title));
}

// The PDF is attached once as an input, and each of its pages becomes a call that refers to it by
// page number. A PDF without pages yields an empty body, though the input is still there.
EmittedBody emit_pdf_pages(std::string_view name, const AddedPdf& pdf, std::string default_title,
                           const dorvex_core::options::ConvertOptions& options, const EmitContext& context,
                           const std::optional<FileMark>& mark) {
    EmittedBody out;
    // The name comes from context.image_base alone, so the caller must give each added PDF a
    // number that no other input uses.
    const std::string path = "/inputs/" + std::to_string(context.image_base) + ".pdf";
    out.inputs.push_back(InputFile{path, "pdf", pdf.data});
    const bool fit = options.pdf_page_size == PdfPageSize::FitToChosen;
    const mrl::Fragment path_v = mrl::literal_fragment(path);
    const mrl::Fragment fit_v = mrl::fragment_of(fit ? "true" : "false");
    const std::string pages = std::to_string(pdf.page_sizes.size());
    for (std::size_t k = 0; k < pdf.page_sizes.size(); ++k) {
        const auto [w, h] = pdf.page_sizes[k];
        // Without fitting, the sheet takes the size of the PDF page itself; placed then stays 0 x
        // 0 and is not passed on.
        Box page{w, h}, placed;
        if (fit) {
            // In Auto the orientation follows each PDF page by itself, so one file can give both
            // portrait and landscape sheets.
            const bool landscape = options.orientation == Orientation::Landscape ||
                                   (options.orientation == Orientation::Auto && w > h);
            page = page_box(options, landscape);
            placed = contain(w, h, content_box(options, page));
        }
        const std::string number = std::to_string(k + 1);
        const mrl::Fragment page_v = mrl::fragment_of(number);
        const mrl::Fragment page_w = mrl::fragment_of(length(page.w));
        const mrl::Fragment page_h = mrl::fragment_of(length(page.h));
        const mrl::Fragment place_w = mrl::fragment_of(length(placed.w));
        const mrl::Fragment place_h = mrl::fragment_of(length(placed.h));
        const mrl::Fragment alt = mrl::literal_fragment(dorvex_core::i18n::t(
            context.lang, "pdf.embedded_page", {{"name", name}, {"page", number}, {"pages", pages}}));
        mrl::Fragment mark_v;
        std::vector<mrl::Arg> args = {
            {"", &path_v}, {"page", &page_v}, {"page-w", &page_w}, {"page-h", &page_h}, {"fit", &fit_v}};
        // The placed size only has a meaning together with "fit" set to true.
        if (fit) {
            args.push_back({"place-w", &place_w});
            args.push_back({"place-h", &place_h});
        }
        args.push_back({"alt", &alt});
        // As with images, the mark goes on the file's first page only.
        if (k == 0 && mark) {
            mark_v = file_mark_value(*mark);
            args.push_back({"mark", &mark_v});
        }
        mrl::write_call(out.body, "dvx-pdf-page", args);
    }
    out.title = std::move(default_title);
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Pdf;
    return out;
}

}  // namespace dorvex_emit::image
