#pragma once
// FontData: one loaded face of a font file (its parsed face, its info, the
// file's shared bytes and the face index), what the world hands out by font
// index. Font: an instance of a FontData with variation coordinates applied,
// its shaping face and its metrics, what text items hold. Both are shared
// handles to immutable data (a Font fills its math constants once, on first
// request).
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/text/font/face.hpp"
#include "morla_library/text/font/math_table.hpp"
#include "morla_library/text/font/model.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/lazy_hash.hpp"

struct hb_font_t;
struct hb_face_t;

namespace morla_library::text::font {

struct MathConstants;
class FontData;
class Font;

namespace detail {

// What one FontData shares.
struct FontDataRepr final : morla_utils::RefCounted {
    FontDataRepr(foundations::bytes::Bytes d, FontFace f, FontInfo i) noexcept
        : data(std::move(d)), face(std::move(f)), info(std::move(i)) {}
    ~FontDataRepr();
    FontDataRepr(const FontDataRepr&) = delete;
    FontDataRepr& operator=(const FontDataRepr&) = delete;
    foundations::bytes::Bytes data;
    FontFace face;  // borrows data's bytes, which never move
    FontInfo info;
    // The shaping face every instance shares, made on first request: its
    // loaded tables and the shape plans made for it outlive the instances.
    mutable std::once_flag shaping_once;
    mutable hb_face_t* shaping = nullptr;
    // The MATH glyph info and variants, located on first request.
    mutable std::once_flag math_table_once;
    mutable std::unique_ptr<MathTable> math_table;
    // `FontData::identity_hash`, made on first request.
    morla_utils::LazyHash128 identity;
};

}  // namespace detail

class FontData {
public:
    // Parses the face at `index` and reads its info; nothing when either
    // fails.
    static std::optional<FontData> make(foundations::bytes::Bytes data, std::uint32_t index);
    // The same with the info already read from these bytes (by an earlier
    // run of make): only the face is parsed.
    static std::optional<FontData> make(foundations::bytes::Bytes data, std::uint32_t index, FontInfo info);

    const FontFace& face() const noexcept;
    const FontInfo& info() const noexcept;
    const foundations::bytes::Bytes& data() const noexcept;
    std::uint32_t index() const noexcept;
    // The shaping face of this face, shared by every instance; it keeps the
    // bytes alive.
    hb_face_t* shaping_face() const;
    // The MATH glyph info and variants (design units, the same for every
    // instance): located on the first request, then the same record.
    const MathTable& math_table() const;

    // Identity: the content hash of the bytes, then the index.
    void hash_into(morla_utils::Hasher& h) const;
    // The hash of that identity, kept by the face: every shaped run's read
    // of a face is recorded with it.
    morla_utils::Hash128 identity_hash() const;
    friend bool operator==(const FontData& a, const FontData& b) noexcept;

private:
    explicit FontData(morla_utils::Arc<detail::FontDataRepr> repr) noexcept : repr_(std::move(repr)) {}
    morla_utils::Arc<detail::FontDataRepr> repr_;
};

// One coordinate: an axis tag and a value in the axis's user units.
struct VariationCoord {
    FontTag tag{};
    float value = 0;
    friend bool operator==(const VariationCoord&, const VariationCoord&) = default;
};

// The coordinates of one instance, sorted by tag, no tag twice; up to two
// entries stay inline.
class VariationCoords {
public:
    VariationCoords() noexcept = default;
    void push_back(VariationCoord c);
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const VariationCoord* begin() const noexcept { return size_ <= kInline ? inline_.data() : heap_.data(); }
    const VariationCoord* end() const noexcept { return begin() + size_; }
    const VariationCoord& operator[](std::size_t i) const noexcept { return begin()[i]; }
    VariationCoord* data() noexcept { return size_ <= kInline ? inline_.data() : heap_.data(); }
    void truncate(std::size_t n) noexcept;

    friend bool operator==(const VariationCoords& a, const VariationCoords& b) noexcept;
    // The count, then each tag's four bytes and each value's 32 bits.
    void hash_into(morla_utils::Hasher& h) const;

private:
    static constexpr std::size_t kInline = 2;
    std::array<VariationCoord, kInline> inline_{};
    std::vector<VariationCoord> heap_;
    std::size_t size_ = 0;
};

// The user's `variations` setting, in the order given.
using FontVariations = std::vector<std::pair<FontTag, float>>;

struct LineMetrics {
    layout::Em position;  // above the baseline is positive
    layout::Em thickness;
    friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

struct ScriptMetrics {
    layout::Em width;
    layout::Em height;
    layout::Em horizontal_offset;
    layout::Em vertical_offset;  // upward is positive
    friend bool operator==(const ScriptMetrics&, const ScriptMetrics&) = default;
};

struct FontMetrics {
    double units_per_em = 1000;
    layout::Em ascender;
    layout::Em cap_height;
    layout::Em x_height;
    layout::Em descender;
    LineMetrics strikethrough;
    LineMetrics underline;
    LineMetrics overline;
    std::optional<ScriptMetrics> subscript;
    std::optional<ScriptMetrics> superscript;
    friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// The outline bounding box of a glyph in font units, y growing upward.
struct GlyphBounds {
    double x_min = 0;
    double y_min = 0;
    double x_max = 0;
    double y_max = 0;
};

namespace detail {

// Outline boxes by glyph id, in blocks of 256 made on first use. Each entry
// is published once (its state goes from empty to ready); a reader that
// finds it being filled walks the outline itself.
class GlyphBoundsCache {
public:
    GlyphBoundsCache() noexcept = default;
    ~GlyphBoundsCache();
    GlyphBoundsCache(const GlyphBoundsCache&) = delete;
    GlyphBoundsCache& operator=(const GlyphBoundsCache&) = delete;
    struct Entry {
        std::atomic<std::uint8_t> state{0};  // 0 empty, 1 filling, 2 ready
        bool has = false;
        float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    };
    struct Block {
        Entry entries[256];
    };
    Block* block(std::uint16_t glyph);

private:
    std::atomic<Block*> blocks_[256] = {};
};

}  // namespace detail

// Each glyph's horizontal advance in whole font units at an instance's
// coordinates: what a glyph run leaves out where a glyph's advance is its
// font's own. Shared by the instance and the runs set in it, and filled 256
// glyphs at a time on first use; it holds the shaping face it reads, so that
// a run kept past its font still reads it.
class AdvanceTable final : public morla_utils::RefCounted {
public:
    // For a glyph whose advance is not a whole number of units in 16 bits.
    static constexpr std::int16_t kNone = std::numeric_limits<std::int16_t>::min();

