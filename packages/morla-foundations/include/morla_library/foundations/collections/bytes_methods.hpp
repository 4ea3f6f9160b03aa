#pragma once
// The constructor and methods of the `bytes` type, and the text of bytes as
// a string.
//
// Indices are signed 64-bit integers; a negative one counts from the end.
// Bodies fail with plain messages that show the index as the caller passed
// it; the call wrappers place them at the call's argument list.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::bytes {

using diag::HintedResult;
using native::NativeFuncRecord;

// Where the valid UTF-8 of some bytes ends.
struct Utf8Error {
    std::size_t valid_up_to = 0;
};

// The bytes as a string: the string itself for bytes made from one (shared,
// unchecked), otherwise a checked copy.
morla_utils::Result<Str, Utf8Error> bytes_to_str(const Bytes& bytes);

// The constructor's conversion: a string or symbol in the string form, bytes
// as they are, an array of integers from 0 to 255 ("number must be between 0
// and 255").
HintedResult<Bytes> bytes_from_value(Value value);
// The byte at `index` as an integer; out of range: `fallback`, else "byte
// index out of bounds (index: …, len: …) and no default value was
// specified".
HintedResult<Value> bytes_at(const Bytes& self, std::int64_t index, std::optional<Value> fallback);
// A copy of the bytes from `start` to `end`, or `count` bytes from `start`
// (giving both is an error); an end before the start gives empty bytes.
HintedResult<Bytes> bytes_slice(const Bytes& self, std::int64_t start, std::optional<std::int64_t> end,
                                std::optional<std::int64_t> count);

// The records (`Bytes::len`, ...) and the constructor (`Bytes::construct`).
extern const NativeFuncRecord kBytesLen, kBytesAt, kBytesSlice, kBytesConstruct;

// The constructor, for the type record.
const NativeFuncRecord* constructor_record();
// The methods of the `bytes` type, for its type record.
scope::Scope bytes_scope();

}  // namespace morla_library::foundations::bytes
