// Whole documents of blocks laid out into pages, checked by their dumps.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "morla_layout/dump.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

using lib::foundations::enums::PageParity;

// Reads the whole fixture into one string. A file that can't be opened leaves the stream empty, so
// a missing fixture shows up as a mismatch with the dump and not as an exception.
std::string golden(const std::string& name) {
    std::ifstream in(std::string(DORVEX_TEST_DATA) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes the dump next to the fixture when asked (MORLA_UPDATE_GOLDEN=1).
void expect_golden(const std::string& name, const std::string& dump) {
    // Tests only whether the variable is set, so any value, even 0, turns updating on. The write
    // comes before the comparison, and the temporary stream is closed at the end of its statement,
    // so golden() then reads back what was just written.
    if (std::getenv("MORLA_UPDATE_GOLDEN")) {
        std::ofstream(std::string(DORVEX_TEST_DATA) + "/" + name) << dump;
    }
    // The dump is streamed as well, so a failure prints the full actual text, ready to compare
    // with the fixture by hand.
    EXPECT_EQ(dump, golden(name)) << dump;
}

// Counts blocks by the shape of their frames. A group counts as one when its frame is hard, has a
// height above zero and is narrower than 90pt; its inside is then not searched. Any other group is
// opened and the blocks found within it are added. Tests that use it must keep their blocks
// narrower than 90pt.
std::vector<std::size_t> blocks_per_page(const morla_layout::pages::PagedDocument& doc) {
    std::vector<std::size_t> out;
    // Held in a std::function because the lambda calls itself by name, which a plain auto variable
    // does not allow.
    std::function<std::size_t(const lib::layout::frame::Frame&)> count =
        [&](const lib::layout::frame::Frame& f) {
            std::size_t n = 0;
            for (const auto& e : f.entries()) {
                if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
                    n += g->frame.kind() == lib::layout::frame::FrameKind::Hard &&
                                 g->frame.height() > Abs() && g->frame.width() < Abs::pt(90)
                             ? 1
                             : count(g->frame);
                }
            }
            return n;
        };
    for (const auto& p : doc.pages) out.push_back(count(p.frame));
    return out;
}

TEST(Document, EmptyDocumentIsOneA4Page) {
    Env env;
    // Even with no children and no page styles the result must have one page; the golden dump then
    // fixes its size.
    auto doc = layout(env, seq({}));
    ASSERT_TRUE(doc.is_ok()) << first_message(doc.error());
    ASSERT_EQ(doc->pages.size(), 1u);
    expect_golden("empty.dump", morla_layout::dump_document(*doc));
}

// The page leaves 100 - 2 * 10 = 80pt of height. Two blocks and the default gap of 13.2pt take 30
// + 13.2 + 30 = 73.2pt and fit; a third would need 116.4pt, so it opens the next page. Five blocks
// therefore split as 2, 2 and 1.
TEST(Document, FiveBlocksFillPagesTwoTwoOne) {
    Env env;
    std::vector<Content> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(fixed_block(50, 30, 100 + i));
    auto doc = layout(env, styled(seq(blocks), page(100, 100, 10)));
    ASSERT_TRUE(doc.is_ok()) << first_message(doc.error());
    EXPECT_EQ(blocks_per_page(*doc), (std::vector<std::size_t>{2, 2, 1}));
    expect_golden("five_blocks.dump", morla_layout::dump_document(*doc));
}

// A strong break at the end opens a page even when nothing follows, while a weak one there adds
// none. With parity, the break goes on to the next page of that kind: after page 1, Odd means page
// 3 with a blank page 2 between, and Even means page 2 with no blank page.
TEST(Document, BreaksAndParity) {
    struct Case {
        const char* name;
        std::vector<Content> children;
        std::size_t pages;
    };
    const std::vector<Case> cases = {
        {"strong break", {fixed_block(10, 10), pagebreak()}, 2},
        {"weak break", {fixed_block(10, 10), pagebreak(std::nullopt, true)}, 1},
        {"only a break", {pagebreak()}, 2},
        {"odd after page 1", {fixed_block(10, 10), pagebreak(PageParity::Odd), fixed_block(10, 10)}, 3},
        {"even after page 1", {fixed_block(10, 10), pagebreak(PageParity::Even), fixed_block(10, 10)}, 2},
    };
    for (const Case& c : cases) {
        // Each case gets its own Env, so no engine state carries over from the case before it.
        Env env;
        auto doc = layout(env, styled(seq(c.children), page(100, 100, 10)));
        ASSERT_TRUE(doc.is_ok()) << c.name;
        EXPECT_EQ(doc->pages.size(), c.pages) << c.name;
    }
    Env env;
    auto doc = layout(env, styled(seq({fixed_block(10, 10), pagebreak(PageParity::Odd), fixed_block(10, 10)}),
                                  page(100, 100, 10)));
    ASSERT_TRUE(doc.is_ok());
    // The blank page 2 holds nothing but its empty body.
    expect_golden("odd_parity.dump", morla_layout::dump_document(*doc));
}

TEST(Document, TwoSidedMarginsAlternate) {
    using lib::layout::PageElem;
    // Only the first and third sides are set. With two-sided margins the first is the inner one,
    // next to the binding, and the third the outer one, so left and right swap from page to page.
    lib::layout::PageMargin m;
    using Side = std::optional<lib::layout::SmartRel>;
    m.sides = {Side(lib::layout::SmartRel(Rel::from_length(Length::from_abs(Abs::mm(20))))), Side(),
               Side(lib::layout::SmartRel(Rel::from_length(Length::from_abs(Abs::mm(30))))), Side()};
    m.two_sided = true;
    std::vector<Property> props = page(200, 200, 10);
    // Pushed after the 10pt margin from page(), so this one takes effect: the expected offsets are
    // 20 and 30 mm.
    props.push_back(el::property<PageElem, PageElem::kMargin>(lib::layout::SmartMargin::custom(m)));
    std::vector<Content> blocks;
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(fixed_block(10, 10));
        // Breaks go only between the blocks. One after the last block would be a strong break at
        // the end and add a fourth page.
        if (i < 2) blocks.push_back(pagebreak());
    }
    // Bound on the left, page 1 has its inner 20 mm margin on the left, and page 2 its outer 30 mm
    // one. Bound on the right, the order is reversed, giving 30, 20, 30.
    for (bool right : {false, true}) {
        std::vector<Property> p = props;
        if (right) {
            p.push_back(el::property<PageElem, PageElem::kBinding>(
                Smart<lib::layout::PageBinding>::custom(lib::layout::PageBinding::Right)));
        }
        Env env;
        auto doc = layout(env, styled(seq(blocks), p));
        ASSERT_TRUE(doc.is_ok());
        ASSERT_EQ(doc->pages.size(), 3u);
        std::vector<double> xs;
        for (const auto& pg : doc->pages) {
            // Looks only at the groups directly on the page frame, whose x offset is the left
            // margin. The later check for three offsets also requires that the pages hold exactly
            // one such group each on average.
            for (const auto& e : pg.frame.entries()) {
                if (e.item.get_if<lib::layout::frame::GroupItem>()) xs.push_back(e.pos.x.to_mm());
            }
            EXPECT_NEAR(pg.frame.width().to_pt(), 200, 1e-9);
        }
        ASSERT_EQ(xs.size(), 3u);
        const std::vector<double> want =
            right ? std::vector<double>{30, 20, 30} : std::vector<double>{20, 30, 20};
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(xs[i], want[i], 1e-9) << i;
    }
}

