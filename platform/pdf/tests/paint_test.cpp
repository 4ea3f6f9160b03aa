// Paints and images: colour spaces, gradients with opaque and transparent
// stops, tilings, opacity, raw pixels with alpha, JPEG files and pages of
// other PDF files.
#include <limits>

#include "fixtures.hpp"
#include "platform_pdf/reader.hpp"
#include "profiles.hpp"
#include "surface_impl.hpp"

namespace {

using namespace pdf_test;
using namespace platform_pdf;

std::vector<Stop> red_to_blue(float end_opacity = 1) {
    return {{Color(Rgb{255, 0, 0}), 0, 1}, {Color(Rgb{0, 0, 255}), 1, end_opacity}};
}

bool near(std::array<int, 3> p, std::array<int, 3> want, int tol = 40) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - want[i]) > tol) return false;
    return true;
}

TEST(Paint, ColoursInEverySpace) {
    for (bool indep : {false, true}) {
        SCOPED_TRACE(indep);
        Settings s;
        s.device_independent_color = indep;
        Document doc(s);
        auto p = doc.start_page(page_size(100, 40));
        Separation spot{Separation::Colorant::Named, "Pantone Orange", Rgb{255, 128, 0}, 255};
        Color colors[] = {Gray{128}, Rgb{0, 200, 0}, Cmyk{0, 0, 255, 0}, spot};
        for (int i = 0; i < 4; ++i) {
            p.set_fill(Fill{colors[i]});
            p.draw_path(rect(i * 25.0f, 0, 25, 40));
        }
        doc.finish_page(std::move(p));
        auto path = write_pdf(finish_ok(doc));
        expect_valid(path);
        std::string qdf = uncompressed(path);
        EXPECT_EQ(qdf.find("/ICCBased") != std::string::npos, indep);
        EXPECT_NE(qdf.find("/Pantone#20Orange"), std::string::npos);
        Raster r = render(path);
        EXPECT_TRUE(near(r.at(12, 20), {128, 128, 128}, 10));
        EXPECT_TRUE(near(r.at(37, 20), {0, 200, 0}, 30));
        EXPECT_TRUE(near(r.at(62, 20), {255, 240, 0}, 40));
        EXPECT_TRUE(near(r.at(87, 20), {255, 128, 0}, 40));
    }
}

// The profiles the writer keeps as bytes are those lcms builds from their
// recipes.
TEST(Paint, KeptProfilesAreTheBuiltOnes) {
    EXPECT_EQ(detail::srgb_profile(), detail::build_srgb_profile());
    EXPECT_EQ(detail::gray_profile(), detail::build_gray_profile());
}

// The lines of a readable file that set colours, spaces and dashes, and
// its `q` and `Q`, each ended by a bar.
std::string state_lines(const std::string& pdf) {
    std::string out;
    std::size_t at = 0;
    while (at < pdf.size()) {
        std::size_t end = pdf.find('\n', at);
        if (end == std::string::npos) end = pdf.size();
        std::string_view line(pdf.data() + at, end - at);
        at = end + 1;
        auto ends = [&](std::string_view op) {
            return line.size() > op.size() && line.substr(line.size() - op.size()) == op &&
                   line[line.size() - op.size() - 1] == ' ';
        };
        if (line == "q" || line == "Q" || ends("g") || ends("rg") || ends("k") || ends("cs") || ends("scn") ||
            ends("G") || ends("CS") || ends("d"))
            out.append(line).append("|");
    }
    return out;
}

