// Text: embedded subsets keeping the shaped glyph ids, widths, the
// character maps that give the text back, and the cases that need more.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <regex>

#include "adjust.hpp"
#include "fixtures.hpp"
#include "surface_impl.hpp"

namespace {

using namespace pdf_test;
using platform_pdf::Color;
using platform_pdf::Document;
using platform_pdf::Fill;
using platform_pdf::font_tag;
using platform_pdf::Rgb;
using platform_pdf::Settings;
using platform_pdf::Stroke;
using platform_pdf::Transform;
using platform_pdf::Variation;

void draw_line(platform_pdf::Surface& page, const Arc<Font>& font, const std::vector<Glyph>& glyphs,
               std::string_view text, float x = 10, float y = 50, float size = 12) {
    page.push_transform(Transform::translate(x, y));
    page.draw_glyphs(font, size, glyphs, text);
    page.pop();
}

std::string one_line(const char* font_path, std::string_view text, Settings settings = {},
                     std::vector<Variation> coords = {}) {
    Document doc(settings);
    auto font = load_font(font_path, coords);
    if (!font) return {};
    auto page = doc.start_page(page_size(300, 100));
    page.set_fill(Fill{Color(Rgb{0, 0, 0})});
    draw_line(page, font, shape(font_path, text, coords), text);
    doc.finish_page(std::move(page));
    return finish_ok(doc);
}

int ink(const Raster& r) {
    int n = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.at(x, y)[0] < 128) ++n;
    return n;
}

TEST(Text, EmbedsSubsetsThatGiveTheTextBack) {
    struct Case {
        const char* font;
        const char* type;
    };
    for (Case c : {Case{kDejaVu, "CID TrueType"}, Case{kStix, "CID Type 0C"}}) {
        SCOPED_TRACE(c.font);
        std::string pdf = one_line(c.font, "Hello, Wörld! fi");
        auto path = write_pdf(pdf);
        expect_valid(path);
        auto fonts = run("pdffonts " + q(path));
        EXPECT_NE(fonts.out.find(c.type), std::string::npos) << fonts.out;
        EXPECT_NE(fonts.out.find("yes yes yes"), std::string::npos) << fonts.out;
        auto text = run("pdftotext " + q(path) + " -");
        EXPECT_NE(text.out.find("Hello, Wörld! fi"), std::string::npos) << text.out;
        // The words sit where the shaping put them.
        auto bbox = run("pdftotext -bbox " + q(path) + " -");
        std::smatch m;
        std::string out = bbox.out;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("xMin=\"([0-9.]+)\"[^>]*>W")));
        auto glyphs = shape(c.font, "Hello, ");
        float advance = 0;
        for (auto& g : glyphs) advance += g.x_advance;
        EXPECT_NEAR(std::stof(m[1]), 10 + advance * 12, 1.0);
    }
}

TEST(Text, VariableFontsAreEmbeddedPinned) {
    auto regular =
        write_pdf(one_line(kInterVariable, "Heavy", {}, {{font_tag('w', 'g', 'h', 't'), 400}}), "r.pdf");
    auto bold =
        write_pdf(one_line(kInterVariable, "Heavy", {}, {{font_tag('w', 'g', 'h', 't'), 800}}), "b.pdf");
    for (const auto& p : {regular, bold}) {
        expect_valid(p);
        std::string qdf = uncompressed(p);
        // A static instance: outlines, no variation tables.
        EXPECT_EQ(count(qdf, "fvar"), 0u);
        EXPECT_EQ(count(qdf, "gvar"), 0u);
        EXPECT_GE(count(qdf, "glyf"), 1u);
        EXPECT_NE(run("pdftotext " + q(p) + " -").out.find("Heavy"), std::string::npos);
    }
    EXPECT_GT(ink(render(bold, 1, 144)), ink(render(regular, 1, 144)) * 5 / 4);
}

// The packaged subsetter's instancer fails on damaged variation tables
// (freeing bytes it never allocated, reading null pointers), so a variable
// font whose tables fail the check is never pinned: it goes into the file
// as its default instance, whatever its coordinates.
TEST(Text, DamagedVariableFontsAreEmbeddedAtTheirDefaultInstance) {
    const Variation heavy{font_tag('w', 'g', 'h', 't'), 800};
    // Inter with its metrics variations of an unknown version.
    std::string bytes = read_file(kInterVariable);
    const std::size_t tables = (uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]);
    for (std::size_t i = 0; i < tables; ++i)
        if (bytes.compare(12 + 16 * i, 4, "HVAR") == 0) {
            const std::size_t at = (uint32_t(uint8_t(bytes[12 + 16 * i + 8])) << 24) |
                                   (uint32_t(uint8_t(bytes[12 + 16 * i + 9])) << 16) |
                                   (uint32_t(uint8_t(bytes[12 + 16 * i + 10])) << 8) |
                                   uint8_t(bytes[12 + 16 * i + 11]);
            bytes[at + 1] = 2;
        }
    auto damaged = Font::create(platform_pdf::make_blob(bytes), 0, std::vector{heavy});
    ASSERT_TRUE(damaged.is_ok()) << damaged.error();
    auto regular = load_font(kInterVariable);
    for (uint16_t g : {0, 40, 300}) EXPECT_EQ(damaged.value()->advance(g), regular->advance(g)) << g;

    auto draw = [&](const Arc<Font>& font) {
        Document doc;
        auto page = doc.start_page(page_size(300, 100));
        page.set_fill(Fill{Color(Rgb{0, 0, 0})});
        draw_line(page, font, shape(kInterVariable, "Heavy"), "Heavy");
        doc.finish_page(std::move(page));
        return write_pdf(finish_ok(doc), font == regular ? "regular.pdf" : "damaged.pdf");
    };
    const auto p = draw(damaged.value());
    expect_valid(p);
    const std::string qdf = uncompressed(p);
    EXPECT_EQ(count(qdf, "fvar"), 0u);
    EXPECT_EQ(count(qdf, "gvar"), 0u);
    EXPECT_NE(run("pdffonts " + q(p)).out.find("+Inter-Regular "), std::string::npos);
    EXPECT_NE(run("pdftotext " + q(p) + " -").out.find("Heavy"), std::string::npos);
    EXPECT_EQ(ink(render(p, 1, 144)), ink(render(draw(regular), 1, 144)));

    // Fonts made by fuzzing whose pinning failed in the packaged subsetter:
    // each is written at its default instance, or refused with a reason.
    int fonts = 0;
    for (const auto& entry :
         fs::directory_iterator(std::string(DORVEX_SOURCE_DIR) + "/platform/pdf/tests/fuzz/font_file")) {
        if (entry.path().filename().string().rfind("pinned-", 0) != 0) continue;
        SCOPED_TRACE(entry.path().string());
        for (float weight : {100.0f, 700.0f}) {
            auto font = Font::create(file_blob(entry.path().c_str()), 0,
                                     std::vector{Variation{font_tag('w', 'g', 'h', 't'), weight}});
            if (font.is_err()) continue;
            ++fonts;
            Document doc;
            auto page = doc.start_page(page_size(300, 100));
            page.set_fill(Fill{Color(Rgb{0, 0, 0})});
            std::vector<Glyph> glyphs;
            for (uint16_t g = 0; g < font.value()->glyph_count() && g < 8; ++g)
                glyphs.push_back({g, 0.5f, 0, 0, 0, g, uint32_t(g + 1)});
            draw_line(page, font.value(), glyphs, "abcdefgh");
            doc.finish_page(std::move(page));
            auto r = doc.finish();
            if (r.is_err()) {
                for (const auto& e : r.error()) EXPECT_EQ(e.kind, platform_pdf::ErrorKind::FontFailed);
                continue;
            }
            expect_valid(write_pdf(r.value()));
        }
    }
    EXPECT_GT(fonts, 0);
}

