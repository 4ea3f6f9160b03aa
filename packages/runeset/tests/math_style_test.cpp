/*
 * Checks the two steps that turn a plain character into its styled math form: select_math_style
 * picks a style from the character, variant, bold flag and italic choice, and styled_chars turns
 * character and style into one code point, or two when a variation selector follows. The first
 * test runs both steps in sequence over a table of inputs, while the others pass a named style
 * straight to styled_chars. Tables pin the exceptions, and sweeps over probe_chars check
 * properties of whole runs, with ICU's character names as an independent reference. The tests
 * share helpers but no mutable state.
 */
#include "runeset/math_style.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace runeset {
namespace {

using V = MathVariant;
using S = MathStyle;
// An absent italic choice is a third state, not the same as false: a serif x becomes U+1D465 with
// kAuto but stays a plain x with false.
constexpr std::optional<bool> kAuto = std::nullopt;
// Zero works as a marker because the selectors expected in the table are 0xFE00 and 0xFE01.
constexpr char32_t kNone = 0;

// The first four fields are the input of select_math_style, the last two the expected result. The
// rows are positional initialisers, so reordering the fields would silently change what they mean
// wherever the types still convert.
struct Case {
    char32_t c;
    V variant;
    bool bold;
    std::optional<bool> italic;
    char32_t first;
    char32_t selector;  // kNone: a single character
};

std::string describe(const Case& t) {
    // snprintf cuts off what does not fit, so a longer format would lose its tail rather than
    // overrun the buffer. The variant is printed as its enum number.
    char buf[96];
    std::snprintf(buf, sizeof buf, "U+%04X variant %d bold %d italic %s", static_cast<unsigned>(t.c),
                  static_cast<int>(t.variant), t.bold, !t.italic ? "auto" : (*t.italic ? "true" : "false"));
    return buf;
}

// Runs selection and mapping together, so a failing row does not tell which step went wrong; the
// later tests exercise the mapping alone and help to narrow it down.
TEST(MathStyleTest, SelectionAndMapping) {
    // Most expected values are the start of a run plus the letter's offset: italic small a is
    // U+1D44E, so x, 23 further on, is U+1D465. For h the sum would be U+1D455, which Unicode
    // leaves unassigned, hence U+210E. Where a variant has no form for a character, the row
    // expects another style's form instead: alpha in Fraktur or monospace comes out as the serif
    // italic U+1D6FC. Double-struck R with italic forced keeps its upright form U+211D, as the
    // italic double-struck set has just D, d, e, i and j.
    const Case cases[] = {
        // Defaults: small letters italic, capital Greek and digits upright.
        {U'x', V::Serif, false, kAuto, 0x1D465, kNone},
        {U'A', V::Serif, false, kAuto, 0x1D434, kNone},
        {U'h', V::Serif, false, kAuto, 0x210E, kNone},
        {0x0393, V::Serif, false, kAuto, 0x0393, kNone},
        {U'2', V::Serif, false, kAuto, U'2', kNone},
        {0x03B1, V::Serif, false, kAuto, 0x1D6FC, kNone},
        {0x03C2, V::Serif, false, kAuto, 0x1D70D, kNone},  // final sigma
        {0x2202, V::Serif, false, kAuto, 0x1D715, kNone},
        {0x03F5, V::Serif, false, kAuto, 0x1D716, kNone},
        {0x03D6, V::Serif, false, kAuto, 0x1D71B, kNone},
        {0x03F4, V::Serif, false, kAuto, 0x03F4, kNone},
        {0x2207, V::Serif, false, kAuto, 0x2207, kNone},
        {0x0127, V::Serif, false, kAuto, 0x210F, kNone},
        {0x0131, V::Serif, false, kAuto, 0x1D6A4, kNone},
        {0x0237, V::Serif, false, kAuto, 0x1D6A5, kNone},
        {0x05D0, V::Serif, false, kAuto, 0x2135, kNone},
        {0x05D3, V::Serif, false, kAuto, 0x2138, kNone},
        {0x03DC, V::Serif, false, kAuto, 0x03DC, kNone},
        {0x2211, V::Serif, false, kAuto, 0x2211, kNone},
        {U'+', V::Serif, false, kAuto, U'+', kNone},
        // Upright: everything plain, Hebrew included.
        {U'x', V::Serif, false, false, U'x', kNone},
        {0x03B1, V::Serif, false, false, 0x03B1, kNone},
        {0x0127, V::Serif, false, false, 0x0127, kNone},
        {0x05D0, V::Serif, false, false, 0x05D0, kNone},
        // Italic forced: capital Greek too.
        {0x0393, V::Serif, false, true, 0x1D6E4, kNone},
        {0x03F4, V::Serif, false, true, 0x1D6F3, kNone},
        {0x2207, V::Serif, false, true, 0x1D6FB, kNone},
        {U'2', V::Serif, false, true, U'2', kNone},
        // Bold.
        {U'x', V::Serif, true, kAuto, 0x1D499, kNone},
        {U'h', V::Serif, true, kAuto, 0x1D489, kNone},  // no hole in bold italic
        {0x0393, V::Serif, true, kAuto, 0x1D6AA, kNone},
        {0x0393, V::Serif, true, true, 0x1D71E, kNone},
        {U'2', V::Serif, true, kAuto, 0x1D7D0, kNone},
        {0x0127, V::Serif, true, kAuto, 0x210F, kNone},
        {0x03DC, V::Serif, true, kAuto, 0x1D7CA, kNone},
        {0x03DD, V::Serif, true, false, 0x1D7CB, kNone},
        {U'x', V::Serif, true, false, 0x1D431, kNone},
        {0x0131, V::Serif, true, false, 0x0131, kNone},
        {0x05D0, V::Serif, true, kAuto, 0x2135, kNone},
        {0x05D0, V::Serif, true, false, 0x05D0, kNone},
        // Sans-serif: Greek only in bold.
        {0x03B1, V::Sans, false, kAuto, 0x1D7AA, kNone},
        {0x03B1, V::Sans, false, false, 0x1D770, kNone},
        {0x0393, V::Sans, false, kAuto, 0x1D758, kNone},
        {0x0393, V::Sans, false, true, 0x1D792, kNone},
        {0x2202, V::Sans, true, false, 0x1D789, kNone},
        {U'x', V::Sans, false, kAuto, 0x1D639, kNone},
        {U'x', V::Sans, false, false, 0x1D5D1, kNone},
        {U'x', V::Sans, true, false, 0x1D605, kNone},
        {U'x', V::Sans, true, kAuto, 0x1D66D, kNone},
        {U'7', V::Sans, false, kAuto, 0x1D7E9, kNone},
        {U'7', V::Sans, true, kAuto, 0x1D7F3, kNone},
        {0x0131, V::Sans, false, kAuto, 0x1D6A4, kNone},  // fallback
        // Monospace: Latin and digits; Greek falls back.
        {U'a', V::Mono, false, kAuto, 0x1D68A, kNone},
        {U'0', V::Mono, true, kAuto, 0x1D7F6, kNone},
        {0x03B1, V::Mono, false, kAuto, 0x1D6FC, kNone},
        {0x0393, V::Mono, false, kAuto, 0x0393, kNone},
        {0x0393, V::Mono, true, kAuto, 0x1D6AA, kNone},
        // Double-struck.
        {U'R', V::Bb, false, kAuto, 0x211D, kNone},
        {U'A', V::Bb, false, kAuto, 0x1D538, kNone},
        {U'd', V::Bb, false, kAuto, 0x1D555, kNone},
        {U'd', V::Bb, false, true, 0x2146, kNone},
        {U'D', V::Bb, false, true, 0x2145, kNone},
        {U'j', V::Bb, false, true, 0x2149, kNone},
        {U'R', V::Bb, false, true, 0x211D, kNone},
        {0x2211, V::Bb, false, kAuto, 0x2140, kNone},
        {0x0393, V::Bb, false, kAuto, 0x213E, kNone},
        {0x03C0, V::Bb, true, kAuto, 0x213C, kNone},
        {U'1', V::Bb, false, kAuto, 0x1D7D9, kNone},
        {U'x', V::Bb, true, kAuto, 0x1D569, kNone},  // no bold double-struck
        {0x03B1, V::Bb, false, kAuto, 0x1D6FC, kNone},
        // Chancery and roundhand: script letters with a variation selector.
        {U'L', V::Cal, false, kAuto, 0x2112, 0xFE00},
        {U'L', V::Scr, false, kAuto, 0x2112, 0xFE01},
        {U'a', V::Cal, false, kAuto, 0x1D4B6, 0xFE00},
        {U'e', V::Scr, false, false, 0x212F, 0xFE01},
        {U'L', V::Cal, true, kAuto, 0x1D4DB, 0xFE00},
        {U'B', V::Scr, true, kAuto, 0x1D4D1, 0xFE01},
        {U'1', V::Cal, false, kAuto, U'1', kNone},
        {0x03B1, V::Scr, false, kAuto, 0x1D6FC, kNone},
        // Fraktur.
        {U'Z', V::Frak, false, kAuto, 0x2128, kNone},
        {U'A', V::Frak, false, false, 0x1D504, kNone},
        {U'Z', V::Frak, true, kAuto, 0x1D585, kNone},
        {0x03B1, V::Frak, false, kAuto, 0x1D6FC, kNone},
        {U'3', V::Frak, true, kAuto, 0x1D7D1, kNone},
    };
    for (const Case& t : cases) {
        // The style depends on the character too, not just on the three settings: with serif, no
        // bold and automatic italic, alpha turns italic while capital gamma stays as it is.
        const MathStyle style = select_math_style(t.c, t.variant, t.bold, t.italic);
        const StyledChars got = styled_chars(t.c, style);
        // kNone belongs to the table alone, so it selects the one-character form here and is not
        // handed on as a second character.
        const StyledChars want =
            t.selector == kNone ? StyledChars(t.first) : StyledChars(t.first, t.selector);
        // The message shows just the first code point of the result. If that equals the expected
        // one and the row still fails, the difference lies in the selector.
        EXPECT_EQ(got, want) << describe(t) << " got U+" << std::hex << static_cast<unsigned>(got[0]);
    }
}

// Pins the mappings that start plus offset cannot give, because the target lies outside the run.
// Script B would be U+1D49C + 1 = U+1D49D, an unassigned place, and is U+212C instead; Fraktur C
// would be U+1D506 and is U+212D. The characters without a regular run of their own, such as the
// dotless letters and the Hebrew ones, are listed here as well.
TEST(MathStyleTest, LetterlikeHoles) {
    struct Hole {
        S style;
        char32_t c;
        char32_t to;
    };
    const Hole holes[] = {
        {S::Italic, U'h', 0x210E},
        {S::Italic, 0x0127, 0x210F},
        {S::Italic, 0x0131, 0x1D6A4},
        {S::Italic, 0x0237, 0x1D6A5},
        {S::Script, U'B', 0x212C},
        {S::Script, U'E', 0x2130},
        {S::Script, U'F', 0x2131},
        {S::Script, U'H', 0x210B},
        {S::Script, U'I', 0x2110},
        {S::Script, U'L', 0x2112},
        {S::Script, U'M', 0x2133},
        {S::Script, U'R', 0x211B},
        {S::Script, U'e', 0x212F},
        {S::Script, U'g', 0x210A},
        {S::Script, U'o', 0x2134},
        {S::Fraktur, U'C', 0x212D},
        {S::Fraktur, U'H', 0x210C},
        {S::Fraktur, U'I', 0x2111},
        {S::Fraktur, U'R', 0x211C},
        {S::Fraktur, U'Z', 0x2128},
        {S::DoubleStruck, U'C', 0x2102},
        {S::DoubleStruck, U'H', 0x210D},
        {S::DoubleStruck, U'N', 0x2115},
        {S::DoubleStruck, U'P', 0x2119},
        {S::DoubleStruck, U'Q', 0x211A},
        {S::DoubleStruck, U'R', 0x211D},
        {S::DoubleStruck, U'Z', 0x2124},
        {S::DoubleStruck, 0x0393, 0x213E},
        {S::DoubleStruck, 0x03A0, 0x213F},
        {S::DoubleStruck, 0x03B3, 0x213D},
        {S::DoubleStruck, 0x03C0, 0x213C},
        {S::DoubleStruck, 0x2211, 0x2140},
        {S::DoubleStruckItalic, U'D', 0x2145},
        {S::DoubleStruckItalic, U'd', 0x2146},
        {S::DoubleStruckItalic, U'e', 0x2147},
        {S::DoubleStruckItalic, U'i', 0x2148},
        {S::DoubleStruckItalic, U'j', 0x2149},
        {S::Hebrew, 0x05D0, 0x2135},
        {S::Hebrew, 0x05D1, 0x2136},
        {S::Hebrew, 0x05D2, 0x2137},
        {S::Hebrew, 0x05D3, 0x2138},
    };
    for (const Hole& h : holes) {
        // The whole result is compared, not just its first character, so a stray selector on one
        // of these styles would fail too.
        EXPECT_EQ(styled_chars(h.c, h.style), StyledChars(h.to))
            << "style " << static_cast<int>(h.style) << " U+" << std::hex << static_cast<unsigned>(h.c);
    }
    // The script holes carry over into chancery and roundhand; the bold
    // script run has none.
    for (char32_t c : {U'B', U'E', U'F', U'H', U'I', U'L', U'M', U'R', U'e', U'g', U'o'}) {
        // The expected base is taken from the script mapping, which the table above has already
        // tied to fixed values for these eleven letters. L, for example, gives U+2112 and must
        // keep it under both selectors.
        const char32_t script = styled_chars(c, S::Script)[0];
        EXPECT_EQ(styled_chars(c, S::Chancery), StyledChars(script, 0xFE00));
        EXPECT_EQ(styled_chars(c, S::Roundhand), StyledChars(script, 0xFE01));
        // The base must come from the bold script run here: L is U+1D4D0 + 11 = U+1D4DB, not the
        // letterlike U+2112. BoldRoundhand is not compared in this loop; the bold roundhand row of
        // SelectionAndMapping covers it for B.
        EXPECT_EQ(styled_chars(c, S::BoldChancery), StyledChars(styled_chars(c, S::BoldScript)[0], 0xFE00));
    }
}

// All characters any style touches, plus a few no style covers.
std::vector<char32_t> probe_chars() {
    std::vector<char32_t> out;
    for (char32_t c = U'A'; c <= U'Z'; ++c) out.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) out.push_back(c);
    for (char32_t c = U'0'; c <= U'9'; ++c) out.push_back(c);
    // Both Greek ranges span 25 code points. The hole at U+03A2 stays in on purpose, since plain
    // offset arithmetic would give it a mapping.
    for (char32_t c = 0x0391; c <= 0x03A9; ++c) out.push_back(c);  // with the unassigned U+03A2
    for (char32_t c = 0x03B1; c <= 0x03C9; ++c) out.push_back(c);
    // The last entries are there to come back unchanged: U+03DE and U+00E9 have no math forms, and
    // U+1D400 is already a styled letter. A character newly given a mapping has to be added to
    // this function, or neither sweep will see it.
    for (char32_t c :
         {0x03F4, 0x2207, 0x2202, 0x03F5, 0x03D1, 0x03F0, 0x03D5, 0x03F1, 0x03D6, 0x03DC, 0x03DD,
          0x0127, 0x0131, 0x0237, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x2211, 0x03DE, 0x00E9, 0x1D400})
        out.push_back(c);
    return out;
}

