#include "dorvex_text/json.hpp"

#include <algorithm>
#include <optional>

namespace dorvex_text::json {

namespace {

using events::EventTag;
using events::JsonEvent;
using events::JsonReader;
using events::next_event;
using morla_utils::err;

constexpr unsigned kPrettyDepth = 256;
constexpr std::size_t kPrettyLimit = std::size_t{64} << 20;

bool counts(EventTag tag) noexcept {
    return tag == EventTag::StartObject || tag == EventTag::StartArray || tag == EventTag::Scalar;
}

// Runs the reader to its end; the count of values read and the error, if any.
template <class OnError>
std::uint64_t count_until_end(std::string_view text, unsigned max_depth, OnError on_error) {
    JsonReader reader(text, max_depth);
    std::uint64_t n = 0;
    while (true) {
        const JsonEvent e = next_event(reader);
        if (e.tag == EventTag::End) return n;
        if (e.tag == EventTag::Error) {
            on_error(e.error);
            return n;
        }
        n += counts(e.tag);
    }
}

}  // namespace

std::uint64_t count_values(std::string_view text, unsigned max_depth) {
    return count_until_end(text, max_depth, [](const JsonError&) {});
}

morla_utils::Result<std::uint64_t, JsonError> count_items(std::string_view text, unsigned max_depth) {
    std::optional<JsonError> failure;
    const std::uint64_t n = count_until_end(text, max_depth, [&](const JsonError& e) { failure = e; });
    if (failure) return err(*failure);
    return n;
}

morla_utils::Result<void, JsonError> validate(std::string_view text, unsigned max_depth) {
    std::optional<JsonError> failure;
    count_until_end(text, max_depth, [&](const JsonError& e) { failure = e; });
    if (failure) return err(*failure);
    return morla_utils::ok;
}

morla_utils::Result<std::string, JsonError> pretty_print(std::string_view text) {
    // The output starts at one and a half times the input; past the limit it
    // is refused anyway, so no more is reserved.
    std::string out;
    out.reserve(std::min(text.size() + text.size() / 2, kPrettyLimit));
    static const std::string kSpaces(2 * kPrettyDepth, ' ');

    JsonReader reader(text, kPrettyDepth);
    std::size_t depth = 0;
    bool opened = false;  // the previous event opened a container
    bool keyed = false;   // the previous event was a key
    auto new_line = [&] {
        out.push_back('\n');
        out.append(kSpaces, 0, 2 * depth);
        return out.size() <= kPrettyLimit;
    };
    while (true) {
        const JsonEvent e = next_event(reader);
        switch (e.tag) {
            case EventTag::End:
                return out;
            case EventTag::Error:
                return err(e.error);
            case EventTag::EndObject:
            case EventTag::EndArray:
                --depth;
                if (!opened && !new_line()) return err(JsonError{JsonErrorCode::TooDeep, reader.line()});
                out.push_back(e.tag == EventTag::EndObject ? '}' : ']');
                opened = keyed = false;
                continue;
            default:
                break;
        }
        if (!keyed && depth > 0) {
            if (!opened) out.push_back(',');
            if (!new_line()) return err(JsonError{JsonErrorCode::TooDeep, reader.line()});
        }
        opened = keyed = false;
        switch (e.tag) {
            case EventTag::StartObject:
            case EventTag::StartArray:
                out.push_back(e.tag == EventTag::StartObject ? '{' : '[');
                ++depth;
                opened = true;
                break;
            case EventTag::Key:
                out.append(e.raw);
                out.append(": ");
                keyed = true;
                break;
            default:
                out.append(e.raw);
                break;
        }
    }
}

}  // namespace dorvex_text::json
