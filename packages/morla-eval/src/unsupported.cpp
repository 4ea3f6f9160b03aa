// The error of language features whose library side is not there yet.
#include "unsupported.hpp"

namespace morla_eval::detail {

morla_library::diag::DiagnosticList not_yet_supported(morla_syntax::Span span, std::string_view what) {
    return morla_library::diag::error_at_span_list(
        span, morla_library::diag::concat({what, " is not yet supported"}));
}

}  // namespace morla_eval::detail
