// Alignments: inverse, fold of set rules, resolution against the text
// direction; sides from alignments and directions from sides.
#include "morla_library/foundations/geometry/align.hpp"

#include <gtest/gtest.h>

#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/layout/dir.hpp"

namespace {

using morla_library::layout::Alignment;
using morla_library::layout::AxisAlignment;
using morla_library::layout::Dir;
using morla_library::layout::HAlignment;
using morla_library::layout::Side;
using morla_library::layout::VAlignment;
namespace layout = morla_library::layout;

// Shorthands: H and V leave the other axis unset, which the fold and resolve tests depend on; B
// sets both.
constexpr Alignment H(HAlignment h) { return Alignment::horizontal(h); }
constexpr Alignment V(VAlignment v) { return Alignment::vertical(v); }
constexpr Alignment B(HAlignment h, VAlignment v) { return Alignment::both(h, v); }

// Both parts turn at once. Center and horizon are their own inverses, and start becomes end with
// no text direction needed.
TEST(Alignment, Inverse) {
    EXPECT_EQ(layout::alignment_inv(B(HAlignment::Left, VAlignment::Bottom)),
              B(HAlignment::Right, VAlignment::Top));
    EXPECT_EQ(layout::alignment_inv(H(HAlignment::Center)), H(HAlignment::Center));
    EXPECT_EQ(layout::alignment_inv(V(VAlignment::Horizon)), V(VAlignment::Horizon));
    EXPECT_EQ(layout::alignment_inv(H(HAlignment::Start)), H(HAlignment::End));
}

// The newer alignment wins on each axis it sets, and the older one fills the axis it leaves open:
// bottom over center + top gives center + bottom.
TEST(Alignment, FoldKeepsTheOtherComponent) {
    struct Case {
        Alignment newer, older, want;
    };
    const Case cases[] = {
        {V(VAlignment::Bottom), H(HAlignment::Center), B(HAlignment::Center, VAlignment::Bottom)},
        {V(VAlignment::Bottom), B(HAlignment::Center, VAlignment::Top),
         B(HAlignment::Center, VAlignment::Bottom)},
        {H(HAlignment::Left), V(VAlignment::Top), B(HAlignment::Left, VAlignment::Top)},
        {H(HAlignment::Left), H(HAlignment::Right), H(HAlignment::Left)},
        {B(HAlignment::End, VAlignment::Horizon), B(HAlignment::Left, VAlignment::Top),
         B(HAlignment::End, VAlignment::Horizon)},
    };
    for (const Case& c : cases) EXPECT_EQ(layout::alignment_fold(c.newer, c.older), c.want);
}

TEST(Alignment, ResolvedAgainstTheTextDirection) {
    const auto x = [](HAlignment h, Dir d) { return layout::alignment_resolve_in(H(h), d).x; };
    // Start follows the text, so in right-to-left text it is the right edge, the axis's end. Left
    // is a fixed edge and stays at the axis's start.
    EXPECT_EQ(x(HAlignment::Start, Dir::Rtl), AxisAlignment::End);
    EXPECT_EQ(x(HAlignment::Left, Dir::Rtl), AxisAlignment::Start);
    EXPECT_EQ(x(HAlignment::End, Dir::Ltr), AxisAlignment::End);
    EXPECT_EQ(x(HAlignment::Center, Dir::Rtl), AxisAlignment::Center);
    // A missing vertical part counts as top.
    EXPECT_EQ(layout::alignment_resolve_in(H(HAlignment::Right), Dir::Ltr).y, AxisAlignment::Start);
    EXPECT_EQ(layout::alignment_resolve_in(V(VAlignment::Bottom), Dir::Ltr).y, AxisAlignment::End);
}

// A side needs exactly one fixed edge.
TEST(Alignment, SidesAndDirections) {
    const auto side = [](Alignment a) {
        return layout::side_from_alignment(morla_library::foundations::value_from_dynamic(a));
    };
    EXPECT_EQ(*side(H(HAlignment::Left)), Side::Left);
    EXPECT_EQ(*side(V(VAlignment::Bottom)), Side::Bottom);
    // Start depends on the text direction, center and horizon name no edge, and left + top names
    // two.
    for (Alignment a : {H(HAlignment::Start), H(HAlignment::Center), V(VAlignment::Horizon),
                        B(HAlignment::Left, VAlignment::Top)}) {
        auto r = side(a);
        // Stops the test here if a side came back, since there would be no error to read.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "cannot convert this alignment to a side");
    }
    // A direction from a side starts at it, so top gives top to bottom. A direction to a side ends
    // there, so right gives left to right.
    EXPECT_EQ(layout::dir_from_side(Side::Top), Dir::Ttb);
    EXPECT_EQ(layout::dir_to_side(Side::Right), Dir::Ltr);
    EXPECT_EQ(layout::dir_inv(Dir::Btt), Dir::Ttb);
}

}  // namespace