TEST(Document, ErrorsOfPlacementAndBreaksInContainers) {
    struct Case {
        Content content;
        const char* message;
        const char* hint;
    };
    // The automatic alignment is set without turning floating on, which is the combination the
    // second case must reject.
    lib::layout::place::PlaceElem auto_place;
    auto_place.alignment = Smart<lib::layout::Alignment>::auto_();
    auto_place.body = fixed_block(10, 10);
    const std::vector<Case> cases = {
        {block({.body = seq({pagebreak()})}), "pagebreaks are not allowed inside of containers",
         "try using a `#colbreak()` instead"},
        {lib::foundations::content::content_new(std::move(auto_place)),
         "automatic positioning is only available for floating placement",
         "you can enable floating placement with `place(float: true, ..)`"},
    };
    for (const Case& c : cases) {
        Env env;
        auto doc = layout(env, c.content);
        ASSERT_TRUE(doc.is_err());
        EXPECT_EQ(first_message(doc.error()), c.message);
        // Exactly one hint is required before it is read, so an error with no hints stops the test
        // here and does not index an empty list.
        ASSERT_EQ(doc.error()[0].hints.size(), 1u);
        EXPECT_EQ(std::string(doc.error()[0].hints[0].text.view()), c.hint);
    }
}

TEST(Document, MeasureOfAFixedBlock) {
    Env env;
    // Calls the layout routine directly, without pages around it. Since the available size is
    // infinite both ways, it cannot supply the result: 3 by 2 cm must come from the block's own
    // width and height.
    const auto frame = env.engine.routines_ref().layout_frame(
        env.engine,
        block({.width = Rel::from_length(Length::from_abs(Abs::cm(3))),
               .height = lib::layout::Sizing::rel(Rel::from_length(Length::from_abs(Abs::cm(2))))}),
        lib::introspection::locator::Locator(), StyleChain(), lib::layout::Size{Abs::inf(), Abs::inf()},
        false, false);
    ASSERT_TRUE(frame.is_ok());
    EXPECT_NEAR(frame->width().to_cm(), 3.0, 1e-9);
    EXPECT_NEAR(frame->height().to_cm(), 2.0, 1e-9);
}

