/*
 * Reads JSON text one event per call, without building a tree or decoding strings. next_event
 * resumes from the position, line, state and container stack kept in the reader, scans one token
 * through a local Cursor, and writes the cursor back before it returns. For {"a":[1]} the calls
 * give StartObject, Key, StartArray, Scalar, EndArray, EndObject and End. Some errors show only on
 * the following call, so a document is known to be well formed only once End has arrived.
 */
#include "dorvex_text/json/events.hpp"

#include <cstring>

namespace dorvex_text::json::events {

namespace {

// What may come next: a value, a key, or whatever can follow a finished value. In kDone the reader
// repeats End, in kFailed it repeats the error.
constexpr std::uint8_t kValue = 0, kKey = 1, kAfter = 2, kDone = 3, kFailed = 4;
constexpr std::uint8_t kArray = 0, kObject = 1;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// The high bit of each byte of `v` that is zero (exact for the lowest one).
constexpr std::uint64_t zero_bytes(std::uint64_t v) noexcept { return (v - kOnes) & ~v & kHighs; }

bool is_hex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The scanners work on a cursor held in locals for the length of one call.
struct Cursor {
    // The scan functions move p only on success; after a failed one it still points at the token's
    // first byte.
    const char* p;
    const char* end;
    std::uint64_t line;

    bool at_end() const noexcept { return p == end; }

    // The only place that counts lines. That is enough, because a raw line feed inside a string is
    // refused and no other token can hold one.
    void skip_ws() noexcept {
        while (p != end) {
            const char c = *p;
            if (static_cast<unsigned char>(c) > ' ') return;
            if (c == '\n') {
                ++line;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++p;
        }
    }

    // From an opening quote through its closing one; false when the string
    // is malformed or unterminated.
    bool scan_string() noexcept {
        const char* q = p + 1;
        while (true) {
            // Eight bytes at a time up to the first quote, backslash or control byte.
            while (end - q >= 8) {
                std::uint64_t v;
                std::memcpy(&v, q, 8);
                // The last term finds bytes below 0x20; its ~v keeps bytes from 0x80 up, and so
                // UTF-8 text, from being hits.
                const std::uint64_t hits = zero_bytes(v ^ (kOnes * '"')) | zero_bytes(v ^ (kOnes * '\\')) |
                                           ((v - kOnes * 0x20) & ~v & kHighs);
                if (hits) {
                    // Borrows run upwards only, so false hits can lie above a true one but the
                    // lowest is real. The first text byte must be the word's lowest, as on
                    // little-endian machines: a lowest set bit of 23 gives 23 / 8 = 2, the third
                    // byte.
                    q += __builtin_ctzll(hits) / 8;
                    goto special;
                }
                q += 8;
            }
            while (q != end) {
                const unsigned char c = static_cast<unsigned char>(*q);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++q;
            }
            if (q == end) return false;
        special:
            const char c = *q;
            if (c == '"') {
                p = q + 1;
                return true;
            }
            if (c != '\\' || end - q < 2) return false;  // a control byte, or a backslash last
            switch (q[1]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    q += 2;
                    break;
                case 'u':
                    // Backslash, u and four hex digits make six bytes; the digits are checked but
                    // not decoded.
                    if (end - q < 6 || !is_hex(q[2]) || !is_hex(q[3]) || !is_hex(q[4]) || !is_hex(q[5]))
                        return false;
                    q += 6;
                    break;
                default:
                    return false;
            }
        }
    }

    bool scan_number() noexcept {
        const char* q = p;
        if (q != end && *q == '-') ++q;
        if (q == end || !is_digit(*q)) return false;
        // A leading zero ends the integer part. Of 01 only the 0 is taken, and the next call finds
        // the 1 where a comma, a closing bracket or the end is due and reports Syntax.
        if (*q == '0') {
            ++q;
        } else {
            while (q != end && is_digit(*q)) ++q;
        }
        if (q != end && *q == '.') {
            ++q;
            if (q == end || !is_digit(*q)) return false;
            while (q != end && is_digit(*q)) ++q;
        }
        if (q != end && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != end && (*q == '+' || *q == '-')) ++q;
            if (q == end || !is_digit(*q)) return false;
            while (q != end && is_digit(*q)) ++q;
        }
        p = q;
        return true;
    }

