#pragma once
// Tiling: a repeated pattern of content; its data comes with the paint
// layer, which derives it from TilingData.
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::visualize {

class TilingData : public morla_utils::RefCounted {
public:
    virtual ~TilingData();
    virtual bool equals(const TilingData& other) const = 0;
    virtual void hash(morla_utils::Hasher& h) const = 0;
    virtual morla_utils::CompactStr repr() const = 0;
};

class Tiling {
public:
    explicit Tiling(morla_utils::Arc<TilingData> data) noexcept : data_(std::move(data)) {}
    const TilingData& data() const noexcept { return *data_; }
    const morla_utils::Arc<TilingData>& shared() const noexcept { return data_; }

private:
    morla_utils::Arc<TilingData> data_;
};

static_assert(sizeof(Tiling) == 8 && alignof(Tiling) <= 8);

bool tiling_eq(const Tiling& a, const Tiling& b);
void tiling_hash(const Tiling& t, morla_utils::Hasher& h);
morla_utils::CompactStr tiling_repr(const Tiling& t);

}  // namespace morla_library::visualize