// A colour, space or dash is written only where it differs from what the
// stream has set, and a `Q` takes the stream back to what it had before
// the `q`: six colours taking turns, nested levels, a pattern between
// colours, dashes.
TEST(Paint, StateIsWrittenOnlyWhereItChanges) {
    const Color colors[] = {Gray{0},        Rgb{255, 0, 0},     Gray{255},
                            Rgb{0, 0, 255}, Cmyk{0, 0, 255, 0}, Gray{128}};
    struct Case {
        bool indep;
        const char* want;
    };
    const Case cases[] = {
        {false,
         "0 g|1 0 0 rg|q|0 g|1 g|Q|0 0 1 rg|0 0 1 0 k|0.501961 g|0 g|1 0 0 rg|1 g|0 0 1 rg|0 0 1 0 k|"
         "0.501961 g|/Pattern cs|/P0 scn|0 g|0 G|[2 1] 0 d|q|[] 0 d|Q|"},
        {true,
         "/Cs0 cs|0 scn|/Cs1 cs|1 0 0 scn|q|/Cs0 cs|0 scn|1 scn|Q|0 0 1 scn|0 0 1 0 k|/Cs0 cs|0.501961 "
         "scn|0 scn|/Cs1 cs|1 0 0 scn|/Cs0 cs|1 scn|/Cs1 cs|0 0 1 scn|0 0 1 0 k|/Cs0 cs|0.501961 "
         "scn|/Pattern cs|/P0 scn|/Cs0 cs|0 scn|/Cs0 CS|[2 1] 0 d|q|[] 0 d|Q|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indep);
        Settings s;
        s.readable = true;
        s.device_independent_color = c.indep;
        Document doc(s);
        auto p = doc.start_page(page_size(100, 100));
        auto fill = [&](const Paint& paint) {
            p.set_fill(Fill{paint});
            p.draw_path(rect(0, 0, 10, 10));
        };
        fill(colors[0]);
        fill(colors[0]);
        fill(colors[1]);
        p.push_transform(Transform::translate(5, 5));
        fill(colors[0]);
        fill(colors[2]);
        p.pop();
        fill(colors[1]);  // as before the `q`
        for (int round = 0; round < 2; ++round)
            for (int i = round ? 0 : 3; i < 6; ++i) fill(colors[i]);
        fill(LinearGradient{0, 0, 1, 0, Transform::scale(10, 10), red_to_blue(), false});
        fill(colors[0]);
        p.set_fill(std::nullopt);
        Stroke dashed;
        dashed.dash = Dash{{2, 1}, 0};
        p.set_stroke(dashed);
        p.draw_path(rect(0, 0, 10, 10));
        p.draw_path(rect(0, 0, 10, 10));
        p.push_transform(Transform::translate(1, 1));
        p.set_stroke(Stroke{});
        p.draw_path(rect(0, 0, 10, 10));
        p.pop();
        p.set_stroke(dashed);
        p.draw_path(rect(0, 0, 10, 10));
        doc.finish_page(std::move(p));
        std::string pdf = finish_ok(doc);
        EXPECT_EQ(state_lines(pdf), c.want);
    }
}

TEST(Paint, GradientsAndOpacity) {
    Document doc;
    auto p = doc.start_page(page_size(300, 100));
    // A linear gradient over the first square, in its own unit square.
    p.push_transform(Transform::translate(0, 0));
    p.set_fill(Fill{LinearGradient{0, 0, 1, 0, Transform::scale(100, 100), red_to_blue(), false}});
    p.draw_path(rect(0, 0, 100, 100));
    p.pop();
    // A radial one, white in the middle.
    p.push_transform(Transform::translate(100, 0));
    p.set_fill(Fill{RadialGradient{0.5f,
                                   0.5f,
                                   0,
                                   0.5f,
                                   0.5f,
                                   0.5f,
                                   Transform::scale(100, 100),
                                   {{Color(Rgb{255, 255, 255}), 0, 1}, {Color(Rgb{0, 0, 0}), 1, 1}},
                                   false}});
    p.draw_path(rect(0, 0, 100, 100));
    p.pop();
    // A sweep: red to the right of the centre, blue after half a turn.
    p.push_transform(Transform::translate(250, 50));
    p.set_fill(Fill{SweepGradient{0, 0, 0, 360, Transform{}, red_to_blue(), false}});
    p.draw_path(rect(-50, -50, 100, 100));
    p.pop();
    doc.finish_page(std::move(p));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(3, 50), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(97, 50), {0, 0, 255}));
    EXPECT_TRUE(near(r.at(150, 50), {255, 255, 255}));
    EXPECT_TRUE(near(r.at(105, 5), {0, 0, 0}, 60));
    EXPECT_TRUE(near(r.at(290, 52), {255, 0, 0}, 60));    // just after 0 degrees
    EXPECT_TRUE(near(r.at(210, 50), {128, 0, 128}, 60));  // half a turn
    EXPECT_TRUE(near(r.at(290, 47), {0, 0, 255}, 60));    // just before a full turn
}

