/*
 * Translates between numbering kinds, their names and their pattern characters through one
 * constant table indexed by the enum value. Lookup by kind is a bounds-checked index, while lookup
 * by character scans the table.
 */
#include "runeset/numbering.hpp"

#include <array>

namespace runeset {
namespace {

struct KindInfo {
    std::string_view name;
    char32_t pattern;  // 0: the kind has no pattern character
};

// Entries must stay in enumerator order, because the position is the kind: index 5 is LowerRoman.
// A missing entry would still compile and leave an empty name at the end.
constexpr std::array<KindInfo, kNumberingKindCount> kKinds = {{
    {"arabic", U'1'},
    {"arabic.o", 0x2460},
    {"arabic.oo", 0x24F5},
    {"latin", U'a'},
    {"Latin", U'A'},
    {"roman", U'i'},
    {"Roman", U'I'},
    {"greek", 0x03B1},
    {"Greek", 0x0391},
    {"armenian", 0x0561},
    {"Armenian", 0x0531},
    {"hebrew", 0x05D0},
    {"chinese.simple", 0x4E00},
    {"Chinese.simple", 0x58F9},
    {"chinese.trad", 0},
    {"Chinese.trad", 0},
    {"hiragana.aiueo", 0x3042},
    {"hiragana.iroha", 0x3044},
    {"katakana.aiueo", 0x30A2},
    {"katakana.iroha", 0x30A4},
    {"korean.jamo", 0x3131},
    {"korean.syllable", 0xAC00},
    {"arabic.eastern", 0x0661},
    {"arabic.abjad", 0x0623},
    {"persian", 0x06F1},
    {"devanagari", 0x0967},
    {"tibetan", 0x0F21},
    {"bengali", 0x09E7},
    {"bengali.letter", 0x0995},
    {"symbol", U'*'},
}};

}  // namespace

std::optional<NumberingKind> numbering_kind_from_char(char32_t c) noexcept {
    // Zero marks a kind without a pattern, so without this check a NUL character would match
    // chinese.trad.
    if (c == 0) return std::nullopt;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].pattern == c) return static_cast<NumberingKind>(i);
    }
    return std::nullopt;
}

std::string_view numbering_kind_name(NumberingKind kind) noexcept {
    const auto i = static_cast<std::size_t>(kind);
    // A value outside the enum yields an empty name instead of an out-of-range read.
    return i < kKinds.size() ? kKinds[i].name : std::string_view();
}

std::optional<char32_t> numbering_kind_char(NumberingKind kind) noexcept {
    const auto i = static_cast<std::size_t>(kind);
    if (i >= kKinds.size() || kKinds[i].pattern == 0) return std::nullopt;
    return kKinds[i].pattern;
}

}  // namespace runeset
