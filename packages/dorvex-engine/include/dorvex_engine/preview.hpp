#pragma once
// Page previews as PNG images from a budgeted cache, and the scaled-image
// cache of image documents beside it.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "dorvex_engine/budget_cache.hpp"
#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/ids.hpp"
#include "morla_utils/arc.hpp"

namespace dorvex_engine {
class Engine;
}

namespace dorvex_engine::images {

struct ScaledKeyHash {
    std::size_t operator()(const ScaledImageKey& k) const noexcept {
        return std::hash<std::uint64_t>()(k.image ^
                                          (std::uint64_t{k.width} << 32 | k.height) * 0x9E3779B97F4A7C15ull);
    }
};

inline constexpr std::uint64_t SCALED_IMAGE_BUDGET = 67'108'864;

class ScaledImageCache final : public ImageCacheHandle {
public:
    explicit ScaledImageCache(std::uint64_t budget = SCALED_IMAGE_BUDGET) : cache_(budget) {}
    // The maker runs with no lock held; an absent value counts 64 bytes.
    ScaledValue get_or_make(const ScaledImageKey& key, const std::function<ScaledValue()>& make) override;
    std::size_t size() const { return cache_.size(); }

private:
    BudgetCache<ScaledImageKey, ScaledValue, ScaledKeyHash> cache_;
};

}  // namespace dorvex_engine::images

namespace dorvex_engine::preview {

inline constexpr std::array<std::uint32_t, 5> PREVIEW_WIDTHS{400, 800, 1200, 1600, 2400};

// The width a preview is made at: the next of PREVIEW_WIDTHS, 2400 above.
std::uint32_t snap_width(std::uint32_t width) noexcept;

struct PreviewKey {
    std::uint32_t job = 0;
    std::uint32_t doc = 0;  // a FileId, 0 for the merged document
    std::uint32_t rev = 0;
    std::uint32_t page = 0;  // from 0
    std::uint32_t width = 0;
    friend bool operator==(const PreviewKey&, const PreviewKey&) = default;
};
struct PreviewKeyHash {
    std::size_t operator()(const PreviewKey& k) const noexcept;
};

using Png = morla_utils::Arc<std::vector<std::uint8_t>>;

class PreviewCache {
public:
    explicit PreviewCache(std::uint64_t budget) : cache_(budget) {}
    std::optional<Png> get(const PreviewKey& key) { return cache_.get(key); }
    void store(const PreviewKey& key, Png png);
    void remove(const PreviewKey& key);
    // Every preview of a document of a job.
    void evict_doc(ids::JobId job, std::uint32_t doc);
    // Every preview of a job, or of one document at one revision.
    void evict_job(ids::JobId job, std::optional<std::pair<ids::DocId, ids::Rev>> only = std::nullopt);
    std::uint64_t total() const { return cache_.total(); }
    std::size_t size() const { return cache_.size(); }

private:
    BudgetCache<PreviewKey, Png, PreviewKeyHash> cache_;
};

struct NotCurrent {
    ids::Rev rev;
};
struct NotFound {};
struct RasterFailed {
    std::string message;
};
using PreviewResult = std::variant<Png, NotCurrent, NotFound, RasterFailed>;

PreviewResult preview_page(const Engine& engine, std::uint32_t job, std::uint32_t doc, std::uint32_t rev,
                           std::uint32_t page, std::uint32_t width);

// What the render workers drop of a replaced or pruned result.
void forget_pages(const Engine& engine, ids::JobId job, std::optional<std::pair<ids::DocId, ids::Rev>> only);

}  // namespace dorvex_engine::preview
