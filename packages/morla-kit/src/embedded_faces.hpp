#pragma once
// The info of every built-in face, read from the font files at build time
// (by morla-kit-compile-font-infos, with the same code a run would use), so
// that a run files the faces in its book without parsing them.
#include <cstdint>
#include <span>
#include <string_view>

#include "morla_library/text/font/model.hpp"
#include "morla_utils/hash.hpp"

namespace morla_kit::fonts::detail {

struct EmbeddedFace {
    std::uint32_t file;   // position in embedded_fonts()
    std::uint32_t index;  // face index in that file
    std::string_view family;
    std::uint8_t style;
    std::uint16_t weight;
    std::uint16_t stretch;  // per mille
    std::uint32_t flags;
    // Four words an axis: tag, then the bits of min, max and default.
    const std::uint32_t* axes;
    std::uint32_t axis_count;
    const std::uint32_t* runs;  // the coverage's runs
    std::uint32_t run_count;
};

// Every face that gives an info, in file then face order.
std::span<const EmbeddedFace> embedded_faces() noexcept;

// What a run would compute of each file of embedded_fonts(), in its order:
// its bytes' content hash, the PDF writer's hash of them, and the faces
// (bit i for face i) whose variation tables the writer finds sound.
struct EmbeddedFileFacts {
    morla_utils::Hash128 content_hash;
    morla_utils::Hash128 pdf_hash;
    std::uint64_t sound_faces;
};
std::span<const EmbeddedFileFacts> embedded_file_facts() noexcept;

// The info of a face, as FontData::make reads it from the bytes.
morla_library::text::font::FontInfo embedded_face_info(const EmbeddedFace& face);

}  // namespace morla_kit::fonts::detail
