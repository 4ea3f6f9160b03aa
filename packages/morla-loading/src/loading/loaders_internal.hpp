#pragma once
// What the data decoders share: the builder that assembles decoded data into
// values under the depth and count limits, and the shapes of their messages.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/loading/loaders.hpp"

namespace morla_library::loading::detail {

using foundations::Array;
using foundations::Str;
using foundations::dict::DictMap;

inline constexpr std::string_view kTooDeep = "maximum nesting depth exceeded";
inline constexpr std::string_view kTooMany = "too many values";

inline std::string_view as_text(std::span<const std::uint8_t> data) noexcept {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// A byte offset as an empty range there (saturating at 32 bits).
inline ErrorPosition at_offset(std::uint64_t offset) noexcept {
    const auto o = static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, UINT32_MAX));
    return ErrorPosition::range(o, o);
}

// "failed to parse {format} ({reason})".
DataError parse_failure(std::string_view format, std::string_view reason, ErrorPosition position);

// Assembles values from a stream of decoded items: scalars, and arrays and
// dictionaries opened and closed around their items. Nesting and the number
// of values are bounded; a call that would pass a bound returns false and
// the builder keeps the reason (`limit`).
class ValueBuilder {
public:
    // `reserve_cap` bounds the room reserved for a container whose length the
    // reader announces (no more items than input bytes can follow).
    explicit ValueBuilder(std::uint64_t reserve_cap) noexcept : reserve_cap_(reserve_cap) {}

    // Adds a value to the open container (or makes it the root), counting
    // it as `weight` values.
    bool add(Value value, std::uint64_t weight = 1);
    // The key of the next value of the open dictionary.
    void key(Str key) { frames_.back().key = std::move(key); }
    bool begin_array(std::optional<std::uint64_t> len = std::nullopt);
    bool begin_dict(std::optional<std::uint64_t> len = std::nullopt);

    // The innermost container, finished and taken off the stack, with the
    // number of values it counts (itself included). It is not yet added to
    // its parent.
    struct Closed {
        Value value;
        std::uint64_t weight = 0;
    };
    Closed close();
    // Closes the innermost container and adds it to its parent.
    bool close_and_add() {
        Closed c = close();
        return add(std::move(c.value), 0);
    }

    std::size_t depth() const noexcept { return frames_.size(); }
    bool in_dict() const noexcept { return !frames_.empty() && frames_.back().is_dict; }
    std::uint64_t items() const noexcept { return items_; }
    // The message of the bound that stopped the builder, if any.
    std::optional<std::string_view> limit() const noexcept { return limit_; }

    Value take_root() { return std::move(root_); }

private:
    struct Frame {
        bool is_dict = false;
        Array array;
        DictMap map;
        Str key;
        std::uint64_t items_at_open = 0;
    };
    bool count(std::uint64_t weight);
    bool open(bool is_dict, std::optional<std::uint64_t> len);

    std::vector<Frame> frames_;
    Value root_;
    std::uint64_t items_ = 0;
    std::uint64_t reserve_cap_;
    std::optional<std::string_view> limit_;
};

// The length in bytes of the character that starts at `i` of valid UTF-8.
inline std::size_t utf8_len_at(std::string_view text, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(text[i]);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

}  // namespace morla_library::loading::detail
