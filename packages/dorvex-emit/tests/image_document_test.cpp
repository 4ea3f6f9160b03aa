// Image documents, added PDF pages, image registration and reduced copies.
// The golden cases write tests/fixtures/images/<Suite>.<case>.mrl (the
// assembled document, then its inputs, plain text and warnings as
// comments); DORVEX_UPDATE_FIXTURES=1 writes them instead.
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <zlib.h>

#include "dorvex_emit/image/document.hpp"
#include "golden_support.hpp"
#include "image/reduce_internal.hpp"
#include "image_fixtures.hpp"
#include "morla_library/visualize/raster.hpp"

using namespace dorvex_emit;
using namespace dorvex_emit::image;
namespace fx = image_fixtures;
namespace fs = std::filesystem;
namespace vi = morla_library::visualize::image;
using dorvex_core::options::ConvertOptions;
using dorvex_core::options::ImageCaption;
using dorvex_core::options::ImageLayout;
using dorvex_core::options::ImagePlacement;
using dorvex_core::options::PdfPageSize;
using dorvex_core::page::Orientation;

namespace {

const fs::path kDir = golden::kFixtures / "images";

Bytes bytes_of(const fx::Buf& b) { return Bytes(std::vector<std::uint8_t>(b)); }
// Zero bytes of a given length, for tests where only the size of a file or the identity of its
// buffer counts and no pixel is decoded.
Bytes filler(std::size_t n) { return Bytes(std::vector<std::uint8_t>(n, 0)); }

// Builds an image without a real file. Each call takes a new id, since the reducer's answers are
// looked up by id and two images must not share one. Without a dpi the image has none, and the
// default size of 1000 bytes shows up again in the sums below.
ProbedImage probed(double w, double h, ImageFileFormat format, std::optional<double> dpi = {},
                   std::size_t size = 1000) {
    static std::uint64_t next_id = 1;
    return ProbedImage{dpi, filler(size), next_id++, w, h, format};
}

ImageProbe probe_of(std::vector<ProbedImage> images, std::vector<ImageNote> notes = {}) {
    ImageProbe p;
    // The format is read before the list is moved away on the next line. The list must hold at
    // least one image, as front() on an empty vector is undefined.
    p.format = images.front().format;
    p.images = std::move(images);
    p.notes = std::move(notes);
    return p;
}

// Remembers what it was asked and answers from a table (none by default).
class RecordingReducer final : public ImageReducer {
public:
    std::vector<ReduceRequest> asked;
    std::map<std::uint64_t, ReducedCopy> answers;
    // The function that would make the copy is ignored, so these tests decode nothing. An id
    // without an entry in the table gives no copy, which is how a test plays a failed reduction.
    std::optional<ReducedCopy> reduce(const ReduceRequest& r,
                                      const std::function<std::optional<ReducedCopy>()>&) override {
        asked.push_back(r);
        const auto it = answers.find(r.id);
        if (it == answers.end()) return std::nullopt;
        return it->second;
    }
};

// The assembled document, its inputs, plain text and warnings.
std::string golden_text(EmittedBody body, const ConvertOptions& options) {
    // Everything taken from the body is gathered here first, because assemble_document below
    // consumes it.
    std::string tail;
    for (const InputFile& f : body.inputs)
        tail += "// input " + f.path + " " + std::string(f.extension) + " " + std::to_string(f.bytes.size()) +
                " bytes\n";
    if (body.images)
        tail += "// images " + std::to_string(body.images->before) + " -> " +
                std::to_string(body.images->after) + "\n";
    std::istringstream plain(body.plain);
    for (std::string line; std::getline(plain, line);) tail += "// plain " + line + "\n";
    tail += golden::warning_lines(body.warnings);
    const Document doc = assemble_document(std::move(body), options, std::nullopt);
    std::string text = doc.text;
    // The tail has to start on a line of its own, or its first comment mark would follow the last
    // line of the document.
    if (!text.ends_with('\n')) text += '\n';
    return text + tail;
}

// The recorded lines after the document are comments, so the whole text can be parsed as one
// source. While fixtures are being written that parse is skipped.
void check_golden(const std::string& name, const std::string& text) {
    golden::compare_or_update(kDir / (name + ".mrl"), text, name);
    if (!golden::updating()) golden::expect_parses(text, name);
}

// Takes one file through the three steps a document needs: create the state, emit the images,
// finish. The default mark has an empty name, which here means the file's own name; passing no
// mark at all leaves it out.
EmittedBody one_file(const ImageProbe& probe, std::string_view name, const ConvertOptions& options,
                     ImageReducer& reducer, std::uint64_t base = 0,
                     std::optional<FileMark> mark = FileMark{"", {}, 0}) {
    if (mark && mark->name.empty()) mark->name = std::string(name);
    ImageDocState state(options, reducer, dorvex_core::i18n::Lang::En, base);
    emit_images(state, {ImageFileInput{name, probe, mark}});
    // Finishing consumes the state, so nothing can be registered through it afterwards.
    return finish_images(std::move(state), "title");
}

std::string body_text(const EmittedBody& b) { return b.body.text; }

}  // namespace

// ---- image documents -------------------------------------------------------------------

