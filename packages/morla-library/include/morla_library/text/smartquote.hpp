#pragma once
// Smart quotes: which typographic mark a straight quote of a paragraph
// becomes, decided from the character before it and the quotes still open.
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_utils/compact_str.hpp"

namespace morla_library::text::smartquote {

// The four marks of a language and region.
struct SmartQuotes {
    morla_utils::CompactStr single_open;
    morla_utils::CompactStr single_close;
    morla_utils::CompactStr double_open;
    morla_utils::CompactStr double_close;
};

// The marks used whatever the language.
inline constexpr std::string_view kPrime = "\u2032";
inline constexpr std::string_view kDoublePrime = "\u2033";
inline constexpr std::string_view kApostrophe = "\u2019";

// The quotes open in one paragraph, outermost first. Made empty when a
// paragraph's collection starts and dropped after it.
class SmartQuoter {
public:
    // Open quotes whose kind is recorded.
    static constexpr std::uint8_t kMaxDepth = 32;

    std::uint8_t depth() const noexcept { return depth_; }
    // Whether the i-th recorded quote (0: the outermost) is double.
    bool is_double_at(std::uint8_t i) const noexcept { return (kinds_ >> i) & 1u; }
    // Quotes opened beyond the recorded ones, still open.
    std::uint32_t unrecorded() const noexcept { return unrecorded_; }

private:
    friend std::string_view smart_quote_choose(SmartQuoter&, std::optional<char32_t>, const SmartQuotes&,
                                               bool);

    std::uint32_t kinds_ = 0;  // bit i set: the i-th open quote is double
    std::uint8_t depth_ = 0;
    // Openings past kMaxDepth. Counted so that their closings do not pop
    // recorded quotes and throw the outer pairs off.
    std::uint32_t unrecorded_ = 0;
};

// The text that replaces one straight quote (`is_double`: a double quote),
// after the character `before` (none at the start of the paragraph). Either
// one of the four marks of `quotes` or one of the three fixed marks; the
// view points into `quotes` or into static text.
std::string_view smart_quote_choose(SmartQuoter& quoter, std::optional<char32_t> before,
                                    const SmartQuotes& quotes, bool is_double);

}  // namespace morla_library::text::smartquote
