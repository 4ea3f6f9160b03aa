// Previews: pages drawn through the previews' module, and a clear reason
// when that module is missing.
#include "platform_pdf/preview.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fixtures.hpp"
#include "page_survey.hpp"
#include "pdf_objects.hpp"
#include "preview_module.hpp"

namespace {

namespace preview = platform_pdf::preview;
namespace fs = std::filesystem;

// A file of 200 × 100 pt pages, one for each content stream.
std::string pdf_of(const std::vector<std::string>& contents) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const std::string& content : contents) {
        const std::size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    return pdf_test::file_of_objects(objects);
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint32_t be32(const std::vector<uint8_t>& png, std::size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
}

std::vector<uint8_t> png_of(preview::Document& doc, std::size_t index, uint32_t width, uint32_t height) {
    auto png = preview::render_png(doc, index, 1.0, width, height);
    EXPECT_TRUE(png.is_ok());
    return png.is_ok() ? std::move(png).value() : std::vector<uint8_t>{};
}

// The module draws what the page holds: a filled page differs from a blank
// one, a page that does not exist comes back white, and every image has
// the asked size.
TEST(Preview, PagesAreDrawnThroughTheModule) {
    const std::string pdf = pdf_of({"", "0 0 0 rg 0 0 200 100 re f"});
    std::shared_ptr<preview::Document> doc = preview::open(bytes(pdf), pdf.size());
    ASSERT_TRUE(doc) << preview::unavailable_reason();
    EXPECT_EQ(preview::unavailable_reason(), "");
    const std::vector<uint8_t> blank = png_of(*doc, 0, 200, 100);
    const std::vector<uint8_t> filled = png_of(*doc, 1, 200, 100);
    const std::vector<uint8_t> missing = png_of(*doc, 2, 200, 100);
    const std::vector<uint8_t> padded = png_of(*doc, 1, 300, 150);
    for (const auto* png : {&blank, &filled, &missing, &padded}) ASSERT_GE(png->size(), 24u);
    EXPECT_EQ(be32(blank, 16), 200u);
    EXPECT_EQ(be32(blank, 20), 100u);
    EXPECT_EQ(be32(padded, 16), 300u);
    EXPECT_EQ(be32(padded, 20), 150u);
    EXPECT_NE(blank, filled);
    EXPECT_NE(filled, padded);
    EXPECT_EQ(blank, missing);
}

// Poppler's global parameters outlive the documents (the module keeps them
// made): a file opened again once every document of it has closed draws
// the same pixels, text in a font the file does not embed included.
TEST(Preview, AFileOpenedAgainAfterItsDocumentsClosedDrawsTheSame) {
    const std::string text = "BT /F1 18 Tf 10 40 Td (Kept parameters) Tj ET 0 0 1 rg 10 10 80 20 re f";
    const std::string pdf = pdf_test::file_of_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 "
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
    });
    std::vector<uint8_t> first;
    {
        std::shared_ptr<preview::Document> doc = preview::open(bytes(pdf), pdf.size());
        ASSERT_TRUE(doc) << preview::unavailable_reason();
        first = png_of(*doc, 0, 200, 100);
    }
    for (int round = 0; round < 2; ++round) {
        std::shared_ptr<preview::Document> doc = preview::open(bytes(pdf), pdf.size());
        ASSERT_TRUE(doc);
        EXPECT_EQ(png_of(*doc, 0, 200, 100), first) << round;
    }
    const std::string blank = pdf_of({""});
    EXPECT_NE(first, png_of(*preview::open(bytes(blank), blank.size()), 0, 200, 100));
}

TEST(Preview, FilesTheRendererCannotOpenGiveNoDocument) {
    const std::string pdf = pdf_of({""});
    for (const std::string& data : {std::string(), std::string("not a PDF at all"), pdf.substr(0, 9)})
        EXPECT_FALSE(preview::open(bytes(data), data.size())) << data;
}

// A page of this writer's in grey and colour: filled grey and RGB
// rectangles, grey text's shades, and an image of every red and green; or
// in grey alone.
std::string writers_page(bool device_independent, bool colour = true) {
    platform_pdf::Settings settings;
    settings.device_independent_color = device_independent;
    platform_pdf::Document doc(settings);
    auto p = doc.start_page(pdf_test::page_size(256, 64));
    for (int i = 0; i < 16; ++i) {
        p.set_fill(platform_pdf::Fill{platform_pdf::Color(platform_pdf::Gray{static_cast<uint8_t>(i * 17)})});
        p.draw_path(pdf_test::rect(i * 8.0f, 0, 8, 16));
        if (!colour) {
            p.draw_path(pdf_test::rect(i * 15.5f + 0.3f, 20, 7.25f, 30.5f));
            continue;
        }
        const auto v = static_cast<uint8_t>(i * 16 + 3);
        p.set_fill(
            platform_pdf::Fill{platform_pdf::Color(platform_pdf::Rgb{v, static_cast<uint8_t>(255 - v), 90})});
        p.draw_path(pdf_test::rect(i * 8.0f, 16, 8, 16));
    }
    if (!colour) {
        doc.finish_page(std::move(p));
        return pdf_test::finished_or_errors(doc);
    }
    std::string rgb;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) rgb += {static_cast<char>(x * 4), static_cast<char>(y * 4), '\x40'};
    p.draw_image(
        platform_pdf::Image::from_pixels(morla_utils::make_arc<pdf_test::Pixels>(64, 64, false, rgb), false),
        128, 32);
    doc.finish_page(std::move(p));
    return pdf_test::finished_or_errors(doc);
}