TEST(Document, SecondLayoutReusesThePageRuns) {
    Env env;
    const Content doc =
        styled(seq({fixed_block(50, 30, 7), pagebreak(), fixed_block(50, 30, 8)}), page(100, 100, 10));
    ASSERT_TRUE(layout(env, doc).is_ok());
    // Read after the first layout and compared as a difference, because the counter belongs to no
    // Env and other tests in the same process may have raised it already.
    const std::uint64_t before = morla_layout::page_run_body_runs();
    // A new Env shows that the reuse does not depend on keeping the first engine; laying out the
    // same content again must not run a page body.
    Env again;
    ASSERT_TRUE(layout(again, doc).is_ok());
    EXPECT_EQ(morla_layout::page_run_body_runs(), before);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

Content tag_elem(lib::introspection::tag::Tag t) {
    return lib::foundations::content::content_new(lib::introspection::tag::TagElem{std::move(t)});
}

// The page (1-based) and position of the first tag item with the location.
std::pair<std::size_t, lib::layout::Point> tag_place(const morla_layout::pages::PagedDocument& doc,
                                                     lib::introspection::location::Location loc) {
    // Searches only the entries directly on each page frame, not those inside groups. Page 0
    // stands for a tag that was not found, which cannot be mistaken for a real page.
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        for (const auto& e : doc.pages[i].frame.entries()) {
            if (const auto* t = e.item.get_if<lib::introspection::tag::Tag>()) {
                if (t->location() == loc) return {i + 1, e.pos};
            }
        }
    }
    return {0, {}};
}

TEST(Document, StartTagBeforeABreakMovesToTheNextPage) {
    const lib::introspection::location::Location heading(morla_utils::Hash128{42, 42});
    const lib::introspection::location::Location other(morla_utils::Hash128{43, 43});
    Env env;
    // A, [end of other], [start of heading], break, B: the heading starts
    // on page 2, the ended element stays on page 1.
    auto doc = layout(
        env, styled(seq({fixed_block(10, 10, 1), tag_elem(lib::introspection::tag::Tag::start(other)),
                         tag_elem(lib::introspection::tag::Tag::end(other)),
                         tag_elem(lib::introspection::tag::Tag::start(heading)), pagebreak(),
                         fixed_block(10, 10, 2), tag_elem(lib::introspection::tag::Tag::end(heading))}),
                    page(100, 100, 10)));
    ASSERT_TRUE(doc.is_ok());
    ASSERT_EQ(doc->pages.size(), 2u);
    EXPECT_EQ(tag_place(*doc, heading).first, 2u);
    EXPECT_EQ(tag_place(*doc, other).first, 1u);
}

