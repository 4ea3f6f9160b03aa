#pragma once
// The one JSON parser, for settings.json and for the wire's requests: text
// to an nlohmann::json value. A value's object members are visited in
// ascending byte order of their names (a plain nlohmann::json keeps them so);
// integers and floats stay apart (`4.0` is a float). Limits: no byte-order
// mark, nothing but white space after the value, at most `max_depth` nested
// arrays and objects, at most `max_bytes` of text; strings must be UTF-8.
//
// A repeated key is the one switch: the settings file keeps its last value;
// the wire refuses it ("duplicate field `name`"), since an object read from
// a request must mean one thing.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "morla_utils/result.hpp"

namespace dorvex_core::json {

enum class RepeatedKeys : std::uint8_t { KeepLast, Refuse };

struct ParseLimits {
    RepeatedKeys repeated_keys = RepeatedKeys::Refuse;
    int max_depth = 127;
    std::size_t max_bytes = 64u * 1024 * 1024;
};

// The wire's limits: repeated keys refused.
inline constexpr ParseLimits WIRE_LIMITS{};

// One English message on failure (the JSON library's own text without its
// prefix, or ours for the limits and a repeated key).
morla_utils::Result<nlohmann::json, std::string> parse(std::string_view bytes,
                                                       const ParseLimits& limits = WIRE_LIMITS);

namespace detail {
// The JSON library's reading alone, which `parse` falls back on for text its
// quick reader leaves (the limits on size and the byte-order mark are
// `parse`'s): the same values and messages. For tests.
morla_utils::Result<nlohmann::json, std::string> parse_with_library(std::string_view bytes,
                                                                    const ParseLimits& limits);
}  // namespace detail

}  // namespace dorvex_core::json