// Each instance is named by its own design, so that viewers list the
// weights there are: a named instance by its name, others by their
// coordinates. The names stay PDF names (a subset tag, no spaces).
TEST(Text, VariableFontInstancesAreNamedByTheirDesign) {
    struct Case {
        float weight;
        const char* name;
    };
    for (Case c : {Case{400, "Inter-Regular"}, Case{800, "Inter-ExtraBold"}, Case{450, "Inter_450wght"},
                   Case{612.5f, "Inter_612.5wght"}}) {
        SCOPED_TRACE(c.name);
        auto p = write_pdf(one_line(kInterVariable, "Heavy", {}, {{font_tag('w', 'g', 'h', 't'), c.weight}}));
        expect_valid(p);
        auto fonts = run("pdffonts " + q(p));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(fonts.out, m, std::regex("\\n([A-Z]{6})\\+(\\S+) +CID TrueType")))
            << fonts.out;
        EXPECT_EQ(m[2].str(), c.name);
    }
}

// A glyph that stands for a second text gets a code of its own in TrueType
// fonts (nested ActualText spans cut tagged runs short for some readers);
// in CFF fonts, whose codes are their glyph ids, it gets ActualText.
TEST(Text, AGlyphWithTwoTextsGetsACodeOfItsOwnOrActualText) {
    for (const char* font_path : {kDejaVu, kStix}) {
        SCOPED_TRACE(font_path);
        const bool truetype = font_path == kDejaVu;
        Settings s;
        s.readable = true;
        Document doc(s);
        auto font = load_font(font_path);
        auto page = doc.start_page(page_size(300, 100));
        page.set_fill(Fill{Color(Rgb{0, 0, 0})});
        auto a = shape(font_path, "A");
        auto space = shape(font_path, " ");
        // The glyph of A first stands for "A", then for "Å" (as a stand-in);
        // the space's glyph for a space, then for a no-break space, then for
        // a space again; the glyph of x for "x", then with y's for "xy".
        std::string text = "A\xC3\x85 \xC2\xA0 x xy";
        const Glyph x = shape(font_path, "x")[0];
        std::vector<Glyph> glyphs = {
            a[0], a[0], space[0], space[0], space[0], x, space[0], x, shape(font_path, "y")[0]};
        const std::size_t ranges[][2] = {{0, 1}, {1, 3}, {3, 4},  {4, 6}, {6, 7},
                                         {7, 8}, {8, 9}, {9, 11}, {9, 11}};
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i].text_start = ranges[i][0];
            glyphs[i].text_end = ranges[i][1];
        }
        draw_line(page, font, glyphs, text);
        doc.finish_page(std::move(page));
        std::string pdf = finish_ok(doc);
        EXPECT_EQ(count(pdf, "/ActualText"), truetype ? 0u : 3u);
        auto path = write_pdf(pdf);
        expect_valid(path);
        const std::string page_text = run("pdftotext " + q(path) + " -").out;
        EXPECT_NE(page_text.find("A\xC3\x85"), std::string::npos) << page_text;
        EXPECT_NE(page_text.find("x xy"), std::string::npos) << page_text;
        // The character map gives the no-break space its own code.
        EXPECT_EQ(count(pdf, "<00A0>"), truetype ? 1u : 0u);
        if (truetype) {
            EXPECT_EQ(count(run("pdffonts " + q(path)).out, "CID TrueType"), 1u);
        }
    }
}

// Codes past the glyph ids end at 0xFFFF; a glyph drawn for more texts than
// that falls back to ActualText.
TEST(Text, GlyphsForMoreTextsThanCodesGetActualText) {
    Settings s;
    s.readable = true;
    Document doc(s);
    auto font = load_font(kDejaVu);
    auto page = doc.start_page(page_size(300, 100));
    page.set_fill(Fill{Color(Rgb{0, 0, 0})});
    const Glyph x = shape(kDejaVu, "x")[0];
    const uint32_t texts = 70000;
    std::string text;
    std::vector<Glyph> glyphs;
    for (uint32_t i = 0; i < texts; ++i) {
        Glyph g = x;
        g.x_advance = 0;
        g.text_start = text.size();
        text += std::to_string(i) + ",";
        g.text_end = text.size();
        glyphs.push_back(g);
    }
    draw_line(page, font, glyphs, text);
    doc.finish_page(std::move(page));
    std::string pdf = finish_ok(doc);
    expect_valid(write_pdf(pdf));
    const std::size_t codes = 0x10000 - font->glyph_count();
    EXPECT_EQ(count(pdf, "/ActualText"), texts - 1 - codes);
}

