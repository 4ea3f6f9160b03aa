// The flow's distribution on hand-built flow children: weak spacing,
// sticky runs, migration of invisible content, spills and fractions.
#include "flow/flow.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "inline_test_support.hpp"
#include "morla_layout/dump.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/model/link.hpp"
#include "morla_realize/realize.hpp"
#include "platform_memo/memo.hpp"
#include "repeat/repeat.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

using morla_layout::flow::FlowChild;
using morla_layout::flow::FlowKind;
using morla_layout::flow::Regions;
using morla_layout::flow::UnbreakableBlock;

// Builds a list of flow children and owns everything they point to. The entries in list hold plain
// pointers, so the owners sit in deques, where adding at the end never moves earlier elements; a
// vector would leave the pointers dangling when it grows. Copying is deleted because a copied list
// would still point into the original. An object must outlive any flow composed from its list.
struct Children {
    Children() = default;
    Children(const Children&) = delete;
    std::deque<Content> elems;  // the blocks' elements, kept by address
    std::deque<UnbreakableBlock> blocks;
    std::deque<morla_layout::flow::BreakableBlock> breakables;
    std::deque<morla_layout::flow::PlacedEntry> placed;
    std::deque<morla_utils::Arc<lib::introspection::tag::Tag>> tags;
    std::deque<std::vector<morla_utils::Arc<lib::introspection::tag::Tag>>> runs;
    std::deque<morla_layout::flow::ParagraphLines> paragraphs;
    std::vector<FlowChild> list;

    // Adds an unbreakable block 20pt wide, the width tops() looks for. When fr is given, h is
    // ignored and the fraction is set both as the height of the element and in the flow's own
    // record of the block, so the two agree.
    Children& block(double h, bool sticky = false, std::optional<double> fr = std::nullopt) {
        UnbreakableBlock& b = blocks.emplace_back();
        b.elem = &elems.emplace_back(
            fr ? layout_test::block(
                     {.width = rel_pt(20), .height = lib::layout::Sizing::fr(lib::layout::Fr(*fr))})
               : fixed_block(20, h));
        b.sticky = sticky;
        b.fr = fr;
        list.push_back({FlowChild::Kind::Unbreakable, 0, 0.0, {}, &b});
        return *this;
    }
    // The height is fixed, not taken from content, so a test knows exactly how much is left to
    // spill after each region.
    Children& breakable(Abs h) {
        auto& b = breakables.emplace_back();
        b.elem = &elems.emplace_back(
            layout_test::block({.width = rel_pt(20),
                                .height = lib::layout::Sizing::rel(Rel::from_length(Length::from_abs(h)))}));
        list.push_back({FlowChild::Kind::Breakable, 0, 0.0, {}, &b});
        return *this;
    }
    // Spacing with no relative part. Weakness 0 is strong spacing, which is always kept; among the
    // positive values the smaller number is the stronger, so 1 wins over 4.
    Children& rel(double amount, std::uint8_t weakness) {
        list.push_back(FlowChild::rel(0.0, Abs::pt(amount), weakness));
        return *this;
    }
    Children& fr(double f, std::uint8_t weakness = 0) {
        list.push_back(FlowChild::fr(f, weakness));
        return *this;
    }
    Children& tag() {
        // The argument is built before the element is added, so size() + 1 numbers the tags from 1
        // in the order they are made. Tests find a tag in a dump by this number.
        auto& t = tags.emplace_back(morla_utils::make_arc<lib::introspection::tag::Tag>(
            lib::introspection::tag::Tag::start(lib::introspection::location::Location(
                morla_utils::Hash128{tags.size() + 1, tags.size() + 1}))));
        list.push_back({FlowChild::Kind::Tag, 0, 0.0, {}, &t});
        return *this;
    }
    // `n` tags numbered on from the others, as one child.
    Children& tag_run(std::size_t n) {
        // Each tag goes into the shared tags list too, so the numbering runs on across single tags
        // and runs. This lets a list built with runs be compared with one built tag by tag.
        auto& run = runs.emplace_back();
        for (std::size_t i = 0; i < n; ++i) {
            auto& t = tags.emplace_back(morla_utils::make_arc<lib::introspection::tag::Tag>(
                lib::introspection::tag::Tag::start(lib::introspection::location::Location(
                    morla_utils::Hash128{tags.size() + 1, tags.size() + 1}))));
            run.push_back(t);
        }
        list.push_back({FlowChild::Kind::TagRun, 0, 0.0, {}, &run});
        return *this;
    }
    // A paragraph of `n` lines 20 wide and `h` high, `leading` apart, as
    // the one child collection makes of it.
    Children& lines(std::size_t n, double h, double leading, bool orphans = false, bool widows = false) {
        // The lines are empty hard frames of the width tops() looks for, so each placed line
        // counts as a block there. Passing true for orphans or widows asks the flow to prevent
        // them, not to permit them.
        lib::layout::Fragment frames;
        for (std::size_t i = 0; i < n; ++i)
            frames.push_back(lib::layout::frame::Frame::hard({Abs::pt(20), Abs::pt(h)}));
        auto& par = paragraphs.emplace_back(morla_layout::flow::ParagraphLines{
            morla_utils::make_arc<const lib::layout::Fragment>(std::move(frames)), Abs::pt(leading)});
        par.orphans = orphans;
        par.widows = widows;
        list.push_back(FlowChild::lines(par));
        return *this;
    }
    // A placed child at the top whose body is 5pt wide. It takes no room in the flow, and its
    // width keeps it out of what tops() collects.
    Children& overlay() {
        auto& p = placed.emplace_back();
        lib::layout::place::PlaceElem e;
        e.body = fixed_block(5, 5);
        p.elem = lib::foundations::content::content_new(std::move(e));
        p.v = morla_layout::flow::PlacedV::Top;
        list.push_back({FlowChild::Kind::Placed, 0, 0.0, {}, &p});
        return *this;
    }
};

