#pragma once
// The `int` type's own functions: the constructor, the constants `max` and
// `min`, and the bit and byte methods. Arithmetic lives with the operators,
// the mathematical functions in `calc`.
//
// `int` is a C++ keyword, so the namespace is `int_`.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::int_ {

using args::Args;
using diag::HintedResult;
using diag::IntParseFailure;
using diag::SourceResult;
using diag::StrResult;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;

// Byte order of the `from-bytes` / `to-bytes` methods of int and float.
enum class Endianness : std::uint8_t { Big, Little };

// The accepted values of `endian`, with their documentation.
cast::AcceptedTypes endian_accepted();
// "big" or "little"; anything else fails with the list of both names.
HintedResult<Endianness> endianness_from_value(Value v);

// Any integer but 0 (the step of `range`): "number must not be zero" for 0,
// the cast error naming `int` for anything else.
HintedResult<std::int64_t> nonzero_step_from_value(Value v);

// Parses `text` as an integer in `base` (2 to 36): an optional leading "-"
// or U+2212, then an optional "+" and at least one digit.
morla_utils::Result<std::int64_t, IntParseFailure> parse_int(std::string_view text,
                                                             std::uint32_t base) noexcept;

// The integer of up to 8 bytes; more fail. With `is_signed` false, 8 bytes
// whose top bit is set do not fit and fail too.
StrResult<std::int64_t> int_from_bytes(std::span<const std::uint8_t> bytes, Endianness endian,
                                       bool is_signed);
// Exactly `size` bytes of the two's-complement value, sign-extended when
// `size` is above 8, truncated when below.
std::vector<std::uint8_t> int_to_bytes(std::int64_t value, Endianness endian, std::size_t size);

// Largest `size` that `to-bytes` accepts: beyond it the bytes would only be
// padding, and a document must not be able to exhaust memory with it.
inline constexpr std::uint64_t kMaxToBytesSize = std::uint64_t(1) << 30;

// ---- natives ----------------------------------------------------------------

SourceResult<Value> construct(Engine& engine, const Context& context, Args& args);
SourceResult<Value> signum(Engine& engine, const Context& context, Args& args);
SourceResult<Value> bit_not(Engine& engine, const Context& context, Args& args);
SourceResult<Value> bit_and(Engine& engine, const Context& context, Args& args);
SourceResult<Value> bit_or(Engine& engine, const Context& context, Args& args);
SourceResult<Value> bit_xor(Engine& engine, const Context& context, Args& args);
SourceResult<Value> bit_lshift(Engine& engine, const Context& context, Args& args);
SourceResult<Value> bit_rshift(Engine& engine, const Context& context, Args& args);
SourceResult<Value> from_bytes(Engine& engine, const Context& context, Args& args);
SourceResult<Value> to_bytes(Engine& engine, const Context& context, Args& args);

extern const NativeFuncRecord kConstruct, kSignum, kBitNot, kBitAnd, kBitOr, kBitXor, kBitLshift, kBitRshift,
    kFromBytes, kToBytes;

// For the type record: the constructor's record and the type's scope
// (`max`, `min`, then the methods).
const NativeFuncRecord* constructor_record();
scope::Scope int_scope();

}  // namespace morla_library::foundations::int_