TEST(ImageDocument, PhotoOnLetterIsTheWorkedExample) {
    ConvertOptions options;
    RecordingReducer reducer;
    // 3000 x 2000 pixels at 300 dpi are 3000 * 72 / 300 = 720 by 480 pt, the natural size expected
    // below. The image is wider than tall, so the Letter page is turned to 792 x 612 pt.
    const ImageProbe photo = probe_of({probed(3000, 2000, ImageFileFormat::Jpeg, 300)});
    EmittedBody out = one_file(photo, "photo.jpg", options, reducer);
    EXPECT_EQ(body_text(out),
              "#dvx-image-page(\"/inputs/0.jpg\", page-w: 792pt, page-h: 612pt, placement: \"fit\", natural: "
              "(720pt, 480pt, ), alt: \"photo.jpg\", name: \"photo.jpg\", mark: \"photo.jpg\")");
    EXPECT_EQ(out.kind, dorvex_core::SourceKind::Image);
    // Reduction is off by default, so there are no totals and the reducer is not asked.
    EXPECT_FALSE(out.images);
    EXPECT_TRUE(reducer.asked.empty());
    check_golden("ImageDocument.photo", golden_text(std::move(out), options));
}

TEST(ImageDocument, PagesFollowTheImageAndTheOptions) {
    struct Case {
        const char* golden;
        std::vector<ProbedImage> images;
        Orientation orientation = Orientation::Auto;
        ImagePlacement placement = ImagePlacement::Fit;
        ImageCaption caption = ImageCaption::None;
        std::vector<ImageNote> notes;
    };
    // Each case becomes one golden file, named by its first field, and sets only what differs from
    // the defaults.
    const std::vector<Case> cases = {
        // 600 x 600 without a dpi is 450 x 450 pt, at 150 dpi 288 x 288; a
        // square is portrait.
        {"original-96",
         {probed(600, 600, ImageFileFormat::Png)},
         Orientation::Auto,
         ImagePlacement::Original},
        {"original-150",
         {probed(600, 600, ImageFileFormat::Png, 150)},
         Orientation::Auto,
         ImagePlacement::Original},
        // Too large for the box: the contained size is the target.
        {"original-large",
         {probed(4000, 3000, ImageFileFormat::Png, 72)},
         Orientation::Auto,
         ImagePlacement::Original},
        {"fill-portrait",
         {probed(3000, 2000, ImageFileFormat::Jpeg)},
         Orientation::Portrait,
         ImagePlacement::Fill},
        {"landscape-square", {probed(500, 500, ImageFileFormat::Png)}, Orientation::Landscape},
        {"svg",
         {probed(200, 100, ImageFileFormat::Svg)},
         Orientation::Auto,
         ImagePlacement::Fit,
         ImageCaption::FileName,
         {ImageNote::SvgExternalRefs}},
        // Three TIFF pages: numbered captions, one mark, one warning.
        {"tiff-pages",
         {probed(1000, 800, ImageFileFormat::Tiff, 300), probed(1000, 800, ImageFileFormat::Tiff, 300),
          probed(800, 1000, ImageFileFormat::Tiff, 300)},
         Orientation::Auto,
         ImagePlacement::Fit,
         ImageCaption::FileName,
         {ImageNote::Converted}},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.orientation = c.orientation;
        options.image_placement = c.placement;
        options.image_caption = c.caption;
        RecordingReducer reducer;
        const ImageProbe probe = probe_of(c.images, c.notes);
        // The quotes and the backslash check that a file name is escaped where it is written into
        // the document as a string. The TIFF has a plain name, so that its numbered captions are
        // easy to read.
        const std::string name = std::string(c.golden) == "tiff-pages" ? "scan.tif" : "pic \"1\"\\.png";
        check_golden(std::string("ImageDocument.") + c.golden,
                     golden_text(one_file(probe, name, options, reducer), options));
    }
}

TEST(ImageDocument, SevenImagesMakeTwoSheets) {
    ConvertOptions options;
    // Two columns by three rows are six cells, so the seventh image opens a second sheet.
    options.image_layout = ImageLayout::contact_sheet(2, 3);
    std::vector<ImageProbe> probes;
    std::vector<std::string> names;
    for (int i = 1; i <= 7; ++i) {
        probes.push_back(probe_of({probed(400 + 100 * i, 600, ImageFileFormat::Png)}));
        // Only the last name carries quotes and a backslash.
        names.push_back(i == 7 ? "say \"hi\" \\ 7.png" : std::to_string(i) + ".png");
    }
    std::vector<ImageDocumentFile> files;
    std::vector<OutlineEntry> outline;
    for (int i = 0; i < 7; ++i) {
        // The list keeps pointers to the probes, so the vector of probes has to be complete by
        // now: growing it would move them.
        files.push_back({names[i], &probes[i]});
        // There is one outline entry for each file, in the same order; only the seventh has a
        // heading.
        outline.push_back(
            {i == 6 ? std::vector<std::string>{"Trip"} : std::vector<std::string>{}, i == 6 ? 1u : 0u});
    }
    RecordingReducer reducer;
    EmittedBody out =
        emit_image_document(files, outline, options, "Pictures", dorvex_core::i18n::Lang::En, reducer);
    // A reference into the result, valid only until the result is moved into golden_text at the
    // end.
    const std::string& text = out.body.text;
    std::size_t calls = 0;
    for (std::size_t at = text.find("#dvx-contact-sheet("); at != std::string::npos;
         at = text.find("#dvx-contact-sheet(", at + 1))
        ++calls;
    EXPECT_EQ(calls, 2u);
    // Each image is registered once and the numbers start at 0, so the seventh is input 6.
    EXPECT_EQ(out.inputs.size(), 7u);
    EXPECT_EQ(out.inputs.back().path, "/inputs/6.png");
    // The plain text has the name as it is, without the escapes used in the document.
    EXPECT_NE(out.plain.find("say \"hi\" \\ 7.png\n"), std::string::npos);
    check_golden("ImageDocument.sheet-2x3", golden_text(std::move(out), options));
}