// The top edge of every laid-out block, per region, in points.
std::vector<std::vector<double>> tops(const lib::layout::Fragment& frags) {
    // Only direct entries exactly 20pt wide are taken. A region without such blocks still adds an
    // empty list, so the index in the result is the region's index.
    std::vector<std::vector<double>> out;
    for (const auto& f : frags) {
        std::vector<double> ys;
        for (const auto& e : f.entries()) {
            if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
                if (g->frame.width() == Abs::pt(20)) ys.push_back(e.pos.y.to_pt());
            }
        }
        out.push_back(ys);
    }
    return out;
}

// Composes the children as a block flow with default styles. The settings are derived from the
// same regions that are then filled, so the two cannot disagree.
lib::diag::SourceResult<lib::layout::Fragment> run(Env& env, const Children& c, Regions regions) {
    const auto settings =
        morla_layout::flow::flow_settings(StyleChain(), regions, 1, {}, FlowKind::BlockFlow);
    return morla_layout::flow::compose_flow(env.engine, c.list, settings,
                                            lib::introspection::locator::Locator(), regions);
}

// The backlog is a span and is not copied, so the caller's vector has to live until the flow has
// been composed. The full height starts equal to the height given; tests in which a region is
// already partly used set it again.
Regions region(double h, std::span<const Abs> backlog = {}, bool expand_y = false) {
    Regions r;
    r.size = {Abs::pt(100), Abs::pt(h)};
    r.full = Abs::pt(h);
    r.backlog = backlog;
    r.expand = {false, expand_y};
    return r;
}

TEST(Distribute, WeakSpacingCollapses) {
    struct Case {
        const char* name;
        std::function<void(Children&)> build;
        std::vector<double> want;
    };
    // Neighbouring weak spacings collapse into one, the stronger first and then the larger, and
    // what takes no room does not separate them. Past strong spacing, 10 and 20 of equal weakness
    // leave 20, and the strong 5 is added: 10 + 5 + 20 = 35. After a fraction the weak 10
    // disappears, so the last block starts at 1000 - 10 = 990, not 980.
    const std::vector<Case> cases = {
        {"stronger wins though smaller",
         [](Children& c) { c.block(10).rel(10, 4).rel(5, 1).block(10); },
         {0, 15}},
        {"equal weakness keeps the larger",
         [](Children& c) { c.block(10).rel(10, 4).rel(20, 4).block(10); },
         {0, 30}},
        {"weaker is dropped", [](Children& c) { c.block(10).rel(10, 1).rel(20, 4).block(10); }, {0, 20}},
        {"dropped at the start", [](Children& c) { c.rel(10, 1).block(10); }, {0}},
        {"strong spacing at the start stays", [](Children& c) { c.rel(10, 0).block(10); }, {10}},
        {"past a tag", [](Children& c) { c.block(10).rel(10, 3).tag().rel(20, 3).block(10); }, {0, 30}},
        {"past an overlay",
         [](Children& c) { c.block(10).rel(10, 3).overlay().rel(20, 3).block(10); },
         {0, 30}},
        {"past strong spacing",
         [](Children& c) { c.block(10).rel(10, 3).rel(5, 0).rel(20, 3).block(10); },
         {0, 35}},
        {"after fractional spacing", [](Children& c) { c.fr(1).rel(10, 2).block(10); }, {990}},
    };
    for (const Case& c : cases) {
        Children children;
        c.build(children);
        Env env;
        auto frags = run(env, children, region(1000));
        ASSERT_TRUE(frags.is_ok()) << c.name;
        ASSERT_EQ(frags->size(), 1u) << c.name;
        EXPECT_EQ(tops(*frags)[0], c.want) << c.name;
    }
}

