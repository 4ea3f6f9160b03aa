/*
 * Builds a warning at the given span, adds each hint in the caller's order under a
 * default-constructed wide span, and moves the result into the engine's sink.
 */
#include "math/warn.hpp"

namespace morla_layout::math {

void warn_once(morla_library::engine::Engine& engine, morla_syntax::Span span, std::string_view message,
               std::initializer_list<std::string_view> hints) {
    namespace diag = morla_library::diag;
    diag::Diagnostic d = diag::Diagnostic::warning(span, morla_utils::CompactStr(message));
    for (std::string_view h : hints)
        d.hints.push_back(diag::Hint{diag::WideSpan(), morla_utils::CompactStr(h)});
    engine.sink.warn(std::move(d));
}

}  // namespace morla_layout::math
