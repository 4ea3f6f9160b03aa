// The introspection walk over hand-built pages.
#include "morla_layout/introspect.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace layout_test {
namespace {

using lib::introspection::location::Location;
using lib::introspection::tag::Tag;
using lib::layout::Point;
using lib::layout::frame::Frame;
using lib::layout::frame::FrameItem;
using lib::layout::frame::GroupItem;

Location loc(std::uint64_t n) { return Location(morla_utils::Hash128{n, n * 31}); }

Content located(std::uint64_t n) {
    Content c = fixed_block(1, 1);
    c.set_location(loc(n));
    return c;
}

Point at(double x, double y) { return {Abs::pt(x), Abs::pt(y)}; }

void start(Frame& f, std::uint64_t n, Point p = {}) {
    f.push_item(p, FrameItem(Tag::start_of(located(n), {})));
}
void end(Frame& f, std::uint64_t n, Point p = {}) {
    f.push_item(p, FrameItem(Tag::end_at(loc(n), morla_utils::Hash128{100 + n, 0}, {})));
}

Frame group_frame(Frame inner, Point p, std::optional<Location> parent = std::nullopt,
                  lib::layout::frame::Transform ts = {}) {
    Frame out = Frame::hard({Abs::pt(100), Abs::pt(100)});
    GroupItem g(std::move(inner));
    g.extra_mut().transform = ts;
    if (parent) g.extra_mut().parent = lib::layout::frame::GroupParent{*parent, 1};
    out.push_item(p, FrameItem(std::move(g)));
    return out;
}

// A group inserted under a parent (location 77) with a start of its own
// (9) that no element of the page has.
void push_lost_group(Frame& f) {
    Frame lost = Frame::soft({});
    start(lost, 9);
    f.push_item(at(0, 0), FrameItem(GroupItem(group_frame(std::move(lost), at(0, 0), loc(77)))));
}

morla_layout::pages::Page page_of(Frame f) {
    morla_layout::pages::Page p;
    p.frame = std::move(f);
    return p;
}

std::vector<std::uint64_t> order(const morla_layout::introspect::PageIntrospection& in) {
    std::vector<std::uint64_t> out;
    for (const Location& l : in.lists.locations) out.push_back(l.hash().lo);
    return out;
}

constexpr std::uint32_t kNone = morla_utils::IndexTable::kNone;

// The key and element index of each key the walk kept, in its order.
std::vector<std::pair<std::uint64_t, std::uint32_t>> keys_of(
    const morla_layout::introspect::PageIntrospection& in) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    for (const auto& [index, key] : in.lists.keys) out.emplace_back(key.lo, index);
    return out;
}

TEST(Introspect, ElementsInDocumentOrderWithInsertionsAfterTheirParent) {
    // Page 1: A starts, a group whose parent is A holds C (painted on page 2),
    // B in between.
    Frame p1 = Frame::hard({Abs::pt(100), Abs::pt(100)});
    start(p1, 1, at(5, 5));
    start(p1, 2, at(10, 20));
    end(p1, 2);
    end(p1, 1);
    start(p1, 1, at(50, 50));  // a second occurrence leaves no trace
    Frame inner = Frame::soft({Abs::pt(10), Abs::pt(10)});
    start(inner, 3, at(1, 2));
    end(inner, 3);
    Frame p2 = group_frame(std::move(inner), at(30, 40), loc(1));
    // A group whose parent never starts loses its elements.
    Frame lost = Frame::soft({});
    start(lost, 9);
    Frame p3 = group_frame(std::move(lost), at(0, 0), loc(77));
    // Link to a location enters the link targets.
    p3.push_item(at(0, 0), FrameItem(lib::layout::frame::LinkItem{lib::model::link::LinkDest(loc(5)), {}}));

    std::vector<morla_layout::pages::Page> pages;
    pages.push_back(page_of(std::move(p1)));
    pages.push_back(page_of(std::move(p2)));
    pages.push_back(page_of(std::move(p3)));
    const auto in = morla_layout::introspect::introspect_pages(pages);

    EXPECT_EQ(order(in), (std::vector<std::uint64_t>{1, 3, 2}));
    EXPECT_EQ(in.lists.places[0].position.page, 1u);
    EXPECT_EQ(in.lists.places[0].position.point, at(5, 5));
    EXPECT_EQ(in.lists.places[1].position.page, 2u);
    EXPECT_EQ(in.lists.places[1].position.point, at(31, 42));
    // A holds C and B; B holds nothing; the lost group's element is nowhere.
    EXPECT_EQ(in.find(loc(1)), 0u);
    EXPECT_EQ(in.find(loc(2)), 2u);
    EXPECT_EQ(in.find(loc(9)), kNone);
    EXPECT_EQ(in.lists.ends, (std::vector<std::uint32_t>{3, 0, 0}));
    EXPECT_EQ(keys_of(in),
              (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{102, 2}, {101, 0}, {103, 1}}));
    EXPECT_TRUE(in.link_targets.count(loc(5).hash()));
    EXPECT_EQ(in.pages, 3u);

    const std::vector<Content> list{located(1), located(2)};
    const auto found = morla_layout::introspect::search_by_location(list, 2, in);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.index, 1u);
    const auto missing = morla_layout::introspect::search_by_location(list, 1, in);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.index, 1u);
}

