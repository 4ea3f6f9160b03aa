// The standards check, colours, gradient stops and page labels.
#include <gtest/gtest.h>

#include "doc_fixtures.hpp"
#include "document_parts.hpp"
#include "morla_library/model/numbering.hpp"
#include "paint.hpp"

namespace {

using namespace doc_test;
using morla_pdf::PdfStandards;
using morla_pdf::PdfVersion;

// Runs each list of codes through the resolver and compares either the resolved standards or the
// complete error text, so changing the wording of a message means changing this table too.
TEST(Standards, FromCodes) {
    // A case expects success when ok is set and failure otherwise. The loop reads error only in
    // the second case, so successful rows leave it empty.
    struct Case {
        std::vector<std::uint8_t> codes;
        std::optional<PdfStandards> ok;
        std::vector<std::string> error;  // message, then hints
    };
    // The expected fields are a UA part, an A part and the PDF version, with 255 standing for no
    // PDF/A standard. Code 7 gives 3 in the A part, and code 16 sets the UA part to 1. An explicit
    // version is kept when the standards allow it ({1, 16} stays at 1.5), and no codes at all give
    // 1.7. Repeating a code counts as a conflict even with itself, as in {3, 3}, and {7, 8, 0, 1}
    // shows that a PDF/A clash is reported ahead of a version clash.
    const Case cases[] = {
        {{}, PdfStandards{0, 255, PdfVersion::Pdf17}, {}},
        {{7, 16}, PdfStandards{1, 3, PdfVersion::Pdf17}, {}},
        {{16}, PdfStandards{1, 255, PdfVersion::Pdf17}, {}},
        {{6, 16}, PdfStandards{1, 0, PdfVersion::Pdf14}, {}},
        {{13}, PdfStandards{0, 8, PdfVersion::Pdf20}, {}},
        {{1, 16}, PdfStandards{1, 255, PdfVersion::Pdf15}, {}},
        {{4}, PdfStandards{0, 255, PdfVersion::Pdf20}, {}},
        {{13, 16},
         std::nullopt,
         {"PDF/A-4 and PDF/UA-1 are mutually incompatible because they do not have any overlapping PDF "
          "versions",
          "PDF/A-4 requires version PDF 2.0", "PDF/UA-1 requires a version between PDF 1.4 and PDF 1.7"}},
        {{4, 7},
         std::nullopt,
         {"PDF 2.0 is not compatible with PDF/A-2b",
          "PDF/A-2b requires a version between PDF 1.4 and PDF 1.7"}},
        {{4, 7, 16},
         std::nullopt,
         {"PDF 2.0 is not compatible with PDF/A-2b and PDF/UA-1",
          "PDF/A-2b requires a version between PDF 1.4 and PDF 1.7",
          "PDF/UA-1 requires a version between PDF 1.4 and PDF 1.7"}},
        {{0, 1}, std::nullopt, {"PDF cannot conform to PDF 1.4 and PDF 1.5 at the same time"}},
        {{3, 3}, std::nullopt, {"PDF cannot conform to PDF 1.7 and PDF 1.7 at the same time"}},
        {{7, 7}, std::nullopt, {"choose at most one PDF/A standard"}},
        {{16, 16}, std::nullopt, {"choose at most one PDF/UA standard"}},
        {{7, 8, 0, 1}, std::nullopt, {"choose at most one PDF/A standard"}},
        {{0, 13},
         std::nullopt,
         {"PDF 1.4 is not compatible with PDF/A-4", "PDF/A-4 requires version PDF 2.0"}},
    };
    for (const auto& c : cases) {
        auto r = morla_pdf::pdf_standards_from_codes(c.codes);
        // The ASSERT checks below leave the whole test, not just this round, so the first result
        // of the wrong kind hides the cases after it. They also keep value() and error() from
        // being read on the wrong kind of result; the streamed message is evaluated only on
        // failure.
        if (c.ok) {
            ASSERT_TRUE(r.is_ok()) << r.error().message().view();
            EXPECT_EQ(r.value(), *c.ok);
        } else {
            ASSERT_TRUE(r.is_err());
            std::vector<std::string> got;
            // The strings come as the message followed by its hints, so comparing whole vectors
            // pins their number and order as well as their words.
            for (const auto& s : r.error().strings()) got.emplace_back(s.view());
            EXPECT_EQ(got, c.error);
        }
    }
    // The list form joins with a comma and the pair form with "and"; one standard alone gets no
    // joiner, and none gives an empty string.
    EXPECT_EQ(morla_pdf::standards_display_list(1, 3), "PDF/A-2b, PDF/UA-1");
    EXPECT_EQ(morla_pdf::standards_display_pair(1, 3), "PDF/A-2b and PDF/UA-1");
    EXPECT_EQ(morla_pdf::standards_display_pair(1, 255), "PDF/UA-1");
    EXPECT_EQ(morla_pdf::standards_display_list(0, 3), "PDF/A-2b");
    EXPECT_EQ(morla_pdf::standards_display_list(0, 255), "");
}

TEST(Colours, ToWriter) {
    // Alpha comes back beside the colour rather than inside it, scaled to 0 through 255 like the
    // channels.
    auto [c, a] = morla_pdf::solid_to_writer(rgb(1, 0, 0, 0.5f));
    EXPECT_EQ(std::get<platform_pdf::Rgb>(c), (platform_pdf::Rgb{255, 0, 0}));
    EXPECT_EQ(a, 128);  // 127.5 rounds away from zero
    auto cmyk =
        morla_pdf::solid_to_writer(vz::Color::in_space(vz::ColorSpace::Cmyk, {0.1f, 0.2f, 0.3f, 0.4f}));
    // Each ink is scaled by 255 and rounded: 0.1 gives 25.5 and so 26, 0.3 gives 76.5 and so 77.
    // CMYK carries no alpha here, hence the opaque 255 below.
    EXPECT_EQ(std::get<platform_pdf::Cmyk>(cmyk.first), (platform_pdf::Cmyk{26, 51, 77, 102}));
    EXPECT_EQ(cmyk.second, 255);
    // Luma keeps its alpha in the second component, so the 1 here is opacity and the two zeros are
    // padding.
    auto grey = morla_pdf::solid_to_writer(vz::Color::in_space(vz::ColorSpace::Luma, {0.5f, 1, 0, 0}));
    EXPECT_EQ(std::get<platform_pdf::Gray>(grey.first).v, 128);
    EXPECT_EQ(grey.second, 255);
    // The fallback colour has an alpha of 0.2, which would be 51. The 255 expected for the spot
    // colour shows that this alpha is not passed on; the tint of 0.4 becomes 102.
    auto all = vz::make_colorant(vz::ColorantName::All, "", rgb(0, 0, 0, 0.2f));
    auto spot = morla_pdf::solid_to_writer(vz::Color::spot(*all, Ratio(0.4)));
    const auto& sep = std::get<platform_pdf::Separation>(spot.first);
    EXPECT_EQ(sep.colorant, platform_pdf::Separation::Colorant::All);
    EXPECT_EQ(sep.tint, 102);
    EXPECT_EQ(spot.second, 255);
}

// Hues 350 and 10 lie 20 degrees apart across the zero mark. A plain average would give 180, the
// opposite side of the wheel. The expected value is 0 and not 360, so the result must also be
// wrapped.
TEST(Colours, MixingTakesTheShortWayRoundTheHue) {
    auto a = vz::Color::in_space(vz::ColorSpace::Hsl, {350, 1, 0.5f, 1});
    auto b = vz::Color::in_space(vz::ColorSpace::Hsl, {10, 1, 0.5f, 1});
    auto m = morla_pdf::pdf_paint_color_convert(a, 0.5, b, 0.5, vz::ColorSpace::Hsl);
    ASSERT_TRUE(m.is_ok());
    EXPECT_FLOAT_EQ(vz::color_components_vec4(m.value())[0], 0.0f);
    // Two zero weights leave nothing to divide by, so the mix has to come back as an error instead
    // of a NaN colour.
    auto bad = morla_pdf::pdf_paint_color_convert(a, 0, b, 0, vz::ColorSpace::Hsl);
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message().view(), "sum of weights must be positive");
}

