/*
 * Wraps plain doubles in separate types for each layout unit, so that a length, an angle and a
 * fraction cannot be mixed by accident. The single-number units store a Scalar, whose constructor
 * replaces NaN; equality, ordering and hashing of the units above it rest on that. Length and Rel
 * combine units part by part and offer equality and hashing but no ordering, since their parts
 * cannot be weighed against each other without a font size or a base. Nothing here resolves em or
 * ratio parts to absolute lengths.
 */
#pragma once
// The scalar layout units: Scalar (a float that is never NaN), Abs, Em,
// Length, Angle, Ratio, Rel and Fr. All are plain values, copied by value.
//
// Abs is held in raw units of 1/127 pt: 1 mm is exactly 360 raw units,
// 1 cm 3600 and 1 in 9144, so the metric and imperial units convert
// without rounding. Conversions to and from points live here and only here.
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <variant>

#include "morla_utils/hash.hpp"

namespace morla_library::layout {

// A 64-bit float that never holds NaN: NaN is stored as 0.0.
class Scalar {
public:
    constexpr Scalar() noexcept = default;
    // Only NaN differs from itself, so the test catches it without a library call and stays
    // constexpr. Infinities and -0.0 pass through unchanged.
    constexpr explicit Scalar(double v) noexcept : v_(v != v ? 0.0 : v) {}

    constexpr double get() const noexcept { return v_; }
    constexpr explicit operator double() const noexcept { return v_; }

    // Each result goes back through the constructor, so an operation that would produce NaN gives
    // 0.0 instead: infinity minus infinity is 0.0, as is infinity times 0.
    friend constexpr Scalar operator+(Scalar a, Scalar b) noexcept { return Scalar(a.v_ + b.v_); }
    friend constexpr Scalar operator-(Scalar a, Scalar b) noexcept { return Scalar(a.v_ - b.v_); }
    friend constexpr Scalar operator*(Scalar a, Scalar b) noexcept { return Scalar(a.v_ * b.v_); }
    // Division by zero does not trap: 1 / 0 is infinity, while 0 / 0 would be NaN and so becomes
    // 0.0.
    friend constexpr Scalar operator/(Scalar a, Scalar b) noexcept { return Scalar(a.v_ / b.v_); }
    constexpr Scalar operator-() const noexcept { return Scalar(-v_); }

    // A total order: no NaN can occur.
    friend constexpr bool operator==(Scalar a, Scalar b) noexcept { return a.v_ == b.v_; }
    // The last branch may report equal only because NaN is excluded; with NaN, both tests would
    // fail for values that are not equal. The strong ordering is also what the defaulted
    // comparisons of the wrapping types deduce.
    friend constexpr auto operator<=>(Scalar a, Scalar b) noexcept {
        return a.v_ < b.v_ ? std::strong_ordering::less
                           : (a.v_ > b.v_ ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

    // -0.0 hashes like 0.0, as it compares equal to it.
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        // The two zeros have different bit patterns, so hashing v_ directly would give equal
        // values different hashes and break lookups keyed by hash.
        h.write_f64(v_ == 0.0 ? 0.0 : v_);
    }

private:
    double v_ = 0.0;
};

// An absolute length in raw units of 1/127 pt.
class Abs {
public:
    // The factors agree with each other: 72 pt to the inch gives 72 * 127 = 9144, and 25.4 mm
    // gives 25.4 * 360 = 9144. Changing one alone would make the same length differ between units.
    static constexpr double kRawPerPt = 127.0;
    static constexpr double kRawPerMm = 360.0;
    static constexpr double kRawPerCm = 3600.0;
    static constexpr double kRawPerIn = 9144.0;

