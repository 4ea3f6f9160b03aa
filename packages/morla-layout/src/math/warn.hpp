#pragma once
// Warnings of math layout: once per span and message in a compilation.
#include <initializer_list>
#include <string_view>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_syntax/span.hpp"

namespace morla_layout::math {

// The address the font-bug warnings point users to.
inline constexpr std::string_view kIssues = "please file an issue at https://github.com/dorvex/dorvex/issues";

void warn_once(morla_library::engine::Engine& engine, morla_syntax::Span span, std::string_view message,
               std::initializer_list<std::string_view> hints = {});

}  // namespace morla_layout::math
