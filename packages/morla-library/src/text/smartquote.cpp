// Quotation marks by language and the smart quote decision.
#include "morla_library/text/smartquote.hpp"

#include <unicode/uchar.h>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::text::smartquote {

namespace {

// U+2018 ‘, U+2019 ’, U+201A ‚, U+201C “, U+201D ”, U+201E „, U+2039 ‹,
// U+203A ›, U+00AB «, U+00BB »; the French and Latin marks carry a narrow
// no-break space (U+202F) on their inner side.
constexpr std::string_view kLsq = "\u2018", kRsq = "\u2019", kLow9 = "\u201A", kLdq = "\u201C",
                           kRdq = "\u201D", kLowDq = "\u201E", kLsaq = "\u2039", kRsaq = "\u203A",
                           kLaq = "\u00AB", kRaq = "\u00BB";
constexpr std::string_view kLaqNarrow = "\u00AB\u202F", kRaqNarrow = "\u202F\u00BB";
constexpr std::string_view kLsaqNarrow = "\u2039\u202F", kRsaqNarrow = "\u202F\u203A";

// The order is single open, single close, double open, double close. The marks are views, so the
// strings behind them have to outlive the result; the constants above do.
constexpr QuoteMarks marks(std::string_view so, std::string_view sc, std::string_view d_o,
                           std::string_view dc) {
    return QuoteMarks{so, sc, d_o, dc};
}

constexpr QuoteMarks kDefault = marks(kLsq, kRsq, kLdq, kRdq);
// Right-to-left text swaps the opening and closing marks of the default.
constexpr QuoteMarks kRtlDefault = marks(kRsq, kLsq, kRdq, kLdq);

// A missing region matches no code, so callers that want to treat it as a certain country must
// test for that themselves.
bool region_is(const std::optional<lang::Region>& r, std::string_view code) {
    return r && r->as_str() == code;
}

// Picks the marks by language, then by region where usage differs. Branches that return marks
// directly have no alternative set and ignore alt.
QuoteMarks language_marks(lang::Lang lang, const std::optional<lang::Region>& region, bool alt) {
    // A code that is not two letters long becomes an empty view, which matches none of the
    // branches and ends at the default for the script direction.
    const std::string_view code = lang.len() == 2 ? lang.as_str() : std::string_view();
    auto same = [&](QuoteMarks normal, QuoteMarks alternative) { return alt ? alternative : normal; };
    if (code == "ar") return same(marks(kRsq, kLsq, kLaq, kRaq), marks(kRsq, kLsq, kRdq, kLdq));
    if (code == "bg") return marks(kRsq, kRsq, kLowDq, kLdq);
    if (code == "bs") return marks(kRsq, kRsq, kRdq, kRdq);
    if (code == "cs" || code == "sk" || code == "sl") {
        return same(marks(kLow9, kLsq, kLowDq, kLdq), marks(kRsaq, kLsaq, kRaq, kLaq));
    }
    if (code == "da") return same(marks(kLsq, kRsq, kLdq, kRdq), marks(kRsaq, kLsaq, kRaq, kLaq));
    if (code == "de") {
        // The region reverses the roles: "de" with CH gives «…» and turns to „…“ as the
        // alternative, while plain "de" starts with „…“.
        if (region_is(region, "CH") || region_is(region, "LI")) {
            return same(marks(kLsaq, kRsaq, kLaq, kRaq), marks(kLow9, kLsq, kLowDq, kLdq));
        }
        return same(marks(kLow9, kLsq, kLowDq, kLdq), marks(kRsaq, kLsaq, kRaq, kLaq));
    }
    if (code == "el") return marks(kLsq, kRsq, kLaq, kRaq);
    if (code == "es") {
        // Without a region, Spanish is treated as that of Spain and gets «…». Other regions get
        // the default marks.
        if (!region || region_is(region, "ES")) return marks(kLdq, kRdq, kLaq, kRaq);
        return kDefault;
    }
    if (code == "et" || code == "is" || code == "lt" || code == "lv") return marks(kLow9, kLsq, kLowDq, kLdq);
    if (code == "fi" || code == "sv")
        return same(marks(kRsq, kRsq, kRdq, kRdq), marks(kRsq, kRsq, kRaq, kRaq));
    if (code == "fr") {
        if (region_is(region, "CH")) {
            return same(marks(kLsaqNarrow, kRsaqNarrow, kLaqNarrow, kRaqNarrow),
                        marks(kLsq, kRsq, kLdq, kRdq));
        }
        return same(marks(kLdq, kRdq, kLaqNarrow, kRaqNarrow), marks(kLsq, kRsq, kLdq, kRdq));
    }
    if (code == "gl") return marks(kLdq, kRdq, kLaq, kRaq);
    if (code == "he") return marks(kRsq, kRsq, kRdq, kRdq);
    if (code == "hr") return marks(kLsq, kRsq, kLowDq, kRdq);
    if (code == "hu" || code == "pl" || code == "ro") return marks(kRsq, kRsq, kLowDq, kRdq);
    if (code == "it") return same(marks(kLdq, kRdq, kLaq, kRaq), marks(kLsq, kRsq, kLdq, kRdq));
    if (code == "la") return same(marks(kLdq, kRdq, kLaq, kRaq), marks(kLdq, kRdq, kLaqNarrow, kRaqNarrow));
    if (code == "nb" || code == "nn" || code == "no") {
        return same(marks(kRsq, kRsq, kLaq, kRaq), marks(kLow9, kLsq, kLowDq, kLdq));
    }
    if (code == "ru") return marks(kLowDq, kLdq, kLaq, kRaq);
    if (code == "uk") return marks(kLdq, kRdq, kLaq, kRaq);
    // Languages without an entry reach this line, and the writing direction decides which default
    // they get.
    return lang::lang_is_rtl(lang) ? kRtlDefault : kDefault;
}

bool is_number(char32_t c) noexcept {
    // ASCII is settled without a Unicode lookup. Beyond it, letter-like and other numbers count as
    // well, so a quote after ½ is handled as one after a digit.
    if (c >= U'0' && c <= U'9') return true;
    if (c < 0x80) return false;
    const std::int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphabetic(char32_t c) noexcept {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    // U+FFFC, the object replacement character, counts as a letter. A single quote right after an
    // inline object can thus become an apostrophe instead of opening a quotation.
    return c == 0xFFFC || u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_whitespace(char32_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_opening_bracket(char32_t c) noexcept { return c == U'(' || c == U'[' || c == U'{'; }

}  // namespace

QuoteMarks quotes_for_language(const foundations::smart::Smart<SmartQuoteDict>& quotes, lang::Lang lang,
                               std::optional<lang::Region> region, bool alternative) {
    // The language's marks are the base, and each custom pair replaces its own half. A dictionary
    // that sets just the double quotes keeps the single ones of the language.
    QuoteMarks m = language_marks(lang, region, alternative);
    if (quotes.is_custom()) {
        const SmartQuoteDict& d = quotes.get();
        if (d.double_.is_custom()) {
            // These views point into the strings held by the quotes argument, so the returned
            // marks must not be used after it is gone.
            m.double_open = d.double_.get().open.view();
            m.double_close = d.double_.get().close.view();
        }
        if (d.single.is_custom()) {
            m.single_open = d.single.get().open.view();
            m.single_close = d.single.get().close.view();
        }
    }
    return m;
}

QuoteMarks quotes_from_styles(const foundations::styles::StyleChain& chain) {
    namespace el = foundations::element;
    const auto& elem = foundations::content::element_of<SmartQuoteElem>();
    // The fallback is a static object so that the choice below yields a reference and not a
    // temporary copy. With a copy, custom marks would be views into strings that are destroyed at
    // the end of the call.
    static const foundations::smart::Smart<SmartQuoteDict> kAuto;
    const auto* quotes = foundations::styles::style_chain_get<foundations::smart::Smart<SmartQuoteDict>>(
        chain, elem, el::field_index_of<SmartQuoteElem, &SmartQuoteElem::quotes>());
    const bool* alt = foundations::styles::style_chain_get<bool>(
        chain, elem, el::field_index_of<SmartQuoteElem, &SmartQuoteElem::alternative>());
    const auto& text = foundations::content::element_of<TextElem>();
    const lang::Lang* lang = foundations::styles::style_chain_get<lang::Lang>(chain, text, TextElem::kLang);
    const auto* region =
        foundations::styles::style_chain_get<std::optional<lang::Region>>(chain, text, TextElem::kRegion);
    // A null pointer means that the chain has no entry for the setting. The fallbacks are then the
    // automatic quotes, English, no region and no alternative marks.
    return quotes_for_language(quotes ? *quotes : kAuto, lang ? *lang : lang::Lang::english(),
                               region ? *region : std::nullopt, alt && *alt);
}

// Decides from the preceding character and the stack of open quotes, held as one bit per level
// with 1 for double. In "a 'b'" the first mark opens level one, the single quote after the space
// opens level two, the one after b closes it, and the last mark closes level one. Calls must
// follow text order, since each can change the stack.
std::string_view QuoteTracker::quote(std::optional<char32_t> before, const QuoteMarks& m, bool is_double) {
    // The start of the text counts as a space, so a quote there opens.
    const char32_t b = before.value_or(U' ');
    // The kind of the innermost recorded quote: 0 none, 1 single, 2 double.
    const int top = depth_ == 0 ? 0 : (((kinds_ >> (depth_ - 1)) & 1u) ? 2 : 1);
    const int kind = is_double ? 2 : 1;

    // After a number the mark is a prime, as in 6', unless a quote of the same kind is innermost.
    // In "in 1995" the last mark therefore goes on to close. The stack stays as it is.
    if (is_number(b) && top != kind) return is_double ? kDoublePrime : kPrime;
    // With no single quote innermost, a single mark after a letter is an apostrophe, as in don't.
    // It is not recorded, so no later mark is taken as its end.
    if (!is_double && top != 1 && is_alphabetic(b)) return kApostrophe;
    // After a space or an opening bracket the mark does not close but starts a nested quotation,
    // even if it has the same kind as the innermost one.
    if (top == kind && !is_whitespace(b) && !is_opening_bracket(b)) {
        --depth_;
        // Clears the bits at and above the new depth, so the stack holds no trace of closed
        // levels. Going from depth 2 to 1 leaves the mask 1, which keeps just the outermost bit.
        kinds_ &= depth_ == 0 ? 0u : (std::uint32_t(1) << depth_) - 1;
        return is_double ? m.double_close : m.single_close;
    }
    // At the depth limit the opening mark is still returned but not recorded, which keeps the
    // shift below within the 32-bit word. Later marks are then judged against the innermost
    // recorded quote.
    if (depth_ < kMaxDepth) {
        const std::uint32_t bit = std::uint32_t(1) << depth_;
        kinds_ = is_double ? (kinds_ | bit) : (kinds_ & ~bit);
        ++depth_;
    }
    return is_double ? m.double_open : m.single_open;
}

}  // namespace morla_library::text::smartquote
