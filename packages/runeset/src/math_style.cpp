// Math letter styles. The Mathematical Alphanumeric Symbols block lays out
// each style as a run of 52 Latin letters, 58 Greek slots or 10 digits; the
// letters that Unicode had encoded earlier (mostly in Letterlike Symbols)
// leave holes in those runs and are taken from where they already live.
#include "runeset/math_style.hpp"

namespace runeset {
namespace {

// Groups characters that react alike to the bold and italic flags, so variant_style and
// fallback_style can branch on a group instead of on code points. Other covers whatever classify
// does not list, and its fallback is Plain.
enum class CharClass : std::uint8_t {
    Latin,
    Digit,
    CapitalGreek,
    SmallGreek,
    GreekVariant,
    Partial,
    Digamma,
    Dotless,
    Hebrew,
    Other,
};

// ASCII letters only: an accented letter such as U+00E9 ends up in CharClass::Other and is
// returned unstyled.
constexpr bool is_latin(char32_t c) noexcept { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
constexpr bool is_digit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }

constexpr CharClass classify(char32_t c) noexcept {
    if (is_latin(c)) return CharClass::Latin;
    if (is_digit(c)) return CharClass::Digit;
    // The range also takes in the unassigned U+03A2. That does no harm, because greek_index
    // answers -1 for it and map_char then returns it unchanged.
    if ((c >= 0x0391 && c <= 0x03A9) || c == 0x03F4 || c == 0x2207) return CharClass::CapitalGreek;
    if (c >= 0x03B1 && c <= 0x03C9) return CharClass::SmallGreek;
    switch (c) {
        case 0x03D1:
        case 0x03D5:
        case 0x03D6:
        case 0x03F0:
        case 0x03F1:
        case 0x03F5:
            return CharClass::GreekVariant;
        case 0x2202:
            return CharClass::Partial;
        case 0x03DC:
        case 0x03DD:
            return CharClass::Digamma;
        case 0x0127:
        case 0x0131:
        case 0x0237:
            return CharClass::Dotless;
        case 0x05D0:
        case 0x05D1:
        case 0x05D2:
        case 0x05D3:
            return CharClass::Hebrew;
        default:
            return CharClass::Other;
    }
}

// Greek-like classes that follow the small letters in the fallback.
constexpr bool is_small_greek_like(CharClass k) noexcept {
    return k == CharClass::SmallGreek || k == CharClass::GreekVariant || k == CharClass::Partial;
}

// Unicode has double-struck italic forms for just these five letters, U+2145 to U+2149, so this
// list must match the DoubleStruckItalic cases in map_char.
constexpr bool is_double_struck_italic_letter(char32_t c) noexcept {
    return c == U'D' || c == U'd' || c == U'e' || c == U'i' || c == U'j';
}

// Tests the character and not its class, because the summation sign U+2211 is classed as Other and
// would otherwise miss its double-struck form.
constexpr bool is_double_struck_greek(char32_t c) noexcept {
    return c == 0x0393 || c == 0x03A0 || c == 0x03B3 || c == 0x03C0 || c == 0x2211;
}

// The variant's own rule; nullopt hands the character to the fallback.
constexpr std::optional<MathStyle> variant_style(char32_t c, CharClass k, MathVariant variant, bool bold,
                                                 std::optional<bool> italic) noexcept {
    // The italic flag has three states. Unset is neither upright nor forced italic: Latin and
    // small Greek then slant by default, while capital Greek stays upright unless italic is
    // explicitly true.
    const bool upright = italic == false;
    switch (variant) {
        case MathVariant::Serif:
            return std::nullopt;
        case MathVariant::Frak:
            // Fraktur exists for Latin letters only, so digits and Greek go to the fallback and
            // come out as they would in Serif.
            if (k == CharClass::Latin) return bold ? MathStyle::BoldFraktur : MathStyle::Fraktur;
            return std::nullopt;
        case MathVariant::Sans:
            if (k == CharClass::Latin) {
                // With italic unset, x becomes SansSerifItalic: latin_index gives 49 and U+1D608 +
                // 49 is U+1D639. Only an explicit false keeps it upright.
                if (upright) return bold ? MathStyle::SansSerifBold : MathStyle::SansSerif;
                return bold ? MathStyle::SansSerifBoldItalic : MathStyle::SansSerifItalic;
            }
            // Digits have no slanted forms in Unicode, so the italic flag is ignored here.
            if (k == CharClass::Digit) return bold ? MathStyle::SansSerifBold : MathStyle::SansSerif;
            // Sans-serif Greek exists only in bold.
            if (k == CharClass::CapitalGreek) {
                // The bold flag is not consulted, since there is no lighter weight to choose.
                // Unlike the small letters below, capitals slant only on an explicit true.
                return italic == true ? MathStyle::SansSerifBoldItalic : MathStyle::SansSerifBold;
            }
            if (is_small_greek_like(k))
                return upright ? MathStyle::SansSerifBold : MathStyle::SansSerifBoldItalic;
            return std::nullopt;
        case MathVariant::Mono:
            // Monospace has a single weight and slope, so both flags are dropped for letters and
            // digits. Greek still honours them through the fallback.
            if (k == CharClass::Latin || k == CharClass::Digit) return MathStyle::Monospace;
            return std::nullopt;
        case MathVariant::Bb:
            // Must come before the general test below: these five are Latin letters too and would
            // be caught there as upright DoubleStruck.
            if (italic == true && is_double_struck_italic_letter(c)) return MathStyle::DoubleStruckItalic;
            if (is_double_struck_greek(c) || k == CharClass::Latin || k == CharClass::Digit) {
                return MathStyle::DoubleStruck;
            }
            return std::nullopt;
        case MathVariant::Cal:
            if (k == CharClass::Latin) return bold ? MathStyle::BoldChancery : MathStyle::Chancery;
            return std::nullopt;
        case MathVariant::Scr:
            if (k == CharClass::Latin) return bold ? MathStyle::BoldRoundhand : MathStyle::Roundhand;
            return std::nullopt;
    }
    return std::nullopt;
}

// Picks the style for characters the variant has no rule for, following mathematical custom:
// letters and small Greek slant by default, capital Greek and digits stand upright.
constexpr MathStyle fallback_style(CharClass k, bool bold, std::optional<bool> italic) noexcept {
    const bool upright = italic == false;
    const bool forced_italic = italic == true;
    if (k == CharClass::Latin || is_small_greek_like(k)) {
        if (bold) return upright ? MathStyle::Bold : MathStyle::BoldItalic;
        return upright ? MathStyle::Plain : MathStyle::Italic;
    }
    switch (k) {
        case CharClass::CapitalGreek:
            if (bold) return forced_italic ? MathStyle::BoldItalic : MathStyle::Bold;
            return forced_italic ? MathStyle::Italic : MathStyle::Plain;
        case CharClass::Digit:
        case CharClass::Digamma:
            // Italic is ignored on purpose: map_char has no digit or digamma in its Italic and
            // BoldItalic runs, so choosing those would lose the bold as well.
            return bold ? MathStyle::Bold : MathStyle::Plain;
        case CharClass::Dotless:
            // Bold is ignored because map_char styles the dotless letters and U+0127 under Italic
            // only; BoldItalic would leave them unchanged.
            return upright ? MathStyle::Plain : MathStyle::Italic;
        case CharClass::Hebrew:
            // MathStyle::Hebrew swaps the letter for its mathematical symbol, so an explicit
            // upright request keeps the ordinary letter. Bold has no effect.
            return upright ? MathStyle::Plain : MathStyle::Hebrew;
        default:
            return MathStyle::Plain;
    }
}

// Index of a Latin letter in a 52-letter run (A-Z, then a-z), or -1.
constexpr int latin_index(char32_t c) noexcept {
    // Capitals fill 0 to 25 and small letters 26 to 51, matching the runs: h gives 26 + 7 = 33.
    if (c >= U'A' && c <= U'Z') return static_cast<int>(c - U'A');
    if (c >= U'a' && c <= U'z') return 26 + static_cast<int>(c - U'a');
    return -1;
}

// Slot of a character in a 58-slot Greek run, or -1: capitals Α to Ρ, ϴ in
// the place of the unassigned U+03A2, Σ to Ω, ∇, the small letters α to ω,
// then ∂ ϵ ϑ ϰ ϕ ϱ ϖ.
constexpr int greek_index(char32_t c) noexcept {
    // Capitals take slots 0 to 24 by plain offset. U+03A2 would land on slot 17, which belongs to
    // U+03F4, so it is rejected here.
    if (c >= 0x0391 && c <= 0x03A9) return c == 0x03A2 ? -1 : static_cast<int>(c - 0x0391);
    // Slot 25 is left for nabla, so alpha starts at 26 and omega, U+03C9, ends at 50. The symbols
    // below fill 51 to 57.
    if (c >= 0x03B1 && c <= 0x03C9) return 26 + static_cast<int>(c - 0x03B1);
    switch (c) {
        case 0x03F4:
            return 17;
        case 0x2207:
            return 25;
        case 0x2202:
            return 51;
        case 0x03F5:
            return 52;
        case 0x03D1:
            return 53;
        case 0x03F0:
            return 54;
        case 0x03D5:
            return 55;
        case 0x03F1:
            return 56;
        case 0x03D6:
            return 57;
        default:
            return -1;
    }
}

constexpr int digit_index(char32_t c) noexcept { return is_digit(c) ? static_cast<int>(c - U'0') : -1; }

// The index must not be negative: -1 would wrap around to the code point before the run. Callers
// therefore check the result of the index functions first.
constexpr char32_t at(char32_t base, int index) noexcept { return base + static_cast<char32_t>(index); }

// Expects li to be latin_index(c) and not -1. The listed letters are the holes of the script run:
// B would compute to U+1D49D, which is unassigned, so U+212C is returned instead. The bold script
// run has no holes and needs no such table.
constexpr char32_t script_letter(char32_t c, int li) noexcept {
    switch (c) {
        case U'B':
            return 0x212C;
        case U'E':
            return 0x2130;
        case U'F':
            return 0x2131;
        case U'H':
            return 0x210B;
        case U'I':
            return 0x2110;
        case U'L':
            return 0x2112;
        case U'M':
            return 0x2133;
        case U'R':
            return 0x211B;
        case U'e':
            return 0x212F;
        case U'g':
            return 0x210A;
        case U'o':
            return 0x2134;
        default:
            return at(0x1D49C, li);
    }
}

// Same contract as script_letter, with the five holes of the Fraktur run. C, for example, would
// compute to U+1D506, which is unassigned.
constexpr char32_t fraktur_letter(char32_t c, int li) noexcept {
    switch (c) {
        case U'C':
            return 0x212D;
        case U'H':
            return 0x210C;
        case U'I':
            return 0x2111;
        case U'R':
            return 0x211C;
        case U'Z':
            return 0x2128;
        default:
            return at(0x1D504, li);
    }
}

// Same contract again. The seven capitals listed were encoded earlier as number-set symbols and
// the like; all small letters come from the run.
constexpr char32_t double_struck_letter(char32_t c, int li) noexcept {
    switch (c) {
        case U'C':
            return 0x2102;
        case U'H':
            return 0x210D;
        case U'N':
            return 0x2115;
        case U'P':
            return 0x2119;
        case U'Q':
            return 0x211A;
        case U'R':
            return 0x211D;
        case U'Z':
            return 0x2124;
        default:
            return at(0x1D538, li);
    }
}

// Variation selectors 1 and 2. Chancery and roundhand share the same script code points, and the
// selector after the letter is all that tells them apart; a font that ignores it shows both alike.
constexpr char32_t kChanceryVs = 0xFE00;
constexpr char32_t kRoundhandVs = 0xFE01;

// Turns a character and a style into the characters to output. Each case tries the runs that exist
// for its style, and a character without a form there breaks out of the switch and is returned as
// it came, so any pairing of character and style is valid input.
constexpr StyledChars map_char(char32_t c, MathStyle style) noexcept {
    const int li = latin_index(c);
    switch (style) {
        case MathStyle::Plain:
            break;
        case MathStyle::Bold: {
            if (li >= 0) return StyledChars(at(0x1D400, li));
            // Covers the whole 58-slot run: alpha has slot 26, so it becomes U+1D6A8 + 26 =
            // U+1D6C2.
            if (int g = greek_index(c); g >= 0) return StyledChars(at(0x1D6A8, g));
            // The digammas lie outside the 58 slots and have styled forms in bold only.
            if (c == 0x03DC) return StyledChars(0x1D7CA);
            if (c == 0x03DD) return StyledChars(0x1D7CB);
            if (int d = digit_index(c); d >= 0) return StyledChars(at(0x1D7CE, d));
            break;
        }
        case MathStyle::Italic: {
            // Must precede the run lookup: h would compute to U+1D434 + 33 = U+1D455, an
            // unassigned hole, and the letter already exists as the Planck constant U+210E.
            if (c == U'h') return StyledChars(0x210E);
            if (li >= 0) return StyledChars(at(0x1D434, li));
            if (c == 0x0127) return StyledChars(0x210F);
            if (c == 0x0131) return StyledChars(0x1D6A4);
            if (c == 0x0237) return StyledChars(0x1D6A5);
            if (int g = greek_index(c); g >= 0) return StyledChars(at(0x1D6E2, g));
            break;
        }
        case MathStyle::BoldItalic: {
            // There are no bold italic digits, so a digit passed with this style falls through
            // unchanged; fallback_style picks Bold for digits instead.
            if (li >= 0) return StyledChars(at(0x1D468, li));
            if (int g = greek_index(c); g >= 0) return StyledChars(at(0x1D71C, g));
            break;
        }
        case MathStyle::Script:
            // Script and BoldScript emit the bare letter without a selector. select_math_style
            // does not choose them, so they serve callers that name the style themselves.
            if (li >= 0) return StyledChars(script_letter(c, li));
            break;
        case MathStyle::BoldScript:
            if (li >= 0) return StyledChars(at(0x1D4D0, li));
            break;
        case MathStyle::Fraktur:
            if (li >= 0) return StyledChars(fraktur_letter(c, li));
            break;
        case MathStyle::BoldFraktur:
            if (li >= 0) return StyledChars(at(0x1D56C, li));
            break;
        case MathStyle::SansSerif: {
            if (li >= 0) return StyledChars(at(0x1D5A0, li));
            // The run has no Greek at this weight, which is why variant_style sends sans-serif
            // Greek to the bold styles.
            if (int d = digit_index(c); d >= 0) return StyledChars(at(0x1D7E2, d));
            break;
        }
        case MathStyle::SansSerifBold: {
            if (li >= 0) return StyledChars(at(0x1D5D4, li));
            if (int g = greek_index(c); g >= 0) return StyledChars(at(0x1D756, g));
            if (int d = digit_index(c); d >= 0) return StyledChars(at(0x1D7EC, d));
            break;
        }
        case MathStyle::SansSerifItalic:
            if (li >= 0) return StyledChars(at(0x1D608, li));
            break;
        case MathStyle::SansSerifBoldItalic: {
            if (li >= 0) return StyledChars(at(0x1D63C, li));
            if (int g = greek_index(c); g >= 0) return StyledChars(at(0x1D790, g));
            break;
        }
        case MathStyle::Monospace: {
            if (li >= 0) return StyledChars(at(0x1D670, li));
            if (int d = digit_index(c); d >= 0) return StyledChars(at(0x1D7F6, d));
            break;
        }
        case MathStyle::DoubleStruck: {
            if (li >= 0) return StyledChars(double_struck_letter(c, li));
            if (int d = digit_index(c); d >= 0) return StyledChars(at(0x1D7D8, d));
            // These five symbols sit in the Letterlike Symbols block in an order unrelated to the
            // Greek alphabet, so they are listed one by one.
            switch (c) {
                case 0x0393:
                    return StyledChars(0x213E);
                case 0x03A0:
                    return StyledChars(0x213F);
                case 0x03B3:
                    return StyledChars(0x213D);
                case 0x03C0:
                    return StyledChars(0x213C);
                case 0x2211:
                    return StyledChars(0x2140);
                default:
                    break;
            }
            break;
        }
        case MathStyle::DoubleStruckItalic:
            switch (c) {
                case U'D':
                    return StyledChars(0x2145);
                case U'd':
                    return StyledChars(0x2146);
                case U'e':
                    return StyledChars(0x2147);
                case U'i':
                    return StyledChars(0x2148);
                case U'j':
                    return StyledChars(0x2149);
                default:
                    break;
            }
            break;
        case MathStyle::Chancery:
            // The selector must come second, since it modifies the character before it. Holes in
            // the script run are handled by script_letter as usual.
            if (li >= 0) return StyledChars(script_letter(c, li), kChanceryVs);
            break;
        case MathStyle::BoldChancery:
            if (li >= 0) return StyledChars(at(0x1D4D0, li), kChanceryVs);
            break;
        case MathStyle::Roundhand:
            if (li >= 0) return StyledChars(script_letter(c, li), kRoundhandVs);
            break;
        case MathStyle::BoldRoundhand:
            if (li >= 0) return StyledChars(at(0x1D4D0, li), kRoundhandVs);
            break;
        case MathStyle::Hebrew:
            // Alef to dalet map in order to U+2135 to U+2138, so bet, U+05D1, gives U+2136.
            if (c >= 0x05D0 && c <= 0x05D3) return StyledChars(0x2135 + (c - 0x05D0));
            break;
    }
    // Reached for Plain and for every character the chosen style has no form for.
    return StyledChars(c);
}

}  // namespace

// Classifies once, then lets the variant's rule win over the fallback. The result may be a style
// that leaves c unchanged, as with operators, which get Plain.
MathStyle select_math_style(char32_t c, MathVariant variant, bool bold, std::optional<bool> italic) noexcept {
    const CharClass k = classify(c);
    if (auto style = variant_style(c, k, variant, bold, italic)) return *style;
    return fallback_style(k, bold, italic);
}

StyledChars styled_chars(char32_t c, MathStyle style) noexcept { return map_char(c, style); }

}  // namespace runeset
