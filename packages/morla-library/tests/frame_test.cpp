// Frames: inlining of children, sharing and copy-on-write, wrapping,
// resizing, hiding, transform composition and the developer form; regions
// and fragments.
#include "morla_library/layout/frame.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/layout/frame_census.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/regions.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"

namespace {

using morla_library::introspection::location::Location;
using morla_library::introspection::tag::Tag;
using morla_library::introspection::tag::TagMarks;
using morla_library::layout::Abs;
using morla_library::layout::Axes;
using morla_library::layout::Point;
using morla_library::layout::Ratio;
using morla_library::layout::Region;
using morla_library::layout::Regions;
using morla_library::layout::Size;
using namespace morla_library::layout::frame;
namespace visualize = morla_library::visualize;

Point pt(double x, double y) { return {Abs::pt(x), Abs::pt(y)}; }
Size sz(double x, double y) { return {Abs::pt(x), Abs::pt(y)}; }
Tag tag(std::uint64_t n) { return Tag::start(Location(morla_utils::Hash128{n, 0})); }
ShapeItem shape() { return {visualize::Shape{visualize::Curve::rect(sz(1, 1)), {}, {}, {}}, {}}; }

// A soft frame with `n` tags at (i pt, 0).
Frame tags(int n) {
    Frame f = Frame::soft(sz(10, 10));
    for (int i = 0; i < n; ++i) f.push_item(pt(i, 0), tag(static_cast<std::uint64_t>(i) + 1));
    return f;
}

TEST(Frame, NewFramesAreEmptyAndUnshared) {
    Frame a = Frame::soft(sz(0, 0));
    Frame b = Frame::soft(sz(0, 0));
    EXPECT_TRUE(a.is_empty());
    EXPECT_FALSE(a.baseline());
    EXPECT_EQ(a.kind(), FrameKind::Soft);
    EXPECT_FALSE(a.shares_items(b));
    a.push_item(pt(0, 0), tag(1));
    EXPECT_EQ(a.size_entries(), 1u);
    EXPECT_TRUE(b.is_empty());
}

TEST(Frame, InfiniteSizeIsABrokenInvariant) {
    try {
        (void)Frame::soft({Abs::inf(), Abs::pt(1)});
        FAIL();
    } catch (const morla_utils::InternalError& e) {
        EXPECT_STREQ(e.what(), "a frame's size must be finite");
    }
}

TEST(Frame, PushChildInlinesSmallSoftChildren) {
    // An empty soft child changes nothing.
    Frame f = tags(1);
    f.push_child(pt(3, 3), Frame::soft(sz(1, 1)));
    EXPECT_EQ(f.size_entries(), 1u);

    // Five entries are inlined, shifted and in order, after the existing ones.
    f.push_child(pt(10, 20), tags(5));
    ASSERT_EQ(f.size_entries(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.entries()[1 + i].pos, pt(10 + i, 20));
        EXPECT_EQ(*f.entries()[1 + i].item.get_if<Tag>(), tag(static_cast<std::uint64_t>(i) + 1));
    }

    // A sixth entry makes the child one group; into an empty frame it is
    // inlined whole.
    Frame g = tags(1);
    g.push_child(pt(0, 0), tags(6));
    ASSERT_EQ(g.size_entries(), 2u);
    EXPECT_TRUE(g.entries()[1].item.get_if<GroupItem>());
    Frame e = Frame::soft(sz(5, 5));
    e.push_child(pt(1, 1), tags(6));
    EXPECT_EQ(e.size_entries(), 6u);
    EXPECT_EQ(e.entries()[0].pos, pt(1, 1));

    // A hard child stays a group even when empty.
    Frame h = tags(1);
    h.push_child(pt(0, 0), Frame::hard(sz(1, 1)));
    ASSERT_EQ(h.size_entries(), 2u);
    EXPECT_TRUE(h.entries()[1].item.get_if<GroupItem>());
}

TEST(Frame, ChildBlockIsTakenOverAtOriginAndCopiedOnWrite) {
    Frame child = tags(3);
    Frame parent = Frame::soft(sz(10, 10));
    parent.push_child(pt(0, 0), child);
    EXPECT_TRUE(parent.shares_items(child));
    parent.push_item(pt(0, 0), tag(9));
    EXPECT_FALSE(parent.shares_items(child));
    EXPECT_EQ(child.size_entries(), 3u);
    EXPECT_EQ(parent.size_entries(), 4u);

    // A shared child is copied, not moved: it keeps its entries.
    Frame other = tags(1);
    other.push_child(pt(1, 0), child);
    EXPECT_EQ(child.size_entries(), 3u);
    EXPECT_EQ(child.entries()[0].pos, pt(0, 0));
    EXPECT_EQ(other.entries()[1].pos, pt(1, 0));
}

// Shrinking gives back unused room of a frame's own block, keeps its
// entries and hash, and leaves a shared block alone rather than copy it.
TEST(Frame, ShrinkToFitKeepsEntriesAndSharing) {
    Frame frame = tags(9);
    const auto hash = frame.items_hash();
    ASSERT_GT(frame.entries_capacity(), 9u);
    frame.shrink_to_fit();
    EXPECT_EQ(frame.entries_capacity(), 9u);
    EXPECT_EQ(frame.items_hash(), hash);
    Frame shared = tags(9);
    const Frame other = shared;
    shared.shrink_to_fit();
    EXPECT_TRUE(shared.shares_items(other));
    EXPECT_EQ(shared.size_entries(), 9u);
}

// The positions' x of a frame's entries, in order.
std::vector<double> xs(const Frame& f) {
    std::vector<double> out;
    for (const FrameEntry& e : f.entries()) out.push_back(e.pos.x.to_pt());
    return out;
}

// A frame's entries share its block's allocation: one entry is one block
// of header and entry, and growing keeps every entry in order.
TEST(EntryList, EntriesLiveInTheBlock) {
    Frame one = tags(1);
    EXPECT_EQ(one.entries_capacity(), 1u);
    FrameCensus census;
    census.add(one);
    EXPECT_EQ(census.blocks.count, 1u);
    EXPECT_EQ(census.blocks.bytes, 32u + sizeof(FrameEntry));

    Frame many = tags(1000);
    ASSERT_EQ(many.size_entries(), 1000u);
    EXPECT_GE(many.entries_capacity(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(many.entries()[i].pos, pt(static_cast<double>(i), 0));
    many.shrink_to_fit();
    EXPECT_EQ(many.entries_capacity(), 1000u);
    EXPECT_EQ(many.entries().back().pos, pt(999, 0));

    // An entry pushed from the list itself as the block moves.
    Frame f = tags(4);
    ASSERT_EQ(f.entries_capacity(), f.size_entries());
    EntryList& mine = f.items_make_mut();
    mine.emplace_back(mine[0].pos, mine[0].item);
    mine.push_back(mine[1]);
    EXPECT_EQ(xs(f), (std::vector<double>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(f.entries()[4].item.get_if<Tag>(), f.entries()[0].item.get_if<Tag>());

    // Emptied by shrinking, the frame holds no block and hashes as a fresh one.
    Frame cleared = tags(3);
    cleared.items_make_mut().clear();
    cleared.shrink_to_fit();
    EXPECT_EQ(cleared.entries_capacity(), 0u);
    EXPECT_EQ(cleared.items_hash(), Frame().items_hash());
}

// Insert, erase, assign and the rest change the list as a vector would.
TEST(EntryList, ChangesAsAVectorWould) {
    struct Case {
        const char* name;
        void (*change)(EntryList&);
        std::vector<double> want;
    };
    const Case cases[] = {
        {"insert in the middle",
         [](EntryList& l) {
             std::vector<FrameEntry> v;
             v.emplace_back(pt(10, 0), FrameItem(tag(9)));
             v.emplace_back(pt(11, 0), FrameItem(tag(9)));
             l.insert(l.begin() + 1, std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
         },
         {0, 10, 11, 1, 2}},
        {"insert at the end", [](EntryList& l) {
             const Frame other = tags(2);
             l.insert(l.end(), other.entries().begin(), other.entries().end());
         },
         {0, 1, 2, 0, 1}},
        {"erase one", [](EntryList& l) { l.erase(l.begin()); }, {1, 2}},
        {"erase a range", [](EntryList& l) { l.erase(l.begin() + 1, l.end()); }, {0}},
        {"erase none", [](EntryList& l) { l.erase(l.begin() + 1, l.begin() + 1); }, {0, 1, 2}},
        {"pop back", [](EntryList& l) { l.pop_back(); }, {0, 1}},
        {"assign", [](EntryList& l) {
             const Frame other = tags(5);
             l.assign(other.entries().begin() + 3, other.entries().end());
         },
         {3, 4}},
        {"from a vector", [](EntryList& l) {
             std::vector<FrameEntry> v;
             v.emplace_back(pt(7, 0), FrameItem(tag(7)));
             l = std::move(v);
         },
         {7}},
        {"reserve", [](EntryList& l) { l.reserve(100); }, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f = tags(3);
        const Frame before = f;
        c.change(f.items_make_mut());
        EXPECT_EQ(xs(f), c.want);
        EXPECT_LE(f.size_entries(), f.entries_capacity());
        // The block was shared: the other frame keeps what it had.
        EXPECT_EQ(xs(before), (std::vector<double>{0, 1, 2}));
        EXPECT_FALSE(f.shares_items(before));
    }
}

// A change through the list forgets the kept hash and marked answer; a
// frame assigned to itself or moved into itself keeps its entries.
TEST(EntryList, ChangesResetWhatIsKept) {
    Frame f = Frame::soft(sz(10, 10));
    f.push_item(pt(0, 0), FrameItem(shape()));
    const auto plain = f.items_hash();
    EXPECT_FALSE(f.holds_tags_or_links());
    f.items_make_mut().push_back(FrameEntry(pt(1, 0), FrameItem(tag(1))));
    EXPECT_TRUE(f.holds_tags_or_links());
    EXPECT_NE(f.items_hash(), plain);
    f.items_make_mut().pop_back();
    EXPECT_FALSE(f.holds_tags_or_links());
    EXPECT_EQ(f.items_hash(), plain);

    Frame g = tags(3);
    const auto hash = g.items_hash();
    Frame& same = g;
    g = same;
    EXPECT_EQ(xs(g), (std::vector<double>{0, 1, 2}));
    g = std::move(same);
    EXPECT_EQ(xs(g), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(g.items_hash(), hash);
    Frame moved = std::move(g);
    EXPECT_TRUE(g.is_empty());  // NOLINT: a moved-from frame is empty
    EXPECT_EQ(moved.items_hash(), hash);
    // A copy shares the block until one of them changes.
    Frame copy = moved;
    EXPECT_TRUE(copy.shares_items(moved));
    copy.items_make_mut()[0].pos = pt(5, 0);
    EXPECT_EQ(xs(copy), (std::vector<double>{5, 1, 2}));
    EXPECT_EQ(xs(moved), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(moved.items_hash(), hash);
}

TEST(Frame, PushedIntoItself) {
    // Inlined: the entries as they were, once more.
    Frame f = tags(2);
    f.push_child(pt(1, 0), f);
    ASSERT_EQ(f.size_entries(), 4u);
    EXPECT_EQ(f.entries()[3].pos, pt(2, 0));
    // As a group: the group holds the frame as it was, not itself.
    Frame g = tags(6);
    g.push_child(pt(0, 0), g);
    ASSERT_EQ(g.size_entries(), 7u);
    const GroupItem* inner = g.entries()[6].item.get_if<GroupItem>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->frame.size_entries(), 6u);
    EXPECT_FALSE(inner->frame.shares_items(g));
    Frame h = tags(1);
    h.inline_child(0, pt(0, 1), std::move(h));
    EXPECT_EQ(h.size_entries(), 2u);
}

TEST(Frame, HashIsResetOnEveryWrite) {
    Frame f = tags(2);
    const auto h1 = f.items_hash();
    EXPECT_EQ(f.items_hash(), h1);
    Frame copy = f;
    EXPECT_EQ(copy.items_hash(), h1);
    f.translate(pt(1, 0));
    EXPECT_NE(f.items_hash(), h1);
    EXPECT_EQ(copy.items_hash(), h1);
    f.translate(pt(-1, 0));
    EXPECT_EQ(f.items_hash(), h1);
}

TEST(Frame, EmptyFramesHashAlikeHoweverMade) {
    Frame fresh = Frame::soft(sz(10, 10));
    Frame cleared = tags(3);
    cleared.items_make_mut().clear();
    EXPECT_EQ(fresh.items_hash(), cleared.items_hash());
    EXPECT_EQ(fresh.hash128(), cleared.hash128());
    EXPECT_TRUE(fresh.entries().empty());
    // Writing into a fresh frame gives it a block of its own.
    Frame a = Frame::soft(sz(1, 1));
    Frame b = a;
    a.push_item(pt(0, 0), tag(1));
    EXPECT_EQ(a.size_entries(), 1u);
    EXPECT_TRUE(b.is_empty());
}

TEST(Frame, OwnedChildTakenOverAwayFromOriginMatchesACopy) {
    // An unshared child is taken over and moved in place; a shared one is
    // copied entry by entry. Both give the same entries.
    const Point at = pt(3, 4);
    Frame kept = tags(8);
    Frame copied = Frame::soft(sz(10, 10));
    copied.push_child(at, kept);
    Frame moved = Frame::soft(sz(10, 10));
    moved.push_child(at, tags(8));
    ASSERT_EQ(moved.size_entries(), 8u);
    EXPECT_EQ(moved.items_hash(), copied.items_hash());
    EXPECT_EQ(moved.entries()[2].pos, pt(5, 4));
    EXPECT_EQ(kept.entries()[2].pos, pt(2, 0));
}

TEST(Frame, CopiesAreChildPushesInTurn) {
    // Into an empty or a filled frame, of children small, large, hard,
    // empty, and at the origin first: the same entries as push_child of
    // each position in turn, and the child unchanged.
    const std::vector<Point> at = {pt(0, 0), pt(2, 0), pt(4, 1)};
    const std::vector<Point> away = {pt(1, 0), pt(2, 0)};
    struct Case {
        Frame start;
        Frame child;
        const std::vector<Point>* positions;
    };
    const Case cases[] = {
        {Frame::soft(sz(10, 10)), tags(1), &at},
        {Frame::soft(sz(10, 10)), tags(5), &away},
        {Frame::soft(sz(10, 10)), tags(6), &at},
        {Frame::soft(sz(10, 10)), tags(6), &away},
        {tags(2), tags(3), &at},
        {tags(2), tags(7), &away},
        {Frame::soft(sz(10, 10)), Frame::hard(sz(1, 1)), &at},
        {Frame::soft(sz(10, 10)), Frame::soft(sz(1, 1)), &at},
        {tags(1), Frame::soft(sz(1, 1)), &away},
    };
    for (const Case& c : cases) {
        Frame each = c.start;
        for (const Point& p : *c.positions) each.push_child(p, c.child);
        Frame bulk = c.start;
        const auto child_hash = c.child.items_hash();
        bulk.push_copies(c.child, *c.positions);
        EXPECT_EQ(bulk.size_entries(), each.size_entries());
        EXPECT_EQ(bulk.hash128(), each.hash128());
        EXPECT_EQ(c.child.items_hash(), child_hash);
    }
    // Copies of the frame itself are copies of it as it was.
    Frame self = tags(2);
    Frame expected = self;
    const Frame before = self;
    for (const Point& p : away) expected.push_child(p, before);
    self.push_copies(self, away);
    EXPECT_EQ(self.hash128(), expected.hash128());
}

TEST(Frame, KnowsWhetherItHoldsTagsOrLinks) {
    Frame plain = Frame::soft(sz(10, 10));
    plain.push_item(pt(0, 0), FrameItem(shape()));
    Frame nested = Frame::hard(sz(5, 5));
    nested.push_child(pt(0, 0), plain);
    Frame outer = Frame::hard(sz(10, 10));
    outer.push_child(pt(1, 1), nested);
    EXPECT_FALSE(Frame::soft(sz(1, 1)).holds_tags_or_links());
    EXPECT_FALSE(outer.holds_tags_or_links());

    // A change anywhere below is seen: the kept answer goes with the block.
    Frame deep = nested;
    deep.push_item(pt(0, 0), tag(1));
    Frame tagged = Frame::hard(sz(10, 10));
    tagged.push_child(pt(1, 1), deep);
    EXPECT_TRUE(tagged.holds_tags_or_links());
    EXPECT_FALSE(nested.holds_tags_or_links());
    EXPECT_FALSE(outer.holds_tags_or_links());
    outer.push_item(pt(0, 0), FrameItem(LinkItem{Location(morla_utils::Hash128{7, 0}), sz(1, 1)}));
    EXPECT_TRUE(outer.holds_tags_or_links());

    // Hiding keeps only the tags.
    Frame hidden = tagged;
    hidden.hide();
    EXPECT_TRUE(hidden.holds_tags_or_links());
    Frame gone = outer;
    gone.hide();
    EXPECT_FALSE(gone.holds_tags_or_links());
}

TEST(Frame, Wrapping) {
    // Empty frames stay unchanged, except for a label.
    Frame empty = Frame::soft(sz(4, 4));
    empty.wrap_with_parent(Location(), 0);
    empty.clip_to_curve(visualize::Curve::rect(sz(1, 1)));
    empty.wrap_with_transform(Transform::translate(Abs::pt(1), Abs()));
    EXPECT_TRUE(empty.is_empty());
    empty.wrap_in_group(morla_library::foundations::label::label_from_str("x"));
    ASSERT_EQ(empty.size_entries(), 1u);
    EXPECT_TRUE(empty.entries()[0].item.get_if<GroupItem>()->label());

    Frame f = Frame::hard(sz(4, 5));
    f.set_baseline(Abs::pt(3));
    f.push_item(pt(1, 1), tag(1));
    f.wrap_with_transform(Transform::scale(Ratio(2), Ratio(2)));
    EXPECT_EQ(f.size(), sz(4, 5));
    EXPECT_EQ(f.baseline(), Abs::pt(3));
    EXPECT_EQ(f.kind(), FrameKind::Soft);
    ASSERT_EQ(f.size_entries(), 1u);
    EXPECT_EQ(f.entries()[0].pos, pt(0, 0));
    const GroupItem* g = f.entries()[0].item.get_if<GroupItem>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->transform(), Transform::scale(Ratio(2), Ratio(2)));
    EXPECT_EQ(g->frame.kind(), FrameKind::Hard);
    EXPECT_EQ(g->frame.entries()[0].pos, pt(1, 1));
}

TEST(Frame, ResizeAligned) {
    Frame f = Frame::soft(sz(10, 10));
    f.set_baseline(Abs::pt(8));
    f.push_item(pt(1, 2), tag(1));
    Frame nested = Frame::hard(sz(1, 1));
    nested.push_item(pt(0, 0), tag(2));
    f.push_child(pt(0, 0), nested);

    EXPECT_EQ(f.resize_aligned(sz(10, 10), {2, 2}), pt(0, 0));
    EXPECT_EQ(f.resize_aligned(sz(20, 30), {1, 2}), pt(5, 20));
    EXPECT_EQ(f.size(), sz(20, 30));
    EXPECT_EQ(f.baseline(), Abs::pt(28));
    EXPECT_EQ(f.entries()[0].pos, pt(6, 22));
    EXPECT_EQ(f.entries()[1].pos, pt(5, 20));
    EXPECT_EQ(f.entries()[1].item.get_if<GroupItem>()->frame.entries()[0].pos, pt(0, 0));

    // Shrinking with end alignment moves the content back.
    EXPECT_EQ(f.resize_aligned(sz(10, 10), {2, 2}), pt(-10, -20));
}

TEST(Frame, HideKeepsTagsOnly) {
    Frame f = Frame::soft(sz(10, 10));
    f.push_item(pt(0, 0),
                LinkItem{morla_library::model::link::LinkDest(morla_utils::CompactStr("u")), sz(1, 1)});
    namespace vi = visualize::image;
    auto pixel = vi::RasterImage::load(vi::Bytes(std::vector<std::uint8_t>{0}),
                                       vi::RasterFormat{vi::PixelFormat{vi::PixelEncoding::Luma8, 1, 1}}, {});
    f.push_item(pt(0, 0), ImageItem{vi::Image::create(pixel.value(), {}, {}), sz(1, 1), {}});
    f.push_item(pt(1, 0), tag(1));
    Frame only_shape = Frame::hard(sz(1, 1));
    only_shape.push_item(pt(0, 0), shape());
    f.push_child(pt(2, 0), only_shape);
    Frame with_tag = Frame::hard(sz(1, 1));
    with_tag.push_item(pt(0, 0), shape());
    with_tag.push_item(pt(0, 0), tag(2));
    f.push_child(pt(3, 0), with_tag);

    f.hide();
    EXPECT_EQ(f.size(), sz(10, 10));
    ASSERT_EQ(f.size_entries(), 2u);
    EXPECT_EQ(*f.entries()[0].item.get_if<Tag>(), tag(1));
    const GroupItem* g = f.entries()[1].item.get_if<GroupItem>();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->frame.size_entries(), 1u);
    EXPECT_EQ(*g->frame.entries()[0].item.get_if<Tag>(), tag(2));
    // The shared child is not touched.
    EXPECT_EQ(with_tag.size_entries(), 2u);
}

TEST(Frame, PrependItems) {
    Frame f = tags(1);
    std::vector<FrameEntry> bg;
    bg.push_back({pt(0, 0), shape()});
    f.prepend_items(std::move(bg));
    ASSERT_EQ(f.size_entries(), 2u);
    EXPECT_TRUE(f.entries()[0].item.get_if<ShapeItem>());
    EXPECT_TRUE(f.entries()[1].item.get_if<Tag>());
}

// Shapes and text runs are shared between copies of an entry until one is
// changed; a group's rare parts likewise.
TEST(Frame, LargeItemsAreSharedUntilChanged) {
    Frame a = Frame::soft(sz(10, 10));
    a.push_item(pt(0, 0), shape());
    Frame b = a;
    b.items_make_mut()[0].item.get_if<ShapeItem>()->shape.geometry = visualize::Curve::rect(sz(2, 2));
    const ShapeItem* in_a = a.entries()[0].item.get_if<ShapeItem>();
    const ShapeItem* in_b = std::as_const(b).entries()[0].item.get_if<ShapeItem>();
    EXPECT_NE(in_a, in_b);
    EXPECT_NE(a.items_hash(), b.items_hash());

    Frame g = tags(2);
    g.wrap_in_group(morla_library::foundations::label::label_from_str("x"));
    Frame h = g;
    h.items_make_mut()[0].item.get_if<GroupItem>()->extra_mut().transform =
        Transform::scale(Ratio(2), Ratio(2));
    EXPECT_TRUE(g.entries()[0].item.get_if<GroupItem>()->transform().is_identity());
    EXPECT_TRUE(h.entries()[0].item.get_if<GroupItem>()->label());
    EXPECT_NE(g.items_hash(), h.items_hash());
}

// An item is one word: its kind beside the shared node's address. Copies,
// moves, assignments and changes keep the node's count right (a wrong one
// frees a node still in use, which the sanitizer builds catch).
TEST(FrameItem, OneWordThatCountsItsHolders) {
    static_assert(sizeof(FrameItem) == sizeof(void*));
    FrameItem a(shape());
    EXPECT_EQ(a.index(), 2u);
    EXPECT_EQ(std::as_const(a).get_if<TextItem>(), nullptr);
    EXPECT_EQ(a.shared_if<Tag>(), nullptr);
    EXPECT_EQ(a.shared_if<ShapeItem>().use_count(), 2u);  // the item's and the answer's
    FrameItem b = a;
    EXPECT_EQ(std::as_const(a).get_if<ShapeItem>(), std::as_const(b).get_if<ShapeItem>());
    EXPECT_EQ(a.shared_if<ShapeItem>().use_count(), 3u);
    // Changing one copy gives it a node of its own.
    b.get_if<ShapeItem>()->span = morla_syntax::Span(7);
    EXPECT_NE(std::as_const(a).get_if<ShapeItem>(), std::as_const(b).get_if<ShapeItem>());
    EXPECT_EQ(a.shared_if<ShapeItem>().use_count(), 2u);
    FrameItem c(Tag::start(Location(morla_utils::Hash128{1, 2})));
    c = a;  // the tag goes, the shape is held twice
    EXPECT_EQ(c.index(), 2u);
    EXPECT_EQ(a.shared_if<ShapeItem>().use_count(), 3u);
    FrameItem d = std::move(c);
    EXPECT_EQ(a.shared_if<ShapeItem>().use_count(), 3u);
    d = std::move(b);
    EXPECT_EQ(a.shared_if<ShapeItem>().use_count(), 2u);
    EXPECT_EQ(std::as_const(d).get_if<ShapeItem>()->span, morla_syntax::Span(7));
    // A handle shared in keeps its node.
    const morla_utils::Arc<Tag> tag =
        morla_utils::make_arc<Tag>(Tag::end(Location(morla_utils::Hash128{3, 4})));
    const FrameItem e(tag);
    EXPECT_EQ(e.get_if<Tag>(), tag.get());
    EXPECT_EQ(tag.use_count(), 2u);
}

TEST(Transform, PreConcat) {
    const Transform move = Transform::translate(Abs::pt(5), Abs());
    const Transform scale = Transform::scale(Ratio(2), Ratio(2));
    const Transform a = transform_pre_concat(move, scale);
    EXPECT_EQ(a.sx, Ratio(2));
    EXPECT_EQ(a.sy, Ratio(2));
    EXPECT_EQ(a.tx, Abs::pt(5));
    EXPECT_EQ(transform_pre_concat(scale, move).tx, Abs::pt(10));
    // An overflowing translation product counts as nothing.
    const Transform big = Transform::translate(Abs::raw(1e308), Abs());
    EXPECT_EQ(transform_pre_concat(Transform::scale(Ratio(1e10), Ratio(1)), big).tx, Abs());
}

TEST(Frame, DebugForm) {
    Frame inner = Frame::hard(sz(1, 1));
    inner.push_item(pt(0, 0),
                    LinkItem{morla_library::model::link::LinkDest(morla_utils::CompactStr("a")), sz(1, 1)});
    Frame outer = Frame::soft(sz(1, 1));
    outer.push_child(pt(0, 0), inner);
    EXPECT_EQ(frame_debug(outer), "Frame [Group Frame [Link(Url(\"a\"))]]");
}

TEST(Regions, Advance) {
    const Abs backlog[] = {Abs::pt(200), Abs::pt(300)};
    Regions r{sz(50, 100), Abs::pt(100), backlog, Abs::pt(400), {true, false}};
    std::vector<double> heights;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.can_advance(), i < 3);
        r.next();
        EXPECT_EQ(r.full, r.size.y);
        heights.push_back(r.size.y.to_pt());
    }
    EXPECT_EQ(heights, (std::vector<double>{200, 300, 400, 400}));
    EXPECT_EQ(r.size.x, Abs::pt(50));
    EXPECT_TRUE(r.expand.x);
    // The last height equals the current one: no more room.
    EXPECT_FALSE(r.can_advance());
    r.last = Abs::pt(401);
    EXPECT_TRUE(r.can_advance());

    Regions one = Regions::one(Region{{Abs::pt(100), Abs::inf()}, {false, false}});
    EXPECT_EQ(one.full, Abs::inf());
    EXPECT_FALSE(one.can_advance());
    one.next();
    EXPECT_EQ(one.size.y, Abs::inf());
}

TEST(Regions, SingleFrame) {
    morla_library::layout::Fragment one{tags(2)};
    EXPECT_EQ(morla_library::layout::fragment_into_single_frame(one).size_entries(), 2u);
    for (std::size_t n : {0u, 2u}) {
        morla_library::layout::Fragment f(n, Frame::soft(sz(0, 0)));
        try {
            (void)morla_library::layout::fragment_into_single_frame(f);
            FAIL();
        } catch (const morla_utils::InternalError& e) {
            EXPECT_STREQ(e.what(), "expected exactly one frame");
        }
    }
}

}  // namespace

namespace {

// A start tag holds its element and an end tag its key in one room: each
// reads back its own part (and none of the other's) through copies, moves
// and assignments between the kinds, and the element's handle is kept and
// let go with the tags that hold it.
TEST(Tag, StartsKeepTheirElementAndEndsTheirKey) {
    using morla_library::foundations::content::Content;
    Content elem = morla_library::text::text_elem_from_str(morla_library::foundations::Str("x"));
    elem.set_location(Location(morla_utils::Hash128{5, 6}));
    const morla_utils::Hash128 key{7, 8};
    const auto check_start = [&](const Tag& t) {
        EXPECT_EQ(t.kind(), Tag::Kind::Start);
        ASSERT_TRUE(t.elem());
        EXPECT_TRUE(t.elem()->ptr_eq(elem));
        EXPECT_EQ(t.key(), morla_utils::Hash128{});
        EXPECT_EQ(t.location(), Location(morla_utils::Hash128{5, 6}));
    };
    const auto check_end = [&](const Tag& t) {
        EXPECT_EQ(t.kind(), Tag::Kind::End);
        EXPECT_FALSE(t.elem());
        EXPECT_EQ(t.key(), key);
    };
    {
        const Tag start = Tag::start_of(elem, {true, true});
        const Tag end = Tag::end_at(*elem.location(), key, {true, true});
        check_start(start);
        check_end(end);
        EXPECT_FALSE(elem.is_unique());
        Tag a = start;
        Tag b = end;
        check_start(a);
        check_end(b);
        a = end;
        b = start;
        check_end(a);
        check_start(b);
        Tag c = std::move(b);
        check_start(c);
        c = std::move(a);
        check_end(c);
        const Tag& same = c;
        c = same;
        check_end(c);
        EXPECT_FALSE(Tag::start(Location()).elem());
        EXPECT_EQ(Tag::end(Location()).key(), morla_utils::Hash128{});
        EXPECT_FALSE(start == end);
        EXPECT_TRUE(Tag(start) == start);
    }
    EXPECT_TRUE(elem.is_unique());
}

// A shared tag is one allocation of 32 bytes (a bin of its own), its count
// beside its kind and marks; a tag written over keeps the count of the node
// it is in, and a copy made from a shared one starts a count of its own.
TEST(Tag, SharedTagIsOneAllocationOf32BytesWithItsCount) {
    using Node = std::remove_pointer_t<decltype(morla_utils::Arc<Tag>().release())>;
    static_assert(std::is_same_v<Node, Tag> && sizeof(Node) == 32);
    const Location here(morla_utils::Hash128{1, 2});
    morla_utils::Arc<Tag> a = morla_utils::make_arc<Tag>(Tag::end_at(here, {3, 4}, {false, true}));
    const morla_utils::Arc<Tag> b = a;
    EXPECT_EQ(a.use_count(), 2u);
    Tag copy = *a;
    EXPECT_TRUE(copy == *a);
    EXPECT_EQ(a.use_count(), 2u);
    *a = Tag::start(here);  // in the shared node: its count stays, both see it
    EXPECT_EQ(b.use_count(), 2u);
    EXPECT_EQ(b->kind(), Tag::Kind::Start);
    EXPECT_EQ(b->location(), here);
    EXPECT_EQ(b->marks, (TagMarks{true, false}));
    Tag& own = a.make_mut();
    EXPECT_FALSE(a.ptr_eq(b));
    EXPECT_TRUE(a.is_unique() && b.is_unique());
    own = copy;
    EXPECT_EQ(a->key(), (morla_utils::Hash128{3, 4}));
    EXPECT_EQ(a->location(), here);
    EXPECT_EQ(a->marks, (TagMarks{false, true}));
    EXPECT_TRUE(a.is_unique());
}

// An end tag reads its location and marks through the start tag it shares,
// which it keeps as long as it lives and lets go once; its key stays whole
// (the locator tells elements apart by it). Copies, moves and assignments
// keep the counts right, and a start tag at another location than its
// element's (or without one) reads back that location.
TEST(Tag, EndsShareTheirStartTag) {
    using morla_library::foundations::content::Content;
    Content elem = morla_library::text::text_elem_from_str(morla_library::foundations::Str("x"));
    const Location there(morla_utils::Hash128{5, 6});
    elem.set_location(there);
    const morla_utils::Hash128 key{7, ~std::uint64_t{0}};
    morla_utils::Arc<Tag> start = morla_utils::make_arc<Tag>(Tag::start_of(elem, {true, true}));
    {
        const Tag end = Tag::end_of(start, key);
        EXPECT_EQ(start.use_count(), 2u);
        EXPECT_EQ(end.kind(), Tag::Kind::End);
        EXPECT_EQ(end.location(), there);
        EXPECT_EQ(end.marks, (TagMarks{true, true}));
        EXPECT_EQ(end.key(), key);
        EXPECT_FALSE(end.elem());
        // Keys that differ in either half alone are not the same tag.
        EXPECT_FALSE(end == Tag::end_of(start, {7, 0}));
        EXPECT_FALSE(end == Tag::end_of(start, {8, ~std::uint64_t{0}}));
        EXPECT_TRUE(end == Tag::end_at(there, key, {true, true}));
        Tag copy = end;
        EXPECT_EQ(start.use_count(), 3u);
        Tag moved = std::move(copy);
        EXPECT_EQ(start.use_count(), 3u);
        EXPECT_EQ(copy.location(), Location());  // NOLINT: read after the move on purpose
        moved = Tag::start(Location(morla_utils::Hash128{9, 9}));
        EXPECT_EQ(start.use_count(), 2u);
        morla_utils::Arc<Tag> ended = morla_utils::make_arc<Tag>(end);
        start = nullptr;  // the end tags keep the start tag
        EXPECT_EQ(ended->location(), there);
        EXPECT_FALSE(elem.is_unique());
    }
    EXPECT_TRUE(elem.is_unique());
    // The location given, not the element's; none without either.
    const Tag at = Tag::start_at(elem, Location(morla_utils::Hash128{1, 1}), {false, true});
    EXPECT_EQ(at.location(), Location(morla_utils::Hash128{1, 1}));
    EXPECT_TRUE(at.elem()->ptr_eq(elem));
    EXPECT_EQ(Tag::start_of(morla_library::text::text_elem_from_str(morla_library::foundations::Str("y")), {})
                  .location(),
              Location());
    EXPECT_THROW((void)Tag::end_of(morla_utils::make_arc<Tag>(Tag::end(there)), key),
                 morla_utils::InternalError);
    EXPECT_THROW((void)Tag::end_of(nullptr, key), morla_utils::InternalError);
}

// A start tag of an element that outlives it holds the element by its
// address and the location beside it: it keeps no handle of the element,
// reads back both through copies, moves and assignments from and to the
// other forms, and gives its location to the end tags that share it.
TEST(Tag, KeptStartsHoldTheirElementByAddress) {
    using morla_library::foundations::content::Content;
    using morla_library::foundations::content::MaybeContent;
    const MaybeContent elem(morla_library::text::text_elem_from_str(morla_library::foundations::Str("x")));
    const Location here(morla_utils::Hash128{3, 4});
    const auto check_kept = [&](const Tag& t) {
        EXPECT_EQ(t.kind(), Tag::Kind::Start);
        EXPECT_EQ(&t.elem(), &elem);
        EXPECT_EQ(t.location(), here);
        EXPECT_EQ(t.marks, (TagMarks{false, true}));
        EXPECT_FALSE(t.location_apart());
    };
    const Tag kept = Tag::start_at_kept(elem, here, {false, true});
    check_kept(kept);
    EXPECT_TRUE(elem->is_unique());
    EXPECT_TRUE(kept == Tag::start_at(*elem, here, {false, true}));
    Tag copy = kept;
    check_kept(copy);
    Tag moved = std::move(copy);
    check_kept(moved);
    // Written over by the other forms and back.
    Content other = morla_library::text::text_elem_from_str(morla_library::foundations::Str("y"));
    moved = Tag::start_at(other, Location(morla_utils::Hash128{5, 5}), {});
    EXPECT_TRUE(moved.elem()->ptr_eq(other));
    EXPECT_EQ(moved.location(), Location(morla_utils::Hash128{5, 5}));
    moved = kept;
    check_kept(moved);
    EXPECT_TRUE(other.is_unique());
    moved = Tag::end_at(here, {7, 7}, {});
    EXPECT_FALSE(moved.elem());
    EXPECT_EQ(moved.key(), (morla_utils::Hash128{7, 7}));
    // The end tags read the location through it, the last one frees it.
    morla_utils::Arc<Tag> start = morla_utils::make_arc<Tag>(kept);
    const Tag end = Tag::end_of(start, {1, 2});
    start = nullptr;
    EXPECT_EQ(end.location(), here);
    EXPECT_EQ(end.marks, (TagMarks{false, true}));
    EXPECT_TRUE(elem->is_unique());
}

}  // namespace

namespace {

using morla_library::layout::Em;

// A glyph of one advance and cluster, its span offset at its cluster.
Glyph glyph(std::uint16_t id, double adv, std::uint16_t start, std::uint16_t end) {
    Glyph g;
    g.id = id;
    g.x_advance = Em(adv);
    g.range = {start, end};
    g.span = {morla_syntax::Span(3), start};
    return g;
}

// The bulk read of a run's placements gives what reading each glyph gives,
// bit for bit (a -0.0 stays one), on runs with nothing rare and on runs
// with each rare part: glyph 0, clusters of several glyphs, long clusters
// and one that ends before it starts, offsets and vertical advances, more
// distinct advances than the run lists, changing spans, a huge run.
TEST(GlyphRun, PlacementsAreTheGlyphs) {
    std::vector<std::vector<Glyph>> cases(9);
    cases[1] = {glyph(0, 0.5, 0, 1), glyph(7, 0.25, 1, 3), glyph(8, 0.0, 1, 3), glyph(0, -0.0, 3, 4)};
    cases[2] = {glyph(1, 0.5, 0, 300), glyph(2, 0.5, 300, 301), glyph(3, 0.5, 301, 556), glyph(4, 0.5, 5, 2),
                glyph(5, 0.5, 556, 900)};
    cases[3] = cases[1];
    cases[3][1].x_offset = Em(0.125);
    cases[3][2].y_advance = Em(-0.0);
    cases[3][3].y_offset = Em(-0.5);
    for (std::uint16_t i = 0; i < 600; ++i) cases[4].push_back(glyph(i, 0.001 * (i % 300), i, i + 1));
    cases[5] = cases[1];
    cases[5][2].span.first = morla_syntax::Span(9);
    for (std::uint16_t i = 0; i < 40000; ++i) cases[6].push_back(glyph(i % 700, 0.01 * (i % 50), i, i + 1));
    cases[7] = cases[6];
    cases[7][39999].range.second = 0;
    cases[7][20000].x_offset = Em(1);
    cases[8] = {glyph(0, 0, 0, 0)};
    for (const std::vector<Glyph>& glyphs : cases) {
        const GlyphRun run(glyphs);
        std::size_t i = 0;
        run.for_each_placement([&](std::uint16_t id, double x_advance, double x_offset, double y_advance,
                                   double y_offset, std::uint16_t start, std::uint16_t end) {
            ASSERT_LT(i, glyphs.size());
            const Glyph g = run[i];
            EXPECT_EQ(id, g.id) << i;
            for (const auto& [a, b] : {std::pair{x_advance, g.x_advance.get()},
                                       {x_offset, g.x_offset.get()},
                                       {y_advance, g.y_advance.get()},
                                       {y_offset, g.y_offset.get()}})
                EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << i;
            EXPECT_EQ(start, g.range.first) << i;
            EXPECT_EQ(end, g.range.second) << i;
            EXPECT_EQ(g.id, glyphs[i].id);
            EXPECT_EQ(g.range, glyphs[i].range);
            ++i;
        });
        EXPECT_EQ(i, glyphs.size());
    }
}

// Packed glyph runs give back every glyph as it was pushed: spans that
// change inside the run, offsets and vertical advances that only some
// glyphs have (a -0.0 stays one), read by index, by iteration and after a
// copy.
TEST(GlyphRun, GivesBackEveryGlyphAsPushed) {
    using morla_library::layout::Em;
    const auto glyph = [](std::uint16_t id, double adv, double x_off, double y_off, std::uint64_t span,
                          std::uint16_t at) {
        Glyph g;
        g.id = id;
        g.x_advance = Em(adv);
        g.x_offset = Em(x_off);
        g.y_offset = Em(y_off);
        g.y_advance = Em(y_off / 2);
        g.range = {at, static_cast<std::uint16_t>(at + 1)};
        g.span = {morla_syntax::Span(span), at};
        return g;
    };
    const std::vector<std::vector<Glyph>> cases = {
        {},
        {glyph(1, 0.5, 0, 0, 7, 0)},
        {glyph(1, 0.5, 0, 0, 7, 0), glyph(2, 0.25, 0, 0, 7, 1), glyph(3, 0.3, 0, 0, 7, 2)},
        {glyph(1, 0.5, 0, 0, 7, 0), glyph(2, 0.25, 0, 0, 9, 1), glyph(3, 0.3, 0, 0, 9, 2),
         glyph(4, 0.1, 0, 0, 7, 3)},
        {glyph(1, 0.5, 0, 0, 7, 0), glyph(2, 0.25, 0.125, -0.5, 7, 1), glyph(3, 0.3, 0, 0, 7, 2)},
        {glyph(1, 0.5, -0.0, 0, 7, 0)},
    };
    for (const std::vector<Glyph>& glyphs : cases) {
        const GlyphRun run(glyphs);
        ASSERT_EQ(run.size(), glyphs.size());
        EXPECT_EQ(run.to_vector(), glyphs);
        for (std::size_t i = glyphs.size(); i-- > 0;) EXPECT_EQ(run[i], glyphs[i]) << i;
        const GlyphRun copy = run;
        EXPECT_EQ(copy, run);
        EXPECT_EQ(copy.to_vector(), glyphs);
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            EXPECT_EQ(std::signbit(run[i].x_offset.get()), std::signbit(glyphs[i].x_offset.get()));
    }
    GlyphRun run(cases[3]);
    run.set_spans({morla_syntax::Span(11), 4});
    for (const Glyph& g : run) EXPECT_EQ(g.span, (std::pair{morla_syntax::Span(11), std::uint16_t{4}}));
    run.set_x_advance(1, Em(2));
    EXPECT_EQ(run[1].x_advance, Em(2));
    EXPECT_EQ(run[0].x_advance, Em(0.5));
}

// A run keeps the starts and the span offsets one per glyph only from the
// first glyph that breaks their rule (a cluster starts where the one before
// ends, an offset is its start and its span's delta): marks that share a
// cluster, clusters right to left, offsets that jump, saturate or sit below
// their starts, one offset for a span's glyphs (and one that then moves), a
// long cluster between plain ones, spans that change (each with its own
// delta), a long run that breaks the rule late. Pushed, filled (with room for all or for 3) and assigned,
// each gives back its glyphs by index, by iteration, in bulk and after a
// copy; one span set over all of them, and glyphs pushed after, read back.
TEST(GlyphRun, KeepsStartsAndOffsetsThatBreakTheRule) {
    const auto at = [](std::uint16_t id, std::uint16_t start, std::uint16_t end, std::uint16_t offset) {
        Glyph g = glyph(id, 0.125 * (id % 5), start, end);
        g.span.second = offset;
        return g;
    };
    std::vector<std::vector<Glyph>> cases = {
        {at(1, 0, 2, 0), at(2, 0, 2, 0), at(3, 2, 3, 2)},
        {at(1, 0, 2, 0), at(2, 0, 2, 0)},
        {at(1, 0, 1, 7), at(2, 1, 2, 7), at(3, 2, 3, 7)},
        {at(1, 0, 1, 7), at(2, 1, 2, 7), at(3, 2, 3, 7), at(4, 3, 4, 8)},
        {at(1, 0, 300, 7), at(2, 300, 301, 7), at(3, 301, 302, 7)},
        {at(1, 0, 1, 0), at(2, 1, 2, 1), at(3, 2, 3, 9), at(4, 3, 4, 10)},
        {at(1, 4, 5, 4), at(2, 3, 4, 3), at(3, 0, 3, 0)},
        {at(1, 0, 1, 10), at(2, 1, 2, 11), at(3, 2, 3, 40), at(4, 3, 4, 41)},
        {at(1, 0, 1, 65534), at(2, 1, 2, 65535), at(3, 2, 3, 65535)},
        {at(1, 7, 8, 2), at(2, 8, 9, 3), at(3, 9, 10, 4)},
        {at(1, 0, 1, 0), at(2, 1, 400, 1), at(3, 400, 401, 400), at(4, 401, 402, 401)},
        {at(1, 0, 1, 0), at(2, 1, 400, 1), at(3, 2, 3, 2)},
        {at(1, 65534, 65535, 65534), at(2, 65535, 65535, 65535), at(3, 65535, 65535, 0)},
        {},
    };
    {
        std::vector<Glyph> spans = {at(1, 0, 1, 5), at(2, 1, 2, 6), at(3, 2, 3, 40), at(4, 3, 4, 41),
                                    at(5, 4, 5, 7), at(6, 5, 6, 50)};
        for (std::size_t i = 2; i < 5; ++i) spans[i].span.first = morla_syntax::Span(8);
        cases.push_back(spans);
        spans.pop_back();
        cases.push_back(spans);
        // A span of one offset after one of their starts.
        spans[2].span.second = spans[3].span.second = spans[4].span.second = 40;
        spans[4].span.first = morla_syntax::Span(8);
        cases.push_back(spans);
    }
    std::vector<Glyph> late;
    for (std::uint16_t i = 0; i < 1000; ++i) late.push_back(at(i, i, i + 1, i + 3));
    cases.push_back(late);
    cases.back()[700].range = {699, 701};
    cases.push_back(late);
    cases.back()[900].span.second = 5;
    const auto check = [](const GlyphRun& run, const std::vector<Glyph>& glyphs) {
        ASSERT_EQ(run.size(), glyphs.size());
        EXPECT_EQ(run.to_vector(), glyphs);
        for (std::size_t i = glyphs.size(); i-- > 0;) EXPECT_EQ(run[i], glyphs[i]) << i;
        std::size_t i = 0;
        run.for_each_placement([&](std::uint16_t id, double, double, double, double, std::uint16_t start,
                                   std::uint16_t end) {
            ASSERT_LT(i, glyphs.size());
            EXPECT_EQ(id, glyphs[i].id) << i;
            EXPECT_EQ(std::pair(start, end), glyphs[i].range) << i;
            ++i;
        });
        EXPECT_EQ(i, glyphs.size());
    };
    for (const std::vector<Glyph>& glyphs : cases) {
        GlyphRun pushed;
        for (const Glyph& g : glyphs) pushed.push_back(g);
        check(pushed, glyphs);
        for (const std::size_t room : {glyphs.size(), std::size_t{3}}) {
            GlyphRun filled;
            filled.push_back(at(9, 30, 31, 2));
            {
                GlyphRun::Filler fill(filled, room);
                for (const Glyph& g : glyphs) fill.push_back(g);
            }
            check(filled, glyphs);
            EXPECT_EQ(filled, pushed);
        }
        const GlyphRun assigned(glyphs);
        check(assigned, glyphs);
        const GlyphRun copy = assigned;
        check(copy, glyphs);

        std::vector<Glyph> spanned = glyphs;
        for (Glyph& g : spanned) g.span = {morla_syntax::Span(4), 9};
        GlyphRun run = assigned;
        run.set_spans({morla_syntax::Span(4), 9});
        check(run, spanned);
        for (const Glyph& g : {at(5, 3, 4, 9), at(6, 4, 5, 9), at(7, 5, 6, 70)}) {
            Glyph more = g;
            more.span.first = morla_syntax::Span(4);
            spanned.push_back(more);
            run.push_back(more);
        }
        check(run, spanned);
    }
}

// The advances a run lists and what does not fit the packed glyph: more
// distinct advances than the run lists (also when a change adds the one
// too many), a -0.0 beside a 0.0, clusters longer than 254 bytes, a
// cluster that ends before it starts.
TEST(GlyphRun, KeepsWhatDoesNotPack) {
    std::vector<Glyph> many;
    for (std::uint16_t i = 0; i < 600; ++i) many.push_back(glyph(i, 0.001 * (i % 300), i, i + 1));
    std::vector<Glyph> few;
    for (std::uint16_t i = 0; i < 256; ++i) few.push_back(glyph(i, 0.001 * i, i, i + 1));
    const std::vector<std::vector<Glyph>> cases = {
        many,
        few,
        {glyph(1, 0.0, 0, 1), glyph(2, -0.0, 1, 2), glyph(3, 0.0, 2, 3)},
        {glyph(1, 0.5, 0, 300), glyph(2, 0.5, 300, 301), glyph(3, 0.5, 301, 556), glyph(4, 0.5, 556, 810)},
        {glyph(1, 0.5, 5, 2), glyph(2, 0.5, 2, 2)},
    };
    for (const std::vector<Glyph>& glyphs : cases) {
        GlyphRun run(glyphs);
        EXPECT_EQ(run.to_vector(), glyphs);
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(run[i], glyphs[i]) << i;
            EXPECT_EQ(std::signbit(run[i].x_advance.get()), std::signbit(glyphs[i].x_advance.get())) << i;
        }
        const GlyphRun copy = run;
        EXPECT_EQ(copy.to_vector(), glyphs);
        run.set_x_advance(0, Em(7.25));
        EXPECT_EQ(run[0].x_advance, Em(7.25));
        for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_EQ(run[i], glyphs[i]) << i;
    }
    // The one advance too many comes with a change.
    GlyphRun run(few);
    run.set_x_advance(255, Em(9));
    for (std::size_t i = 0; i < 255; ++i) EXPECT_EQ(run[i], few[i]) << i;
    EXPECT_EQ(run[255].x_advance, Em(9));
    run.push_back(glyph(7, 0.125, 256, 257));
    EXPECT_EQ(run[256].x_advance, Em(0.125));
    EXPECT_EQ(run[254], few[254]);
}

// A filler makes the run that pushing glyph by glyph makes: advances that
// repeat far apart, a -0.0 beside a 0.0, the list running over mid-run,
// and changes after filling that find the listed advances (the 256th
// distinct one still fits, the 257th goes over); also a filler made for
// fewer glyphs than it is given (its table of advances grows), and runs
// whose spans, offsets or long clusters turn up mid-run; the same when the
// flat glyphs are given by their fields, one by one or in bulk (in bulk
// also with the spans told to follow, where they do).
TEST(GlyphRun, FillerMakesThePushedRun) {
    using morla_library::layout::Em;
    const auto glyph = [](std::uint16_t i, double adv) {
        Glyph g;
        g.id = i;
        g.x_advance = Em(adv);
        g.range = {i, static_cast<std::uint16_t>(i + 1)};
        g.span = {morla_syntax::Span(5), i};
        return g;
    };
    std::vector<std::vector<Glyph>> cases(6);
    for (std::uint16_t i = 0; i < 400; ++i) {
        cases[0].push_back(glyph(i, 0.01 * ((i * 37) % 41)));
        cases[1].push_back(glyph(i, i % 3 == 0 ? 0.0 : i % 3 == 1 ? -0.0 : 0.5));
        cases[2].push_back(glyph(i, 0.001 * (i < 200 ? i % 100 : i)));
        if (i < 255) cases[3].push_back(glyph(i, 0.25 * i));
        if (i < 40) {
            Glyph g = glyph(i, 0.125 * (i % 7));
            if (i == 9) g.span.first = morla_syntax::Span(6);
            if (i == 17) g.x_offset = Em(0.5);
            if (i == 23) g.range.second = static_cast<std::uint16_t>(i + 300);
            if (i == 31) g.y_offset = Em(0.25);
            cases[4].push_back(g);
            // The same with its spans following, from an offset of its own.
            if (i != 9) {
                g.span = {morla_syntax::Span(7), static_cast<std::uint16_t>(i + 1000)};
                cases[5].push_back(g);
            }
        }
    }
    for (const std::vector<Glyph>& glyphs : cases) {
        for (const std::size_t room : {glyphs.size(), std::size_t{3}}) {
            GlyphRun pushed;
            for (const Glyph& g : glyphs) pushed.push_back(g);
            GlyphRun filled;
            filled.push_back(glyph(9, 3.0));
            {
                GlyphRun::Filler fill(filled, room);
                for (const Glyph& g : glyphs) fill.push_back(g);
            }
            EXPECT_EQ(filled, pushed) << room;
            EXPECT_EQ(filled.to_vector(), glyphs);
            // Given their fields apart, the flat ones among them.
            GlyphRun flat;
            flat.push_back(glyph(9, 3.0));
            {
                GlyphRun::Filler fill(flat, room);
                for (const Glyph& g : glyphs) {
                    if (g.y_advance.get() != 0 || g.y_offset.get() != 0) {
                        fill.push_back(g);
                        continue;
                    }
                    fill.push_flat(g.id, g.x_advance.get(), g.x_offset.get(), g.range, g.span);
                }
            }
            EXPECT_EQ(flat, pushed) << room;
            // And so in bulk, between the glyphs that are not flat; also told
            // that the spans follow, where each glyph's is the first's and its
            // offset less its start is.
            const auto in_bulk = [&](auto follow) {
                GlyphRun bulk;
                bulk.push_back(glyph(9, 3.0));
                GlyphRun::Filler fill(bulk, room);
                std::size_t from = 0;
                while (from < glyphs.size()) {
                    std::size_t to = from;
                    while (to < glyphs.size() && glyphs[to].y_advance.get() == 0 && glyphs[to].y_offset.get() == 0)
                        ++to;
                    std::size_t calls = 0;
                    fill.push_flats<decltype(follow)::value>(to - from, [&](std::size_t i) {
                        EXPECT_EQ(i, calls++);
                        const Glyph& g = glyphs[from + i];
                        return GlyphRun::Filler::Flat{g.id, g.x_advance.get(), g.x_offset.get(), g.range, g.span};
                    });
                    EXPECT_EQ(calls, to - from);
                    if (to < glyphs.size()) fill.push_back(glyphs[to++]);
                    from = to;
                }
                fill.finish();
                return bulk;
            };
            EXPECT_EQ(in_bulk(std::false_type{}), pushed) << room;
            const bool follow = std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) {
                return g.span.first == glyphs[0].span.first &&
                       static_cast<std::uint16_t>(g.span.second - g.range.first) ==
                           static_cast<std::uint16_t>(glyphs[0].span.second - glyphs[0].range.first);
            });
            EXPECT_EQ(follow, &glyphs != &cases[4]);
            if (follow) {
                const GlyphRun told = in_bulk(std::true_type{});
                EXPECT_EQ(told, pushed) << room;
                EXPECT_EQ(told.to_vector(), glyphs) << room;
            }
            for (std::size_t i = 0; i < glyphs.size(); ++i)
                EXPECT_EQ(std::signbit(filled[i].x_advance.get()), std::signbit(glyphs[i].x_advance.get()))
                    << i;
            for (const double adv : {0.0, 0.25, 1000.0, 1001.0, 0.5}) {
                pushed.set_x_advance(0, Em(adv));
                filled.set_x_advance(0, Em(adv));
                pushed.push_back(glyph(1, adv + 2000));
                filled.push_back(glyph(1, adv + 2000));
                EXPECT_EQ(filled, pushed) << adv;
            }
        }
    }
}

// A run filled with the em of its font keeps the advances that are whole
// units of it narrow and gives back every glyph as the run filled without
// it does, to the bit: advances that are not whole units (a justified
// space, a -0.0, a NaN, one past what 16 bits hold), none at all, many
// distinct ones, long runs (past 256 and past 65,535 glyphs), long
// clusters, glyphs kept as a palette (up to its 256) or whole; read by index, by iteration, in bulk, after a
// copy, as a text item's hash, and after changes that take it back to the wide form.
TEST(GlyphRun, NarrowAdvancesGiveBackTheGlyphs) {
    const auto filled = [](const std::vector<Glyph>& glyphs, std::uint16_t units) {
        GlyphRun run;
        run.push_back(glyph(9, 0.123456789, 40, 41));
        GlyphRun::Filler fill(run, glyphs.size(), units);
        for (const Glyph& g : glyphs) fill.push_back(g);
        fill.finish();
        return run;
    };
    const auto line = [](std::size_t n, double space, std::uint16_t units) {
        std::vector<Glyph> glyphs;
        for (std::size_t i = 0; i < n; ++i) {
            const auto at = static_cast<std::uint16_t>(i);
            glyphs.push_back(i % 6 == 5
                                 ? glyph(3, space, at, at + 1)
                                 : glyph(static_cast<std::uint16_t>(40 + i % 23),
                                         static_cast<double>(200 + 13 * (i % 23)) / units, at, at + 1));
        }
        return glyphs;
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        std::uint16_t units;
        bool narrower;  // whether the block takes fewer bytes than the wide one
        bool picked = false;  // whether its glyphs are picked from a palette
        std::size_t most = 0;  // if not 0, the most bytes its block may take
    };
    std::deque<std::string> names;
    std::vector<Case> cases = {
        {"empty", {}, 1000, false},
        {"a line of whole units", line(90, 0.25, 1000), 1000, true, true},
        {"a justified line", line(90, 0.2791234567, 1000), 1000, true},
        {"units of 2048", line(90, 0.25, 2048), 2048, true},
        {"units of 1", {glyph(1, 3.0, 0, 1), glyph(2, -7.0, 1, 2), glyph(3, 3.0, 2, 3)}, 1, true},
        {"units of 65535", line(40, 1.0 / 3, 65535), 65535, true},
        {"zeros of both signs and a NaN",
         {glyph(1, 0.0, 0, 1), glyph(2, -0.0, 1, 2), glyph(3, std::nan(""), 2, 3), glyph(4, 0.5, 3, 4)},
         1000,
         true},
        {"past 16 bits",
         {glyph(1, 40.0, 0, 1), glyph(2, -40.0, 1, 2), glyph(3, 32.767, 2, 3), glyph(4, -32.512, 3, 4),
          glyph(5, -32.513, 4, 5)},
         1000,
         true},
        {"halves, near misses and infinities",
         {glyph(1, 0.0005, 0, 1), glyph(2, -0.0025, 1, 2), glyph(3, std::nextafter(0.25, 1.0), 2, 3),
          glyph(4, std::nextafter(0.25, 0.0), 3, 4), glyph(5, 32.7675, 4, 5), glyph(6, -32.5125, 5, 6),
          glyph(7, HUGE_VAL, 6, 7), glyph(8, -HUGE_VAL, 7, 8), glyph(9, 0.25, 8, 9)},
         1000,
         true},
        {"a long run", line(3000, 0.3, 1000), 1000, true, true},
        {"long clusters",
         {glyph(1, 0.5, 0, 300), glyph(2, 0.25, 300, 301), glyph(3, 0.5, 301, 900)},
         1000,
         true},
    };
    {
        // 256 distinct advances, all whole units and none.
        std::vector<Glyph> whole, odd;
        for (std::uint16_t i = 0; i < 256; ++i) {
            whole.push_back(glyph(i, i / 1000.0 - 0.1, i, i + 1));
            odd.push_back(glyph(i, i / 1000.0 + 1e-9, i, i + 1));
        }
        cases.push_back({"256 whole", whole, 1000, true});
        // Each its own double, the ids a byte: still smaller than the wide block.
        cases.push_back({"256 not whole", odd, 1000, true});
        // One more distinct advance than a run lists.
        whole.push_back(glyph(7, 0.9, 256, 257));
        cases.push_back({"257 distinct", whole, 1000, false});
        // A palette of 256 glyphs, each four times.
        std::vector<Glyph> often;
        for (std::uint16_t i = 0; i < 1024; ++i)
            often.push_back(glyph(i % 256, (i % 256) / 1000.0, i, i + 1));
        cases.push_back({"a full palette", often, 1000, true, true});
        // A span and an offset in the middle: the rare parts beside.
        std::vector<Glyph> rare = line(60, 0.31, 1000);
        rare[20].span.first = morla_syntax::Span(8);
        rare[30].x_offset = Em(0.125);
        cases.push_back({"rare parts", rare, 1000, true});
        std::vector<Glyph> huge;
        for (std::uint32_t i = 0; i < 70000; ++i)
            huge.push_back(glyph(static_cast<std::uint16_t>(i % 300), (i % 40) / 1000.0,
                                 static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)));
        cases.push_back({"past 65,535 glyphs", huge, 1000, true});
        // Glyphs too distinct for a palette, each with its own code: four
        // bytes a glyph of one length, five where the lengths differ.
        const auto distinct = [](std::size_t n, std::size_t advances, std::size_t every) {
            std::vector<Glyph> glyphs;
            std::uint16_t at = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const auto length = static_cast<std::uint16_t>(every != 0 && i % every == 0 ? 2 : 1);
                glyphs.push_back(glyph(static_cast<std::uint16_t>(1 + (7 * i) % n),
                                       static_cast<double>(100 + i % advances) / 1000, at, at + length));
                at = static_cast<std::uint16_t>(at + length);
            }
            return glyphs;
        };
        cases.push_back({"distinct glyphs of one length", distinct(200, 40, 0), 1000, true, false, 800});
        cases.push_back({"distinct glyphs of two lengths", distinct(200, 150, 5), 1000, true, false, 1000});
        cases.push_back({"256 distinct glyphs", distinct(256, 40, 0), 1000, true, false, 1024});
        cases.push_back({"257 distinct glyphs", distinct(257, 40, 0), 1000, true});
        // A short run without a palette is direct, its ids bytes.
        cases.push_back({"8 distinct glyphs", distinct(8, 3, 0), 1000, true, false, 32});
        cases.push_back({"32 distinct glyphs", distinct(32, 10, 0), 1000, true, false, 104});
        std::vector<Glyph> justified = distinct(120, 30, 0);
        for (std::size_t i = 3; i < justified.size(); i += 9) justified[i].x_advance = Em(0.2791234567);
        cases.push_back({"distinct glyphs justified", justified, 1000, true, false, 480 + 8});
        // A palette of glyphs of two lengths.
        std::vector<Glyph> ligatures;
        std::uint16_t at = 0;
        for (const Glyph& g : line(90, 0.25, 1000)) {
            const auto length = static_cast<std::uint16_t>(g.id % 7 == 0 ? 2 : 1);
            ligatures.push_back(glyph(g.id, g.x_advance.get(), at, at + length));
            at = static_cast<std::uint16_t>(at + length);
        }
        cases.push_back({"a palette of two lengths", ligatures, 1000, true, true});
        // Every cluster past what a length tells, all of one length.
        std::vector<Glyph> long_ones;
        for (std::uint16_t i = 0; i < 40; ++i)
            long_ones.push_back(
                glyph(static_cast<std::uint16_t>(i + 1), (100 + i) / 1000.0, 300 * i, 300 * i + 300));
        cases.push_back({"long clusters only", long_ones, 1000, true, false, 160});
        // Ids in two windows of 128 from multiples of 128 (a line's letters
        // and its punctuation) take a byte each over four of bases; in
        // three they take two.
        const auto with_ids = [](std::size_t n, std::vector<std::uint16_t> ids) {
            std::vector<Glyph> glyphs;
            for (std::size_t i = 0; i < n; ++i) {
                const auto at = static_cast<std::uint16_t>(i);
                glyphs.push_back(glyph(ids[i % ids.size()], static_cast<double>(100 + i) / 1000, at, at + 1));
            }
            return glyphs;
        };
        cases.push_back({"ids in two windows", with_ids(100, {1, 28, 52, 479, 480, 3, 41}), 1000, true, false,
                         3 * 100 + 4});
        cases.push_back({"ids at the windows' ends", with_ids(40, {127, 20, 256, 383, 0}), 1000, true, false,
                         3 * 40 + 8});
        cases.push_back({"ids one past the second window", with_ids(40, {10, 20, 256, 384}), 1000, true});
        cases.push_back({"ids in three windows", with_ids(60, {1, 300, 600, 2}), 1000, true});
        cases.push_back({"ids at the top", with_ids(50, {65535, 65400, 65407, 65408, 65534}), 1000, true, false,
                         3 * 50 + 10});
        // A palette of two lengths whose ids are in two windows.
        std::vector<Glyph> punctuated = ligatures;
        for (Glyph& g : punctuated)
            if (g.id == 3) g.id = 480;
        cases.push_back({"a palette of two lengths in two windows", punctuated, 1000, true, true});
        // Palettes on each side of a width of picks, each glyph picked
        // several times over: the picks take the bits the palette needs,
        // across bytes.
        for (const std::size_t pal : {1, 2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 255}) {
            std::vector<Glyph> picked;
            const std::size_t n = 4 * pal + 7;
            for (std::size_t i = 0; i < n; ++i) {
                const auto e = static_cast<std::uint16_t>((i * 7 + i / pal) % pal);
                const auto at = static_cast<std::uint16_t>(i);
                picked.push_back(
                    glyph(static_cast<std::uint16_t>(30 + 3 * e), (100 + e) / 1000.0, at, at + 1));
            }
            names.push_back("a palette of " + std::to_string(pal));
            cases.push_back({names.back().c_str(), picked, 1000, true, true});
        }
    }
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto same = [&](const GlyphRun& run, const std::vector<Glyph>& glyphs, const char* name) {
        ASSERT_EQ(run.size(), glyphs.size()) << name;
        std::size_t i = 0;
        for (const Glyph& g : run) {
            EXPECT_EQ(bits(g.x_advance.get()), bits(glyphs[i].x_advance.get())) << name << " " << i;
            EXPECT_EQ(g.id, glyphs[i].id) << name << " " << i;
            EXPECT_EQ(g.range, glyphs[i].range) << name << " " << i;
            EXPECT_EQ(g.span, glyphs[i].span) << name << " " << i;
            EXPECT_EQ(bits(g.x_offset.get()), bits(glyphs[i].x_offset.get())) << name << " " << i;
            ++i;
        }
        for (const std::size_t k : {std::size_t{0}, glyphs.size() / 2, glyphs.size() - 1})
            if (k < glyphs.size())
                EXPECT_EQ(bits(run[k].x_advance.get()), bits(glyphs[k].x_advance.get())) << name;
        i = 0;
        run.for_each_placement([&](std::uint16_t id, double x_advance, double x_offset, double, double,
                                   std::uint16_t start, std::uint16_t end) {
            ASSERT_LT(i, glyphs.size());
            EXPECT_EQ(id, glyphs[i].id) << name << " " << i;
            EXPECT_EQ(bits(x_advance), bits(glyphs[i].x_advance.get())) << name << " " << i;
            EXPECT_EQ(bits(x_offset), bits(glyphs[i].x_offset.get())) << name << " " << i;
            EXPECT_EQ(std::pair(start, end), glyphs[i].range) << name << " " << i;
            ++i;
        });
        EXPECT_EQ(i, glyphs.size()) << name;
    };
    for (const Case& c : cases) {
        const GlyphRun wide = filled(c.glyphs, 0);
        const GlyphRun narrow = filled(c.glyphs, c.units);
        same(narrow, c.glyphs, c.name);
        if (std::none_of(c.glyphs.begin(), c.glyphs.end(),
                         [](const Glyph& g) { return std::isnan(g.x_advance.get()); }))
            EXPECT_EQ(narrow, wide) << c.name;
        EXPECT_EQ(narrow.heap_bytes() < wide.heap_bytes(), c.narrower)
            << c.name << ": " << narrow.heap_bytes() << " against " << wide.heap_bytes();
        // A glyph picked from a palette takes a byte, not four.
        if (c.picked) EXPECT_LT(narrow.heap_bytes(), 3 * c.glyphs.size()) << c.name;
        if (c.most != 0) EXPECT_LE(narrow.heap_bytes(), c.most) << c.name;
        const GlyphRun copy = narrow;
        same(copy, c.glyphs, c.name);
        EXPECT_EQ(copy.heap_bytes(), narrow.heap_bytes()) << c.name;
        // Hashed glyph by glyph (as a text item is), both forms hash alike.
        const auto hash = [](const GlyphRun& r) {
            return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
                for (const Glyph& g : r) g.hash_into(h);
            });
        };
        EXPECT_EQ(hash(copy), hash(wide)) << c.name;
        if (c.glyphs.empty()) continue;
        // Changes, each back in the wide form.
        std::vector<Glyph> changed = c.glyphs;
        GlyphRun run = narrow;
        run.set_x_advance(0, Em(0.75));
        changed[0].x_advance = Em(0.75);
        same(run, changed, c.name);
        run = narrow;
        Glyph more = glyph(5, 0.3330001, changed.back().range.second, changed.back().range.second + 1);
        more.span = changed.back().span;
        more.span.second = more.range.first;
        run.push_back(more);
        std::vector<Glyph> pushed = c.glyphs;
        pushed.push_back(more);
        same(run, pushed, c.name);
        // Filled again in place.
        run = narrow;
        {
            GlyphRun::Filler fill(run, 2, c.units);
            fill.push_back(c.glyphs[0]);
        }
        same(run, {c.glyphs[0]}, c.name);
        run.set_spans({morla_syntax::Span(4), 9});
        EXPECT_EQ(run[0].span, (std::pair{morla_syntax::Span(4), std::uint16_t{9}})) << c.name;
    }
}