    constexpr Abs() noexcept = default;
    static constexpr Abs zero() noexcept { return Abs(); }
    // Takes the number as already in raw units, without scaling: raw(127) equals pt(1).
    static constexpr Abs raw(double v) noexcept { return Abs(Scalar(v)); }
    // Scales on the way in, so 12 pt is stored as 1524 and to_pt divides by the same factor to get
    // 12 back.
    static constexpr Abs pt(double v) noexcept { return Abs(Scalar(v * kRawPerPt)); }
    static constexpr Abs mm(double v) noexcept { return Abs(Scalar(v * kRawPerMm)); }
    static constexpr Abs cm(double v) noexcept { return Abs(Scalar(v * kRawPerCm)); }
    static constexpr Abs inches(double v) noexcept { return Abs(Scalar(v * kRawPerIn)); }
    // An unbounded length, for which is_finite is false. Subtracting it from itself gives zero, by
    // Scalar's NaN rule.
    static constexpr Abs inf() noexcept { return Abs(Scalar(HUGE_VAL)); }

    constexpr double to_raw() const noexcept { return v_.get(); }
    constexpr double to_pt() const noexcept { return v_.get() / kRawPerPt; }
    constexpr double to_mm() const noexcept { return v_.get() / kRawPerMm; }
    constexpr double to_cm() const noexcept { return v_.get() / kRawPerCm; }
    constexpr double to_inches() const noexcept { return v_.get() / kRawPerIn; }
    constexpr Scalar scalar() const noexcept { return v_; }
    constexpr bool is_zero() const noexcept { return v_.get() == 0.0; }
    bool is_finite() const noexcept { return std::isfinite(v_.get()); }

    friend constexpr Abs operator+(Abs a, Abs b) noexcept { return Abs(a.v_ + b.v_); }
    friend constexpr Abs operator-(Abs a, Abs b) noexcept { return Abs(a.v_ - b.v_); }
    constexpr Abs operator-() const noexcept { return Abs(-v_); }
    friend constexpr Abs operator*(Abs a, double f) noexcept { return Abs(a.v_ * Scalar(f)); }
    friend constexpr Abs operator*(double f, Abs a) noexcept { return Abs(a.v_ * Scalar(f)); }
    // The divisor becomes a Scalar first, so a NaN divisor acts as 0 and a non-zero length divided
    // by it is infinite. Multiplying a finite length by NaN gives zero.
    friend constexpr Abs operator/(Abs a, double f) noexcept { return Abs(a.v_ / Scalar(f)); }
    // The raw units cancel, leaving a plain number: 254 raw / 127 raw is 2. The result is a double
    // that does not pass through Scalar, so zero by zero yields NaN here.
    friend constexpr double operator/(Abs a, Abs b) noexcept { return a.v_.get() / b.v_.get(); }
    // Compares the stored raw values exactly, with no tolerance for rounding.
    friend constexpr bool operator==(Abs, Abs) noexcept = default;
    friend constexpr auto operator<=>(Abs, Abs) noexcept = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        v_.hash_into(h);
    }

private:
    // Private, so a bare number becomes an Abs only through a factory that names its unit.
    constexpr explicit Abs(Scalar v) noexcept : v_(v) {}
    Scalar v_;
};

// A length relative to the font size.
class Em {
public:
    constexpr Em() noexcept = default;
    // Explicit, so a double is never silently taken as an em count; NaN becomes 0 in the Scalar.
    constexpr explicit Em(double v) noexcept : v_(v) {}
    static constexpr Em zero() noexcept { return Em(); }

    constexpr double get() const noexcept { return v_.get(); }
    constexpr Scalar scalar() const noexcept { return v_; }
    constexpr bool is_zero() const noexcept { return v_.get() == 0.0; }

    friend constexpr Em operator+(Em a, Em b) noexcept { return Em((a.v_ + b.v_).get()); }
    friend constexpr Em operator-(Em a, Em b) noexcept { return Em((a.v_ - b.v_).get()); }
    constexpr Em operator-() const noexcept { return Em(-v_.get()); }
    friend constexpr Em operator*(Em a, double f) noexcept { return Em((a.v_ * Scalar(f)).get()); }
    friend constexpr Em operator/(Em a, double f) noexcept { return Em((a.v_ / Scalar(f)).get()); }
    friend constexpr bool operator==(Em, Em) noexcept = default;
    friend constexpr auto operator<=>(Em, Em) noexcept = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        v_.hash_into(h);
    }

private:
    Scalar v_;
};

