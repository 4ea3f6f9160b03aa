#pragma once
// The XML form of property lists, as theme files use it: a tree of
// dictionaries, arrays and scalars (private to the engine).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_highlight::plist {

// Property lists nest at most this deep and hold at most this many values.
inline constexpr std::size_t kMaxDepth = 128;
inline constexpr std::size_t kMaxValues = std::size_t(1) << 20;
// Larger files are refused unread.
inline constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

struct Value {
    struct Entry;
    enum class Kind { String, Integer, Real, Bool, Date, Data, Array, Dict };
    Kind kind = Kind::String;
    std::string text;  // scalars: the text as written; booleans "true" or "false"
    std::vector<Value> items;
    std::vector<Entry> entries;  // in document order

    // The value under `key` of a dictionary (the last one, when repeated).
    const Value* get(std::string_view key) const noexcept;
};

struct Value::Entry {
    std::string first;  // the key
    Value second;
};

struct Error {
    std::string message;
    std::optional<std::size_t> offset;
};

// The one value inside the `plist` root element.
morla_utils::Result<Value, Error> parse(std::string_view xml);

}  // namespace platform_highlight::plist
