#pragma once
// The data loaders `csv`, `json`, `toml`, `yaml`, `cbor` and `xml`: the cast
// of their source argument, the decoders that turn loaded bytes into values,
// and their native records.
//
// Each format has two layers. `decode_<format>` is pure: bytes in, a value or
// a `DataError` (message and position in the data) out. `load_<format>`
// decodes loaded data and places a failure with `load_error_at_position`,
// inside the data file when it is project text, at the source argument
// otherwise. The third-party readers stay inside the .cpp files.
//
// Every decoder bounds what outside data can make it do: nesting deeper than
// kMaxDataDepth and more than kMaxDataItems values (YAML aliases counted as
// what they expand to) are errors, never a stack overflow or an exhausted
// memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::foundations::cast {
class AcceptedTypes;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::loading {

using foundations::Value;

// Arrays and dictionaries (XML: elements) nest at most this deep.
inline constexpr std::size_t kMaxDataDepth = 256;
// At most this many values come out of one load.
inline constexpr std::uint64_t kMaxDataItems = std::uint64_t(1) << 24;

// ---- data sources ---------------------------------------------------------

// A path value, a string or symbol (a path, never data) or bytes; the cast
// error naming path, str and bytes for anything else.
diag::HintedResult<DataInput> data_source_from_value(Value value);
foundations::cast::AcceptedTypes data_source_accepted();

// One data source or an array of them, with the span of the argument.
struct DataSources {
    std::vector<DataInput> sources;
    Span span;
};
// An array casts item by item (the first failure is the error); anything
// but a source or an array is the cast error naming path, str, bytes and
// array.
diag::HintedResult<DataSources> data_sources_from_value(Value value, Span span);

// Same kind and equal: paths as rooted paths (same root, same text),
// strings and bytes by content.
bool data_source_eq(const DataInput& a, const DataInput& b);

// ---- UTF-8 failures -------------------------------------------------------

// Where the valid UTF-8 of some data ends, and how long the invalid sequence
// there is (none when the data ends inside a sequence).
struct Utf8Failure {
    std::uint64_t offset = 0;
    std::optional<std::uint32_t> length;
};
// The failure at `valid_up_to`, the end of the valid prefix of `data`.
Utf8Failure utf8_failure_at(std::span<const std::uint8_t> data, std::uint64_t valid_up_to);
// The first failure of `data`, or none when it is valid UTF-8.
std::optional<Utf8Failure> utf8_check(std::span<const std::uint8_t> data);
// "failed to convert to string (file is not valid UTF-8)" over the invalid
// sequence, placed like every decode failure.
diag::Diagnostic utf8_error_to_load_error(Utf8Failure failure, const LoadedData& loaded);

// ---- decoders -------------------------------------------------------------

using DecodeResult = morla_utils::Result<Value, DataError>;

enum class CsvRowType : std::uint8_t { Array, Dict };

// JSON: one value, then only white space. A leading byte order mark fails.
DecodeResult decode_json(std::span<const std::uint8_t> data);
// CBOR: one item; tags, undefined and simple values fail. No positions.
DecodeResult decode_cbor(std::span<const std::uint8_t> data);
// YAML: at most one document (none for an empty stream).
DecodeResult decode_yaml(std::span<const std::uint8_t> data);
// TOML: the top-level table. `text` must be valid UTF-8.
DecodeResult decode_toml(std::string_view text);
// XML: the root's child nodes. `text` must be valid UTF-8.
DecodeResult decode_xml(std::string_view text);
// CSV: rows of strings, or one dictionary per row after a header row.
// `delimiter` is an ASCII character.
DecodeResult decode_csv(std::span<const std::uint8_t> data, char delimiter, CsvRowType row_type);

// ---- loaders --------------------------------------------------------------

diag::SourceResult<Value> load_json(const LoadedData& loaded);
diag::SourceResult<Value> load_cbor(const LoadedData& loaded);
diag::SourceResult<Value> load_yaml(const LoadedData& loaded);
diag::SourceResult<Value> load_toml(const LoadedData& loaded);
diag::SourceResult<Value> load_xml(const LoadedData& loaded);
diag::SourceResult<Value> load_csv(const LoadedData& loaded, char delimiter, CsvRowType row_type);

// ---- the natives ----------------------------------------------------------

// `csv`, `json`, `toml`, `yaml`, `cbor` and `xml`. The scopes of `json`,
// `toml`, `yaml` and `cbor` hold their `encode`.
extern const foundations::native::NativeFuncRecord kCsv, kJson, kToml, kYaml, kCbor, kXml;

// Binds `read` and the six loaders, in that order, with the data-loading
// category.
void define_loaders(foundations::scope::Scope& scope);

}  // namespace morla_library::loading