TEST(Paint, TransparentStopsAndOpacityBlend) {
    Document doc;
    auto p = doc.start_page(page_size(200, 100));
    p.set_fill(Fill{Color(Rgb{0, 0, 0})});
    p.draw_path(rect(0, 50, 200, 50));
    // Red fading out over black and white, and a half-opaque green.
    p.set_fill(Fill{LinearGradient{0,
                                   0,
                                   1,
                                   0,
                                   Transform::scale(200, 100),
                                   {{Color(Rgb{255, 0, 0}), 0, 1}, {Color(Rgb{255, 0, 0}), 1, 0}},
                                   false}});
    p.draw_path(rect(0, 0, 200, 100));
    p.set_fill(Fill{Color(Rgb{0, 255, 0}), FillRule::NonZero, 0.5f});
    p.draw_path(rect(90, 0, 20, 20));
    doc.finish_page(std::move(p));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(2, 25), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(197, 25), {255, 255, 255}));
    EXPECT_TRUE(near(r.at(197, 75), {0, 0, 0}));
    EXPECT_TRUE(near(r.at(100, 10), {128, 191, 64}, 50));
}

TEST(Paint, TilingsRepeatAndZeroStepsPaintNothing) {
    Document doc;
    auto tile = doc.start_stream();
    tile.set_fill(Fill{Color(Rgb{0, 0, 255})});
    tile.draw_path(rect(0, 0, 10, 10));
    ContentStream content = doc.finish_stream(std::move(tile));
    auto p = doc.start_page(page_size(200, 100));
    p.set_fill(Fill{TilingPattern{content, Transform{}, 20, 20}});
    p.draw_path(rect(0, 0, 100, 100));
    p.set_fill(Fill{TilingPattern{content, Transform{}, 0, 20}});
    p.draw_path(rect(100, 0, 100, 100));
    doc.finish_page(std::move(p));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    EXPECT_EQ(count(uncompressed(path), "/PatternType 1"), 1u);
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(5, 5), {0, 0, 255}));
    EXPECT_TRUE(near(r.at(15, 5), {255, 255, 255}));
    EXPECT_TRUE(near(r.at(25, 25), {0, 0, 255}));
    EXPECT_TRUE(near(r.at(150, 50), {255, 255, 255}));
}

TEST(Paint, RawPixelsWithAlpha) {
    // Left half red and opaque, right half green and transparent.
    std::string rgb, alpha;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            rgb += x < 4 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\xFF\x00", 3);
            alpha += x < 4 ? '\xFF' : '\x00';
        }
    auto img = Image::from_pixels(morla_utils::make_arc<Pixels>(8, 8, true, rgb, alpha), false);
    auto same = Image::from_pixels(morla_utils::make_arc<Pixels>(8, 8, true, rgb, alpha), false);
    Document doc;
    auto p = doc.start_page(page_size(100, 100));
    p.draw_image(img, 80, 80);
    p.push_transform(Transform::translate(90, 90));
    p.draw_image(same, 10, 10);
    p.pop();
    doc.finish_page(std::move(p));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    auto list = run("pdfimages -list " + q(path)).out;
    // Drawn twice, written once, with its soft mask.
    EXPECT_EQ(count(list, "smask"), 2u) << list;
    EXPECT_EQ(count(list, "  2  0 "), 4u) << list;
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(20, 40), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(60, 40), {255, 255, 255}));

    // Written again in another document, the kept compressed samples give
    // the same file.
    Document again;
    auto pa = again.start_page(page_size(100, 100));
    pa.draw_image(img, 80, 80);
    pa.push_transform(Transform::translate(90, 90));
    pa.draw_image(same, 10, 10);
    pa.pop();
    again.finish_page(std::move(pa));
    EXPECT_EQ(finish_ok(again), read_file(path.string()));

    // Samples that do not fit their size fail the document, naming the image.
    auto bad = Image::from_pixels(morla_utils::make_arc<Pixels>(8, 9, false, rgb), false);
    Document doc2;
    auto p2 = doc2.start_page(page_size(100, 100));
    p2.set_location(77);
    p2.draw_image(bad, 10, 10);
    doc2.finish_page(std::move(p2));
    auto res = doc2.finish();
    ASSERT_TRUE(res.is_err());
    EXPECT_EQ(res.error()[0].kind, ErrorKind::ImageFailed);
    EXPECT_EQ(res.error()[0].location, std::optional<uint64_t>(77));
    EXPECT_TRUE(res.error()[0].image == bad);
}

