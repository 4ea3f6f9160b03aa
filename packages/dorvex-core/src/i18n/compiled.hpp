#pragma once
// The catalogues as the build read them from src/i18n/*.json (written by
// dorvex-core-compile-catalogues), so that a run files them without reading
// JSON.
#include <span>

#include "i18n/catalogue.hpp"

namespace dorvex_core::i18n::detail {

std::span<const CompiledEntry> compiled_catalogue(Lang lang) noexcept;

}  // namespace dorvex_core::i18n::detail
