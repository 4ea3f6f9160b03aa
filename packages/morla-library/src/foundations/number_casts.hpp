#pragma once
// Cast traits shared by the natives of int, float and calc (private).
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/cast.hpp"

namespace morla_library::foundations::numbers_detail {

using diag::HintedResult;

template <class T, HintedResult<T> (*F)(Value)>
struct FnCast {
    using Output = T;
    static HintedResult<T> cast(Value&& v) { return F(std::move(v)); }
};

using I64Cast = FnCast<std::int64_t, &cast::i64_from_value>;
using U32Cast = FnCast<std::uint32_t, &cast::u32_from_value>;
using UintCast = FnCast<std::uint64_t, &cast::uint_from_value>;
using F64Cast = FnCast<double, &cast::f64_from_value>;
using NumCast = FnCast<cast::Num, &cast::number_from_value>;

// A body's plain failure, placed at the call's argument list.
inline diag::DiagnosticList at_call(const args::Args& args, std::string_view message) {
    return diag::error_at_span_list(args.span, morla_utils::CompactStr(message));
}

}  // namespace morla_library::foundations::numbers_detail