// Runs of random ids (in one, two or three windows, near both ends of the
// range), lengths and advances, with a palette or without, give back every
// glyph read by iteration and in bulk, and after a copy.
TEST(GlyphRun, NarrowIdsGiveBackTheGlyphs) {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    const auto next = [&](std::uint64_t below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % below;
    };
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = 5 + next(300);
        const std::size_t windows = 1 + next(3);
        std::uint16_t base[3];
        for (std::size_t w = 0; w < windows; ++w)
            base[w] = static_cast<std::uint16_t>(next(4) == 0 ? 65535 - next(300) : next(66000) % 65536);
        // Few distinct glyphs make a palette; many, each its own entry.
        const std::size_t distinct = 1 + next(next(2) == 0 ? 12 : n);
        std::vector<Glyph> glyphs;
        std::uint16_t at = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t d = next(distinct);
            const std::size_t w = d % windows;
            const auto id = static_cast<std::uint16_t>(std::min<std::size_t>(65535, base[w] + (d * 37) % 129));
            const auto length = static_cast<std::uint16_t>(d % 5 == 0 && round % 2 == 0 ? 2 : 1);
            const double advance = d % 7 == 0 ? 0.2791234567 : static_cast<double>(100 + d % 90) / 1000;
            glyphs.push_back(glyph(id, advance, at, static_cast<std::uint16_t>(at + length)));
            at = static_cast<std::uint16_t>(at + length);
        }
        GlyphRun run;
        {
            GlyphRun::Filler fill(run, n, 1000);
            for (const Glyph& g : glyphs) fill.push_back(g);
        }
        const GlyphRun copy = run;
        for (const GlyphRun* r : {static_cast<const GlyphRun*>(&run), &copy}) {
            std::size_t i = 0;
            for (const Glyph& g : *r) {
                ASSERT_LT(i, n);
                EXPECT_EQ(g.id, glyphs[i].id) << round << " " << i;
                EXPECT_EQ(g.range, glyphs[i].range) << round << " " << i;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(g.x_advance.get()),
                          std::bit_cast<std::uint64_t>(glyphs[i].x_advance.get()))
                    << round << " " << i;
                ++i;
            }
            EXPECT_EQ(i, n);
            i = 0;
            r->for_each_placement([&](std::uint16_t id, double x_advance, double, double, double,
                                      std::uint16_t start, std::uint16_t end) {
                ASSERT_LT(i, n);
                EXPECT_EQ(id, glyphs[i].id) << round << " " << i;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(x_advance),
                          std::bit_cast<std::uint64_t>(glyphs[i].x_advance.get()))
                    << round << " " << i;
                EXPECT_EQ(std::pair(start, end), glyphs[i].range) << round << " " << i;
                ++i;
            });
            EXPECT_EQ(i, n);
        }
        EXPECT_EQ(copy.heap_bytes(), run.heap_bytes());
    }
}

