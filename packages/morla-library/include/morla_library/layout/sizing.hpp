#pragma once
// Track sizes: how wide a column or how high a row is — sized to its
// content, a fixed or relative length, or a share of the space left over —
// and the lists of them that grids and tables take for their columns, rows
// and gutters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::layout {

class Sizing {
public:
    enum class Kind : std::uint8_t { Auto, Rel, Fr };

    constexpr Sizing() noexcept = default;  // auto
    static constexpr Sizing auto_() noexcept { return Sizing(); }
    static constexpr Sizing rel(Rel r) noexcept { return Sizing(Kind::Rel, r, Fr()); }
    static constexpr Sizing fr(Fr f) noexcept { return Sizing(Kind::Fr, Rel(), f); }

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr bool is_auto() const noexcept { return kind_ == Kind::Auto; }
    // Meaningful for their own kind only.
    constexpr const Rel& rel_value() const noexcept { return rel_; }
    constexpr Fr fr_value() const noexcept { return fr_; }

    friend constexpr bool operator==(const Sizing& a, const Sizing& b) noexcept {
        if (a.kind_ != b.kind_) return false;
        if (a.kind_ == Kind::Rel) return a.rel_ == b.rel_;
        return a.kind_ != Kind::Fr || a.fr_ == b.fr_;
    }
    void hash(morla_utils::Hasher& h) const;

private:
    constexpr Sizing(Kind k, Rel r, Fr f) noexcept : kind_(k), rel_(r), fr_(f) {}
    Kind kind_ = Kind::Auto;
    Rel rel_;
    Fr fr_;
};

// A list of track sizes, in track order. Up to four sizes live inline; a
// longer list moves to one heap buffer.
class TrackSizings {
public:
    static constexpr std::size_t kInline = 4;

    TrackSizings() noexcept = default;
    // `n` sizes `auto`.
    static TrackSizings autos(std::size_t n);

    std::size_t size() const noexcept { return len_; }
    bool empty() const noexcept { return len_ == 0; }
    const Sizing* begin() const noexcept { return data(); }
    const Sizing* end() const noexcept { return data() + len_; }
    const Sizing& operator[](std::size_t i) const noexcept { return data()[i]; }
    std::span<const Sizing> view() const noexcept { return {data(), len_}; }

    void push_back(Sizing s);

    friend bool operator==(const TrackSizings& a, const TrackSizings& b) noexcept;

private:
    const Sizing* data() const noexcept { return len_ <= kInline ? inline_.data() : heap_.data(); }

    std::size_t len_ = 0;
    std::array<Sizing, kInline> inline_{};
    std::vector<Sizing> heap_;  // every size, once there are more than four
};

// The most tracks an integer count may ask for.
inline constexpr std::int64_t kMaxTrackCount = 65536;

// `auto`; a length, ratio or relative length as a relative size; a
// fraction. Else the cast error naming auto, relative length, fraction.
diag::HintedResult<Sizing> sizing_from_value(foundations::Value v);
// One size as a one-track list; an array, size by size; an integer n for n
// `auto` tracks ("number must be positive" below 1). Else the cast error
// naming auto, relative length, fraction, integer, array.
diag::HintedResult<TrackSizings> track_sizings_from_value(foundations::Value v);

// `auto`, a relative length or a fraction.
foundations::Value sizing_to_value(const Sizing& s);
// Always an array, one item per track.
foundations::Value track_sizings_to_value(const TrackSizings& t);

// "Auto", "Rel(50% + 0pt)", "Fr(1fr)"; "TrackSizings([...])".
std::string sizing_debug(const Sizing& s);
std::string track_sizings_debug(const TrackSizings& t);

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::TrackSizings> {
    static Value into_value(const layout::TrackSizings& t) { return layout::track_sizings_to_value(t); }
    static void hash(const layout::TrackSizings& t, morla_utils::Hasher& h) {
        h.write_usize(t.size());
        for (const layout::Sizing& s : t) s.hash(h);
    }
    static void debug(const layout::TrackSizings& t, std::string& out) {
        out += layout::track_sizings_debug(t);
    }
};
}  // namespace morla_library::foundations::field_value
