#pragma once
// Points and sizes: pairs of absolute lengths in a frame's coordinates, with
// the origin at the top-left corner and y growing downwards.
#include "morla_library/foundations/geometry/units.hpp"

namespace morla_library::layout {

struct Point {
    Abs x;
    Abs y;

    static constexpr Point zero() noexcept { return {}; }
    friend constexpr bool operator==(const Point&, const Point&) noexcept = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        x.hash_into(h);
        y.hash_into(h);
    }
};

// A pair of values, one for each axis.
template <class T>
struct Axes {
    T x;
    T y;

    friend constexpr bool operator==(const Axes&, const Axes&) = default;
};

// `x` is the width, `y` the height.
struct Size {
    Abs x;
    Abs y;

    static constexpr Size zero() noexcept { return {}; }
    friend constexpr bool operator==(const Size&, const Size&) noexcept = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        x.hash_into(h);
        y.hash_into(h);
    }
};

}  // namespace morla_library::layout
