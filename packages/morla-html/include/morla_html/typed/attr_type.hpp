#pragma once
// Typed HTML attributes: the value kinds, their casts into attribute text,
// the catalogue of attributes with the keyword table, and the typed element
// functions of the `html` module built from them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_html::typed {

using morla_library::diag::HintedString;
using morla_library::foundations::Value;
using morla_library::foundations::cast::AcceptedTypes;
using morla_utils::CompactStr;

// The numbering is fixed: the generated tables store kinds by number.
enum class AttrKind : std::uint8_t {
    Bool = 0,
    NoneToken,
    NoneEmpty,
    NoneUndefined,
    Auto,
    TrueFalse,
    YesNo,
    OnOff,
    HorizontalDir,
    Str,
    Char,
    Int,
    NonNegativeInt,
    PositiveInt,
    Float,
    PositiveFloat,
    Datetime,
    Duration,
    Color,
    IconSize,
    ImageCandidate,
    SourceSize,
    Keywords = 22,
    Union = 23,
    List = 24,
};

// A kind with its data: Keywords [a, b) of the keyword table; Union `b`
// members from `a` in the member list; List the element type `a` (an index
// into the type table), separator `b`, and whether a lone value is taken
// as one item.
struct AttrType {
    AttrKind kind;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    bool single = false;
};

struct Keyword {
    std::string_view text;
    std::string_view docs;
};

struct CatalogueAttr {
    std::string_view name;
    std::string_view docs;
    std::uint8_t ty;  // index into attr_types()
};

struct TypedElementRow {
    std::string_view name;
    std::string_view docs;
    std::span<const std::uint8_t> attrs;  // indices into catalogue()
};

std::span<const AttrType> attr_types() noexcept;
std::span<const std::uint8_t> union_members() noexcept;
std::span<const Keyword> keywords() noexcept;
// The global attributes first, then those of particular elements.
std::span<const CatalogueAttr> catalogue() noexcept;
std::size_t global_attr_count() noexcept;
std::span<const TypedElementRow> typed_elements() noexcept;

// Omitted (the attribute is left out), its text, or the error.
struct Omitted {};
using CastOutcome = std::variant<Omitted, CompactStr, HintedString>;

CastOutcome cast_attr(const AttrType& ty, Value value);
AcceptedTypes describe_attr(const AttrType& ty);
// Whether the type would take the value (by its type alone).
bool check_attr(const AttrType& ty, const Value& value) noexcept;
AcceptedTypes keyword_range_description(std::size_t start, std::size_t end);
std::vector<AcceptedTypes> union_description(const AttrType& ty);

// The 112 typed element functions in table order, built once.
std::span<const morla_library::foundations::native::NativeFuncRecord> typed_element_funcs();

}  // namespace morla_html::typed
