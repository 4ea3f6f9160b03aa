#pragma once
// A strict JSON pull reader: one event per call, no tree, no copies (every
// event's text is a slice of the input), nesting bounded at creation.
#include <cstdint>
#include <string_view>
#include <vector>

namespace dorvex_text::json {

enum class JsonErrorCode : std::uint64_t { Syntax = 0, TooDeep = 1 };

struct JsonError {
    JsonErrorCode code;
    std::uint64_t line;  // counted from 1 by the line feeds between tokens

    bool operator==(const JsonError&) const = default;
};

}  // namespace dorvex_text::json

namespace dorvex_text::json::events {

enum class ScalarKind : std::uint8_t { String = 0, Number = 1, Bool = 2, Null = 3 };

enum class EventTag : std::uint8_t {
    StartObject = 0,
    EndObject = 1,
    StartArray = 2,
    EndArray = 3,
    Key = 4,
    Scalar = 5,
    Error = 254,
    End = 255,
};

struct JsonEvent {
    EventTag tag = EventTag::End;
    ScalarKind kind = ScalarKind::Null;  // of a Scalar
    // A key or scalar as written: a string with its quotes and escapes, a
    // number, true, false or null.
    std::string_view raw;
    JsonError error{JsonErrorCode::Syntax, 0};  // of an Error
};

class JsonReader {
public:
    JsonReader(std::string_view text, unsigned max_depth) noexcept : text_(text), max_depth_(max_depth) {}

    std::uint64_t line() const noexcept { return line_; }

private:
    friend JsonEvent next_event(JsonReader& reader);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
    std::vector<std::uint8_t> stack_;  // the open non-empty containers: 1 object, 0 array
    unsigned max_depth_;
    std::uint8_t state_ = 0;  // 0 a value, 1 a key, 2 after a value, 3 finished, 4 failed
    bool has_pending_ = false;
    JsonEvent pending_;  // the end of an empty container, or the error a failed reader repeats
};

// The next event; after End, End again; after Error, the same Error again.
JsonEvent next_event(JsonReader& reader);

}  // namespace dorvex_text::json::events