TEST(Text, MissingGlyphsAreDrawnAndLongRunsSplit) {
    Settings s;
    s.readable = true;
    Document doc(s);
    auto font = load_font(kDejaVu);
    auto page = doc.start_page(page_size(7000, 100));
    page.set_fill(Fill{Color(Rgb{0, 0, 0})});
    // An id beyond the font's glyphs stands for its missing glyph.
    std::vector<Glyph> missing = {{60000, 0.6f, 0, 0, 0, 0, 1}};
    draw_line(page, font, missing, "?");
    // 20000 glyphs with kerning between each: TJ arrays stay in the limit.
    std::string text(20000, 'x');
    auto x = shape(kDejaVu, "x")[0];
    std::vector<Glyph> many;
    for (uint32_t i = 0; i < 20000; ++i) {
        Glyph g = x;
        g.x_advance = x.x_advance * (i % 2 ? 0.9f : 1.1f);
        g.text_start = i, g.text_end = i + 1;
        many.push_back(g);
    }
    draw_line(page, font, many, text, 10, 80, 0.5f);
    doc.finish_page(std::move(page));
    std::string pdf = finish_ok(doc);
    auto path = write_pdf(pdf);
    expect_valid(path);
    EXPECT_GT(ink(render(path, 1, 144)), 20);
    std::size_t arrays = 0;
    for (std::size_t p = pdf.find('['); p != std::string::npos; p = pdf.find('[', p + 1)) {
        std::size_t end = pdf.find("]TJ", p);
        if (end == std::string::npos) break;
        if (pdf.find('[', p + 1) < end) continue;
        std::string_view arr(pdf.data() + p, end - p);
        EXPECT_LE(count(arr, "<") + count(arr, " "), 8001u);
        ++arrays;
    }
    EXPECT_GE(arrays, 4u);
    EXPECT_EQ(count(run("pdftotext " + q(path) + " -").out, "x"), 20000u);
}

// Whether every TJ array of `content` holds only strings and numbers, the
// strings whole: an array split inside a string would leave its codes
// outside any.
bool tj_arrays_well_formed(std::string_view content, std::size_t& arrays) {
    arrays = 0;
    for (std::size_t end = content.find("]TJ"); end != std::string_view::npos;
         end = content.find("]TJ", end + 3)) {
        std::size_t p = content.rfind("\n[", end);
        if (p == std::string_view::npos) return false;
        p += 2;
        ++arrays;
        while (p < end) {
            const char c = content[p];
            if (c == ' ') {
                ++p;
            } else if (c == '(') {
                for (++p; p < end && content[p] != ')'; ++p)
                    if (content[p] == '\\') ++p;
                if (p++ >= end) return false;
            } else if (c == '<') {
                for (++p; p < end && std::isxdigit(static_cast<unsigned char>(content[p])); ++p) {
                }
                if (p >= end || content[p++] != '>') return false;
            } else if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
                while (p < end && (content[p] == '-' || content[p] == '.' ||
                                   std::isdigit(static_cast<unsigned char>(content[p]))))
                    ++p;
            } else {
                return false;
            }
        }
    }
    return true;
}

TEST(Text, LongRunsSplitBetweenItemsWhicheverComesFirst) {
    // A cluster of two equal glyphs takes ActualText; the array after its
    // span starts with an adjustment, so with one between every two glyphs
    // its arrays fill up as a string opens.
    auto x = shape(kDejaVu, "x")[0];
    std::vector<Glyph> glyphs;
    Glyph pair = x;
    pair.text_start = 0, pair.text_end = 2;
    glyphs.push_back(pair);
    glyphs.push_back(pair);
    for (uint32_t i = 0; i < 20000; ++i) {
        Glyph g = x;
        g.x_offset = i % 2 ? 0 : 0.05f;
        g.text_start = i + 2, g.text_end = i + 3;
        glyphs.push_back(g);
    }
    const std::string text(glyphs.size(), 'x');
    for (bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "readable" : "compressed");
        Settings s;
        s.readable = readable;
        Document doc(s);
        auto font = load_font(kDejaVu);
        auto page = doc.start_page(page_size(7000, 100));
        page.set_fill(Fill{Color(Rgb{0, 0, 0})});
        draw_line(page, font, glyphs, text, 10, 80, 0.5f);
        doc.finish_page(std::move(page));
        auto path = write_pdf(finish_ok(doc));
        expect_valid(path);
        std::size_t arrays = 0;
        EXPECT_TRUE(tj_arrays_well_formed(uncompressed(path), arrays));
        EXPECT_GE(arrays, 3u);
        EXPECT_EQ(count(run("pdftotext " + q(path) + " -").out, "x"), text.size());
    }
}

TEST(Text, ColourBitmapGlyphsBecomeType3) {
    Document doc;
    auto font = load_font(kEmoji);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->embedding(), platform_pdf::FontEmbedding::BitmapType3);
    auto page = doc.start_page(page_size(300, 300));
    page.set_fill(Fill{Color(Rgb{0, 0, 0})});
    std::string face = "\xF0\x9F\x98\x80";
    draw_line(page, font, shape(kEmoji, face), face, 10, 100, 80);
    // More glyphs than one Type 3 font can hold.
    std::vector<Glyph> lots;
    for (uint16_t g = 4; g < 304; ++g) lots.push_back({g, 1, 0, 0, 0, 0, 0});
    draw_line(page, font, lots, "", 0, 290, 1);
    doc.finish_page(std::move(page));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    auto fonts = run("pdffonts " + q(path));
    EXPECT_EQ(count(fonts.out, "Type 3"), 2u) << fonts.out;
    EXPECT_NE(run("pdftotext " + q(path) + " -").out.find(face), std::string::npos);
    Raster r = render(path);
    bool yellow = false;
    for (int y = 30; y < 110; ++y)
        for (int x = 10; x < 90; ++x) {
            auto p = r.at(x, y);
            yellow = yellow || (p[0] > 200 && p[1] > 150 && p[2] < 100);
        }
    EXPECT_TRUE(yellow);
}

TEST(Text, FillStrokeAndOutlines) {
    Document doc;
    auto font = load_font(kDejaVu);
    auto page = doc.start_page(page_size(300, 100));
    page.set_fill(Fill{Color(Rgb{255, 0, 0})});
    Stroke stroke;
    stroke.paint = Color(Rgb{0, 0, 255});
    stroke.width = 0.5f;
    page.set_stroke(stroke);
    EXPECT_TRUE(page.fill_is_opaque());
    draw_line(page, font, shape(kDejaVu, "Stroked"), "Stroked", 10, 40, 20);
    page.set_fill(Fill{Color(Rgb{255, 0, 0}), platform_pdf::FillRule::NonZero, 0.5f});
    EXPECT_FALSE(page.fill_is_opaque());
    auto o = shape(kDejaVu, "O")[0];
    float k = 40.0f / font->units_per_em();
    page.draw_glyph_outline(font, o.id, Transform{k, 0, 0, -k, 200, 80});
    doc.finish_page(std::move(page));
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    std::string qdf = uncompressed(path);
    EXPECT_NE(qdf.find("2 Tr"), std::string::npos);
    Raster r = render(path);
    int blue = 0, pink = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            auto p = r.at(x, y);
            if (p[2] > 150 && p[0] < 100) ++blue;
            if (x > 190 && p[0] > 200 && p[1] > 100 && p[1] < 160) ++pink;
        }
    EXPECT_GT(blue, 10);
    EXPECT_GT(pink, 20);
}