TEST(Distribute, TrailingWeakSpacingIsRemoved) {
    Env env;
    Children c;
    c.block(30).rel(10, 1);
    auto frags = run(env, c, region(100));
    ASSERT_TRUE(frags.is_ok());
    // The region does not expand, so the frame is as high as its content: 30pt, or 40pt had the
    // spacing stayed.
    EXPECT_EQ(frags->front().height(), Abs::pt(30));
}

// The sticky block would fit alone, ending at 70pt, but the 40pt block after it would end at
// 110pt. Both therefore move, and start the second region at 0 and 20.
TEST(Distribute, StickyBlockMovesWithTheNextOne) {
    const std::vector<Abs> backlog{Abs::pt(100)};
    Env env;
    Children c;
    c.block(50).rel(0, 0).block(20, true).block(40);
    auto frags = run(env, c, region(100, backlog));
    ASSERT_TRUE(frags.is_ok());
    EXPECT_EQ(tops(*frags), (std::vector<std::vector<double>>{{0}, {0, 20}}));
    // In the last region the run stays where it is and overflows.
    Env last;
    Children c2;
    // Together these need 110pt of the 100pt there. With no further region, moving them could not
    // help.
    c2.block(20, true).block(90);
    auto stays = run(last, c2, region(100));
    ASSERT_TRUE(stays.is_ok());
    EXPECT_EQ(tops(*stays), (std::vector<std::vector<double>>{{0, 20}}));
}

TEST(Distribute, RegionWithOnlyInvisibleItemsMigrates) {
    const std::vector<Abs> backlog{Abs::pt(200)};
    Env env;
    Children c;
    // The overlay would fit in the first region, but the 150pt block does not. An overlay alone
    // does not hold a region, so it moves along: the first frame stays empty and the second has
    // both entries.
    c.overlay().block(150);
    auto frags = run(env, c, region(100, backlog));
    ASSERT_TRUE(frags.is_ok());
    ASSERT_EQ(frags->size(), 2u);
    EXPECT_TRUE((*frags)[0].is_empty());
    EXPECT_EQ((*frags)[1].entries().size(), 2u);
}

TEST(Distribute, BreakableBlockSpillsFourAndSixCentimetres) {
    const std::vector<Abs> backlog{Abs::cm(25)};
    Regions r = region(0, backlog);
    // The first region has 4 cm left of a full height of 25 cm, so the 10 cm block puts 4 cm there
    // and the remaining 6 cm in the next. Set here because region() takes points.
    r.size.y = Abs::cm(4);
    r.full = Abs::cm(25);
    Env env;
    Children c;
    c.breakable(Abs::cm(10));
    auto frags = run(env, c, r);
    ASSERT_TRUE(frags.is_ok());
    ASSERT_EQ(frags->size(), 2u);
    std::vector<double> heights;
    for (const auto& f : *frags) {
        for (const auto& e : f.entries()) {
            if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>())
                heights.push_back(g->frame.height().to_cm());
        }
    }
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_NEAR(heights[0], 4, 1e-9);
    EXPECT_NEAR(heights[1], 6, 1e-9);
}

