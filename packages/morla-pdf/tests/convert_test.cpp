// Hand-built frames through the whole export: pages with bleed and
// background, groups with transforms and clips, shapes, gradients, tilings
// and text, checked with the PDF tools and by rendering.
#include <bit>
#include <limits>

#include "context.hpp"
#include "doc_fixtures.hpp"
#include "items.hpp"
#include "morla_library/layout/transform.hpp"
#include "morla_library/visualize/tiling_data.hpp"
#include "morla_utils/stack.hpp"

namespace {

using namespace doc_test;
using pdf_test::count;
using pdf_test::expect_valid;
using pdf_test::field;
using pdf_test::q;
using pdf_test::Raster;
using pdf_test::render;
using pdf_test::run;
using pdf_test::write_pdf;

bool near(std::array<int, 3> px, std::array<int, 3> want, int tol = 40) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - want[i]) > tol) return false;
    return true;
}
#define EXPECT_PIXEL(r, x, y, ...)                                                                     \
    do {                                                                                               \
        auto px_ = (r).at((x), (y));                                                                   \
        EXPECT_TRUE(near(px_, __VA_ARGS__))                                                            \
            << "pixel (" << (x) << ", " << (y) << ") is " << px_[0] << " " << px_[1] << " " << px_[2]; \
    } while (0)

constexpr std::array<int, 3> kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST(Convert, BleedBackgroundAndCropBox) {
    lf::Frame frame = lf::Frame::hard(sz(100, 60));
    frame.push_item(at(0, 0), rect_item(sz(20, 20), vz::Paint(rgb(0, 0, 1))));
    Page page = page_of(frame);
    page.bleed = morla_library::layout::Sides<Abs>::splat(pt(10));
    page.fill = morla_library::foundations::smart::Smart<std::optional<vz::Paint>>::custom(
        std::optional<vz::Paint>(vz::Paint(rgb(1, 0, 0))));
    PagedDocument doc;
    doc.pages.push_back(page);
    doc.pages.push_back(page_of(lf::Frame::hard(sz(1, 1))));
    auto path = write_pdf(export_ok(doc));
    expect_valid(path);
    auto info = run("pdfinfo -f 1 -l 2 -box " + q(path)).out;
    EXPECT_EQ(field(info, "Page    1 MediaBox"), "0.00     0.00   120.00    80.00");
    EXPECT_EQ(field(info, "Page    1 CropBox"), "10.00    10.00   110.00    70.00");
    // A page of 1 pt is raised to 3 pt and has no bleed, so no crop box of its own.
    EXPECT_EQ(field(info, "Page    2 size"), "3 x 3 pts");
    Raster r = render(path);
    EXPECT_PIXEL(r, 2, 2, kRed);     // the background fills the bleed
    EXPECT_PIXEL(r, 15, 15, kBlue);  // the content starts inside it
    EXPECT_PIXEL(r, 60, 40, kRed);
    // Without a fill nothing is drawn behind the page.
    PagedDocument bare;
    bare.pages.push_back(page_of(frame));
    EXPECT_EQ(render(write_pdf(export_ok(bare), "bare.pdf")).at(50, 40)[1], 255);
}

TEST(Convert, GroupsTransformAndClip) {
    lf::Frame inner = lf::Frame::soft(sz(80, 80));
    inner.push_item(at(0, 0), rect_item(sz(80, 80), vz::Paint(rgb(0, 0, 1))));
    lf::GroupItem clipped(inner);
    clipped.extra_mut().clip = vz::Curve::rect(sz(20, 20));
    lf::GroupItem moved(lf::Frame::soft(sz(10, 10)));
    moved.frame.push_item(at(0, 0), rect_item(sz(10, 10), vz::Paint(rgb(1, 0, 0))));
    moved.extra_mut().transform = lf::Transform::scale(Ratio(2), Ratio(2));
    lf::Frame frame = lf::Frame::hard(sz(200, 100));
    frame.push_item(at(10, 10), lf::FrameItem(std::move(clipped)));
    frame.push_item(at(100, 10), lf::FrameItem(std::move(moved)));
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    std::string pdf = export_ok(doc, readable());
    auto path = write_pdf(pdf);
    expect_valid(path);
    EXPECT_EQ(count(pdf, "W n"), 1u);
    Raster r = render(path);
    EXPECT_PIXEL(r, 15, 15, kBlue);
    EXPECT_PIXEL(r, 35, 35, kWhite);  // outside the clip
    EXPECT_PIXEL(r, 118, 28, kRed);   // the scaled square reaches 20 pt
    EXPECT_PIXEL(r, 125, 35, kWhite);
}

TEST(Convert, StrokesWithDashesAndZeroWidth) {
    vz::FixedStroke dashed = vz::FixedStroke::layout_default();
    dashed.thickness = pt(4);
    dashed.dash = vz::FixedDashPattern{{pt(3), pt(2)}, pt(1)};
    vz::FixedStroke none = vz::FixedStroke::layout_default();
    none.thickness = pt(0);
    lf::Frame frame = lf::Frame::hard(sz(100, 100));
    frame.push_item(at(10, 10), rect_item(sz(50, 50), std::nullopt, dashed));
    frame.push_item(at(10, 70), rect_item(sz(10, 10), std::nullopt, none));
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    std::string pdf = export_ok(doc, readable());
    expect_valid(write_pdf(pdf));
    EXPECT_NE(pdf.find("[3 2] 1 d"), std::string::npos);
    // The stroke of no width draws nothing: one path painted in all.
    EXPECT_EQ(count(pdf, "\nS\n") + count(pdf, " S\n"), 1u) << pdf;
}

