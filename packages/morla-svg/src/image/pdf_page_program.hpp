#pragma once
// PDF pages are drawn as SVG by a program of our own, started for each page
// and killed at its deadline or when it writes past its cap: poppler cannot
// be stopped midway through a page, and a file that crashes it must not take
// this process along.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "morla_utils/result.hpp"

namespace morla_svg::image {

// The drawing program's path, found only in our own folders (the running
// program's, then the build's), never in one named by the environment; or
// why there is none.
const morla_utils::Result<std::string, std::string>& pdf_page_program();

// Page `page` (from 0) of `pdf` as SVG text, drawn by the program at
// `program` within `max_bytes` and `max_seconds` (from its start).
morla_utils::Result<std::string, std::string> draw_in_program(const std::string& program,
                                                              std::span<const std::uint8_t> pdf, int page,
                                                              std::size_t max_bytes, double max_seconds);

}  // namespace morla_svg::image
