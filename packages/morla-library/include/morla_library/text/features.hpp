#pragma once
// OpenType tags and the three tag-based text settings: `features` (tags
// with values), `variations` (axis tags with values) and `stylistic-set`,
// with their casts and the value forms they read back as.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/text/font/model.hpp"
#include "morla_library/text/small_vec.hpp"

namespace morla_library::text {

using diag::HintedResult;
using foundations::Value;

// Four printable ASCII bytes; a shorter tag is padded with trailing spaces.
using Tag = font::FontTag;
// The tag as the shaping engine takes it: the first character in the most
// significant byte.
constexpr std::uint32_t tag_number(Tag t) noexcept { return font::font_tag_number(t); }

struct Feature {
    Tag tag{};
    std::uint32_t value = 0;
    friend constexpr bool operator==(const Feature&, const Feature&) noexcept = default;
};
struct Variation {
    Tag tag{};
    float value = 0;
    friend constexpr bool operator==(const Variation&, const Variation&) noexcept = default;
};

// Ordered, repeats allowed; two items inline.
using FontFeatures = SmallVec<Feature, 2>;
using FontVariations = SmallVec<Variation, 2>;

// Bit n set: stylistic set n (1 to 20) is on.
struct StylisticSets {
    std::uint32_t bits = 0;
    constexpr bool has(unsigned n) const noexcept { return (bits >> n) & 1u; }
    friend constexpr bool operator==(StylisticSets, StylisticSets) noexcept = default;
};

// A string or symbol of one to four printable ASCII characters, spaces only
// as trailing padding.
HintedResult<Tag> tag_from_value(Value v);
// An array of tags (each switched on with 1) or a dictionary of tags to
// non-negative integers.
HintedResult<FontFeatures> font_features_from_value(Value v);
HintedResult<Feature> feature_from_array_item(std::size_t index, Value item);
HintedResult<Feature> feature_from_dict_entry(std::size_t index, std::string_view key, Value value);
HintedResult<Variation> variation_from_dict_entry(std::size_t index, std::string_view key, Value value);
// A dictionary of axis tags to integers or floats.
HintedResult<FontVariations> font_variations_from_value(Value v);
// None, an integer from 1 to 20, or an array of them.
HintedResult<StylisticSets> stylistic_set_from_value(Value v);

// A dictionary in list order (a repeated tag keeps its first place and
// takes the later value); each key the tag's four bytes.
Value font_features_into_value(const FontFeatures& features);
Value font_variations_into_value(const FontVariations& variations);
// The set numbers in increasing order.
Value stylistic_sets_into_value(StylisticSets sets);

// The setting casts.
struct FontFeaturesCast {
    using Output = FontFeatures;
    static HintedResult<FontFeatures> cast(Value&& v) { return font_features_from_value(std::move(v)); }
    static foundations::cast::AcceptedTypes input();
};
struct FontVariationsCast {
    using Output = FontVariations;
    static HintedResult<FontVariations> cast(Value&& v) { return font_variations_from_value(std::move(v)); }
    static foundations::cast::AcceptedTypes input();
};
struct StylisticSetCast {
    using Output = StylisticSets;
    static HintedResult<StylisticSets> cast(Value&& v) { return stylistic_set_from_value(std::move(v)); }
    static foundations::cast::AcceptedTypes input();
};

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<text::FontFeatures> {
    static Value into_value(const text::FontFeatures& v) { return text::font_features_into_value(v); }
    static void hash(const text::FontFeatures& v, morla_utils::Hasher& h);
};
template <>
struct FieldValue<text::FontVariations> {
    static Value into_value(const text::FontVariations& v) { return text::font_variations_into_value(v); }
    static void hash(const text::FontVariations& v, morla_utils::Hasher& h);
};
template <>
struct FieldValue<text::StylisticSets> {
    static Value into_value(text::StylisticSets v) { return text::stylistic_sets_into_value(v); }
    static void hash(text::StylisticSets v, morla_utils::Hasher& h) { h.write_u32(v.bits); }
};

}  // namespace morla_library::foundations::field_value