TEST(ImageDocument, SheetCellBoxes) {
    struct Case {
        std::uint8_t cols, rows;
        double w, h;
    };
    // The numbers agree with a 468 x 648 pt area, gaps of 12 pt and 15.6875 pt taken off each
    // cell's height. Two columns: (468 - 12) / 2 = 228; three: (468 - 24) / 3 = 148. Two rows:
    // (648 - 12) / 2 - 15.6875 = 302.3125; three: (648 - 24) / 3 - 15.6875 = 192.3125.
    for (const Case c : {Case{2, 2, 228, 302.3125}, Case{2, 3, 228, 192.3125}, Case{3, 4, 148, 137.3125}}) {
        ConvertOptions options;
        options.image_layout = ImageLayout::contact_sheet(c.cols, c.rows);
        const auto [w, h] = sheet_cell_box(options);
        EXPECT_DOUBLE_EQ(w, c.w) << int(c.cols) << "x" << int(c.rows);
        EXPECT_DOUBLE_EQ(h, c.h) << int(c.cols) << "x" << int(c.rows);
    }
}

TEST(ImageDocument, CaptionsAndAlternativeTexts) {
    using dorvex_core::i18n::Lang;
    // The page index counts from 0 and the caption from 1, so index 1 of 3 reads 2/3. A single
    // page gets no number, and large numbers have no separators.
    EXPECT_EQ(page_caption("scan.tif", 1, 3, Lang::En), "scan.tif (2/3)");
    EXPECT_EQ(page_caption("a.png", 0, 1, Lang::En), "a.png");
    EXPECT_EQ(page_caption("big.tif", 1233, 20000, Lang::En), "big.tif (1234/20000)");
    // Captions off: the plain name is the alternative text even for pages.
    ConvertOptions options;
    RecordingReducer reducer;
    const ImageProbe pages =
        probe_of({probed(10, 10, ImageFileFormat::Tiff), probed(10, 10, ImageFileFormat::Tiff)});
    const EmittedBody out = one_file(pages, "p.tif", options, reducer);
    // Two pages would be numbered in captions; with captions off the number must not turn up in
    // the alternative text either.
    EXPECT_EQ(out.body.text.find("(1/2)"), std::string::npos);
    EXPECT_EQ(out.plain, "");
    // No image at all: an empty body.
    ImageDocState empty(options, reducer, Lang::En, 0);
    // With no files nothing is emitted, and finishing still has to return a valid, empty body.
    emit_images(empty, {});
    EXPECT_EQ(finish_images(std::move(empty), "t").body.text, "");
}

// ---- added PDF pages -------------------------------------------------------------------