TEST(Convert, GradientsRenderInTheirBoxes) {
    const vz::SpotOrProcessSpace srgb(vz::ColorSpace::Srgb);
    lf::Frame frame = lf::Frame::hard(sz(300, 100));
    frame.push_item(at(0, 0),
                    rect_item(sz(100, 100),
                              vz::Paint(linear({{rgb(1, 0, 0), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}}, srgb))));
    frame.push_item(at(100, 0),
                    rect_item(sz(100, 100),
                              vz::Paint(radial({{rgb(1, 0, 0), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}}, srgb))));
    frame.push_item(at(200, 0),
                    rect_item(sz(100, 100),
                              vz::Paint(conic({{rgb(1, 0, 0), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}}, srgb))));
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    auto path = write_pdf(export_ok(doc));
    expect_valid(path);
    Raster r = render(path);
    // Linear: red at the left edge, blue at the right.
    EXPECT_PIXEL(r, 2, 50, kRed);
    EXPECT_PIXEL(r, 97, 50, kBlue);
    // Radial: red in the centre, blue at the rim and beyond (padded).
    EXPECT_PIXEL(r, 150, 50, kRed);
    EXPECT_PIXEL(r, 101, 1, kBlue);
    // Conic: the turn starts on the ray to the left of the centre (the start
    // angle is turned by half a turn) and goes clockwise: red just above
    // it, blue just below.
    EXPECT_PIXEL(r, 210, 47, kRed, 70);
    EXPECT_PIXEL(r, 210, 53, kBlue, 70);
    EXPECT_PIXEL(r, 290, 50, {128, 0, 128}, 70);
    EXPECT_PIXEL(r, 250, 5, {191, 0, 64}, 30);   // a quarter of the turn
    EXPECT_PIXEL(r, 250, 95, {64, 0, 191}, 30);  // three quarters
}

TEST(Convert, TilingRepeatsItsFrame) {
    auto tile = morla_utils::make_arc<vz::TilingData>();
    tile->frame = lf::Frame::hard(sz(10, 10));
    tile->frame.push_item(at(0, 0), rect_item(sz(5, 5), vz::Paint(rgb(0, 0, 0))));
    tile->size = sz(10, 10);
    tile->spacing = {pt(5), pt(5)};
    lf::Frame frame = lf::Frame::hard(sz(100, 100));
    frame.push_item(at(0, 0), rect_item(sz(100, 100), vz::Paint(vz::Tiling(tile))));
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    auto path = write_pdf(export_ok(doc));
    expect_valid(path);
    Raster r = render(path);
    // Every 15 pt a 5 pt black square.
    for (int k = 0; k < 5; ++k) {
        EXPECT_PIXEL(r, 2 + 15 * k, 2, kBlack);
        EXPECT_PIXEL(r, 2, 2 + 15 * k, kBlack);
        EXPECT_PIXEL(r, 8 + 15 * k, 8, kWhite);
    }
}

