#include "dorvex_render/probe.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include "preview_module.hpp"
#include "probe_fixture.hpp"
#include "reader_module.hpp"

using namespace dorvex_render;
using probe_fixture::make_pdf;
using probe_fixture::TestPage;
namespace fs = std::filesystem;

namespace {

morla_utils::Arc<platform_pdf::Blob> blob(std::string bytes) {
    return platform_pdf::make_blob(std::move(bytes));
}

auto probe(std::string bytes) { return probe_pdf(blob(std::move(bytes))); }

// The file encrypted by the qpdf tool with `user` as its user password.
std::string encrypted(const std::string& pdf, const std::string& user, const std::string& bits) {
    const fs::path dir = fs::temp_directory_path() / ("dvx-probe-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path in = dir / "plain.pdf";
    const fs::path out = dir / ("locked-" + bits + (user.empty() ? "-open" : "-user") + ".pdf");
    std::ofstream(in, std::ios::binary) << pdf;
    const std::string command = "qpdf --allow-weak-crypto --encrypt '" + user + "' owner-secret " + bits +
                                " -- '" + in.string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return bytes;
}

struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
};

Png decode(const std::vector<uint8_t>& bytes) {
    // The header as the web view reads it: 8-bit grey, RGB or RGBA (the
    // fewest channels that hold the page), not interlaced.
    EXPECT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_TRUE(bytes[25] == 0 || bytes[25] == 2 || bytes[25] == 6) << int{bytes[25]};
    EXPECT_EQ(bytes[28], 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) << image.message;
    return out;
}

// Page `index` at `width` pixels, decoded; empty when it fails.
Png preview(const PreviewPdf& pdf, uint32_t index, uint32_t width) {
    auto png = rasterise_pdf_page(pdf, index, width);
    if (png.is_err()) {
        ADD_FAILURE() << "page " << index << " at " << width << " px: " << png.error();
        return {};
    }
    return decode(png.value());
}

PreviewPdf preview_of(const std::vector<TestPage>& pages) {
    auto pdf = open_preview_pdf(blob(make_pdf(pages)));
    EXPECT_TRUE(pdf.is_ok());
    return std::move(pdf).value();
}

// Black over the page's upper left quarter (Letter).
const char* kUpperLeft = "0 0 0 rg 0 396 306 396 re f";

}  // namespace

TEST(Probe, PageSizes) {
    struct Case {
        const char* name;
        TestPage page;
        PageSize size;
    };
    const Case cases[] = {
        {"letter", {}, {612, 792}},
        {"rotated", {"0 0 595 842", "", 90, ""}, {842, 595}},
        {"rotated 270", {"0 0 595 842", "", 270, ""}, {842, 595}},
        {"upside down", {"0 0 595 842", "", 180, ""}, {595, 842}},
        {"crop inside media", {"0 0 612 792", "100 100 300 500", 0, ""}, {200, 400}},
        {"crop over an edge", {"0 0 612 792", "-50 700 100 900", 0, ""}, {100, 92}},
        {"crop off media", {"0 0 595 842", "1000 1000 1100 1100", 0, ""}, {595.2756f, 841.8898f}},
        {"empty crop box", {"0 0 612 792", "0 0 0 792", 0, ""}, {595.2756f, 841.8898f}},
        {"half a point", {"0 0 0.5 0.5", "", 0, ""}, {1, 1}},
        {"just above empty", {"0 0 0.0005 10", "", 0, ""}, {1, 10}},
        {"single precision", {"0 0 100.1 200", "", 0, ""}, {100.1f, 200}},
    };
    for (const Case& c : cases) {
        auto sizes = probe(make_pdf({c.page}));
        ASSERT_TRUE(sizes.is_ok()) << c.name;
        ASSERT_EQ(sizes.value().size(), 1u) << c.name;
        EXPECT_EQ(sizes.value()[0], c.size)
            << c.name << ": " << sizes.value()[0].width << " x " << sizes.value()[0].height;
    }
    auto three = probe(make_pdf({{}, {"0 0 595 842", "", 90, ""}, {"0 0 200 100", "", 0, ""}}));
    ASSERT_TRUE(three.is_ok());
    EXPECT_EQ(three.value(), (std::vector<PageSize>{{612, 792}, {842, 595}, {200, 100}}));
}