// The shortcuts for the common run (the loop for plain glyphs, the set-up
// written again) write what the general path writes, on runs that leave
// them and come back: glyphs drawn the first time and again,
// the missing glyph, a glyph for several characters and glyphs for one,
// glyphs for no text, a glyph for a second text, ranges out of order or
// past the text, codes that need escapes,
// offsets up and down, colours, opacities, strokes, the state a shape
// left, tiny and huge sizes and places, long justified runs across the
// writer's buffer and the array's limit, an artifact and a link,
// several fonts (TrueType, CFF, Type 3) and marked text.
TEST(Text, PlainGlyphsWriteWhatTheGeneralPathWrites) {
    struct Run {
        const char* font;
        std::string text;
        std::vector<Glyph> glyphs;
        float size = 10;
        Transform at = Transform::translate(10, 40);
        Color color = Rgb{0, 0, 0};
        bool stroke = false, marked = false, artifact = false;
        float opacity = 1;
        bool shape = false;  // a filled shape before it, in the stream's own state
    };
    const auto with_ranges = [](std::vector<Glyph> gs, std::vector<std::pair<uint32_t, uint32_t>> ranges) {
        for (std::size_t i = 0; i < gs.size() && i < ranges.size(); ++i)
            gs[i].text_start = ranges[i].first, gs[i].text_end = ranges[i].second;
        return gs;
    };
    const std::string words = "Quick brown foxes (jump) over \\lazy\\ dogs.";
    std::vector<Run> runs;
    for (int k = 0; k < 2; ++k) runs.push_back({kDejaVu, words, shape(kDejaVu, words)});
    runs.push_back({kDejaVu, "fine fit", shape(kDejaVu, "fine fit")});
    // Glyph ids whose bytes are delimiters, escapes or line ends.
    std::vector<Glyph> odd;
    std::string odd_text;
    for (uint16_t id : {40, 41, 92, 13, 10, 0x0A28, 0x295C, 3, 40, 41}) {
        odd.push_back({id, 0.5f, 0, 0, 0, static_cast<uint32_t>(odd_text.size()),
                       static_cast<uint32_t>(odd_text.size() + 1)});
        odd_text += static_cast<char>('a' + odd.size() % 26);
    }
    runs.push_back({kDejaVu, odd_text, odd});
    runs.push_back({kDejaVu, odd_text, odd});
    // The missing glyph, a glyph for no text, two glyphs for one character
    // and a glyph of "x" for another text, between plain ones.
    std::vector<Glyph> mixed = shape(kDejaVu, "xxxxxxxx");
    mixed[2].id = 60000;
    mixed = with_ranges(mixed, {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 5}, {4, 5}, {5, 7}, {7, 8}});
    runs.push_back({kDejaVu, "xxxx\xC3\x85x", mixed});
    runs.push_back({kDejaVu, "xxxx\xC3\x85x", mixed});
    // Runs that begin with what the plain loop leaves to the general path
    // (the first glyph's place is then written by that path): a glyph met
    // before for another text, the missing glyph, a glyph for no text, two
    // glyphs for one character, a glyph for two; and with what it takes
    // after a place of its own: a lone glyph, a first glyph moved up and
    // along, one moved by a hair.
    const std::vector<Glyph> xs = shape(kDejaVu, "xx");
    runs.push_back({kDejaVu, "yx", xs});
    runs.push_back({kDejaVu, "xx", with_ranges(xs, {{0, 1}})});
    runs.back().glyphs[0].id = 60000;
    runs.push_back({kDejaVu, "xx", with_ranges(xs, {{0, 0}, {0, 2}})});
    runs.push_back({kDejaVu, "xx", with_ranges(xs, {{0, 1}, {0, 1}})});
    runs.push_back({kDejaVu, "\xC3\x85x", with_ranges(xs, {{0, 2}, {2, 3}})});
    runs.push_back({kDejaVu, "x", shape(kDejaVu, "x")});
    std::vector<Glyph> lifted = shape(kDejaVu, words);
    lifted[0].y_offset = 0.3f;
    lifted[0].x_offset = -0.02f;
    runs.push_back({kDejaVu, words, lifted});
    lifted[0].y_offset = 0;
    lifted[0].x_offset = 1e-9f;
    runs.push_back({kDejaVu, words, lifted});
    // Ranges out of order and past the text.
    const std::vector<Glyph> wild = with_ranges(shape(kDejaVu, "xyzx"), {{2, 1}, {1, 9}, {0, 1}, {3, 4}});
    for (int k = 0; k < 2; ++k) runs.push_back({kDejaVu, "xyzx", wild});
    // Offsets that leave the line and come back, and a pen that drifts.
    std::vector<Glyph> wavy = shape(kDejaVu, words);
    for (std::size_t i = 0; i < wavy.size(); ++i) {
        if (i % 7 == 3) wavy[i].y_offset = 0.25f;
        if (i % 5 == 1) wavy[i].x_offset = -0.013f * static_cast<float>(i);
        if (i % 11 == 4) wavy[i].y_advance = 0.01f;
        wavy[i].x_advance *= i % 2 ? 1.0003f : 0.9991f;
    }
    runs.push_back({kDejaVu, words, wavy});
    // Offsets about the smallest adjustment written, either side of it.
    std::vector<Glyph> near = shape(kDejaVu, words);
    constexpr float kNearHalf[] = {0.00045f, -0.00045f, 0.000449f,  0.00045001f, 0.0004499f, 0.0005f,
                                   -0.0005f, 0.00055f,  -0.000551f, 0.00044f,    0.00046f,   0.0f};
    for (std::size_t i = 0; i < near.size(); ++i) near[i].x_offset = kNearHalf[i % std::size(kNearHalf)];
    runs.push_back({kDejaVu, words, near});
    Run red{kDejaVu, words, shape(kDejaVu, words)};
    red.color = Rgb{255, 0, 0};
    runs.push_back(red);
    Run stroked = red;
    stroked.stroke = true;
    runs.push_back(stroked);
    runs.push_back(red);
    Run faint = red;
    faint.opacity = 0.5f;
    runs.push_back(faint);
    runs.push_back(faint);
    runs.push_back(red);
    Run after_shape = red;
    after_shape.shape = true;
    runs.push_back(after_shape);
    runs.push_back(red);
    for (float size : {1e-4f, 0.37f, 1234.5f, 3e7f}) {
        Run r{kDejaVu, words, shape(kDejaVu, words), size};
        runs.push_back(r);
    }
    for (Transform t : {Transform::translate(-12345.678f, 1e6f), Transform{0.5f, 0.2f, -0.1f, 2, 1e-5f, -3},
                        Transform::translate(1e-7f, -1e-7f)}) {
        Run r{kDejaVu, words, shape(kDejaVu, words)};
        r.at = t;
        runs.push_back(r);
    }
    for (int k = 0; k < 2; ++k) runs.push_back({kStix, words, shape(kStix, words)});
    runs.push_back(
        {kEmoji, "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80", shape(kEmoji, "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80")});
    Run marked{kDejaVu, words, shape(kDejaVu, words)};
    marked.marked = true;
    runs.push_back(marked);
    runs.push_back({kDejaVu, words, shape(kDejaVu, words)});
    // Long runs of glyphs drawn before, spaced as justified lines are (an
    // adjustment at most gaps, some past what tenths spell), across the
    // writer's buffer and past the array's limit of items.
    std::string long_text;
    for (int k = 0; k < 60; ++k) long_text += words + " ";
    std::vector<Glyph> justified = shape(kDejaVu, long_text);
    for (std::size_t i = 0; i < justified.size(); ++i) {
        if (long_text[justified[i].text_start] == ' ') justified[i].x_advance += 0.0123f * (i % 9);
        if (i % 97 == 50) justified[i].x_offset = i % 2 ? 150.0f : -0.02f;
    }
    runs.push_back({kDejaVu, long_text, justified});
    const std::string many(9000, 'x');
    std::vector<Glyph> spread = shape(kDejaVu, many);
    for (std::size_t i = 0; i < spread.size(); ++i) spread[i].x_advance *= i % 2 ? 1.01f : 0.99f;
    for (int k = 0; k < 2; ++k) runs.push_back({kDejaVu, many, spread});
    Run page_number{kDejaVu, long_text, justified};
    page_number.artifact = true;
    runs.push_back(page_number);

    Stroke blue_line;
    blue_line.paint = Color(Rgb{0, 0, 255});
    blue_line.width = 0.25f;
    // Told, where it holds, that a run has no offsets nor vertical
    // advances (as its caller mostly knows).
    const auto flat = [](const std::vector<Glyph>& gs) {
        return std::all_of(gs.begin(), gs.end(), [](const Glyph& g) {
            return g.x_offset == 0 && g.y_advance == 0 && g.y_offset == 0;
        });
    };
    const auto draw = [&](Settings settings, bool shortcuts, bool told_flat = false) {
        platform_pdf::detail::text_shortcuts = shortcuts;
        Document doc(settings);
        std::map<std::string, Arc<Font>> fonts;
        auto page = doc.start_page(page_size(400, 400));
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const Run& r = runs[k];
            Arc<Font>& font = fonts[r.font];
            if (!font) font = load_font(r.font);
            // Each run at a place of its own, so that each is reported.
            page.set_location(k);
            if (r.shape) {
                page.set_fill(Fill{Color(Rgb{0, 0, 255})});
                page.draw_path(rect(5, 5, 2, 2));
            }
            if (r.marked) page.begin_span({});
            if (r.artifact)
                page.begin_artifact(platform_pdf::ArtifactType::Pagination,
                                    platform_pdf::ArtifactSubtype::PageNum, std::nullopt);
            page.set_fill(Fill{r.color, platform_pdf::FillRule::NonZero, r.opacity});
            page.set_stroke(r.stroke ? std::optional<Stroke>(blue_line) : std::nullopt);
            page.draw_glyphs_at(r.at, font, r.size, r.glyphs, r.text, told_flat && flat(r.glyphs));
            if (r.marked || r.artifact) page.end_marked();
        }
        doc.finish_page(std::move(page));
        doc.add_link(0,
                     platform_pdf::LinkAnnotation{
                         {platform_pdf::Rect{10, 30, 60, 45}}, platform_pdf::Destination{0, 0, 50}, {}, {}});
        std::string out = finished_or_errors(doc);
        platform_pdf::detail::text_shortcuts = true;
        return out;
    };
    Settings readable;
    readable.readable = true;
    Settings tagged = readable;
    tagged.tagged = true;
    Settings ua = tagged;
    ua.ua1 = true;
    Settings archival = readable;
    archival.pdfa = 3;
    // Codes go in literal strings only when not readable.
    Settings literal_tagged = tagged;
    literal_tagged.readable = false;
    Settings literal_archival = archival;
    literal_archival.readable = false;
    for (const Settings& s : {readable, tagged, ua, archival, Settings{}, literal_tagged, literal_archival}) {
        // What the standards' checks report is compared too.
        const std::string general = draw(s, false);
        EXPECT_EQ(draw(s, true), general);
        EXPECT_EQ(draw(s, true, true), general);
        if (!s.ua1 && !s.pdfa) {
            EXPECT_NE(general.rfind("errors:", 0), 0u) << general;
        }
    }
}