// Pages without a group that has a parent are walked straight into the
// tables: the same elements, ranges, ends and duplicates left out as when a
// group with a parent (one that never starts) sends the walk the long way.
TEST(Introspect, PagesWithoutInsertionsGiveTheSameTables) {
    const auto make = [](bool with_parent) {
        Frame p1 = Frame::hard({Abs::pt(100), Abs::pt(100)});
        start(p1, 1, at(5, 5));
        start(p1, 2, at(10, 20));
        end(p1, 2);
        start(p1, 2, at(60, 60));  // a second occurrence leaves no trace
        Frame inner = Frame::soft({Abs::pt(10), Abs::pt(10)});
        start(inner, 3, at(1, 2));
        end(inner, 3);
        p1.push_item(at(30, 40), FrameItem(GroupItem(std::move(inner))));
        end(p1, 1);
        Frame p2 = Frame::hard({Abs::pt(100), Abs::pt(100)});
        start(p2, 4, at(7, 8));
        end(p2, 4);
        if (with_parent) push_lost_group(p2);
        std::vector<morla_layout::pages::Page> pages;
        pages.push_back(page_of(std::move(p1)));
        pages.push_back(page_of(std::move(p2)));
        return morla_layout::introspect::introspect_pages(pages);
    };
    const auto direct = make(false);
    const auto walked = make(true);
    EXPECT_EQ(order(direct), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(order(walked), order(direct));
    for (const auto* in : {&direct, &walked}) {
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(in->find(loc(i + 1)), i);
        EXPECT_EQ(in->find(loc(9)), kNone);
        EXPECT_EQ(in->lists.ends, (std::vector<std::uint32_t>{3, 0, 0, 0}));
        EXPECT_EQ(in->lists.places[1].position.point, at(10, 20));
        EXPECT_EQ(in->lists.places[2].position.point, at(31, 42));
        EXPECT_EQ(in->lists.places[3].position.page, 2u);
    }
    EXPECT_EQ(keys_of(direct), keys_of(walked));
}

// End tags that share their start tags' nodes (as layout and realisation
// make them, the frames holding the only handles) close their elements, on
// the page or a later one, and keep their whole keys.
TEST(Introspect, EndTagsSharingTheirStartTagsCloseThem) {
    std::vector<morla_layout::pages::Page> pages;
    {
        auto s1 = morla_utils::make_arc<Tag>(Tag::start_of(located(1), {}));
        auto s2 = morla_utils::make_arc<Tag>(Tag::start_of(located(2), {}));
        Frame p1 = Frame::hard({Abs::pt(100), Abs::pt(100)});
        p1.push_item(at(5, 5), FrameItem(s1));
        p1.push_item(at(6, 6), FrameItem(s2));
        p1.push_item(at(7, 7), FrameItem(Tag::end_of(std::move(s2), morla_utils::Hash128{202, 9})));
        Frame p2 = Frame::hard({Abs::pt(100), Abs::pt(100)});
        p2.push_item(at(1, 1), FrameItem(Tag::end_of(std::move(s1), morla_utils::Hash128{101, 7})));
        pages.push_back(page_of(std::move(p1)));
        pages.push_back(page_of(std::move(p2)));
    }
    const auto in = morla_layout::introspect::introspect_pages(pages);
    EXPECT_EQ(order(in), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(in.lists.ends, (std::vector<std::uint32_t>{2, 0}));
    ASSERT_EQ(in.lists.keys.size(), 2u);
    EXPECT_EQ(in.lists.keys[0], (std::pair<std::uint32_t, morla_utils::Hash128>{1, {202, 9}}));
    EXPECT_EQ(in.lists.keys[1], (std::pair<std::uint32_t, morla_utils::Hash128>{0, {101, 7}}));
}

// End tags find their elements wherever these start: one before its start
// keeps its key in walk order (the later key of an element holds), one of
// a start that knows only its place or of an element never started leaves
// no key, and a start that knows only its place hides a later element at
// its location, with or without insertions.
TEST(Introspect, EndTagsKeyTheElementsTheyCloseInWalkOrder) {
    const auto make = [](bool with_parent) {
        const auto end_key = [](Frame& f, std::uint64_t n, std::uint64_t key) {
            f.push_item({}, FrameItem(Tag::end_at(loc(n), morla_utils::Hash128{key, 0}, {})));
        };
        Frame p1 = Frame::hard({Abs::pt(100), Abs::pt(100)});
        end_key(p1, 1, 101);
        start(p1, 1, at(5, 5));
        p1.push_item(at(6, 6), FrameItem(Tag::start(loc(2))));
        start(p1, 2, at(7, 7));
        end_key(p1, 2, 202);
        start(p1, 3, at(8, 8));
        end_key(p1, 3, 103);
        end_key(p1, 1, 111);
        end_key(p1, 8, 108);
        if (with_parent) push_lost_group(p1);
        std::vector<morla_layout::pages::Page> pages;
        pages.push_back(page_of(std::move(p1)));
        return morla_layout::introspect::introspect_pages(pages);
    };
    for (const bool with_parent : {false, true}) {
        SCOPED_TRACE(with_parent);
        const auto in = make(with_parent);
        EXPECT_EQ(order(in), (std::vector<std::uint64_t>{1, 3}));
        EXPECT_EQ(in.find(loc(2)), kNone);
        EXPECT_EQ(in.lists.places[1].position.point, at(8, 8));
        EXPECT_EQ(in.lists.ends, (std::vector<std::uint32_t>{2, 0}));
        EXPECT_EQ(keys_of(in),
                  (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{101, 0}, {103, 1}, {111, 0}}));
    }
}

TEST(Introspect, TransformsPlaceElementsInPageCoordinates) {
    Frame inner = Frame::soft({Abs::pt(10), Abs::pt(10)});
    start(inner, 1, at(10, 0));
    end(inner, 1);
    lib::layout::frame::Transform scale =
        lib::layout::frame::Transform::scale(lib::layout::Ratio(2), lib::layout::Ratio(3));
    lib::layout::frame::Transform broken = scale;
    broken.sx = lib::layout::Ratio(HUGE_VAL);
    std::vector<morla_layout::pages::Page> pages;
    pages.push_back(page_of(group_frame(inner, at(5, 5), std::nullopt, scale)));
    pages.push_back(page_of(Frame::hard({})));
    const auto in = morla_layout::introspect::introspect_pages(pages);
    ASSERT_EQ(in.lists.places.size(), 1u);
    EXPECT_EQ(in.lists.places[0].position.point, at(25, 5));
    // A non-finite factor counts as 0, never as NaN.
    std::vector<morla_layout::pages::Page> odd;
    Frame inner2 = Frame::soft({Abs::pt(10), Abs::pt(10)});
    start(inner2, 2, at(10, 0));
    odd.push_back(page_of(group_frame(inner2, at(5, 5), std::nullopt, broken)));
    const auto in2 = morla_layout::introspect::introspect_pages(odd);
    EXPECT_EQ(in2.lists.places[0].position.point, at(5, 5));
    // No pages: a page count of 1.
    EXPECT_EQ(morla_layout::introspect::introspect_pages({}).pages, 1u);
}

}  // namespace
}  // namespace layout_test