// The heights a spilled block has been given, and the backlog it is laid
// out again with, against the plain list they stand for.
TEST(Distribute, SpillHeightsMatchTheirList) {
    using morla_layout::flow::SpillHeights;
    // The plain version of the result: the committed heights, then the tail, with entries equal to
    // last removed from the end while more than min_len remain. For {b, a, a, a} with last a, a
    // min_len of 0 leaves {b} and one of 2 leaves {b, a}.
    const auto reference = [](const std::vector<Abs>& committed, std::span<const Abs> tail,
                              std::optional<Abs> last, std::size_t min_len) {
        std::vector<Abs> b = committed;
        b.insert(b.end(), tail.begin(), tail.end());
        while (b.size() > min_len && last && b.back() == *last) b.pop_back();
        return b;
    };
    // Compares raw bits because floating-point equality takes 0.0 and -0.0 for the same value and
    // never finds NaN equal to itself. A backlog that swapped one zero for the other would
    // otherwise pass.
    const auto bits = [](const std::vector<Abs>& v) {
        std::vector<std::uint64_t> out;
        for (Abs a : v) out.push_back(std::bit_cast<std::uint64_t>(a.to_raw()));
        return out;
    };
    const Abs a = Abs::pt(700), b = Abs::pt(650), z = Abs::raw(0.0), nz = Abs::raw(-0.0);
    const Abs nan = Abs::raw(std::nan(""));
    // Covers an empty list, long runs of one height, runs broken by another, strict alternation,
    // both zeros side by side, and NaN, which differs even from its neighbour.
    const std::vector<std::vector<Abs>> heights = {
        {},
        {a},
        {a, a, a, a, a},
        {b, a, a, a},
        {a, a, b, b, a, a},
        {a, b, a, b, a, b},
        {z, nz, z, nz, nz},
        {a, nan, nan, a},
    };
    const std::vector<std::vector<Abs>> tails = {{}, {a}, {b, a}, {a, b}, {a, a, a}};
    const std::vector<std::optional<Abs>> lasts = {std::nullopt, a, b, z, nz, nan};
    for (std::size_t hi = 0; hi < heights.size(); ++hi) {
        SpillHeights spill;
        std::vector<Abs> list;
        // The loop has no condition: the break comes after the checks, so the list is compared at
        // every length from empty to complete, not just at the end.
        for (std::size_t n = 0;; ++n) {
            ASSERT_EQ(spill.size(), list.size());
            for (const auto& tail : tails) {
                for (const auto& last : lasts) {
                    // Runs to one past the combined length, where the list is already shorter than
                    // the minimum and nothing may be removed.
                    for (std::size_t min_len = 0; min_len <= list.size() + tail.size() + 1; ++min_len) {
                        EXPECT_EQ(bits(spill.backlog(tail, last, min_len)),
                                  bits(reference(list, tail, last, min_len)))
                            << "heights " << hi << " after " << n << ", tail of " << tail.size() << ", min "
                            << min_len;
                    }
                }
            }
            if (n == heights[hi].size()) break;
            spill.push_back(heights[hi][n]);
            list.push_back(heights[hi][n]);
        }
        // A copy goes on from where the original was.
        SpillHeights copy = spill;
        copy.push_back(b);
        list.push_back(b);
        // Without a last height nothing is trimmed, so this compares every height of the copy, the
        // added one included.
        EXPECT_EQ(bits(copy.backlog({}, std::nullopt, 0)), bits(list));
    }
}

// A block of fixed height spilled over many regions of a few heights gets
// a frame of each region's height, to its last.
TEST(Distribute, BreakableBlockSpillsOverManyRegions) {
    std::vector<Abs> backlog;
    for (int i = 0; i < 40; ++i) backlog.push_back(Abs::pt(i % 7 == 3 ? 60 : 100));
    Regions r = region(30, backlog);
    // The first region is the 30pt left of a 100pt one. Setting last makes 100pt regions repeat
    // once the backlog of 40 is used up.
    r.full = Abs::pt(100);
    r.last = Abs::pt(100);
    Env env;
    Children c;
    // The sum is 10740pt. The first region takes 30, the backlog 34 * 100 + 6 * 60 = 3760, and
    // then 69 repeated regions take 6900, which leaves 50pt for the final piece.
    c.breakable(Abs::pt(30 + 37 * 100 + 25 * 60 + 55 * 100 + 10));
    auto frags = run(env, c, r);
    ASSERT_TRUE(frags.is_ok());
    std::vector<double> got, want{30};
    for (int i = 0;; ++i) {
        const double h = i < 40 ? (i % 7 == 3 ? 60 : 100) : 100;
        // Recomputes what is left from the pieces so far, then either takes a whole region or ends
        // with the rest. This gives the expected heights without using the flow.
        double left = 30 + 37 * 100 + 25 * 60 + 55 * 100 + 10;
        for (double w : want) left -= w;
        if (left <= h) {
            want.push_back(left);
            break;
        }
        want.push_back(h);
    }
    for (const auto& f : *frags) {
        for (const auto& e : f.entries()) {
            if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>())
                got.push_back(std::round(g->frame.height().to_pt() * 1e6) / 1e6);
        }
    }
    EXPECT_EQ(got, want);
}