    // Compares just the word's own bytes: in truex the x is left over, and the next call refuses
    // it.
    bool scan_literal(std::string_view word) noexcept {
        if (static_cast<std::size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
            return false;
        p += word.size();
        return true;
    }
};

}  // namespace

JsonEvent next_event(JsonReader& r) {
    if (r.has_pending_) {
        // The queued end of an empty container is handed out once, but an error stays pending, so
        // later calls return it again.
        if (r.state_ != kFailed) r.has_pending_ = false;
        return r.pending_;
    }
    const char* const begin = r.text_.data();
    Cursor cur{begin + r.pos_, begin + r.text_.size(), r.line_};
    JsonEvent e;
    // Every exit writes the cursor back and returns `e` itself, so that the
    // event is built in the caller's slot (a copy stalled on its bytes).
    auto done = [&] {
        r.pos_ = static_cast<std::size_t>(cur.p - begin);
        r.line_ = cur.line;
    };
    auto fail = [&](JsonErrorCode code) {
        e.tag = EventTag::Error;
        e.error = {code, cur.line};
        r.state_ = kFailed;
        r.pending_ = e;
        r.has_pending_ = true;
        done();
    };

    cur.skip_ws();
    if (!r.stack_.empty()) {
        if (r.state_ == kAfter) {
            if (cur.at_end()) {
                fail(JsonErrorCode::Syntax);
                return e;
            }
            const char c = *cur.p;
            const std::uint8_t top = r.stack_.back();
            if (c == ',') {
                ++cur.p;
                // The key or value is still read below in this same call, so a trailing comma
                // fails: in [1,] the ] reaches scan_number, and in {"a":1,} the } is not a quote.
                r.state_ = top == kObject ? kKey : kValue;
                cur.skip_ws();
            } else if ((c == ']' && top == kArray) || (c == '}' && top == kObject)) {
                ++cur.p;
                // state_ stays kAfter, because a closed container is itself a finished value of
                // its parent or of the whole document.
                r.stack_.pop_back();
                e.tag = top == kArray ? EventTag::EndArray : EventTag::EndObject;
                done();
                return e;
            } else {
                fail(JsonErrorCode::Syntax);
                return e;
            }
        }
    } else if (r.state_ == kAfter) {
        // Only white space may follow the outermost value.
        if (!cur.at_end()) {
            fail(JsonErrorCode::Syntax);
            return e;
        }
        r.state_ = kDone;
        e.tag = EventTag::End;
        done();
        return e;
    } else if (r.state_ == kDone) {
        e.tag = EventTag::End;
        done();
        return e;
    }

    // The text ends where a key or value is due.
    if (cur.at_end()) {
        fail(JsonErrorCode::Syntax);
        return e;
    }
    const char* const start = cur.p;
    if (r.state_ == kKey) {
        if (*cur.p != '"' || !cur.scan_string()) {
            fail(JsonErrorCode::Syntax);
            return e;
        }
        // Keeps the quotes, with escapes as written; the view points into the reader's text.
        e.raw = std::string_view(start, static_cast<std::size_t>(cur.p - start));
        cur.skip_ws();
        if (cur.at_end() || *cur.p != ':') {
            fail(JsonErrorCode::Syntax);
            return e;
        }
        // The colon belongs to the Key event, so the next call starts at the value.
        ++cur.p;
        r.state_ = kValue;
        e.tag = EventTag::Key;
        done();
        return e;
    }

    e.tag = EventTag::Scalar;
    switch (*cur.p) {
        case '"':
            if (!cur.scan_string()) {
                fail(JsonErrorCode::Syntax);
                return e;
            }
            e.kind = ScalarKind::String;
            break;
        case '{':
        case '[': {
            const bool object = *cur.p == '{';
            e.tag = object ? EventTag::StartObject : EventTag::StartArray;
            ++cur.p;
            cur.skip_ws();
            if (!cur.at_end() && *cur.p == (object ? '}' : ']')) {
                // An empty container: its end comes next, and it takes no depth.
                ++cur.p;
                // One call returns one event, so the end is queued. Its bracket is already
                // consumed, and kAfter lets the parent go on once the queued event has been handed
                // out.
                r.pending_ = JsonEvent{};
                r.pending_.tag = object ? EventTag::EndObject : EventTag::EndArray;
                r.has_pending_ = true;
                r.state_ = kAfter;
                done();
                return e;
            }
            // With max_depth_ at 2, [[[1]]] fails at the third bracket while [[[]]] passes, since
            // the empty one is not pushed.
            if (r.stack_.size() >= r.max_depth_) {
                fail(JsonErrorCode::TooDeep);
                return e;
            }
            r.stack_.push_back(object ? kObject : kArray);
            r.state_ = object ? kKey : kValue;
            done();
            return e;
        }
        case 't':
            if (!cur.scan_literal("true")) {
                fail(JsonErrorCode::Syntax);
                return e;
            }
            e.kind = ScalarKind::Bool;
            break;
        case 'f':
            if (!cur.scan_literal("false")) {
                fail(JsonErrorCode::Syntax);
                return e;
            }
            e.kind = ScalarKind::Bool;
            break;
        case 'n':
            if (!cur.scan_literal("null")) {
                fail(JsonErrorCode::Syntax);
                return e;
            }
            e.kind = ScalarKind::Null;
            break;
        default:
            // Whatever starts no other token is tried as a number, so stray brackets and letters
            // fail here.
            if (!cur.scan_number()) {
                fail(JsonErrorCode::Syntax);
                return e;
            }
            e.kind = ScalarKind::Number;
            break;
    }
    e.raw = std::string_view(start, static_cast<std::size_t>(cur.p - start));
    r.state_ = kAfter;
    done();
    return e;
}

}  // namespace dorvex_text::json::events