TEST(Probe, EndMarker) {
    const std::string pdf = make_pdf({{}});
    ASSERT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_TRUE(probe(pdf.substr(0, pdf.size() - 1)).is_ok()) << "the marker in the last five bytes";
    EXPECT_TRUE(probe(pdf + std::string(1018, ' ')).is_ok())
        << "the marker starting 1,024 bytes before the end";
    for (const std::string& bad :
         {std::string(), std::string("%%EO"), pdf + std::string(1019, ' '), pdf.substr(0, pdf.size() / 2)}) {
        auto result = probe(bad);
        ASSERT_TRUE(result.is_err()) << bad.size();
        EXPECT_EQ(result.error(), ProbeError::Damaged) << bad.size();
    }
}

TEST(Probe, DamagedFiles) {
    // A broken cross-reference table is rebuilt by the recovering open.
    auto recovered = probe(make_pdf({{}, {"0 0 595 842", "", 90, ""}}, "", true));
    ASSERT_TRUE(recovered.is_ok());
    EXPECT_EQ(recovered.value(), (std::vector<PageSize>{{612, 792}, {842, 595}}));

    const std::string pdf = make_pdf({{}});
    const std::string cut = pdf.substr(0, pdf.size() / 2) + "\n%%EOF\n";
    const std::string cases[] = {
        make_pdf({}),                       // no pages
        cut,                                // cut, the marker put back
        "%PDF-1.7\nnothing here\n%%EOF\n",  // no objects at all
        std::string(2000, '\0') + "%%EOF",  // not a PDF
    };
    for (const std::string& bytes : cases) {
        auto result = probe(bytes);
        ASSERT_TRUE(result.is_err()) << bytes.substr(0, 40);
        EXPECT_EQ(result.error(), ProbeError::Damaged) << bytes.substr(0, 40);
    }
}

TEST(Probe, ProtectedFiles) {
    const std::string pdf = make_pdf({{}});
    for (const char* bits : {"40", "128", "256"}) {
        for (const std::string user : {"user-secret", ""}) {
            auto result = probe(encrypted(pdf, user, bits));
            ASSERT_TRUE(result.is_err()) << bits << " '" << user << "'";
            EXPECT_EQ(result.error(), ProbeError::Protected) << bits << " '" << user << "'";
        }
    }
    // An encryption the reader doesn't know.
    auto unknown = probe(make_pdf({{}}, "/Encrypt << /Filter /Unheard /V 9 /R 9 >> /ID [<00> <00>]"));
    ASSERT_TRUE(unknown.is_err());
    EXPECT_EQ(unknown.error(), ProbeError::Protected);
}

TEST(Probe, EncryptTextInAPlainFile) {
    // A page that shows the text names no encryption dictionary.
    TestPage page;
    page.content = "BT /F1 12 Tf 72 720 Td (/Encrypt 5 0 R) Tj ET % /Encrypt<< /Encrypt[ /Encrypt0";
    const std::string pdf = make_pdf({page}, "/Comment (/Encrypt 7 0 R)");
    ASSERT_NE(pdf.find("/Encrypt "), std::string::npos);
    auto result = probe(pdf);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(result.value(), (std::vector<PageSize>{{612, 792}}));
}

