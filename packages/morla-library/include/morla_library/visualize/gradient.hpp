#pragma once
// Gradient: a kind (linear, radial, conic) and its shared data; the data's
// kinds come with the paint layer, which derives them from GradientData.
#include <cstdint>
#include <optional>

#include "morla_library/layout/units.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::visualize {

enum class GradientKind : std::uint64_t { Linear = 0, Radial = 1, Conic = 2 };

class GradientData : public morla_utils::RefCounted {
public:
    virtual ~GradientData();
    // Linear and conic gradients hold an angle.
    virtual std::optional<layout::Angle> angle() const noexcept = 0;
    virtual bool equals(const GradientData& other) const = 0;  // same kind
    virtual void hash(morla_utils::Hasher& h) const = 0;
    virtual morla_utils::CompactStr repr() const = 0;
};

class Gradient {
public:
    Gradient(GradientKind kind, morla_utils::Arc<GradientData> data) noexcept
        : kind_(kind), data_(std::move(data)) {}

    GradientKind kind() const noexcept { return kind_; }
    const GradientData& data() const noexcept { return *data_; }
    const morla_utils::Arc<GradientData>& shared() const noexcept { return data_; }

private:
    GradientKind kind_;
    morla_utils::Arc<GradientData> data_;
};

static_assert(sizeof(Gradient) == 16 && alignof(Gradient) <= 8);

bool gradient_eq(const Gradient& a, const Gradient& b);
void gradient_hash(const Gradient& g, morla_utils::Hasher& h);
morla_utils::CompactStr gradient_repr(const Gradient& g);

}  // namespace morla_library::visualize