// Tags waiting in runs, with spacing between them, go into the frame in
// their order where the next frame starts; those at the end stay above
// the trailing weak spacing that is dropped.
TEST(Distribute, RunsOfTagsKeepTheirOrderAndPlace) {
    // Cuts each tag line out of the dump from the word tag on, so indentation plays no part, and
    // closes every region with a marker. Comparing the result checks order, position and region at
    // once.
    const auto tag_lines = [](const lib::layout::Fragment& frags) {
        std::vector<std::string> out;
        for (const auto& f : frags) {
            std::istringstream dump(morla_layout::dump_frame(f));
            for (std::string line; std::getline(dump, line);) {
                const auto at = line.find("tag (");
                if (at != std::string::npos) out.push_back(line.substr(at));
            }
            out.push_back("--");
        }
        return out;
    };
    // Writes a line just as the dump does, with two decimals for y and the number as 16
    // hexadecimal digits.
    const auto tag = [](double y, int id) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "tag (0.00, %.2f) start %016x", y, id);
        return std::string(buf);
    };
    Env env;
    Children c;
    c.tag().tag().tag().rel(10, 0).tag().block(10).tag().rel(5, 1).tag();
    auto frags = run(env, c, region(100));
    ASSERT_TRUE(frags.is_ok());
    // The first three tags come before the strong 10pt but wait for the next frame, so all four
    // stand at its top, y = 10. The last two stand at its bottom, y = 20, because the weak 5pt
    // between them is dropped at the end.
    const std::vector<std::string> placed{tag(10, 1), tag(10, 2), tag(10, 3), tag(10, 4),
                                          tag(20, 5), tag(20, 6), "--"};
    EXPECT_EQ(tag_lines(*frags), placed);
    // Tags set aside by realisation come as one child for the run; they
    // are placed as tags one by one are, beside single ones.
    Env runs_env;
    Children runs;
    runs.tag_run(2).tag().rel(10, 0).tag_run(1).block(10).tag().rel(5, 1).tag_run(1);
    auto from_runs = run(runs_env, runs, region(100));
    ASSERT_TRUE(from_runs.is_ok());
    EXPECT_EQ(tag_lines(*from_runs), placed);
    // A long run before a block that moves to the next region goes with it,
    // whether its tags come one by one or as runs.
    const std::vector<Abs> backlog{Abs::pt(100)};
    // The first region holds no tags. The blocks need 80 + 50 = 130pt, so the second one moves,
    // and the 2000 tags before it go to the top of the next region.
    std::vector<std::string> want{"--"};
    for (int i = 1; i <= 2000; ++i) want.push_back(tag(0, i));
    want.push_back("--");
    for (const bool as_runs : {false, true}) {
        Env many;
        Children m;
        m.block(80);
        if (as_runs) {
            // The parts make 1500 + 1 + 499 = 2000 tags, numbered like the single ones, so both
            // ways share one expected list.
            m.tag_run(1500).tag().tag_run(499);
        } else {
            for (int i = 0; i < 2000; ++i) m.tag();
        }
        m.block(50);
        auto moved = run(many, m, region(100, backlog));
        ASSERT_TRUE(moved.is_ok());
        EXPECT_EQ(tag_lines(*moved), want) << (as_runs ? "runs" : "one by one");
    }
}

// The handled locations of a flow's work and of its copies, which share
// their log, against a set of each copy's own: copies made and restored
// in any order see what they added and nothing else.
// A paragraph's lines are one child: the flow takes them one by one, the
// leading between them weak where a region starts, the first two (and the
// last of three) kept together against orphans, the last two against
// widows. Regions of 100pt; lines of 10pt, 5pt apart.
TEST(Distribute, AParagraphsLinesAreOneChildTakenLineByLine) {
    struct Case {
        const char* name;
        std::function<void(Children&)> build;
        std::vector<std::vector<double>> tops;
    };
    // Line tops are 15pt apart, so the seventh of eight lines ends exactly at 100 and still fits.
    // Preventing widows sends it on with the eighth. After an 80pt block two lines would end at
    // 105, so preventing orphans moves them all. After 70pt two lines would end at 95 and fit, but
    // three end at 110, so three kept together move as well.
    const std::vector<Case> cases = {
        {"eight lines", [](Children& c) { c.lines(8, 10, 5); }, {{0, 15, 30, 45, 60, 75, 90}, {0}}},
        {"against widows",
         [](Children& c) { c.lines(8, 10, 5, false, true); },
         {{0, 15, 30, 45, 60, 75}, {0, 15}}},
        {"against orphans, after a block",
         [](Children& c) { c.block(80).lines(3, 10, 5, true); },
         {{0}, {0, 15, 30}}},
        {"orphans allowed, after a block",
         [](Children& c) { c.block(80).lines(3, 10, 5); },
         {{0, 80}, {0, 15}}},
        {"three kept together",
         [](Children& c) { c.block(70).lines(3, 10, 5, true, true); },
         {{0}, {0, 15, 30}}},
        {"two paragraphs and tags",
         [](Children& c) { c.lines(6, 10, 5).tag().rel(5, 4).lines(3, 10, 5).tag(); },
         {{0, 15, 30, 45, 60, 75, 90}, {0, 15}}},
    };
    const std::vector<Abs> backlog{Abs::pt(100), Abs::pt(100)};
    for (const Case& c : cases) {
        // Both kinds of flow must break the lines at the same places, so each is checked against
        // the same expected tops.
        for (FlowKind kind : {FlowKind::BlockFlow, FlowKind::PageFlow}) {
            Children children;
            c.build(children);
            Env env;
            const Regions r = region(100, backlog);
            const auto settings = morla_layout::flow::flow_settings(StyleChain(), r, 1, {}, kind);
            auto frags = morla_layout::flow::compose_flow(env.engine, children.list, settings,
                                                          lib::introspection::locator::Locator(), r);
            ASSERT_TRUE(frags.is_ok()) << c.name;
            EXPECT_EQ(tops(*frags), c.tops) << c.name << (kind == FlowKind::PageFlow ? " (page)" : "");
        }
    }
}

