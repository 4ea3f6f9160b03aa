#pragma once
// The `float` type's own functions: the constructor, the constants `inf` and
// `nan`, and the classification and byte methods.
//
// `float` is a C++ keyword, so the namespace is `float_`.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/numbers/int.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations::float_ {

using args::Args;
using diag::SourceResult;
using diag::StrResult;
using int_::Endianness;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;

// The quiet NaN of the language (bits 0x7FF8000000000000).
double quiet_nan() noexcept;

// The float of a text in decimal notation ("1.5", "-2e3", "inf", "NaN"); U+2212
// counts as "-". No blanks around it.
std::optional<double> parse_float(std::string_view text);

// 4 bytes are a single-precision float, 8 a double; other lengths fail.
StrResult<double> float_from_bytes(std::span<const std::uint8_t> bytes, Endianness endian);
// Size 4 (rounded to single precision) or 8; other sizes fail.
StrResult<std::vector<std::uint8_t>> float_to_bytes(double value, Endianness endian, std::uint32_t size);

SourceResult<Value> construct(Engine& engine, const Context& context, Args& args);
SourceResult<Value> is_nan(Engine& engine, const Context& context, Args& args);
SourceResult<Value> is_infinite(Engine& engine, const Context& context, Args& args);
SourceResult<Value> signum(Engine& engine, const Context& context, Args& args);
SourceResult<Value> from_bytes(Engine& engine, const Context& context, Args& args);
SourceResult<Value> to_bytes(Engine& engine, const Context& context, Args& args);

extern const NativeFuncRecord kConstruct, kIsNan, kIsInfinite, kSignum, kFromBytes, kToBytes;

// For the type record: the constructor's record and the type's scope
// (`inf`, `nan`, then the methods).
const NativeFuncRecord* constructor_record();
scope::Scope float_scope();

}  // namespace morla_library::foundations::float_
