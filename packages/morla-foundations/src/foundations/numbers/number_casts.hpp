#pragma once
// Cast traits shared by the natives of int, float and calc (private).
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/cast.hpp"

namespace morla_library::foundations::numbers_detail {

using diag::HintedResult;

using args::F64Cast;
using args::FnCast;
using args::I64Cast;
using args::NumCast;
using args::U32Cast;
using args::UintCast;

// A body's plain failure, placed at the call's argument list.
inline diag::DiagnosticList at_call(const args::Args& args, std::string_view message) {
    return diag::error_at_span_list(args.span, morla_utils::CompactStr(message));
}

}  // namespace morla_library::foundations::numbers_detail