TEST(Distribute, HandledLocationsBehaveAsCopiedSets) {
    using lib::introspection::location::Location;
    using morla_layout::flow::HandledLocations;
    // Drives several copies with random steps and keeps an ordinary set beside each as the model.
    // The two vectors stay in step: index i in one always belongs to index i in the other.
    std::vector<HandledLocations> works(1);
    std::vector<std::set<std::uint64_t>> sets(1);
    std::uint64_t state = 42;
    // A linear congruential generator with a fixed start, so a failing step can be repeated. The
    // result is taken from the high bits because the low bits of such a generator repeat after
    // short periods.
    const auto next = [&](std::uint64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    };
    for (int step = 0; step < 4000; ++step) {
        const std::size_t w = next(works.size());
        switch (next(4)) {
            case 0:  // a checkpoint
                // At most eight copies exist; at that limit this step does nothing, which bounds
                // the checks made after each step.
                if (works.size() < 8) {
                    works.push_back(works[w]);
                    sets.push_back(sets[w]);
                }
                break;
            case 1: {  // a restore
                // May pick w itself, so assigning a copy to itself is exercised too.
                const std::size_t from = next(works.size());
                works[w] = works[from];
                sets[w] = sets[from];
                break;
            }
            // Two of the four outcomes land here, so about half the steps add something. A batch
            // has zero to three locations, and with only 300 numbers to draw from, repeats are
            // common.
            default: {  // a region's insertions, repeats among them
                std::vector<Location> locs;
                for (std::uint64_t i = 0, n = next(4); i < n; ++i) {
                    const std::uint64_t id = next(300) + 1;
                    locs.push_back(Location(morla_utils::Hash128{id, id}));
                    sets[w].insert(id);
                }
                works[w].add(locs);
                break;
            }
        }
        // Checks all copies after each step, not just the changed one, since an insertion leaking
        // into another copy is the error to catch. Every seventh number is tried, 43 of the 300,
        // to limit the work.
        for (std::size_t i = 0; i < works.size(); ++i) {
            for (std::uint64_t id = 1; id <= 300; id += 7)
                ASSERT_EQ(works[i].contains(morla_utils::Hash128{id, id}), sets[i].count(id) > 0)
                    << "step " << step << ", copy " << i << ", location " << id;
        }
    }
}

TEST(Distribute, FractionsShareTheRest) {
    Env env;
    Children c;
    c.fr(1).block(10).fr(2);
    auto frags = run(env, c, region(100, {}, true));
    ASSERT_TRUE(frags.is_ok());
    // The block leaves 90pt for three shares of 30pt. One share stands above it, so it starts at
    // 30, and two stand below.
    EXPECT_EQ(tops(*frags)[0], std::vector<double>{30});
    // A fractional block takes its share: 1fr of the 90 pt left by a 10 pt block.
    Env blocks;
    Children c2;
    c2.block(10).block(0, false, 1.0);
    auto fb = run(blocks, c2, region(100, {}, true));
    ASSERT_TRUE(fb.is_ok());
    std::vector<double> hs;
    for (const auto& e : fb->front().entries()) {
        if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>())
            hs.push_back(g->frame.height().to_pt());
    }
    EXPECT_EQ(hs, (std::vector<double>{10, 90}));
}