std::vector<vz::GradientStop> two(vz::Color a, vz::Color b) { return {{a, Ratio(0)}, {b, Ratio(1)}}; }

TEST(GradientStops, RefinedWhereTheViewerWouldDiffer) {
    const vz::Color red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
    // An sRGB gradient passes through with its two stops unchanged, which is the baseline for the
    // refined cases below.
    EXPECT_EQ(morla_pdf::gradient_stops_to_writer(linear(two(red, blue), vz::ColorSpace::Srgb)).size(), 2u);
    // In oklab the refinement inserts the gradient's own colours.
    auto lab = linear(two(vz::color_to_oklab(red), vz::color_to_oklab(blue)), vz::ColorSpace::Oklab);
    auto stops = morla_pdf::gradient_stops_to_writer(lab);
    EXPECT_GT(stops.size(), 2u);
    EXPECT_LE(stops.size(), 65u);
    // Equal neighbouring offsets are allowed, since a hard edge needs them; only going backwards
    // fails.
    for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_GE(stops[i].offset, stops[i - 1].offset);
    // Checks the inserted stops only, leaving out both ends. Writing i + 1 < size() rather than i
    // < size() - 1 avoids unsigned wraparound on an empty list.
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) {
        auto want = morla_pdf::solid_to_writer(vz::gradient_sample_at(lab, stops[i].offset)).first;
        auto wr = std::get<platform_pdf::Rgb>(want), got = std::get<platform_pdf::Rgb>(stops[i].color);
        // The limit of 3 is the sum over the three channels, which leaves room for one step of
        // 8-bit rounding in each.
        EXPECT_LE(std::abs(wr.r - got.r) + std::abs(wr.g - got.g) + std::abs(wr.b - got.b), 3);
    }
    // Equal colours pass the midpoint check at once; equal offsets insert nothing.
    auto same = vz::color_to_oklab(red);
    EXPECT_EQ(morla_pdf::gradient_stops_to_writer(linear(two(same, same), vz::ColorSpace::Oklab)).size(), 2u);
    // Red fades to blue over the first half, then jumps back to red at 0.5. Both stops at the jump
    // must survive with nothing added between them, or the edge would blur or move.
    auto steps = linear(
        {{same, Ratio(0)}, {vz::color_to_oklab(blue), Ratio(0.5)}, {same, Ratio(0.5)}, {same, Ratio(1)}},
        vz::ColorSpace::Oklab);
    auto s2 = morla_pdf::gradient_stops_to_writer(steps);
    std::size_t at_half = 0;
    // Exact comparison is fine because 0.5 has an exact float value; each match adds 1.
    for (const auto& s : s2) at_half += s.offset == 0.5f;
    EXPECT_EQ(at_half, 2u);
}

