// The class element and the cast of the classes a user may force.
#include "morla_library/math/class.hpp"

#include <array>
#include <cstdint>

#include "morla_library/foundations/enums.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::class_::ClassElem)

namespace morla_library::math::class_ {

namespace fnd = foundations;

namespace {

constexpr std::array<std::string_view, 15> kNames = {
    "normal",  "alphabetic",  "binary",   "closing", "diacritic", "fence", "glyph-part", "large",
    "opening", "punctuation", "relation", "space",   "unary",     "vary",  "special",
};

// The classes a user may name, in the order the error lists them.
constexpr fnd::enums::EnumEntry kInputs[] = {
    {"normal", "The default class for non-special things."},
    {"punctuation", "Punctuation, e.g. a comma."},
    {"opening", "An opening delimiter, e.g. `(`."},
    {"closing", "A closing delimiter, e.g. `)`."},
    {"fence", "A delimiter that is the same on both sides, e.g. `|`."},
    {"large", "A large operator like `sum`."},
    {"relation", "A relation like `=` or `prec`."},
    {"unary", "A unary operator like `not`."},
    {"binary", "A binary operator like `times`."},
    {"vary", "An operator that can be both unary or binary like `+`."},
};
constexpr MathClass kInputClasses[] = {
    MathClass::Normal, MathClass::Punctuation, MathClass::Opening, MathClass::Closing, MathClass::Fence,
    MathClass::Large,  MathClass::Relation,    MathClass::Unary,   MathClass::Binary,  MathClass::Vary,
};

}  // namespace

std::string_view math_class_name(MathClass c) noexcept { return kNames[static_cast<std::size_t>(c)]; }

diag::HintedResult<MathClass> MathClassCast::cast(fnd::Value&& v) {
    MORLA_TRY_ASSIGN(std::uint8_t i, fnd::enums::enum_index_from_value(std::move(v), kInputs));
    return kInputClasses[i];
}

bool MathClassCast::admits(const fnd::Value& v) noexcept {
    return fnd::enums::enum_index_of(v, kInputs).has_value();
}

fnd::cast::AcceptedTypes MathClassCast::input() { return fnd::enums::enum_accepted(kInputs); }

}  // namespace morla_library::math::class_