// Within one style, distinct characters map to distinct code points inside
// the math or letterlike blocks, and only chancery and roundhand add a
// selector, only to Latin letters.
TEST(MathStyleTest, MappingsAreInjectiveAndInBlock) {
    // Walks the enum by number, which relies on the values running without gaps from 0 to Hebrew.
    // A style added after Hebrew would not be visited until this bound is moved.
    for (int s = 0; s <= static_cast<int>(S::Hebrew); ++s) {
        const S style = static_cast<S>(s);
        const bool selects = style == S::Chancery || style == S::BoldChancery || style == S::Roundhand ||
                             style == S::BoldRoundhand;
        std::map<char32_t, char32_t> seen;
        for (char32_t c : probe_chars()) {
            const StyledChars r = styled_chars(c, style);
            const bool latin = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
            // The size must be 2 exactly when a selecting style meets a Latin letter. A digit
            // under Chancery therefore has to stay a single character, and so does a Greek letter.
            EXPECT_EQ(r.size(), selects && latin ? 2u : 1u) << s << " " << static_cast<unsigned>(c);
            // Characters the style leaves alone are outside the block check and do not enter the
            // map, so the uniqueness check covers just the changed ones.
            if (r[0] == c) continue;
            // The two ranges are the Mathematical Alphanumeric Symbols and the Letterlike Symbols
            // blocks.
            EXPECT_TRUE((r[0] >= 0x1D400 && r[0] <= 0x1D7FF) || (r[0] >= 0x2100 && r[0] <= 0x214F))
                << s << " " << static_cast<unsigned>(c);
            // emplace keeps an existing entry, so on a clash `it` still points at the earlier
            // character and the message can name both sources.
            const auto [it, fresh] = seen.emplace(r[0], c);
            EXPECT_TRUE(fresh) << "style " << s << ": U+" << std::hex << static_cast<unsigned>(c) << " and U+"
                               << static_cast<unsigned>(it->second) << " both map to U+"
                               << static_cast<unsigned>(r[0]);
        }
        // U+03A2 is unassigned, but its place in the math runs is used by the capital theta
        // symbol: U+1D6E2 + 17 = U+1D6F3, the italic form of U+03F4. Mapping U+03A2 by offset
        // would collide with that.
        EXPECT_EQ(styled_chars(0x03A2, style), StyledChars(0x03A2));
        // A character that is already styled must pass through, so applying a style to it does not
        // shift it again.
        EXPECT_EQ(styled_chars(0x1D400, style), StyledChars(0x1D400));
    }
}