TEST(GradientStops, ConicAtFixedSteps) {
    auto black = vz::color_to_oklab(vz::Color::in_space(vz::ColorSpace::Luma, {0, 1, 0, 0}));
    auto white = vz::color_to_oklab(vz::Color::in_space(vz::ColorSpace::Luma, {1, 1, 0, 0}));
    auto stops = morla_pdf::gradient_stops_to_writer(conic(two(black, white), vz::ColorSpace::Oklab));
    // Twenty steps of 0.05 give 21 stops, and one more closes the list at 1.0, making 22. The
    // assert also guards the fixed indices 20 and 21 used below.
    ASSERT_EQ(stops.size(), 22u);
    EXPECT_NEAR(stops[1].offset, 0.05f, 1e-6);
    EXPECT_EQ(stops[20].offset, 1.0f);
    EXPECT_EQ(stops[21].offset, 1.0f);
    EXPECT_EQ(morla_pdf::gradient_stops_to_writer(conic(two(black, black), vz::ColorSpace::Oklab)).size(),
              6u);
    auto h0 = vz::Color::in_space(vz::ColorSpace::Hsl, {0, 1, 0.5f, 1});
    auto h1 = vz::Color::in_space(vz::ColorSpace::Hsl, {120, 1, 0.5f, 1});
    // The last stop sits at 0.25, so this gradient does not define a colour for the remaining
    // three quarters of the turn. Only the number of stops is pinned.
    auto quarter = conic({{h0, Ratio(0)}, {h1, Ratio(0.25)}}, vz::ColorSpace::Hsl);
    EXPECT_EQ(morla_pdf::gradient_stops_to_writer(quarter).size(), 52u);
}

TEST(PageLabels, FromNumbering) {
    namespace nb = morla_library::model::numbering;
    // A gtest ASSERT cannot be used in a lambda that returns a value, so a pattern that does not
    // parse aborts the run.
    auto label = [](std::string_view pattern, std::uint64_t n) {
        auto p = nb::numbering_pattern_parse(pattern);
        if (p.is_err()) std::abort();
        return morla_pdf::page_label(nb::Numbering(std::move(p).value()), n);
    };
    using platform_pdf::PageLabel;
    using S = platform_pdf::PageLabelStyle;
    EXPECT_EQ(label("1", 7), (PageLabel{S::Decimal, std::nullopt, 7u}));
    EXPECT_EQ(label("A", 26), (PageLabel{S::UpperAlpha, std::nullopt, 26u}));
    // PDF's own letter style repeats the letter after Z (AA, BB), while a numbering counts on as
    // AA, AB. From 27 on the label is therefore written out as a literal prefix with no style or
    // number.
    EXPECT_EQ(label("A", 27), (PageLabel{std::nullopt, std::string("AA"), std::nullopt}));
    EXPECT_EQ(label("i", 4), (PageLabel{S::LowerRoman, std::nullopt, 4u}));
    // A PDF label has a prefix but no suffix, so the trailing dot forces the whole text "4." into
    // the prefix.
    EXPECT_EQ(label("1.", 4), (PageLabel{std::nullopt, std::string("4."), std::nullopt}));
    nb::NumberingPattern page;
    page.pieces.push_back(nb::NumberingPiece{morla_utils::CompactStr("Page "), nb::NumberingKind::Arabic});
    EXPECT_EQ(morla_pdf::page_label(nb::Numbering(page), 3),
              (PageLabel{S::Decimal, std::string("Page "), 3u}));
    // 1 << 32 is one more than 32 bits can hold; the style stays and the number is left out.
    EXPECT_EQ(label("1", 1ull << 32), (PageLabel{S::Decimal, std::nullopt, std::nullopt}));
}

}  // namespace
