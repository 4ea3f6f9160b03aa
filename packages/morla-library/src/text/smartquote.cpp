// The smart quote decision.
#include "morla_library/text/smartquote.hpp"

#include <limits>

#include <unicode/uchar.h>

namespace morla_library::text::smartquote {

namespace {

enum class Kind : std::uint8_t { Single, Double };

bool is_number(char32_t c) noexcept {
    if (c >= U'0' && c <= U'9') return true;
    if (c < 0x80) return false;
    const std::int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphabetic(char32_t c) noexcept {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return c == 0xFFFC || u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_whitespace(char32_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_opening_bracket(char32_t c) noexcept { return c == U'(' || c == U'[' || c == U'{'; }

}  // namespace

std::string_view smart_quote_choose(SmartQuoter& q, std::optional<char32_t> before, const SmartQuotes& quotes,
                                    bool is_double) {
    const Kind kind = is_double ? Kind::Double : Kind::Single;
    const char32_t b = before.value_or(U' ');

    // The kind of the innermost open quote. Past the recorded depth it is
    // unknown; it is taken to be the kind of this quote, so that such a
    // quote either opens another level or closes the innermost one.
    std::optional<Kind> innermost;
    if (q.unrecorded_ > 0) {
        innermost = kind;
    } else if (q.depth_ > 0) {
        innermost = ((q.kinds_ >> (q.depth_ - 1)) & 1u) ? Kind::Double : Kind::Single;
    }

    if (is_number(b) && innermost != kind) return is_double ? kDoublePrime : kPrime;
    if (kind == Kind::Single && innermost != Kind::Single && is_alphabetic(b)) return kApostrophe;

    const bool opens = is_whitespace(b) || !innermost || *innermost != kind || is_opening_bracket(b);
    if (opens) {
        if (q.depth_ < SmartQuoter::kMaxDepth) {
            const std::uint32_t bit = std::uint32_t(1) << q.depth_;
            q.kinds_ = is_double ? (q.kinds_ | bit) : (q.kinds_ & ~bit);
            ++q.depth_;
        } else if (q.unrecorded_ < std::numeric_limits<std::uint32_t>::max()) {
            ++q.unrecorded_;
        }
        return (is_double ? quotes.double_open : quotes.single_open).view();
    }

    if (q.unrecorded_ > 0) {
        --q.unrecorded_;
    } else {
        --q.depth_;
        // Clear the bits from the new depth upward.
        q.kinds_ &= q.depth_ == 0 ? 0u : (std::uint32_t(1) << q.depth_) - 1;
    }
    return (is_double ? quotes.double_close : quotes.single_close).view();
}

}  // namespace morla_library::text::smartquote
