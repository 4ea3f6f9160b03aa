// Faces of font files and collections: the table directory.
#include "morla_library/text/font/face.hpp"

#include "sfnt.hpp"

namespace morla_library::text::font {

namespace {

constexpr std::uint32_t kCollection = 0x74746366;  // "ttcf"

bool known_version(std::uint32_t v) noexcept {
    return v == 0x00010000 || v == 0x4F54544F /* OTTO */ || v == 0x74727565 /* true */;
}

}  // namespace

// Anything that is not a collection counts as one face, even data that parse() will refuse. The
// size test makes the read at 8 valid. The count is the header's own claim and is not checked
// against the file size.
std::uint32_t font_face_count(std::span<const std::uint8_t> data) noexcept {
    if (data.size() < 12 || sfnt::u32(data, 0) != kCollection) return 1;
    return *sfnt::u32(data, 8);
}

morla_utils::Result<FontFace, std::string> FontFace::parse(std::span<const std::uint8_t> data,
                                                           std::uint32_t index) {
    using morla_utils::err;
    std::size_t start = 0;
    if (sfnt::u32(data, 0) == kCollection) {
        const std::optional<std::uint32_t> count = sfnt::u32(data, 8);
        if (!count) return err(std::string("truncated collection header"));
        if (index >= *count) return err(std::string("face index out of range"));
        // Face offsets follow the 12-byte header, 4 bytes each: index 2 is read at 20.
        const std::optional<std::uint32_t> offset = sfnt::u32(data, 12 + std::size_t(index) * 4);
        if (!offset) return err(std::string("truncated collection header"));
        start = *offset;
    } else if (index != 0) {
        return err(std::string("face index out of range"));
    }
    const std::optional<std::uint32_t> version = sfnt::u32(data, start);
    if (!version) return err(std::string("not a font file"));
    if (!known_version(*version)) return err(std::string("unknown font format"));
    const std::optional<std::uint16_t> num_tables = sfnt::u16(data, start + 4);
    if (!num_tables) return err(std::string("truncated table directory"));

    FontFace face;
    // The face keeps a span and copies nothing, so the caller's bytes must outlive it.
    face.data_ = data;
    face.index_ = index;
    face.tables_.reserve(*num_tables);
    for (std::size_t i = 0; i < *num_tables; ++i) {
        // Only the directory is found through `start`. The table offsets in its 16-byte records
        // count from the beginning of the file, in collections too.
        const std::size_t rec = start + 12 + i * 16;
        const auto tag = sfnt::u32(data, rec);
        const auto offset = sfnt::u32(data, rec + 8);
        const auto length = sfnt::u32(data, rec + 12);
        if (!tag || !offset || !length) return err(std::string("truncated table directory"));
        // A table outside the file is left out, as if the face had none.
        if (!sfnt::fits(data, *offset, *length)) continue;
        face.tables_.push_back(Record{*tag, *offset, *length});
    }
    // A head table that was left out above gives an empty span here, so it fails the same way as a
    // missing one.
    const sfnt::Bytes head = face.table(font_tag("head"));
    const std::optional<std::uint16_t> upem = sfnt::u16(head, 18);
    if (head.size() < 54 || !upem) return err(std::string("missing or truncated head table"));
    if (*upem < 16 || *upem > 16384) return err(std::string("invalid units per em"));
    face.units_per_em_ = *upem;
    return face;
}

// With duplicate tags the first record wins. The subspan is in bounds because parse() kept just
// records that fit the file.
std::span<const std::uint8_t> FontFace::table(FontTag tag) const noexcept {
    const std::uint32_t want = font_tag_number(tag);
    for (const Record& r : tables_) {
        if (r.tag == want) return data_.subspan(r.offset, r.length);
    }
    return {};
}

// Tests for a record, not for content: a zero-length table counts as present although table()
// returns an empty span for it.
bool FontFace::has_table(FontTag tag) const noexcept {
    const std::uint32_t want = font_tag_number(tag);
    for (const Record& r : tables_) {
        if (r.tag == want) return true;
    }
    return false;
}

}  // namespace morla_library::text::font
