// OpenType tags, feature and variation settings and stylistic sets.
#include "morla_library/text/features.hpp"

#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/shared_casts.hpp"

namespace morla_library::text {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
using fnd::Str;
using fnd::ValueKind;
using fnd::cast::AcceptedTypes;
using morla_utils::CompactStr;
using morla_utils::err;

// Symbols count as text too, so a tag may be given as either kind; tag_from_value and the custom
// value test in feature_from_array_item both rest on this check.
bool is_text(const Value& v) noexcept { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }

// "occurred in tag at index {index} (`{item}`)".
diag::HintedString with_index_hint(diag::HintedString e, std::size_t index, std::string_view item) {
    std::string hint = "occurred in tag at index ";
    hint += std::to_string(index);
    hint += " (`";
    hint += item;
    hint += "`)";
    e.push_hint(CompactStr(hint));
    return e;
}

HintedResult<std::uint32_t> feature_value_from(Value v) { return fnd::cast::u32_from_value(std::move(v)); }

// Integers are taken as well as floats, though the error names only the float type. Both are
// narrowed to single precision, so 16777217 is stored as 16777216.
HintedResult<float> variation_value_from(Value v) {
    if (v.is(ValueKind::Int)) return static_cast<float>(v.as_int());
    if (v.is(ValueKind::Float)) return static_cast<float>(v.as_float());
    return err(fnd::cast::expected_found_type(ty::kFloatType, v));
}

// A dictionary in list order; a repeated tag keeps its first place.
template <class List, class F>
Value tag_dict(const List& list, F&& value_of) {
    fnd::Dict d;
    // The key is all four bytes of the tag, padding included: a tag given as "ab" comes back as
    // "ab" and two spaces, which tag_from_value accepts again.
    for (const auto& item : list) d.insert(Str(std::string_view(item.tag.data(), 4)), value_of(item.value));
    return Value::from_dict(std::move(d));
}

}  // namespace

// The order of the checks matters: once the cluster check has passed, the text is plain ASCII, so
// the later steps can treat one byte as one character.
HintedResult<Tag> tag_from_value(Value v) {
    if (!is_text(v)) return err(fnd::cast::expected_found_type(ty::kStrType, v));
    MORLA_TRY_ASSIGN(Str text, fnd::args::StrCast::cast(std::move(v)));
    const std::string_view s = text.view();
    std::optional<std::string_view> bad;
    fnd::str::unicode::each_grapheme(s, [&](std::size_t start, std::size_t end) {
        for (std::size_t i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x20 || c > 0x7E) {
                // The whole cluster is recorded, not just the byte that failed, so the hint never
                // shows part of a multi-byte character.
                bad = s.substr(start, end - start);
                return false;
            }
        }
        return true;
    });
    if (bad) {
        return err(diag::HintedString("tag may contain only printable ASCII characters",
                                      {"found invalid cluster `" + fnd::repr::string_repr(*bad) + "`"}));
    }
    // Empty text has no cluster to refuse above, so it is turned away here with "found 0
    // characters".
    if (s.empty() || s.size() > 4) {
        return err(diag::HintedString("tag must be one to four characters in length",
                                      {"found " + std::to_string(s.size()) + " characters"}));
    }
    // Looks from the first space on for anything that is not a space. "ab " passes, "a b" fails
    // because the b at 2 follows the space at 1, and text that starts with a space fails even if
    // it is all spaces.
    const std::size_t space = s.find(' ');
    if (space != std::string_view::npos &&
        (space == 0 || s.find_first_not_of(' ', space) != std::string_view::npos)) {
        return err(diag::hinted_from_str("spaces may only appear as padding following a tag"));
    }
    // Starts as four spaces so that shorter text is padded on the right: "abc" fills the first
    // three places and leaves the last a space.
    Tag tag{' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < s.size(); ++i) tag[i] = s[i];
    return tag;
}

HintedResult<Feature> feature_from_array_item(std::size_t index, Value item) {
    // Worked out while the item is still whole, and on a copy, since the item is moved into
    // tag_from_value below. The text check comes first, so value() is only reached for a string or
    // symbol. An item such as "liga=0" is too long for a tag and so earns the extra hint about
    // dictionaries.
    const bool custom_value =
        is_text(item) &&
        fnd::args::StrCast::cast(Value(item)).value().view().find('=') != std::string_view::npos;
    const std::string shown(fnd::repr::value_repr(item).view());
    auto tag = tag_from_value(std::move(item));
    if (tag.is_err()) {
        diag::HintedString e = with_index_hint(std::move(tag).error(), index, shown);
        if (custom_value)
            e.push_hint(CompactStr("to set features with custom values, consider supplying a dictionary"));
        return err(std::move(e));
    }
    // A bare tag in an array carries no number, so it gets the value 1.
    return Feature{tag.value(), 1};
}

// The tag is checked before the value, so an entry with both wrong reports only the tag. Either
// error gets the same hint with the entry's index and key.
HintedResult<Feature> feature_from_dict_entry(std::size_t index, std::string_view key, Value value) {
    const std::string shown = fnd::repr::string_repr(key);
    auto tag = tag_from_value(Value::from_str(key));
    if (tag.is_err()) return err(with_index_hint(std::move(tag).error(), index, shown));
    auto n = feature_value_from(std::move(value));
    if (n.is_err()) return err(with_index_hint(std::move(n).error(), index, shown));
    return Feature{tag.value(), n.value()};
}