// A run drawn at a place writes what pushing the place, drawing and popping
// write, when the same run comes again (its operators are reused) and when
// anything it depends on changed between: the colour, the state the stream
// has set, the font, the glyphs, a nesting past the saved levels, marked
// text, Type 3 glyphs and what conformance reports; and a run too long for
// the copies' buffer.
TEST(Text, RunsDrawnAtAPlaceWriteWhatPushDrawAndPopWrite) {
    struct Step {
        const char* font;
        std::string text;
        Color color;
        int depth = 0;        // transforms pushed around the run
        bool shape = false;   // a filled shape before it, in another colour
        bool offset = false;  // a glyph moved by a hair
        float dy = 0;         // moved down from the others' line
    };
    const Color black = Rgb{0, 0, 0}, red = Rgb{255, 0, 0};
    // The glyph of A standing for "A" and then for "Å" is marked text.
    const std::string two = "A\xC3\x85";
    // Operators longer than the copies' buffer takes.
    const std::string dots(2500, '.');
    const std::vector<Step> steps = {
        {kDejaVu, ".", black},
        {kDejaVu, ".", black},
        {kDejaVu, ".", black, 0, true},
        {kDejaVu, ".", black},
        {kDejaVu, ".", red},
        {kDejaVu, ".", red},
        {kDejaVu, ".", red, 0, false, true},
        {kStix, ".", red},
        {kDejaVu, ". .", red},
        {kDejaVu, ". .", red},
        {kDejaVu, two, black},
        {kDejaVu, two, black},
        {kDejaVu, ".", black},
        {kDejaVu, ".", black, 24},
        {kDejaVu, ".", black, 24},
        {kDejaVu, ".", black, 3},
        {kDejaVu, ".", black, 3},
        {kEmoji, "\xF0\x9F\x98\x80", black},
        {kEmoji, "\xF0\x9F\x98\x80", black},
        {kDejaVu, "", black},
        {kDejaVu, "", black},
        {kDejaVu, ".", black},
        {kDejaVu, ".", black, 0, false, false, 12.5f},
        {kDejaVu, ".", black, 0, false, false, 12.5f},
        {kDejaVu, ".", black, 0, false, false, -3},
        {kDejaVu, ".", black},
        {kDejaVu, dots, black},
        {kDejaVu, dots, black},
    };
    const auto draw = [&](Settings settings, bool at) {
        Document doc(settings);
        std::map<std::string, Arc<Font>> fonts;
        auto page = doc.start_page(page_size(300, 300));
        float x = 5;
        for (const Step& s : steps) {
            Arc<Font>& font = fonts[s.font];
            if (!font) font = load_font(s.font);
            std::vector<Glyph> glyphs = shape(s.font, s.text == two ? "AA" : s.text);
            if (s.text == two) {
                glyphs[0].text_start = 0, glyphs[0].text_end = 1;
                glyphs[1].text_start = 1, glyphs[1].text_end = 3;
            }
            if (s.text.empty()) glyphs = shape(s.font, "x");
            if (s.offset) glyphs[0].y_offset += 1e-3f;
            if (s.shape) {
                page.set_fill(Fill{Color(Rgb{0, 0, 255})});
                page.draw_path(rect(x, 5, 2, 2));
            }
            for (int d = 0; d < s.depth; ++d) page.push_transform(Transform::translate(0.5f, 0.25f));
            page.set_fill(Fill{s.color});
            page.set_stroke(std::nullopt);
            const Transform t = Transform::translate(x, 40 + s.dy);
            if (at) {
                page.draw_glyphs_at(t, font, 10, glyphs, s.text);
            } else {
                page.push_transform(t);
                page.draw_glyphs(font, 10, glyphs, s.text);
                page.pop();
            }
            for (int d = 0; d < s.depth; ++d) page.pop();
            x += 13.5f;
        }
        doc.finish_page(std::move(page));
        return finished_or_errors(doc);
    };
    Settings readable;
    readable.readable = true;
    Settings ua;
    ua.ua1 = true;
    ua.readable = true;
    Settings archival;
    archival.pdfa = 3;
    archival.readable = true;
    for (const Settings& s : {readable, ua, archival, Settings{}}) {
        const std::string apart = draw(s, false);
        EXPECT_EQ(draw(s, true), apart);
        EXPECT_FALSE(apart.empty());
    }
}