// 16-bit samples and their soft mask keep 16 bits; a PDF 1.4 file, which
// cannot hold them, gets them rounded to 8.
TEST(Paint, SixteenBitPixelsKeepTheirDepth) {
    // Two pixels: opaque red of high bytes 0xFF, then transparent.
    const std::string rgb("\xFF\xFE\x00\x01\x00\x00\x00\x00\xFF\xFF\x00\x00", 12);
    const std::string alpha("\xFF\xFF\x00\x00", 4);
    auto img = Image::from_pixels(morla_utils::make_arc<Pixels>(2, 1, true, rgb, alpha, 16), false);
    for (auto version : {platform_pdf::PdfVersion::Pdf17, platform_pdf::PdfVersion::Pdf14}) {
        const bool wide = version == platform_pdf::PdfVersion::Pdf17;
        SCOPED_TRACE(wide ? "1.7" : "1.4");
        Settings s;
        s.version = version;
        s.device_independent_color = false;
        Document doc(s);
        auto p = doc.start_page(page_size(100, 50));
        p.draw_image(img, 100, 50);
        doc.finish_page(std::move(p));
        auto path = write_pdf(finish_ok(doc));
        expect_valid(path);
        std::istringstream list(run("pdfimages -list " + q(path)).out);
        std::string line, depths;
        for (int i = 0; std::getline(list, line); ++i) {
            std::istringstream f(line);
            std::string skip, type, bpc;
            f >> skip >> skip >> type >> skip >> skip >> skip >> skip >> bpc;
            if (i >= 2) depths += type + " " + bpc + ";";
        }
        EXPECT_EQ(depths, wide ? "image 16;smask 16;" : "image 8;smask 8;");
        Raster r = render(path);
        EXPECT_TRUE(near(r.at(20, 20), {255, 0, 0}));
        EXPECT_TRUE(near(r.at(80, 20), {255, 255, 255}));
    }
}

TEST(Paint, JpegFilesPassThrough) {
    // A JPEG made by rendering a page: a red square on white.
    Document src;
    auto sp = src.start_page(page_size(40, 20));
    sp.set_fill(Fill{Color(Rgb{255, 0, 0})});
    sp.draw_path(rect(0, 0, 20, 20));
    src.finish_page(std::move(sp));
    auto src_path = write_pdf(finish_ok(src), "src.pdf");
    fs::path jpeg_base = src_path.parent_path() / "picture";
    ASSERT_EQ(run("pdftoppm -jpeg -r 72 -singlefile " + q(src_path) + " " + q(jpeg_base)).status, 0);
    std::string jpeg = read_file(jpeg_base.string() + ".jpg");
    ASSERT_GT(jpeg.size(), 100u);

    auto img = Image::from_jpeg(make_blob(jpeg), {}, true);
    ASSERT_TRUE(img.is_ok()) << img.error();
    EXPECT_EQ(img.value()->width(), 40u);
    EXPECT_EQ(img.value()->height(), 20u);
    Document doc;
    auto p = doc.start_page(page_size(100, 50));
    p.draw_image(img.value(), 100, 50);
    doc.finish_page(std::move(p));
    std::string pdf = finish_ok(doc);
    // The file's bytes are in the PDF as they are.
    EXPECT_NE(pdf.find(jpeg), std::string::npos);
    auto path = write_pdf(pdf);
    expect_valid(path);
    EXPECT_NE(run("pdfimages -list " + q(path)).out.find("jpeg"), std::string::npos);
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(25, 25), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(75, 25), {255, 255, 255}));

    for (std::string broken :
         {std::string("not a jpeg"), jpeg.substr(0, 20), std::string("\xFF\xD8\xFF\xD9", 4)}) {
        auto r2 = Image::from_jpeg(make_blob(broken), {}, false);
        EXPECT_TRUE(r2.is_err());
    }
}

}  // namespace

