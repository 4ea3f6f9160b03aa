#pragma once
// Data sources: the one argument through which every loader (data formats,
// plain reading, images, bibliographies, plug-ins) takes its file, a path or
// bytes given inline; reading it through the world; and the placing of a
// decode failure inside the loaded file when it is project text, or at the
// argument otherwise.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_syntax/lines.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::engine {
class TrackedWorld;
}

namespace morla_library::loading {

using foundations::bytes::Bytes;
using morla_syntax::Span;
using morla_syntax::path::PathId;
using morla_syntax::path::RootedPath;
using morla_utils::CompactStr;

// A loader's source argument: a path written as a string, a path value, or
// bytes given inline.
using DataInput = std::variant<foundations::Str, RootedPath, Bytes>;

// What a successful load yields.
struct LoadedData {
    Span source_span;            // the span of the source argument
    std::optional<PathId> file;  // the file read; none for inline bytes
    Bytes data;                  // shared with the world or the argument
};

// Where in the data a decode failure lies. Lines and columns count from 0,
// columns in characters.
class ErrorPosition {
public:
    enum class Kind : std::uint8_t { Both, Range, LineColumn, Nowhere };

    constexpr ErrorPosition() noexcept = default;
    static constexpr ErrorPosition nowhere() noexcept { return {}; }
    static constexpr ErrorPosition both(std::uint32_t start, std::uint32_t end, std::uint32_t line,
                                        std::uint32_t column) noexcept {
        return {Kind::Both, start, end, line, column};
    }
    static constexpr ErrorPosition range(std::uint32_t start, std::uint32_t end) noexcept {
        return {Kind::Range, start, end, 0, 0};
    }
    static constexpr ErrorPosition line_column(std::uint32_t line, std::uint32_t column) noexcept {
        return {Kind::LineColumn, 0, 0, line, column};
    }

    constexpr Kind kind() const noexcept { return kind_; }
    // The byte range of Both and Range.
    constexpr std::uint32_t start() const noexcept { return start_; }
    constexpr std::uint32_t end() const noexcept { return end_; }
    // The line and column that Both and LineColumn carry.
    constexpr std::uint32_t line() const noexcept { return line_; }
    constexpr std::uint32_t column() const noexcept { return column_; }

    friend constexpr bool operator==(const ErrorPosition&, const ErrorPosition&) noexcept = default;

private:
    constexpr ErrorPosition(Kind k, std::uint32_t s, std::uint32_t e, std::uint32_t l,
                            std::uint32_t c) noexcept
        : kind_(k), start_(s), end_(e), line_(l), column_(c) {}

    Kind kind_ = Kind::Nowhere;
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    std::uint32_t line_ = 0;
    std::uint32_t column_ = 0;
};

// A failure to decode loaded data. The message ends with a closing
// parenthesis, so that the file, line and column can go before it.
struct DataError {
    CompactStr message;
    ErrorPosition position;
};

// The bytes of a source argument whose span is `span`: inline bytes as they
// are; a path resolved against the file of `span` and read through the
// world (a read recorded for memoisation). Every failure is one error at
// `span`.
diag::SourceResult<LoadedData> load_source_bytes(const DataInput& input, Span span,
                                                 const engine::TrackedWorld& world);

// One error for a decode failure at `position` of `loaded`. In a text file
// of the project it is placed inside that file; otherwise at the source
// argument, with the line and column written into the message.
diag::Diagnostic load_error_at_position(const LoadedData& loaded, ErrorPosition position, CompactStr message);
// The same for data that is not text: always at the source argument, the
// message naming the file and the line and column.
diag::Diagnostic load_error_in_file(const LoadedData& loaded, ErrorPosition position, CompactStr message);

// A failure of the XML reader, as it reports it: row and column count from
// 1 (0 when it does not know them).
struct XmlParseError {
    enum class Kind : std::uint8_t {
        UnexpectedCloseTag,  // `found` was read while `expected` was open
        UnknownEntity,       // `name`
        DuplicateAttribute,  // `name`
        NoRootNode,
        Other,  // `reason`: the reader's own text
    };
    Kind kind = Kind::Other;
    CompactStr expected;
    CompactStr found;
    CompactStr name;
    CompactStr reason;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};
// The decode failure of an XML reader's error; `format` names the format
// ("XML" for the XML loader).
DataError xml_load_error(std::string_view format, const XmlParseError& error);

// Valid UTF-8 ends before byte `valid_up_to`.
struct InvalidUtf8 {
    std::uint64_t valid_up_to = 0;
};
using LinesResult = morla_utils::Result<morla_utils::Arc<morla_syntax::Lines>, InvalidUtf8>;
// The bytes as text with its line index. Memoised by content: calls with
// equal data share one result.
LinesResult lines_of_bytes(const Bytes& data);

}  // namespace morla_library::loading