// A run drawn under each of many transforms writes what drawing it under
// each in turn writes: a row of dots, the row again, rows that change their
// line, that scale or stay at the origin, runs that are never reused (a
// stroke, a nesting past the saved levels), a new colour, Type 3 glyphs,
// operators too long to copy with the head or to gather in the buffer, and
// no transforms at all.
TEST(Text, RunsDrawnAtEachTransformWriteWhatDrawingAtEachWrites) {
    struct Row {
        const char* font;
        std::string text;
        Color color;
        std::vector<Transform> at;
        int depth = 0;
        bool stroke = false;
    };
    const Color black = Rgb{0, 0, 0}, red = Rgb{255, 0, 0};
    const auto row = [](float x, float y, int n, float dx, float dy = 0) {
        std::vector<Transform> out;
        for (int i = 0; i < n; ++i) out.push_back(Transform::translate(x + dx * i, y + dy * i));
        return out;
    };
    std::vector<Transform> mixed = row(5, 120, 3, 4.5f);
    mixed.push_back(Transform{2, 0, 0, 2, 40, 120});
    mixed.push_back(Transform{});
    mixed.push_back(Transform::translate(0, 0));
    mixed.push_back(Transform::translate(60, 120));
    const std::string long_run(60, '.'), longer_run(2500, '.');
    const std::vector<Row> rows = {
        {kDejaVu, ".", black, row(5, 40, 50, 4.25f)},
        {kDejaVu, ".", black, row(5, 60, 50, 4.25f)},
        {kDejaVu, ".", black, row(5, 80, 20, 4.25f, 1.5f)},
        {kDejaVu, ".", black, mixed},
        {kDejaVu, ".", black, row(5, 140, 10, 4.25f), 0, true},
        {kDejaVu, ".", black, row(5, 160, 10, 4.25f), 24},
        {kDejaVu, ".", red, {}},
        {kDejaVu, ".", red, row(5, 180, 10, 4.25f)},
        {kDejaVu, ".", red, row(5, 190, 10, 4.25f), 3},
        {kEmoji, "\xF0\x9F\x98\x80", black, row(5, 200, 5, 12)},
        {kDejaVu, long_run, black, row(5, 230, 4, 0.5f)},
        {kDejaVu, longer_run, black, row(5, 240, 3, 0.5f)},
        {kDejaVu, ".", black, row(5, 260, 1, 4.25f)},
    };
    const auto draw = [&](Settings settings, bool each) {
        Document doc(settings);
        std::map<std::string, Arc<Font>> fonts;
        auto page = doc.start_page(page_size(300, 300));
        for (const Row& r : rows) {
            Arc<Font>& font = fonts[r.font];
            if (!font) font = load_font(r.font);
            const std::vector<Glyph> glyphs = shape(r.font, r.text);
            for (int d = 0; d < r.depth; ++d) page.push_transform(Transform::translate(0.5f, 0.25f));
            page.set_fill(Fill{r.color});
            page.set_stroke(r.stroke ? std::optional<Stroke>(Stroke{Color(red), 0.5f}) : std::nullopt);
            if (each) {
                page.draw_glyphs_at_each(r.at, font, 10, glyphs, r.text);
            } else {
                for (const Transform& t : r.at) page.draw_glyphs_at(t, font, 10, glyphs, r.text);
            }
            for (int d = 0; d < r.depth; ++d) page.pop();
        }
        doc.finish_page(std::move(page));
        return finished_or_errors(doc);
    };
    Settings readable;
    readable.readable = true;
    for (const Settings& s : {readable, Settings{}}) {
        const std::string apart = draw(s, false);
        EXPECT_EQ(draw(s, true), apart);
        EXPECT_NE(apart.rfind("errors:", 0), 0u) << apart;
    }
}

