#pragma once
// The value types of the text settings that have rules of their own, their
// casts from language values and their value forms: the font list and the
// font variant parts, the size, the line-breaking costs, CJK-Latin spacing,
// the number type and width, and the accepted values of the top edge.
#include <cstdint>
#include <optional>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/text/font/model.hpp"
#include "morla_library/text/lang.hpp"

namespace morla_library::text {

using diag::HintedResult;
using font::FontFamily;
using font::FontList;
using foundations::Value;
using foundations::cast::AcceptedTypes;
using foundations::smart::Smart;

// ---- fonts ---------------------------------------------------------------------

// A string, symbol or family dictionary gives a list of one; an array gives
// its families in order ("font fallback list must not be empty" when empty).
HintedResult<FontList> font_list_from_value(Value v);
// One family as its value, several as an array.
Value font_list_into_value(const FontList& list);
// The name, or {name, covers} for a family with a coverage restriction.
Value font_family_into_value(const FontFamily& family);

struct FontListCast {
    using Output = FontList;
    static HintedResult<FontList> cast(Value&& v) { return font_list_from_value(std::move(v)); }
    static AcceptedTypes input();
};
struct FontStyleCast {
    using Output = font::FontStyle;
    static HintedResult<font::FontStyle> cast(Value&& v);
    static AcceptedTypes input();
};
struct FontWeightCast {
    using Output = font::FontWeight;
    static HintedResult<font::FontWeight> cast(Value&& v);
    static AcceptedTypes input();
};
// A ratio (clamped to 50% to 200%).
struct FontStretchCast {
    using Output = font::FontStretch;
    static HintedResult<font::FontStretch> cast(Value&& v);
    static AcceptedTypes input();
};

// ---- size ------------------------------------------------------------------------

// The `size` setting: a length only; an em part is relative to the size set
// further out.
using TextSize = layout::Length;
HintedResult<TextSize> text_size_from_value(Value v);
struct TextSizeCast {
    using Output = TextSize;
    static HintedResult<TextSize> cast(Value&& v) { return text_size_from_value(std::move(v)); }
    static bool admits(const Value& v) noexcept { return v.is(foundations::ValueKind::Length); }
    static AcceptedTypes input();
};

// ---- costs ------------------------------------------------------------------------

// How much the line breaker dislikes each thing; unset means 100%.
struct Costs {
    std::optional<layout::Ratio> hyphenation;
    std::optional<layout::Ratio> runt;
    std::optional<layout::Ratio> widow;
    std::optional<layout::Ratio> orphan;
    friend bool operator==(const Costs&, const Costs&) = default;
};
// A dictionary of at most the four keys, each a ratio.
HintedResult<Costs> costs_from_value(Value v);
// All four keys, an unset one as 100%.
Value costs_into_value(const Costs& costs);
struct CostsCast {
    using Output = Costs;
    static HintedResult<Costs> cast(Value&& v) { return costs_from_value(std::move(v)); }
    static AcceptedTypes input();
};

// ---- small settings --------------------------------------------------------------------

// `cjk-latin-spacing`: auto adds the spacing, none does not.
enum class CjkLatinSpacing : std::uint8_t { Auto = 0, None = 1 };
struct CjkLatinSpacingCast {
    using Output = CjkLatinSpacing;
    static HintedResult<CjkLatinSpacing> cast(Value&& v);
    static AcceptedTypes input();
};

using foundations::enums::NumberType;
using foundations::enums::NumberWidth;
// "lining" or "old-style"; "proportional" or "tabular".
HintedResult<NumberType> number_type_from_value(Value v);
HintedResult<NumberWidth> number_width_from_value(Value v);
// Each of them, or auto.
struct SmartNumberTypeCast {
    using Output = Smart<NumberType>;
    static HintedResult<Output> cast(Value&& v);
    static AcceptedTypes input();
};
struct SmartNumberWidthCast {
    using Output = Smart<NumberWidth>;
    static HintedResult<Output> cast(Value&& v);
    static AcceptedTypes input();
};

// `alternates`: a boolean (0 or 1) or an integer that fits 32 bits.
struct AlternatesCast {
    using Output = std::uint32_t;
    static HintedResult<std::uint32_t> cast(Value&& v);
    static AcceptedTypes input();
};

// `script`: auto, or three or four ASCII characters.
using foundations::enums::WritingScript;
struct SmartWritingScriptCast {
    using Output = Smart<WritingScript>;
    static HintedResult<Output> cast(Value&& v);
    static AcceptedTypes input();
};

// The five metric names of the top edge, then length.
AcceptedTypes top_edge_metric_cast_info();

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<text::FontFamily> {
    static Value into_value(const text::FontFamily& f) { return text::font_family_into_value(f); }
    static void hash(const text::FontFamily& f, morla_utils::Hasher& h) { f.hash_into(h); }
};
template <>
struct FieldValue<text::FontList> {
    static Value into_value(const text::FontList& l) { return text::font_list_into_value(l); }
    static void hash(const text::FontList& l, morla_utils::Hasher& h) {
        h.write_usize(l.size());
        for (const text::FontFamily& f : l) f.hash_into(h);
    }
};
template <>
struct FieldValue<text::font::FontStyle> {
    static Value into_value(text::font::FontStyle s);
    static void hash(text::font::FontStyle s, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(s));
    }
};
// A multiple of 100 as its name, any other weight as an integer.
template <>
struct FieldValue<text::font::FontWeight> {
    static Value into_value(text::font::FontWeight w);
    static void hash(text::font::FontWeight w, morla_utils::Hasher& h) { h.write_u16(w.to_number()); }
};
template <>
struct FieldValue<text::font::FontStretch> {
    static Value into_value(text::font::FontStretch s) {
        return Value::from_ratio(layout::Ratio(s.to_ratio()));
    }
    static void hash(text::font::FontStretch s, morla_utils::Hasher& h) { h.write_u16(s.to_per_mille()); }
};
template <>
struct FieldValue<text::Costs> {
    static Value into_value(const text::Costs& c) { return text::costs_into_value(c); }
    static void hash(const text::Costs& c, morla_utils::Hasher& h);
};
template <>
struct FieldValue<text::CjkLatinSpacing> {
    static Value into_value(text::CjkLatinSpacing s) {
        return s == text::CjkLatinSpacing::Auto ? Value::auto_() : Value::none();
    }
    static void hash(text::CjkLatinSpacing s, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(s));
    }
};
template <>
struct FieldValue<enums::NumberType> {
    static Value into_value(enums::NumberType t);
    static void hash(enums::NumberType t, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(t));
    }
};
template <>
struct FieldValue<enums::NumberWidth> {
    static Value into_value(enums::NumberWidth w);
    static void hash(enums::NumberWidth w, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(w));
    }
};
template <>
struct FieldValue<enums::WritingScript> {
    static Value into_value(const enums::WritingScript& s) { return text::lang::script_code_to_value(s); }
    static void hash(const enums::WritingScript& s, morla_utils::Hasher& h) {
        for (char c : s.code) h.write_u8(static_cast<std::uint8_t>(c));
        h.write_u8(s.len);
    }
};

}  // namespace morla_library::foundations::field_value