// A fill's copies are written as the entries its expansion holds: a text
// and a shape away from the origin, pieces too large or hard to be walked
// in place; one text filled with a gradient, stroked, in tagged output,
// copies that run off the largest page (from the first one on, or after
// it), and a fill in a group that scales or moves it off every page. The copies of
// one text filled with a colour are one text object that looks and reads
// as its expansion: a first copy at the origin and at minus zero, two
// fills of the same piece, one after the other, and a fill in a group that
// skews it; a glyph stepping forward is one string spaced by the step (a
// run of two glyphs and copies stepping back place each copy), and the
// text after the fill on its line keeps its own spacing.
TEST(Convert, RepeatCopiesAreWrittenAsTheirExpandedEntries) {
    const char* dejavu = pdf_test::kDejaVu;
    const tf::Font font = engine_font(dejavu);
    const vz::SpotOrProcessSpace srgb(vz::ColorSpace::Srgb);
    enum class Kind { Plain, Gradient, Stroked };
    struct Case {
        int entries;  // texts in the piece, each with a square beside it from 2 on
        bool hard;
        double first;
        Kind kind = Kind::Plain;
        bool tagged = false;
        double far = 0;  // copies on the largest page; none if negative
        bool twice = false;
        lf::Transform group{};  // around the fill
        bool one_run = false;   // the copies written as one text object
        std::string text = ".";
        double gap = 1.65;
    };
    lf::Transform skew = lf::Transform::scale(Ratio(1.5), Ratio(0.75));
    skew.kx = Ratio(0.3);
    skew.ky = Ratio(-0.2);
    const lf::Transform none{};
    for (const Case& c :
         {Case{1, false, 0.0, Kind::Plain, false, 0, false, none, true},
          Case{1, false, -0.0, Kind::Plain, false, 0, false, none, true}, Case{2, false, 1.25},
          Case{6, false, 0.5}, Case{1, true, 0.0}, Case{1, false, 0.0, Kind::Gradient},
          Case{1, false, 0.0, Kind::Stroked}, Case{1, false, 0.0, Kind::Plain, true},
          Case{1, false, 0.0, Kind::Plain, false, 3}, Case{1, false, 0.0, Kind::Plain, false, -1},
          Case{1, false, 0.0, Kind::Plain, false, 0, true, none, true},
          Case{1, false, 0.25, Kind::Plain, false, 0, false, skew, true},
          Case{1, false, 0.0, Kind::Plain, false, 0, false, none, true, ".."},
          Case{1, false, 120.0, Kind::Plain, false, 0, false, none, true, ".", -6.0},
          Case{1, false, 0.0, Kind::Plain, false, 0, false, lf::Transform::scale(Ratio(1e30), Ratio(1))},
          Case{1, false, 0.0, Kind::Plain, false, 0, false,
               lf::Transform::translate(Abs(), pt(morla_library::layout::transform::kMaxExtentPt))}}) {
        SCOPED_TRACE(testing::Message() << c.entries << " " << static_cast<int>(c.kind) << " " << c.tagged
                                        << " " << c.far << " " << c.twice);
        lf::Frame piece = c.hard ? lf::Frame::hard(sz(6, 12)) : lf::Frame::soft(sz(6, 12));
        for (int k = 0; k < c.entries; ++k) {
            vz::Paint fill = vz::Color();
            if (c.kind == Kind::Gradient)
                fill = linear({{rgb(1, 0, 0), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}}, srgb);
            lf::TextItem text = text_item(font, dejavu, 11, c.text, std::move(fill));
            if (c.kind == Kind::Stroked) text.set_stroke(vz::FixedStroke::layout_default());
            piece.push_item(at(0.3 * k, 9 + 0.1 * k), std::move(text));
            if (c.entries > 1) piece.push_item(at(1, 0.5 * k), rect_item(sz(1, 1), vz::Paint(rgb(0, 0, 1))));
        }
        // Far off, the copies step a quarter of the largest extent at a
        // time: on it up to copy `far`, or none of them.
        const double extent = morla_library::layout::transform::kMaxExtentPt;
        double first = c.first, advance = pt(3.07).to_raw();
        if (c.far != 0) {
            advance = pt(extent / 4).to_raw();
            first = c.far > 0 ? pt(extent * (1 - (c.far + 0.5) / 4)).to_raw() : pt(extent + 1).to_raw();
        }
        lf::RepeatItem item{piece, 40, first, advance, pt(c.gap).to_raw()};
        lf::Frame fill = lf::Frame::soft(sz(200, 12));
        fill.push_repeat(item);
        if (c.twice) fill.push_repeat(item);
        lf::Frame expanded = fill;
        expanded.expand_repeats();
        morla_pdf::PdfOptions options;
        options.tagged = c.tagged;
        const auto page = [&](const lf::Frame& f) {
            lf::Frame frame = lf::Frame::hard(sz(260, 60));
            frame.push_item(at(0, 0), rect_item(sz(2, 2), vz::Paint(rgb(1, 0, 0))));
            // Text on the fill's line after it.
            frame.push_item(at(205, 39.25), text_item(font, dejavu, 11, "after"));
            if (c.group.is_identity()) {
                frame.push_child(at(10.5, 30.25), f);
            } else {
                lf::GroupItem group(f);
                group.extra_mut().transform = c.group;
                frame.push_item(at(10.5, 30.25), lf::FrameItem(std::move(group)));
            }
            PagedDocument doc;
            doc.pages.push_back(page_of(frame));
            return export_ok(doc, options);
        };
        const std::string walked = page(fill);
        EXPECT_FALSE(walked.empty());
        const std::string eager = page(expanded);
        if (!c.one_run) {
            EXPECT_EQ(walked, eager);
            continue;
        }
        const auto walked_path = write_pdf(walked, "walked.pdf");
        const auto eager_path = write_pdf(eager, "eager.pdf");
        expect_valid(walked_path);
        // A second fill pushed into a frame not empty is its copies.
        const std::size_t copies = c.twice ? 80 : 40;
        const std::string content = pdf_test::uncompressed(walked_path);
        EXPECT_EQ(count(content, "\nBT\n"), copies - 39 + 1);
        EXPECT_EQ(count(pdf_test::uncompressed(eager_path), "\nBT\n"), copies + 1);
        // The fill one string, spaced by the step; the text after it
        // unspaced.
        const bool spaced = c.text.size() == 1 && c.gap > -3.07;
        EXPECT_EQ(count(content, " Tc\n"), spaced ? 1u : 0u);
        for (std::size_t at = content.find(" Tc\n"); at != std::string::npos;
             at = content.find(" Tc\n", at + 1))
            EXPECT_EQ(pdf_test::spaced_strings(content, at), 1u);
        EXPECT_EQ(count(content, "0 Tc\n"), 0u);
        const std::string text = run("pdftotext " + q(walked_path) + " -").out;
        // (Copies stepping back overlap as a reader reads them.)
        if (c.gap > -3.07) EXPECT_GE(count(text, "."), 30u) << text;
        EXPECT_NE(text.find("after"), std::string::npos) << text;
        EXPECT_EQ(text, run("pdftotext " + q(eager_path) + " -").out);
        // The same pixels but where a glyph's place rounds to another part
        // of a pixel: at its edges, by a part of the ink.
        const Raster a = render(walked_path, 1, 150), b = render(eager_path, 1, 150);
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        int worst = 0;
        std::size_t inked = 0;
        for (std::size_t i = 0; i < a.rgb.size(); ++i) {
            const int pa = static_cast<unsigned char>(a.rgb[i]), pb = static_cast<unsigned char>(b.rgb[i]);
            worst = std::max(worst, std::abs(pa - pb));
            inked += pb < 128;
        }
        EXPECT_LE(worst, 96);
        EXPECT_GT(inked, 40u);
    }
}

