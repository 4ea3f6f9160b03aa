#pragma once
// The glyph info and variants of a font's MATH table, in design units
// (device corrections ignored). Located once per face, on first request, and
// shared by every instance of it; the lookups read the table's bytes in
// place. Every offset is checked: a truncated or hostile table reads as far
// as it goes, and a record that does not read counts as absent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "morla_library/text/font/model.hpp"

namespace morla_library::text::font {

class FontFace;

// The corners of a glyph as math layout counts them (the table stores them
// top right, top left, bottom right, bottom left).
enum class MathKernCorner : std::uint8_t { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

struct MathGlyphVariant {
    std::uint16_t glyph = 0;
    std::uint16_t advance = 0;  // along the construction's axis
    static constexpr std::size_t kSize = 4;
    static MathGlyphVariant decode(const std::uint8_t* p) noexcept;
};

struct MathGlyphPart {
    std::uint16_t glyph = 0;
    std::uint16_t start_connector = 0;
    std::uint16_t end_connector = 0;
    std::uint16_t full_advance = 0;
    std::uint16_t flags = 0;
    bool extender() const noexcept { return (flags & 1) != 0; }
    static constexpr std::size_t kSize = 10;
    static MathGlyphPart decode(const std::uint8_t* p) noexcept;
};

// A run of fixed-size big-endian records read in place; only whole records
// that lie inside the table are counted.
template <class T>
class MathRecords {
public:
    MathRecords() noexcept = default;
    explicit MathRecords(std::span<const std::uint8_t> bytes) noexcept
        : bytes_(bytes.first(bytes.size() / T::kSize * T::kSize)) {}
    std::size_t size() const noexcept { return bytes_.size() / T::kSize; }
    bool empty() const noexcept { return bytes_.empty(); }
    T operator[](std::size_t i) const noexcept { return T::decode(bytes_.data() + i * T::kSize); }
    T back() const noexcept { return (*this)[size() - 1]; }

    class iterator {
    public:
        iterator(const std::uint8_t* p) noexcept : p_(p) {}
        T operator*() const noexcept { return T::decode(p_); }
        iterator& operator++() noexcept {
            p_ += T::kSize;
            return *this;
        }
        bool operator==(const iterator&) const noexcept = default;

    private:
        const std::uint8_t* p_;
    };
    iterator begin() const noexcept { return iterator(bytes_.data()); }
    iterator end() const noexcept { return iterator(bytes_.data() + bytes_.size()); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The parts bottom to top (vertical) or left to right (horizontal); never
// empty (an assembly without parts reads as none).
struct MathGlyphAssembly {
    std::int16_t italic_correction = 0;
    MathRecords<MathGlyphPart> parts;
};

// A glyph's construction on one axis: its variants in the font's order
// (smallest first), then the optional assembly. Views into the font's bytes,
// valid while the font lives.
struct MathGlyphConstruction {
    MathRecords<MathGlyphVariant> variants;
    std::optional<MathGlyphAssembly> assembly;
};

// One corner's kern: `heights` correction heights and one value more; read
// only when the whole record lies inside the table.
class MathKern {
public:
    std::size_t heights() const noexcept { return count_; }
    std::int16_t height(std::size_t i) const noexcept;
    std::int16_t value(std::size_t i) const noexcept;  // i <= heights()
    // The value at the first index whose height (em) is at least `height`
    // (em); the last value when none is. Design units out.
    std::int16_t at_height(double height, double units_per_em) const noexcept;

private:
    friend class MathTable;
    const std::uint8_t* data_ = nullptr;  // the heights' records
    std::uint16_t count_ = 0;
};

class MathTable {
public:
    // Locates the subtables of the face's MATH table; an empty record when
    // the face has none. The face's bytes must outlive the record.
    static MathTable read(const FontFace& face);

    bool has_glyph_info() const noexcept { return !glyph_info_.empty(); }
    bool has_variants() const noexcept { return !variants_.empty(); }

    // Glyph info: none when the glyph has no entry that reads.
    std::optional<std::int16_t> italic_correction(std::uint16_t glyph) const noexcept;
    std::optional<std::int16_t> top_accent_attachment(std::uint16_t glyph) const noexcept;
    bool is_extended_shape(std::uint16_t glyph) const noexcept;
    // None without an entry for the glyph or without a table for the corner.
    std::optional<MathKern> kern(std::uint16_t glyph, MathKernCorner corner) const noexcept;

    // Variants: 0 without a variants subtable.
    std::uint16_t min_connector_overlap() const noexcept { return min_connector_overlap_; }
    // None without a construction for the glyph on that axis whose header
    // reads. Its views may be copied out; a reference into the returned
    // value dies with it.
    std::optional<MathGlyphConstruction> construction(std::uint16_t glyph, bool vertical) const noexcept;

private:
    using Bytes = std::span<const std::uint8_t>;
    // A coverage and the array of records it indexes (count from the
    // table, the records themselves checked on read).
    struct Indexed {
        Bytes coverage;
        Bytes base;   // the subtable the records' offsets count from
        Bytes array;  // from the first record on
        std::uint16_t count = 0;
    };
    std::optional<std::size_t> index(const Indexed& t, std::uint16_t glyph) const noexcept;

    Bytes glyph_info_;
    Bytes variants_;
    Indexed italics_;
    Indexed accents_;
    Bytes extended_;
    Indexed kerns_;
    Indexed vertical_;
    Indexed horizontal_;
    std::uint16_t min_connector_overlap_ = 0;
};

// The coverage index of a glyph in an OpenType coverage table; none when
// the glyph is not covered or the table does not read.
std::optional<std::uint16_t> coverage_index(std::span<const std::uint8_t> coverage,
                                            std::uint16_t glyph) noexcept;

// Whether the face's GSUB lists a feature with this tag (under any script).
bool font_gsub_has_feature(const FontFace& face, FontTag tag) noexcept;

}  // namespace morla_library::text::font
