#pragma once
// The compiled-in documents (generated from src/i18n/*.json).
#include <string_view>

namespace dorvex_core::i18n::detail {

std::string_view english_document() noexcept;
std::string_view spanish_document() noexcept;
std::string_view plural_rules_document() noexcept;

}  // namespace dorvex_core::i18n::detail
