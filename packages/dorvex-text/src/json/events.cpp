#include "dorvex_text/json/events.hpp"

#include <cstring>

namespace dorvex_text::json::events {

namespace {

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

JsonEvent simple(EventTag tag) noexcept {
    JsonEvent e;
    e.tag = tag;
    return e;
}

// A cursor over the reader's text, kept in locals for the length of one call
// and written back when it ends.
class Pass {
public:
    Pass(std::string_view text, std::size_t& pos, std::uint64_t& line) noexcept
        : p_(text.data() + pos),
          end_(text.data() + text.size()),
          begin_(text.data()),
          pos_(pos),
          line_(line) {}
    ~Pass() { pos_ = static_cast<std::size_t>(p_ - begin_); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void skip_ws() noexcept {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                ++line_;
            } else {
                return;
            }
        }
    }
    bool at_end() const noexcept { return p_ == end_; }
    char peek() const noexcept { return *p_; }
    void bump() noexcept { ++p_; }
    const char* here() const noexcept { return p_; }

    // From an opening quote through its closing one; false when the string
    // is malformed or unterminated.
    bool scan_string() noexcept {
        ++p_;
        while (true) {
            // Eight bytes at a time up to the first quote, backslash or control byte.
            while (end_ - p_ >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p_, 8);
                const std::uint64_t hits = zero_bytes(v ^ (kOnes * '"')) | zero_bytes(v ^ (kOnes * '\\')) |
                                           ((v - kOnes * 0x20) & ~v & kHighs);
                if (hits) {
                    p_ += __builtin_ctzll(hits) / 8;
                    break;
                }
                p_ += 8;
            }
            while (p_ != end_) {
                const unsigned char c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++p_;
            }
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c != '\\') return false;  // a control byte
            if (end_ - p_ < 2) return false;
            switch (p_[1]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    p_ += 2;
                    break;
                case 'u':
                    if (end_ - p_ < 6 || !is_hex(p_[2]) || !is_hex(p_[3]) || !is_hex(p_[4]) || !is_hex(p_[5]))
                        return false;
                    p_ += 6;
                    break;
                default:
                    return false;
            }
        }
    }

    bool scan_number() noexcept {
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_ || !is_digit(*p_)) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        return true;
    }

    bool scan_literal(std::string_view word) noexcept {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

private:
    const char* p_;
    const char* const end_;
    const char* const begin_;
    std::size_t& pos_;
    std::uint64_t& line_;
};

}  // namespace

JsonEvent next_event(JsonReader& r) {
    if (r.has_pending_) {
        if (r.state_ != kFailed) r.has_pending_ = false;
        return r.pending_;
    }
    Pass pass(r.text_, r.pos_, r.line_);
    auto fail = [&](JsonErrorCode code) {
        JsonEvent e;
        e.tag = EventTag::Error;
        e.error = {code, r.line_};
        r.state_ = kFailed;
        r.pending_ = e;
        r.has_pending_ = true;
        return e;
    };

    pass.skip_ws();
    if (!r.stack_.empty()) {
        if (r.state_ == kAfter) {
            if (pass.at_end()) return fail(JsonErrorCode::Syntax);
            const char c = pass.peek();
            const std::uint8_t top = r.stack_.back();
            if (c == ',') {
                pass.bump();
                r.state_ = top == kObject ? kKey : kValue;
                pass.skip_ws();
            } else if ((c == ']' && top == kArray) || (c == '}' && top == kObject)) {
                pass.bump();
                r.stack_.pop_back();
                return simple(top == kArray ? EventTag::EndArray : EventTag::EndObject);
            } else {
                return fail(JsonErrorCode::Syntax);
            }
        }
    } else if (r.state_ == kAfter) {
        if (!pass.at_end()) return fail(JsonErrorCode::Syntax);
        r.state_ = kDone;
        return simple(EventTag::End);
    } else if (r.state_ == kDone) {
        return simple(EventTag::End);
    }

    if (pass.at_end()) return fail(JsonErrorCode::Syntax);
    const char* const start = pass.here();
    if (r.state_ == kKey) {
        if (pass.peek() != '"' || !pass.scan_string()) return fail(JsonErrorCode::Syntax);
        const std::string_view raw(start, static_cast<std::size_t>(pass.here() - start));
        pass.skip_ws();
        if (pass.at_end() || pass.peek() != ':') return fail(JsonErrorCode::Syntax);
        pass.bump();
        r.state_ = kValue;
        JsonEvent e;
        e.tag = EventTag::Key;
        e.raw = raw;
        return e;
    }

    JsonEvent e;
    e.tag = EventTag::Scalar;
    switch (pass.peek()) {
        case '"':
            if (!pass.scan_string()) return fail(JsonErrorCode::Syntax);
            e.kind = ScalarKind::String;
            break;
        case '{':
        case '[': {
            const bool object = pass.peek() == '{';
            pass.bump();
            pass.skip_ws();
            if (!pass.at_end() && pass.peek() == (object ? '}' : ']')) {
                pass.bump();
                r.pending_ = simple(object ? EventTag::EndObject : EventTag::EndArray);
                r.has_pending_ = true;
                r.state_ = kAfter;
                return simple(object ? EventTag::StartObject : EventTag::StartArray);
            }
            if (r.stack_.size() >= r.max_depth_) return fail(JsonErrorCode::TooDeep);
            r.stack_.push_back(object ? kObject : kArray);
            r.state_ = object ? kKey : kValue;
            return simple(object ? EventTag::StartObject : EventTag::StartArray);
        }
        case 't':
            if (!pass.scan_literal("true")) return fail(JsonErrorCode::Syntax);
            e.kind = ScalarKind::Bool;
            break;
        case 'f':
            if (!pass.scan_literal("false")) return fail(JsonErrorCode::Syntax);
            e.kind = ScalarKind::Bool;
            break;
        case 'n':
            if (!pass.scan_literal("null")) return fail(JsonErrorCode::Syntax);
            e.kind = ScalarKind::Null;
            break;
        default: {
            const char c = pass.peek();
            if (c != '-' && !is_digit(c)) return fail(JsonErrorCode::Syntax);
            if (!pass.scan_number()) return fail(JsonErrorCode::Syntax);
            e.kind = ScalarKind::Number;
            break;
        }
    }
    e.raw = std::string_view(start, static_cast<std::size_t>(pass.here() - start));
    r.state_ = kAfter;
    return e;
}

}  // namespace dorvex_text::json::events
