// Numbering patterns: parsing, the numeral system of each kind, formatting,
// and the casts and equality of numberings.
#include "morla_library/model/numbering.hpp"

#include <array>
#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::model::numbering {

namespace fnd = foundations;
using morla_utils::err;
using runeset::AdditiveSymbol;
using runeset::NumeralSystem;

namespace {

// ---- symbol tables of the kinds -------------------------------------------------

constexpr std::string_view kArabicDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
// The index is the number itself: 51 symbols for 0 to 50, which is why the entry in kSystems sets
// the limit to 50.
constexpr std::string_view kCircled[] = {
    "⓪",  "①",  "②",  "③",  "④",  "⑤",  "⑥",  "⑦",  "⑧",  "⑨",  "⑩",  "⑪",  "⑫",  "⑬",  "⑭",  "⑮",  "⑯",
    "⑰",  "⑱",  "⑲",  "⑳",  "㉑", "㉒", "㉓", "㉔", "㉕", "㉖", "㉗", "㉘", "㉙", "㉚", "㉛", "㉜", "㉝",
    "㉞", "㉟", "㊱", "㊲", "㊳", "㊴", "㊵", "㊶", "㊷", "㊸", "㊹", "㊺", "㊻", "㊼", "㊽", "㊾", "㊿"};
// Starts at one, so number n sits at index n - 1, and the ten symbols match the limit of 10 in
// kSystems.
constexpr std::string_view kDoubleCircled[] = {"⓵", "⓶", "⓷", "⓸", "⓹", "⓺", "⓻", "⓼", "⓽", "⓾"};
// Used as a bijective system, with no zero digit: 26 is z, 27 is aa and 28 is ab.
constexpr std::string_view kLowerLatin[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                            "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::string_view kUpperLatin[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                            "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
// Entries run from the largest value to the smallest, and the subtractive pairs are entries of
// their own. Taking the largest value that fits therefore writes 1994 as m, cm, xc, iv. The
// overlined letters stand for thousands, and the last entry serves the number 0 alone.
constexpr AdditiveSymbol kLowerRoman[] = {
    {"m̅", 1000000}, {"d̅", 500000}, {"c̅", 100000}, {"l̅", 50000}, {"x̅", 10000}, {"v̅", 5000}, {"i̅v̅", 4000},
    {"m", 1000},    {"cm", 900},   {"d", 500},    {"cd", 400},  {"c", 100},   {"xc", 90},  {"l", 50},
    {"xl", 40},     {"x", 10},     {"ix", 9},     {"v", 5},     {"iv", 4},    {"i", 1},    {"n", 0}};
constexpr AdditiveSymbol kUpperRoman[] = {
    {"M̅", 1000000}, {"D̅", 500000}, {"C̅", 100000}, {"L̅", 50000}, {"X̅", 10000}, {"V̅", 5000}, {"I̅V̅", 4000},
    {"M", 1000},    {"CM", 900},   {"D", 500},    {"CD", 400},  {"C", 100},   {"XC", 90},  {"L", 50},
    {"XL", 40},     {"X", 10},     {"IX", 9},     {"V", 5},     {"IV", 4},    {"I", 1},    {"N", 0}};
// One sign per decimal place, largest first: 1234 is made of the entries for 1000, 200, 30 and 4.
// The unit 6 is a pair of letters, while 6000 uses a single letter after the thousands mark. Zero
// has its own sign.
constexpr AdditiveSymbol kLowerGreek[] = {
    {"͵θ", 9000}, {"͵η", 8000}, {"͵ζ", 7000}, {"͵ϛ", 6000}, {"͵ε", 5000}, {"͵δ", 4000}, {"͵γ", 3000},
    {"͵β", 2000}, {"͵α", 1000}, {"ϡ", 900},   {"ω", 800},   {"ψ", 700},   {"χ", 600},   {"φ", 500},
    {"υ", 400},   {"τ", 300},   {"σ", 200},   {"ρ", 100},   {"ϟ", 90},    {"π", 80},    {"ο", 70},
    {"ξ", 60},    {"ν", 50},    {"μ", 40},    {"λ", 30},    {"κ", 20},    {"ι", 10},    {"θ", 9},
    {"η", 8},     {"ζ", 7},     {"στ", 6},    {"ε", 5},     {"δ", 4},     {"γ", 3},     {"β", 2},
    {"α", 1},     {"𐆊", 0}};
// Matches the lowercase table value for value, with the same sign for zero; a change to one
// table's values belongs in the other too.
constexpr AdditiveSymbol kUpperGreek[] = {
    {"͵Θ", 9000}, {"͵Η", 8000}, {"͵Ζ", 7000}, {"͵Ϛ", 6000}, {"͵Ε", 5000}, {"͵Δ", 4000}, {"͵Γ", 3000},
    {"͵Β", 2000}, {"͵Α", 1000}, {"Ϡ", 900},   {"Ω", 800},   {"Ψ", 700},   {"Χ", 600},   {"Φ", 500},
    {"Υ", 400},   {"Τ", 300},   {"Σ", 200},   {"Ρ", 100},   {"Ϟ", 90},    {"Π", 80},    {"Ο", 70},
    {"Ξ", 60},    {"Ν", 50},    {"Μ", 40},    {"Λ", 30},    {"Κ", 20},    {"Ι", 10},    {"Θ", 9},
    {"Η", 8},     {"Ζ", 7},     {"ΣΤ", 6},    {"Ε", 5},     {"Δ", 4},     {"Γ", 3},     {"Β", 2},
    {"Α", 1},     {"𐆊", 0}};
// There is no entry for 0, so kSystems has to build this system with zero set to false.
constexpr AdditiveSymbol kLowerArmenian[] = {
    {"ք", 9000}, {"փ", 8000}, {"ւ", 7000}, {"ց", 6000}, {"ր", 5000}, {"տ", 4000}, {"վ", 3000}, {"ս", 2000},
    {"ռ", 1000}, {"ջ", 900},  {"պ", 800},  {"չ", 700},  {"ո", 600},  {"շ", 500},  {"ն", 400},  {"յ", 300},
    {"մ", 200},  {"ճ", 100},  {"ղ", 90},   {"ձ", 80},   {"հ", 70},   {"կ", 60},   {"ծ", 50},   {"խ", 40},
    {"լ", 30},   {"ի", 20},   {"ժ", 10},   {"թ", 9},    {"ը", 8},    {"է", 7},    {"զ", 6},    {"ե", 5},
    {"դ", 4},    {"գ", 3},    {"բ", 2},    {"ա", 1}};
constexpr AdditiveSymbol kUpperArmenian[] = {
    {"Ք", 9000}, {"Փ", 8000}, {"Ւ", 7000}, {"Ց", 6000}, {"Ր", 5000}, {"Տ", 4000}, {"Վ", 3000}, {"Ս", 2000},
    {"Ռ", 1000}, {"Ջ", 900},  {"Պ", 800},  {"Չ", 700},  {"Ո", 600},  {"Շ", 500},  {"Ն", 400},  {"Յ", 300},
    {"Մ", 200},  {"Ճ", 100},  {"Ղ", 90},   {"Ձ", 80},   {"Հ", 70},   {"Կ", 60},   {"Ծ", 50},   {"Խ", 40},
    {"Լ", 30},   {"Ի", 20},   {"Ժ", 10},   {"Թ", 9},    {"Ը", 8},    {"Է", 7},    {"Զ", 6},    {"Ե", 5},
    {"Դ", 4},    {"Գ", 3},    {"Բ", 2},    {"Ա", 1}};
// The numbers 15 to 19 have entries of their own. For 15 and 16 this matters: they are written as
// 9 + 6 and 9 + 7 instead of 10 + 5 and 10 + 6. So 115 uses the entries for 100 and 15. Above 400
// the largest letter repeats: 900 is 400 + 400 + 100.
constexpr AdditiveSymbol kHebrew[] = {
    {"ת", 400}, {"ש", 300}, {"ר", 200}, {"ק", 100}, {"צ", 90},  {"פ", 80},  {"ע", 70},  {"ס", 60},  {"נ", 50},
    {"מ", 40},  {"ל", 30},  {"כ", 20},  {"יט", 19}, {"יח", 18}, {"יז", 17}, {"טז", 16}, {"טו", 15}, {"י", 10},
    {"ט", 9},   {"ח", 8},   {"ז", 7},   {"ו", 6},   {"ה", 5},   {"ד", 4},   {"ג", 3},   {"ב", 2},   {"א", 1}};
// This order has 46 signs, so 47 is the first number to need two of them.
constexpr std::string_view kHiraganaAiueo[] = {
    "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た",
    "ち", "つ", "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み",
    "む", "め", "も", "や", "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "を", "ん"};
// This order has 47 signs, one more than the aiueo table, so the two orders move to two signs at
// different numbers.
constexpr std::string_view kHiraganaIroha[] = {
    "い", "ろ", "は", "に", "ほ", "へ", "と", "ち", "り", "ぬ", "る", "を", "わ", "か", "よ", "た",
    "れ", "そ", "つ", "ね", "な", "ら", "む", "う", "ゐ", "の", "お", "く", "や", "ま", "け", "ふ",
    "こ", "え", "て", "あ", "さ", "き", "ゆ", "め", "み", "し", "ゑ", "ひ", "も", "せ", "す"};
constexpr std::string_view kKatakanaAiueo[] = {
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ",
    "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ",
    "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ヲ", "ン"};
constexpr std::string_view kKatakanaIroha[] = {
    "イ", "ロ", "ハ", "ニ", "ホ", "ヘ", "ト", "チ", "リ", "ヌ", "ル", "ヲ", "ワ", "カ", "ヨ", "タ",
    "レ", "ソ", "ツ", "ネ", "ナ", "ラ", "ム", "ウ", "ヰ", "ノ", "オ", "ク", "ヤ", "マ", "ケ", "フ",
    "コ", "エ", "テ", "ア", "サ", "キ", "ユ", "メ", "ミ", "シ", "ヱ", "ヒ", "モ", "セ", "ス"};
// Fourteen letters in a bijective system: 14 is the last single letter and 15 is the first one
// doubled.
constexpr std::string_view kKoreanJamo[] = {"ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ",
                                            "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};
constexpr std::string_view kKoreanSyllable[] = {"가", "나", "다", "라", "마", "바", "사",
                                                "아", "자", "차", "카", "타", "파", "하"};
// In the positional tables the index is the digit's value, so the ten entries must stay in order
// from zero to nine.
constexpr std::string_view kEasternArabic[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
constexpr std::string_view kPersian[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
constexpr std::string_view kDevanagari[] = {"०", "१", "२", "३", "४", "५", "६", "७", "८", "९"};
constexpr std::string_view kTibetan[] = {"༠", "༡", "༢", "༣", "༤", "༥", "༦", "༧", "༨", "༩"};
constexpr std::string_view kBengali[] = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
// Letters rather than digits: 32 of them, counted from one, so 33 is the first letter written
// twice.
constexpr std::string_view kBengaliLetter[] = {"ক", "খ", "গ", "ঘ", "ঙ", "চ", "ছ", "জ", "ঝ", "ঞ", "ট",
                                               "ঠ", "ড", "ঢ", "ণ", "ত", "থ", "দ", "ধ", "ন", "প", "ফ",
                                               "ব", "ভ", "ম", "য", "র", "ল", "শ", "ষ", "স", "হ"};
// Used by the repeated form: once the six symbols are used up they start again doubled, so 7 is
// two asterisks and 8 is two daggers.
constexpr std::string_view kSymbols[] = {"*", "†", "‡", "§", "¶", "‖"};
// The fifth symbol is heh followed by a zero-width joiner.
constexpr std::string_view kArabicAbjad[] = {"أ", "ب", "ج", "د", "\u0647\u200d",
                                             "و", "ز", "ح", "ط", "ي",
                                             "ك", "ل", "م", "ن", "س",
                                             "ع", "ف", "ص", "ق", "ر",
                                             "ش", "ت", "ث", "خ", "ذ",
                                             "ض", "ظ", "غ"};

// What a kind writes and which numbers it refuses.
struct KindSystem {
    // Decides which of the other fields system_of reads: the symbols, the additive entries, or the
    // two Chinese flags.
    runeset::NumeralForm form;
    // Both spans merely refer to the constant tables above and own nothing, so a table used here
    // needs static lifetime.
    std::span<const std::string_view> symbols;
    std::span<const AdditiveSymbol> additive;
    bool zero = true;          // whether 0 can be written
    std::uint64_t limit = 0;   // the largest number, 0: none
    bool upper = false;        // Chinese: financial digits
    bool traditional = false;  // Chinese: traditional forms
};

using F = runeset::NumeralForm;

// Keeps the defaults of zero allowed and no limit, since a place-value system with a zero digit
// can write any number.
constexpr KindSystem positional(std::span<const std::string_view> s) { return {F::Positional, s, {}}; }
// The final false refuses zero, for which a bijective system has no digit.
constexpr KindSystem bijective(std::span<const std::string_view> s) { return {F::Bijective, s, {}, false}; }
// The flag must agree with the table: true for the Roman and Greek tables, which end in an entry
// for 0, and false for the Armenian and Hebrew ones, which do not.
constexpr KindSystem additive(std::span<const AdditiveSymbol> s, bool zero) {
    return {F::Additive, {}, s, zero};
}
// No table is passed, because the Chinese form is chosen by the two flags alone. The zero and
// limit defaults are spelled out just to reach the flags that follow them.
constexpr KindSystem chinese(bool upper, bool traditional) {
    return {F::Chinese, {}, {}, true, 0, upper, traditional};
}

// In kind order (runeset::NumberingKind).
constexpr std::array<KindSystem, runeset::kNumberingKindCount> kSystems = {{
    positional(kArabicDigits),
    {F::FixedFromZero, kCircled, {}, true, 50},
    {F::FixedFromOne, kDoubleCircled, {}, false, 10},
    bijective(kLowerLatin),
    bijective(kUpperLatin),
    additive(kLowerRoman, true),
    additive(kUpperRoman, true),
    additive(kLowerGreek, true),
    additive(kUpperGreek, true),
    additive(kLowerArmenian, false),
    additive(kUpperArmenian, false),
    additive(kHebrew, false),
    chinese(false, false),
    chinese(true, false),
    chinese(false, true),
    chinese(true, true),
    bijective(kHiraganaAiueo),
    bijective(kHiraganaIroha),
    bijective(kKatakanaAiueo),
    bijective(kKatakanaIroha),
    bijective(kKoreanJamo),
    bijective(kKoreanSyllable),
    positional(kEasternArabic),
    bijective(kArabicAbjad),
    positional(kPersian),
    positional(kDevanagari),
    positional(kTibetan),
    positional(kBengali),
    bijective(kBengaliLetter),
    {F::Repeated, kSymbols, {}, false},
}};

// Does no checking of its own. numbering_kind_system tests zero and the limit first, so the number
// given here is one the kind admits.
NumeralSystem system_of(const KindSystem& k, std::uint64_t n) noexcept {
    switch (k.form) {
        case F::Positional:
            return NumeralSystem::positional(k.symbols, n);
        case F::Bijective:
            return NumeralSystem::bijective(k.symbols, n);
        case F::Additive:
            return NumeralSystem::additive(k.additive, n);
        case F::Repeated:
            return NumeralSystem::repeated(k.symbols, n);
        case F::FixedFromZero:
            return NumeralSystem::fixed_from_zero(k.symbols, n);
        case F::FixedFromOne:
            return NumeralSystem::fixed_from_one(k.symbols, n);
        case F::Chinese:
            return NumeralSystem::chinese(k.upper, k.traditional, n);
    }
    // Reached just when the form holds none of the values listed in the switch.
    return NumeralSystem::positional(kArabicDigits, n);
}

// Shared by the fixed limit in numbering_kind_system and the length check in write_number, so both
// refusals read the same.
Str too_large_message(NumberingKind kind, std::uint64_t n) {
    return diag::concat({"the number ", std::to_string(n), " is too large to be represented with the `",
                         runeset::numbering_kind_name(kind), "` numeral system"});
}

// Attached wherever a refused number is replaced by arabic digits with a warning.
constexpr std::string_view kFutureHint = "this will become a hard error in the future";

// A numeral longer than this is refused as too large: the additive and
// repeated forms grow with the number itself.
constexpr std::size_t kMaxNumeralBytes = runeset::StringSink::kDefaultMaxBytes;

void write_arabic(std::string& out, std::uint64_t n) {
    // Twenty characters are enough for the largest 64-bit value, 18446744073709551615.
    char digits[20];
    std::size_t i = sizeof digits;
    // The body runs before the test, so 0 still writes one digit. Digits fill the buffer from the
    // right: 305 stores 5, 0, 3 and the text then begins at index 17.
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    out.append(digits + i, sizeof digits - i);
}

// Writes `n` in the kind. With an engine a refused number is warned about
// and written in arabic digits; without one its message is the error.
diag::StrResult<void> write_number(std::string& out, NumberingKind kind, std::uint64_t n,
                                   engine::Engine* engine, Span span) {
    // Turns a refusal into either outcome. After a warning it returns success, because the arabic
    // digits have been written and the caller can carry on with the next number.
    auto refuse = [&](Str message) -> diag::StrResult<void> {
        if (!engine) return err(std::move(message));
        diag::warn_with_hints(*engine, span, diag::HintedString(std::move(message), {kFutureHint}));
        write_arabic(out, n);
        return {};
    };
    // Arabic digits write every number, and most numbers are written so.
    if (kind == NumberingKind::Arabic) {
        write_arabic(out, n);
        return {};
    }
    diag::StrResult<NumeralSystem> system = numbering_kind_system(kind, n);
    if (system.is_err()) return refuse(std::move(system).error());
    // The length before the numeral serves twice: as the base for the byte limit, so that text
    // already in the output does not use up the allowance, and as the point to cut back to on
    // failure.
    const std::size_t start = out.size();
    runeset::StringSink sink(out, start + kMaxNumeralBytes);
    if (system.value().display(sink).is_err()) {
        // The sink may have taken part of the numeral before it ran out of room. That part must
        // go, or the arabic digits would follow a broken numeral.
        out.resize(start);
        return refuse(too_large_message(kind, n));
    }
    return {};
}

}  // namespace

// ---- patterns ----------------------------------------------------------------

diag::StrResult<NumberingPattern> numbering_pattern_parse(std::string_view text) {
    // The trimmed flag is left at its default; parsing sets just the pieces and the suffix.
    NumberingPattern p;
    std::size_t start = 0;
    // Walks the text by code point. Each counting symbol closes a piece whose prefix is the text
    // since the previous symbol. For 1.a) this gives an arabic piece with an empty prefix, a
    // lowercase letter piece with the prefix "." and the suffix ")".
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(text, i, len);
        if (std::optional<NumberingKind> kind = runeset::numbering_kind_from_char(c)) {
            p.pieces.push_back(NumberingPiece{Str(text.substr(start, i - start)), *kind});
            start = i + len;
        }
        // Advances by the decoded length, so that the next read starts on a character boundary and
        // not inside a multi-byte sequence.
        i += len;
    }
    // Text without a counting symbol is not a pattern, and neither is the empty string. A parsed
    // pattern thus has at least one piece.
    if (p.pieces.empty()) return err(Str("invalid numbering pattern"));
    // At this point start lies just past the last counting symbol, so the suffix may be empty.
    p.suffix = Str(text.substr(start));
    return p;
}

// The common check for a kind and a number, used by write_number and
// numbering_kind_system_or_warn. It settles zero and the fixed limits; the length of the written
// numeral is checked later, in write_number.
diag::StrResult<NumeralSystem> numbering_kind_system(NumberingKind kind, std::uint64_t n) {
    const auto i = static_cast<std::size_t>(kind);
    // The kind's numeric value is the index into kSystems, so the table must keep the order of the
    // enumeration. A value past its end panics instead of reading out of bounds.
    if (i >= kSystems.size()) morla_utils::panic("numbering kind out of range");
    const KindSystem& k = kSystems[i];
    if (n == 0 && !k.zero) {
        return err(diag::concat(
            {"the numeral system `", runeset::numbering_kind_name(kind), "` cannot represent zero"}));
    }
    // A limit of 0 means there is none. With the circled numbers, 50 passes and 51 is refused.
    if (k.limit != 0 && n > k.limit) return err(too_large_message(kind, n));
    return system_of(k, n);
}

// For callers that need a system in any case: a refusal is reported as a warning at the span and
// the arabic system for the same number is returned.
NumeralSystem numbering_kind_system_or_warn(engine::Engine& engine, Span span, NumberingKind kind,
                                            std::uint64_t n) {
    diag::StrResult<NumeralSystem> system = numbering_kind_system(kind, n);
    if (system.is_ok()) return std::move(system).value();
    diag::warn_with_hints(engine, span, diag::HintedString(std::move(system).error(), {kFutureHint}));
    return NumeralSystem::positional(kArabicDigits, n);
}

// Pairs numbers with pieces in order. The pattern 1.a) gives 2.c) for 2 and 3. If numbers run out
// first, the remaining pieces and their prefixes are dropped but the suffix stays, so 2 alone
// gives 2). A null engine makes a refused number an error instead of a warning.
diag::StrResult<Str> numbering_pattern_format(const NumberingPattern& pattern,
                                              std::span<const std::uint64_t> numbers, engine::Engine* engine,
                                              Span span) {
    std::string out;
    const std::size_t paired = std::min(pattern.pieces.size(), numbers.size());
    for (std::size_t k = 0; k < paired; ++k) {
        const NumberingPiece& piece = pattern.pieces[k];
        // A trimmed pattern loses its outer text, meaning the first prefix and the suffix, but
        // keeps the text between numbers: (1.a) applied to 2 and 3 becomes 2.c.
        if (!(pattern.trimmed && k == 0)) out += piece.prefix.view();
        MORLA_TRY(write_number(out, piece.kind, numbers[k], engine, span));
    }
    // The emptiness test protects the size - 1 index below for a pattern that was not built by the
    // parser.
    if (numbers.size() > paired && !pattern.pieces.empty()) {
        const NumberingPiece& last = pattern.pieces[pattern.pieces.size() - 1];
        // Extra numbers reuse the last piece's kind and are set apart by its prefix, or by the
        // suffix when that prefix is empty. With 1.a) the numbers 2, 3, 4 give 2.c.d), and with 1)
        // the numbers 1, 2 give 1)2). The suffix serves as separator even in a trimmed pattern.
        const std::string_view separator = last.prefix.empty() ? pattern.suffix.view() : last.prefix.view();
        for (std::size_t k = paired; k < numbers.size(); ++k) {
            out += separator;
            MORLA_TRY(write_number(out, last.kind, numbers[k], engine, span));
        }
    }
    if (!pattern.trimmed) out += pattern.suffix.view();
    return Str(out);
}

// Reassembles the pattern text from its parts in the order the parser split them. The trimmed flag
// leaves no trace in the result, so a trimmed pattern yields its full text.
Str numbering_pattern_to_str(const NumberingPattern& pattern) {
    std::string out;
    for (const NumberingPiece& piece : pattern.pieces) {
        out += piece.prefix.view();
        // A kind for which no character is returned adds just its prefix.
        if (std::optional<char32_t> c = runeset::numbering_kind_char(piece.kind)) {
            morla_utils::utf8::append(out, *c);
        }
    }
    out += pattern.suffix.view();
    return Str(out);
}

Value numbering_pattern_to_value(const NumberingPattern& pattern) {
    return Value::from_str(numbering_pattern_to_str(pattern));
}

diag::HintedResult<NumberingPattern> numbering_pattern_from_str_value(Value v) {
    Str text;
    if (v.is(fnd::ValueKind::Str)) {
        // The value is a parameter of this function, so its string can be moved out instead of
        // copied.
        text = std::move(v.as_str());
    } else if (v.is(fnd::ValueKind::Symbol)) {
        // A symbol is read as its text and then parsed like a string.
        text = fnd::symbol::symbol_get(v.as_symbol());
    } else {
        return err(fnd::cast::expected_found_type(fnd::ty::kStrType, v));
    }
    diag::StrResult<NumberingPattern> p = numbering_pattern_parse(text.view());
    // The parser reports a plain message, which is wrapped here into the hinted error type that
    // casts return.
    if (p.is_err()) return err(diag::HintedString(std::move(p).error()));
    return std::move(p).value();
}

bool numbering_pattern_eq(const NumberingPattern& a, const NumberingPattern& b) {
    // Comparing the piece counts first keeps the indexing of both patterns in range in the loop
    // below.
    if (a.trimmed != b.trimmed || a.pieces.size() != b.pieces.size()) return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        if (a.pieces[i].kind != b.pieces[i].kind || a.pieces[i].prefix.view() != b.pieces[i].prefix.view()) {
            return false;
        }
    }
    return a.suffix.view() == b.suffix.view();
}

// ---- numberings --------------------------------------------------------------

diag::HintedResult<Numbering> numbering_from_value(Value v) {
    switch (v.kind()) {
        case fnd::ValueKind::Str:
        case fnd::ValueKind::Symbol: {
            MORLA_TRY_ASSIGN(NumberingPattern p, numbering_pattern_from_str_value(std::move(v)));
            return Numbering(std::move(p));
        }
        case fnd::ValueKind::Func:
        // Types are accepted alongside functions, and func_from_value converts either one.
        case fnd::ValueKind::Type: {
            MORLA_TRY_ASSIGN(Func f, fnd::func::func_from_value(std::move(v)));
            return Numbering(std::move(f));
        }
        default:
            // Neither branch above has run, so the value is still whole for the error message.
            return err(fnd::cast::expected_found_error(fnd::args::NumberingCast::input(), v));
    }
}

bool numbering_eq(const Numbering& a, const Numbering& b) {
    if (const NumberingPattern* pa = a.pattern()) {
        const NumberingPattern* pb = b.pattern();
        // A pattern and a function never compare equal, even if they would write the same text.
        return pb && numbering_pattern_eq(*pa, *pb);
    }
    const Func* fb = b.func();
    return fb && fnd::func::func_eq(*a.func(), *fb);
}

// Has to agree with numbering_eq, since equal numberings must hash alike. A field added to the
// pattern comparison should be considered here as well.
void numbering_hash(const Numbering& n, morla_utils::Hasher& h) {
    if (const NumberingPattern* p = n.pattern()) {
        // The leading tag keeps patterns and functions apart, and the piece count marks where the
        // pieces end and the suffix begins.
        h.write_variant(0);
        h.write_usize(p->pieces.size());
        for (const NumberingPiece& piece : p->pieces) {
            h.write_str(piece.prefix.view());
            h.write_variant(static_cast<std::size_t>(piece.kind));
        }
        h.write_str(p->suffix.view());
        h.write_bool(p->trimmed);
    } else {
        h.write_variant(1);
        fnd::value_hash(Value::from_func(*n.func()), h);
    }
}

// Gives back a value that numbering_from_value accepts. A pattern returns as its string, so its
// trimmed flag does not survive the round trip.
Value numbering_to_value(const Numbering& n) {
    if (const NumberingPattern* p = n.pattern()) return numbering_pattern_to_value(*p);
    return Value::from_func(*n.func());
}

diag::SourceResult<Value> numbering_apply_value(const Numbering& numbering, engine::Engine& engine,
                                                const fnd::context::Context& context, Span span,
                                                std::span<const std::uint64_t> numbers) {
    // A function receives the numbers as arguments and may return any value, whereas a pattern
    // yields a string.
    if (const Func* f = numbering.func())
        return fnd::func::call_func_with_integers(*f, engine, context, numbers);
    // The engine is passed on, so a number the numeral system refuses becomes a warning and arabic
    // digits.
    diag::StrResult<Str> text = numbering_pattern_format(*numbering.pattern(), numbers, &engine, span);
    if (text.is_err()) return err(diag::error_at_span_list(span, std::move(text).error()));
    return Value::from_str(std::move(text).value());
}

const Numbering& numbering_arabic() {
    // Parsed once and kept for the life of the program. Taking the value without a check relies on
    // the text being a counting symbol, so that parsing succeeds.
    static const Numbering* one = new Numbering(numbering_pattern_parse("1").value());
    return *one;
}

// ---- the `numbering` function ---------------------------------------------------

namespace {

namespace args = fnd::args;
namespace native = fnd::native;

diag::SourceResult<Value> numbering_call(engine::Engine& engine, const fnd::context::Context& context,
                                         args::Args& a) {
    // The numbering is taken first, because the next step takes the positional arguments that
    // remain as numbers.
    MORLA_TRY_ASSIGN(Numbering numbering, args::expect_positional<args::NumberingCast>(a, "numbering"));
    MORLA_TRY_ASSIGN(std::vector<std::uint64_t> numbers,
                     args::take_all_positional<args::NonNegativeIntCast>(a));
    // Copied out of the arguments so that errors and warnings of the numbering point at this call.
    const Span span = a.span;
    MORLA_TRY(a.finish());
    return numbering_apply_value(numbering, engine, context, span, numbers);
}

// Describes the same two parameters, with the same casts, that numbering_call reads; the two must
// be changed together.
std::vector<native::ParamInfo> numbering_params() {
    return {native::param_positional(
                "numbering", args::NumberingCast::input(),
                "Defines how the numbering works.\n\nA pattern string whose counting symbols (`1`, `a`, `A`, "
                "`i`, `I`, `*` and the others) stand for the numbers, with the text around them kept, "
                "or a function that receives the numbers as arguments.",
                "numbering::numbering"),
            native::param_variadic("numbers", args::NonNegativeIntCast::input(),
                                   "The numbers to apply the numbering to. Must be non-negative.",
                                   "numbering::numbers")};
}

}  // namespace

// The record that define_model_module binds in the global scope. The example in its docs evaluates
// to 2.c), with 2 in arabic digits and 3 as the third letter.
const native::NativeFuncRecord kNumbering = {
    .call = &numbering_call,
    .name = "numbering",
    .title = "Numbering",
    .docs =
        "Applies a numbering to a sequence of numbers.\n\nWith a pattern the numbers are written "
        "in the pattern's numeral systems, the pattern's other text kept; with a function the "
        "function is called with the numbers.\n\n```example\n#numbering(\"1.a)\", 2, 3)\n```",
    .source_path = "model/numbering",
    .qualified_name = "numbering",
    .params = &numbering_params,
    .returns = &native::returns_any,
};

}  // namespace morla_library::model::numbering