    // `font` with its scale at its units per em.
    explicit AdvanceTable(hb_font_t* font) noexcept;
    ~AdvanceTable();
    AdvanceTable(const AdvanceTable&) = delete;
    AdvanceTable& operator=(const AdvanceTable&) = delete;

    std::int16_t units(std::uint16_t glyph) const { return *from(glyph); }
    // The glyph's entry, those of the glyphs after it up to the next
    // multiple of 256 following it.
    const std::int16_t* from(std::uint16_t glyph) const {
        const std::int16_t* block = blocks_[glyph >> 8].load(std::memory_order_acquire);
        if (!block) [[unlikely]]
            block = fill(glyph >> 8);
        return block + (glyph & 255u);
    }

private:
    const std::int16_t* fill(std::size_t block) const;

    hb_font_t* font_;
    mutable std::atomic<std::int16_t*> blocks_[256] = {};
};

namespace detail {

// What one Font shares.
struct FontRepr final : morla_utils::RefCounted {
    FontRepr(FontData d, VariationCoords c);
    ~FontRepr();
    FontRepr(const FontRepr&) = delete;
    FontRepr& operator=(const FontRepr&) = delete;

    FontData data;
    VariationCoords coords;
    hb_font_t* font = nullptr;
    FontMetrics metrics;
    mutable std::once_flag math_once;
    mutable std::unique_ptr<MathConstants> math;
    // Outline boxes, filled glyph by glyph on request.
    mutable GlyphBoundsCache bounds;
    morla_utils::Arc<AdvanceTable> advances;
};

}  // namespace detail

class Font {
public:
    const FontMetrics& metrics() const noexcept;
    double units_per_em() const noexcept { return metrics().units_per_em; }
    const FontData& data() const noexcept;
    const FontInfo& info() const noexcept { return data().info(); }
    const VariationCoords& coords() const noexcept;
    // The shaping face with the coordinates set (opaque to keep HarfBuzz out
    // of this header).
    hb_font_t* shaping_face() const noexcept;
    // Computed on the first request, then the same record.
    const MathConstants& math() const;
    // The face's MATH glyph info and variants (FontData::math_table).
    const MathTable& math_table() const { return data().math_table(); }

    // The glyph's outline bounds, none for a glyph without an outline;
    // walked once per glyph and instance, then cached.
    std::optional<GlyphBounds> glyph_bounds(std::uint16_t glyph) const;
    // The horizontal advance in font units, with the coordinates applied.
    double glyph_advance(std::uint16_t glyph) const;
    // The same advances as whole units, for runs to share.
    const AdvanceTable* advance_table() const noexcept { return repr_->advances.get(); }

    // Identity: the data's, then the coordinates.
    void hash_into(morla_utils::Hasher& h) const;
    friend bool operator==(const Font& a, const Font& b) noexcept;
    bool ptr_eq(const Font& o) const noexcept { return repr_.ptr_eq(o.repr_); }

    // Only the font code makes one.
    explicit Font(morla_utils::Arc<detail::FontRepr> repr) noexcept : repr_(std::move(repr)) {}

private:
    morla_utils::Arc<detail::FontRepr> repr_;
};

// The coordinates of an instance: the standard axes from the variant and
// size, then the user's settings, sorted by tag with the later of equal tags
// kept.
VariationCoords variation_coords(const std::vector<FontAxis>& axes, FontVariant variant, layout::Abs size,
                                 const FontVariations& variations);

// The instance for a variant, size and variation setting; memoised, so that
// requests that come out to the same coordinates share one Font.
Font font_with_variations(const FontData& data, FontVariant variant, layout::Abs size,
                          const FontVariations& variations);

// The instance with exactly these coordinates (memoised by data and coords).
Font font_instance(const FontData& data, const VariationCoords& coords);

// The glyph's vertical advance in em (downward positive, variation deltas
// applied), none when the face has no vertical metrics of its own (vhea and
// vmtx).
std::optional<double> font_vertical_advance(const Font& font, std::uint16_t glyph);

// The metrics of a shaping face whose coordinates are set.
FontMetrics font_metrics_compute(const FontFace& face, hb_font_t* shaping_face);

}  // namespace morla_library::text::font