// Copies step forward along one line, each within a millionth of a point
// of its place, or have no step: those a fill lays out (summed from its
// first, far from the origin too), copies a hair or more off their place
// or their line, stepping back or standing still, fewer than two, and
// places that are not numbers.
TEST(Convert, OnlyCopiesEvenlyAlongTheirLineHaveAStep) {
    const auto row = [](double first, double step, int n) {
        std::vector<morla_library::layout::Point> out;
        double x = first;
        for (int k = 0; k < n; ++k, x = x + step) out.push_back(at(x, 9.5));
        return out;
    };
    struct Case {
        std::vector<morla_library::layout::Point> copies;
        std::optional<double> step;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Case> cases = {
        {row(0, 4.72, 40), 4.72},
        {row(12000.125, 0.37, 3000), 0.37},
        {row(3, 4.72, 2), 4.72},
        {row(0, -2.93, 40), std::nullopt},
        {row(5, 0, 10), std::nullopt},
        {row(5, 4.72, 1), std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [k, dx, dy] : {std::tuple{17, 2e-6, 0.0},
                                    {17, 0.0, 2e-6},
                                    {39, 0.5, 0.0},
                                    {5, nan, 0.0},
                                    {5, 0.0, nan},
                                    {17, 5e-7, -5e-7}}) {
        Case c{row(0, 4.72, 40), std::nullopt};
        c.copies[k] = at(c.copies[k].x.to_pt() + dx, c.copies[k].y.to_pt() + dy);
        // Within the tolerance the step stands.
        if (dx == 5e-7) c.step = 4.72;
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies.size() << " copies");
        const std::optional<double> step = morla_pdf::copies_step(c.copies);
        ASSERT_EQ(step.has_value(), c.step.has_value());
        if (step) EXPECT_NEAR(*step, *c.step, 1e-9);
    }
}

// A run's text reads alike whether it is a piece of its paragraph's shared
// string, as a line's is, or a copy of its own: the same file, tagged or
// not, and the same text read back.
TEST(Convert, RunTextSharedWithItsParagraphExportsAsACopy) {
    const char* dejavu = pdf_test::kDejaVu;
    const std::string paragraph = "Lines of one caf\xC3\xA9 paragraph, na\xC3\xAFvely sliced in two.";
    const morla_utils::CompactStr shared(paragraph);
    const std::size_t cut = paragraph.find(" paragraph");
    const std::pair<std::size_t, std::size_t> lines[] = {{0, cut}, {cut + 1, paragraph.size() - cut - 1}};
    const auto pdf_of = [&](bool sliced, bool tagged) {
        lf::Frame frame = lf::Frame::hard(sz(400, 100));
        double y = 30;
        for (const auto& [from, len] : lines) {
            lf::TextItem item = text_item(engine_font(dejavu), dejavu, 12, paragraph.substr(from, len));
            if (sliced) item.text = morla_utils::StrSlice(shared, from, len);
            EXPECT_EQ(item.text.shares(shared), sliced);
            EXPECT_EQ(item.text, paragraph.substr(from, len));
            frame.push_item(at(10, y), std::move(item));
            y += 20;
        }
        PagedDocument doc;
        doc.pages.push_back(page_of(std::move(frame)));
        morla_pdf::PdfOptions options = readable();
        options.tagged = tagged;
        return export_ok(doc, options);
    };
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged);
        const std::string copied = pdf_of(false, tagged);
        const std::string sliced = pdf_of(true, tagged);
        EXPECT_FALSE(copied.empty());
        EXPECT_EQ(sliced, copied);
        const auto path = write_pdf(sliced);
        const std::string text = run("pdftotext " + q(path) + " -").out;
        EXPECT_NE(text.find("Lines of one caf\xC3\xA9"), std::string::npos) << text;
        EXPECT_NE(text.find("na\xC3\xAFvely sliced in two."), std::string::npos) << text;
    }
}

TEST(Convert, FontsAreEmbeddedSubsetAndTextComesBack) {
    const char* dejavu = pdf_test::kDejaVu;
    const char* stix = pdf_test::kStix;
    const char* inter = pdf_test::kInterVariable;
    const char* emoji = pdf_test::kEmoji;
    const tf::FontTag wght{'w', 'g', 'h', 't'};
    lf::Frame frame = lf::Frame::hard(sz(400, 200));
    frame.push_item(at(10, 30), text_item(engine_font(dejavu), dejavu, 12, "Hello TrueType"));
    frame.push_item(at(10, 60), text_item(engine_font(stix), stix, 12, "Compact Fonts"));
    frame.push_item(at(10, 90), text_item(engine_font(inter, {{wght, 700}}), inter, 12, "Pinned bold",
                                          vz::Color(), {{platform_pdf::font_tag('w', 'g', 'h', 't'), 700}}));
    frame.push_item(at(10, 120), text_item(engine_font(emoji), emoji, 12, "\xF0\x9F\x98\x80"));
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    auto path = write_pdf(export_ok(doc));
    expect_valid(path);
    auto fonts = run("pdffonts " + q(path)).out;
    EXPECT_EQ(count(fonts, "CID TrueType"), 2u) << fonts;
    EXPECT_EQ(count(fonts, "CID Type 0C"), 1u) << fonts;
    EXPECT_EQ(count(fonts, "Type 3"), 1u) << fonts;
    // Every font embedded and subset (a tag before the name).
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    while (std::getline(lines, line)) {
        if (line.find("yes yes") == std::string::npos && line.find("Type 3") == std::string::npos) continue;
        ++listed;
        if (line.find("Type 3") == std::string::npos) {
            EXPECT_EQ(line[6], '+') << line;
        }
    }
    EXPECT_EQ(listed, 4) << fonts;
    auto text = run("pdftotext " + q(path) + " -").out;
    EXPECT_NE(text.find("Hello TrueType"), std::string::npos) << text;
    EXPECT_NE(text.find("Compact Fonts"), std::string::npos) << text;
    EXPECT_NE(text.find("Pinned bold"), std::string::npos) << text;
}

// Text at 60 pt, half-transparent red, stroked in blue.
lf::TextItem translucent_stroked(std::string_view text) {
    const char* dejavu = pdf_test::kDejaVu;
    vz::FixedStroke stroke = vz::FixedStroke::layout_default();
    stroke.paint = rgb(0, 0, 1);
    stroke.thickness = pt(1.5);
    auto item = text_item(engine_font(dejavu), dejavu, 60, text, vz::Paint(rgb(1, 0, 0, 0.5f)));
    item.set_stroke(stroke);
    return item;
}

// Whether the stroke shows at the outer edge of a stem from x = 19 at row y.
bool stroked_edge(const Raster& r, int y) {
    for (int x = 12; x < 19; ++x)
        if (near(r.at(x, y), kBlue, 90)) return true;
    return false;
}

