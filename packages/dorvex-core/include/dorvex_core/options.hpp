#pragma once
// The conversion options that table reading consults.
#include <cstdint>

namespace dorvex_core::options {

enum class TableHeader : std::uint8_t { Auto, Yes, No };

enum class CsvDelimiter : std::uint8_t { Auto, Comma, Semicolon, Tab, Pipe };

}  // namespace dorvex_core::options