// The word boxes pdftotext reads, each as its text and four numbers.
std::vector<std::pair<std::string, std::array<double, 4>>> word_boxes(const fs::path& pdf) {
    const std::string html = run("pdftotext -bbox " + q(pdf) + " -").out;
    static const std::regex word(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
        "yMax=\"([-0-9.]+)\">([^<]*)</word>");
    std::vector<std::pair<std::string, std::array<double, 4>>> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.push_back({m[5], {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])}});
    }
    return out;
}

Settings readable_settings() {
    Settings s;
    s.readable = true;
    return s;
}

// Copies of one glyph at a fixed step are one string whose character
// spacing makes the step: they read as each copy placed on its own and
// land where those do (the last of 5,000 within a thousandth of a point),
// at sizes written with decimals, in archival output and with codes
// written literally; a string is split before archival readers' limit, and
// the spacing goes with the copies (a run after them on their line keeps
// its own). What one string cannot write is written as each copy placed on
// its own: a Type 3 glyph, a stroke, a nesting past the saved levels, a
// glyph that stands for another text already, no copies.
TEST(Text, CopiesOfAGlyphAtAStepAreOneStringSpacedByIt) {
    enum class Form { String, Apart };
    struct Case {
        const char* font;
        std::string text;
        std::size_t copies;
        double step;
        float size = 10;
        Form form = Form::String;
        bool stroke = false;
        int depth = 0;
        bool other_text = false;  // the glyph drawn for another text first
        Settings settings = readable_settings();
    };
    Settings archival = readable_settings();
    archival.pdfa = 3;
    const std::string ring = "\xC3\x85";  // drawn with the glyph of A
    const std::vector<Case> cases = {
        {kDejaVu, ".", 40, 4.25},
        {kDejaVu, ".", 57, 3.07 + 1.65, 10.95f},
        {kDejaVu, ".", 30, 2.5, 10, Form::String, false, 0, false, archival},
        {kDejaVu, ".", 30, 2.5, 10, Form::String, false, 0, false, Settings{}},
        {kStix, ".", 25, 5.125, 11},
        {kDejaVu, ".", 5000, 0.11, 1},
        {kDejaVu, ".", 20000, 0.0275, 1},
        {kDejaVu, ".", 1, 4},
        {kEmoji, "\xF0\x9F\x98\x80", 6, 12, 10, Form::Apart},
        {kDejaVu, ".", 20, 4, 10, Form::Apart, true},
        {kDejaVu, ".", 20, 4, 10, Form::Apart, false, 24},
        {kDejaVu, ring, 20, 8, 10, Form::Apart, false, 0, true},
        {kDejaVu, ".", 0, 4, 10, Form::Apart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.copies << " " << c.step << " " << c.size);
        const char* shaped = c.text == ring ? "A" : c.text.c_str();
        const Glyph one = [&] {
            Glyph g = shape(c.font, shaped)[0];
            g.text_end = static_cast<uint32_t>(c.text.size());
            return g;
        }();
        const float page_width = static_cast<float>(c.step * static_cast<double>(c.copies)) + 80;
        // The copies, one run placing each copy, or each copy its own run.
        enum class Draw { Copies, OneRun, EachOwn };
        const auto draw = [&](Draw how) {
            Document doc(c.settings);
            auto font = load_font(c.font);
            auto page = doc.start_page(page_size(page_width, 100));
            page.set_fill(Fill{Color(Rgb{0, 0, 0})});
            if (c.other_text)
                page.draw_glyphs_at(Transform::translate(5, 20), font, 10, shape(c.font, "A"), "A");
            for (int d = 0; d < c.depth; ++d) page.push_transform(Transform::translate(0.5f, 0.25f));
            page.set_stroke(c.stroke ? std::optional<Stroke>(Stroke{Color(Rgb{255, 0, 0}), 0.5f})
                                     : std::nullopt);
            const Transform at = Transform::translate(10, 50);
            if (how == Draw::Copies) {
                page.draw_glyph_copies_at(at, font, c.size, one, c.text, c.copies, c.step);
            } else if (how == Draw::OneRun) {
                std::vector<Glyph> run;
                std::string texts;
                for (std::size_t k = 0; k < c.copies; ++k) {
                    Glyph g = one;
                    g.x_offset = static_cast<float>(static_cast<double>(k) * c.step / c.size) + one.x_offset;
                    g.x_advance = 0;
                    g.text_start = static_cast<uint32_t>(texts.size());
                    texts += c.text;
                    g.text_end = static_cast<uint32_t>(texts.size());
                    run.push_back(g);
                }
                page.draw_glyphs_at(at, font, c.size, run, texts);
            } else {
                std::vector<Transform> each;
                for (std::size_t k = 0; k < c.copies; ++k)
                    each.push_back(
                        Transform::translate(static_cast<float>(10 + static_cast<double>(k) * c.step), 50));
                page.draw_glyphs_at_each(each, font, c.size, std::span<const Glyph>(&one, 1), c.text);
            }
            // A run after them on their line.
            page.set_stroke(std::nullopt);
            const float after = 20 + static_cast<float>(c.step * static_cast<double>(c.copies));
            page.draw_glyphs_at(Transform::translate(after, 50), font, 10, shape(c.font, "xyz"), "xyz");
            for (int d = 0; d < c.depth; ++d) page.pop();
            doc.finish_page(std::move(page));
            return finished_or_errors(doc);
        };
        const std::string copies = draw(Draw::Copies);
        ASSERT_NE(copies.rfind("errors:", 0), 0u) << copies;
        if (c.form == Form::Apart) {
            EXPECT_EQ(copies, draw(Draw::OneRun));
            continue;
        }
        // Each copy in a text object of its own is where the copies go
        // (one run placing each copy drifts by hundredths of a point over
        // thousands of copies).
        const std::string apart = draw(Draw::EachOwn);
        const auto path = write_pdf(copies, "copies.pdf"), apart_path = write_pdf(apart, "apart.pdf");
        expect_valid(path);
        const std::string content = uncompressed(path);
        EXPECT_EQ(count(content, " Tc\n"), 1u);
        // One array of strings with no adjustment between the copies.
        EXPECT_EQ(spaced_strings(content), (c.copies + 7999) / 8000);
        const auto words = word_boxes(path), apart_words = word_boxes(apart_path);
        ASSERT_EQ(words.size(), apart_words.size());
        ASSERT_FALSE(words.empty());
        double worst = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].first, apart_words[i].first);
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::fabs(words[i].second[k] - apart_words[i].second[k]));
        }
        EXPECT_LE(worst, 1e-3);
        EXPECT_EQ(words.back().first, "xyz");
        EXPECT_EQ(run("pdftotext " + q(path) + " -").out, run("pdftotext " + q(apart_path) + " -").out);
    }
}