TEST(AddedPdfPages, FitToChosenAndOriginal) {
    // A4, 210 x 297 mm, in points: 210 / 25.4 * 72 and 297 / 25.4 * 72.
    const double a4w = 595.2755905511812, a4h = 841.8897637795277;
    AddedPdf report{{{a4w, a4h}, {a4w, a4h}, {a4w, a4h}}, filler(5000)};
    EmitContext context;
    // Two inputs are taken already, so the PDF becomes input 2.
    context.image_base = 2;
    ConvertOptions fit;
    fit.pdf_page_size = PdfPageSize::FitToChosen;
    EmittedBody out =
        emit_pdf_pages("report.pdf", report, "report", fit, context, FileMark{"report.pdf", {}, 0});
    // The page has a 468 x 648 pt area inside 612 x 792. For A4 the height is the tighter side:
    // 648 / 841.89 = 0.7697, and 595.276 * 0.7697 gives the width of 458.182 pt.
    const std::string first =
        "#dvx-pdf-page(\"/inputs/2.pdf\", page: 1, page-w: 612pt, page-h: 792pt, fit: true, place-w: "
        "458.182pt, "
        "place-h: 648pt, alt: \"report.pdf, page 1 of 3\", mark: \"report.pdf\")";
    EXPECT_EQ(out.body.text.substr(0, first.size()), first);
    // Three pages refer to one registered file by page number, and its bytes are shared with the
    // caller's and not copied.
    ASSERT_EQ(out.inputs.size(), 1u);
    EXPECT_EQ(out.inputs[0].path, "/inputs/2.pdf");
    EXPECT_TRUE(out.inputs[0].bytes.ptr_eq(report.data));
    EXPECT_EQ(out.kind, dorvex_core::SourceKind::Pdf);
    EXPECT_TRUE(out.warnings.empty());
    check_golden("AddedPdfPages.fit", golden_text(std::move(out), fit));

    ConvertOptions original;
    out = emit_pdf_pages("report.pdf", report, "report", original, context, FileMark{"report.pdf", {}, 0});
    // The page keeps its own size, written with at most three decimals and no trailing zeros. The
    // alt follows "fit: false" directly, as a page that is not scaled needs no placed size.
    EXPECT_NE(out.body.text.find("page-w: 595.276pt, page-h: 841.89pt, fit: false, alt:"), std::string::npos);
    EXPECT_EQ(out.body.text.find("place-w"), std::string::npos);
    check_golden("AddedPdfPages.original", golden_text(std::move(out), original));

    // Landscape, square and small pages; Portrait forces a portrait page.
    AddedPdf mixed{{{842, 595}, {300, 300}, {100, 50}}, filler(10)};
    check_golden("AddedPdfPages.mixed",
                 golden_text(emit_pdf_pages("m.pdf", mixed, "m", fit, context, {}), fit));
    // The first page, 842 x 595, now lies on an upright page, where the width is the tighter side:
    // 468 / 842 * 595 = 330.713 pt.
    ConvertOptions portrait = fit;
    portrait.orientation = Orientation::Portrait;
    out = emit_pdf_pages("m.pdf", mixed, "m", portrait, context, {});
    EXPECT_NE(
        out.body.text.find("page-w: 612pt, page-h: 792pt, fit: true, place-w: 468pt, place-h: 330.713pt"),
        std::string::npos)
        << out.body.text;
    // No pages: nothing written, the file still registered.
    out = emit_pdf_pages("e.pdf", AddedPdf{{}, filler(1)}, "e", fit, context, {});
    EXPECT_EQ(out.body.text, "");
    // An empty page list still registers the file, so the count of inputs does not depend on the
    // pages.
    EXPECT_EQ(out.inputs.size(), 1u);
}

// ---- registration ----------------------------------------------------------------------

