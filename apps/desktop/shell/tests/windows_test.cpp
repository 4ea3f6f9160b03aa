// Windows: where a new window goes beside the focused one.
#include "dorvex_desktop_lib/windows.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using dorvex_desktop_lib::windows::placement;
using platform_shell::Monitor;
using platform_shell::PhysicalPosition;
using platform_shell::PhysicalSize;

// A new window goes 32 px times the monitor's scale right of and below the reference: 410 + 32 =
// 442, 160 + 32 = 192. If it doesn't fit there, it goes to the monitor's corner.
TEST(WindowPlacement, Table) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // Fitting is measured against the first rectangle: the third row ends at 320 + 760 = 1080,
    // below the second one's 1040, and still fits.
    const Monitor one{"A", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0};
    const Monitor hidpi{"B", {{1920, 0}, {2560, 1440}}, {{1920, 0}, {2560, 1400}}, 1.5};
    // The offset here is 40. In the first row on C, y becomes -250 + 40 = -210, above the top at
    // -200, hence the corner.
    const Monitor odd{"C", {{-1280, -200}, {1280, 1024}}, {{-1280, -200}, {1280, 1024}}, 1.25};
    // 32 × 1e12 is far beyond 32 bits, so the offset itself must be limited too.
    const Monitor huge_scale{"D", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1e12};
    struct Case {
        PhysicalPosition reference;
        Monitor monitor;
        PhysicalSize size;
        PhysicalPosition want;
    };
    const std::vector<Case> cases = {
        {{410, 160}, one, {1100, 760}, {442, 192}},
        {{820, 320}, one, {1100, 760}, {0, 0}},           // 852 + 1100 = 1952 > 1920: the corner
        {{788, 288}, one, {1100, 760}, {820, 320}},       // 820 + 1100 = 1920: fits
        {{1000, 100}, one, {1100, 760}, {0, 0}},          // past the right edge: the corner
        {{100, 400}, one, {1100, 760}, {0, 0}},           // past the bottom
        {{2000, 10}, hidpi, {1650, 1140}, {2048, 58}},    // 32 × 1.5
        {{-1300, -250}, odd, {100, 100}, {-1280, -200}},  // 40 × 1.25 still left of the monitor
        {{-1200, -150}, odd, {100, 100}, {-1160, -110}},
        {{max - 10, 0}, one, {10, 10}, {0, 0}},  // sums saturate, then don't fit
        {{0, 0}, huge_scale, {10, 10}, {0, 0}},
    };
    for (const Case& c : cases) {
        const PhysicalPosition got = placement(c.reference, c.monitor, c.size);
        EXPECT_EQ(got, c.want) << c.reference.x << "," << c.reference.y << " on " << c.monitor.name;
    }
}

}  // namespace