namespace {

// A source page of 40 x 20 points: red on its left half, blue in its top
// right quarter, white elsewhere.
std::string source_pdf() {
    Document src;
    auto sp = src.start_page(page_size(40, 20));
    sp.set_fill(Fill{Color(Rgb{255, 0, 0})});
    sp.draw_path(rect(0, 0, 20, 20));
    sp.set_fill(Fill{Color(Rgb{0, 0, 255})});
    sp.draw_path(rect(20, 0, 20, 10));
    src.finish_page(std::move(sp));
    return finish_ok(src);
}

// The file with its page turned by `degrees`, by the qpdf tool.
std::string rotated(const std::string& pdf, int degrees) {
    auto in = write_pdf(pdf, "unturned.pdf");
    fs::path out = in.parent_path() / "turned.pdf";
    EXPECT_EQ(run("qpdf " + q(in) + " --rotate=+" + std::to_string(degrees) + " " + q(out)).status, 0);
    return read_file(out.string());
}

TEST(Paint, PagesOfOtherFilesAreDrawnAsForms) {
    const std::string pdf = source_pdf();
    auto page = Image::from_pdf_page(make_blob(pdf), 0);
    ASSERT_TRUE(page.is_ok()) << page.error();
    EXPECT_EQ(page.value()->width(), 40u);
    EXPECT_EQ(page.value()->height(), 20u);
    EXPECT_TRUE(Image::from_pdf_page(make_blob(pdf), 1).is_err());
    EXPECT_TRUE(Image::from_pdf_page(make_blob(std::string("%PDF-1.7 junk")), 0).is_err());

    Document doc;
    auto p = doc.start_page(page_size(100, 100));
    p.draw_image(page.value(), 80, 40);
    p.push_transform(Transform::translate(0, 50));
    p.draw_image(Image::from_pdf_page(make_blob(pdf), 0).value(), 40, 20);  // the same page: one form
    p.pop();
    doc.finish_page(std::move(p));
    const std::string out = finish_ok(doc);
    auto path = write_pdf(out);
    expect_valid(path);
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(20, 20), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(60, 10), {0, 0, 255}));
    EXPECT_TRUE(near(r.at(60, 30), {255, 255, 255}));
    EXPECT_TRUE(near(r.at(10, 60), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(30, 55), {0, 0, 255}));
    EXPECT_EQ(count(run("qpdf --qdf --object-streams=disable " + q(path) + " -").out, "/Subtype /Form"), 1u);
}

// A file opened once serves every page drawn from it; what the caller
// opened is what is drawn, and a file that did not open gives no page.
TEST(Paint, PagesOfAnOpenedFileShareItsReader) {
    auto blob = make_blob(source_pdf());
    auto opened = std::make_shared<const reader::Opened>(reader::open(blob->bytes().data(), blob->bytes().size()));
    auto first = Image::from_pdf_page(blob, opened, 0);
    auto again = Image::from_pdf_page(blob, opened, 0);
    ASSERT_TRUE(first.is_ok()) << first.error();
    ASSERT_TRUE(again.is_ok()) << again.error();
    EXPECT_EQ(first.value()->width(), 40u);
    EXPECT_EQ(first.value()->identity(), again.value()->identity());
    EXPECT_EQ(first.value()->identity(), Image::from_pdf_page(blob, 0).value()->identity());
    EXPECT_TRUE(Image::from_pdf_page(blob, opened, 1).is_err());
    EXPECT_TRUE(Image::from_pdf_page(blob, nullptr, 0).is_err());
    EXPECT_TRUE(Image::from_pdf_page(blob, std::make_shared<const reader::Opened>(), 0).is_err());

    Document doc;
    auto p = doc.start_page(page_size(40, 40));
    p.draw_image(first.value(), 40, 20);
    p.push_transform(Transform::translate(0, 20));
    p.draw_image(again.value(), 40, 20);
    p.pop();
    doc.finish_page(std::move(p));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    Raster r = render(path);
    EXPECT_TRUE(near(r.at(10, 10), {255, 0, 0}));
    EXPECT_TRUE(near(r.at(10, 30), {255, 0, 0}));
}

// A page whose boxes have no area is drawn as the A4 page it is laid out
// as, not refused (which failed the whole document it was placed in).
TEST(Paint, PagesWithoutAreaAreDrawnAsA4) {
    const std::string content = "0 0 1 rg 10 10 100 100 re f";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    auto page = Image::from_pdf_page(make_blob(pdf), 0);
    ASSERT_TRUE(page.is_ok()) << page.error();
    EXPECT_EQ(page.value()->width(), 596u);
    EXPECT_EQ(page.value()->height(), 842u);
    Document doc;
    auto p = doc.start_page(page_size(596, 842));
    p.draw_image(page.value(), 596, 842);
    doc.finish_page(std::move(p));
    auto path = write_pdf(finish_ok(doc), "no-area.pdf");
    expect_valid(path);
}