HintedResult<Variation> variation_from_dict_entry(std::size_t index, std::string_view key, Value value) {
    const std::string shown = fnd::repr::string_repr(key);
    auto tag = tag_from_value(Value::from_str(key));
    if (tag.is_err()) return err(with_index_hint(std::move(tag).error(), index, shown));
    auto x = variation_value_from(std::move(value));
    if (x.is_err()) return err(with_index_hint(std::move(x).error(), index, shown));
    return Variation{tag.value(), x.value()};
}

HintedResult<FontFeatures> font_features_from_value(Value v) {
    FontFeatures out;
    if (v.is(ValueKind::Array)) {
        std::size_t i = 0;
        // The index goes up once per converted item, from 0, so the hint names the item's place in
        // the array.
        MORLA_TRY_ASSIGN(auto items, (list_from_array<Feature>(std::move(v.as_array()), [&](Value item) {
                             return feature_from_array_item(i++, std::move(item));
                         })));
        out.reserve(items.size());
        for (const Feature& f : items) out.push_back(f);
        return out;
    }
    if (v.is(ValueKind::Dict)) {
        std::size_t i = 0;
        for (const auto& entry : v.as_dict()) {
            // Different keys can give one tag, since "ab" and "ab " pad to the same four bytes.
            // Such entries are not merged here; they meet only when tag_dict builds a dictionary.
            MORLA_TRY_ASSIGN(Feature f, feature_from_dict_entry(i++, entry.first.view(), entry.second));
            out.push_back(f);
        }
        return out;
    }
    return err(
        fnd::cast::expected_found_error(fnd::cast::accepted_types_of({&ty::kArrayType, &ty::kDictType}), v));
}

HintedResult<FontVariations> font_variations_from_value(Value v) {
    // There is no array form as there is for features: a variation has no default value to go with
    // a bare tag.
    if (!v.is(ValueKind::Dict)) return err(fnd::cast::expected_found_type(ty::kDictType, v));
    FontVariations out;
    std::size_t i = 0;
    for (const auto& entry : v.as_dict()) {
        MORLA_TRY_ASSIGN(Variation x, variation_from_dict_entry(i++, entry.first.view(), entry.second));
        out.push_back(x);
    }
    return out;
}

HintedResult<StylisticSets> stylistic_set_from_value(Value v) {
    constexpr std::string_view kRange = "stylistic set must be between 1 and 20";
    if (v.is_none()) return StylisticSets{};
    if (v.is(ValueKind::Int)) {
        const std::int64_t n = v.as_int();
        // Checked before the shift, which is undefined for a negative count or one of 32 and more.
        if (n < 1 || n > 20) return err(diag::hinted_from_str(kRange));
        // Set n is bit n, so bit 0 stays unused: set 3 gives 8.
        return StylisticSets{std::uint32_t(1) << n};
    }
    if (v.is(ValueKind::Array)) {
        MORLA_TRY_ASSIGN(auto numbers,
                         (list_from_array<std::int64_t>(std::move(v.as_array()), [](Value item) {
                             return fnd::args::IntCast::cast(std::move(item));
                         })));
        StylisticSets out;
        for (std::int64_t n : numbers) {
            if (n < 1 || n > 20) return err(diag::hinted_from_str(kRange));
            // Sets are joined by OR, so order and repeats leave no trace: 1, 3 and 3 give 2 | 8 =
            // 10.
            out.bits |= std::uint32_t(1) << n;
        }
        return out;
    }
    return err(fnd::cast::expected_found_error(
        fnd::cast::accepted_types_of({&ty::kNoneType, &ty::kIntType, &ty::kArrayType}), v));
}

Value font_features_into_value(const FontFeatures& features) {
    return tag_dict(features, [](std::uint32_t n) { return Value::from_int(n); });
}

Value font_variations_into_value(const FontVariations& variations) {
    // Widening is exact but does not bring back digits lost on the way in: 0.1 returns as about
    // 0.1000000015.
    return tag_dict(variations, [](float x) { return Value::from_float(static_cast<double>(x)); });
}

// The result is an array even for one set or none, in rising order, and stylistic_set_from_value
// reads it back to the same sets.
Value stylistic_sets_into_value(StylisticSets sets) {
    fnd::Array out;
    for (unsigned n = 1; n <= 20; ++n) {
        if (sets.has(n)) out.push_back(Value::from_int(n));
    }
    return Value::from_array(std::move(out));
}

// Keep this list in step with the kinds font_features_from_value handles and with the types its
// error names.
AcceptedTypes FontFeaturesCast::input() {
    return fnd::cast::accepted_types_of({&ty::kArrayType, &ty::kDictType});
}
AcceptedTypes FontVariationsCast::input() { return AcceptedTypes::of_type(ty::kDictType); }
AcceptedTypes StylisticSetCast::input() {
    return fnd::cast::accepted_types_of({&ty::kNoneType, &ty::kIntType, &ty::kArrayType});
}

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

void FieldValue<text::FontFeatures>::hash(const text::FontFeatures& v, morla_utils::Hasher& h) {
    // The count goes in first, so that a list's end is marked off from whatever is hashed after
    // it. The entries follow in list order, so the same features in another order feed the hasher
    // differently.
    h.write_usize(v.size());
    for (const text::Feature& f : v) {
        h.write_u32(text::tag_number(f.tag));
        h.write_u32(f.value);
    }
}

void FieldValue<text::FontVariations>::hash(const text::FontVariations& v, morla_utils::Hasher& h) {
    h.write_usize(v.size());
    for (const text::Variation& x : v) {
        h.write_u32(text::tag_number(x.tag));
        h.write_f64(static_cast<double>(x.value));
    }
}

}  // namespace morla_library::foundations::field_value