// An absolute part and an em part.
struct Length {
    // The factories and from_length's aggregate initialisation rely on the member order: absolute
    // part first, then em.
    Abs abs;
    Em em;

    static constexpr Length zero() noexcept { return {}; }
    static constexpr Length from_abs(Abs a) noexcept { return {a, Em()}; }
    static constexpr Length from_em(Em e) noexcept { return {Abs(), e}; }
    // Tests each part on its own, so 10pt - 1em is not zero even where the font size would make it
    // cancel out.
    constexpr bool is_zero() const noexcept { return abs.is_zero() && em.is_zero(); }

    // Part by part: 12pt and 1em are unequal whatever the font size.
    friend constexpr bool operator==(const Length&, const Length&) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        abs.hash_into(h);
        em.hash_into(h);
    }
};

// An angle in radians.
class Angle {
public:
    static constexpr double kRadPerDeg = 0.017453292519943295;

    constexpr Angle() noexcept = default;
    static constexpr Angle rad(double v) noexcept { return Angle(Scalar(v)); }
    // No reduction to one turn takes place: 370 degrees stays distinct from 10 degrees and orders
    // above it.
    static constexpr Angle deg(double v) noexcept { return Angle(Scalar(v * kRadPerDeg)); }
    constexpr double to_rad() const noexcept { return v_.get(); }
    constexpr double to_deg() const noexcept { return v_.get() / kRadPerDeg; }
    constexpr Scalar scalar() const noexcept { return v_; }

    friend constexpr bool operator==(Angle, Angle) noexcept = default;
    friend constexpr auto operator<=>(Angle, Angle) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        v_.hash_into(h);
    }

private:
    constexpr explicit Angle(Scalar v) noexcept : v_(v) {}
    Scalar v_;
};

// A ratio; 1.0 is 100%.
class Ratio {
public:
    constexpr Ratio() noexcept = default;
    // Takes the fraction, not the percentage: 50% is 0.5. Values below 0 or above 1 are kept.
    constexpr explicit Ratio(double v) noexcept : v_(v) {}
    static constexpr Ratio zero() noexcept { return Ratio(); }
    static constexpr Ratio one() noexcept { return Ratio(1.0); }
    constexpr double get() const noexcept { return v_.get(); }
    constexpr Scalar scalar() const noexcept { return v_; }
    constexpr bool is_zero() const noexcept { return v_.get() == 0.0; }

    friend constexpr bool operator==(Ratio, Ratio) noexcept = default;
    friend constexpr auto operator<=>(Ratio, Ratio) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        v_.hash_into(h);
    }

private:
    Scalar v_;
};

// A relative length: ratio · base + length.
struct Rel {
    Ratio rel;
    // A full Length despite its name, so it can carry an em part too: 50% + 2pt + 1em is held as
    // ratio 0.5, 2pt and 1em.
    Length abs;

    static constexpr Rel from_length(const Length& l) noexcept { return {Ratio(), l}; }
    static constexpr Rel from_ratio(Ratio r) noexcept { return {r, Length()}; }

    friend constexpr bool operator==(const Rel&, const Rel&) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        // Feeds ratio, absolute and em parts in a fixed order; changing it changes the hash of
        // existing values.
        rel.hash_into(h);
        abs.hash_into(h);
    }
};

// A fraction of the remaining space.
class Fr {
public:
    constexpr Fr() noexcept = default;
    // No range check: negative and infinite fractions are stored as given, and only NaN is
    // replaced.
    constexpr explicit Fr(double v) noexcept : v_(v) {}
    constexpr double get() const noexcept { return v_.get(); }
    constexpr Scalar scalar() const noexcept { return v_; }

    friend constexpr bool operator==(Fr, Fr) noexcept = default;
    friend constexpr auto operator<=>(Fr, Fr) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        v_.hash_into(h);
    }

private:
    Scalar v_;
};


}  // namespace morla_library::layout
