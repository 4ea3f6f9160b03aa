#pragma once
// Errors of the HTML target's casts and checks: a message with hints,
// placed by the caller at the failing argument.
#include <string_view>
#include <utility>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_syntax/span.hpp"

namespace morla_html {

// The result with the hint appended when it failed.
template <class T>
morla_library::diag::HintedResult<T> with_hint(morla_library::diag::HintedResult<T> result,
                                               std::string_view hint) {
    if (result.is_err()) result.error().push_hint(morla_utils::CompactStr(hint));
    return result;
}

// One error at the span: the first text as message, the rest as hints.
inline morla_library::diag::DiagnosticList hinted_error_at(morla_syntax::Span span,
                                                           morla_library::diag::HintedString error) {
    return morla_library::diag::error_at_span_list_lib(span, std::move(error));
}

}  // namespace morla_html
