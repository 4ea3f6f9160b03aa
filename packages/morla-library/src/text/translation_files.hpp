#pragma once
// The built-in translation files (generated from text/translations/*.txt).
#include <span>
#include <string_view>

namespace morla_library::text::detail {

struct TranslationFile {
    std::string_view tag;
    std::string_view text;
};

std::span<const TranslationFile> translation_files() noexcept;

}  // namespace morla_library::text::detail