// A stroke over a fill that lets the page show through is drawn glyph by
// glyph after the filled run; over an opaque fill it is one run.
TEST(Convert, SemiTransparentStrokedText) {
    auto item = translucent_stroked("HI");
    auto opaque = item;
    opaque.set_fill(morla_library::visualize::Paint(rgb(1, 0, 0)));
    lf::Frame frame = lf::Frame::hard(sz(300, 160));
    frame.push_item(at(10, 60), item);
    frame.push_item(at(10, 140), opaque);
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    std::string pdf = export_ok(doc, readable());
    auto path = write_pdf(pdf);
    expect_valid(path);
    EXPECT_EQ(count(pdf, "Tj") + count(pdf, "TJ"), 2u) << pdf;
    Raster r = render(path);
    // Inside the H's left stem: half red over white, no double stroke.
    auto px = r.at(19, 40);
    EXPECT_GT(px[0], 200);
    EXPECT_TRUE(px[1] > 90 && px[1] < 170) << px[1];
    EXPECT_PIXEL(r, 19, 120, kRed);
    // The stroke shows at the stem's outer edge.
    EXPECT_TRUE(stroked_edge(r, 40));
}

// A vertical run (an assembled delimiter: no x advance, each glyph one em
// up) stroked over a translucent fill: each outline goes where its glyph is.
TEST(Convert, SemiTransparentStrokedVerticalRun) {
    auto item = translucent_stroked("III");
    std::vector<lf::Glyph> glyphs = item.glyphs.to_vector();
    for (auto& g : glyphs) {
        g.x_advance = morla_library::layout::Em(0);
        g.y_advance = morla_library::layout::Em(1);
    }
    item.glyphs.assign(glyphs);
    lf::Frame frame = lf::Frame::hard(sz(100, 240));
    frame.push_item(at(10, 220), item);
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    auto path = write_pdf(export_ok(doc));
    expect_valid(path);
    Raster r = render(path);
    // Each I's stem edge is stroked, at baselines 220, 160 and 100.
    for (int baseline : {220, 160, 100})
        EXPECT_TRUE(stroked_edge(r, baseline - 20)) << "no stroke on the I at baseline " << baseline;
}

std::array<uint64_t, 6> transform_bits(const lf::Transform& t) {
    return {std::bit_cast<uint64_t>(t.sx.get()),    std::bit_cast<uint64_t>(t.ky.get()),
            std::bit_cast<uint64_t>(t.kx.get()),    std::bit_cast<uint64_t>(t.sy.get()),
            std::bit_cast<uint64_t>(t.tx.to_raw()), std::bit_cast<uint64_t>(t.ty.to_raw())};
}

// A translation composed in place gives what composing the translation
// gives, bit for bit: signed zeros, factors and places that are infinite,
// products that overflow, huge and tiny values.
TEST(Convert, TranslationsComposeAsTransformsDo) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, -3.25, 1e300, -1e308, inf, -inf, 12345.678};
    const auto bits = transform_bits;
    std::size_t n = 0;
    for (double a : values) {
        for (double b : values) {
            for (double c : values) {
                const lf::Transform t{Ratio(a), Ratio(b), Ratio(-c), Ratio(c), Abs::raw(b), Abs::raw(a)};
                for (double x : values) {
                    const Abs ax = Abs::raw(x), ay = Abs::raw(-x * 0.5);
                    const lf::Transform want = morla_library::layout::frame::transform_pre_concat(
                        t, lf::Transform::translate(ax, ay));
                    ASSERT_EQ(bits(morla_pdf::pre_translate(t, ax, ay)), bits(want))
                        << a << " " << b << " " << c << " " << x;
                    ++n;
                }
            }
        }
    }
    EXPECT_EQ(n, 12u * 12 * 12 * 12);
}

// A group's transform composes as the general product does, bit for bit,
// whether it is a translation (taken the short way) or only nearly one: a
// signed zero or a factor next to one in its linear part goes the general
// way.
TEST(Convert, GroupTransformsComposeAsTheGeneralProductDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e300, -1e308, inf, -inf, 12345.678};
    const double next_to_one = std::nextafter(1.0, 2.0);
    std::vector<lf::Transform> groups;
    for (double x : {0.0, -0.0, 3.5, -1e300, inf}) {
        const Abs ax = Abs::raw(x), ay = Abs::raw(-x * 0.25);
        groups.push_back(lf::Transform::translate(ax, ay));
        groups.push_back({Ratio(1), Ratio(-0.0), Ratio(0), Ratio(1), ax, ay});
        groups.push_back({Ratio(1), Ratio(0), Ratio(-0.0), Ratio(1), ax, ay});
        groups.push_back({Ratio(next_to_one), Ratio(0), Ratio(0), Ratio(1), ax, ay});
        groups.push_back({Ratio(1), Ratio(0), Ratio(0), Ratio(-1), ax, ay});
        groups.push_back({Ratio(0), Ratio(1), Ratio(-1), Ratio(0), ax, ay});
    }
    for (double a : values)
        for (double b : values)
            for (const lf::Transform& g : groups) {
                const lf::Transform t{Ratio(a), Ratio(b), Ratio(-b), Ratio(a), Abs::raw(b), Abs::raw(a)};
                ASSERT_EQ(transform_bits(morla_pdf::pre_concat(t, g)),
                          transform_bits(morla_library::layout::frame::transform_pre_concat(t, g)))
                    << a << " " << b << " " << g.sx.get() << " " << g.ky.get() << " " << g.tx.to_raw();
            }
}