// A short run whose advances are whole units and whose clusters are all one
// length holds its glyphs in the run itself, with no block: it reads back
// as the run kept in a block does, and goes back to a block on a change.
TEST(GlyphRun, ShortRunsHeldInPlaceGiveBackTheGlyphs) {
    const auto even = [](std::size_t n, std::size_t distinct, std::uint16_t length, std::uint16_t units = 1000) {
        std::vector<Glyph> glyphs;
        for (std::size_t i = 0; i < n; ++i) {
            const auto at = static_cast<std::uint16_t>(i * length);
            glyphs.push_back(glyph(static_cast<std::uint16_t>(65530 - i),
                                   static_cast<double>(300 + 7 * (i % distinct)) / units, at,
                                   static_cast<std::uint16_t>(at + length)));
        }
        return glyphs;
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        bool in_place;
        std::uint16_t units = 1000;
    };
    std::vector<Case> cases = {
        {"empty", {}, false},
        {"one glyph", even(1, 1, 1), true},
        {"seven of one advance", even(7, 1, 1), true},
        {"eight of one advance", even(8, 1, 1), false},
        {"six of two advances", even(6, 2, 1), true},
        {"six of three advances", even(6, 3, 1), false},
        {"five of three advances", even(5, 3, 1), true},
        {"four of four advances", even(4, 4, 1), true},
        {"clusters of two bytes", even(3, 3, 2), true},
        {"clusters of fifteen bytes", even(3, 1, 15), true},
        {"clusters of sixteen bytes", even(3, 1, 16), false},
        {"clusters of no bytes", even(3, 2, 0), true},
        {"units of 2048", even(6, 2, 1, 2048), true, 2048},
        {"an advance not in whole units", {glyph(1, 0.5, 0, 1), glyph(2, 0.2791234567, 1, 2)}, false},
        {"a zero of the other sign", {glyph(1, 0.5, 0, 1), glyph(2, -0.0, 1, 2)}, false},
    };
    {
        std::vector<Glyph> mixed = even(3, 1, 1);
        mixed[2].range.second = 4;
        cases.push_back({"clusters of two lengths", mixed, false});
        // The rare parts stay beside the glyphs held in place.
        std::vector<Glyph> moved = even(4, 2, 1);
        moved[1].x_offset = Em(0.125);
        moved[2].y_advance = Em(-0.25);
        cases.push_back({"offsets", moved, true});
        std::vector<Glyph> spans = even(4, 2, 1);
        spans[2].span.first = morla_syntax::Span(8);
        cases.push_back({"two spans", spans, true});
        std::vector<Glyph> loose = even(4, 2, 1);
        loose[3].span.second = 40;
        cases.push_back({"an offset apart", loose, true});
    }
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto same = [&](const GlyphRun& run, const std::vector<Glyph>& glyphs, const std::string& name) {
        ASSERT_EQ(run.size(), glyphs.size()) << name;
        std::size_t i = 0;
        for (const Glyph& g : run) {
            ASSERT_LT(i, glyphs.size()) << name;
            EXPECT_EQ(g.id, glyphs[i].id) << name << " " << i;
            EXPECT_EQ(bits(g.x_advance.get()), bits(glyphs[i].x_advance.get())) << name << " " << i;
            EXPECT_EQ(bits(g.x_offset.get()), bits(glyphs[i].x_offset.get())) << name << " " << i;
            EXPECT_EQ(bits(g.y_advance.get()), bits(glyphs[i].y_advance.get())) << name << " " << i;
            EXPECT_EQ(g.range, glyphs[i].range) << name << " " << i;
            EXPECT_EQ(g.span, glyphs[i].span) << name << " " << i;
            ++i;
        }
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            EXPECT_EQ(run[k].id, glyphs[k].id) << name << " " << k;
            EXPECT_EQ(run[k].range, glyphs[k].range) << name << " " << k;
        }
        i = 0;
        run.for_each_placement([&](std::uint16_t id, double x_advance, double x_offset, double y_advance, double,
                                   std::uint16_t start, std::uint16_t end) {
            ASSERT_LT(i, glyphs.size()) << name;
            EXPECT_EQ(id, glyphs[i].id) << name << " " << i;
            EXPECT_EQ(bits(x_advance), bits(glyphs[i].x_advance.get())) << name << " " << i;
            EXPECT_EQ(bits(x_offset), bits(glyphs[i].x_offset.get())) << name << " " << i;
            EXPECT_EQ(bits(y_advance), bits(glyphs[i].y_advance.get())) << name << " " << i;
            EXPECT_EQ(std::pair(start, end), glyphs[i].range) << name << " " << i;
            ++i;
        });
        EXPECT_EQ(i, glyphs.size()) << name;
    };
    const auto filled = [](const std::vector<Glyph>& glyphs, std::uint16_t units) {
        GlyphRun run;
        GlyphRun::Filler fill(run, glyphs.size(), units);
        for (const Glyph& g : glyphs) fill.push_back(g);
        fill.finish();
        return run;
    };
    const auto hash = [](const GlyphRun& r) {
        return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            for (const Glyph& g : r) g.hash_into(h);
        });
    };
    const auto placed = [](const GlyphRun& r) { return !r.empty() && r.heap_bytes() == 0; };
    for (const Case& c : cases) {
        const GlyphRun wide = filled(c.glyphs, 0);
        const GlyphRun run = filled(c.glyphs, c.units);
        EXPECT_EQ(placed(run), c.in_place) << c.name << ": " << run.heap_bytes() << " bytes";
        same(run, c.glyphs, c.name);
        EXPECT_EQ(run, wide) << c.name;
        EXPECT_EQ(hash(run), hash(wide)) << c.name;
        // Pushed past the room asked for, in whichever form that leaves.
        GlyphRun pushed;
        {
            GlyphRun::Filler fill(pushed, 1, c.units);
            for (const Glyph& g : c.glyphs) fill.push_back(g);
        }
        same(pushed, c.glyphs, std::string(c.name) + ", pushed");
        GlyphRun copy = run;
        EXPECT_EQ(placed(copy), c.in_place) << c.name;
        same(copy, c.glyphs, std::string(c.name) + ", copied");
        GlyphRun moved = std::move(copy);
        same(moved, c.glyphs, std::string(c.name) + ", moved");
        copy = moved;
        same(copy, c.glyphs, std::string(c.name) + ", assigned");
        if (c.glyphs.empty()) continue;
        // Changes, each back in a block.
        std::vector<Glyph> changed = c.glyphs;
        GlyphRun edited = run;
        edited.set_x_advance(c.glyphs.size() - 1, Em(0.75));
        changed.back().x_advance = Em(0.75);
        same(edited, changed, std::string(c.name) + ", an advance set");
        same(run, c.glyphs, std::string(c.name) + ", after a copy changed");
        edited = run;
        Glyph more = glyph(5, 0.3330001, c.glyphs.back().range.second, c.glyphs.back().range.second + 1);
        more.span = c.glyphs.back().span;
        more.span.second = static_cast<std::uint16_t>(c.glyphs.back().span.second + 1);
        edited.push_back(more);
        changed = c.glyphs;
        changed.push_back(more);
        same(edited, changed, std::string(c.name) + ", a glyph pushed");
        edited = run;
        edited.set_spans({morla_syntax::Span(4), 9});
        EXPECT_EQ(edited[0].span, (std::pair{morla_syntax::Span(4), std::uint16_t{9}})) << c.name;
        // Filled again in place, from the form it holds.
        edited = run;
        {
            GlyphRun::Filler fill(edited, 2, c.units);
            fill.push_back(c.glyphs[0]);
        }
        same(edited, {c.glyphs[0]}, std::string(c.name) + ", filled again");
        edited.clear();
        EXPECT_TRUE(edited.empty()) << c.name;
    }
}

}  // namespace

