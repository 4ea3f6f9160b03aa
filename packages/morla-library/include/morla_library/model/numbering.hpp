#pragma once
// Numberings: how a list of counter values (2, 3 for the third subsection of
// section two) becomes text. A numbering is a pattern ("1.a)": counting
// symbols with the text around them) or a function called with the numbers.
//
// Patterns share their pieces and texts, so copying a numbering never copies
// text. The numeral systems themselves are runeset's.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "runeset/numbering.hpp"
#include "runeset/numeral.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::model::numbering {

using foundations::Str;
using foundations::Value;
using foundations::func::Func;
using morla_syntax::Span;
using runeset::NumberingKind;

// One counting symbol with the text in front of it.
struct NumberingPiece {
    Str prefix;
    NumberingKind kind = NumberingKind::Arabic;
};

struct NumberingPattern {
    morla_utils::CowVec<NumberingPiece> pieces;  // never empty when parsed
    Str suffix;                                  // the text after the last symbol
    // Leaves out the first piece's prefix and the suffix (references show a
    // heading's number this way). Parsing never sets it.
    bool trimmed = false;
};

class Numbering {
public:
    Numbering(NumberingPattern pattern) noexcept : v_(std::move(pattern)) {}
    Numbering(Func func) noexcept : v_(std::move(func)) {}

    const NumberingPattern* pattern() const noexcept { return std::get_if<NumberingPattern>(&v_); }
    const Func* func() const noexcept { return std::get_if<Func>(&v_); }

private:
    std::variant<NumberingPattern, Func> v_;
};

// ---- patterns ----------------------------------------------------------------

// "invalid numbering pattern" for a text without a counting symbol.
diag::StrResult<NumberingPattern> numbering_pattern_parse(std::string_view text);

// The numeral system that writes `n` in the kind, or the kind's message:
// "the numeral system `{}` cannot represent zero", "the number {} is too
// large to be represented with the `{}` numeral system".
diag::StrResult<runeset::NumeralSystem> numbering_kind_system(NumberingKind kind, std::uint64_t n);
// The same, but a number the kind cannot write is warned about at `span`
// and written in arabic digits instead.
runeset::NumeralSystem numbering_kind_system_or_warn(engine::Engine& engine, Span span, NumberingKind kind,
                                                     std::uint64_t n);

// Formats the numbers: each piece's prefix and its number, further numbers
// with the last piece, then the suffix. With an engine, numbers a kind cannot
// write warn at `span` and come out in arabic digits; without one, the first
// such number ends the formatting with its message.
diag::StrResult<Str> numbering_pattern_format(const NumberingPattern& pattern,
                                              std::span<const std::uint64_t> numbers,
                                              engine::Engine* engine = nullptr, Span span = {});

// The pattern text: every prefix and its counting symbol, then the suffix.
Str numbering_pattern_to_str(const NumberingPattern& pattern);
Value numbering_pattern_to_value(const NumberingPattern& pattern);
// A string or a symbol's text, parsed; else the cast error naming str.
diag::HintedResult<NumberingPattern> numbering_pattern_from_str_value(Value v);

bool numbering_pattern_eq(const NumberingPattern& a, const NumberingPattern& b);

// ---- numberings --------------------------------------------------------------

// A string or symbol as a pattern, a function or type as a function; else
// the cast error naming str and function.
diag::HintedResult<Numbering> numbering_from_value(Value v);

bool numbering_eq(const Numbering& a, const Numbering& b);
void numbering_hash(const Numbering& n, morla_utils::Hasher& h);
// The pattern's string, or the function.
Value numbering_to_value(const Numbering& n);

// Applies the numbering: a function is called with the numbers as integers
// under `context` and its value is the result; a pattern's text becomes a
// string value (a formatting error becomes an error at `span`).
diag::SourceResult<Value> numbering_apply_value(const Numbering& numbering, engine::Engine& engine,
                                                const foundations::context::Context& context, Span span,
                                                std::span<const std::uint64_t> numbers);

// The pattern "1", parsed once and shared.
const Numbering& numbering_arabic();

// The language's `numbering` function: a numbering applied to numbers.
extern const foundations::native::NativeFuncRecord kNumbering;

}  // namespace morla_library::model::numbering

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::numbering::Numbering> {
    static Value into_value(const model::numbering::Numbering& n) {
        return model::numbering::numbering_to_value(n);
    }
    static bool equals(const model::numbering::Numbering& a, const model::numbering::Numbering& b) {
        return model::numbering::numbering_eq(a, b);
    }
    static void hash(const model::numbering::Numbering& n, morla_utils::Hasher& h) {
        model::numbering::numbering_hash(n, h);
    }
};
}  // namespace morla_library::foundations::field_value