// Each text run is drawn in its own fill, as it is drawn alone: runs take
// turns in colours that share their components but not their space, a
// gradient, a translucent colour and colours met again.
TEST(Convert, TextRunsAreDrawnInTheirOwnFills) {
    const char* dejavu = pdf_test::kDejaVu;
    const tf::Font font = engine_font(dejavu);
    using CS = vz::ColorSpace;
    // (A luma colour keeps its alpha second.)
    const std::array<float, 4> c = {0.5f, 1, 0, 1};
    const vz::Color green = vz::Color::in_space(CS::Srgb, c);
    const std::vector<vz::Paint> fills = {
        green,
        green,
        vz::Color::in_space(CS::D65Gray, c),
        green,
        vz::Paint(linear({{rgb(0, 0, 1), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}}, CS::Oklab)),
        green,
        vz::Color::in_space(CS::Cmyk, c),
        vz::Color::in_space(CS::Srgb, {0.5f, 1, 0, 0.5f}),
        vz::Color::in_space(CS::Oklab, {0.5f, 0.1f, 0, 1}),
        green,
    };
    const auto page = [&](std::size_t from, std::size_t to) {
        lf::Frame frame = lf::Frame::hard(sz(40.0 * fills.size() + 20, 60));
        for (std::size_t k = from; k < to; ++k)
            frame.push_item(at(10 + 40.0 * k, 50), text_item(font, dejavu, 30, "\xE2\x96\x88", fills[k]));
        PagedDocument doc;
        doc.pages.push_back(page_of(frame));
        return render(write_pdf(export_ok(doc)));
    };
    const Raster all = page(0, fills.size());
    for (std::size_t k = 0; k < fills.size(); ++k) {
        SCOPED_TRACE(k);
        const int x = 18 + 40 * static_cast<int>(k);
        const auto alone = page(k, k + 1).at(x, 40);
        EXPECT_NE(alone, all.at(x, 5));  // drawn at all
        EXPECT_PIXEL(all, x, 40, alone, 2);
    }
}

TEST(Convert, TwoRunsGiveTheSameBytes) {
    const char* dejavu = pdf_test::kDejaVu;
    auto build = [&] {
        lf::Frame frame = lf::Frame::hard(sz(200, 100));
        frame.push_item(at(10, 30), text_item(engine_font(dejavu), dejavu, 12, "Same bytes"));
        frame.push_item(
            at(10, 50),
            rect_item(sz(50, 20), vz::Paint(linear({{rgb(1, 0, 0), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}},
                                                   vz::ColorSpace::Oklab))));
        PagedDocument doc;
        doc.pages.push_back(page_of(frame));
        doc.info.title = "Same";
        return export_ok(doc);
    };
    std::string a = build(), b = build();
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(Convert, PagesOutsideTheRangesAreLeftOut) {
    PagedDocument doc;
    for (int i = 1; i <= 5; ++i) doc.pages.push_back(page_of(lf::Frame::hard(sz(100 + i, 100))));
    morla_pdf::PdfOptions opts;
    opts.page_ranges = std::vector<morla_pdf::PageRange>{{2, 3}};
    auto path = write_pdf(export_ok(doc, opts));
    expect_valid(path);
    auto info = run("pdfinfo -f 1 -l 2 " + q(path)).out;
    EXPECT_EQ(field(info, "Pages"), "2");
    EXPECT_EQ(field(info, "Page    1 size"), "102 x 100 pts");
    // Tagging and a range together fail before any page is written.
    opts.tagged = true;
    EXPECT_EQ(first_error(morla_pdf::export_document(doc, opts)),
              "cannot enable tagged PDF and export a page range");
}

}  // namespace

namespace {

using namespace doc_test;

// Groups nested beyond the limit fail the export with an error; a deep but
// reasonable nesting converts. On the stack the limit is sized for,
// whatever the main thread's.
TEST(Convert, DeepNestingIsAnErrorNotACrash) {
    auto nest = [](int levels) {
        lf::Frame inner = lf::Frame::soft(sz(10, 10));
        inner.push_item(at(0, 0), rect_item(sz(1, 1), vz::Paint(rgb(0, 0, 0))));
        for (int i = 0; i < levels; ++i) {
            lf::Frame outer = lf::Frame::soft(sz(10, 10));
            outer.push_item(at(0, 0), lf::FrameItem(lf::GroupItem(std::move(inner))));
            inner = std::move(outer);
        }
        PagedDocument doc;
        doc.pages.push_back(page_of(inner));
        return doc;
    };
    morla_utils::run_with_main_stack([&] {
        pdf_test::expect_valid(pdf_test::write_pdf(export_ok(nest(1000))));
        EXPECT_EQ(first_error(morla_pdf::export_document(nest(5000), {})),
                  "maximum layout depth exceeded while exporting to PDF");
    });
}

// The file is written through a temporary beside it; a folder that does not
// exist is an error.
TEST(Convert, WritesTheFile) {
    PagedDocument doc;
    doc.pages.push_back(page_of(lf::Frame::hard(sz(100, 100))));
    auto dir = pdf_test::temp_dir();
    auto target = (dir / "doc.pdf").string();
    ASSERT_TRUE(morla_pdf::write_pdf_file(doc, target).is_ok());
    pdf_test::expect_valid(target);
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    auto r = morla_pdf::write_pdf_file(doc, (dir / "no" / "such" / "doc.pdf").string());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(std::string(r.error()[0].message.view()).rfind("failed to write PDF file", 0), 0u);
}

}  // namespace

namespace {

using namespace doc_test;

// Sizes that are not numbers, documents without pages, and a tiling
// without a step do not crash the export.
TEST(Convert, HostileSizes) {
    PagedDocument doc;
    Page page = page_of(lf::Frame::hard(sz(100, 100)));
    page.bleed.left = Abs::inf();
    doc.pages.push_back(page);
    auto r = morla_pdf::export_document(doc, {});
    EXPECT_EQ(first_error(r).rfind("internal error: invalid page size (occurred at ", 0), 0u)
        << first_error(r);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].hints.size(), 1u);

    PagedDocument empty;
    pdf_test::expect_valid(pdf_test::write_pdf(export_ok(empty), "empty.pdf"));

    auto tile = morla_utils::make_arc<vz::TilingData>();
    tile->frame = lf::Frame::hard(sz(0, 0));
    lf::Frame frame = lf::Frame::hard(sz(100, 100));
    frame.push_item(at(0, 0), rect_item(sz(100, 100), vz::Paint(vz::Tiling(tile))));
    lf::GroupItem odd(lf::Frame::soft(sz(10, 10)));
    odd.extra_mut().transform = lf::Transform::scale(Ratio(0), Ratio(0));
    odd.frame.push_item(
        at(0, 0), rect_item(sz(10, 10), vz::Paint(linear({{rgb(1, 0, 0), Ratio(0)}, {rgb(0, 0, 1), Ratio(1)}},
                                                         vz::ColorSpace::Oklab))));
    frame.push_item(at(10, 10), lf::FrameItem(std::move(odd)));
    PagedDocument tiled;
    tiled.pages.push_back(page_of(frame));
    pdf_test::expect_valid(pdf_test::write_pdf(export_ok(tiled), "tiled.pdf"));
}