TEST(Paint, RotatedPagesAreDrawnUpright) {
    // Turned a quarter clockwise the page is 20 x 40: its left half (red)
    // on top, its top-right quarter (blue) at the bottom right.
    const struct {
        int degrees;
        int width, height;
        int red_x, red_y, blue_x, blue_y;
    } cases[] = {
        {90, 20, 40, 10, 10, 15, 30},
        {180, 40, 20, 30, 10, 10, 15},
        {270, 20, 40, 10, 30, 5, 10},
    };
    for (const auto& c : cases) {
        auto page = Image::from_pdf_page(make_blob(rotated(source_pdf(), c.degrees)), 0);
        ASSERT_TRUE(page.is_ok()) << page.error();
        EXPECT_EQ(page.value()->width(), static_cast<uint32_t>(c.width));
        Document doc;
        auto p = doc.start_page(page_size(static_cast<float>(c.width), static_cast<float>(c.height)));
        p.draw_image(page.value(), static_cast<float>(c.width), static_cast<float>(c.height));
        doc.finish_page(std::move(p));
        auto path = write_pdf(finish_ok(doc), "rotated.pdf");
        Raster r = render(path);
        EXPECT_TRUE(near(r.at(c.red_x, c.red_y), {255, 0, 0})) << c.degrees;
        EXPECT_TRUE(near(r.at(c.blue_x, c.blue_y), {0, 0, 255})) << c.degrees;
    }
}

// A path drawn again writes what drawing it anew writes: after the state a
// `Q` gives back, after other paths, text and levels past the saved ones,
// and when anything it is drawn with differs from the last time, bit for
// bit: the points, the colours, the rule, opacities, widths, joins and
// dashes; paints with patterns or masks are drawn anew. In every form of
// the file, with what the limits report.
TEST(Paint, PathsDrawnAgainWriteWhatTheyWroteFromTheSameState) {
    using P = std::optional<Fill>;
    const Separation spot{Separation::Colorant::Named, "Spot (1)", Rgb{255, 128, 0}, 200};
    const Fill red{Color(Rgb{255, 0, 0})};
    Fill red_even = red;
    red_even.rule = FillRule::EvenOdd;
    Fill red_half = red;
    red_half.opacity = 0.5f;
    const Fill gray{Color(Gray{128})}, cmyk{Color(Cmyk{0, 0, 255, 0})}, separation{Color(spot)};
    const Fill gradient{LinearGradient{0, 0, 1, 0, Transform::scale(10, 10), red_to_blue(0.5f), false}};
    Stroke line;
    line.paint = Color(Rgb{0, 0, 255});
    line.width = 0.5f;
    Stroke zero = line, minus_zero = line, nan = line, round = line, dashed = line, phased = line,
           thin = line, faint = line;
    zero.width = 0;
    minus_zero.width = -0.0f;
    nan.width = std::numeric_limits<float>::quiet_NaN();
    round.join = LineJoin::Round;
    round.cap = LineCap::Round;
    dashed.dash = Dash{{2, 1}, 0};
    phased.dash = Dash{{2, 1}, 1};
    thin.miter_limit = 1.5f;
    faint.opacity = 0.25f;
    struct Step {
        P fill;
        std::optional<Stroke> stroke;
        Path path;
        int levels = 1;  // pushed around the draw, as an item's place is
        bool text = false;
    };
    const Path box = rect(1, 1, 10, 10), other = rect(1, 1, 10, 11), far = rect(40000, 1, 10, 10);
    // Each step differs from the one before in one thing, or in none.
    std::vector<Step> steps = {
        {red, {}, box, 0},
        {red, {}, box, 0},
        {red, {}, box},
        {red, {}, box},
        {red, {}, box, 0},
        {red, {}, other},
        {red, {}, other},
        {red_even, {}, other},
        {red_half, {}, other},
        {red_half, {}, other},
        {gray, {}, other},
        {cmyk, {}, box},
        {cmyk, {}, box},
        {separation, {}, box},
        {separation, {}, box, 2},
        {gradient, {}, box},
        {gradient, {}, box},
        {{}, line, box},
        {{}, line, box},
        {{}, faint, box},
        {{}, faint, box},
        {{}, line, box},
        {{}, dashed, box},
        {{}, dashed, box},
        {{}, phased, box},
        {{}, line, box},
        {{}, thin, box},
        {{}, line, box},
        {{}, round, box},
        {{}, zero, box},
        {{}, minus_zero, box},
        {{}, nan, box},
        {{}, nan, box},
        {red, line, box, 0},
        {red, line, box},
        {red, line, box, 25},
        {red, line, box, 25},
        {red, line, box, 1, true},
        {red, line, box, 0, true},
        {gradient, line, box},
        {red, {}, far},
        {red, {}, far},
        {red, {}, far, 0},
    };
    const Arc<Font> font = load_font(kDejaVu);
    const std::vector<Glyph> glyph = {{36, 0.6f, 0, 0, 0, 0, 1}};
    const auto draw = [&](Settings settings, bool shortcuts) {
        platform_pdf::detail::path_shortcuts = shortcuts;
        Document doc(settings);
        auto page = doc.start_page(page_size(100, 100));
        for (const Step& st : steps) {
            for (int k = 0; k < st.levels; ++k) page.push_transform(Transform::translate(1, 0));
            if (st.text) {
                page.set_fill(Fill{Color(Rgb{0, 128, 0})});
                page.set_stroke(std::nullopt);
                page.draw_glyphs(font, 10, glyph, "A");
            }
            page.set_fill(st.fill);
            page.set_stroke(st.stroke);
            page.draw_path(st.path);
            for (int k = 0; k < st.levels; ++k) page.pop();
        }
        doc.finish_page(std::move(page));
        std::string out = pdf_test::finished_or_errors(doc);
        platform_pdf::detail::path_shortcuts = true;
        return out;
    };
    Settings readable;
    readable.readable = true;
    Settings device = readable;
    device.device_independent_color = false;
    Settings strict = readable;
    strict.version = PdfVersion::Pdf14;
    Settings archival;
    archival.pdfa = 3;
    for (const Settings& s : {Settings{}, readable, device, strict, archival}) {
        const std::string general = draw(s, false);
        EXPECT_EQ(draw(s, true), general);
    }
    EXPECT_NE(draw(readable, false).find("0.5 w"), std::string::npos);
    EXPECT_EQ(draw(strict, false).rfind("errors:", 0), 0u);
}

