/*
 * Counts, checks and re-indents JSON by pulling events from one reader until it reports End or
 * Error. Counting and validation share a single loop and differ only in what they do with the
 * error. pretty_print runs its own loop, copies keys and scalars as the reader hands them over,
 * and adds the commas, line breaks and indentation itself. It relies on the reader to pair opening
 * and closing events, since its unsigned depth must not drop below zero.
 */
#include "dorvex_text/json.hpp"

#include <algorithm>
#include <cstring>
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

// Containers count as well as scalars, while keys and closing events do not: {"a":[1,2]} gives 4,
// for the object, the array and the two numbers.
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

// The error is dropped, so broken text yields the count of values read before the fault, not zero.
std::uint64_t count_values(std::string_view text, unsigned max_depth) {
    return count_until_end(text, max_depth, [](const JsonError&) {});
}

// Unlike count_values, a failure discards the partial count and returns the error in its place.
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

namespace {

// The output buffer, written through a cursor; it grows by doubling.
class Out {
public:
    explicit Out(std::size_t reserve) { buf_.resize(std::max<std::size_t>(reserve, 64)); }
    std::size_t size() const noexcept { return n_; }
    // Room for `extra` more bytes.
    char* room(std::size_t extra) {
        // Taking the larger of the two sizes covers a piece bigger than a doubling: with 60 of 64
        // bytes used and 200 more wanted, 260 beats 128. Growth may move the buffer, so an earlier
        // pointer must not be kept.
        if (buf_.size() - n_ < extra) buf_.resize(std::max(2 * buf_.size(), n_ + extra));
        return buf_.data() + n_;
    }
    void put(char c) { *room(1) = c, ++n_; }
    void put(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        n_ += s.size();
    }
    // A line feed and two spaces per level.
    void new_line(std::size_t depth) {
        char* p = room(1 + 2 * depth);
        *p = '\n';
        std::memset(p + 1, ' ', 2 * depth);
        n_ += 1 + 2 * depth;
    }
    std::string take() && {
        buf_.resize(n_);
        return std::move(buf_);
    }

private:
    // Its size is the space that may be written; only the first n_ bytes are output, and take()
    // cuts off the rest.
    std::string buf_;
    std::size_t n_ = 0;
};

}  // namespace

morla_utils::Result<std::string, JsonError> pretty_print(std::string_view text) {
    // The output starts at one and a half times the input; past the limit it
    // is refused anyway, so no more is reserved.
    Out out(std::min(text.size() + text.size() / 2, kPrettyLimit));
    JsonReader reader(text, kPrettyDepth);
    std::size_t depth = 0;
    bool opened = false;  // the previous event opened a container
    bool keyed = false;   // the previous event was a key
    auto too_long = [&] { return err(JsonError{JsonErrorCode::TooDeep, reader.line()}); };
    while (true) {
        const JsonEvent e = next_event(reader);
        switch (e.tag) {
            case EventTag::End:
                return std::move(out).take();
            case EventTag::Error:
                return err(e.error);
            case EventTag::EndObject:
            case EventTag::EndArray:
                // Lowered before the line break, so the closing bracket lines up with the line
                // that opened the container.
                --depth;
                // Nothing came since the opening bracket, so an empty container stays together as
                // {} or [].
                if (!opened) {
                    out.new_line(depth);
                    if (out.size() > kPrettyLimit) return too_long();
                }
                out.put(e.tag == EventTag::EndObject ? '}' : ']');
                opened = keyed = false;
                continue;
            default:
                break;
        }
        // A value after its key stays on the key's line, and the top-level value needs neither
        // comma nor break. In [1,2] the 1 follows the bracket and gets only a break; the 2 gets a
        // comma first.
        if (!keyed && depth > 0) {
            if (!opened) out.put(',');
            out.new_line(depth);
            if (out.size() > kPrettyLimit) return too_long();
        }
        opened = keyed = false;
        switch (e.tag) {
            case EventTag::StartObject:
            case EventTag::StartArray:
                out.put(e.tag == EventTag::StartObject ? '{' : '[');
                ++depth;
                opened = true;
                break;
            case EventTag::Key:
                out.put(e.raw);
                out.put(": ");
                keyed = true;
                break;
            default:
                out.put(e.raw);
                break;
        }
    }
}

}  // namespace dorvex_text::json