// A page wider than a page box can be is written in larger units, also as
// PDF/A-2b; one that no unit holds, or an older version cannot, is refused
// with its reason, not as an internal error. Content beyond the largest
// page is on none.
TEST(Convert, LargePages) {
    PagedDocument wide;
    wide.pages.push_back(page_of(lf::Frame::hard(sz(1e7, 300))));
    morla_pdf::PdfOptions archival;
    const std::uint8_t pdfa[] = {7};
    archival.standards = morla_pdf::pdf_standards_from_codes(pdfa).value();
    const std::string pdf = export_ok(wide, archival);
    auto path = pdf_test::write_pdf(pdf, "wide.pdf");
    pdf_test::expect_valid(path);
    EXPECT_NE(pdf_test::uncompressed(path).find("/UserUnit 695"), std::string::npos);

    const struct {
        double width;
        morla_pdf::PdfVersion version;
        const char* message;
        const char* hint;
    } refused[] = {
        {1e300, morla_pdf::PdfVersion::Pdf17, "page 1 is larger than PDF can hold",
         "a page's width and height must stay below 1080000000pt"},
        {2e9, morla_pdf::PdfVersion::Pdf17, "page 1 is larger than PDF can hold",
         "a page's width and height must stay below 1080000000pt"},
        {20000, morla_pdf::PdfVersion::Pdf15,
         "page 1 is larger than 14400pt, which PDF 1.5 and older cannot hold",
         "set the PDF version to PDF 1.6 or later"},
    };
    // Content placed where no page reaches, here or through a group, is on
    // no page: it is left out rather than written at coordinates no reader
    // takes.
    PagedDocument blank;
    blank.pages.push_back(page_of(lf::Frame::hard(sz(100, 100))));
    const std::string nothing = export_ok(blank);
    for (double x : {1e300, -1e12, 2e9}) {
        lf::Frame frame = lf::Frame::hard(sz(100, 100));
        frame.push_item(at(x, 0), rect_item(sz(10, 10), vz::Paint(vz::Color())));
        PagedDocument far;
        far.pages.push_back(page_of(frame));
        EXPECT_EQ(export_ok(far), nothing) << x;
        lf::GroupItem group(lf::Frame::soft(sz(10, 10)));
        group.extra_mut().transform = lf::Transform::scale(Ratio(x), Ratio(1));
        group.frame.push_item(at(0, 0), rect_item(sz(10, 10), vz::Paint(vz::Color())));
        lf::Frame outer = lf::Frame::hard(sz(100, 100));
        outer.push_item(at(0, 0), lf::FrameItem(std::move(group)));
        PagedDocument scaled;
        scaled.pages.push_back(page_of(outer));
        EXPECT_EQ(export_ok(scaled), nothing) << x;
    }

    for (const auto& c : refused) {
        PagedDocument doc;
        doc.pages.push_back(page_of(lf::Frame::hard(sz(c.width, 300))));
        morla_pdf::PdfOptions opts;
        opts.standards.version = c.version;
        auto r = morla_pdf::export_document(doc, opts);
        ASSERT_TRUE(r.is_err()) << c.message;
        EXPECT_EQ(first_error(r), c.message);
        ASSERT_EQ(r.error()[0].hints.size(), 1u);
        EXPECT_EQ(r.error()[0].hints[0].text.view(), std::string_view(c.hint));
    }
}

}  // namespace

namespace {

using namespace doc_test;

// The writer does not produce PDF/A or PDF/UA yet; asking for them is an
// error that names the standards, not a file that claims them.
// The export writes no tags yet, so PDF/UA-1 fails the writer's check;
// PDF/A-2b alone is written.
TEST(Convert, StandardsAreCheckedByTheWriter) {
    PagedDocument doc;
    doc.pages.push_back(page_of(lf::Frame::hard(sz(100, 100))));
    morla_pdf::PdfOptions opts;
    const std::uint8_t codes[] = {7, 16};
    opts.standards = morla_pdf::pdf_standards_from_codes(codes).value();
    EXPECT_EQ(first_error(morla_pdf::export_document(doc, opts)), "PDF/UA-1 error: missing document tags");
    const std::uint8_t pdfa[] = {7};
    opts.standards = morla_pdf::pdf_standards_from_codes(pdfa).value();
    EXPECT_TRUE(morla_pdf::export_document(doc, opts).is_ok());
}

}  // namespace

namespace {

using namespace doc_test;

// A glyph that stands for two texts in one run gets a second code of a
// TrueType font, mapped to the other text, so that the text comes back
// whole without an ActualText span.
TEST(Convert, GlyphForTwoTextsGetsACodeOfItsOwn) {
    const char* dejavu = pdf_test::kDejaVu;
    auto item = text_item(engine_font(dejavu), dejavu, 20, "xaab");
    ASSERT_EQ(item.glyphs.size(), 4u);
    // The glyph of "a" shows "a", then "ab".
    std::vector<lf::Glyph> glyphs = item.glyphs.to_vector();
    glyphs[2].range = {2, 4};
    glyphs.pop_back();
    item.glyphs.assign(glyphs);
    lf::Frame frame = lf::Frame::hard(sz(200, 50));
    frame.push_item(at(10, 30), item);
    PagedDocument doc;
    doc.pages.push_back(page_of(frame));
    std::string pdf = export_ok(doc, readable());
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    EXPECT_EQ(pdf.find("/ActualText"), std::string::npos);
    auto text = pdf_test::run("pdftotext " + pdf_test::q(path) + " -").out;
    EXPECT_NE(text.find("xaab"), std::string::npos) << text;
}

}  // namespace

