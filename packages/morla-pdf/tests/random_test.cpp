// Documents built at random, with values no layout would make (zero and
// infinite scales, NaN coordinates, glyphs the font lacks, deep tilings):
// the export gives a valid file or an error, never a crash or a hang.
#include <random>

#include "doc_fixtures.hpp"
#include "morla_library/visualize/tiling_data.hpp"

namespace {

using namespace doc_test;

// Draws a document from one generator. Frames draw paints and groups, and a tiling paint draws a
// frame again, so the depth passed along is what ends the recursion. Every choice takes from the
// same rng, so adding or removing a draw changes everything generated after it.
struct Maker {
    std::mt19937_64 rng;
    tf::Font font = engine_font(pdf_test::kDejaVu);

    // Four draws in twelve give NaN, infinity, zero or a huge negative number; the other eight are
    // ordinary values from -50 up to 250.
    double any() {
        switch (rng() % 12) {
            case 0:
                return std::numeric_limits<double>::quiet_NaN();
            case 1:
                return std::numeric_limits<double>::infinity();
            case 2:
                return 0;
            case 3:
                return -1e9;
            default:
                return std::uniform_real_distribution<double>(-50, 250)(rng);
        }
    }
    double unit() { return std::uniform_real_distribution<double>(0, 1)(rng); }
    vz::Color color() {
        auto space = static_cast<vz::ColorSpace>(rng() % vz::kColorSpaceCount);
        float c[4] = {float(unit()), float(unit()), float(unit()), float(unit())};
        // Hue is counted in degrees, so that one component is stretched from 0..1 to 0..360. It is
        // the third in Oklch and the first in Hsl and Hsv.
        if (space == vz::ColorSpace::Oklch || space == vz::ColorSpace::Hsl || space == vz::ColorSpace::Hsv)
            c[space == vz::ColorSpace::Oklch ? 2 : 0] *= 360;
        // Luma reads its alpha from the second slot, so the fourth random value is moved there.
        if (space == vz::ColorSpace::Luma) return vz::Color::in_space(space, {c[0], c[3], 0, 0});
        return vz::Color::in_space(space, {c[0], c[1], c[2], c[3]});
    }
    vz::Paint paint(int depth) {
        // From depth 3 on the modulus drops to 3, which leaves out the tiling in the default case;
        // without this a tile could hold tiles forever.
        switch (rng() % (depth < 3 ? 4 : 3)) {
            case 0:
                return color();
            case 1:
            case 2: {
                static const vz::ColorSpace spaces[] = {vz::ColorSpace::Oklab, vz::ColorSpace::Oklch,
                                                        vz::ColorSpace::Srgb, vz::ColorSpace::Hsl};
                vz::SpotOrProcessSpace space(spaces[rng() % 4]);
                std::vector<vz::GradientStop> stops;
                std::vector<double> at;
                // One to four stops, so a gradient with a single stop occurs. Sorting keeps the
                // offsets ascending, but nothing ties the first to 0 or the last to 1.
                for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) at.push_back(unit());
                std::sort(at.begin(), at.end());
                for (double t : at) {
                    // Stops must be in the gradient's own space. A colour that cannot be converted
                    // is replaced by the default one, so the stop count stays as drawn.
                    auto c = vz::color_to_space(color(), space);
                    stops.push_back({c.is_ok() ? c.value() : vz::Color(), Ratio(t)});
                }
                switch (rng() % 3) {
                    case 0:
                        return linear(std::move(stops), space, any());
                    case 1:
                        return radial(std::move(stops), space);
                    default:
                        return conic(std::move(stops), space);
                }
            }
            default: {
                auto tile = morla_utils::make_arc<vz::TilingData>();
                tile->frame = frame(depth + 1, 3);
                // fabs only removes the sign: a tile may still be zero, infinite or NaN in size,
                // and -1e9 becomes 1e9.
                tile->size = {pt(std::fabs(any())), pt(std::fabs(any()))};
                tile->spacing = {pt(unit() * 5), pt(unit() * 5)};
                tile->offset = {pt(any()), pt(any())};
                return vz::Tiling(tile);
            }
        }
    }
    lf::Frame frame(int depth, int items) {
        lf::Frame f = rng() % 2 ? lf::Frame::hard(sz(100, 100)) : lf::Frame::soft(sz(100, 100));
        for (int i = 0; i < items; ++i) {
            Point p{Abs::raw(any() * 127), Abs::raw(any() * 127)};
            // Groups are the default case and drop out at depth 4. Tilings stop earlier, so no
            // frame lies deeper than 4.
            switch (rng() % (depth < 4 ? 5 : 4)) {
                case 0: {
                    vz::Shape s;
                    s.geometry.items.push_back(vz::curve::Move{p});
                    s.geometry.items.push_back(
                        vz::curve::Cubic{at(any(), any()), at(any(), any()), at(any(), any())});
                    if (rng() % 2) s.geometry.items.push_back(vz::curve::Close{});
                    // Filled two times in three and stroked one time in two, so about one shape in
                    // six has neither.
                    if (rng() % 3) s.fill = paint(depth);
                    if (rng() % 2) {
                        vz::FixedStroke st = vz::FixedStroke::layout_default();
                        st.paint = paint(depth);
                        // The width is not made positive, so negative, NaN and infinite strokes
                        // reach the exporter too.
                        st.thickness = pt(any());
                        if (rng() % 2)
                            st.dash = vz::FixedDashPattern{{pt(unit() * 4), pt(unit() * 4)}, pt(any())};
                        s.stroke = st;
                    }
                    f.push_item(p, lf::ShapeItem{std::move(s), {}});
                    break;
                }
                case 1:
                    f.push_item(p, rect_item(sz(any(), any()), paint(depth)));
                    break;
                case 2: {
                    auto t =
                        text_item(font, pdf_test::kDejaVu, std::fabs(any()), "Random text", paint(depth));
                    // Shaping may leave no glyphs, and glyphs[0] needs at least one. The glyphs
                    // are copied out, changed and assigned back as a whole.
                    if (!t.glyphs.empty()) {
                        std::vector<lf::Glyph> glyphs = t.glyphs.to_vector();
                        // Any 16-bit number, which may lie beyond the last glyph of the font.
                        glyphs[0].id = static_cast<std::uint16_t>(rng());
                        t.glyphs.assign(glyphs);
                    }
                    if (rng() % 2) t.set_stroke(vz::FixedStroke::layout_default());
                    f.push_item(p, std::move(t));
                    break;
                }
                case 3:
                    // Pages count from 1 and a document has one to three, so 0 and sometimes 2 or
                    // 3 name a page that does not exist.
                    f.push_item(p, lf::LinkItem{morla_library::model::link::LinkDest(
                                                    morla_library::model::link::PagedPosition{rng() % 4, p}),
                                                sz(any(), any())});
                    break;
                default: {
                    lf::GroupItem g(frame(depth + 1, items));
                    // The two middle entries are divided by 100, which keeps ordinary skews
                    // between -0.5 and 2.5; NaN and infinity pass through the division. A zero
                    // draw can make the matrix impossible to invert.
                    g.extra_mut().transform = {Ratio(any()), Ratio(any() / 100), Ratio(any() / 100),
                                               Ratio(any()), Abs::raw(any()),    Abs::raw(any())};
                    if (rng() % 2) g.extra_mut().clip = vz::Curve::rect(sz(any(), any()));
                    f.push_item(p, lf::FrameItem(std::move(g)));
                }
            }
        }
        return f;
    }
};

TEST(Random, DocumentsExportOrFail) {
    // The seed is fixed so that a failing round can be run again.
    Maker m{std::mt19937_64(20261219)};
    int exported = 0;
    for (int round = 0; round < 150; ++round) {
        PagedDocument doc;
        for (int p = 0, n = 1 + int(m.rng() % 3); p < n; ++p) doc.pages.push_back(page_of(m.frame(0, 6)));
        auto r = morla_pdf::export_document(doc, {});
        // An error is an accepted outcome for such input. The count at the end keeps the test from
        // passing when nearly everything is refused: more than 100 of the 150 rounds must export.
        if (r.is_err()) continue;
        ++exported;
        // Validates every tenth round, so at most 15 files, and fewer if one of those rounds ended
        // in an error.
        if (round % 10 == 0) pdf_test::expect_valid(pdf_test::write_pdf(r.value()));
    }
    EXPECT_GT(exported, 100);
}

}  // namespace
