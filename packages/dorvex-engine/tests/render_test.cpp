// The render of one revision: single documents and merges.
#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::i18n::Lang;

// The state is built by hand instead of through worker::render_worker_start, so no worker is
// started: each test calls render_revision itself and gets the attempt back on its own thread.
Engine engine_without_workers() {
    EngineSeams seams;
    seams.typeset = TypesetSettings{std::nullopt, false, true};
    return Engine(std::make_shared<EngineState>(EngineConfig{}, std::move(seams)));
}

// The text is written to disk and read back, so the source has the kind and origin that
// read_source gives a real file, in the same folder as the images its links name.
source::SharedSource md(const fixtures::TempDir& dir, std::string_view name, std::string_view text) {
    return source::read_source(dir.file(name, text)).value();
}

// A source with a kind and a path but no content. The file need not exist, which suits inputs that
// the render has to refuse.
source::SharedSource bare(source::SourceKind kind, std::string path) {
    source::LoadedSource s;
    s.kind = kind;
    s.origin = source::FileOrigin{std::move(path)};
    return morla_utils::make_arc<source::LoadedSource>(std::move(s));
}

// Revision 3 and the merged document id are fixed here; a test that reads revision 3 back from a
// result knows it came from the request.
convert::RenderRequest merged(std::vector<source::SharedSource> sources,
                              dorvex_core::options::ConvertOptions o = {}) {
    return convert::RenderRequest{std::move(o), convert::MergedSources{std::move(sources), "Both", {}},
                                  ids::DocId::merged(), ids::Rev{3}, Lang::En};
}

TEST(RenderRevision, MergedImagesAreNumberedOn) {
    fixtures::TempDir dir;
    dir.file("a.png", fixtures::kPng);
    // The tail makes the bytes of b.png differ from those of a.png, so the two are different
    // images by content as well as by name. The second document names them in the opposite order.
    dir.file("b.png", std::string(fixtures::kPng) + "different tail");
    const auto one = md(dir, "one.md", "# One\n\n![a](a.png) ![b](b.png)\n");
    const auto two = md(dir, "two.md", "# Two\n\n![b](b.png) ![a](a.png)\n");
    const Engine engine = engine_without_workers();
    const RenderAttempt r = render_revision(engine, ids::JobId{1}, merged({one, two}));
    // The world refuses inputs whose numbers do not follow on.
    ASSERT_TRUE(r.is_ok()) << r.error().detail;
    EXPECT_EQ(r.value().rev, ids::Rev{3});
    // Two short documents give two pages: the second starts on a page of its own.
    EXPECT_EQ(r.value().pages.size(), 2u);
    EXPECT_EQ(r.value().facts.kind, source::SourceKind::Markdown);
}

TEST(RenderRevision, MergeRefusals) {
    fixtures::TempDir dir;
    const auto one = md(dir, "one.md", "# One\n");
    const auto pdf = bare(source::SourceKind::Pdf, (dir.path() / "Scan.pdf").string());
    const Engine engine = engine_without_workers();
    dorvex_core::options::ConvertOptions ua;
    ua.pdf_ua = true;
    // The PDF stands last, after two sources that can be converted, and the refusal must still
    // name it. Only pdf_ua was asked for, so only that switch is offered to be turned off.
    const RenderAttempt standard = render_revision(engine, ids::JobId{1}, merged({one, one, pdf}, ua));
    ASSERT_TRUE(standard.is_err());
    EXPECT_EQ(standard.error().code, "engine.standard_embedded_pdf");
    EXPECT_NE(standard.error().message.find("Scan.pdf"), std::string::npos) << standard.error().message;
    EXPECT_TRUE(standard.error().turn_off.pdf_ua);
    EXPECT_FALSE(standard.error().turn_off.pdf_a);

    // The second file's refusal stops the merge.
    const auto notebook = bare(source::SourceKind::Notebook, (dir.path() / "n.ipynb").string());
    // Without pdf_ua the PDF is no obstacle to a standard, so the error has to come from the
    // notebook, which has no content to read.
    const RenderAttempt second = render_revision(engine, ids::JobId{1}, merged({one, notebook, pdf}));
    ASSERT_TRUE(second.is_err());
    EXPECT_EQ(second.error().code, "notebook.damaged");

    // A PDF on its own is never rendered.
    const RenderAttempt alone = render_revision(
        engine, ids::JobId{1},
        convert::RenderRequest{{}, pdf, ids::DocId::file(ids::FileId{1}), ids::Rev{1}, Lang::Es});
    ASSERT_TRUE(alone.is_err());
    EXPECT_EQ(alone.error().code, "engine.already_pdf");
}

