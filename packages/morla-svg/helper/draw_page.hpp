#pragma once
// A PDF page drawn as SVG: poppler draws it onto cairo's SVG surface. Runs
// in the drawing program only (and in tests), so that no other process maps
// poppler.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace morla_svg::pdf_svg {

using Sink = void (*)(void* closure, const char* data, std::size_t size);

// Page `page` (from 0) of the document in `pdf` as an SVG document sent to
// `out`, at most `max_bytes` of it. False with the reason in `error`.
bool draw_page(std::span<const std::uint8_t> pdf, int page, std::size_t max_bytes, Sink out, void* closure,
               std::string& error);

}  // namespace morla_svg::pdf_svg