// The places of translations are written as push_real writes their
// numbers, whatever places came before them: many, some alike in their
// bits' hash, zeros of both signs, and numbers that are not finite; for
// levels, runs at a place and their copies.
TEST(Paint, PlacesAreWrittenAsTheirNumbers) {
    std::vector<float> places = {0.0f,
                                 -0.0f,
                                 1,
                                 -1,
                                 0.5f,
                                 71.75f,
                                 1e-9f,
                                 -1e-9f,
                                 123456.789f,
                                 1e30f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity()};
    for (int k = 0; k < 300; ++k)
        places.push_back(static_cast<float>(k) * 17.16f + 0.001f * static_cast<float>(k % 7));
    const Arc<Font> font = load_font(kDejaVu);
    const std::vector<Glyph> glyph = {{36, 0.6f, 0, 0, 0, 0, 1}};
    Settings readable;
    readable.readable = true;
    Document doc(readable);
    auto page = doc.start_page(page_size(100, 100));
    page.set_fill(Fill{Color(Rgb{0, 0, 255})});
    std::string want;
    const auto expect = [&](float x, float y) {
        if (x == 0 && y == 0) return;
        want += "1 0 0 1 ";
        push_real(want, x);
        want += ' ';
        push_real(want, y);
        want += " cm\n";
    };
    std::vector<Transform> copies;
    for (std::size_t k = 0; k < places.size(); ++k) {
        const float x = places[k], y = places[(k * 7 + 3) % places.size()];
        page.push_transform(Transform::translate(x, y));
        page.pop();
        expect(x, y);
        page.draw_glyphs_at(Transform::translate(y, x), font, 10, glyph, "A");
        expect(y, x);
        copies.push_back(Transform::translate(x, x));
    }
    page.draw_glyphs_at_each(copies, font, 10, glyph, "A");
    for (const Transform& t : copies) expect(t.tx, t.ty);
    doc.finish_page(std::move(page));
    const std::string file = finish_ok(doc);
    std::string got;
    for (std::size_t at = file.find("1 0 0 1 "); at != std::string::npos;
         at = file.find("1 0 0 1 ", at + 1)) {
        const std::size_t end = file.find(" cm\n", at);
        if (end == std::string::npos) break;
        got += file.substr(at, end + 4 - at);
        at = end;
    }
    EXPECT_EQ(got, want);
}

}  // namespace
