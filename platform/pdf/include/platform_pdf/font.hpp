#pragma once
// Fonts of the writer: made once from font data, a face index and variation
// coordinates, then shared and immutable (they may sit in process-wide
// caches and be used by several documents on several threads at once).
// What a document uses of a font (glyphs, texts, object numbers, subsets)
// belongs to that document.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/blob.hpp"
#include "platform_pdf/geometry.hpp"

namespace platform_pdf {

// One variation axis pinned at a value (the tag as four ASCII bytes,
// big-endian, as OpenType writes it).
struct Variation {
    uint32_t tag = 0;
    float value = 0;
    friend bool operator==(const Variation&, const Variation&) = default;
};

constexpr uint32_t font_tag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// How glyphs of the font reach the file.
enum class FontEmbedding : uint8_t {
    TrueType,      // subset TrueType outlines in a CIDFontType2
    Cff,           // subset CFF outlines in a CIDFontType0
    OutlineType3,  // outlines that cannot be embedded (CFF2) drawn in Type 3 glyphs
    BitmapType3,   // colour bitmaps (CBDT) drawn as images in Type 3 glyphs
};

class Font : public morla_utils::RefCounted {
public:
    struct Impl;

    // Fails with a reason when the data is no usable font.
    static morla_utils::Result<morla_utils::Arc<Font>, std::string> create(
        morla_utils::Arc<Blob> data, uint32_t index, std::span<const Variation> coordinates);
    ~Font();

    FontEmbedding embedding() const;
    uint32_t units_per_em() const;
    uint32_t glyph_count() const;
    // The advance of a glyph in font units at the font's coordinates.
    float advance(uint16_t glyph) const;
    std::string_view postscript_name() const;
    std::string_view family_name() const;
    // Hash of the data, the index and the coordinates.
    morla_utils::Hash128 identity() const;
    // The outline of a glyph in font units (y up), or none when it has none.
    std::optional<Path> outline(uint16_t glyph) const;

    const Impl& impl() const { return *impl_; }

private:
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// One shaped glyph of a run. Advances and offsets are in em (multiples of
// the font size); the text range is in bytes of the run's text.
struct Glyph {
    uint16_t id = 0;
    float x_advance = 0;
    float x_offset = 0;
    float y_advance = 0;
    float y_offset = 0;
    uint32_t text_start = 0;
    uint32_t text_end = 0;
};

// Font data that is part of the program (its built-in fonts) and what was
// read of it when the program was built: the content hash of its bytes
// (Blob::content_hash) and, for each of its first 64 faces (bit i for face
// i), whether the variation tables of that face are sound. A conversion
// would otherwise hash and check megabytes of them before its first page.
struct ProgramFontData {
    std::span<const uint8_t> bytes;
    morla_utils::Hash128 content_hash;
    uint64_t sound_faces = 0;
};

// What a reading of the bytes finds: the same hash and checks as a blob of
// them gets when nothing is remembered (for the build-time reader).
ProgramFontData read_program_font_data(std::span<const uint8_t> bytes, uint32_t face_count);

// Remembers the data for the process. A blob over exactly these bytes (the
// same memory, not a copy) then takes the remembered hash and answers; the
// caller vouches that the bytes never change and that what is given is what
// read_program_font_data finds.
void remember_program_font_data(std::span<const ProgramFontData> fonts);

}  // namespace platform_pdf
