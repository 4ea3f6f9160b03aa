#pragma once
// Smart quotes: the quotation marks of a language and region, and which
// mark a straight quote of a paragraph becomes, decided from the character
// before it and the quotes still open.
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/text/lang.hpp"

namespace morla_library::text::smartquote {

struct SmartQuoteDict;

// The four marks in one context; each borrows static text or the custom
// setting's strings.
struct QuoteMarks {
    std::string_view single_open;
    std::string_view single_close;
    std::string_view double_open;
    std::string_view double_close;
    friend bool operator==(const QuoteMarks&, const QuoteMarks&) = default;
};

// The marks used whatever the language.
inline constexpr std::string_view kPrime = "\u2032";
inline constexpr std::string_view kDoublePrime = "\u2033";
inline constexpr std::string_view kApostrophe = "\u2019";

// The language's marks (by code, region and `alternative`), with the
// custom `quotes` replacing the double or single pair where set.
QuoteMarks quotes_for_language(const foundations::smart::Smart<SmartQuoteDict>& quotes, lang::Lang lang,
                               std::optional<lang::Region> region, bool alternative);
// The same with `quotes`, `alternative`, `lang` and `region` read from the
// chain. The marks may borrow from the chain's custom quotes.
QuoteMarks quotes_from_styles(const foundations::styles::StyleChain& chain);

// The quotes open in one paragraph, outermost first; made empty when a
// paragraph's collection starts and dropped after it.
class QuoteTracker {
public:
    // Openings past this depth are returned but not recorded, so their
    // closings are decided against the deepest recorded quote.
    static constexpr std::uint8_t kMaxDepth = 32;

    std::uint8_t depth() const noexcept { return depth_; }
    // Whether the i-th open quote (0: the outermost) is double.
    bool is_double_at(std::uint8_t i) const noexcept { return (kinds_ >> i) & 1u; }

    // The text that replaces one straight quote after the character
    // `before` (none at the start of the paragraph): one of the marks, a
    // prime or an apostrophe.
    std::string_view quote(std::optional<char32_t> before, const QuoteMarks& marks, bool is_double);

private:
    std::uint32_t kinds_ = 0;  // bit i set: the i-th open quote is double
    std::uint8_t depth_ = 0;
};

}  // namespace morla_library::text::smartquote
