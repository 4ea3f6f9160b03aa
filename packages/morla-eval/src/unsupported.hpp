#pragma once
// The error of language features whose library side is not there yet.
#include <string_view>

#include "morla_library/diag.hpp"
#include "morla_syntax/span.hpp"

namespace morla_eval::detail {

// "{what} is not yet supported" at `span`.
morla_library::diag::DiagnosticList not_yet_supported(morla_syntax::Span span, std::string_view what);

}  // namespace morla_eval::detail