TEST(Document, TagsBetweenBreaksOpenTheirPage) {
    const lib::introspection::location::Location loc(morla_utils::Hash128{7, 7});
    Env env;
    auto doc = layout(env, styled(seq({fixed_block(10, 10, 1), pagebreak(),
                                       tag_elem(lib::introspection::tag::Tag::end(loc)), pagebreak(),
                                       fixed_block(10, 10, 2)}),
                                  page(100, 100, 10)));
    ASSERT_TRUE(doc.is_ok());
    // A, break, tags only, break, B: three pages; the tags open page 2.
    ASSERT_EQ(doc->pages.size(), 3u);
    EXPECT_EQ(tag_place(*doc, loc).first, 2u);
    // A strong break before trailing tags has already opened page 2, so the tags land there
    // although no block follows them.
    Env end;
    auto last = layout(
        end,
        styled(seq({fixed_block(10, 10, 1), pagebreak(), tag_elem(lib::introspection::tag::Tag::end(loc))}),
               page(100, 100, 10)));
    ASSERT_TRUE(last.is_ok());
    ASSERT_EQ(last->pages.size(), 2u);
    EXPECT_EQ(tag_place(*last, loc).first, 2u);
    // After a weak break the tags belong to no run: they end at the bottom
    // left of the last page.
    Env weak;
    auto pending = layout(weak, styled(seq({fixed_block(10, 10, 1), pagebreak(std::nullopt, true),
                                            tag_elem(lib::introspection::tag::Tag::end(loc))}),
                                       page(100, 100, 10)));
    ASSERT_TRUE(pending.is_ok());
    ASSERT_EQ(pending->pages.size(), 1u);
    // The expected y is the full page height of 100pt, not the 90pt where the body ends, and x is
    // 0, not the 10pt margin.
    EXPECT_EQ(tag_place(*pending, loc),
              (std::pair<std::size_t, lib::layout::Point>{1, {Abs(), Abs::pt(100)}}));
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST(Document, AutomaticHeightFollowsTheContent) {
    using lib::layout::PageElem;
    std::vector<Property> props = page(100, 100, 10);
    // Replaces the 100pt height set by page(). With that height kept, only two of these blocks
    // would fit on a page.
    props.push_back(el::property<PageElem, PageElem::kHeight>(Smart<Length>::auto_()));
    std::vector<Content> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(fixed_block(20, 30, 300 + static_cast<std::uint64_t>(i)));
    Env env;
    auto doc = layout(env, styled(seq(blocks), props));
    ASSERT_TRUE(doc.is_ok()) << first_message(doc.error());
    ASSERT_EQ(doc->pages.size(), 1u);
    // Ten blocks, nine gaps of 1.2em at 11pt, and the margins.
    EXPECT_NEAR(doc->pages[0].frame.height().to_pt(), 10 * 30 + 9 * 13.2 + 20, 1e-6);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// The body is 80pt high, but both blocks with their gap need 50 + 13.2 + 50 = 113.2pt, so the
// outer block breaks with one block on each page. Its first piece holds only the 100pt block, yet
// must be as wide as the second, 120pt.
TEST(Document, PiecesOfABreakableBlockShareTheWidestWidth) {
    Env env;
    const Content body = seq({fixed_block(100, 50, 401), fixed_block(120, 50, 402)});
    auto doc = layout(env, styled(block({.body = body}, 400), page(200, 100, 10)));
    ASSERT_TRUE(doc.is_ok()) << first_message(doc.error());
    ASSERT_EQ(doc->pages.size(), 2u);
    for (const auto& p : doc->pages) {
        ASSERT_FALSE(p.frame.is_empty());
        const auto* g = p.frame.entries()[0].item.get_if<lib::layout::frame::GroupItem>();
        // Stops the test before the pointer is used when the first entry is not a group.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->frame.width(), Abs::pt(120));
    }
}

}  // namespace
}  // namespace layout_test