// A flow without placed children is composed by distribution alone; a
// page flow takes the general way with its insertions. Both must lay the
// same children out alike, tags waiting for the next frame included.
TEST(Distribute, DirectCompositionMatchesTheGeneralOne) {
    struct Case {
        const char* name;
        std::function<void(Children&)> build;
    };
    const std::vector<Case> cases = {
        {"tags around blocks", [](Children& c) { c.tag().block(10).tag().rel(5, 3).tag().block(10).tag(); }},
        {"tags wait across a break", [](Children& c) { c.block(80).tag().rel(5, 1).tag().block(50).tag(); }},
        {"sticky run moves", [](Children& c) { c.block(50).rel(0, 0).tag().block(20, true).block(40); }},
        {"spill with tags", [](Children& c) { c.tag().breakable(Abs::pt(250)).tag().block(10); }},
        {"only tags", [](Children& c) { c.tag().tag(); }},
        {"fractions", [](Children& c) { c.fr(1).tag().block(10).fr(2).block(0, false, 1.0); }},
    };
    // Enough regions for the 250pt block, which fills two and leaves 50pt for the third.
    const std::vector<Abs> backlog{Abs::pt(100), Abs::pt(100)};
    for (const Case& c : cases) {
        for (bool expand : {false, true}) {
            // Indexed by whether the flow is a page flow: 0 holds the block flow's frames, 1 the
            // page flow's.
            std::vector<std::string> dumps[2];
            for (FlowKind kind : {FlowKind::BlockFlow, FlowKind::PageFlow}) {
                // Built anew for each kind, so tag numbers start at 1 both times and the dumps can
                // be equal.
                Children children;
                c.build(children);
                Env env;
                const Regions r = region(100, backlog, expand);
                const auto settings = morla_layout::flow::flow_settings(StyleChain(), r, 1, {}, kind);
                auto frags = morla_layout::flow::compose_flow(env.engine, children.list, settings,
                                                              lib::introspection::locator::Locator(), r);
                ASSERT_TRUE(frags.is_ok()) << c.name;
                for (const auto& f : *frags)
                    dumps[kind == FlowKind::PageFlow].push_back(morla_layout::dump_frame(f));
            }
            // Compares the whole lists, so a difference in the number of regions fails as well as
            // one inside a frame.
            EXPECT_EQ(dumps[0], dumps[1]) << c.name << (expand ? " (expanded)" : "");
        }
    }
    // The waiting tags, in their order, go with the block they precede.
    Env env;
    Children c;
    c.block(80).tag().rel(5, 1).tag().block(50);
    auto frags = run(env, c, region(100, backlog));
    ASSERT_TRUE(frags.is_ok());
    ASSERT_EQ(frags->size(), 2u);
    EXPECT_EQ(morla_layout::dump_frame((*frags)[0]).find("tag"), std::string::npos);
    const std::string second = morla_layout::dump_frame((*frags)[1]);
    // Both tags stand at y = 0: the weak 5pt between them is dropped where the region starts,
    // along with the move of the 50pt block.
    const auto first_tag = second.find("tag (0.00, 0.00) start 0000000000000001");
    const auto second_tag = second.find("tag (0.00, 0.00) start 0000000000000002");
    ASSERT_NE(first_tag, std::string::npos) << second;
    ASSERT_NE(second_tag, std::string::npos) << second;
    // Equal positions cannot show the order, so the places of the two tags in the dump text decide
    // it.
    EXPECT_LT(first_tag, second_tag) << second;
}

// The memo keys of blocks and their bodies: a chain with links on top of
// a known one continues that one's key and ends where hashing it anew does.
TEST(FlowKeys, ChainKeyContinuesOnLinksAbove) {
    using morla_layout::flow::chain_key;
    using morla_layout::flow::chain_key_on;
    Styles base, one, two;
    for (Property& p : page(100, 200, 10)) base.push(std::move(p));
    one.push(el::property<lib::layout::PageElem, lib::layout::PageElem::kFlipped>(true));
    for (Property& p : page(300, 400, 20)) two.push(std::move(p));
    // Each chain is given the address of the one below it, so they are built from the root up and
    // must all stay alive while keys are taken.
    const StyleChain root;
    const StyleChain b(base, &root);
    const StyleChain b1(one, &b);
    const StyleChain b12(two, &b1);
    const auto kb = chain_key(b);
    EXPECT_EQ(chain_key_on(kb, b1).digest, chain_key(b1).digest);
    // The last argument is how many links lie above the known key. Here b12 has two above b; the
    // calls without it continue by a single link.
    EXPECT_EQ(chain_key_on(kb, b12, 2).digest, chain_key(b12).digest);
    EXPECT_EQ(chain_key_on(chain_key(b1), b12).digest, chain_key(b12).digest);
    // Other links or another order give other keys.
    const StyleChain b2(two, &b);
    // Has the same links as b12 with the upper two swapped. Which value wins depends on their
    // order, so the keys must differ.
    const StyleChain b21(one, &b2);
    EXPECT_NE(chain_key(b21).digest, chain_key(b12).digest);
    EXPECT_NE(chain_key(b2).digest, chain_key(b1).digest);
    EXPECT_NE(chain_key(b).digest, chain_key(root).digest);
}