// The copy previews draw from reads its cross-reference table as a
// stream and the writer's own grey and sRGB spaces as the device spaces,
// each over its own bytes and nothing else before the table changed; the
// renderer finds every page in it and draws the same pixels as from the
// file.
TEST(Preview, AWritersFileIsDrawnFromACopy) {
    for (const bool device_independent : {true, false}) {
        SCOPED_TRACE(device_independent);
        const std::string pdf = writers_page(device_independent);
        ASSERT_EQ(pdf_test::count(pdf, " 0 obj\n[/ICCBased "), device_independent ? 2u : 0u)
            << pdf.substr(0, 9);
        const std::optional<std::vector<uint8_t>> copy = preview::copy_for_drawing(bytes(pdf), pdf.size());
        ASSERT_TRUE(copy);
        const std::string drawn(copy->begin(), copy->end());
        const std::size_t table = pdf.rfind("xref\n0 ");
        ASSERT_GT(drawn.size(), table);
        EXPECT_EQ(pdf_test::count(drawn, "/ICCBased"), 0u);
        EXPECT_EQ(pdf_test::count(drawn, " 0 obj\n/DeviceGray      \nendobj"), device_independent ? 1u : 0u);
        EXPECT_EQ(pdf_test::count(drawn, " 0 obj\n/DeviceRGB       \nendobj"), device_independent ? 1u : 0u);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < table; ++i) changed += pdf[i] != drawn[i];
        EXPECT_LE(changed, 2 * std::string_view("[/ICCBased 99 0 R]").size());
        EXPECT_NE(drawn.find("/Type /XRef", table), std::string::npos);
        EXPECT_EQ(drawn.substr(drawn.size() - 6), "%%EOF\n");

        std::shared_ptr<preview::Document> as_is = preview::open(bytes(pdf), pdf.size());
        std::shared_ptr<preview::Document> own = preview::open_own(bytes(pdf), pdf.size());
        ASSERT_TRUE(as_is && own) << preview::unavailable_reason();
        EXPECT_EQ(preview::page_count(*own), 1u);
        const auto box = preview::page(*own, 0);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->media[2], 256);
        for (const double scale : {1.0, 2.5}) {
            const auto w = static_cast<uint32_t>(256 * scale), h = static_cast<uint32_t>(64 * scale);
            auto a = preview::render_png(*as_is, 0, scale, w, h),
                 b = preview::render_png(*own, 0, scale, w, h);
            ASSERT_TRUE(a.is_ok() && b.is_ok());
            EXPECT_EQ(a.value(), b.value()) << scale;
        }
    }
}

// A page in grey alone is drawn in one channel, one with colour or an
// image in three, each with the pixels of the file as it is; a file drawn
// as it is is surveyed as neither.
TEST(Preview, PagesAreSurveyedForGreyAndDrawnTheSame) {
    for (const bool device_independent : {true, false}) {
        for (const bool colour : {false, true}) {
            SCOPED_TRACE(std::to_string(device_independent) + " " + std::to_string(colour));
            const std::string pdf = writers_page(device_independent, colour);
            const std::optional<std::vector<uint8_t>> copy =
                preview::copy_for_drawing(bytes(pdf), pdf.size());
            ASSERT_TRUE(copy);
            const std::string_view drawn(reinterpret_cast<const char*>(copy->data()), copy->size());
            const preview::PageSurvey survey = preview::survey_page(drawn, 0);
            EXPECT_EQ(survey.grey, !colour);
            // The image is drawn through an operator the survey does not follow.
            EXPECT_EQ(survey.upright, !colour);
            EXPECT_FALSE(preview::survey_page(drawn, 1).grey);
            EXPECT_FALSE(preview::survey_page(pdf, 0).grey);  // no cross-reference stream

            std::shared_ptr<preview::Document> as_is = preview::open(bytes(pdf), pdf.size());
            std::shared_ptr<preview::Document> own = preview::open_own(bytes(pdf), pdf.size());
            ASSERT_TRUE(as_is && own) << preview::unavailable_reason();
            for (const double scale : {1.0, 1.7}) {
                const auto w = static_cast<uint32_t>(256 * scale), h = static_cast<uint32_t>(64 * scale);
                auto a = preview::render_png(*as_is, 0, scale, w, h),
                     b = preview::render_png(*own, 0, scale, w, h);
                ASSERT_TRUE(a.is_ok() && b.is_ok());
                EXPECT_EQ(a.value(), b.value()) << scale;
                EXPECT_EQ(b.value()[25], colour ? 2 : 0) << "colour type";
            }
        }
    }
}

