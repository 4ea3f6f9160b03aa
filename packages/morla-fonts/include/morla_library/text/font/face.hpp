#pragma once
// FontFace: one face of a font file with its tables located. It borrows the
// file's bytes; whoever holds the face keeps the bytes alive (`FontData`).
// Every table is read with bounded readers: a table that does not lie inside
// the file counts as absent.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "morla_library/text/font/model.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::text::font {

class FontFace {
public:
    // The face at `index` (0 for a file of one face; the position in a
    // collection). Fails with a short description of what is wrong.
    static morla_utils::Result<FontFace, std::string> parse(std::span<const std::uint8_t> data,
                                                            std::uint32_t index);

    // The table's bytes, empty when the face has no such table.
    std::span<const std::uint8_t> table(FontTag tag) const noexcept;
    bool has_table(FontTag tag) const noexcept;
    // From `head`: always within 16..16384.
    std::uint16_t units_per_em() const noexcept { return units_per_em_; }
    std::span<const std::uint8_t> data() const noexcept { return data_; }
    std::uint32_t index() const noexcept { return index_; }

private:
    struct Record {
        std::uint32_t tag;
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::span<const std::uint8_t> data_;
    std::vector<Record> tables_;
    std::uint32_t index_ = 0;
    std::uint16_t units_per_em_ = 1000;
};

// The number of faces in a font file: the count of a collection header, else 1.
std::uint32_t font_face_count(std::span<const std::uint8_t> data) noexcept;

}  // namespace morla_library::text::font