// An empty folder of this process, for modules looked for where none is.
struct EmptyFolder {
    explicit EmptyFolder(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~EmptyFolder() { fs::remove_all(path); }
    const fs::path path;
};

// Without the reader's module a sound file is not called damaged: the
// module loads once per process, so the case runs in a process of its own.
TEST(Probe, WithoutTheReaderModuleNoFileIsDamaged) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EmptyFolder empty("dvx-probe-nomodule");
    EXPECT_EXIT(
        {
            platform_pdf::reader::module::use_folders({empty.path.string()});
            auto result = probe(make_pdf({{}}));
            const bool right =
                result.is_err() && result.error() == ProbeError::Unavailable &&
                platform_pdf::reader::unavailable_reason().find("module is missing") != std::string::npos;
            std::fprintf(stderr, "%s\n", platform_pdf::reader::unavailable_reason().c_str());
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "module is missing");
}

// Without the renderer's module a preview says why, after the usual words.
TEST(Preview, WithoutTheRendererModuleTheReasonIsGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EmptyFolder empty("dvx-preview-nomodule");
    EXPECT_EXIT(
        {
            platform_pdf::preview::module::use_folders({empty.path.string()});
            auto opened = open_preview_pdf(blob(make_pdf({{}})));
            const std::string said = opened.is_err() ? opened.error() : "opened";
            std::fprintf(stderr, "%s\n", said.c_str());
            std::exit(said.starts_with("the PDF can't be rendered (previews cannot be drawn: their module is "
                                       "missing, looked for ")
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "module is missing");
}

TEST(Preview, SizesAndPixels) {
    const PreviewPdf pdf = preview_of({{"0 0 612 792", "", 0, kUpperLeft},
                                       {"0 0 612 792", "", 90, kUpperLeft},
                                       {"0 0 612 792", "0 0 0 792", 0, kUpperLeft}});
    const Png upright = preview(pdf, 0, 612);
    ASSERT_EQ(upright.width, 612u);
    ASSERT_EQ(upright.height, 792u);
    auto is = [](const uint8_t* px, uint8_t v) {
        return px[0] == v && px[1] == v && px[2] == v && px[3] == 255;
    };
    EXPECT_TRUE(is(upright.at(10, 10), 0));
    EXPECT_TRUE(is(upright.at(300, 390), 0));
    EXPECT_TRUE(is(upright.at(601, 10), 255));
    EXPECT_TRUE(is(upright.at(10, 781), 255));
    EXPECT_TRUE(is(upright.at(611, 791), 255));

    // Turned a quarter clockwise: the upper left quarter is now upper right.
    const Png turned = preview(pdf, 1, 612);
    ASSERT_EQ(turned.width, 612u);
    ASSERT_EQ(turned.height, 473u);
    EXPECT_TRUE(is(turned.at(601, 10), 0));
    EXPECT_TRUE(is(turned.at(10, 10), 255));
    EXPECT_TRUE(is(turned.at(601, 462), 255));
    for (std::size_t i = 3; i < turned.rgba.size(); i += 4) ASSERT_EQ(turned.rgba[i], 255) << "opaque";

    // An empty crop box shows an A4-shaped white page.
    const Png blank = preview(pdf, 2, 1000);
    ASSERT_EQ(blank.width, 1000u);
    ASSERT_EQ(blank.height, 1414u);
    EXPECT_TRUE(is(blank.at(500, 700), 255));
}

// The preview is sized by the boxes the renderer draws in: a turn that is
// no multiple of a quarter is drawn as none, so the page stays upright and
// whole (sized as turned, it came out cut to a landscape strip).
TEST(Preview, AnOddTurnIsSizedAsDrawn) {
    const PreviewPdf pdf =
        preview_of({{"0 0 612 792", "", 100, kUpperLeft}, {"0 0 612 792", "", -270, kUpperLeft}});
    const Png odd = preview(pdf, 0, 612);
    ASSERT_EQ(odd.width, 612u);
    ASSERT_EQ(odd.height, 792u);
    EXPECT_EQ(odd.at(10, 10)[0], 0);
    EXPECT_EQ(odd.at(300, 780)[0], 255);
    // A quarter backwards three times is a quarter clockwise.
    const Png quarter = preview(pdf, 1, 612);
    ASSERT_EQ(quarter.width, 612u);
    ASSERT_EQ(quarter.height, 473u);
    EXPECT_EQ(quarter.at(601, 10)[0], 0);
    EXPECT_EQ(quarter.at(10, 10)[0], 255);
}

// A render's own file, opened by the renderer alone, previews page for
// page as the file opened by the reader first does: sides that are no whole
// points, each turn, an odd one, a crop box within the media box.
TEST(Preview, ARendersOwnFileDrawsAsTheReaderSizesIt) {
    const std::vector<TestPage> pages = {{"0 0 595.276 841.89", "", 0, kUpperLeft},
                                         {"0 0 612 792", "", 90, kUpperLeft},
                                         {"0 0 612 792", "", 180, kUpperLeft},
                                         {"0 0 612 792", "", 270, kUpperLeft},
                                         {"0 0 612 792", "", 100, kUpperLeft},
                                         {"0 0 612 792", "36.5 40 300.25 500", 0, kUpperLeft}};
    const auto bytes = blob(make_pdf(pages));
    const PreviewPdf read = preview_of(pages);
    const PreviewPdf rendered = PreviewPdf::of_render(bytes);
    ASSERT_EQ(rendered.pages().size(), pages.size());
    for (uint32_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(page_size(rendered.pages()[i]), page_size(read.pages()[i])) << "page " << i;
        for (const uint32_t width : {400u, 800u}) {
            auto a = rasterise_pdf_page(read, i, width);
            auto b = rasterise_pdf_page(rendered, i, width);
            ASSERT_TRUE(a.is_ok() && b.is_ok()) << "page " << i;
            EXPECT_TRUE(a.value() == b.value()) << "page " << i << " at " << width << " px";
        }
    }
    EXPECT_EQ(rasterise_pdf_page(rendered, 6, 400).error(), "page 7 of 6 doesn't exist");
}

TEST(Preview, Errors) {
    const PreviewPdf pdf = preview_of({{}, {"0 0 1 300", "", 0, ""}, {"0 0 100 2000", "", 0, ""}});
    struct Case {
        uint32_t page;
        uint32_t width;
        const char* error;
    };
    const Case cases[] = {
        {3, 400, "page 4 of 3 doesn't exist"},
        {4294967295u, 400, "page 4294967296 of 3 doesn't exist"},
        {0, 0, "can't paint 0 px wide"},
        {0, 65536, "can't paint 65536 px wide"},
        {1, 300, "page too tall at 300 px wide"},
        // 2,400 × 48,000 pixels would be 460 MB: above the pixel budget.
        {2, 2400, "page too tall at 2400 px wide"},
    };
    for (const Case& c : cases) {
        auto result = rasterise_pdf_page(pdf, c.page, c.width);
        ASSERT_TRUE(result.is_err()) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
    // Below the budget the same page paints.
    const Png narrow = preview(pdf, 2, 400);
    EXPECT_EQ(narrow.width, 400u);
    EXPECT_EQ(narrow.height, 8000u);
    // One pixel wide, a Letter page is one pixel high (1.29, rounded).
    const Png dot = preview(pdf, 0, 1);
    EXPECT_EQ(dot.width, 1u);
    EXPECT_EQ(dot.height, 1u);

    EXPECT_TRUE(open_preview_pdf(blob("%PDF-1.7\nnothing\n%%EOF\n")).is_err());
}

TEST(Preview, SeedsOfTheProbe) {
    // Every seed the probe takes also previews, at the probe's aspect.
    int previewed = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(DORVEX_SOURCE_DIR) /
                                                    "packages/dorvex-render/tests/fuzz/probe_pdf")) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto sizes = probe(bytes);
        if (sizes.is_err()) continue;
        auto pdf = open_preview_pdf(blob(bytes));
        ASSERT_TRUE(pdf.is_ok()) << entry.path();
        for (uint32_t i = 0; i < sizes.value().size(); ++i) {
            const Png image = preview(pdf.value(), i, 200);
            const PageSize size = sizes.value()[i];
            EXPECT_EQ(image.width, 200u);
            EXPECT_NEAR(image.height, 200 * size.height / size.width, 0.51) << entry.path();
            ++previewed;
        }
    }
    EXPECT_GT(previewed, 0);
}

TEST(Preview, ThreadsShareOnePdf) {
    // Previews of one render are asked for side by side; the renderer's
    // document takes one at a time, and each image is as drawn alone.
    std::vector<TestPage> pages;
    for (int i = 0; i < 4; ++i) pages.push_back({"0 0 612 792", "", i % 2 ? 90 : 0, kUpperLeft});
    const PreviewPdf pdf = preview_of(pages);
    std::vector<std::vector<uint8_t>> alone;
    for (uint32_t i = 0; i < 4; ++i) alone.push_back(rasterise_pdf_page(pdf, i, 300).value());
    std::vector<std::vector<uint8_t>> together(16);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 16; ++t)
        threads.emplace_back([&, t] { together[t] = rasterise_pdf_page(pdf, t % 4, 300).value(); });
    for (std::thread& thread : threads) thread.join();
    for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(together[t], alone[t % 4]) << t;

    // A render's own file reads a page's boxes as the page is first asked
    // for: every page asked for at once, before any was read.
    const PreviewPdf rendered = PreviewPdf::of_render(blob(make_pdf(pages)));
    std::vector<std::vector<uint8_t>> first(16);
    threads.clear();
    for (uint32_t t = 0; t < 16; ++t)
        threads.emplace_back([&, t] { first[t] = rasterise_pdf_page(rendered, t % 4, 300).value(); });
    for (std::thread& thread : threads) thread.join();
    for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(first[t], alone[t % 4]) << t;

    std::vector<std::thread> probes;
    const auto bytes = blob(make_pdf(pages));
    std::vector<std::size_t> counts(8);
    for (std::size_t t = 0; t < 8; ++t)
        probes.emplace_back([&, t] { counts[t] = probe_pdf(bytes).value().size(); });
    for (std::thread& thread : probes) thread.join();
    for (std::size_t count : counts) EXPECT_EQ(count, 4u);
}