TEST(RenderRevision, ImagesAndAddedPdfPagesConvert) {
    fixtures::TempDir dir;
    const Engine engine = engine_without_workers();
    // An added PDF of two pages: a Markdown file rendered first.
    const auto notes = md(dir, "notes.md", "# Notes\n\nOne\n\n#pagebreak()\n");
    const RenderAttempt report =
        render_revision(engine, ids::JobId{1},
                        convert::RenderRequest{{},
                                               md(dir, "r.md", "# R\n\n```{=mrl}\n#pagebreak()\n```\n"),
                                               ids::DocId::file(ids::FileId{1}),
                                               ids::Rev{1},
                                               Lang::En});
    ASSERT_TRUE(report.is_ok()) << report.error().detail;
    const auto b = report.value().pdf->bytes();
    // The view is given its length because PDF bytes may include zeros, at which a plain C string
    // would end.
    dir.file("report.pdf", std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    dir.file("square.png", fixtures::kPng);
    const auto pdf = source::read_source((dir.path() / "report.pdf").string()).value();
    const auto png = source::read_source((dir.path() / "square.png").string()).value();
    ASSERT_EQ(png->kind, source::SourceKind::Image);

    // Markdown, a picture and the PDF's pages at their own size: the
    // picture's and the PDF's /inputs/ numbers follow on.
    const RenderAttempt mixed = render_revision(engine, ids::JobId{1}, merged({notes, png, pdf}));
    ASSERT_TRUE(mixed.is_ok()) << mixed.error().detail;
    // One page for the notes, one for the picture, and then the report's pages. Their number is
    // read from the report's own render, so the sum does not depend on a fixed count.
    EXPECT_EQ(mixed.value().pages.size(), 2u + report.value().pages.size());

    // A picture alone, and pictures only: one image document.
    const RenderAttempt alone = render_revision(
        engine, ids::JobId{1},
        convert::RenderRequest{{}, png, ids::DocId::file(ids::FileId{2}), ids::Rev{1}, Lang::En});
    ASSERT_TRUE(alone.is_ok()) << alone.error().detail;
    EXPECT_EQ(alone.value().pages.size(), 1u);
    EXPECT_EQ(alone.value().facts.kind, source::SourceKind::Image);
    dorvex_core::options::ConvertOptions sheet;
    sheet.image_layout = dorvex_core::options::ImageLayout::contact_sheet(2, 2);
    const RenderAttempt sheets =
        render_revision(engine, ids::JobId{1}, merged({png, png, png, png, png}, sheet));
    // A sheet of 2 by 2 holds four pictures, so five need two pages: four on the first and one on
    // the second.
    ASSERT_TRUE(sheets.is_ok()) << sheets.error().detail;
    EXPECT_EQ(sheets.value().pages.size(), 2u);
    EXPECT_EQ(sheets.value().facts.kind, source::SourceKind::Image);
    // An SVG linking a file of its own folder keeps its page, without it.
    dir.file("other.png", fixtures::kPng);
    const auto svg =
        source::read_source(dir.file("ext.svg",
                                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                                     "<image href=\"other.png\" width=\"5\" height=\"5\"/></svg>"))
            .value();
    const RenderAttempt drawing = render_revision(
        engine, ids::JobId{1},
        convert::RenderRequest{{}, svg, ids::DocId::file(ids::FileId{3}), ids::Rev{1}, Lang::En});
    ASSERT_TRUE(drawing.is_ok()) << drawing.error().detail;
    EXPECT_EQ(drawing.value().pages.size(), 1u);
    dorvex_core::options::ConvertOptions reduce;
    reduce.reduce_images = true;
    const RenderAttempt reduced = render_revision(engine, ids::JobId{1}, merged({png, png}, reduce));
    ASSERT_TRUE(reduced.is_ok()) << reduced.error().detail;
    // Only the presence of the image result is checked, not what it says was saved.
    EXPECT_TRUE(reduced.value().images);
}

TEST(RenderRevision, TableRecordsAtTheLimit) {
    std::string csv;
    csv.reserve(4'000'010);
    // The loop includes its upper bound, so it writes MAX_TABLE_ROWS + 1 records of two bytes
    // each. Cutting two bytes afterwards removes exactly one record and lands on the limit, which
    // checks the count on both sides of it.
    for (std::uint64_t i = 0; i <= source::MAX_TABLE_ROWS; ++i) csv += "1\n";
    EXPECT_EQ(source::table_record_count("/x/t.csv", csv), source::MAX_TABLE_ROWS + 1);
    csv.resize(csv.size() - 2);
    EXPECT_EQ(source::table_record_count("/x/t.csv", csv), source::MAX_TABLE_ROWS);
}

}  // namespace
}  // namespace dorvex_engine
