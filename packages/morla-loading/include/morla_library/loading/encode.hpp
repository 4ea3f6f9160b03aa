#pragma once
// Writing values out as data: `json.encode`, `yaml.encode`, `toml.encode`
// and `cbor.encode`.
//
// One walk (`value_serialization`) maps every value onto the common data
// model of the format writers (null, boolean, integer, float, string, byte
// string, sequence, map) and feeds a `DataWriter`; each format has its own
// writer behind the encoder functions below. The third-party writers stay
// inside the .cpp files.
//
// The encoder bodies fail with the whole message ("failed to encode value as
// JSON (…)") and leave the placing to their call wrapper, which puts it at
// the span of the `value` argument.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::loading::encode {

using diag::StrResult;
using foundations::Bytes;
using foundations::Dict;
using foundations::Str;
using foundations::Value;
using foundations::native::NativeFuncRecord;

// Arrays, dictionaries and contents nest at most this deep; deeper values
// fail with "maximum nesting depth exceeded" instead of exhausting the stack.
inline constexpr std::size_t kMaxEncodeDepth = 256;

// The receiving side of the walk. Every call returns false on failure,
// after recording the writer's message with `fail`; the walk then stops.
// A sequence or map is announced with its exact number of items; a map
// item is a `write_key` followed by one value.
class DataWriter {
public:
    virtual ~DataWriter() = default;

    // Text formats get byte strings as the text "bytes(<length>)".
    virtual bool is_text_format() const noexcept = 0;

    virtual bool write_null() = 0;
    virtual bool write_bool(bool b) = 0;
    virtual bool write_int(std::int64_t i) = 0;
    virtual bool write_float(double f) = 0;
    virtual bool write_str(std::string_view s) = 0;
    virtual bool write_bytes(std::span<const std::uint8_t> b) = 0;
    virtual bool begin_seq(std::size_t len) = 0;
    virtual bool end_seq() = 0;
    virtual bool begin_map(std::size_t len) = 0;
    virtual bool write_key(std::string_view key) = 0;
    virtual bool end_map() = 0;

    // The first failure's message (empty while all went well).
    const morla_utils::CompactStr& error() const noexcept { return error_; }
    // Records the message (only the first one counts) and returns false.
    bool fail(std::string_view message);

    // Values written so far may not exceed this: a value that shares one
    // array many times over would otherwise expand without bound.
    static constexpr std::uint64_t kMaxItems = std::uint64_t(1) << 22;
    // Counts one value; false (with the error) past the limit.
    bool count_item() {
        if (++items_ > kMaxItems) return fail("the value is too large to encode");
        return true;
    }

private:
    morla_utils::CompactStr error_;
    std::uint64_t items_ = 0;
};

// Walks `value` depth first into `writer`: none as null, symbols as their
// text, bytes as a byte string (text formats: "bytes(<length>)"), arrays
// as sequences, dictionaries as maps in insertion order, content as a map
// of `func` (the element name) and the set fields, anything else as the
// string of its representation. False on the first failure (the message is
// the writer's `error()`).
bool value_serialization(const Value& value, DataWriter& writer);

// JSON text: compact, or pretty with a two-space indent. Non-finite floats
// become null.
StrResult<Str> encode_json(const Value& value, bool pretty);
// One YAML document (block style; strings that would read back as another
// type are quoted). NaN and the infinities are ".nan", ".inf" and "-.inf".
StrResult<Str> encode_yaml(const Value& value);
// A TOML document with `value` as its root table, in the writer's pretty
// or plain layout. A none in a table is left out; a none in an array fails
// with "unsupported None value".
StrResult<Str> encode_toml(const Dict& value, bool pretty);
// CBOR bytes: definite lengths, the smallest integer and lossless float
// widths.
StrResult<Bytes> encode_cbor(const Value& value);

// The records `cbor::encode`, `json::encode`, `toml::encode` and
// `yaml::encode`, each bound as `encode` in the scope of its loader.
extern const NativeFuncRecord kCborEncode, kJsonEncode, kTomlEncode, kYamlEncode;

}  // namespace morla_library::loading::encode