TEST(ImageRegistration, NumbersSumsAndRequests) {
    // The size the image is shown at is in points, the size asked for in pixels; no value in the
    // last field means that no copy should be requested.
    struct Case {
        const char* what;
        ProbedImage image;
        double tw, th;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> asked;
    };
    // A copy is asked for at 200 pixels per inch. 648 x 432 pt are 9 x 6 inches, hence 1800 x
    // 1200, while 144 pixels per inch are left alone. The side of 100 pt gives 100 / 72 * 200 =
    // 277.8, rounded to 278. A side is at least one pixel, so 0 becomes 1, and a single row of
    // pixels is not enlarged. Drawings and images shown without area are not reduced.
    const std::vector<Case> cases = {
        {"333 ppi photo", probed(3000, 2000, ImageFileFormat::Jpeg, 300), 648, 432, {{1800, 1200}}},
        {"144 ppi", probed(1000, 800, ImageFileFormat::Png), 500, 400, std::nullopt},
        {"svg", probed(3000, 2000, ImageFileFormat::Svg), 10, 10, std::nullopt},
        {"no area", probed(3000, 2000, ImageFileFormat::Png), 0, 10, std::nullopt},
        {"zero side", probed(0, 2000, ImageFileFormat::Png), 100, 100, {{1, 278}}},
        {"one pixel", probed(5000, 1, ImageFileFormat::Png), 72, 72, {{200, 1}}},
    };
    for (const Case& c : cases) {
        const auto r = reduction_for(c.image, c.tw, c.th);
        // Asserted, not just expected, because the expected size is read below whenever a request
        // exists.
        ASSERT_EQ(r.has_value(), c.asked.has_value()) << c.what;
        if (r) {
            EXPECT_EQ(r->id, c.image.id) << c.what;
            EXPECT_EQ(std::make_pair(r->width, r->height), *c.asked) << c.what;
        }
    }

    // Numbers continue from the base across files; the sums count every
    // image, a copy by its own size; a failed copy keeps the image.
    ConvertOptions options;
    options.reduce_images = true;
    RecordingReducer reducer;
    const ProbedImage photo = probed(3000, 2000, ImageFileFormat::Jpeg, 300, 50'000);
    const ProbedImage failing = probed(3000, 2000, ImageFileFormat::Png, 300, 40'000);
    const ProbedImage drawing = probed(3000, 2000, ImageFileFormat::Svg, {}, 7'000);
    const ProbedImage small = probed(100, 100, ImageFileFormat::Gif, {}, 300);
    // Only the photo gets a copy. The next entry is a trap: the small image is far below the
    // limit, and its one byte would spoil the sum if it were asked for.
    reducer.answers[photo.id] = ReducedCopy{filler(9'000), ImageFileFormat::Jpeg};
    reducer.answers[small.id] = ReducedCopy{filler(1), ImageFileFormat::Png};  // never asked
    // The base of 5 stands for five inputs registered earlier, so the first path is number 5.
    ImageDocState state(options, reducer, dorvex_core::i18n::Lang::En, 5);
    EXPECT_EQ(register_image(state, photo, 648, 432), "/inputs/5.jpg");
    EXPECT_EQ(register_image(state, failing, 648, 432), "/inputs/6.png");
    EXPECT_EQ(register_image(state, drawing, 10, 10), "/inputs/7.svg");
    // 100 pixels over 500 pt are about 14 per inch, so the GIF is taken as it is.
    EXPECT_EQ(register_image(state, small, 500, 500), "/inputs/8.gif");
    // 10 pixels over 2 pt are 360 per inch, so a copy is asked for and refused. The path still
    // ends in png: a BMP is registered under that extension.
    EXPECT_EQ(register_image(state, probed(10, 10, ImageFileFormat::Bmp), 2, 2), "/inputs/9.png");
    EXPECT_EQ(reducer.asked.size(), 3u);  // the photo, the PNG and the BMP
    // The sum before counts the images as they came: 98'300 bytes.
    EXPECT_EQ(state.bytes_before, 50'000u + 40'000 + 7'000 + 300 + 1000);
    // Only the photo changes, from 50'000 to 9'000 bytes, so the sum after is 41'000 lower.
    EXPECT_EQ(state.bytes_after, 9'000u + 40'000 + 7'000 + 300 + 1000);
    // Registered second, so at index 1. The failed reduction must leave the original buffer in
    // place, not a copy of it.
    EXPECT_TRUE(state.input_files[1].bytes.ptr_eq(failing.data));
    // This comes last because finishing takes the state away.
    EXPECT_EQ(finish_images(std::move(state), "t").images, (ImagesReduced{98'300, 57'300}));

    // Off: nothing asked, no totals.
    ConvertOptions off;
    RecordingReducer idle;
    const EmittedBody plain = one_file(probe_of({photo}), "p.jpg", off, idle);
    EXPECT_TRUE(idle.asked.empty());
    EXPECT_FALSE(plain.images);
    // On with nothing to reduce: equal totals.
    RecordingReducer none;
    const EmittedBody same =
        one_file(probe_of({probed(1000, 800, ImageFileFormat::Png, {}, 123)}), "s.png", options, none);
    // Equal totals say that reduction was on and saved nothing, which differs from no totals at
    // all when it is off.
    EXPECT_EQ(same.images, (ImagesReduced{123, 123}));
}

// The cache is keyed by the request: a caption turned on asks for the same
// copies, so that nothing is decoded again.
TEST(ImageRegistration, ACaptionChangeAsksForTheSameCopies) {
    const ImageProbe photo = probe_of({probed(3000, 2000, ImageFileFormat::Jpeg, 300)});
    ConvertOptions options;
    options.reduce_images = true;
    RecordingReducer first, second;
    // The returned body is of no interest; only the requests the reducer recorded are compared.
    one_file(photo, "photo.jpg", options, first);
    options.image_caption = ImageCaption::FileName;
    one_file(photo, "photo.jpg", options, second);
    ASSERT_EQ(first.asked.size(), 1u);
    ASSERT_EQ(second.asked.size(), 1u);
    // Both runs use the same probe and so the same id. The caption takes room on the page, yet the
    // requested size must not follow it, or the lookup would miss.
    EXPECT_EQ(first.asked[0].id, second.asked[0].id);
    EXPECT_EQ(first.asked[0].width, second.asked[0].width);
    EXPECT_EQ(first.asked[0].height, second.asked[0].height);
}

TEST(ImageRegistration, AnSvgKeepsItsPageWithoutTheFilesItLinks) {
    // One image refers to another file and one carries its data inline; only the first has to go.
    const std::string linked =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="5" height="5"/>)"
        R"(<image href="other.png" width="10" height="10"/><image href="data:image/png;base64,AA=="/></svg>)";
    const std::string plain = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"/>)";
    ConvertOptions options;
    RecordingReducer reducer;
    ImageDocState state(options, reducer, dorvex_core::i18n::Lang::En, 0);
    ProbedImage a = probed(20, 10, ImageFileFormat::Svg);
    // Replaces the zero bytes from probed() with real markup, because registration reads the
    // content of an SVG.
    a.data = Bytes(std::vector<std::uint8_t>(linked.begin(), linked.end()));
    ProbedImage b = probed(20, 10, ImageFileFormat::Svg);
    b.data = Bytes(std::vector<std::uint8_t>(plain.begin(), plain.end()));
    register_image(state, a, 100, 100);
    register_image(state, b, 100, 100);
    // The external link is gone from the registered bytes, and the inline image is kept with its
    // data.
    const auto& got = state.input_files[0].bytes.as_slice();
    const std::string text(got.begin(), got.end());
    EXPECT_EQ(text.find("other.png"), std::string::npos) << text;
    EXPECT_NE(text.find("<image href=\"data:image/png;base64,"), std::string::npos) << text;
    EXPECT_NE(text.find("base64,AA=="), std::string::npos) << text;
    // With nothing to remove, the drawing is registered with the very buffer it came in.
    EXPECT_TRUE(state.input_files[1].bytes.ptr_eq(b.data));
}

// ---- reduced copies --------------------------------------------------------------------

namespace {

// A profile that lcms writes: the sRGB one.
fx::Buf srgb_profile() {
    // The profile is saved in two passes: with a null target lcms only reports the size needed,
    // then the second call fills a buffer of that size.
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    fx::Buf out(n);
    cmsSaveProfileToMem(p, out.data(), &n);
    cmsCloseProfile(p);
    return out;
}

// The JPEG with the profile in an APP2 segment after SOI.
fx::Buf with_icc(fx::Buf jpeg, const fx::Buf& icc) {
    // FF E2 is the APP2 marker, the segment where JPEG files carry colour profiles.
    fx::Buf seg = {0xFF, 0xE2};
    // The length counts its own two bytes, the 12 of the tag, the two chunk numbers and the
    // profile, but not the marker. It has 16 bits, so one segment holds a profile of at most
    // 65'519 bytes.
    const std::size_t len = 2 + 12 + 2 + icc.size();
    // JPEG stores lengths with the high byte first.
    seg.push_back(static_cast<std::uint8_t>(len >> 8));
    seg.push_back(static_cast<std::uint8_t>(len));
    const char tag[] = "ICC_PROFILE";
    // Twelve bytes: the eleven letters and the closing zero, which belongs to the tag.
    seg.insert(seg.end(), tag, tag + 12);
    // Chunk 1 of 1, as the profile is not split over several segments.
    seg.push_back(1);
    seg.push_back(1);
    seg.insert(seg.end(), icc.begin(), icc.end());
    // Offset 2 is right behind the two bytes of the SOI marker, which must stay first in the file.
    jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
    return jpeg;
}

// Left half red, right half blue, with noise so that the file is large.
fx::Buf halves(std::uint32_t w, std::uint32_t h, std::uint32_t channels, std::uint8_t alpha = 255) {
    // Needs three or four channels, as the first three are written for each pixel; the alpha is
    // used only with four.
    fx::Buf px(std::size_t{w} * h * channels);
    // A fixed seed gives the same pixels, and so the same file sizes, in each run.
    std::uint32_t seed = 7;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The unsigned product wraps by definition. Four bits of it give a noise of 0 to 15,
            // so the strong channel lies between 225 and 240 and the others at 15 or less.
            seed = seed * 1103515245 + 12345;
            const std::uint8_t noise = (seed >> 16) & 15;
            std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * channels;
            const bool red = x < w / 2;
            p[0] = red ? 240 - noise : noise;
            p[1] = noise;
            p[2] = red ? noise : 240 - noise;
            if (channels == 4) p[3] = alpha;
        }
    return px;
}

struct Jpeg {
    std::uint32_t w = 0, h = 0;
    int components = 0;
    std::vector<std::pair<int, int>> sampling;
    bool jfif = false;
    std::size_t icc = 0;
};

// Reads only the header, which is enough for size, components, sampling and markers; no pixels are
// decoded. It is meant for files known to be valid, as the standard libjpeg error handler ends the
// process on a fatal error.
Jpeg read_jpeg(const Bytes& b) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, b.as_slice().data(), b.size());
    // Has to come before the header is read: libjpeg skips APP2 segments it was not told to keep,
    // and the profile would then seem absent.
    jpeg_save_markers(&c, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&c, TRUE);
    // Copied out now, because the fields of the decoder are gone once it is destroyed.
    Jpeg out{c.image_width, c.image_height, c.num_components, {}, c.saw_JFIF_marker != 0, 0};
    for (int i = 0; i < c.num_components; ++i)
        out.sampling.emplace_back(c.comp_info[i].h_samp_factor, c.comp_info[i].v_samp_factor);
    JOCTET* icc = nullptr;
    unsigned int n = 0;
    if (jpeg_read_icc_profile(&c, &icc, &n)) out.icc = n;
    // libjpeg allocates the joined profile and leaves it to the caller to free. Without a profile
    // the pointer is still null, which free accepts.
    std::free(icc);
    jpeg_destroy_decompress(&c);
    return out;
}

// Wraps a real encoded file. The width and height are those it is shown with, which for a turned
// photo are the stored ones swapped. The ids start at a million, apart from the ones probed()
// gives out.
ProbedImage file_image(const fx::Buf& file, ImageFileFormat format, double w, double h) {
    static std::uint64_t id = 1'000'000;
    return ProbedImage{std::nullopt, bytes_of(file), id++, w, h, format};
}

// Reads one pixel as RGBA, with an alpha of 255 where the layout has none. It needs a layout of at
// least three channels.
std::array<int, 4> pixel_at(const vi::DecodedPixels& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t ch = vi::pixel_layout_channels(p.layout);
    const std::uint8_t* s = p.samples.data() + (std::size_t{y} * p.width + x) * ch;
    return {s[0], s[1], s[2], ch == 4 ? s[3] : 255};
}

// Decodes by the format the copy claims to have, so a copy labelled wrongly fails here.
vi::FilePixels decode(const ReducedCopy& c) {
    auto r = vi::decode_file_pixels(c.bytes.as_slice(), c.format == ImageFileFormat::Jpeg
                                                            ? vi::ExchangeFormat::Jpg
                                                            : vi::ExchangeFormat::Png);
    EXPECT_TRUE(r.is_ok());
    return std::move(r).value();
}

}  // namespace

TEST(ReducedCopy, OpaqueBecomesJpegTranslucentStaysPng) {
    const fx::Buf icc = srgb_profile();
    // The w and h are the size the copy is asked for; a case without a format expects no copy at
    // all.
    struct Case {
        const char* what;
        ProbedImage image;
        std::uint32_t w, h;
        std::optional<ImageFileFormat> format;
    };
    fx::ExifFields six;
    six.orientation = 6;
    fx::JpegOptions turned;
    turned.exif = fx::exif_tiff(six);
    // The alpha values decide, not the number of channels: RGBA with 255 throughout becomes a
    // JPEG, and with 128 it stays a PNG. Formats that are not reduced, and data that cannot be
    // decoded, must give no copy and no error.
    const std::vector<Case> cases = {
        {"opaque png",
         file_image(fx::png_file(600, 400, halves(600, 400, 3)), ImageFileFormat::Png, 600, 400), 180, 120,
         ImageFileFormat::Jpeg},
        {"opaque rgba png",
         file_image(fx::png_file(600, 400, halves(600, 400, 4), PNG_COLOR_TYPE_RGBA), ImageFileFormat::Png,
                    600, 400),
         180, 120, ImageFileFormat::Jpeg},
        {"translucent png",
         file_image(fx::png_file(600, 400, halves(600, 400, 4, 128), PNG_COLOR_TYPE_RGBA),
                    ImageFileFormat::Png, 600, 400),
         180, 120, ImageFileFormat::Png},
        // Stored 600 x 400 and turned: shown 400 x 600, the copy upright.
        {"exif 6 jpeg",
         file_image(fx::jpeg_file(600, 400, halves(600, 400, 3), turned), ImageFileFormat::Jpeg, 400, 600),
         120, 180, ImageFileFormat::Jpeg},
        {"icc jpeg",
         file_image(with_icc(fx::jpeg_file(600, 400, halves(600, 400, 3)), icc), ImageFileFormat::Jpeg, 600,
                    400),
         180, 120, ImageFileFormat::Jpeg},
        // One colour compresses to less than any JPEG: the copy is dropped.
        {"not smaller",
         file_image(fx::png_file(600, 400, fx::Buf(600 * 400 * 3, 9)), ImageFileFormat::Png, 600, 400), 590,
         390, std::nullopt},
        {"svg", file_image(fx::Buf{'<', 's', 'v', 'g', '>'}, ImageFileFormat::Svg, 600, 400), 180, 120,
         std::nullopt},
        {"bmp", file_image(fx::Buf(5000, 1), ImageFileFormat::Bmp, 600, 400), 180, 120, std::nullopt},
        {"broken png", file_image(fx::Buf(5000, 1), ImageFileFormat::Png, 600, 400), 180, 120, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ReducedCopy> copy = make_reduced_copy(c.image, c.w, c.h);
        ASSERT_EQ(copy.has_value(), c.format.has_value()) << c.what;
        if (!copy) continue;
        EXPECT_EQ(copy->format, *c.format) << c.what;
        // A copy is worth keeping only when it is smaller than its source.
        EXPECT_LT(copy->bytes.size(), c.image.data.size()) << c.what;
        const vi::FilePixels back = decode(*copy);
        ASSERT_EQ(back.pixels->width, c.w) << c.what;
        ASSERT_EQ(back.pixels->height, c.h) << c.what;
        if (copy->format == ImageFileFormat::Jpeg) {
            const Jpeg j = read_jpeg(copy->bytes);
            // Three components with equal 1 x 1 factors mean that colour is stored at full
            // resolution, so the edge between red and blue is not smeared.
            EXPECT_EQ(j.components, 3) << c.what;
            EXPECT_EQ(j.sampling, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}})) << c.what;
            EXPECT_TRUE(j.jfif) << c.what;
        }
        // Red stays on the side it is shown on: the left, or for the
        // turned photo (red stored left, turned clockwise) the top.
        const bool turned_case = std::string(c.what) == "exif 6 jpeg";
        // The points lie in the middle of each half, far from the edge where the filter mixes both
        // colours: (45, 60) and (135, 60) in a copy of 180 x 120, and (60, 45) and (60, 135) in
        // the turned one of 120 x 180.
        const auto red =
            pixel_at(*back.pixels, turned_case ? c.w / 2 : c.w / 4, turned_case ? c.h / 4 : c.h / 2);
        const auto blue =
            pixel_at(*back.pixels, turned_case ? c.w / 2 : 3 * c.w / 4, turned_case ? 3 * c.h / 4 : c.h / 2);
        // The source has 225 to 240 in the strong channel and up to 15 in the weak one; the limits
        // of 200 and 40 leave room for the loss in a JPEG.
        EXPECT_GT(red[0], 200) << c.what;
        EXPECT_LT(red[2], 40) << c.what;
        EXPECT_GT(blue[2], 200) << c.what;
        EXPECT_LT(blue[0], 40) << c.what;
        // A constant alpha must survive the resampling, with one step allowed for rounding.
        if (copy->format == ImageFileFormat::Png) EXPECT_NEAR(red[3], 128, 1) << c.what;
    }
}

TEST(ReducedCopy, TheColourProfileGoesWithTheCopy) {
    const fx::Buf icc = srgb_profile();
    const ProbedImage jpeg = file_image(with_icc(fx::jpeg_file(600, 400, halves(600, 400, 3)), icc),
                                        ImageFileFormat::Jpeg, 600, 400);
    // At this size the source is opaque and becomes a JPEG, whose profile must have the full
    // length of the one put in.
    const auto from_jpeg = make_reduced_copy(jpeg, 180, 120);
    ASSERT_TRUE(from_jpeg);
    EXPECT_EQ(read_jpeg(from_jpeg->bytes).icc, icc.size());

    // A translucent PNG with an iCCP chunk keeps it in its PNG copy.
    fx::Buf compressed(compressBound(icc.size()));
    // On input this is the room in the buffer, on output the length written; the buffer is then
    // cut to it.
    uLongf n = compressed.size();
    ASSERT_EQ(compress2(compressed.data(), &n, icc.data(), icc.size(), 9), Z_OK);
    compressed.resize(n);
    // The body of an iCCP chunk starts with a profile name, here "sRGB", a zero that ends it and a
    // zero for the zlib method; the compressed profile follows.
    fx::Buf body = {'s', 'R', 'G', 'B', 0, 0};
    body.insert(body.end(), compressed.begin(), compressed.end());
    // An alpha of 100 keeps the copy a PNG, so the path through the PNG writer is the one tested.
    const ProbedImage png = file_image(fx::png_file(600, 400, halves(600, 400, 4, 100), PNG_COLOR_TYPE_RGBA,
                                                    8, {fx::png_chunk("iCCP", body)}),
                                       ImageFileFormat::Png, 600, 400);
    const auto from_png = make_reduced_copy(png, 180, 120);
    ASSERT_TRUE(from_png);
    ASSERT_EQ(from_png->format, ImageFileFormat::Png);
    const vi::FilePixels back = decode(*from_png);
    // Asserted first, since the size is read through the optional on the next line.
    ASSERT_TRUE(back.icc);
    EXPECT_EQ(back.icc->size(), icc.size());
}

TEST(ReducedCopy, LanczosKeepsFlatColourAndEdges) {
    // A flat colour stays exactly that colour; a hard edge overshoots
    // and is clamped, never wrapped.
    vi::DecodedPixels flat;
    // 97 and 41 are prime, so no target size divides them and the filter weights differ from pixel
    // to pixel. They still have to sum to one, or the 77 would drift.
    flat.width = 97;
    flat.height = 41;
    flat.layout = vi::PixelLayout::Rgb8;
    flat.samples.assign(std::size_t{97} * 41 * 3, 77);
    const auto small = resample_upright(flat, 13, 7);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->samples, std::vector<std::uint8_t>(13 * 7 * 3, 77));
    // Enlarging goes through the same check, as the filter covers far fewer source pixels there.
    const auto large = resample_upright(flat, 300, 200);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->samples, std::vector<std::uint8_t>(300 * 200 * 3, 77));

    vi::DecodedPixels edge;
    edge.width = 40;
    edge.height = 1;
    edge.layout = vi::PixelLayout::Luma8;
    // Twenty black and twenty white pixels in one row, with the hard edge in the middle.
    for (int x = 0; x < 40; ++x) edge.samples.push_back(x < 20 ? 0 : 255);
    const auto e = resample_upright(edge, 15, 1);
    ASSERT_TRUE(e);
    // The ends lie away from the edge and must be pure black and white.
    EXPECT_EQ(e->samples.front(), 0);
    EXPECT_EQ(e->samples.back(), 255);
    // The filter rings beside an edge, so a dip of up to 8 is allowed. A value that wrapped past 0
    // or 255 would fall by far more than that.
    for (std::size_t i = 1; i < e->samples.size(); ++i) EXPECT_GE(e->samples[i] + 8, e->samples[i - 1]) << i;

    // A size past the memory limit is refused before anything is made.
    EXPECT_FALSE(resample_upright(flat, 4'000'000'000u, 1));
    // Each side is moderate, but 400 million pixels of three bytes are 1.2 GB, so the product has
    // to be checked and not only the sides.
    EXPECT_FALSE(resample_upright(flat, 20000, 20000));

    // Transparent pixels lend no colour: premultiplied, a red pixel beside
    // fully transparent green ones stays red.
    vi::DecodedPixels ghost;
    ghost.width = 8;
    ghost.height = 1;
    ghost.layout = vi::PixelLayout::Rgba8;
    for (int x = 0; x < 8; ++x) {
        // Of eight pixels, only the two in the middle are opaque red. Each of the two output
        // pixels covers four inputs, one of them red.
        const bool red = x == 3 || x == 4;
        ghost.samples.insert(ghost.samples.end(), {std::uint8_t(red ? 255 : 0), std::uint8_t(red ? 0 : 255),
                                                   0, std::uint8_t(red ? 255 : 0)});
    }
    const auto g = resample_upright(ghost, 2, 1);
    ASSERT_TRUE(g);
    // The alpha channel must be kept; the indices below step by four.
    ASSERT_EQ(g->channels, 4u);
    for (int i = 0; i < 2; ++i) {
        // A plain average of the colours would be mostly green here. Weighted by alpha, the green
        // ones count for nothing and the red comes back at nearly full strength.
        EXPECT_GT(g->samples[i * 4], 250) << i;
        EXPECT_LT(g->samples[i * 4 + 1], 5) << i;
    }
}
