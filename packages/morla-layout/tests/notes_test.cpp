// Footnotes placed by the composer, through the test realiser's entry rule
// (an entry shows its note's body), and floats.
#include <gtest/gtest.h>

#include "morla_layout/dump.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

Content footnote(Content body, std::uint64_t span) {
    lib::model::footnote::FootnoteElem f;
    f.body = std::move(body);
    Content c = lib::foundations::content::content_new(std::move(f));
    c.set_span(morla_syntax::Span((std::uint64_t(1) << 48) | (span + 2)));
    return c;
}

// Hard groups of the given height, with their page-relative y, per page.
std::vector<std::vector<double>> groups_of_height(const morla_layout::pages::PagedDocument& doc, double h) {
    std::vector<std::vector<double>> out;
    std::function<void(const lib::layout::frame::Frame&, double, std::vector<double>&)> walk =
        [&](const lib::layout::frame::Frame& f, double y, std::vector<double>& ys) {
            for (const auto& e : f.entries()) {
                if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
                    if (std::abs(g->frame.height().to_pt() - h) < 1e-9 && g->frame.width() == Abs::pt(15)) {
                        ys.push_back(y + e.pos.y.to_pt());
                    } else {
                        walk(g->frame, y + e.pos.y.to_pt(), ys);
                    }
                }
            }
        };
    for (const auto& p : doc.pages) {
        std::vector<double> ys;
        walk(p.frame, 0, ys);
        out.push_back(ys);
    }
    return out;
}

TEST(Footnotes, EntryStandsAtTheBottomOfThePage) {
    Env env;
    // Page body 80 pt high; the note's body is a 15 x 7 pt block.
    const Content doc =
        styled(seq({footnote(fixed_block(15, 7), 1), fixed_block(50, 20, 2)}), page(100, 100, 10));
    auto laid = layout(env, doc);
    ASSERT_TRUE(laid.is_ok()) << first_message(laid.error());
    ASSERT_EQ(laid->pages.size(), 1u);
    // The entry sits at the bottom of the body: 10 + 80 - 7.
    EXPECT_EQ(groups_of_height(*laid, 7), (std::vector<std::vector<double>>{{83}}));
}

TEST(Footnotes, NoteThatDoesNotFitMovesWithItsMarker) {
    Env env;
    // The first block leaves 5 pt; the note's 30 pt entry cannot stand under
    // the second block, so both go to page 2.
    const Content doc =
        styled(seq({fixed_block(50, 62, 1), footnote(fixed_block(15, 30), 2), fixed_block(50, 5, 3)}),
               page(100, 100, 10));
    auto laid = layout(env, doc);
    ASSERT_TRUE(laid.is_ok()) << first_message(laid.error());
    ASSERT_EQ(laid->pages.size(), 2u);
    EXPECT_EQ(groups_of_height(*laid, 30), (std::vector<std::vector<double>>{{}, {60}}));
}

TEST(Footnotes, NestingWithoutEndIsAnErrorAtTheNote) {
    g_nest_footnotes = true;
    Env env;
    auto laid = layout(
        env, styled(seq({footnote(fixed_block(15, 1), 1), fixed_block(50, 5, 2)}), page(100, 1000, 10)));
    g_nest_footnotes = false;
    ASSERT_TRUE(laid.is_err());
    EXPECT_EQ(first_message(laid.error()), "footnotes are nested too deeply");
}

TEST(Floats, FloatGoesToTheTopAndKeepsItsOrder) {
    auto floating = [](double h, lib::layout::VAlignment v, std::uint64_t span) {
        lib::layout::place::PlaceElem p;
        p.alignment = Smart<lib::layout::Alignment>::custom(lib::layout::Alignment::vertical(v));
        p.float_ = true;
        p.clearance = pt(0);
        p.body = fixed_block(15, h);
        Content c = lib::foundations::content::content_new(std::move(p));
        c.set_span(morla_syntax::Span((std::uint64_t(1) << 48) | (span + 2)));
        return c;
    };
    Env env;
    const Content doc = styled(seq({fixed_block(50, 10, 1), floating(4, lib::layout::VAlignment::Bottom, 2),
                                    floating(6, lib::layout::VAlignment::Top, 3)}),
                               page(100, 100, 10));
    auto laid = layout(env, doc);
    ASSERT_TRUE(laid.is_ok()) << first_message(laid.error());
    EXPECT_EQ(groups_of_height(*laid, 6), (std::vector<std::vector<double>>{{10}}));
    EXPECT_EQ(groups_of_height(*laid, 4), (std::vector<std::vector<double>>{{86}}));
}

}  // namespace
}  // namespace layout_test