// A one-page file with `content`, its objects found through a
// cross-reference stream as in the drawing copy.
std::string with_stream_table(const std::string& content) {
    const std::vector<std::string> objects = {
        "<</Type /Catalog/Pages 2 0 R>>",
        "<</Type /Pages/Kids [3 0 R]/Count 1>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 100 100]/Resources <</ProcSet [/PDF]>>/Contents 4 0 R>>",
        "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream",
    };
    std::string file = "%PDF-1.7\n";
    std::string entries(11, '\0');
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::string entry(11, '\0');
        entry[0] = 1;
        for (int k = 0; k < 8; ++k) entry[1 + k] = static_cast<char>(file.size() >> (56 - 8 * k));
        entries += entry;
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t at = file.size();
    file += "5 0 obj\n<</Type /XRef/W [1 8 2]/Size 5/Root 1 0 R/Length " + std::to_string(entries.size()) +
            ">>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return file;
}

// Contents the survey reads: grey and upright only while every operator
// is known to keep them so.
TEST(Preview, ContentsAreSurveyedOperatorByOperator) {
    const struct {
        const char* content;
        bool grey, upright;
    } cases[] = {
        {"q 0.5 g 0 0 10 10 re f Q", true, true},
        {"/Span<</MCID 0 /Alt (a) /E [1 true]>>BDC 1 0 0 -1 0 100 cm 0 G 2 w 0 0 m 5 5 l S EMC", true, true},
        {"/DeviceGray cs 0.3 sc 0 0 5 5 re f", true, true},
        {"1 0 0 rg 0 0 5 5 re f", false, true},
        {"/DeviceRGB cs 1 0 0 sc 0 0 5 5 re f", false, true},
        {"/P0 scn 0 0 5 5 re f", false, true},
        {"0 1 -1 0 50 0 cm 0 g 0 0 5 5 re f", true, false},
        {"BT 0.8 0.2 0 1 0 0 Tm ET", true, false},
        {"BT 1 0 0.3 1 0 0 Tm ET", true, true},
        {"/X0 Do", false, false},
        {"0 0 5 5 re f unknown", false, false},
        {"[ 0 0 5 5 re f", false, false},
        {"(unclosed", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const preview::PageSurvey survey = preview::survey_page(with_stream_table(c.content), 0);
        EXPECT_EQ(survey.grey, c.grey);
        EXPECT_EQ(survey.upright, c.upright);
    }
}

// Files it cannot vouch for are drawn as they are: none laid out as the
// writer's, a table or trailer not as the writer writes them; nor is a
// space whose profile is not the writer's drawn as a device space.
TEST(Preview, OtherFilesAreNotCopied) {
    const std::string writers = writers_page(true);
    const std::size_t table = writers.rfind("xref\n0 ");
    std::string other_entry = writers;
    // Object 1's entry says it is free.
    other_entry[writers.find('\n', table + 7) + 1 + 20 + 17] = 'f';
    std::string other_trailer = writers;
    other_trailer.replace(other_trailer.rfind("/Size "), 6, "/Root ");
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"by hand", pdf_of({"0.5 g 0 0 100 100 re f"})},
        {"an entry", other_entry},
        {"the trailer", other_trailer},
        {"no startxref", writers.substr(0, writers.rfind("startxref"))},
        {"empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(preview::copy_for_drawing(bytes(c.file), c.file.size())) << c.what;
    // What the renderer can open still opens, as it is.
    EXPECT_TRUE(preview::open_own(bytes(cases[0].file), cases[0].file.size()));

    std::string other_profile = writers;
    const std::size_t stream = other_profile.find("/Alternate /DeviceGray");
    ASSERT_NE(stream, std::string::npos);
    const std::size_t data = other_profile.find("stream\n", stream) + 7;
    other_profile[data + 20] = static_cast<char>(other_profile[data + 20] ^ 0x55);
    const auto copy = preview::copy_for_drawing(bytes(other_profile), other_profile.size());
    ASSERT_TRUE(copy);
    const std::string drawn(copy->begin(), copy->end());
    EXPECT_EQ(pdf_test::count(drawn, " 0 obj\n[/ICCBased "), 1u);
    EXPECT_EQ(pdf_test::count(drawn, "/DeviceRGB       \nendobj"), 1u);
}

// The module loads once per process, so the case runs in a process of its
// own.
TEST(Preview, WithoutTheModuleTheReasonIsGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path empty = fs::temp_directory_path() / ("dvx-preview-nomodule-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    EXPECT_EXIT(
        {
            preview::module::use_folders({empty.string()});
            const std::string pdf = pdf_of({""});
            const bool none = !preview::open(bytes(pdf), pdf.size());
            const std::string& why = preview::unavailable_reason();
            std::fprintf(stderr, "%s\n", why.c_str());
            std::exit(none && why.rfind("previews cannot be drawn: ", 0) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "previews cannot be drawn: their module is missing, looked for .*dvx-preview-nomodule");
    fs::remove_all(empty);
}

}  // namespace