namespace {

// Every entry with its place, groups opened and repeat items written out,
// so that a held fill and copies pushed one by one compare equal.
void flatten(const Frame& f, std::string& out) {
    for (const FrameEntry& e : f.entries()) {
        if (const auto* r = e.item.get_if<RepeatItem>()) {
            EXPECT_TRUE(e.pos.x.is_zero() && e.pos.y.is_zero());
            flatten(r->expanded(), out);
            continue;
        }
        char buf[96];
        std::snprintf(buf, sizeof buf, "%a,%a:%zu", e.pos.x.to_raw(), e.pos.y.to_raw(), e.item.index());
        out += buf;
        if (const auto* g = e.item.get_if<GroupItem>()) {
            out += "[";
            flatten(g->frame, out);
            out += "]";
        }
        out += ";";
    }
}
std::string flat(const Frame& f) {
    std::string out;
    flatten(f, out);
    return out;
}

}  // namespace

TEST(Frame, RepeatItemStandsForItsCopies) {
    Frame dot = Frame::soft(sz(0.3, 2));
    dot.push_item(pt(0, 2), FrameItem(shape()));
    Frame six = Frame::soft(sz(0.3, 2));
    for (int i = 0; i < 6; ++i) six.push_item(pt(0.05 * i, 0), FrameItem(shape()));
    Frame hard = Frame::hard(sz(0.3, 2));
    hard.push_item(pt(0, 0), FrameItem(shape()));
    Frame tagged = tags(1);
    struct Case {
        const Frame* piece;
        std::uint32_t count;
        bool held;
    };
    const Case cases[] = {{&dot, 40, true},  {&dot, 5, false},     {&dot, 0, false},  {&six, 30, true},
                          {&hard, 30, true}, {&tagged, 30, false}, {&dot, 1000, true}};
    for (const Case& c : cases) {
        // Steps that do not add up exactly, so that a different order of
        // the sums shows.
        const RepeatItem item{*c.piece, c.count, 0.7 * 127, 0.3 * 127, 0.1 * 127};
        Frame eager = Frame::soft(sz(300, 2));
        eager.push_copies(*c.piece, item.positions());
        Frame held = Frame::soft(sz(300, 2));
        held.push_repeat(item);
        EXPECT_EQ(held.holds_repeats(), c.held);
        if (c.held) EXPECT_EQ(held.size_entries(), 1u);
        EXPECT_EQ(held.expanded_entries(), eager.size_entries());
        EXPECT_EQ(flat(held), flat(eager));
        EXPECT_EQ(frame_debug(held), frame_debug(eager));

        // Whatever the frame goes through, it stays what the copies make.
        const auto both = [&](auto&& step) {
            Frame a = eager, b = held;
            step(a);
            step(b);
            EXPECT_EQ(flat(b), flat(a));
        };
        both([](Frame& f) { f.translate(pt(1.1, 2.3)); });
        both([](Frame& f) {
            f.translate(pt(1.1, 2.3));
            f.translate(pt(0.7, 0.9));
        });
        both([](Frame& f) { f.resize_aligned(sz(400, 5), {1, 2}); });
        both([&](Frame& f) {
            Frame parent = Frame::soft(sz(500, 5));
            parent.push_item(pt(1, 1), tag(9));
            parent.push_child(pt(3.3, 0.1), f);
            parent.translate(pt(0.3, 0.3));
            f = parent;
        });
        both([](Frame& f) {
            Frame parent = Frame::soft(sz(500, 5));
            parent.push_child(pt(3.3, 0.1), f);
            parent.push_child(pt(0.9, 0.1), f);
            f = parent;
        });
        both([](Frame& f) {
            Frame parent = Frame::soft(sz(500, 5));
            parent.push_child(pt(0, 0), f);
            parent.push_item(pt(1, 1), tag(9));
            parent.translate(pt(0.3, 0.3));
            f = parent;
        });
        both([](Frame& f) {
            Frame parent = Frame::soft(sz(500, 5));
            parent.push_copies(f, std::vector<Point>{pt(0, 0), pt(0.3, 0.1), pt(7.7, 0)});
            f = parent;
        });
        both([](Frame& f) {
            f.hide();
            f.wrap_with_transform(Transform::translate(Abs::pt(1), Abs::pt(2)));
        });
    }
}