// Rows of copies on one page, at other steps, sizes and glyphs and again
// at one before, each write the text object their row writes on a page of
// its own: the spacing worked out for a row is never another's. Codes
// that a literal string escapes are copied whole, across the buffer's
// pieces.
TEST(Text, RowsOfCopiesOnOnePageWriteWhatEachWritesAlone) {
    struct Row {
        std::string text;
        std::size_t copies;
        double step;
        float size;
        uint16_t id = 0;  // a glyph id of its own, else the text's glyph
    };
    const std::vector<Row> rows = {
        {".", 40, 4.25, 10},       {".", 40, 3.5, 10},         {".", 40, 4.25, 10},
        {".", 40, 4.25, 10},       {".", 40, 4.25, 11},        {",", 30, 4.25, 10},
        {"(", 5000, 0.5, 1, 0x28}, {"\\", 3000, 0.5, 1, 0x5C}, {".", 40, 4.25, 10},
    };
    // The lines of each text object of the stream, in order.
    const auto text_objects = [](const std::string& file) {
        std::vector<std::string> out;
        std::istringstream in(file);
        std::string line, object;
        bool inside = false;
        while (std::getline(in, line)) {
            if (line == "BT") inside = true;
            if (inside) object += line + "\n";
            if (line == "ET") {
                out.push_back(object);
                object.clear();
                inside = false;
            }
        }
        return out;
    };
    Settings literal;
    literal.device_independent_color = false;
    for (const Settings& settings : {readable_settings(), literal}) {
        SCOPED_TRACE(settings.readable ? "readable" : "literal");
        const auto draw = [&](std::span<const Row> drawn) {
            Document doc(settings);
            auto font = load_font(kDejaVu);
            auto page = doc.start_page(page_size(2600, 40.0f * static_cast<float>(rows.size())));
            page.set_fill(Fill{Color(Rgb{0, 0, 0})});
            float y = 20;
            for (const Row& r : drawn) {
                Glyph one = shape(kDejaVu, r.id ? "x" : r.text)[0];
                if (r.id) one.id = r.id;
                one.text_end = static_cast<uint32_t>(r.text.size());
                page.draw_glyph_copies_at(Transform::translate(10, y), font, r.size, one, r.text, r.copies,
                                          r.step);
                y += 30;
            }
            doc.finish_page(std::move(page));
            const std::string bytes = finished_or_errors(doc);
            EXPECT_NE(bytes.rfind("errors:", 0), 0u) << bytes;
            return text_objects(uncompressed(write_pdf(bytes, "rows.pdf")));
        };
        std::vector<std::string> alone;
        for (const Row& r : rows) {
            const std::vector<std::string> one = draw(std::span<const Row>(&r, 1));
            ASSERT_EQ(one.size(), 1u);
            EXPECT_EQ(count(one[0], " Tc\n"), 1u) << one[0];
            alone.push_back(one[0]);
        }
        EXPECT_EQ(draw(rows), alone);
    }
}

// The adjustments' rounding is std::round's: halves away from zero, the
// edges of the exact range, values past it and not finite; then a sweep of
// every 4099th bit pattern.
// Every adjustment below the limit is spelt from its tenths as put_real
// spells the float: the fast form may never write other bytes.
TEST(Text, AdjustmentsInTenthsAreWrittenAsRealsAre) {
    const auto limit = static_cast<int32_t>(platform_pdf::detail::kTenthsLimit);
    for (int32_t k = -limit + 1; k < limit; ++k) {
        const float tenths = static_cast<float>(k);
        char want[platform_pdf::kRealRoom + 1], got[platform_pdf::kRealRoom + 1];
        const std::string_view w(want, platform_pdf::put_real(want, tenths / 10.0f) - want);
        const std::string_view g(got, platform_pdf::detail::put_tenths(got, tenths) - got);
        ASSERT_EQ(w, g) << k;
    }
}

// The table of adjustments' texts gives what put_tenths spells, for
// values met again, values that take another's slot and back, and every
// value once.
TEST(Text, AdjustmentsFromTheTableAreSpeltAsTheirTenthsAre) {
    const auto limit = static_cast<int32_t>(platform_pdf::detail::kTenthsLimit);
    platform_pdf::SurfaceImpl::TenthsTexts table;
    const auto check = [&](int32_t k) {
        const float tenths = static_cast<float>(k);
        char want[platform_pdf::kRealRoom + 1], got[platform_pdf::kRealRoom + 1];
        const std::string_view w(want, platform_pdf::detail::put_tenths(want, tenths) - want);
        const std::string_view g(got, table.put(got, tenths) - got);
        ASSERT_EQ(w, g) << k;
    };
    for (int round = 0; round < 3; ++round)
        for (int32_t k : {-130, 29, 0, 10, -130, 20, 1, -1, limit - 1, -limit + 1, 64, -64, 65536, 130})
            check(k);
    for (int32_t k = -limit + 1; k < limit; k += 7) check(k);
}

TEST(Text, AdjustmentsRoundAsTheLibraryDoes) {
    const float cases[] = {0.0f,        -0.0f,      0.5f,        -0.5f,        1.5f,   -1.5f,
                           2.5f,        -2.5f,      0.49999997f, -0.49999997f, 1e-30f, 4194303.5f,
                           -4194303.5f, 4194304.0f, -4194304.5f, 8388607.5f,   1e30f,  -1e30f,
                           INFINITY,    -INFINITY,  NAN};
    auto same = [](float x) {
        const float want = std::round(x), got = platform_pdf::detail::round_adjust(x);
        return (std::isnan(want) && std::isnan(got)) || want == got;
    };
    for (float x : cases) EXPECT_TRUE(same(x)) << x;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
        const float x = std::bit_cast<float>(static_cast<uint32_t>(bits));
        ASSERT_TRUE(same(x)) << x;
    }
}

}  // namespace