namespace {

// A document given up to the export gives the bytes of one that is kept,
// its text shared between pages included, and has its page frames dropped.
TEST(Convert, ConsumedDocumentGivesTheSameBytes) {
    const char* dejavu = pdf_test::kDejaVu;
    const auto item = text_item(engine_font(dejavu), dejavu, 12, "Shared text");
    PagedDocument doc;
    for (int i = 0; i < 3; ++i) {
        lf::Frame frame = lf::Frame::hard(sz(200, 100));
        frame.push_item(at(10, 30), item);
        frame.push_item(at(10, 60), text_item(engine_font(dejavu), dejavu, 10, "Page " + std::to_string(i)));
        doc.pages.push_back(page_of(frame));
    }
    const std::string kept = export_ok(doc);
    PagedDocument given = doc;
    auto consumed = morla_pdf::export_document(std::move(given), {});
    ASSERT_TRUE(consumed.is_ok());
    EXPECT_EQ(consumed.value(), kept);
    EXPECT_EQ(given.pages.size(), 3u);
    for (const auto& page : given.pages) EXPECT_TRUE(page.frame.is_empty());
    for (const auto& page : doc.pages) EXPECT_FALSE(page.frame.is_empty());
}

}  // namespace

namespace {

// The index places each start tag where the frames put it: through groups
// that move and scale, past groups that hold no tags (and runs beside the
// tags), on the page it is on; a location met again keeps its first place.
TEST(Convert, IndexPlacesStartTagsThroughGroups) {
    using morla_library::introspection::tag::Tag;
    const auto tagged_frame = [](std::uint64_t n) {
        lf::Frame f = lf::Frame::soft(sz(10, 10));
        f.push_item(at(1, 2), rect_item(sz(2, 2), vz::Paint(rgb(0, 0, 1))));
        f.push_item(at(3, 4), lf::FrameItem(Tag::start(location_of(n))));
        f.push_item(at(3, 4), lf::FrameItem(Tag::end(location_of(n))));
        return f;
    };
    lf::Frame untagged = lf::Frame::soft(sz(10, 10));
    untagged.push_item(at(0, 0), rect_item(sz(5, 5), vz::Paint(rgb(1, 0, 0))));
    lf::GroupItem plain(untagged);
    plain.extra_mut().transform = lf::Transform::scale(Ratio(3), Ratio(3));
    lf::GroupItem scaled(tagged_frame(2));
    scaled.extra_mut().transform = lf::Transform::scale(Ratio(2), Ratio(0.5));
    lf::Frame middle = lf::Frame::soft(sz(50, 50));
    middle.push_item(at(1, 1), lf::FrameItem(plain));
    middle.push_item(at(5, 6), lf::FrameItem(std::move(scaled)));
    middle.push_item(at(7, 8), lf::FrameItem(Tag::start(location_of(3))));
    lf::GroupItem outer(middle);
    outer.extra_mut().transform = lf::Transform::translate(pt(20), pt(30));

    lf::Frame first = lf::Frame::hard(sz(200, 200));
    first.push_item(at(0, 0), lf::FrameItem(std::move(plain)));
    first.push_item(at(9, 9), lf::FrameItem(Tag::start(location_of(1))));
    first.push_item(at(10, 10), lf::FrameItem(std::move(outer)));
    lf::Frame second = lf::Frame::hard(sz(200, 200));
    second.push_item(at(40, 50), lf::FrameItem(lf::GroupItem(tagged_frame(4))));
    second.push_item(at(60, 70), lf::FrameItem(Tag::start(location_of(1))));
    PagedDocument doc;
    doc.pages.push_back(page_of(first));
    doc.pages.push_back(page_of(second));

    const morla_pdf::DocumentIndex index(doc);
    const auto expect_at = [&](std::uint64_t n, std::uint64_t page, double x, double y) {
        const auto p = index.position(location_of(n));
        ASSERT_TRUE(p.has_value()) << n;
        EXPECT_EQ(p->page, page) << n;
        EXPECT_NEAR(p->point.x.to_pt(), x, 1e-9) << n;
        EXPECT_NEAR(p->point.y.to_pt(), y, 1e-9) << n;
    };
    expect_at(1, 1, 9, 9);
    // 10 + 20 + 5 + 2 * 3, 10 + 30 + 6 + 0.5 * 4.
    expect_at(2, 1, 41, 48);
    expect_at(3, 1, 37, 48);
    expect_at(4, 2, 43, 54);
    EXPECT_FALSE(index.position(location_of(5)).has_value());

    // Many elements met in an order unlike their locations', each again on
    // the next page: every one keeps its first place, none is lost.
    const auto many = [](std::uint64_t k) {
        return Location(morla_utils::Hash128{k * 7919 % 1000, 1000 - k % 7});
    };
    lf::Frame a = lf::Frame::hard(sz(400, 400)), b = lf::Frame::hard(sz(400, 400));
    for (std::uint64_t k = 0; k < 300; ++k) {
        a.push_item(at(static_cast<double>(k), 1), lf::FrameItem(Tag::start(many(k))));
        b.push_item(at(static_cast<double>(k), 2), lf::FrameItem(Tag::start(many(299 - k))));
    }
    PagedDocument twice;
    twice.pages.push_back(page_of(std::move(a)));
    twice.pages.push_back(page_of(std::move(b)));
    const morla_pdf::DocumentIndex big(twice);
    for (std::uint64_t k = 0; k < 300; ++k) {
        const auto p = big.position(many(k));
        ASSERT_TRUE(p.has_value()) << k;
        EXPECT_EQ(p->page, 1u) << k;
        EXPECT_NEAR(p->point.x.to_pt(), static_cast<double>(k), 1e-9) << k;
    }
    EXPECT_FALSE(big.position(Location(morla_utils::Hash128{5, 1000})).has_value());
}

}  // namespace