// A fill's piece is laid out once for the styles it reads: fills under
// chains that differ only in a link property a newer one shadows (each
// entry of an outline has its own) share one; older links that differ
// give another.
TEST(Repeat, FillsShareTheirPieceAcrossShadowedLinks) {
    using lib::model::link::LinkDest;
    using lib::model::link::LinkElem;
    // Static because the engine keeps only a pointer to the routines; they are installed once and
    // stay valid for as long as the engine needs them.
    static const lib::engine::Routines kRoutines = [] {
        lib::engine::Routines r;
        morla_realize::install_realize(r);
        morla_layout::install_layout_routines(r);
        return r;
    }();
    Env env;
    env.engine.routines = &kRoutines;
    env.engine.world = &inline_test::test_world();
    // Finds the number that follows this name in the text of the memo digest, which tells how many
    // pieces are held. When the name is missing, nothing has been stored under it and the count is
    // zero.
    const auto pieces_held = [] {
        const std::string digest = platform_memo::key_digest();
        const std::string name = "morla_layout::repeat_piece ";
        const std::size_t at = digest.find(name);
        return at == std::string::npos ? std::size_t{0} : std::stoul(digest.substr(at + name.size()));
    };
    const auto link_property = [](std::optional<LinkDest> dest) {
        return Property::make<std::optional<LinkDest>>(lib::foundations::content::element_of<LinkElem>(),
                                                       LinkElem::kCurrent, std::move(dest));
    };
    lib::layout::repeat::RepeatElem r;
    r.body = lib::text::text_elem_from_str(lib::foundations::Str("."));
    const Content fill = lib::foundations::content::content_new(std::move(r));
    const inline_test::Styled small(10), large(12);
    // An inner link property set to no destination. It lies above each entry's own link and hides
    // it, which makes the differing links irrelevant to the fill.
    Styles off;
    off.push(link_property(std::nullopt));
    std::vector<morla_utils::Hash128> frames;
    // The count covers the whole process, so pieces left by earlier tests have to go before the
    // exact numbers below can hold.
    platform_memo::evict(0);
    // The first two rounds share a root and differ only in the hidden link, so the second adds no
    // piece. The third has another root and must add one.
    for (const StyleChain* root : {&small.chain, &small.chain, &large.chain}) {
        Styles entry;
        // The number of finished rounds gives every entry a different destination, so the full
        // chains are never equal and sharing cannot come from comparing them whole.
        const lib::foundations::content::Location at(morla_utils::Hash128{0, frames.size() + 1});
        entry.push(link_property(LinkDest(at)));
        const StyleChain linked(entry, root);
        const StyleChain inside(off, &linked);
        auto laid = morla_layout::repeat::layout_repeat(fill, env.engine, {}, inside,
                                                        {lib::layout::Size{Abs::pt(100), Abs::inf()}});
        ASSERT_TRUE(laid.is_ok()) << first_message(laid.error());
        EXPECT_GT(laid.value().height(), Abs());
        frames.push_back(laid.value().hash128());
        EXPECT_EQ(pieces_held(), frames.size() == 3 ? 2u : 1u) << frames.size();
    }
    // The counts show that a piece was shared; the frame hashes show that the shared result is
    // also the right one, and that the other root does look different.
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_NE(frames[0], frames[2]);
}

TEST(Columns, TwoColumnsAreFortyFiveWideAndRightToLeftStartsRight) {
    for (bool rtl : {false, true}) {
        std::vector<Property> props = page(120, 100, 10);
        props.push_back(
            el::property<lib::layout::PageElem, lib::layout::PageElem::kColumns>(std::int64_t{2}));
        // This 10pt is the gap between the columns. The page leaves 120 - 20 = 100pt, so each
        // column is (100 - 10) / 2 = 45pt wide and the right one starts at 45 + 10 = 55.
        props.push_back(el::property<lib::layout::ColumnsElem, 1>(rel_pt(10)));
        if (rtl) {
            props.push_back(el::property<lib::text::TextElem, lib::text::TextElem::kDir>(
                lib::layout::TextDir::custom(lib::layout::Dir::Rtl)));
        }
        Env env;
        const Content colbreak = lib::foundations::content::content_new(lib::layout::ColbreakElem{});
        // Both blocks would fit in one column, so the column break is what sends the second one to
        // the other side.
        auto doc = layout(env, styled(seq({fixed_block(45, 10), colbreak, fixed_block(45, 10)}), props));
        ASSERT_TRUE(doc.is_ok()) << first_message(doc.error());
        const std::string dump = morla_layout::dump_document(*doc);
        // From right to left the first column is the one at 55, so the two expected positions
        // change places.
        const std::string first = rtl ? "group (55.00, 0.00) 45.00x10.00" : "group (0.00, 0.00) 45.00x10.00";
        const std::string second = rtl ? "group (0.00, 0.00) 45.00x10.00" : "group (55.00, 0.00) 45.00x10.00";
        const auto a = dump.find(first), b = dump.find(second);
        ASSERT_NE(a, std::string::npos) << dump;
        ASSERT_NE(b, std::string::npos) << dump;
        // In either direction the column filled first must come first in the dump, so the order
        // follows reading and not the x position.
        EXPECT_LT(a, b) << dump;
    }
}

}  // namespace
}  // namespace layout_test