std::string char_name(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    char buf[128];
    // u_charName returns the length without the terminator, and the string is built from that
    // length. A failing lookup gives an empty string, which shows up as a name mismatch instead of
    // stopping the test.
    const int32_t n = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, buf, sizeof buf, &status);
    return U_SUCCESS(status) ? std::string(buf, n) : std::string();
}

// The name a styled character has, built from the plain character's name.
std::string math_name(std::string_view prefix, char32_t c) {
    std::string base = char_name(c);
    // Takes out the first occurrence of each word that the math names leave out. With the prefix
    // "BOLD ", "LATIN SMALL LETTER A" shrinks to "SMALL A" and becomes "MATHEMATICAL BOLD SMALL
    // A"; "GREEK LUNATE EPSILON SYMBOL" shrinks to "EPSILON SYMBOL". The blank belongs to each
    // dropped word, otherwise double spaces would remain.
    for (std::string_view drop : {"LATIN ", "GREEK ", "LETTER ", "LUNATE "}) {
        if (auto at = base.find(drop); at != std::string::npos) base.erase(at, drop.size());
    }
    return "MATHEMATICAL " + std::string(prefix) + base;
}

// Each mapped character inside the math block is the one Unicode names for
// that style; this checks every offset of every run.
TEST(MathStyleTest, MappedCharactersHaveTheirStyleNames) {
    // Each prefix ends in a space because math_name joins it directly to the shortened name.
    // Chancery and roundhand are left out: their base characters are the script ones, which the
    // script rows check.
    const std::pair<S, std::string_view> prefixes[] = {
        {S::Bold, "BOLD "},
        {S::Italic, "ITALIC "},
        {S::BoldItalic, "BOLD ITALIC "},
        {S::Script, "SCRIPT "},
        {S::BoldScript, "BOLD SCRIPT "},
        {S::Fraktur, "FRAKTUR "},
        {S::BoldFraktur, "BOLD FRAKTUR "},
        {S::SansSerif, "SANS-SERIF "},
        {S::SansSerifBold, "SANS-SERIF BOLD "},
        {S::SansSerifItalic, "SANS-SERIF ITALIC "},
        {S::SansSerifBoldItalic, "SANS-SERIF BOLD ITALIC "},
        {S::Monospace, "MONOSPACE "},
        {S::DoubleStruck, "DOUBLE-STRUCK "},
    };
    int checked = 0;
    for (const auto& [style, prefix] : prefixes) {
        for (char32_t c : probe_chars()) {
            const char32_t r = styled_chars(c, style)[0];
            // Letterlike targets are skipped because their names follow no such pattern; U+210E,
            // for instance, is named PLANCK CONSTANT. The last condition is needed for the probe
            // U+1D400, which lies inside the block though no style has changed it.
            if (r < 0x1D400 || r > 0x1D7FF || r == c) continue;
            std::string want = math_name(prefix, c);
            // Unicode names U+03DC "GREEK LETTER DIGAMMA" without the word CAPITAL, while the math
            // character's name has it, so the built name would not match.
            if (c == 0x03DC) want = "MATHEMATICAL BOLD CAPITAL DIGAMMA";
            EXPECT_EQ(char_name(r), want) << "U+" << std::hex << static_cast<unsigned>(c);
            ++checked;
        }
    }
    // The loop skips whatever is not mapped into the block, so a mapping that returned its input
    // would pass without a single comparison. This floor makes that fail.
    EXPECT_GT(checked, 900);
}

}  // namespace
}  // namespace runeset
